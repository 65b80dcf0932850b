// A run of a paragraph's text with one style. Runs cover their paragraph's text exactly, in order;
// a run of size 0 marks a style at a position (text typed there takes it). What a run does not set
// itself comes from its field. The attribute record exists only while a presence bit is set, so a
// plain run costs its range and flags alone.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/auto_ref.h"
#include "foundation/types.h"
#include "objects/color.h"
#include "storage/io_handle.h"

class ZRParagraph;

// The run's flag bits.
enum : uint32_t {
    kZRBlockFlagFontIndex = 0x8,  // stored records only: a font-table index follows the flags
    kZRBlockFlagForeColor = 0x4000,
    kZRBlockFlagMetadata = 0x8000,
    kZRBlockFlagTextShift = 0x10000,
    kZRBlockFlagBackColor = 0x20000,
    kZRBlockFlagForeColorName = 0x40000,     // stored records only
    kZRBlockFlagMultipleSegments = 0x80000,  // stored records before 7000 only
    kZRBlockFlagBackColorName = 0x100000,    // stored records only
    kZRBlockFlagLink = 0x200000,
    kZRBlockFlagImageSource = 0x400000,
    kZRBlockFlagFlagged = 0x800000,
    kZRBlockFlagFontName = 0x1000000,
    kZRBlockFlagTextSize = 0x2000000,
    kZRBlockFlagTextStyle = 0x4000000,
    kZRBlockFlagLinkPressed = 0x8000000,
    kZRBlockFlagLinkVisited = 0x10000000,
    kZRBlockFlagUnicode = 0x20000000,
};
// The presence bits of the attribute record.
constexpr uint32_t kZRBlockAttributeMask = 0x763c000;
constexpr uint32_t kZRBlockFontMask = kZRBlockFlagFontName | kZRBlockFlagTextSize | kZRBlockFlagTextStyle;

class ZRBlock {
public:
    ZRBlock() = default;
    ZRBlock(int32_t index, int32_t size) : m_index(index), m_size(size) {}
    // A copy carries the range, the flags, the level and a deep copy of the attributes.
    ZRBlock(const ZRBlock& source);
    ZRBlock& operator=(const ZRBlock& source);
    ZRBlock(ZRBlock&&) noexcept = default;
    ZRBlock& operator=(ZRBlock&&) noexcept = default;

    int32_t GetIndex() const { return m_index; }
    int32_t GetSize() const { return m_size; }
    int32_t GetEnd() const { return m_index + m_size; }
    uint32_t GetFlags() const { return m_flags; }
    uint8_t GetLevel() const { return m_level; }
    void SetLevel(uint8_t level) { m_level = level; }
    // Sets the range; an image run left with no text loses its attributes (the image goes with its
    // placeholder character).
    void SetRange(int32_t index, int32_t size);
    void MoveRange(int32_t indexDelta, int32_t sizeDelta) { SetRange(m_index + indexDelta, m_size + sizeDelta); }

    // Attribute access: whether the run sets it, and the value.
    bool GetFontName(ZRNameRef* out) const;
    bool GetTextSize(uint16_t* out) const;
    bool GetTextStyle(uint16_t* out) const;
    bool GetTextShift(int16_t* out) const;
    bool GetForeColor(ZRColor* out) const;
    bool GetBackColor(ZRColor* out) const;
    // Borrowed; null when unset (metadata: the empty string).
    ZRStringRef GetLinkText() const;
    ZRStringRef GetImageSource() const;
    ZRStringRef GetMetadata() const;
    // Setters; null (0 for the shift) clears. False when memory runs out (out-of-memory pending).
    // A text size is kept up to kZRLogicalFontTableMaxSize, the largest a stack file holds.
    bool SetFontName(ZRNameRef name);
    bool SetTextSize(uint16_t size, bool set = true);
    bool SetTextStyle(uint16_t style, bool set = true);
    bool SetTextShift(int16_t shift);
    bool SetForeColor(const ZRColor* color);
    bool SetBackColor(const ZRColor* color);
    bool SetLinkText(ZRStringRef text);
    bool SetImageSource(ZRStringRef source);
    bool SetMetadata(ZRStringRef metadata);
    void SetFlagged(bool flagged);
    // Whether the run's link was followed (never stored in files).
    void SetVisited(bool visited);
    // Whether the mouse is down on the run's link.
    void SetLinkPressed(bool pressed);
    // Drops every attribute and presence bit.
    void ClearAttributes();

    // Same style: every presence bit and the flagged, link and unicode states, the attribute values
    // and the level agree, and neither shows an image. The export form ignores the flagged and link
    // states.
    bool SameStyle(const ZRBlock& other, bool forExport = false) const;

    // The oldest stack-file version that holds the run's range (UTF-16 byte offsets past 16 bits
    // need 8100).
    uint32_t GetMinimumFileVersion() const;
    // Writes the run's record (tag 13, or 27 with metadata from 5500): the flags (font bits
    // inverted behind a font-table index), colours, shift, strings, then index and size (doubled
    // for UTF-16 text). The paragraph supplies whether its text is UTF-16 and whether it is laid
    // out in several segments (versions before 7000).
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t version, const ZRParagraph& paragraph) const;
    // Reads a record after its tag (extended: tag 27). Index and size are left as stored.
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version, bool extended);

private:
    struct Attributes;
    struct AttributesDeleter {
        void operator()(Attributes* attributes) const;
    };
    Attributes* EnsureAttributes();
    void DropAttributesIfEmpty();

    uint32_t m_flags = kZRBlockFlagUnicode;
    int32_t m_index = 0;
    int32_t m_size = 0;
    uint8_t m_level = 0;
    std::unique_ptr<Attributes, AttributesDeleter> m_attributes;
};
