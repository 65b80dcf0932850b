// The attributes a paragraph may set for itself: alignment, list formatting, indents, spacing, tab
// stops, colours, borders, grid and wrap switches, hidden and metadata. Most paragraphs set none,
// so the record exists only while one of its presence bits is set; what is not present comes from
// the field. firstIndent and listIndent are never present together; they share one slot in the
// stack file but have their own here, so that clearing one never changes the other.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/types.h"

// Presence bits of ZRParagraphAttrs::flags. Bits 16-19 are the extended attributes, which the
// stack file keeps in an optional tail.
enum ZRParagraphAttrFlag : uint32_t {
    kZRParagraphAttrTextAlign = 0x1,
    kZRParagraphAttrListStyle = 0x2,  // the list depth travels with it
    kZRParagraphAttrFirstIndent = 0x4,
    kZRParagraphAttrLeftIndent = 0x8,
    kZRParagraphAttrRightIndent = 0x10,
    kZRParagraphAttrSpaceAbove = 0x20,
    kZRParagraphAttrSpaceBelow = 0x40,
    kZRParagraphAttrTabStops = 0x80,
    kZRParagraphAttrBackgroundColor = 0x100,
    kZRParagraphAttrBorderWidth = 0x200,
    kZRParagraphAttrListIndent = 0x400,
    kZRParagraphAttrHGrid = 0x800,
    kZRParagraphAttrVGrid = 0x1000,
    kZRParagraphAttrBorderColor = 0x2000,
    kZRParagraphAttrDontWrap = 0x4000,
    kZRParagraphAttrPadding = 0x8000,
    kZRParagraphAttrHidden = 0x10000,
    kZRParagraphAttrMetadata = 0x20000,
    kZRParagraphAttrListIndex = 0x40000,
    kZRParagraphAttrTabAlign = 0x80000,
};
constexpr uint32_t kZRParagraphAttrPresenceMask = 0xFFFFF;

enum ZRTextAlign : uint8_t {
    kZRTextAlignLeft = 0,
    kZRTextAlignCenter = 1,
    kZRTextAlignRight = 2,
    kZRTextAlignJustify = 3,
};

enum ZRListStyle : uint8_t {
    kZRListStyleNone = 0,
    kZRListStyleDisc = 1,
    kZRListStyleCircle = 2,
    kZRListStyleSquare = 3,
    kZRListStyleDecimal = 4,
    kZRListStyleLowerLatin = 5,
    kZRListStyleUpperLatin = 6,
    kZRListStyleLowerRoman = 7,
    kZRListStyleUpperRoman = 8,
    kZRListStyleSkip = 9,  // part of the preceding item, without a label
};
constexpr uint32_t kZRListDepthMax = 16;

// Bits of ZRParagraphAttrs::switches (and of the style record's switches).
enum : uint8_t {
    kZRParagraphSwitchVGrid = 0x1,
    kZRParagraphSwitchHGrid = 0x2,
    kZRParagraphSwitchDontWrap = 0x4,
    kZRParagraphSwitchHidden = 0x8,
};

// Tab alignment codes (the tabAlign attribute).
enum ZRTabAlign : uint32_t {
    kZRTabAlignLeft = 0,
    kZRTabAlignCenter = 1,
    kZRTabAlignRight = 2,
};

struct ZRParagraphAttrs {
    // Bits 0-19 presence; 20-21 textAlign; 22-25 listStyle; 26-29 list depth minus one.
    uint32_t flags = 0;
    uint8_t switches = 0;
    uint8_t borderWidth = 0;
    uint8_t padding = 0;
    int16_t firstIndent = 0;
    int16_t listIndent = 0;
    int16_t leftIndent = 0;
    int16_t rightIndent = 0;
    int16_t spaceAbove = 0;
    int16_t spaceBelow = 0;
    std::vector<uint16_t> tabStops;  // absolute positions
    uint16_t listIndex = 0;
    uint32_t backgroundColor = 0;  // red in bits 16-23, green 8-15, blue 0-7
    uint32_t borderColor = 0;
    ZRAutoRef<ZRStringRef> metadata;
    std::vector<uint32_t> tabAlignments;  // ZRTabAlign per stop

    bool Has(uint32_t flag) const { return (flags & flag) != 0; }
    ZRTextAlign GetTextAlign() const { return ZRTextAlign((flags >> 20) & 0x3); }
    void SetTextAlignBits(ZRTextAlign align) { flags = (flags & ~(0x3u << 20)) | (uint32_t(align & 0x3) << 20); }
    ZRListStyle GetListStyle() const { return ZRListStyle((flags >> 22) & 0xF); }
    void SetListStyleBits(ZRListStyle style) { flags = (flags & ~(0xFu << 22)) | (uint32_t(style & 0xF) << 22); }
    // Depth minus one, 0-15.
    uint32_t GetListDepthBits() const { return (flags >> 26) & 0xF; }
    void SetListDepthBits(uint32_t depthMinusOne) { flags = (flags & ~(0xFu << 26)) | ((depthMinusOne & 0xF) << 26); }
    bool GetSwitch(uint8_t bit) const { return (switches & bit) != 0; }
    void SetSwitch(uint8_t bit, bool on) { switches = on ? switches | bit : switches & uint8_t(~bit); }
};

// The read-only view of one paragraph's attributes that the text exporters receive, and the form
// importers hand back. Arrays and the metadata are borrowed.
enum ZRParagraphStylePresenceA : uint8_t {
    kZRParagraphStyleTextAlign = 0x1,
    kZRParagraphStyleListStyle = 0x2,
    kZRParagraphStyleFirstIndent = 0x4,
    kZRParagraphStyleLeftIndent = 0x8,
    kZRParagraphStyleRightIndent = 0x10,
    kZRParagraphStyleSpaceAbove = 0x20,
    kZRParagraphStyleSpaceBelow = 0x40,
    kZRParagraphStyleTabStops = 0x80,
};
enum ZRParagraphStylePresenceB : uint8_t {
    kZRParagraphStyleTabAlign = 0x1,
    kZRParagraphStyleBackgroundColor = 0x2,
    kZRParagraphStyleBorderWidth = 0x4,
    kZRParagraphStyleListIndent = 0x8,
    kZRParagraphStyleHGrid = 0x10,
    kZRParagraphStyleVGrid = 0x20,
    kZRParagraphStyleBorderColor = 0x40,
    kZRParagraphStyleDontWrap = 0x80,
};
enum ZRParagraphStylePresenceC : uint8_t {
    kZRParagraphStylePadding = 0x1,
    kZRParagraphStyleMetadata = 0x2,
    kZRParagraphStyleListIndex = 0x4,
};

struct ZRParagraphStyleRecord {
    uint8_t presenceA = 0;
    uint8_t presenceB = 0;
    uint8_t presenceC = 0;
    uint32_t packed = 0;   // bits 0-1 textAlign, 2-5 listStyle, 6-9 list depth minus one
    uint8_t switches = 0;  // hidden has no presence bit: the switch is the value
    uint8_t borderWidth = 0;
    uint8_t padding = 0;
    int16_t listIndent = 0;  // absolute value
    int16_t firstIndent = 0;
    int16_t leftIndent = 0;
    int16_t rightIndent = 0;
    int16_t spaceAbove = 0;
    int16_t spaceBelow = 0;
    uint16_t tabStopCount = 0;
    const uint16_t* tabStops = nullptr;
    uint32_t tabAlignmentCount = 0;
    const uint32_t* tabAlignments = nullptr;
    uint32_t backgroundColor = 0;
    uint32_t borderColor = 0;
    ZRStringRef metadata = nullptr;
    uint16_t listIndex = 0;

    ZRTextAlign GetTextAlign() const { return ZRTextAlign(packed & 0x3); }
    ZRListStyle GetListStyle() const { return ZRListStyle((packed >> 2) & 0xF); }
    uint32_t GetListDepthBits() const { return (packed >> 6) & 0xF; }
    void SetPacked(ZRTextAlign align, ZRListStyle style, uint32_t depthMinusOne)
    {
        packed = uint32_t(align & 0x3) | uint32_t(style & 0xF) << 2 | (depthMinusOne & 0xF) << 6;
    }
};

// The text forms: "left", "center", "right", "justify"; the list style names ("disc" ... "skip",
// the empty word for none); tab alignments "left", "center", "right" ("justify" for a stored 3).
// Null for a code with no name.
const char* ZRTextAlignName(ZRTextAlign align);
const char* ZRListStyleName(ZRListStyle style);
const char* ZRTabAlignName(uint32_t align);
// Reads a name (caseless); false when the text is none of them.
bool ZRTextAlignFromName(ZRStringRef name, ZRTextAlign* out);
bool ZRListStyleFromName(ZRStringRef name, ZRListStyle* out);
bool ZRTabAlignFromName(ZRStringRef name, uint32_t* out);
