// A paragraph's own attributes: the setters that keep the record's invariants, the deep copy, the
// block of a tag-26 record and the exchange record of the text exporters. The file keeps
// firstIndent and listIndent in one slot (only one is ever present); memory keeps both, so that
// clearing one leaves the other's value alone.
#include "fields/paragraph_attrs.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "fields/paragraph.h"
#include "fields/tab_align_list.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "objects/property_vocabularies.h"
#include "storage/io_primitives.h"

namespace {

// Metadata strings are written and read with a flag that is true from this version on: 6999 gives
// false, 7000 gives true. WriteBody and LoadAttributes both test against this constant, so a block
// must be loaded with a version on the same side of it as the one it was saved with.
constexpr uint32_t kVersionUnicodeText = 7000;
// These five attributes share one 16-bit word in the body. A single one of them being present
// brings the whole word in, so writer and reader must test the same mask.
constexpr uint32_t kPackedMask = kZRParagraphAttrTextAlign | kZRParagraphAttrListStyle | kZRParagraphAttrHGrid |
                                 kZRParagraphAttrVGrid | kZRParagraphAttrDontWrap;
// Bits 16 to 19 of the flags do not fit the leading presence word and travel in a second word at
// the tail of the body: flags of 0x30000 are stored there as 0x3.
constexpr uint32_t kExtendedMask = 0xF0000;
// An alignment of 2 is therefore listed in the vocabulary as 2 << 9 = 0x400, and both name lookups
// shift by this amount.
constexpr uint32_t kTextAlignShift = 9;  // the vocabulary keeps the field's flag-word form

// The position in this table is the alignment code, so the order must not change: "right" is code
// 2.
constexpr const char* kTabAlignNames[] = {"left", "center", "right", "justify"};

// The two presence bytes A and B and the third, C, of the exchange record, bit by bit.
struct PresenceMap {
    uint32_t flag;
    uint8_t byte;  // 0 A, 1 B, 2 C
    uint8_t bit;
};
// ExportAttributes and ImportAttributes both walk this table, so an entry added here works in both
// directions. The hidden attribute has no entry because it travels in the record's switches
// instead.
constexpr PresenceMap kPresence[] = {
    {kZRParagraphAttrTextAlign, 0, 0x1},    {kZRParagraphAttrListStyle, 0, 0x2},
    {kZRParagraphAttrFirstIndent, 0, 0x4},  {kZRParagraphAttrLeftIndent, 0, 0x8},
    {kZRParagraphAttrRightIndent, 0, 0x10}, {kZRParagraphAttrSpaceAbove, 0, 0x20},
    {kZRParagraphAttrSpaceBelow, 0, 0x40},  {kZRParagraphAttrTabStops, 0, 0x80},
    {kZRParagraphAttrTabAlign, 1, 0x1},     {kZRParagraphAttrBackgroundColor, 1, 0x2},
    {kZRParagraphAttrBorderWidth, 1, 0x4},  {kZRParagraphAttrListIndent, 1, 0x8},
    {kZRParagraphAttrHGrid, 1, 0x10},       {kZRParagraphAttrVGrid, 1, 0x20},
    {kZRParagraphAttrBorderColor, 1, 0x40}, {kZRParagraphAttrDontWrap, 1, 0x80},
    {kZRParagraphAttrPadding, 2, 0x1},      {kZRParagraphAttrMetadata, 2, 0x2},
    {kZRParagraphAttrListIndex, 2, 0x4},
};

// Returns a reference so that ExportAttributes can set bits in place. Any selector other than 0 or
// 1 lands on the third byte.
uint8_t& PresenceByte(ZRParagraphStyleRecord& record, uint8_t which)
{
    return which == 0 ? record.presenceA : which == 1 ? record.presenceB : record.presenceC;
}

uint8_t PresenceByte(const ZRParagraphStyleRecord& record, uint8_t which)
{
    return which == 0 ? record.presenceA : which == 1 ? record.presenceB : record.presenceC;
}

// A linear search in which the first element with the value wins. A value that the vocabulary does
// not list gives null, so callers must be ready for that.
const char* VocabularyName(const ZRPropertyEnumDescriptor& vocabulary, uint32_t value)
{
    for (uint32_t i = 0; i < vocabulary.count; ++i)
        if (vocabulary.elements[i].value == value)
            return vocabulary.elements[i].tag;
    return nullptr;
}

// The match ignores case. When nothing matches, *out is left untouched, so it may be read only
// after a true result.
bool VocabularyValue(const ZRPropertyEnumDescriptor& vocabulary, ZRStringRef name, uint32_t* out)
{
    for (uint32_t i = 0; i < vocabulary.count; ++i)
        if (ZRStringIsEqualToCString(name, vocabulary.elements[i].tag, kZRStringOptionCaseless)) {
            *out = vocabulary.elements[i].value;
            return true;
        }
    return false;
}

// The attribute block's body (after its length).
ZRIOStatus WriteBody(const ZRParagraphAttrs& attrs, ZRIOHandle* handle, uint32_t version)
{
    const uint32_t flags = attrs.flags;
    // Only the low 16 presence bits go into this word, and the rest follow in the tail word. It is
    // written even when no flag is set, so a body is at least two bytes long.
    ZRIOStatus status = ZRIOWriteUInt16(uint16_t(flags & 0xFFFF), handle);
    // The lambda captures status by reference, which lets the calls below be chained without a
    // check between them: an absent attribute or an earlier failure makes a call do nothing.
    auto put16 = [&](uint32_t flag, int16_t value) {
        if (status == kZRIOStatusNormal && (flags & flag))
            status = ZRIOWriteInt16(value, handle);
    };
    if (status == kZRIOStatusNormal && (flags & kPackedMask)) {
        // Alignment takes bits 0 and 1, list style starts at bit 2 and depth at bit 6. Alignment
        // 2, style 1 and depth bits 3 give 2 | 4 | 192 = 0xC6, and the vertical grid switch would
        // make that 0x4C6.
        uint16_t packed = uint16_t(attrs.GetTextAlign() | attrs.GetListStyle() << 2 | attrs.GetListDepthBits() << 6);
        if (attrs.GetSwitch(kZRParagraphSwitchVGrid))
            packed |= 0x400;
        if (attrs.GetSwitch(kZRParagraphSwitchHGrid))
            packed |= 0x800;
        if (attrs.GetSwitch(kZRParagraphSwitchDontWrap))
            packed |= 0x1000;
        status = ZRIOWriteUInt16(packed, handle);
    }
    if (status == kZRIOStatusNormal && (flags & kZRParagraphAttrBorderWidth))
        status = ZRIOWriteUInt8(attrs.borderWidth, handle);
    // One slot serves both indents, and the first indent is the one written if both flags should
    // be set. The reader learns from the presence word which of the two the number belongs to.
    if (status == kZRIOStatusNormal && (flags & (kZRParagraphAttrFirstIndent | kZRParagraphAttrListIndent)))
        status = ZRIOWriteInt16((flags & kZRParagraphAttrFirstIndent) ? attrs.firstIndent : attrs.listIndent, handle);
    put16(kZRParagraphAttrLeftIndent, attrs.leftIndent);
    put16(kZRParagraphAttrRightIndent, attrs.rightIndent);
    put16(kZRParagraphAttrSpaceAbove, attrs.spaceAbove);
    put16(kZRParagraphAttrSpaceBelow, attrs.spaceBelow);
    if (status == kZRIOStatusNormal && (flags & kZRParagraphAttrTabStops)) {
        // The count is stored as a signed 16-bit number, so a list of more than 32767 stops fails
        // the whole body rather than being cut short.
        if (attrs.tabStops.size() > size_t(INT16_MAX))
            return kZRIOStatusError;
        status = ZRIOWriteInt16(int16_t(attrs.tabStops.size()), handle);
        // Stops are unsigned in memory but written through the signed call. The bits are the same,
        // so 40000 goes out as -25536 and LoadAttributes, reading it unsigned, gets 40000 again.
        for (size_t i = 0; i < attrs.tabStops.size() && status == kZRIOStatusNormal; ++i)
            status = ZRIOWriteInt16(int16_t(attrs.tabStops[i]), handle);
    }
    if (status == kZRIOStatusNormal && (flags & kZRParagraphAttrBackgroundColor))
        status = ZRIOWriteUInt32(attrs.backgroundColor, handle);
    if (status == kZRIOStatusNormal && (flags & kZRParagraphAttrBorderColor))
        status = ZRIOWriteUInt32(attrs.borderColor, handle);
    if (status == kZRIOStatusNormal && (flags & kZRParagraphAttrPadding))
        status = ZRIOWriteUInt8(attrs.padding, handle);
    // Without any high flag the body ends here with no tail word. LoadAttributes recognises this
    // by finding fewer than two bytes left in the block.
    if (status != kZRIOStatusNormal || !(flags & kExtendedMask))
        return status;
    // The tail has its own presence word, and its values follow in the order metadata, list index,
    // tab alignments. The hidden attribute adds no value, as its bit says everything.
    status = ZRIOWriteUInt16(uint16_t((flags & kExtendedMask) >> 16), handle);
    if (status == kZRIOStatusNormal && (flags & kZRParagraphAttrMetadata))
        status = ZRIOWriteString(attrs.metadata.Get(), handle, version >= kVersionUnicodeText, 2);
    if (status == kZRIOStatusNormal && (flags & kZRParagraphAttrListIndex))
        status = ZRIOWriteInt16(int16_t(attrs.listIndex), handle);
    if (status == kZRIOStatusNormal && (flags & kZRParagraphAttrTabAlign)) {
        if (attrs.tabAlignments.size() > size_t(INT16_MAX))
            return kZRIOStatusError;
        status = ZRIOWriteInt16(int16_t(attrs.tabAlignments.size()), handle);
        // Each alignment takes one byte in the file although memory holds it as a 32-bit number.
        for (size_t i = 0; i < attrs.tabAlignments.size() && status == kZRIOStatusNormal; ++i)
            status = ZRIOWriteInt8(int8_t(attrs.tabAlignments[i]), handle);
    }
    return status;
}

// The body in memory; false when it cannot be made.
bool MakeBody(const ZRParagraphAttrs& attrs, uint32_t version, void** outBytes, uint64_t* outLength)
{
    ZRIOHandle* body = ZRIOHandleCreateMemoryWriter();
    if (body == nullptr)
        return false;
    const ZRIOStatus status = WriteBody(attrs, body, version);
    void* bytes = nullptr;
    uint64_t length = 0;
    // The buffer is taken even when WriteBody failed, because this call also closes the writer.
    // The failure is looked at only afterwards, when the bytes can be freed.
    const ZRIOStatus taken = ZRIOHandleTakeBufferAndClose(body, &bytes, &length);
    // The limit on the length is what lets SaveAttributes and MeasureAttributes narrow it to 32
    // bits without loss.
    if (status != kZRIOStatusNormal || taken != kZRIOStatusNormal || length > INT32_MAX) {
        ZRMemoryDeallocate(bytes);
        return false;
    }
    *outBytes = bytes;
    *outLength = length;
    return true;
}

}  // namespace

const char* ZRTextAlignName(ZRTextAlign align)
{
    return VocabularyName(kZRVocabularyTextAlign, uint32_t(align) << kTextAlignShift);
}

const char* ZRListStyleName(ZRListStyle style)
{
    return VocabularyName(kZRVocabularyListStyle, style);
}

const char* ZRTabAlignName(uint32_t align)
{
    // The bound check turns a code outside the table, such as one read from a file, into null.
    // Code 3 does have a name here although ZRTabAlignFromName does not accept it.
    return align < std::size(kTabAlignNames) ? kTabAlignNames[align] : nullptr;
}

bool ZRTextAlignFromName(ZRStringRef name, ZRTextAlign* out)
{
    uint32_t value;
    // An empty name is refused before the vocabulary is searched. On failure *out keeps its old
    // value.
    if (ZRStringIsEmpty(name) || !VocabularyValue(kZRVocabularyTextAlign, name, &value))
        return false;
    *out = ZRTextAlign(value >> kTextAlignShift);
    return true;
}

bool ZRListStyleFromName(ZRStringRef name, ZRListStyle* out)
{
    uint32_t value;
    if (!VocabularyValue(kZRVocabularyListStyle, name, &value))
        return false;
    *out = ZRListStyle(value);
    return true;
}

bool ZRTabAlignFromName(ZRStringRef name, uint32_t* out)
{
    // "justify" is read back only: a stop cannot be set to it.
    for (uint32_t i = 0; i < 3; ++i)
        if (ZRStringIsEqualToCString(name, kTabAlignNames[i], kZRStringOptionCaseless)) {
            *out = i;
            return true;
        }
    return false;
}

// Splits the text at commas and strips spaces, but no other white space, around each word: " left
// , right" appends 0 and 2. Codes are added to whatever out already holds, and those found before
// a bad word stay in it. An empty text is fine and adds nothing.
ZRTabAlignListStatus ZRTabAlignListFromText(ZRStringRef text, std::vector<uint32_t>& out)
{
    const uint32_t length = ZRStringGetLength(text);
    try {
        for (uint32_t at = 0; at < length;) {
            // An empty word between two commas matches no name and ends in kBadWord. A single
            // comma at the very end passes: for "left," the next start is 5, which equals the
            // length, so the loop stops.
            uint32_t comma = at;
            while (comma < length && ZRStringGetCharAtIndex(text, comma) != u',')
                ++comma;
            uint32_t first = at, last = comma;
            while (first < last && ZRStringGetCharAtIndex(text, first) == u' ')
                ++first;
            while (last > first && ZRStringGetCharAtIndex(text, last - 1) == u' ')
                --last;
            ZRAutoRef<ZRStringRef> word;
            uint32_t code;
            if (!ZRStringCopySubstring(text, ZRRange{first, last - first}, word.Out()))
                return ZRTabAlignListStatus::kNoMemory;
            if (!ZRTabAlignFromName(word.Get(), &code))
                return ZRTabAlignListStatus::kBadWord;
            out.push_back(code);
            at = comma + 1;
        }
    } catch (const std::bad_alloc&) {
        ZRErrorThrowOutOfMemory();
        return ZRTabAlignListStatus::kNoMemory;
    }
    return ZRTabAlignListStatus::kOk;
}

// Makes the record on first use and reports a failed allocation, in which case the result is null
// and the caller must give up. A caller that gets a record is expected to set a presence flag in
// it, since a record without one stands for nothing.
ZRParagraphAttrs* ZRParagraph::EnsureAttributes()
{
    if (m_attrs == nullptr) {
        m_attrs.reset(new (std::nothrow) ZRParagraphAttrs);
        if (m_attrs == nullptr)
            ZRErrorThrowOutOfMemory();
    }
    return m_attrs.get();
}

void ZRParagraph::DropEmptyAttributes()
{
    // A null m_attrs means that the paragraph has no attributes of its own. Clearing setters call
    // this last to return to that state, so a pointer to the record must not be used after the
    // call.
    if (m_attrs != nullptr && (m_attrs->flags & kZRParagraphAttrPresenceMask) == 0)
        m_attrs.reset();
}

bool ZRParagraph::CopyAttributes(const ZRParagraph& source)
{
    // Without this test, copying a paragraph onto itself would destroy the source in the reset
    // below.
    if (&source == this)
        return true;
    // The old attributes go first, so if memory runs out the paragraph ends up with none, neither
    // its former ones nor half a copy.
    m_attrs.reset();
    if (source.m_attrs == nullptr)
        return true;
    try {
        // The throwing form of new is used so that the record and the two vectors share one
        // handler.
        m_attrs.reset(new ZRParagraphAttrs);
        ZRParagraphAttrs& to = *m_attrs;
        const ZRParagraphAttrs& from = *source.m_attrs;
        to.flags = from.flags;
        to.switches = from.switches;
        to.borderWidth = from.borderWidth;
        to.padding = from.padding;
        to.firstIndent = from.firstIndent;
        to.listIndent = from.listIndent;
        to.leftIndent = from.leftIndent;
        to.rightIndent = from.rightIndent;
        to.spaceAbove = from.spaceAbove;
        to.spaceBelow = from.spaceBelow;
        to.tabStops = from.tabStops;
        to.listIndex = from.listIndex;
        to.backgroundColor = from.backgroundColor;
        to.borderColor = from.borderColor;
        // The string is shared by taking another reference, while the vectors are copied element
        // by element.
        if (from.metadata)
            to.metadata.Reset(ZRRetain(from.metadata.Get()));
        to.tabAlignments = from.tabAlignments;
    } catch (const std::bad_alloc&) {
        m_attrs.reset();
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

bool ZRParagraph::SetListStyle(ZRListStyle style)
{
    // Setting the style to none removes the attribute. Style and depth share one presence flag, so
    // the depth is cleared with it.
    if (style == kZRListStyleNone) {
        if (m_attrs != nullptr) {
            m_attrs->flags &= ~kZRParagraphAttrListStyle;
            m_attrs->SetListStyleBits(kZRListStyleNone);
            m_attrs->SetListDepthBits(0);
            DropEmptyAttributes();
        }
        return true;
    }
    ZRParagraphAttrs* attrs = EnsureAttributes();
    if (attrs == nullptr)
        return false;
    // Depth is reset only when the paragraph was not a list before. Going from one list style to
    // another keeps the depth it had.
    if (!attrs->Has(kZRParagraphAttrListStyle)) {
        attrs->flags |= kZRParagraphAttrListStyle;
        attrs->SetListDepthBits(0);
    }
    attrs->SetListStyleBits(style);
    return true;
}

bool ZRParagraph::SetListDepth(uint32_t depth)
{
    // Depth counts from 1 to kZRListDepthMax. A value outside that range changes nothing and still
    // returns true, so false always means that memory ran out.
    if (depth < 1 || depth > kZRListDepthMax)
        return true;
    ZRParagraphAttrs* attrs = EnsureAttributes();
    if (attrs == nullptr)
        return false;
    // A depth makes sense only in a list, so a paragraph without a list style becomes a disc list
    // here.
    if (!attrs->Has(kZRParagraphAttrListStyle)) {
        attrs->flags |= kZRParagraphAttrListStyle;
        attrs->SetListStyleBits(kZRListStyleDisc);
    }
    // The stored bits count from 0: depth 3 is kept as 2.
    attrs->SetListDepthBits(depth - 1);
    return true;
}

bool ZRParagraph::SetListIndex(uint16_t index)
{
    // Index 0 stands for no index and removes the attribute, so a stored index set through here is
    // at least 1.
    if (index == 0) {
        if (m_attrs != nullptr) {
            m_attrs->flags &= ~kZRParagraphAttrListIndex;
            m_attrs->listIndex = 0;
            DropEmptyAttributes();
        }
        return true;
    }
    ZRParagraphAttrs* attrs = EnsureAttributes();
    if (attrs == nullptr)
        return false;
    attrs->flags |= kZRParagraphAttrListIndex;
    attrs->listIndex = index;
    return true;
}

bool ZRParagraph::SetHidden(bool hidden)
{
    // Presence flag and switch move together here. Unlike the grid and wrap switches, hidden has
    // no state of being present but off: false simply removes it.
    if (!hidden) {
        if (m_attrs != nullptr) {
            m_attrs->flags &= ~kZRParagraphAttrHidden;
            m_attrs->SetSwitch(kZRParagraphSwitchHidden, false);
            DropEmptyAttributes();
        }
        return true;
    }
    ZRParagraphAttrs* attrs = EnsureAttributes();
    if (attrs == nullptr)
        return false;
    attrs->flags |= kZRParagraphAttrHidden;
    attrs->SetSwitch(kZRParagraphSwitchHidden, true);
    return true;
}

ZRStringRef ZRParagraph::GetMetadata() const
{
    // The caller gets a borrowed reference, with the shared empty string in place of null when
    // there is no metadata. It must retain the string to keep it past a change of the attributes.
    return m_attrs != nullptr && m_attrs->Has(kZRParagraphAttrMetadata) && m_attrs->metadata ? m_attrs->metadata.Get()
                                                                                             : kZREmptyString;
}

bool ZRParagraph::SetMetadata(ZRStringRef metadata)
{
    // Null and empty both mean removal, so an empty string is never stored by this setter.
    if (metadata == nullptr || ZRStringIsEmpty(metadata)) {
        if (m_attrs != nullptr) {
            m_attrs->flags &= ~kZRParagraphAttrMetadata;
            m_attrs->metadata.Reset(nullptr);
            DropEmptyAttributes();
        }
        return true;
    }
    ZRParagraphAttrs* attrs = EnsureAttributes();
    if (attrs == nullptr)
        return false;
    attrs->flags |= kZRParagraphAttrMetadata;
    // The new string is retained before Reset lets go of the old one, so passing back the string
    // that GetMetadata returned does not lose it.
    attrs->metadata.Reset(ZRRetain(metadata));
    return true;
}

namespace {

// Sets or clears one value with its presence bit; the record is made on demand and dropped when
// the last bit goes.
template <typename T, typename Store>
bool SetValue(std::unique_ptr<ZRParagraphAttrs>& attrs, uint32_t flag, const T* value, Store store)
{
    // The value comes as a pointer so that absent and zero stay distinct: null clears the
    // attribute, while a pointer to 0 stores a zero that counts as present.
    if (value == nullptr) {
        if (attrs != nullptr) {
            attrs->flags &= ~flag;
            // The value returns to T{} and must do so before the test below, which may destroy the
            // record. Clearing on a paragraph without a record succeeds and does not create one.
            store(*attrs, T{});
            if ((attrs->flags & kZRParagraphAttrPresenceMask) == 0)
                attrs.reset();
        }
        return true;
    }
    if (attrs == nullptr) {
        attrs.reset(new (std::nothrow) ZRParagraphAttrs);
        if (attrs == nullptr)
            return ZRErrorThrowOutOfMemory();
    }
    attrs->flags |= flag;
    store(*attrs, *value);
    return true;
}

}  // namespace

bool ZRParagraph::SetTextAlign(const ZRTextAlign* align)
{
    return SetValue(m_attrs, kZRParagraphAttrTextAlign, align,
                    [](ZRParagraphAttrs& a, ZRTextAlign v) { a.SetTextAlignBits(v); });
}

bool ZRParagraph::SetListIndent(const int16_t* indent)
{
    if (!SetValue(m_attrs, kZRParagraphAttrListIndent, indent,
                  [](ZRParagraphAttrs& a, int16_t v) { a.listIndent = v; }))
        return false;
    // This return has to come before m_attrs is used again, because clearing the last attribute
    // makes SetValue drop the record and leave m_attrs null.
    if (indent == nullptr)
        return true;
    // A list indent displaces the first indent, flag and value alike, because the file has one
    // slot for the two.
    m_attrs->flags &= ~kZRParagraphAttrFirstIndent;
    m_attrs->firstIndent = 0;
    // A list indent also turns the paragraph into a list: without a style it becomes a disc list
    // at the first level. An existing style and depth are kept.
    if (!m_attrs->Has(kZRParagraphAttrListStyle)) {
        m_attrs->flags |= kZRParagraphAttrListStyle;
        m_attrs->SetListStyleBits(kZRListStyleDisc);
        m_attrs->SetListDepthBits(0);
    }
    return true;
}

bool ZRParagraph::SetFirstIndent(const int16_t* indent)
{
    if (!SetValue(m_attrs, kZRParagraphAttrFirstIndent, indent,
                  [](ZRParagraphAttrs& a, int16_t v) { a.firstIndent = v; }))
        return false;
    // The two share the file's slot: only one may be present.
    if (indent != nullptr) {
        // The record surely exists here, since SetValue has just stored a value in it. The list
        // style is left as it is; only the list indent gives way.
        m_attrs->flags &= ~kZRParagraphAttrListIndent;
        m_attrs->listIndent = 0;
    }
    return true;
}

bool ZRParagraph::SetLeftIndent(const int16_t* indent)
{
    return SetValue(m_attrs, kZRParagraphAttrLeftIndent, indent,
                    [](ZRParagraphAttrs& a, int16_t v) { a.leftIndent = v; });
}

bool ZRParagraph::SetRightIndent(const int16_t* indent)
{
    return SetValue(m_attrs, kZRParagraphAttrRightIndent, indent,
                    [](ZRParagraphAttrs& a, int16_t v) { a.rightIndent = v; });
}

bool ZRParagraph::SetSpaceAbove(const int16_t* space)
{
    return SetValue(m_attrs, kZRParagraphAttrSpaceAbove, space,
                    [](ZRParagraphAttrs& a, int16_t v) { a.spaceAbove = v; });
}

bool ZRParagraph::SetSpaceBelow(const int16_t* space)
{
    return SetValue(m_attrs, kZRParagraphAttrSpaceBelow, space,
                    [](ZRParagraphAttrs& a, int16_t v) { a.spaceBelow = v; });
}

bool ZRParagraph::SetBorderWidth(const uint8_t* width)
{
    return SetValue(m_attrs, kZRParagraphAttrBorderWidth, width,
                    [](ZRParagraphAttrs& a, uint8_t v) { a.borderWidth = v; });
}

bool ZRParagraph::SetPadding(const uint8_t* padding)
{
    return SetValue(m_attrs, kZRParagraphAttrPadding, padding, [](ZRParagraphAttrs& a, uint8_t v) { a.padding = v; });
}

bool ZRParagraph::SetBackgroundColor(const uint32_t* color)
{
    return SetValue(m_attrs, kZRParagraphAttrBackgroundColor, color,
                    [](ZRParagraphAttrs& a, uint32_t v) { a.backgroundColor = v; });
}

bool ZRParagraph::SetBorderColor(const uint32_t* color)
{
    return SetValue(m_attrs, kZRParagraphAttrBorderColor, color,
                    [](ZRParagraphAttrs& a, uint32_t v) { a.borderColor = v; });
}

bool ZRParagraph::SetHGrid(const bool* on)
{
    // The presence flag says that the paragraph decides the matter and the switch says how. A
    // pointer to false is thus stored as an explicit "off", whereas null removes the setting.
    // SetVGrid and SetDontWrap work alike.
    return SetValue(m_attrs, kZRParagraphAttrHGrid, on,
                    [](ZRParagraphAttrs& a, bool v) { a.SetSwitch(kZRParagraphSwitchHGrid, v); });
}

bool ZRParagraph::SetVGrid(const bool* on)
{
    return SetValue(m_attrs, kZRParagraphAttrVGrid, on,
                    [](ZRParagraphAttrs& a, bool v) { a.SetSwitch(kZRParagraphSwitchVGrid, v); });
}

bool ZRParagraph::SetDontWrap(const bool* on)
{
    return SetValue(m_attrs, kZRParagraphAttrDontWrap, on,
                    [](ZRParagraphAttrs& a, bool v) { a.SetSwitch(kZRParagraphSwitchDontWrap, v); });
}

bool ZRParagraph::SetTabStops(const std::vector<uint16_t>* stops)
{
    // Copying the vector may throw, which SetValue does not catch, so it is turned into a false
    // result here. An empty vector is not the same as null: the attribute stays present with no
    // stops.
    try {
        return SetValue(m_attrs, kZRParagraphAttrTabStops, stops,
                        [](ZRParagraphAttrs& a, const std::vector<uint16_t>& v) { a.tabStops = v; });
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
}

bool ZRParagraph::SetTabAlignments(const std::vector<uint32_t>* alignments)
{
    try {
        return SetValue(m_attrs, kZRParagraphAttrTabAlign, alignments,
                        [](ZRParagraphAttrs& a, const std::vector<uint32_t>& v) { a.tabAlignments = v; });
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
}

ZRIOStatus ZRParagraph::SaveAttributes(ZRIOHandle* handle, uint32_t version) const
{
    // The length comes first, so the body is made first.
    static const ZRParagraphAttrs kNone;
    void* bytes = nullptr;
    uint64_t length = 0;
    if (!MakeBody(m_attrs != nullptr ? *m_attrs : kNone, version, &bytes, &length))
        return kZRIOStatusError;
    ZRIOStatus status = ZRIOWriteCompactUInt(uint32_t(length), handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteBytes(bytes, length, handle);
    ZRMemoryDeallocate(bytes);
    return status;
}

uint32_t ZRParagraph::MeasureAttributes(uint32_t version) const
{
    static const ZRParagraphAttrs kNone;
    void* bytes = nullptr;
    uint64_t length = 0;
    // The whole body is built and thrown away, so measuring costs about as much as saving. The
    // result leaves out the length prefix that SaveAttributes writes, and 0 can only mean failure,
    // as a body has at least two bytes.
    if (!MakeBody(m_attrs != nullptr ? *m_attrs : kNone, version, &bytes, &length))
        return 0;
    ZRMemoryDeallocate(bytes);
    return uint32_t(length);
}

ZRIOStatus ZRParagraph::LoadAttributes(ZRIOHandle* handle, uint32_t version)
{
    // Old attributes are dropped before anything is read, so nothing of them can mix with the
    // loaded ones.
    m_attrs.reset();
    uint32_t length;
    ZRIOStatus status = ZRIOReadCompactUInt(&length, handle);
    if (status != kZRIOStatusNormal)
        return status;
    // The sum is made in 64 bits, so a huge length cannot wrap round and pass the test against the
    // end of the data. All later bounds are checked against this end.
    const uint64_t end = ZRIOTell(handle) + length;
    if (end > ZRIOGetLength(handle))
        return kZRIOStatusError;
    uint16_t presence;
    if ((status = ZRIOReadUInt16(&presence, handle)) != kZRIOStatusNormal)
        return status;
    m_attrs.reset(new (std::nothrow) ZRParagraphAttrs);
    if (m_attrs == nullptr)
        return kZRIOStatusError;
    ZRParagraphAttrs& attrs = *m_attrs;
    attrs.flags = presence;
    // The counterpart of put16 in WriteBody: once a read has failed, the remaining calls do
    // nothing and the status is tested after the group.
    auto get16 = [&](uint32_t flag, int16_t* value) {
        if (status == kZRIOStatusNormal && (attrs.flags & flag))
            status = ZRIOReadInt16(value, handle);
    };
    if (attrs.flags & kPackedMask) {
        uint16_t packed;
        if ((status = ZRIOReadUInt16(&packed, handle)) != kZRIOStatusNormal)
            return status;
        // Takes apart what WriteBody packed: 0xC6 gives alignment 2, style (0xC6 >> 2) & 0xF = 1
        // and depth bits 3. Values are stored even for members of the group that are not present;
        // their flags tell which ones count.
        attrs.SetTextAlignBits(ZRTextAlign(packed & 0x3));
        attrs.SetListStyleBits(ZRListStyle((packed >> 2) & 0xF));
        attrs.SetListDepthBits((packed >> 6) & 0xF);
        attrs.SetSwitch(kZRParagraphSwitchVGrid, (packed & 0x400) != 0);
        attrs.SetSwitch(kZRParagraphSwitchHGrid, (packed & 0x800) != 0);
        attrs.SetSwitch(kZRParagraphSwitchDontWrap, (packed & 0x1000) != 0);
    }
    if (attrs.flags & kZRParagraphAttrBorderWidth)
        status = ZRIOReadUInt8(&attrs.borderWidth, handle);
    if (status == kZRIOStatusNormal && (attrs.flags & (kZRParagraphAttrFirstIndent | kZRParagraphAttrListIndent))) {
        int16_t indent;
        if ((status = ZRIOReadInt16(&indent, handle)) == kZRIOStatusNormal) {
            // The single number goes to whichever indent the presence word names.
            if (attrs.flags & kZRParagraphAttrFirstIndent)
                attrs.firstIndent = indent;
            if (attrs.flags & kZRParagraphAttrListIndent)
                attrs.listIndent = indent;
        }
    }
    get16(kZRParagraphAttrLeftIndent, &attrs.leftIndent);
    get16(kZRParagraphAttrRightIndent, &attrs.rightIndent);
    get16(kZRParagraphAttrSpaceAbove, &attrs.spaceAbove);
    get16(kZRParagraphAttrSpaceBelow, &attrs.spaceBelow);
    if (status == kZRIOStatusNormal && (attrs.flags & kZRParagraphAttrTabStops)) {
        int16_t count;
        if ((status = ZRIOReadInt16(&count, handle)) != kZRIOStatusNormal)
            return status;
        // A negative count must be caught first, since the cast would turn it into a huge number.
        // The rest of the test makes sure the block can hold the stops before memory is set aside:
        // 10 stops need 20 bytes before the end.
        if (count < 0 || ZRIOTell(handle) + uint64_t(count) * 2 > end)
            return kZRIOStatusError;
        try {
            attrs.tabStops.resize(size_t(count));
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
        for (int16_t i = 0; i < count && status == kZRIOStatusNormal; ++i)
            status = ZRIOReadUInt16(&attrs.tabStops[size_t(i)], handle);
    }
    if (status == kZRIOStatusNormal && (attrs.flags & kZRParagraphAttrBackgroundColor))
        status = ZRIOReadUInt32(&attrs.backgroundColor, handle);
    if (status == kZRIOStatusNormal && (attrs.flags & kZRParagraphAttrBorderColor))
        status = ZRIOReadUInt32(&attrs.borderColor, handle);
    if (status == kZRIOStatusNormal && (attrs.flags & kZRParagraphAttrPadding))
        status = ZRIOReadUInt8(&attrs.padding, handle);
    if (status != kZRIOStatusNormal)
        return status;
    // An older writer ends here; the tail needs at least its word.
    if (end >= ZRIOTell(handle) + 2) {
        uint16_t extended;
        if ((status = ZRIOReadUInt16(&extended, handle)) != kZRIOStatusNormal)
            return status;
        // Only the low four bits are taken, so 0x3 becomes 0x30000 and higher bits of the word are
        // ignored.
        attrs.flags |= uint32_t(extended & 0xF) << 16;
        if (attrs.flags & kZRParagraphAttrMetadata) {
            if ((status = ZRIOReadString(attrs.metadata.Out(), handle, version >= kVersionUnicodeText, 2)) !=
                kZRIOStatusNormal)
                return status;
            // Metadata that is marked present but read as null becomes the empty string, so that
            // the flag and a non-null string go together.
            if (!attrs.metadata)
                attrs.metadata.Reset(ZRRetain(kZREmptyString));
        }
        if (attrs.flags & kZRParagraphAttrListIndex) {
            if ((status = ZRIOReadUInt16(&attrs.listIndex, handle)) != kZRIOStatusNormal)
                return status;
        }
        if (attrs.flags & kZRParagraphAttrTabAlign) {
            int16_t count;
            if ((status = ZRIOReadInt16(&count, handle)) != kZRIOStatusNormal)
                return status;
            // An alignment takes one byte, so the count itself is the space needed in the block.
            if (count < 0 || ZRIOTell(handle) + uint64_t(count) > end)
                return kZRIOStatusError;
            try {
                attrs.tabAlignments.resize(size_t(count));
            } catch (const std::bad_alloc&) {
                return kZRIOStatusError;
            }
            for (int16_t i = 0; i < count; ++i) {
                uint8_t align;
                if ((status = ZRIOReadUInt8(&align, handle)) != kZRIOStatusNormal)
                    return status;
                attrs.tabAlignments[size_t(i)] = align;
            }
        }
        // There is no value to read for hidden; the presence bit alone turns the switch on, as in
        // SetHidden.
        if (attrs.flags & kZRParagraphAttrHidden)
            attrs.SetSwitch(kZRParagraphSwitchHidden, true);
    }
    // Values that ran past the block's length mean the block is not what it claims.
    if (ZRIOTell(handle) > end)
        return kZRIOStatusError;
    // The record was made before its flags were known to hold anything, so one that turned out
    // empty is removed again.
    DropEmptyAttributes();
    // Bytes left over in the block are skipped, so the next reader starts right behind it even if
    // the block holds more than is understood here.
    return ZRIOSeekAbsolute(handle, int64_t(end));
}

// Writes only the attributes that are present and leaves the other fields of the record as the
// caller filled them. Presence bits are added and none is cleared, so the caller must hand over a
// record whose presence bytes are already in the wanted state.
void ZRParagraph::ExportAttributes(ZRParagraphStyleRecord& record) const
{
    if (m_attrs == nullptr)
        return;
    const ZRParagraphAttrs& attrs = *m_attrs;
    for (const PresenceMap& map : kPresence)
        if (attrs.Has(map.flag))
            PresenceByte(record, map.byte) |= map.bit;
    if (attrs.Has(kZRParagraphAttrTextAlign))
        record.packed = (record.packed & ~0x3u) | attrs.GetTextAlign();
    // The mask 0x3FC covers bits 2 to 9, four for the style and four for the depth, so the
    // alignment below and any bits above survive.
    if (attrs.Has(kZRParagraphAttrListStyle))
        record.packed = (record.packed & ~0x3FCu) | uint32_t(attrs.GetListStyle()) << 2 | attrs.GetListDepthBits() << 6;
    // An attribute that is present but off must actively clear its bit, because the caller's
    // record may have it set. An absent one leaves the bit alone.
    for (auto [flag, bit] : {std::pair{kZRParagraphAttrVGrid, kZRParagraphSwitchVGrid},
                             std::pair{kZRParagraphAttrHGrid, kZRParagraphSwitchHGrid},
                             std::pair{kZRParagraphAttrDontWrap, kZRParagraphSwitchDontWrap}})
        if (attrs.Has(flag))
            record.switches = attrs.GetSwitch(bit) ? record.switches | bit : record.switches & uint8_t(~bit);
    if (attrs.Has(kZRParagraphAttrHidden))
        record.switches |= kZRParagraphSwitchHidden;
    if (attrs.Has(kZRParagraphAttrBorderWidth))
        record.borderWidth = attrs.borderWidth;
    if (attrs.Has(kZRParagraphAttrPadding))
        record.padding = attrs.padding;
    // The record gets the size of the indent without its sign, so -360 is exported as 360. The sum
    // is done in 32 bits because -32768 has no positive 16-bit form; it comes out as 32768 and is
    // capped at 32767.
    if (attrs.Has(kZRParagraphAttrListIndent))
        record.listIndent = int16_t(std::min(std::abs(int32_t(attrs.listIndent)), int32_t(INT16_MAX)));
    if (attrs.Has(kZRParagraphAttrFirstIndent))
        record.firstIndent = attrs.firstIndent;
    if (attrs.Has(kZRParagraphAttrLeftIndent))
        record.leftIndent = attrs.leftIndent;
    if (attrs.Has(kZRParagraphAttrRightIndent))
        record.rightIndent = attrs.rightIndent;
    if (attrs.Has(kZRParagraphAttrSpaceAbove))
        record.spaceAbove = attrs.spaceAbove;
    if (attrs.Has(kZRParagraphAttrSpaceBelow))
        record.spaceBelow = attrs.spaceBelow;
    if (attrs.Has(kZRParagraphAttrTabStops)) {
        // The count field has 16 bits, so a longer list is exported only up to its first 65535
        // stops.
        record.tabStopCount = uint16_t(std::min<size_t>(attrs.tabStops.size(), UINT16_MAX));
        // The record borrows the vector's storage, and the same holds for the tab alignments and
        // the metadata string below. It may be read only as long as this paragraph's attributes
        // are neither changed nor dropped.
        record.tabStops = attrs.tabStops.data();
    }
    if (attrs.Has(kZRParagraphAttrTabAlign)) {
        record.tabAlignmentCount = uint32_t(attrs.tabAlignments.size());
        record.tabAlignments = attrs.tabAlignments.data();
    }
    if (attrs.Has(kZRParagraphAttrBackgroundColor))
        record.backgroundColor = attrs.backgroundColor;
    if (attrs.Has(kZRParagraphAttrBorderColor))
        record.borderColor = attrs.borderColor;
    if (attrs.Has(kZRParagraphAttrMetadata))
        record.metadata = GetMetadata();
    if (attrs.Has(kZRParagraphAttrListIndex))
        record.listIndex = attrs.listIndex;
}

bool ZRParagraph::ImportAttributes(const ZRParagraphStyleRecord& record)
{
    // This frees the paragraph's own vectors and string, so the record must not be one that
    // ExportAttributes filled from this same paragraph.
    m_attrs.reset();
    uint32_t flags = 0;
    for (const PresenceMap& map : kPresence)
        if (PresenceByte(record, map.byte) & map.bit)
            flags |= map.flag;
    if (record.switches & kZRParagraphSwitchHidden)
        flags |= kZRParagraphAttrHidden;
    // Empty metadata counts as absent, the same rule as in SetMetadata. This has to precede the
    // test for zero flags, so that a record holding nothing else leaves the paragraph without
    // attributes.
    if ((flags & kZRParagraphAttrMetadata) && (record.metadata == nullptr || ZRStringIsEmpty(record.metadata)))
        flags &= ~kZRParagraphAttrMetadata;
    if (flags == 0)
        return true;
    try {
        m_attrs.reset(new ZRParagraphAttrs);
        ZRParagraphAttrs& attrs = *m_attrs;
        attrs.flags = flags;
        if (flags & kZRParagraphAttrTextAlign)
            attrs.SetTextAlignBits(record.GetTextAlign());
        if (flags & kZRParagraphAttrListStyle) {
            attrs.SetListStyleBits(record.GetListStyle());
            attrs.SetListDepthBits(record.GetListDepthBits());
        }
        // Hidden can be treated like the other switches here, since its flag was set above only
        // when its bit is on.
        for (auto [flag, bit] : {std::pair{kZRParagraphAttrVGrid, kZRParagraphSwitchVGrid},
                                 std::pair{kZRParagraphAttrHGrid, kZRParagraphSwitchHGrid},
                                 std::pair{kZRParagraphAttrDontWrap, kZRParagraphSwitchDontWrap},
                                 std::pair{kZRParagraphAttrHidden, kZRParagraphSwitchHidden}})
            if (flags & flag)
                attrs.SetSwitch(bit, (record.switches & bit) != 0);
        attrs.borderWidth = (flags & kZRParagraphAttrBorderWidth) ? record.borderWidth : 0;
        attrs.padding = (flags & kZRParagraphAttrPadding) ? record.padding : 0;
        // Only one of the two indents is kept, as in the file.
        if (flags & kZRParagraphAttrListIndent) {
            // When a record marks both indents as present the list indent wins and the first
            // indent loses its flag, which keeps the rule that SetListIndent and SetFirstIndent
            // follow.
            attrs.flags &= ~kZRParagraphAttrFirstIndent;
            attrs.listIndent = record.listIndent;
        } else if (flags & kZRParagraphAttrFirstIndent) {
            attrs.firstIndent = record.firstIndent;
        }
        attrs.leftIndent = (flags & kZRParagraphAttrLeftIndent) ? record.leftIndent : 0;
        attrs.rightIndent = (flags & kZRParagraphAttrRightIndent) ? record.rightIndent : 0;
        attrs.spaceAbove = (flags & kZRParagraphAttrSpaceAbove) ? record.spaceAbove : 0;
        attrs.spaceBelow = (flags & kZRParagraphAttrSpaceBelow) ? record.spaceBelow : 0;
        // A presence bit with a null pointer gives an attribute that is present but has no stops.
        // The data is copied, so the record's array may go away afterwards.
        if ((flags & kZRParagraphAttrTabStops) && record.tabStops != nullptr)
            attrs.tabStops.assign(record.tabStops, record.tabStops + record.tabStopCount);
        if ((flags & kZRParagraphAttrTabAlign) && record.tabAlignments != nullptr)
            attrs.tabAlignments.assign(record.tabAlignments, record.tabAlignments + record.tabAlignmentCount);
        if (flags & kZRParagraphAttrBackgroundColor)
            attrs.backgroundColor = record.backgroundColor;
        if (flags & kZRParagraphAttrBorderColor)
            attrs.borderColor = record.borderColor;
        // The record's string is only borrowed, so the paragraph takes its own reference.
        if (flags & kZRParagraphAttrMetadata)
            attrs.metadata.Reset(ZRRetain(record.metadata));
        if (flags & kZRParagraphAttrListIndex)
            attrs.listIndex = record.listIndex;
    } catch (const std::bad_alloc&) {
        // If memory runs out midway the partial record is dropped, and the paragraph is left
        // without attributes rather than with some of them.
        m_attrs.reset();
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}
