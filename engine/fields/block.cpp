// Runs: their attributes, style comparison and their stack-file record. A stored record keeps the
// three font bits inverted behind a font-table index, so that in the file a set bit means the
// attribute is inherited from the field; index and size count UTF-16 bytes when the text is UTF-16.
#include "fields/block.h"

#include <algorithm>
#include <new>

#include "fields/paragraph.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/object.h"
#include "storage/io_primitives.h"
#include "storage/logical_font_table.h"
#include "storage/stack_file.h"

// Keeps one run of a paragraph's text: a range, a level, a word of flags and, for a run that needs
// it, a heap record of attributes. Bits in the flags say which values of the record count. The
// getters go by those bits and read the record without a null check, so a set attribute bit must
// have a record behind it. Setters therefore make the record first, store the value and then set
// the bit, and clearing the last bit frees the record. Save turns this state into a file record,
// and Load rebuilds it, setting the attribute bits last.
struct ZRBlock::Attributes {
    ZRColor foreColor{};
    ZRColor backColor{};
    ZRAutoRef<ZRStringRef> linkText;
    ZRAutoRef<ZRStringRef> imageSource;
    ZRAutoRef<ZRStringRef> metadata;
    ZRAutoRef<ZRNameRef> fontName;
    uint16_t textSize = 0;
    uint16_t textStyle = 0;
    int16_t textShift = 0;
};

namespace {

// Metadata is saved from this version on. For an older file Save drops its bit and writes a plain
// record.
constexpr uint32_t kVersionExtendedRuns = 5500;
// From this version Save marks every run as UTF-16, even in a paragraph whose text is native.
constexpr uint32_t kVersionUnicodeText = 7000;
// Index and size take 32 bits each from this version on and 16 bits before it.
constexpr uint32_t kVersionWideRanges = 8100;
// Tested with <=, so a file of version 1300 itself still spells the font out in the run. The limit
// below is tested with <, so version 2000 already has the newer form.
constexpr uint32_t kVersionOldFonts = 1300;
constexpr uint32_t kVersionOldBackColorName = 2000;
// The bits two runs must share to have one style, and the ones export ignores besides.
constexpr uint32_t kStyleMask = 0x3fa3c000;
// Differs from the mask above by 0x18800000, so bits 23, 27 and 28 may differ between two runs
// that export as one.
constexpr uint32_t kExportStyleMask = 0x2723c000;

// Gives a copied record a reference of its own. Null stands for a value the run does not have and
// is passed on without a retain.
template <typename T> T RetainIfAny(T value)
{
    return value != nullptr ? ZRRetain(value) : nullptr;
}

// Two nulls are equal and a null differs from any string, so the library comparison sees real
// strings only. Case counts.
bool SameString(ZRStringRef a, ZRStringRef b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return ZRStringIsEqualTo(a, b, kZRStringOptionExact);
}

// Red, green, blue, 16 bits each, the order ReadColor expects. The first failure stops the writing
// and is the status returned.
ZRIOStatus WriteColor(const ZRColor& color, ZRIOHandle* handle)
{
    ZRIOStatus status = ZRIOWriteUInt16(color.red, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt16(color.green, handle);
    return status == kZRIOStatusNormal ? ZRIOWriteUInt16(color.blue, handle) : status;
}

// On a failure part way the colour keeps the components read so far, so callers must go by the
// status.
ZRIOStatus ReadColor(ZRColor* color, ZRIOHandle* handle)
{
    ZRIOStatus status = ZRIOReadUInt16(&color->red, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOReadUInt16(&color->green, handle);
    return status == kZRIOStatusNormal ? ZRIOReadUInt16(&color->blue, handle) : status;
}

}  // namespace

// Makes a deep copy: the record is new, while the strings and the name in it are shared through an
// extra reference.
ZRBlock::ZRBlock(const ZRBlock& source)
    : m_flags(source.m_flags), m_index(source.m_index), m_size(source.m_size), m_level(source.m_level)
{
    if (source.m_attributes == nullptr)
        return;
    m_attributes.reset(new (std::nothrow) Attributes);
    if (m_attributes == nullptr) {
        // Without memory the copy becomes a run with no attributes. Its attribute bits have to go
        // too, or a getter would read through the null record. The range and level survive.
        m_flags &= ~kZRBlockAttributeMask;
        return;
    }
    const Attributes& from = *source.m_attributes;
    m_attributes->foreColor = from.foreColor;
    m_attributes->backColor = from.backColor;
    m_attributes->linkText.Reset(RetainIfAny(from.linkText.Get()));
    m_attributes->imageSource.Reset(RetainIfAny(from.imageSource.Get()));
    m_attributes->metadata.Reset(RetainIfAny(from.metadata.Get()));
    m_attributes->fontName.Reset(RetainIfAny(from.fontName.Get()));
    m_attributes->textSize = from.textSize;
    m_attributes->textStyle = from.textStyle;
    m_attributes->textShift = from.textShift;
}

ZRBlock& ZRBlock::operator=(const ZRBlock& source)
{
    if (this != &source) {
        // The copy is built aside and then moved in, so this run never holds half of the source.
        // The move must find a move assignment: without one, the line below would call this same
        // operator again without end.
        ZRBlock copy(source);
        *this = std::move(copy);
    }
    return *this;
}

// The record's type is complete only in this file, so the delete has to happen here and not where
// the class is declared.
void ZRBlock::AttributesDeleter::operator()(Attributes* attributes) const
{
    delete attributes;
}

void ZRBlock::SetRange(int32_t index, int32_t size)
{
    m_index = index;
    m_size = size;
    // An image run with no text left has nothing to show its image on, so all its attributes go,
    // not just the image.
    if (size == 0 && (m_flags & kZRBlockFlagImageSource))
        ClearAttributes();
}

// A null result means the memory error has already been raised, so setters just return false. A
// new record starts zeroed, with no bit set for it yet.
ZRBlock::Attributes* ZRBlock::EnsureAttributes()
{
    if (m_attributes == nullptr) {
        m_attributes.reset(new (std::nothrow) Attributes);
        if (m_attributes == nullptr)
            ZRErrorThrowOutOfMemory();
    }
    return m_attributes.get();
}

// Call this after clearing a bit. While another attribute bit remains, the record stays and may
// still hold the old value of the cleared one, which is why the bits and not the values tell what
// is set.
void ZRBlock::DropAttributesIfEmpty()
{
    if ((m_flags & kZRBlockAttributeMask) == 0)
        m_attributes.reset();
}

void ZRBlock::ClearAttributes()
{
    m_flags &= ~kZRBlockAttributeMask;
    m_attributes.reset();
}

// When the run has no font name of its own, out is left untouched. WriteRunBody relies on this in
// all three font getters to lay the run's values over the field's. The name comes back without an
// added reference.
bool ZRBlock::GetFontName(ZRNameRef* out) const
{
    if (!(m_flags & kZRBlockFlagFontName))
        return false;
    *out = m_attributes->fontName.Get();
    return true;
}

bool ZRBlock::GetTextSize(uint16_t* out) const
{
    if (!(m_flags & kZRBlockFlagTextSize))
        return false;
    *out = m_attributes->textSize;
    return true;
}

bool ZRBlock::GetTextStyle(uint16_t* out) const
{
    if (!(m_flags & kZRBlockFlagTextStyle))
        return false;
    *out = m_attributes->textStyle;
    return true;
}

bool ZRBlock::GetTextShift(int16_t* out) const
{
    if (!(m_flags & kZRBlockFlagTextShift))
        return false;
    *out = m_attributes->textShift;
    return true;
}

bool ZRBlock::GetForeColor(ZRColor* out) const
{
    if (!(m_flags & kZRBlockFlagForeColor))
        return false;
    *out = m_attributes->foreColor;
    return true;
}

bool ZRBlock::GetBackColor(ZRColor* out) const
{
    if (!(m_flags & kZRBlockFlagBackColor))
        return false;
    *out = m_attributes->backColor;
    return true;
}

// Null means no link, while a link whose text is empty gives a string. WriteRunBody uses the
// difference to decide whether to write one.
ZRStringRef ZRBlock::GetLinkText() const
{
    return (m_flags & kZRBlockFlagLink) ? m_attributes->linkText.Get() : nullptr;
}

ZRStringRef ZRBlock::GetImageSource() const
{
    return (m_flags & kZRBlockFlagImageSource) ? m_attributes->imageSource.Get() : nullptr;
}

// Unlike the two getters above, this gives an empty string and not null when the bit is clear, so
// it can be written or compared without a test.
ZRStringRef ZRBlock::GetMetadata() const
{
    return (m_flags & kZRBlockFlagMetadata) ? m_attributes->metadata.Get() : kZREmptyString;
}

namespace {

// Sets or clears one string attribute and its presence bit.
template <typename T> bool SetValueAttribute(uint32_t& flags, uint32_t bit, ZRAutoRef<T>* slot, T value)
{
    // The slot may be null only on this path, when a value is cleared on a run that has no record.
    if (value == nullptr) {
        flags &= ~bit;
        if (slot != nullptr)
            slot->Reset();
        return true;
    }
    // The retain comes before the slot gives up its old value, so storing the string already held
    // there does not lose it.
    slot->Reset(ZRRetain(value));
    flags |= bit;
    return true;
}

}  // namespace

// Null clears the name. Clearing does not create a record, so it cannot fail for lack of memory,
// and the record is dropped if the name was its last attribute. The link, image and metadata
// setters work the same way.
bool ZRBlock::SetFontName(ZRNameRef name)
{
    Attributes* attributes = name != nullptr ? EnsureAttributes() : m_attributes.get();
    if (name != nullptr && attributes == nullptr)
        return false;
    SetValueAttribute(m_flags, kZRBlockFlagFontName, attributes != nullptr ? &attributes->fontName : nullptr, name);
    DropAttributesIfEmpty();
    return true;
}

bool ZRBlock::SetLinkText(ZRStringRef text)
{
    Attributes* attributes = text != nullptr ? EnsureAttributes() : m_attributes.get();
    if (text != nullptr && attributes == nullptr)
        return false;
    SetValueAttribute(m_flags, kZRBlockFlagLink, attributes != nullptr ? &attributes->linkText : nullptr, text);
    DropAttributesIfEmpty();
    return true;
}

bool ZRBlock::SetImageSource(ZRStringRef source)
{
    Attributes* attributes = source != nullptr ? EnsureAttributes() : m_attributes.get();
    if (source != nullptr && attributes == nullptr)
        return false;
    SetValueAttribute(m_flags, kZRBlockFlagImageSource, attributes != nullptr ? &attributes->imageSource : nullptr,
                      source);
    DropAttributesIfEmpty();
    return true;
}

bool ZRBlock::SetMetadata(ZRStringRef metadata)
{
    Attributes* attributes = metadata != nullptr ? EnsureAttributes() : m_attributes.get();
    if (metadata != nullptr && attributes == nullptr)
        return false;
    SetValueAttribute(m_flags, kZRBlockFlagMetadata, attributes != nullptr ? &attributes->metadata : nullptr, metadata);
    DropAttributesIfEmpty();
    return true;
}

// The size is ignored when set is false. On a memory failure the run keeps its former state,
// because the bit is touched only after the record exists.
bool ZRBlock::SetTextSize(uint16_t size, bool set)
{
    if (!set) {
        m_flags &= ~kZRBlockFlagTextSize;
        DropAttributesIfEmpty();
        return true;
    }
    Attributes* attributes = EnsureAttributes();
    if (attributes == nullptr)
        return false;
    // A stack file keeps no larger size: what a script reads is what a save keeps.
    attributes->textSize = std::min(size, kZRLogicalFontTableMaxSize);
    m_flags |= kZRBlockFlagTextSize;
    return true;
}

bool ZRBlock::SetTextStyle(uint16_t style, bool set)
{
    if (!set) {
        m_flags &= ~kZRBlockFlagTextStyle;
        DropAttributesIfEmpty();
        return true;
    }
    Attributes* attributes = EnsureAttributes();
    if (attributes == nullptr)
        return false;
    attributes->textStyle = style;
    m_flags |= kZRBlockFlagTextStyle;
    return true;
}

// Zero is the same as no shift, so it clears the bit and needs no separate argument as size and
// style do.
bool ZRBlock::SetTextShift(int16_t shift)
{
    if (shift == 0) {
        m_flags &= ~kZRBlockFlagTextShift;
        DropAttributesIfEmpty();
        return true;
    }
    Attributes* attributes = EnsureAttributes();
    if (attributes == nullptr)
        return false;
    attributes->textShift = shift;
    m_flags |= kZRBlockFlagTextShift;
    return true;
}

// The colour is copied, so the caller's pointer need not outlive the call. Null clears it.
bool ZRBlock::SetForeColor(const ZRColor* color)
{
    if (color == nullptr) {
        m_flags &= ~kZRBlockFlagForeColor;
        DropAttributesIfEmpty();
        return true;
    }
    Attributes* attributes = EnsureAttributes();
    if (attributes == nullptr)
        return false;
    attributes->foreColor = *color;
    m_flags |= kZRBlockFlagForeColor;
    return true;
}

bool ZRBlock::SetBackColor(const ZRColor* color)
{
    if (color == nullptr) {
        m_flags &= ~kZRBlockFlagBackColor;
        DropAttributesIfEmpty();
        return true;
    }
    Attributes* attributes = EnsureAttributes();
    if (attributes == nullptr)
        return false;
    attributes->backColor = *color;
    m_flags |= kZRBlockFlagBackColor;
    return true;
}

void ZRBlock::SetFlagged(bool flagged)
{
    m_flags = flagged ? m_flags | kZRBlockFlagFlagged : m_flags & ~kZRBlockFlagFlagged;
}

// Like the flagged and pressed bits, this one is left out by Save and does not belong to the
// attributes, so it needs no record.
void ZRBlock::SetVisited(bool visited)
{
    m_flags = visited ? m_flags | kZRBlockFlagLinkVisited : m_flags & ~kZRBlockFlagLinkVisited;
}

void ZRBlock::SetLinkPressed(bool pressed)
{
    m_flags = pressed ? m_flags | kZRBlockFlagLinkPressed : m_flags & ~kZRBlockFlagLinkPressed;
}

// Compares cheapest first: flags and level, then the values behind the set bits. The ranges play
// no part.
bool ZRBlock::SameStyle(const ZRBlock& other, bool forExport) const
{
    const uint32_t mask = forExport ? kExportStyleMask : kStyleMask;
    if ((m_flags & mask) != (other.m_flags & mask) || m_level != other.m_level)
        return false;
    // An image run equals no other run, not even one with the same source or itself, so two images
    // side by side stay two runs.
    if ((m_flags | other.m_flags) & kZRBlockFlagImageSource)
        return false;
    // Within the mask both runs have the same bits by now, so the tests below look at this run's
    // bits only.
    if ((m_flags & kZRBlockAttributeMask) == 0)
        return true;
    const Attributes& a = *m_attributes;
    const Attributes& b = *other.m_attributes;
    if ((m_flags & kZRBlockFlagFontName) && !ZRNameIsEqualTo(a.fontName.Get(), b.fontName.Get(), kZRStringOptionExact))
        return false;
    if ((m_flags & kZRBlockFlagTextSize) && a.textSize != b.textSize)
        return false;
    if ((m_flags & kZRBlockFlagTextStyle) && a.textStyle != b.textStyle)
        return false;
    if ((m_flags & kZRBlockFlagLink) && !SameString(a.linkText.Get(), b.linkText.Get()))
        return false;
    // Needs no bit test, since a run without metadata compares as one with empty metadata.
    if (!SameString(GetMetadata(), other.GetMetadata()))
        return false;
    if ((m_flags & kZRBlockFlagForeColor) && !(a.foreColor == b.foreColor))
        return false;
    if ((m_flags & kZRBlockFlagBackColor) && !(a.backColor == b.backColor))
        return false;
    return !(m_flags & kZRBlockFlagTextShift) || a.textShift == b.textShift;
}

// Assumes two bytes a character, whatever the text is. An index of 32767 gives 65534 and fits the
// 16-bit form, while 32768 gives 65536 and needs the wide one. The 64-bit product keeps a large
// index from overflowing.
uint32_t ZRBlock::GetMinimumFileVersion() const
{
    return 2 * int64_t(m_index) > 65535 || 2 * int64_t(m_size) > 65535 ? kVersionWideRanges : kZRStackFileVersionLegacy;
}

namespace {

// Everything of a run record after the tag (and the extension size): flags to the strings.
ZRIOStatus WriteRunBody(ZRIOHandle* handle, uint32_t flags, const ZRBlock& block, uint32_t version,
                        const ZRParagraph& paragraph, bool extended)
{
    ZRIOStatus status = ZRIOWriteUInt32(flags, handle);
    if (status == kZRIOStatusNormal && (flags & kZRBlockFlagFontIndex)) {
        // The effective font: the run's own attributes over the field's.
        ZRNameRef name = nullptr;
        // Size and style for a paragraph without an owner. The three getters further down replace
        // only what the run sets itself, so the table entry describes the whole font even when
        // just one part is the run's own.
        uint16_t size = 14, style = 0;
        if (const ZRObject* owner = paragraph.GetOwner())
            owner->GetFontAttributes(&name, &size, &style);
        else
            name = ZRObjectDefaultFontName();
        block.GetFontName(&name);
        block.GetTextSize(&size);
        block.GetTextStyle(&style);
        status = ZRIOWriteInt16(int16_t(ZRLogicalFontTableLookup(name, style, size, true)), handle);
    }
    ZRColor color;
    // These getters test the same bits that went out in the flags, so a value is in the file
    // exactly when its bit is. Load depends on that, as nothing else marks where a value begins.
    if (status == kZRIOStatusNormal && block.GetForeColor(&color))
        status = WriteColor(color, handle);
    if (status == kZRIOStatusNormal && block.GetBackColor(&color))
        status = WriteColor(color, handle);
    int16_t shift;
    if (status == kZRIOStatusNormal && block.GetTextShift(&shift))
        status = ZRIOWriteUInt16(uint16_t(shift), handle);
    const bool unicode = version >= kVersionUnicodeText;
    // Link before image, with metadata after them, is the order of the table in Load.
    for (ZRStringRef text : {block.GetLinkText(), block.GetImageSource()})
        if (status == kZRIOStatusNormal && text != nullptr)
            status = ZRIOWriteString(text, handle, unicode, 2);
    if (status == kZRIOStatusNormal && extended)
        status = ZRIOWriteString(block.GetMetadata(), handle, unicode, 2);
    return status;
}

}  // namespace

// Writes the tag, the body's size if the record is extended, the body and then the range. The
// range stands outside the counted size.
ZRIOStatus ZRBlock::Save(ZRIOHandle* handle, uint32_t version, const ZRParagraph& paragraph) const
{
    const bool extended = version >= kVersionExtendedRuns && (m_flags & kZRBlockFlagMetadata);
    // These three bits describe the run on screen or in use and are not part of what is stored.
    uint32_t flags = m_flags & ~(kZRBlockFlagFlagged | kZRBlockFlagLinkVisited | kZRBlockFlagLinkPressed);
    if (!extended)
        flags &= ~kZRBlockFlagMetadata;
    const bool unicodeText = version >= kVersionUnicodeText || !paragraph.IsNative();
    flags = unicodeText ? flags | kZRBlockFlagUnicode : flags & ~kZRBlockFlagUnicode;
    // Say only the font name is the run's own, bits 1,0,0 for name, size and style: they go out as
    // 0,1,1. A UTF-16 run with no font of its own also gets an index, with all three bits set, so
    // everything is inherited. A native run without font bits gets no index and its bits stay
    // clear.
    if (flags & (kZRBlockFontMask | kZRBlockFlagUnicode))
        flags = (flags | kZRBlockFlagFontIndex) ^ kZRBlockFontMask;
    ZRIOStatus status = ZRIOWriteUInt8(extended ? kZRObjectRecordBlockWithAttributes : kZRObjectRecordBlock, handle);
    if (status != kZRIOStatusNormal)
        return status;
    if (extended) {
        // The extension size counts the body, so the body is made first.
        ZRIOHandle* body = ZRIOHandleCreateMemoryWriter();
        if (body == nullptr)
            return kZRIOStatusError;
        status = WriteRunBody(body, flags, *this, version, paragraph, true);
        void* bytes = nullptr;
        uint64_t length = 0;
        // Done even if the body failed, because this call is also what closes the writer. The
        // earlier error is kept in preference to this one.
        ZRIOStatus taken = ZRIOHandleTakeBufferAndClose(body, &bytes, &length);
        if (status == kZRIOStatusNormal)
            status = taken;
        if (status == kZRIOStatusNormal && length > UINT32_MAX)
            status = kZRIOStatusError;
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteCompactUInt(uint32_t(length), handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteBytes(bytes, length, handle);
        // Reached on success and failure alike, as the buffer now belongs to this method.
        ZRMemoryDeallocate(bytes);
    } else {
        status = WriteRunBody(handle, flags, *this, version, paragraph, false);
    }
    if (status != kZRIOStatusNormal)
        return status;
    // For UTF-16 text a run at 10 of length 5 is written as 20 and 10.
    const int64_t scale = (flags & kZRBlockFlagUnicode) ? 2 : 1;
    const int64_t index = m_index * scale, size = m_size * scale;
    if (version >= kVersionWideRanges) {
        if (index > UINT32_MAX || size > UINT32_MAX)
            return kZRIOStatusError;
        status = ZRIOWriteUInt32(uint32_t(index), handle);
        return status == kZRIOStatusNormal ? ZRIOWriteUInt32(uint32_t(size), handle) : status;
    }
    // Older files keep 16-bit ranges, read back unsigned: a run beyond them cannot be written there
    // (the file version chosen for the stack says so first).
    if (index > UINT16_MAX || size > UINT16_MAX)
        return kZRIOStatusError;
    status = ZRIOWriteUInt16(uint16_t(index), handle);
    return status == kZRIOStatusNormal ? ZRIOWriteUInt16(uint16_t(size), handle) : status;
}

// The caller has already read the tag and passes on which of the two kinds it was.
ZRIOStatus ZRBlock::Load(ZRIOHandle* handle, uint32_t version, bool extended)
{
    uint64_t end = 0;
    ZRIOStatus status;
    if (extended) {
        uint32_t length;
        if ((status = ZRIOReadCompactUInt(&length, handle)) != kZRIOStatusNormal)
            return status;
        // Remembered so that the range is found after the body even if the body holds more than is
        // read here. A size that runs past the end of the file is refused before anything else is
        // read.
        end = ZRIOTell(handle) + length;
        if (end > ZRIOGetLength(handle))
            return kZRIOStatusError;
    }
    uint32_t flags;
    if ((status = ZRIOReadUInt32(&flags, handle)) != kZRIOStatusNormal)
        return status;
    // A plain record holds no metadata string, so a set bit would make the loop below take the
    // range's bytes for one.
    if (!extended)
        flags &= ~kZRBlockFlagMetadata;
    flags &= ~kZRBlockFlagFlagged;
    // The attribute bits stay out until the whole record is read. An early return thus leaves a
    // run whose getters report nothing, not one with half-read values.
    m_flags = flags & ~kZRBlockAttributeMask;
    m_attributes.reset();
    // A font index alone also needs the record, since the font is read into it even if all three
    // parts turn out to be inherited.
    Attributes* attributes = (flags & (kZRBlockAttributeMask | kZRBlockFlagFontIndex)) ? EnsureAttributes() : nullptr;
    if ((flags & (kZRBlockAttributeMask | kZRBlockFlagFontIndex)) && attributes == nullptr) {
        // The failure is reported through the status, so the error raised by EnsureAttributes must
        // not stay pending.
        ZRErrorReset();
        return kZRIOStatusError;
    }
    // The font bits are left out because in the file they mean the opposite. Without a font index
    // they count for nothing.
    uint32_t own = flags & kZRBlockAttributeMask & ~kZRBlockFontMask;
    if (flags & kZRBlockFlagFontIndex) {
        if (version <= kVersionOldFonts) {
            ZRAutoRef<ZRNameRef> name;
            if ((status = ZRIOReadLegacyName(name.Out(), handle, false, 2)) != kZRIOStatusNormal ||
                (status = ZRIOReadUInt16(&attributes->textSize, handle)) != kZRIOStatusNormal ||
                (status = ZRIOReadUInt16(&attributes->textStyle, handle)) != kZRIOStatusNormal)
                return status;
            attributes->fontName.Reset(name.Take());
            // Every old font run names all three.
            flags &= ~kZRBlockFontMask;
        } else {
            int16_t index;
            if ((status = ZRIOReadInt16(&index, handle)) != kZRIOStatusNormal)
                return status;
            ZRNameRef name;
            uint16_t style, size;
            bool unicode;
            // The entry fills in all three values, inherited ones too. Those stay hidden because
            // their bits are not set. The cast undoes the signed form in the file: an index of
            // 40000 is stored as -25536 and comes back as 40000.
            ZRLogicalFontTableGetEntry(uint16_t(index), &name, &style, &size, &unicode);
            attributes->fontName.Reset(RetainIfAny(name));
            attributes->textSize = size;
            attributes->textStyle = style;
        }
        // In the file a set font bit means inherited.
        own |= ~flags & kZRBlockFontMask;
    }
    if (flags & kZRBlockFlagForeColor) {
        if ((status = ReadColor(&attributes->foreColor, handle)) != kZRIOStatusNormal)
            return status;
        if ((flags & kZRBlockFlagForeColorName) && (status = ZRIOSkipCString(handle, 2)) != kZRIOStatusNormal)
            return status;
    }
    if (flags & kZRBlockFlagBackColor) {
        if ((status = ReadColor(&attributes->backColor, handle)) != kZRIOStatusNormal)
            return status;
        // Before version 2000 a name follows the colour whether or not a bit says so. It is read
        // past and not kept.
        if ((version < kVersionOldBackColorName || (flags & kZRBlockFlagBackColorName)) &&
            (status = ZRIOSkipCString(handle, 2)) != kZRIOStatusNormal)
            return status;
    }
    // These bits describe the layout just read, not the run. A font-index bit left behind would
    // make Save write an index for a native run with no font, with its font bits clear, and the
    // next load would take all three as the run's own.
    m_flags &= ~(kZRBlockFlagForeColorName | kZRBlockFlagBackColorName | kZRBlockFlagFontIndex);
    if (flags & kZRBlockFlagTextShift) {
        if ((status = ZRIOReadInt16(&attributes->textShift, handle)) != kZRIOStatusNormal)
            return status;
    }
    const bool unicode = version >= kVersionUnicodeText;
    const std::pair<uint32_t, ZRAutoRef<ZRStringRef>*> strings[] = {
        {kZRBlockFlagLink, attributes != nullptr ? &attributes->linkText : nullptr},
        {kZRBlockFlagImageSource, attributes != nullptr ? &attributes->imageSource : nullptr},
        {kZRBlockFlagMetadata, attributes != nullptr ? &attributes->metadata : nullptr},
    };
    for (const auto& [bit, slot] : strings) {
        if (!(flags & bit))
            continue;
        if ((status = ZRIOReadString(slot->Out(), handle, unicode, 2)) != kZRIOStatusNormal)
            return status;
        // The bit is set, so the string must not be null: Save would write the bit but no text,
        // and the reader would lose its place.
        if (slot->Get() == nullptr)
            slot->Reset(ZRRetain(kZREmptyString));
    }
    // Skips whatever is left of the body, so the next byte read is the first of the range.
    if (extended && (status = ZRIOSeekAbsolute(handle, int64_t(end))) != kZRIOStatusNormal)
        return status;
    if (version >= kVersionWideRanges) {
        uint32_t index, size;
        if ((status = ZRIOReadUInt32(&index, handle)) != kZRIOStatusNormal ||
            (status = ZRIOReadUInt32(&size, handle)) != kZRIOStatusNormal)
            return status;
        // The members are signed. The numbers are kept as the file has them, without halving them
        // for UTF-16 text.
        if (index > INT32_MAX || size > INT32_MAX)
            return kZRIOStatusError;
        m_index = int32_t(index), m_size = int32_t(size);
    } else {
        uint16_t index, size;
        if ((status = ZRIOReadUInt16(&index, handle)) != kZRIOStatusNormal ||
            (status = ZRIOReadUInt16(&size, handle)) != kZRIOStatusNormal)
            return status;
        m_index = index, m_size = size;
    }
    m_flags |= own;
    // Frees the record if it was made only for a font index whose three parts are all inherited.
    DropAttributesIfEmpty();
    return kZRIOStatusNormal;
}
