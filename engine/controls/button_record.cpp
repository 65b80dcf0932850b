// A button's record in stack files: tag 8, the common record, the fields that
// its flags say are present (icons, label, label width, margins, menu text),
// the menu settings, the accelerator, its custom property sets, then one hilite
// record (tag 9, card id, 0 or 1) per card. The hover icon and the icon gravity
// travel in the extended block, which older readers skip.
#include <new>

#include "controls/button.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/object_stream.h"
#include "storage/stack_file.h"

namespace {

// From this version on, texts and names are written in one format whatever the font; below it
// their encoding depends on the object's Unicode font flag.
constexpr uint32_t kVersionUnicode = 7000;
constexpr uint32_t kVersionFiveIcons = 2300;
constexpr uint32_t kVersionOldGeometry = 2000;

constexpr uint32_t kFlagStyle = 0x7;
constexpr uint32_t kFlagOpaque = 0x40;
constexpr uint32_t kFlagTraversalOn = 0x2000;
constexpr uint32_t kFlagAutoArm = 0x4000;
constexpr uint32_t kFlagDefault = 0x80000;
constexpr uint32_t kFlagHasLabel = 0x200000;
constexpr uint32_t kFlagMarginsDefault = 0x400000;
constexpr uint32_t kFlagHasMenuText = 0x800000;
constexpr uint32_t kFlagHasLabelWidth = 0x1000000;
constexpr uint32_t kFlagHasIcons = 0x2000000;
constexpr uint32_t kFlagHasMenuLines = 0x4000000;

constexpr uint8_t kMenuModeTabbed = 1;
constexpr uint8_t kMenuModeOption = 9;
constexpr uint8_t kMenuModeCascade = 10;
// File menu-mode bytes run without the gap the modes have at 6.
constexpr uint8_t kMenuModeLastUnshifted = 5;
// Icons 0 to 4 are stored in the main record; the one at this index goes to the extended block.
constexpr uint32_t kHoverIcon = 5;
constexpr uint32_t kExtendedGravity = 1;
constexpr uint32_t kGravityBits = 0x1F;
constexpr int16_t kDefaultRing = 4;
constexpr int16_t kFocusBorder = 2;

bool IsUnicodeText(const ZRObject& object)
{
    return (object.GetFontFlags() & kZRObjectFontUnicode) != 0;
}

// The object is passed for its font flag, which the older format needs and the newer one ignores.
// ReadText has to branch on the same version, or it would misread what was written here.
ZRIOStatus WriteText(const ZRObject& object, ZRStringRef text, ZRIOHandle* handle, uint32_t version)
{
    if (version >= kVersionUnicode)
        return ZRIOWriteString(text, handle, true, 2);
    return ZRIOWriteLegacyString(text, handle, IsUnicodeText(object), 2);
}

ZRIOStatus ReadText(const ZRObject& object, ZRAutoRef<ZRStringRef>& text, ZRIOHandle* handle, uint32_t version)
{
    ZRStringRef read;
    ZRIOStatus status = version >= kVersionUnicode ? ZRIOReadString(&read, handle, true, 2)
                                                   : ZRIOReadLegacyString(&read, handle, IsUnicodeText(object), 2);
    // Reset takes over the reference that the read produced, so there is no retain. After a failed
    // read the local variable is not used, as it may hold nothing valid, and text keeps its former
    // value.
    if (status == kZRIOStatusNormal)
        text.Reset(read);
    return status;
}

ZRIOStatus WriteName(const ZRObject& object, ZRNameRef name, ZRIOHandle* handle, uint32_t version)
{
    if (version >= kVersionUnicode)
        return ZRIOWriteName(name, handle, true, 2);
    return ZRIOWriteLegacyName(name, handle, IsUnicodeText(object), 2);
}

ZRIOStatus ReadName(const ZRObject& object, ZRAutoRef<ZRNameRef>& name, ZRIOHandle* handle, uint32_t version)
{
    ZRNameRef read;
    ZRIOStatus status = version >= kVersionUnicode ? ZRIOReadName(&read, handle, true, 2)
                                                   : ZRIOReadLegacyName(&read, handle, IsUnicodeText(object), 2);
    if (status == kZRIOStatusNormal)
        name.Reset(read);
    return status;
}

// Six bytes in all: the tag, four for the card id and one for the hilite. Load recognises the
// record by its first byte.
ZRIOStatus WriteHiliteRecord(uint32_t cardId, bool hilite, ZRIOHandle* handle)
{
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordButtonCardData, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt32(cardId, handle);
    return status == kZRIOStatusNormal ? ZRIOWriteUInt8(hilite ? 1 : 0, handle) : status;
}

}  // namespace

ZRIOStatus ZRButton::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordButton, handle);
    if (status != kZRIOStatusNormal)
        return status;
    // What was typed into a combobox is its label; the field itself is never saved.
    UpdateLabelFromEntry();
    // The flags are brought up to date before the base class saves, because the common record
    // carries them and Load decides by them which fields to read. A wrong flag would shift the
    // reads after it.
    SetFlag(GetMargins().AreDefault(), kFlagMarginsDefault);
    SetFlag(m_hasIcons, kFlagHasIcons);
    SetFlag(!ZRStringIsEmpty(m_label.Get()), kFlagHasLabel);
    SetFlag(m_labelWidth != 0, kFlagHasLabelWidth);
    SetFlag(!ZRStringIsEmpty(m_text.Get()), kFlagHasMenuText);
    // The extended block is asked for when it has something to keep: a gravity other than 0 or a
    // hover icon. With neither, it is left to the caller to force it.
    bool extended = forceExtended || m_iconGravity != 0 || (m_hasIcons && m_iconIds[kHoverIcon] != 0);
    if ((status = ZRControl::Save(handle, part, extended, version)) != kZRIOStatusNormal)
        return status;

    if (GetFlag(kFlagHasIcons))
        for (uint32_t i = 0; i < kHoverIcon && status == kZRIOStatusNormal; ++i)
            status = ZRIOWriteUInt32(m_iconIds[i], handle);
    if (status == kZRIOStatusNormal && GetFlag(kFlagHasLabel))
        status = WriteText(*this, m_label.Get(), handle, version);
    if (status == kZRIOStatusNormal && GetFlag(kFlagHasLabelWidth))
        status = ZRIOWriteInt16(int16_t(m_labelWidth), handle);
    if (status == kZRIOStatusNormal && !GetFlag(kFlagMarginsDefault))
        status = SaveMargins(handle);
    // Written without a flag, so an empty name still takes its place in the record.
    if (status == kZRIOStatusNormal)
        status = WriteName(*this, m_menuName.Get(), handle, version);
    if (status == kZRIOStatusNormal && GetFlag(kFlagHasMenuText))
        status = WriteText(*this, m_text.Get(), handle, version);
    // Two numbers share the byte, the mouse button in the low four bits and the family in the high
    // four: button 3 and family 2 give 0x23.
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt8(uint8_t((m_menuMouseButton & 0xF) | (m_family & 0xF) << 4), handle);
    // Modes above 5 move down by one to close the gap: option, 9 in memory, is written as 8, and
    // Load adds the one back.
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt8(m_menuMode > kMenuModeLastUnshifted ? m_menuMode - 1 : m_menuMode, handle);
    // The history has no flag of its own. Load works out its presence from the mode, the menu name
    // and the text, which stand earlier in the record, so this condition and the one in Load must
    // stay the same.
    bool hasMenu = !ZRStringIsEmpty(ZRNameGetString(m_menuName.Get())) || !ZRStringIsEmpty(m_text.Get());
    if (status == kZRIOStatusNormal && (m_menuMode == kMenuModeTabbed || m_menuMode == kMenuModeOption) && hasMenu)
        status = ZRIOWriteInt16(int16_t(m_menuHistory), handle);
    if (status == kZRIOStatusNormal && GetFlag(kFlagHasMenuLines))
        status = ZRIOWriteInt16(int16_t(m_menuLines), handle);
    if (status == kZRIOStatusNormal)
        status = WriteText(*this, m_accelText.Get(), handle, version);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteInt16(int16_t(m_accelKey), handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt8(m_accelMods, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt8(m_mnemonic, handle);
    if (status == kZRIOStatusNormal)
        status = SaveCustomPropertySets(handle, version);
    if (status != kZRIOStatusNormal)
        return status;

    // A copy for one card carries that card's hilite alone, as card 0; a shared
    // one none.
    if (part != 0) {
        if (GetFlag(kZRButtonFlagSharedHilite))
            return kZRIOStatusNormal;
        ZRButtonCardHilite* record = FindCardHilite(part);
        return record != nullptr ? WriteHiliteRecord(0, record->hilite, handle) : kZRIOStatusNormal;
    }
    for (const ZRButtonCardHilite& record : m_cardHilites)
        if ((status = WriteHiliteRecord(record.cardId, record.hilite, handle)) != kZRIOStatusNormal)
            return status;
    return kZRIOStatusNormal;
}

// The hover icon comes first and is written even when it is 0, because LoadExtended takes the
// first four bytes for it. The gravity follows as a tagged record, and the base class's part comes
// last.
ZRIOStatus ZRButton::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    ZRIOStatus status = stream.WriteUInt32(m_hasIcons ? m_iconIds[kHoverIcon] : 0);
    if (status == kZRIOStatusNormal && m_iconGravity != 0) {
        status = stream.WriteTag(kExtendedGravity, 4);
        if (status == kZRIOStatusNormal)
            status = stream.WriteUInt32(m_iconGravity);
    } else if (status == kZRIOStatusNormal) {
        // An empty record holds the place of the gravity, so that the base class's part still
        // starts after one tag.
        status = stream.WriteTag(0, 0);
    }
    return status == kZRIOStatusNormal ? ZRObject::SaveExtended(stream, part, version) : status;
}

ZRIOStatus ZRButton::Load(ZRIOHandle* handle, uint32_t version)
{
    ZRIOStatus status = ZRControl::Load(handle, version);
    if (status != kZRIOStatusNormal)
        return status;
    // This must come before the first text is read: ReadText and ReadName look at the Unicode flag
    // to choose the encoding in older files.
    if (GetFontFlags() & kZRObjectFontFromUnicodeEntry)
        SetFontFlags(GetFontFlags() | kZRObjectFontUnicode);

    // Here the first id is stored whether or not the flag is set, and the flag announces the
    // second. The flag is then set anew from the ids, so that two zeros leave the button without
    // icons.
    if (version <= kVersionFiveIcons) {
        uint32_t icon = 0, hilited = 0;
        if ((status = ZRIOReadUInt32(&icon, handle)) != kZRIOStatusNormal)
            return status;
        if (GetFlag(kFlagHasIcons) && (status = ZRIOReadUInt32(&hilited, handle)) != kZRIOStatusNormal)
            return status;
        m_hasIcons = icon != 0 || hilited != 0;
        SetFlag(m_hasIcons, kFlagHasIcons);
        if (m_hasIcons) {
            m_iconIds = {};
            m_iconIds[3] = icon;
            m_iconIds[2] = hilited;
        }
    } else if (GetFlag(kFlagHasIcons)) {
        // The hover icon may already have come with the extended block.
        if (!m_hasIcons)
            m_iconIds = {};
        m_hasIcons = true;
        for (uint32_t i = 0; i < kHoverIcon; ++i)
            if ((status = ZRIOReadUInt32(&m_iconIds[i], handle)) != kZRIOStatusNormal)
                return status;
    }
    if (GetFlag(kFlagHasLabel) && (status = ReadText(*this, m_label, handle, version)) != kZRIOStatusNormal)
        return status;
    if (GetFlag(kFlagHasLabelWidth) && (status = ZRIOReadUInt16(&m_labelWidth, handle)) != kZRIOStatusNormal)
        return status;
    if (!GetFlag(kFlagMarginsDefault)) {
        if ((status = LoadMargins(handle)) != kZRIOStatusNormal)
            return status;
        SetFlag(GetMargins().AreDefault(), kFlagMarginsDefault);
    }
    if ((status = ReadName(*this, m_menuName, handle, version)) != kZRIOStatusNormal)
        return status;
    if (GetFlag(kFlagHasMenuText) && (status = ReadText(*this, m_text, handle, version)) != kZRIOStatusNormal)
        return status;
    uint8_t menuByte, mode;
    if ((status = ZRIOReadUInt8(&menuByte, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadUInt8(&mode, handle)) != kZRIOStatusNormal)
        return status;
    m_menuMouseButton = menuByte & 0xF;
    m_family = menuByte >> 4;
    // Undoes the shift made in Save: 8 becomes 9, while 5 and below stay as they are.
    m_menuMode = mode > kMenuModeLastUnshifted ? uint8_t(mode + 1) : mode;
    bool hasMenu = !ZRStringIsEmpty(ZRNameGetString(m_menuName.Get())) || !ZRStringIsEmpty(m_text.Get());
    if ((m_menuMode == kMenuModeTabbed || m_menuMode == kMenuModeOption) && hasMenu)
        if ((status = ZRIOReadUInt16(&m_menuHistory, handle)) != kZRIOStatusNormal)
            return status;
    if (GetFlag(kFlagHasMenuLines) && (status = ZRIOReadUInt16(&m_menuLines, handle)) != kZRIOStatusNormal)
        return status;
    if ((status = ReadText(*this, m_accelText, handle, version)) != kZRIOStatusNormal ||
        (status = ZRIOReadUInt16(&m_accelKey, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadUInt8(&m_accelMods, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadUInt8(&m_mnemonic, handle)) != kZRIOStatusNormal)
        return status;

    if (version <= kVersionOldGeometry) {
        // Old files kept the default ring and the focus border inside the
        // rectangle.
        int16_t inset = GetFlag(kFlagDefault)                                 ? kDefaultRing
                        : GetFlag(kFlagTraversalOn) && !GetFlag(kFlagAutoArm) ? kFocusBorder
                                                                              : 0;
        // The ring takes precedence, so a button with both flags moves in by 4, not 6. A default
        // button 100 wide becomes 92 wide; one of 8 or less becomes 0, since the unsigned width
        // would otherwise wrap to a large number.
        if (inset != 0) {
            ZRRectangle rect = GetRect();
            rect.x = int16_t(rect.x + inset);
            rect.y = int16_t(rect.y + inset);
            rect.width = uint16_t(rect.width > 2 * inset ? rect.width - 2 * inset : 0);
            rect.height = uint16_t(rect.height > 2 * inset ? rect.height - 2 * inset : 0);
            ZRObject::SetRect(rect);
        }
        if (!ZRStringIsEmpty(ZRNameGetString(m_menuName.Get()))) {
            // An old button with a named menu gets style 5: 0x7 & ~0x5 clears the bit of value 2,
            // then 0x5 is set together with the opaque bit.
            SetFlag(false, kFlagStyle & ~0x5u);
            SetFlag(true, 0x5 | kFlagOpaque);
            if (m_menuMode != kMenuModeCascade)
                SetFlag(false, kFlagAutoArm);
        }
        // Comes after the menu branch, because that may just have cleared auto-arm.
        if (GetFlag(kFlagAutoArm))
            SetFlag(true, kFlagTraversalOn | kFlagOpaque);
    }
    if ((status = LoadCustomPropertySets(handle, version)) != kZRIOStatusNormal)
        return status;

    for (;;) {
        uint8_t tag;
        if ((status = ZRIOReadUInt8(&tag, handle)) != kZRIOStatusNormal)
            return status;
        // The hilite records have no count in front, so another tag is what ends them. It belongs
        // to whatever follows the button, so the stream steps back one byte and leaves it for the
        // next reader.
        if (tag != kZRObjectRecordButtonCardData)
            return ZRIOSeekRelative(handle, -1);
        uint32_t cardId;
        uint8_t hilite;
        if ((status = ZRIOReadUInt32(&cardId, handle)) != kZRIOStatusNormal ||
            (status = ZRIOReadUInt8(&hilite, handle)) != kZRIOStatusNormal)
            return status;
        // Running out of memory becomes a status like the other failures, so that it does not
        // leave Load as an exception.
        try {
            m_cardHilites.push_back(ZRButtonCardHilite{cardId, hilite != 0});
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
    }
}

ZRIOStatus ZRButton::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    ZRIOStatus status = kZRIOStatusNormal;
    if (length >= 4) {
        uint32_t hover;
        if ((status = stream.ReadUInt32(&hover)) != kZRIOStatusNormal)
            return status;
        length -= 4;
        // Only an icon makes the icon record: a button with none keeps none.
        if (hover != 0) {
            // The other five ids are not known yet, so the array is cleared. Load later sees
            // m_hasIcons set and keeps the hover icon while it reads them.
            m_iconIds = {};
            m_iconIds[kHoverIcon] = hover;
            m_hasIcons = true;
        }
    }
    if (length > 0) {
        uint32_t type, recordLength, headerSize;
        if ((status = stream.ReadTag(&type, &recordLength, &headerSize)) != kZRIOStatusNormal ||
            (status = stream.Mark()) != kZRIOStatusNormal)
            return status;
        // Added in 64 bits, because a huge record length would wrap: 4 + 0xFFFFFFFF is 3 in 32
        // bits and would pass the test. The check also keeps the subtraction from length below
        // from going under zero.
        if (uint64_t(headerSize) + recordLength > length)
            return kZRIOStatusError;
        // Tested as a bit, so the empty record of type 0 leaves the gravity unchanged.
        if (type & kExtendedGravity) {
            uint32_t gravity;
            if (recordLength < 4)
                return kZRIOStatusError;
            if ((status = stream.ReadUInt32(&gravity)) != kZRIOStatusNormal)
                return status;
            m_iconGravity = gravity & kGravityBits;
        }
        if ((status = stream.Skip(recordLength)) != kZRIOStatusNormal)
            return status;
        length -= headerSize + recordLength;
    }
    return ZRObject::LoadExtended(stream, version, length);
}
