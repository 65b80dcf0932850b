// The common object record of stack files: the fields every object writes before its own, by
// version (2700, 5500 and 7000 are the thresholds), the extended block that older readers skip,
// and the lowest version able to hold an object. What a record claims (lengths, counts, font
// indices) is checked against the bytes left before anything is read or made for it.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "controls/field.h"
#include "exec/parent_script.h"
#include "fields/styled_text.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/object.h"
#include "objects/object_record.h"
#include "objects/object_visitor.h"
#include "objects/property_set.h"
#include "objects/property_vocabularies.h"
#include "objects/stack.h"
#include "runtime/engine.h"
#include "storage/io_primitives.h"
#include "storage/keyed_object_stream.h"
#include "storage/logical_font_table.h"
#include "storage/object_stream.h"
#include "storage/stack_file.h"
#include "foundation/memory.h"

// Becomes true once LoadExtended has attached a behavior to an object.
bool ZRloadingbehaviors = false;
// Save adds this to the position it writes. The object's own rectangle stays as it is, and Load
// takes nothing off again.
ZRRecordOffset ZRrecordoffset;

int16_t ZRRecordOffsetApply(int16_t value, int32_t offset)
{
    // The sum is made in 64 bits and then held at the ends of the range, so 32760 with an offset
    // of 100 gives 32767 and does not wrap to a negative position.
    return int16_t(std::clamp<int64_t>(int64_t(value) + offset, INT16_MIN, INT16_MAX));
}

namespace {

// From here on a record may carry an opacity byte and ends with a check byte.
constexpr uint32_t kVersion2700 = 2700;
// From here up to 7000, tooltips are written as UTF-8; before it they use the legacy form.
constexpr uint32_t kVersion5500 = 5500;
// From here on the text is written as unicode, and a script stays inline whatever its length or
// the extended block.
constexpr uint32_t kVersion7000 = 7000;
// Up to and including this version, a record holds its font as name, size and style instead of an
// index into the font table.
constexpr uint32_t kVersionFontTable = 1300;
// The low byte of the colour mask has a bit for each colour slot, the high byte one for each
// pattern slot.
constexpr uint32_t kColorSlots = 8;

// These two bits describe the record, not the object: Save works them out afresh and Load uses
// them to decide what to read.
constexpr uint32_t kFlagFontInRecord = 0x8;
constexpr uint32_t kFlagScriptInline = 0x10;

// Extra-flags word of the record.
constexpr uint16_t kExtraPatternCount = 0x000F;
// The bits from here on announce optional fields. Those fields follow in the fixed order of Save,
// which is not the order of the bits, so Load has to match that code step by step.
constexpr uint16_t kExtraExtended = 0x0010;
constexpr uint16_t kExtraOpacity = 0x0020;
constexpr uint16_t kExtraFocusBorderHidden = 0x0040;
constexpr uint16_t kExtraRecordBit = 0x0080;
constexpr uint16_t kExtraScriptSeparate = 0x0100;
constexpr uint16_t kExtraCantSelect = 0x0200;
constexpr uint16_t kExtraInk = 0x0400;
constexpr uint16_t kExtraAltId = 0x0800;
constexpr uint16_t kExtraToolTip = 0x1000;
constexpr uint16_t kExtraShadowOffset = 0x2000;
constexpr uint16_t kExtraBorderWidth = 0x4000;
constexpr uint16_t kExtraDefaultPropertySet = 0x8000;

// Parts of the base extended data.
constexpr uint32_t kPartNestedArrays = 0x01;
// The parts present follow one another in the body in the order of their bits. Their lengths are
// not given one by one, so a reader must get through each to reach the next.
constexpr uint32_t kPartBehavior = 0x02;
constexpr uint32_t kPartControlEffects = 0x04;
constexpr uint32_t kPartControlLayerMode = 0x08;
constexpr uint32_t kPartFontFlags = 0x10;
constexpr uint32_t kPartTheme = 0x20;

// An inline script has a two-byte length, so one of this many characters or more goes to the
// separate form below version 7000.
constexpr uint32_t kInlineScriptLimit = 65535;
// The ink taken for granted: with it, no ink byte is written.
constexpr uint8_t kInkSourceCopy = 3;
// Inks from this one up are unknown before version 2700, and Save puts kInkSourceCopy in their
// place.
constexpr uint8_t kFirstNewInk = 25;

// Writes v in the byte order ZRIOWriteUInt32 uses.
void EncodeUInt32(uint32_t v, uint8_t out[4])
{
    // With ZRswapbytes set, 0x01020304 comes out as 01 02 03 04, otherwise as 04 03 02 01. This
    // has to agree with ZRIOWriteUInt32, because Save patches a length first written by that call.
    for (int i = 0; i < 4; ++i)
        out[i] = ZRswapbytes ? uint8_t(v >> (24 - 8 * i)) : uint8_t(v >> (8 * i));
}

const char* VocabularyWord(const ZRPropertyEnumDescriptor& vocabulary, uint32_t value)
{
    for (uint32_t i = 0; i < vocabulary.count; ++i)
        if (vocabulary.elements[i].value == value)
            return vocabulary.elements[i].tag;
    // SaveExtended takes null as a failure, so a value without a word is not saved as something
    // else.
    return nullptr;
}

uint32_t VocabularyValue(const ZRPropertyEnumDescriptor& vocabulary, ZRStringRef word)
{
    for (uint32_t i = 0; i < vocabulary.count; ++i) {
        ZRAutoRef<ZRStringRef> tag;
        if (!ZRStringCreateWithCString(vocabulary.elements[i].tag, tag.Out()))
            return 0;
        if (ZRStringIsEqualTo(tag.Get(), word, kZRStringOptionCaseless))
            return vocabulary.elements[i].value;
    }
    // An unknown word gives 0, the same as no theme set, so such a record still loads.
    return 0;
}

// Collects the fonts objects record into the logical font table.
class FontTableBuilder : public ZRObjectVisitor {
public:
    bool OnObject(ZRObject* object) override
    {
        // The same test Save uses to decide whether to write an index, so each object that needs
        // an entry gets one.
        if (!object->HasOwnFontAttributes())
            return true;
        ZRNameRef name;
        uint16_t size, style;
        object->GetFontAttributes(&name, &size, &style);
        // Name, style, size and the unicode bit together make up the entry, and Save looks it up
        // by the same four values.
        ZRLogicalFontTableAdd(name, style, size, (object->GetFontFlags() & kZRObjectFontUnicode) != 0, true);
        return true;
    }
    // A field's runs name their fonts by index too.
    bool OnField(ZRObject* field) override
    {
        static_cast<ZRField*>(field)->AddFontsToTable();
        return OnObject(field);
    }
    bool OnStyledText(ZRObject* styledText) override
    {
        static_cast<ZRStyledText*>(styledText)->AddFontsToTable();
        return true;
    }
};

class VersionFinder : public ZRObjectVisitor {
public:
    bool OnObject(ZRObject* object) override
    {
        uint32_t minimum = object->GetMinimumFileVersion();
        if (minimum > m_version)
            m_version = minimum;
        // Once the newest version is needed, nothing further could raise the result, so the visit
        // may end.
        return m_version < kZRStackFileVersionNewest;
    }
    // The starting value is also the answer when no object asks for more.
    uint32_t m_version = kZRObjectMinimumFileVersion;
};

}  // namespace

uint8_t ZRObjectRecordCheckByte(uint32_t id, uint32_t flags)
{
    // The products wrap at 32 bits, which unsigned arithmetic allows. Changing any step changes
    // the byte stored for the same id and flags.
    uint32_t mixed = id * 0x9E3779B1u ^ flags;
    mixed ^= mixed >> 16;
    mixed *= 0x85EBCA6Bu;
    mixed ^= mixed >> 13;
    // The shifts bind tighter than the exclusive ors: this folds the value with itself moved down
    // by 8 and by 24 bits and keeps the low byte.
    return uint8_t(mixed ^ mixed >> 8 ^ mixed >> 24);
}

void ZRLogicalFontTableBuild(ZRObject* object, uint32_t part)
{
    // Cleared first, so that entries of an earlier build do not linger. The table has to be built
    // before Save runs, since records hold indices into it.
    ZRLogicalFontTableClear();
    FontTableBuilder builder;
    object->Traverse(kZRObjectTraverseChildren, part, builder);
}

// --- Fonts ---

bool ZRObject::HasOwnFontAttributes() const
{
    // A fixed text height counts too, because it is written beside the font index and would be
    // lost without one.
    if ((m_fontFlags & (kZRObjectFontAttributesMask | kZRObjectFontUnicode)) != 0 || m_textHeight != 0)
        return true;
    // Below a unicode parent, an object records its font even with nothing set itself.
    ZRObject* parent = GetParent();
    return parent != nullptr && (parent->m_fontFlags & kZRObjectFontUnicode) != 0;
}

uint8_t ZRObject::GetFontAttributes(ZRNameRef* outName, uint16_t* outSize, uint16_t* outStyle) const
{
    uint8_t found = 0;
    *outName = nullptr;
    *outSize = 14;
    *outStyle = 0;
    for (const ZRObject* object = this; object != nullptr && found != kZRObjectFontAttributesMask;
         object = object->GetParent()) {
        // Bits set here and not yet found nearer by, so the nearest object wins for each attribute
        // separately. A button with a size on a card with font and size gets its own size and the
        // card's font.
        uint8_t fresh = uint8_t(object->m_fontFlags & kZRObjectFontAttributesMask & ~found);
        if (fresh & kZRObjectFontHasTextFont)
            *outName = object->GetTextFont();
        if (fresh & kZRObjectFontHasTextSize)
            *outSize = object->GetTextSize();
        if (fresh & kZRObjectFontHasTextStyle)
            *outStyle = object->GetTextStyle();
        found |= fresh;
    }
    // No object in the chain set a font. Size and style have had their defaults, 14 and plain,
    // from the start.
    if (*outName == nullptr)
        *outName = ZRObjectDefaultFontName();
    // Tells the caller which values were really set somewhere and which are defaults.
    return found;
}

ZRNameRef ZRObjectDefaultFontName()
{
    if (ZRNameRef name = ZRNAME("Helvetica")) [[likely]]
        return name;
    // Font lookups cannot fail; the empty name resolves to the default font as well.
    ZRErrorReset();
    return kZREmptyName;
}

// --- Saving ---

bool ZRObject::NeedsExtendedRecord() const
{
    return false;
}

ZRIOStatus ZRObject::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    bool unicode = version >= kVersion7000;
    bool fontInRecord = HasOwnFontAttributes();
    // An index stands for name, size and style at once. When only some of them are the object's
    // own, the extended block must say which, or loading would fix the inherited ones too.
    bool partialFonts = fontInRecord && (m_fontFlags & kZRObjectFontAttributesMask) != kZRObjectFontAttributesMask;
    // An object without any of these needs is written with no block at all; forcing one works only
    // from version 2700 on.
    bool extended = m_parentScript != nullptr || (forceExtended && version >= kVersion2700) ||
                    (version < kVersion7000 && HasNestedPropertyArrays()) || NeedsExtendedRecord() || partialFonts;

    // A hidden script is written as its text (the stack's key covers it in the file).
    ZRAutoRef<ZRStringRef> script;
    if (!CopyScriptText(script.Out())) {
        ZRErrorReset();
        return kZRIOStatusError;
    }
    bool hasScript = !ZRStringIsEmpty(script.Get());
    // The object's own flag is brought in line with its script here, apart from the copy that goes
    // to the file.
    if (hasScript)
        m_flags |= kFlagScriptInline;
    // Both record bits are dropped from the copy and set again from what this save really writes,
    // as the object may carry stale ones from loading.
    uint32_t written = m_flags & ~(kFlagFontInRecord | kFlagScriptInline);
    if (fontInRecord)
        written |= kFlagFontInRecord;
    // Below 7000 a script leaves its inline place when there is an extended block, which then
    // carries it, or when it is too long.
    bool scriptSeparate = hasScript && version < kVersion7000 &&
                          (extended || ZRStringGetLength(script.Get()) >= kInlineScriptLimit);
    if (hasScript && !scriptSeparate)
        written |= kFlagScriptInline;

    std::vector<ZRColor>* recordColors = GetRecordColorTable();
    // An object with its own colour table writes no patterns. Otherwise the count fits the low
    // four bits, beside the other extra flags.
    uint16_t extra = uint16_t(recordColors != nullptr ? 0 : m_patterns.size() & kExtraPatternCount);
    if (extended)
        extra |= kExtraExtended;
    if (scriptSeparate)
        extra |= kExtraScriptSeparate;
    if (m_opacity != 100 && version >= kVersion2700)
        extra |= kExtraOpacity;
    if (m_extraFlags & kZRObjectExtraFocusBorderHidden)
        extra |= kExtraFocusBorderHidden;
    if (m_extraFlags & kZRObjectExtraRecordBit)
        extra |= kExtraRecordBit;
    if (m_extraFlags & kZRObjectExtraCantSelect)
        extra |= kExtraCantSelect;
    uint8_t ink = m_ink;
    // An ink byte with its top bit set is an image's blend level, kept for those files.
    if (version < kVersion2700 && ink >= kFirstNewInk && (ink & 0x80) == 0)
        ink = kInkSourceCopy;
    // Ink 30 saved for version 2400 has become 3 by now and so is left out, while 200 has its top
    // bit set and is written as it is.
    if (ink != kInkSourceCopy)
        extra |= kExtraInk;
    if (m_altId != 0)
        extra |= kExtraAltId;
    if (!ZRStringIsEmpty(m_toolTip))
        extra |= kExtraToolTip;
    // The fields compared with a fixed value are left out when they equal it, and Load then leaves
    // the member alone. The values here must therefore stay those a fresh object starts with.
    if (m_shadowOffset != 4)
        extra |= kExtraShadowOffset;
    if (m_borderWidth != 2)
        extra |= kExtraBorderWidth;
    if (version < kVersion7000 && m_propertySets != nullptr)
        extra |= kExtraDefaultPropertySet;

    // When a part is saved, the id is written as 0; the check byte at the end is made from this
    // written id, not from m_id.
    uint32_t id = part != 0 ? 0 : m_id;
    ZRIOStatus status = ZRIOWriteUInt32(id, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteName(m_name != nullptr ? m_name : kZREmptyName, handle, unicode, 2);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt32(written, handle);
    if (status == kZRIOStatusNormal && fontInRecord) {
        ZRNameRef name;
        uint16_t size, style;
        GetFontAttributes(&name, &size, &style);
        // The lookup needs the very values the table was built from, so fonts must not change
        // between the build and the save.
        status = ZRIOWriteUInt16(ZRLogicalFontTableLookup(name, style, size, (m_fontFlags & kZRObjectFontUnicode) != 0),
                                 handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt16(m_textHeight, handle);
    }
    if (status == kZRIOStatusNormal && (written & kFlagScriptInline))
        status = ZRIOWriteString(script.Get(), handle, unicode, 2);
    if (recordColors != nullptr) {
        const size_t count = recordColors->size();
        // The mask gets a bit for each colour up to seven: 3 colours give 7, and 7 or more give
        // 127. The true number is the count that follows.
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt16(uint16_t((1u << (count < 7 ? count : 7)) - 1), handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt16(uint16_t(count), handle);
        for (size_t i = 0; status == kZRIOStatusNormal && i < count; ++i) {
            status = ZRIOWriteColor((*recordColors)[i], handle);
            // Table colours have no names; the empty string keeps the entry in the shape Load
            // reads for both kinds.
            if (status == kZRIOStatusNormal)
                status = ZRIOWriteString(kZREmptyString, handle, unicode, 2);
        }
    } else {
        // Here the mask comes from the object, and colours are stored without gaps, so the mask
        // alone tells which slot each belongs to.
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt16(m_colorMask, handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt16(uint16_t(m_colors.size()), handle);
        for (size_t i = 0; status == kZRIOStatusNormal && i < m_colors.size(); ++i) {
            status = ZRIOWriteColor(m_colors[i], handle);
            if (status == kZRIOStatusNormal)
                status =
                    ZRIOWriteString(m_colorNames[i] != nullptr ? m_colorNames[i] : kZREmptyString, handle, unicode, 2);
        }
    }
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt16(extra, handle);
    // The bound is the count already written in the extra word, so the two cannot disagree.
    for (size_t i = 0; status == kZRIOStatusNormal && i < (extra & kExtraPatternCount); ++i)
        status = ZRIOWriteUInt32(m_patterns[i].imageId, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteInt16(ZRRecordOffsetApply(m_rect.x, ZRrecordoffset.x), handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteInt16(ZRRecordOffsetApply(m_rect.y, ZRrecordoffset.y), handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt16(m_rect.width, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt16(m_rect.height, handle);
    if (status == kZRIOStatusNormal && (extra & kExtraDefaultPropertySet))
        status = SaveDefaultPropertySetLegacy(handle);
    if (status == kZRIOStatusNormal && (extra & kExtraBorderWidth))
        status = ZRIOWriteUInt8(m_borderWidth, handle);
    if (status == kZRIOStatusNormal && (extra & kExtraShadowOffset))
        status = ZRIOWriteInt8(m_shadowOffset, handle);
    // The encoding is chosen by version, and Load makes the same choice; a new one has to be added
    // in both.
    if (status == kZRIOStatusNormal && (extra & kExtraToolTip)) {
        if (unicode)
            status = ZRIOWriteString(m_toolTip, handle, true, 2);
        else if (version >= kVersion5500)
            status = ZRIOWriteUTF8CString(m_toolTip, handle, 2);
        else
            status = ZRIOWriteLegacyString(m_toolTip, handle, false, 2);
    }
    if (status == kZRIOStatusNormal && (extra & kExtraAltId))
        status = ZRIOWriteUInt16(m_altId, handle);
    if (status == kZRIOStatusNormal && (extra & kExtraInk))
        status = ZRIOWriteUInt8(ink, handle);
    // Each step above runs only while the status is normal, so the first failure skips the rest
    // and is returned here.
    if (status != kZRIOStatusNormal)
        return status;

    if (extended) {
        // The length is not known yet: its place is remembered, a zero holds it, and the real
        // number is patched in after the block.
        uint64_t lengthAt = ZRIOTell(handle);
        if ((status = ZRIOWriteUInt32(0, handle)) != kZRIOStatusNormal)
            return status;
        ZREncryptingObjectOutputStream stream(handle);
        if (!stream.Valid())
            return kZRIOStatusError;
        if (!unicode) {
            // The script travels in the block as native text with its terminator.
            status = stream.WriteString(script.Get(), false);
        }
        if (status == kZRIOStatusNormal)
            status = SaveExtended(stream, part, version);
        // The closing zero of a native block is part of the block, as its reader takes it.
        if (status == kZRIOStatusNormal && !unicode)
            status = stream.WriteUInt8(0);
        // Flushed before the position is taken, or bytes still held by the stream would be missing
        // from the length.
        if (status == kZRIOStatusNormal)
            status = stream.Flush(true);
        if (status != kZRIOStatusNormal)
            return status;
        uint64_t end = ZRIOTell(handle);
        if (end - lengthAt - 4 > UINT32_MAX)
            return kZRIOStatusError;
        uint8_t length[4];
        // The length leaves out its own four bytes: written at 100 with the block ending at 350,
        // it is 246.
        EncodeUInt32(uint32_t(end - lengthAt - 4), length);
        if ((status = ZRIOWriteAt(length, 4, lengthAt, handle)) != kZRIOStatusNormal)
            return status;
    } else if (scriptSeparate) {
        // Reached only without an extended block. With one, the separate bit is set as well, but
        // the script has already gone into the block.
        if ((status = ZRIOWriteString(script.Get(), handle, false, 4)) != kZRIOStatusNormal)
            return status;
    }
    if (version < kVersion2700)
        return kZRIOStatusNormal;
    // Opacity comes after the extended block and not among the other optional fields.
    if (extra & kExtraOpacity)
        if ((status = ZRIOWriteUInt8(m_opacity, handle)) != kZRIOStatusNormal)
            return status;
    // Made from the flags as written, since these are what the file holds.
    return ZRIOWriteUInt8(ZRObjectRecordCheckByte(id, written), handle);
}

ZRIOStatus ZRObject::SaveExtended(ZRObjectOutputStream& stream, uint32_t, uint32_t version)
{
    bool unicode = version >= kVersion7000;
    // Can remain 0 when the block was forced; then no header is written, and LoadExtended meets a
    // length of 0.
    uint32_t parts = 0;
    if (version < kVersion7000 && HasNestedPropertyArrays())
        parts |= kPartNestedArrays;
    if (m_parentScript != nullptr)
        parts |= kPartBehavior;
    // The same condition as for partial fonts in Save. If the two drifted apart, the part could be
    // wanted with no block to hold it.
    if (HasOwnFontAttributes() && (m_fontFlags & kZRObjectFontAttributesMask) != kZRObjectFontAttributesMask)
        parts |= kPartFontFlags;
    if (m_theme != 0 || m_themeClass != 0)
        parts |= kPartTheme;
    // Other bits an object kind might report are masked off, as they would announce data this code
    // neither writes nor reads.
    parts |= GetExtendedControlParts() & (kPartControlEffects | kPartControlLayerMode);
    if (parts == 0)
        return kZRIOStatusNormal;

    // The body goes to memory first: its header holds its length.
    ZRIOHandle* memory = ZRIOHandleCreateMemoryWriter();
    if (memory == nullptr)
        return kZRIOStatusError;
    ZRIOStatus status;
    {
        // The stream lives in its own scope, so it is gone before the buffer beneath it is taken.
        ZRObjectOutputStream body(memory);
        status = body.Valid() ? kZRIOStatusNormal : kZRIOStatusError;
        if (status == kZRIOStatusNormal && (parts & kPartNestedArrays))
            status = SaveNestedPropertySets(body);
        if (status == kZRIOStatusNormal && (parts & kPartBehavior)) {
            ZRParentScript* entry = m_parentScript->GetParentScript();
            // Two fixed bytes, the object id, the stack name and an empty string; LoadExtended
            // keeps only the id and the stack name.
            status = body.WriteUInt8(1);
            if (status == kZRIOStatusNormal)
                status = body.WriteUInt8(128);
            if (status == kZRIOStatusNormal)
                status = body.WriteUInt32(entry->GetObjectId());
            if (status == kZRIOStatusNormal)
                status = body.WriteName(entry->GetStackName(), unicode);
            if (status == kZRIOStatusNormal)
                status = body.WriteString(kZREmptyString, unicode);
        }
        if (status == kZRIOStatusNormal && (parts & (kPartControlEffects | kPartControlLayerMode)))
            status = SaveExtendedControlParts(body, parts & (kPartControlEffects | kPartControlLayerMode));
        if (status == kZRIOStatusNormal && (parts & kPartFontFlags))
            status = body.WriteUInt8(m_fontFlags & kZRObjectFontAttributesMask);
        if (status == kZRIOStatusNormal && (parts & kPartTheme)) {
            // Theme and class are saved as words, so the numbers behind them may change between
            // builds. An unset one is saved as an empty string.
            const char* theme = m_theme != 0 ? VocabularyWord(kZRVocabularyTheme, m_theme) : "";
            const char* themeClass = m_themeClass != 0 ? VocabularyWord(kZRVocabularyControlType, m_themeClass) : "";
            ZRAutoRef<ZRStringRef> themeText, classText;
            if (theme == nullptr || themeClass == nullptr || !ZRStringCreateWithCString(theme, themeText.Out()) ||
                !ZRStringCreateWithCString(themeClass, classText.Out()))
                status = kZRIOStatusError;
            if (status == kZRIOStatusNormal)
                status = body.WriteString(themeText.Get(), unicode);
            if (status == kZRIOStatusNormal)
                status = body.WriteString(classText.Get(), unicode);
        }
        if (status == kZRIOStatusNormal)
            status = body.Flush(true);
    }
    void* bytes = nullptr;
    uint64_t length = 0;
    // Done after a failure too, because this is what closes the memory handle. An earlier error is
    // kept in preference to the result of this call.
    ZRIOStatus taken = ZRIOHandleTakeBufferAndClose(memory, &bytes, &length);
    if (status == kZRIOStatusNormal)
        status = taken;
    // Larger bodies are refused before the length is narrowed to 32 bits.
    if (status == kZRIOStatusNormal && length > 0x7FFFFFFF)
        status = kZRIOStatusError;
    if (status == kZRIOStatusNormal)
        status = stream.WriteTag(parts, uint32_t(length));
    if (status == kZRIOStatusNormal)
        status = stream.Write(bytes, uint32_t(length));
    // Reached on success and failure alike once the buffer has been taken.
    ZRMemoryDeallocate(bytes);
    return status;
}

ZRIOStatus ZRObject::SaveExtendedControlParts(ZRObjectOutputStream&, uint32_t) const
{
    // An object kind that reports control parts has to write them itself; here there is nothing to
    // write.
    return kZRIOStatusNormal;
}

ZRIOStatus ZRObject::LoadExtendedControlParts(ZRObjectInputStream& stream, uint32_t parts)
{
    // The effects block says its own size (that field included); the layer mode is one byte.
    ZRIOStatus status = kZRIOStatusNormal;
    if (parts & kPartControlEffects) {
        uint16_t size = 0;
        if ((status = stream.ReadUInt16(&size)) != kZRIOStatusNormal)
            return status;
        // The size counts its own two bytes: 10 means 8 more to pass over. Less than 2 would make
        // the subtraction go below zero.
        if (size < 2 || size - 2u > stream.BytesLeft())
            return kZRIOStatusError;
        // The bytes are read without being kept, which still leaves the stream at the next part.
        if ((status = stream.Read(nullptr, size - 2u)) != kZRIOStatusNormal)
            return status;
    }
    if (parts & kPartControlLayerMode)
        status = stream.Read(nullptr, 1);
    return status;
}

ZRIOStatus ZRObject::SaveExtendedDefault(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    // An empty section goes first, where an object kind would put data of its own;
    // LoadExtendedDefault passes over that section before it reads the base part.
    ZRIOStatus status = stream.WriteTag(0, 0);
    return status == kZRIOStatusNormal ? ZRObject::SaveExtended(stream, part, version) : status;
}

// --- Loading ---

ZRIOStatus ZRObject::Load(ZRIOHandle* handle, uint32_t version)
{
    bool unicode = version >= kVersion7000;
    ZRIOStatus status = ZRIOReadUInt32(&m_id, handle);
    if (status != kZRIOStatusNormal)
        return status;
    ZRNameRef name;
    if ((status = ZRIOReadName(&name, handle, unicode, 2)) != kZRIOStatusNormal)
        return status;
    // The object is given the name before Load lets go of the reference it got from the read.
    SetName(name);
    ZRValueRelease(name);
    if ((status = ZRIOReadUInt32(&m_flags, handle)) != kZRIOStatusNormal)
        return status;

    bool hasFontIndex = false;
    m_recordFontBits = 0;
    if (m_flags & kFlagFontInRecord) {
        // Until told otherwise, name, size and style all belong to the object; the font flags part
        // of the extended block may narrow this later.
        m_recordFontBits = kZRObjectFontAttributesMask;
        if (version <= kVersionFontTable) {
            ZRStringRef fontName;
            uint16_t size, style;
            if ((status = ZRIOReadString(&fontName, handle, false, 2)) != kZRIOStatusNormal)
                return status;
            ZRAutoRef<ZRStringRef> ownedFont(fontName);
            if ((status = ZRIOReadUInt16(&m_textHeight, handle)) != kZRIOStatusNormal ||
                (status = ZRIOReadUInt16(&size, handle)) != kZRIOStatusNormal ||
                (status = ZRIOReadUInt16(&style, handle)) != kZRIOStatusNormal)
                return status;
            // Old records have no bits for what is set: an empty name, a size of 0 or a style of 0
            // means the attribute is inherited.
            if (!ZRStringIsEmpty(fontName)) {
                ZRAutoRef<ZRNameRef> font;
                if (!ZRNameCreate(fontName, font.Out()))
                    return kZRIOStatusError;
                SetTextFont(font.Get());
            }
            if (size != 0)
                SetTextSize(size);
            if (style != 0)
                SetTextStyle(style);
            // The font is settled already, so nothing is left for ApplyRecordFontIndex.
            m_flags &= ~kFlagFontInRecord;
            m_recordFontBits = 0;
        } else {
            // The index is only kept for now. Which of its attributes count is known after the
            // extended block.
            if ((status = ZRIOReadUInt16(&m_recordFontIndex, handle)) != kZRIOStatusNormal ||
                (status = ZRIOReadUInt16(&m_textHeight, handle)) != kZRIOStatusNormal)
                return status;
            hasFontIndex = true;
        }
    } else if (ZRObject* parent = GetParent(); parent != nullptr) {
        // With no font of its own in the record, the object takes over its parent's mark for a
        // unicode font entry.
        m_fontFlags |= parent->m_fontFlags & kZRObjectFontFromUnicodeEntry;
    }

    if (m_flags & kFlagScriptInline) {
        ZRStringRef script;
        if ((status = ZRIOReadString(&script, handle, unicode, 2)) != kZRIOStatusNormal)
            return status;
        SetScript(script);
        ZRValueRelease(script);
        // An inline script that turns out empty leaves no flag behind, which matches what Save
        // does.
        if (ZRStringIsEmpty(m_script))
            m_flags &= ~kFlagScriptInline;
    }

    uint16_t mask, colorCount, extra;
    if ((status = ZRIOReadUInt16(&mask, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadUInt16(&colorCount, handle)) != kZRIOStatusNormal)
        return status;
    // Each colour is at least 8 bytes; the slots hold at most eight, a palette at most 256.
    std::vector<ZRColor>* recordColors = GetRecordColorTable();
    if (colorCount > (recordColors != nullptr ? 256 : kColorSlots) || uint64_t(colorCount) * 8 > ZRIOGetBytesLeft(handle))
        return kZRIOStatusError;
    std::vector<ZRColor> colors(colorCount);
    // Filled with null, so that after a read that fails halfway the remaining places hold no stray
    // pointers when the names are released.
    std::vector<ZRStringRef> colorNames(colorCount, nullptr);
    auto releaseNames = [&colorNames]() {
        for (ZRStringRef colorName : colorNames)
            ZRValueRelease(colorName);
    };
    for (uint32_t i = 0; i < colorCount && status == kZRIOStatusNormal; ++i) {
        status = ZRIOReadColor(&colors[i], handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOReadString(&colorNames[i], handle, unicode, 2);
        // An empty name stands for none and becomes null, the reverse of what Save writes.
        if (status == kZRIOStatusNormal && ZRStringIsEmpty(colorNames[i])) {
            ZRValueRelease(colorNames[i]);
            colorNames[i] = nullptr;
        }
    }
    if (status != kZRIOStatusNormal) {
        releaseNames();
        return status;
    }
    if (recordColors != nullptr) {
        try {
            recordColors->assign(colors.begin(), colors.end());
        } catch (const std::bad_alloc&) {
            // The names are plain references, so each way out from here to the slot loop has to
            // release them by hand.
            releaseNames();
            return kZRIOStatusError;
        }
        // The colours have gone to the object's table; a count of 0 keeps the loop below from
        // filling slots as well.
        colorCount = 0;
    }
    // The mask's colour bits (low byte) name the slots the colours fill, in slot order.
    for (uint32_t slot = 0, next = 0; slot < kColorSlots; ++slot)
        if ((mask & (1u << slot)) && next < colorCount) {
            // With a mask of 0x05 and two colours, the first goes to slot 0 and the second to slot
            // 2. Mask bits beyond the count fill nothing.
            SetColor(slot, colors[next], colorNames[next]);
            ++next;
        }
    releaseNames();

    if ((status = ZRIOReadUInt16(&extra, handle)) != kZRIOStatusNormal)
        return status;
    uint32_t slot = 0;
    for (uint32_t count = 0; count < (extra & kExtraPatternCount); ++count) {
        uint32_t imageId;
        if ((status = ZRIOReadUInt32(&imageId, handle)) != kZRIOStatusNormal)
            return status;
        // The ids fill the pattern slots the mask names, in slot order.
        while (slot < kColorSlots && !(mask & (0x100u << slot)))
            ++slot;
        // With a mask of 0x0500, two ids go to slots 0 and 2. An id for which the mask has no slot
        // left is read and dropped, which keeps the following fields in place.
        if (slot < kColorSlots)
            SetPattern(slot++, imageId);
    }
    uint16_t width, height;
    if ((status = ZRIOReadInt16(&m_rect.x, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadInt16(&m_rect.y, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadUInt16(&width, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadUInt16(&height, handle)) != kZRIOStatusNormal)
        return status;
    m_rect.width = width;
    m_rect.height = height;

    // The bit has a meaning only below 7000; from there on it is not followed by data.
    if ((extra & kExtraDefaultPropertySet) && version < kVersion7000)
        if ((status = LoadDefaultPropertySetLegacy(handle)) != kZRIOStatusNormal)
            return status;
    if (extra & kExtraBorderWidth)
        if ((status = ZRIOReadUInt8(&m_borderWidth, handle)) != kZRIOStatusNormal)
            return status;
    if (extra & kExtraShadowOffset)
        if ((status = ZRIOReadInt8(&m_shadowOffset, handle)) != kZRIOStatusNormal)
            return status;
    if (extra & kExtraToolTip) {
        ZRStringRef toolTip;
        if (unicode)
            status = ZRIOReadString(&toolTip, handle, true, 2);
        else if (version >= kVersion5500)
            status = ZRIOReadUTF8CString(&toolTip, handle, 2);
        else
            status = ZRIOReadLegacyString(&toolTip, handle, false, 2);
        if (status != kZRIOStatusNormal)
            return status;
        SetToolTip(toolTip);
        ZRValueRelease(toolTip);
    }
    if (extra & kExtraAltId)
        if ((status = ZRIOReadUInt16(&m_altId, handle)) != kZRIOStatusNormal)
            return status;
    if (extra & kExtraInk)
        if ((status = ZRIOReadUInt8(&m_ink, handle)) != kZRIOStatusNormal)
            return status;
    // Set in both directions, so a clear bit in the file also clears the flag of the object.
    SetAuxFlag((extra & kExtraCantSelect) != 0, kZRObjectExtraCantSelect);
    SetAuxFlag((extra & kExtraFocusBorderHidden) != 0, kZRObjectExtraFocusBorderHidden);
    SetAuxFlag((extra & kExtraRecordBit) != 0, kZRObjectExtraRecordBit);

    if (extra & kExtraExtended) {
        uint32_t length;
        if ((status = ZRIOReadUInt32(&length, handle)) != kZRIOStatusNormal)
            return status;
        if (length > ZRIOGetBytesLeft(handle))
            return kZRIOStatusError;
        // Made only after the length has been checked, so the stream cannot be given more than the
        // handle has left.
        ZRDecryptingObjectInputStream stream(handle, length, unicode);
        uint32_t remaining = length;
        if (!unicode) {
            ZRStringRef script;
            if ((status = stream.ReadTranslatedString(&script)) != kZRIOStatusNormal)
                return status;
            ZRAutoRef<ZRStringRef> ownedScript(script);
            // The script's terminator and the closing zero of the block are both taken off here.
            // In a block of 50 bytes with a script of 20 characters, 28 remain for LoadExtended.
            uint64_t used = uint64_t(ZRStringGetLength(script)) + 1 + 1;
            if (used > remaining)
                return kZRIOStatusError;
            remaining -= uint32_t(used);
            SetScript(script);
        }
        if ((status = LoadExtended(stream, version, remaining)) != kZRIOStatusNormal)
            return status;
        if (!unicode) {
            uint8_t end;
            if ((status = stream.ReadUInt8(&end)) != kZRIOStatusNormal)
                return status;
            // Anything but zero means the parts were not read to the same end at which they were
            // written.
            if (end != 0)
                return kZRIOStatusError;
        }
        // Has to come before the opacity byte, which is read from the handle itself again.
        if ((status = stream.Flush()) != kZRIOStatusNormal)
            return status;
    } else if (extra & kExtraScriptSeparate) {
        // Only tried without an extended block: both bits may be set, but the script is in the
        // file once.
        ZRStringRef script;
        if ((status = ZRIOReadString(&script, handle, false, 4)) != kZRIOStatusNormal)
            return status;
        SetScript(script);
        ZRValueRelease(script);
    }
    if (extra & kExtraOpacity)
        if ((status = ZRIOReadUInt8(&m_opacity, handle)) != kZRIOStatusNormal)
            return status;
    if (version >= kVersion2700) {
        uint8_t check;
        if ((status = ZRIOReadUInt8(&check, handle)) != kZRIOStatusNormal)
            return status;
    }

    // Waits until here because the extended block may have narrowed m_recordFontBits. A stack is
    // left out and keeps index and bits in its members.
    if (hasFontIndex && GetType() != kZRObjectTypeStack)
        ApplyRecordFontIndex(m_recordFontIndex);
    // The script read goes into the form its stack keeps scripts in.
    if (!ZRStringIsEmpty(m_script))
        if (auto* stack = dynamic_cast<ZRStack*>(GetStack().Get()))
            stack->LockScript(*this);
    return kZRIOStatusNormal;
}

void ZRObject::ApplyRecordFontIndex(uint16_t index)
{
    m_flags &= ~kFlagFontInRecord;
    ZRNameRef name;
    uint16_t style, size;
    bool unicode;
    ZRLogicalFontTableGetEntry(index, &name, &style, &size, &unicode);
    // Only attributes named in m_recordFontBits are set. An entry of Helvetica, 14, plain with
    // just the size bit sets size 14 and leaves font and style to the parents.
    if (m_recordFontBits & kZRObjectFontHasTextFont)
        SetTextFont(name);
    if (m_recordFontBits & kZRObjectFontHasTextStyle)
        SetTextStyle(style);
    if (m_recordFontBits & kZRObjectFontHasTextSize)
        SetTextSize(size);
    // The unicode encoding comes back with a unicode entry, so that saving again records it.
    if (unicode)
        m_fontFlags |= kZRObjectFontFromUnicodeEntry | kZRObjectFontUnicode;
    m_recordFontBits = 0;
}

ZRIOStatus ZRObject::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    // A block without base parts ends here, before a header that is not there would be read.
    if (length == 0)
        return kZRIOStatusNormal;
    bool unicode = version >= kVersion7000;
    uint32_t parts, bodyLength, headerSize;
    ZRIOStatus status = stream.ReadTag(&parts, &bodyLength, &headerSize);
    // Marks the start of the body, from which the closing Skip counts.
    if (status == kZRIOStatusNormal)
        status = stream.Mark();
    if (status != kZRIOStatusNormal)
        return status;
    if (bodyLength > stream.BytesLeft())
        return kZRIOStatusError;
    if (parts & kPartNestedArrays)
        if ((status = LoadNestedPropertySets(stream)) != kZRIOStatusNormal)
            return status;
    if (parts & kPartBehavior) {
        uint8_t skipped[2];
        uint32_t objectId;
        ZRNameRef stackName;
        if ((status = stream.Read(skipped, 2)) != kZRIOStatusNormal ||
            (status = stream.ReadUInt32(&objectId)) != kZRIOStatusNormal ||
            (status = stream.ReadName(&stackName, unicode)) != kZRIOStatusNormal)
            return status;
        // Given an owner at once, so that the returns below do not leak it.
        ZRAutoRef<ZRNameRef> ownedStack(stackName);
        ZRStringRef ignored;
        if ((status = stream.ReadString(&ignored, unicode)) != kZRIOStatusNormal)
            return status;
        ZRValueRelease(ignored);
        // The use ties this object to a script known by object id and stack name. If none can be
        // had, the load fails rather than dropping the behavior.
        ZRParentScriptUse* use = ZRParentScriptLookup(this, objectId, stackName);
        if (use == nullptr)
            return kZRIOStatusError;
        SetParentScript(use);
        ZRloadingbehaviors = true;
    }
    if (parts & (kPartControlEffects | kPartControlLayerMode))
        if ((status = LoadExtendedControlParts(stream, parts & (kPartControlEffects | kPartControlLayerMode))) !=
            kZRIOStatusNormal)
            return status;
    if (parts & kPartFontFlags) {
        uint8_t flags;
        if ((status = stream.ReadUInt8(&flags)) != kZRIOStatusNormal)
            return status;
        // Takes effect when Load applies the font index, which it does after this block.
        m_recordFontBits = flags & kZRObjectFontAttributesMask;
    }
    if (parts & kPartTheme) {
        ZRStringRef theme, themeClass;
        if ((status = stream.ReadString(&theme, unicode)) != kZRIOStatusNormal)
            return status;
        // Owned before the second read, since that one can fail and return.
        ZRAutoRef<ZRStringRef> ownedTheme(theme);
        if ((status = stream.ReadString(&themeClass, unicode)) != kZRIOStatusNormal)
            return status;
        ZRAutoRef<ZRStringRef> ownedClass(themeClass);
        m_theme = VocabularyValue(kZRVocabularyTheme, theme);
        m_themeClass = VocabularyValue(kZRVocabularyControlType, themeClass);
    }
    // Goes to the end of the body as its header states it, so parts added after the known ones are
    // passed over.
    return stream.Skip(bodyLength);
}

ZRIOStatus ZRObject::LoadExtendedDefault(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    if (length == 0)
        return kZRIOStatusNormal;
    // The first section is stepped over whatever its type, as no data of an object kind is
    // expected here.
    uint32_t type, bodyLength, headerSize;
    ZRIOStatus status = stream.ReadTag(&type, &bodyLength, &headerSize);
    if (status == kZRIOStatusNormal)
        status = stream.Mark();
    if (status == kZRIOStatusNormal)
        status = stream.Skip(bodyLength);
    if (status != kZRIOStatusNormal)
        return status;
    // Summed in 64 bits so that a huge length cannot wrap, and checked before the subtraction
    // below, which would otherwise go under zero.
    if (uint64_t(headerSize) + bodyLength > length)
        return kZRIOStatusError;
    // What is left belongs to the base part: 40 bytes with a header of 4 and a section of 10 leave
    // 26, and 0 makes LoadExtended return at once.
    return ZRObject::LoadExtended(stream, version, length - headerSize - bodyLength);
}

uint32_t ZRObject::ComputeFileVersion()
{
    VersionFinder finder;
    // Owned objects are visited along with the children, since they can call for a newer version
    // as well.
    Traverse(kZRObjectTraverseChildren | kZRObjectTraverseOwned, 0, finder);
    return finder.m_version;
}
