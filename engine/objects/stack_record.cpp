// A stack's record in stack files: the common record, four reserved bytes, the stack's fields
// (title, decorations, size limits, externals, font table, stack files, menu bar, link colours),
// its custom property sets, then the records of its cards, controls and clips; substacks follow
// a main stack's record. A reader never trusts a tag it does not know: it ends the list, and a
// record of a control kind that cannot be read yet fails the load.
#include <new>

#include <algorithm>

#include "controls/control.h"
#include "controls/group.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "media/audio_clip.h"
#include "media/video_clip.h"
#include "mode/stack_factory.h"
#include "objects/card.h"
#include "objects/link_attributes.h"
#include "objects/object_pointer.h"
#include "objects/object_record.h"
#include "objects/stack.h"
#include "storage/io_primitives.h"
#include "storage/logical_font_table.h"
#include "storage/object_stream.h"
#include "storage/stack_file.h"

namespace {

constexpr ZRLinkAttributes kStartingLinkAttributes = {
    {0x0000, 0x0000, 0xEFBE}, nullptr, {0xFFFF, 0x0000, 0x0000}, nullptr, {0x5144, 0x1861, 0x8038}, nullptr, true,
};

}  // namespace

ZRLinkAttributes ZRdefaultlinkattributes = kStartingLinkAttributes;

namespace {

constexpr uint32_t kFlagFontInRecord = 0x8;
constexpr uint32_t kFlagLinkAttributes = 0x20;
constexpr uint32_t kFlagOpaque = 0x40;
constexpr uint32_t kFlagAlwaysClear = 1u << 30;
constexpr uint32_t kStateCharset = 1u << 28;
// Bits a file older than 2300 cannot mean: link attributes, opaque, threeD, formatForPrinting.
constexpr uint32_t kFlagsBefore2300 = 0xF7FFFE9F;
constexpr uint16_t kDecorationsAsNumber = 0x8000;
constexpr uint16_t kDecorationWindowShape = 0x20;

ZRIOStatus WriteText(ZRStringRef text, ZRIOHandle* handle, uint32_t version)
{
    if (version >= 7000)
        return ZRIOWriteString(text, handle, true, 2);
    if (version >= 5500)
        return ZRIOWriteUTF8CString(text, handle, 2);
    return ZRIOWriteLegacyString(text, handle, false, 2);
}

ZRIOStatus ReadText(ZRStringRef* out, ZRIOHandle* handle, uint32_t version)
{
    if (version >= 7000)
        return ZRIOReadString(out, handle, true, 2);
    if (version >= 5500)
        return ZRIOReadUTF8CString(out, handle, 2);
    return ZRIOReadLegacyString(out, handle, false, 2);
}

ZRIOStatus WriteLinkAttributes(const ZRLinkAttributes& link, ZRIOHandle* handle, bool unicode)
{
    const ZRColor* colors[] = {&link.color, &link.hiliteColor, &link.visitedColor};
    ZRStringRef names[] = {link.colorName, link.hiliteColorName, link.visitedColorName};
    ZRIOStatus status = kZRIOStatusNormal;
    for (int i = 0; i < 3 && status == kZRIOStatusNormal; ++i) {
        status = ZRIOWriteColor(*colors[i], handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteString(names[i] != nullptr ? names[i] : kZREmptyString, handle, unicode, 2);
    }
    return status == kZRIOStatusNormal ? ZRIOWriteUInt8(link.underline ? 1 : 0, handle) : status;
}

ZRIOStatus ReadLinkAttributes(ZRLinkAttributes& link, ZRIOHandle* handle, bool unicode)
{
    ZRColor* colors[] = {&link.color, &link.hiliteColor, &link.visitedColor};
    ZRStringRef* names[] = {&link.colorName, &link.hiliteColorName, &link.visitedColorName};
    for (int i = 0; i < 3; ++i) {
        ZRIOStatus status = ZRIOReadColor(colors[i], handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOReadString(names[i], handle, unicode, 2);
        if (status != kZRIOStatusNormal)
            return status;
        if (ZRStringIsEmpty(*names[i])) {
            ZRValueRelease(*names[i]);
            *names[i] = nullptr;
        }
    }
    uint8_t underline;
    ZRIOStatus status = ZRIOReadUInt8(&underline, handle);
    if (status == kZRIOStatusNormal)
        link.underline = underline != 0;
    return status;
}

}  // namespace

ZRLinkAttributes* ZRLinkAttributesCreate()
{
    ZRLinkAttributes* attributes = new (std::nothrow) ZRLinkAttributes{};
    if (attributes == nullptr)
        ZRErrorThrowOutOfMemory();
    return attributes;
}

void ZRLinkAttributesDestroy(ZRLinkAttributes* attributes)
{
    if (attributes == nullptr)
        return;
    ZRValueRelease(attributes->colorName);
    ZRValueRelease(attributes->hiliteColorName);
    ZRValueRelease(attributes->visitedColorName);
    delete attributes;
}

void ZRLinkAttributesReset(ZRLinkAttributes* attributes)
{
    ZRValueRelease(attributes->colorName);
    ZRValueRelease(attributes->hiliteColorName);
    ZRValueRelease(attributes->visitedColorName);
    *attributes = kStartingLinkAttributes;
}

// --- Saving ---

ZRIOStatus ZRStack::Save(ZRIOHandle* handle, uint32_t part, bool force, uint32_t version)
{
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordStack, handle);
    if (status == kZRIOStatusNormal)
        status = SaveObjectRecord(handle, part, version);
    // The key text and key data of a protected stack's record, empty here.
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteCString(nullptr, handle, 2);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteCString(nullptr, handle, 2);
    if (status != kZRIOStatusNormal)
        return status;
    return SaveStackRecord(handle, part, force, version);
}

ZRIOStatus ZRStack::SaveObjectRecord(ZRIOHandle* handle, uint32_t part, uint32_t version)
{
    // A group edited in place holds none of its controls: they go back before anything is read.
    StopEditingGroup();
    ZRLogicalFontTableBuild(this, part);
    SetFlag(m_linkAttributes != nullptr, kFlagLinkAttributes);
    SetFlag(!ZRStringIsEmpty(m_label), kZRStackFlagHasTitle);
    SetFlag(false, kFlagAlwaysClear);
    bool opaque = GetFlag(kFlagOpaque);
    if (version < 2700)
        SetFlag(true, kFlagOpaque);

    // A fullscreen stack is stored at the size it has outside fullscreen. The stored height
    // includes the menu bar's scroll; the live rectangle is left as it is.
    ZRRectangle live = GetRect();
    ZRRectangle stored = IsViewFullscreen() ? m_preFullscreenRect : live;
    stored.height = uint16_t(stored.height + m_scroll);
    ZRObject::SetRect(stored);
    ZRIOStatus status = ZRObject::Save(handle, part, true, version);
    ZRObject::SetRect(live);
    SetFlag(opaque, kFlagOpaque);
    return status;
}

ZRIOStatus ZRStack::SaveStackRecord(ZRIOHandle* handle, uint32_t part, bool force, uint32_t version)
{
    bool unicode = version >= 7000;
    ZRIOStatus status = ZRIOWriteUInt32(m_iconId, handle);
    if (status == kZRIOStatusNormal && GetFlag(kZRStackFlagHasTitle))
        status = WriteText(m_label, handle, version);
    if (status == kZRIOStatusNormal && GetFlag(kZRStackFlagDecorationsExplicit)) {
        status = ZRIOWriteInt16(int16_t(m_decorations), handle);
        if (status == kZRIOStatusNormal && !(m_decorations & kDecorationsAsNumber) &&
            (m_decorations & kDecorationWindowShape))
            status = ZRIOWriteUInt32(m_windowShapeId, handle);
    }
    if (status == kZRIOStatusNormal && GetFlag(kZRStackFlagResizable)) {
        for (uint16_t limit : {m_minWidth, m_minHeight, m_maxWidth, m_maxHeight})
            if (status == kZRIOStatusNormal)
                status = ZRIOWriteInt16(int16_t(limit), handle);
    }
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteString(m_externals, handle, unicode, 2);
    if (status == kZRIOStatusNormal)
        status = ZRLogicalFontTableSave(handle, version);
    if (status == kZRIOStatusNormal && GetFlag(kZRStackFlagHasStackFiles)) {
        ZRAutoRef<ZRStringRef> files;
        if (!GetStackFiles(files.Out())) {
            ZRErrorReset();
            return kZRIOStatusError;
        }
        status = ZRIOWriteString(files.Get(), handle, unicode, 2);
    }
    if (status == kZRIOStatusNormal && GetFlag(kZRStackFlagHasMenubar))
        status = ZRIOWriteName(m_menubar != nullptr ? m_menubar : kZREmptyName, handle, unicode, 2);
    if (status == kZRIOStatusNormal && GetFlag(kFlagLinkAttributes))
        status = WriteLinkAttributes(*m_linkAttributes, handle, unicode);
    if (status == kZRIOStatusNormal)
        status = SaveCustomPropertySets(handle, version);
    if (status != kZRIOStatusNormal)
        return status;

    auto saveEach = [&](ZRObject* object) {
        status = object->Save(handle, part, force, version);
        return status == kZRIOStatusNormal;
    };
    if (!ZRRingForEach(RealCards(), saveEach) || !ZRRingForEach(RealControls(), saveEach) ||
        !ZRRingForEach(m_audioClips, saveEach) || !ZRRingForEach(m_videoClips, saveEach) ||
        !ZRRingForEach(m_substacks, saveEach))
        return status;
    return kZRIOStatusNormal;
}

ZRIOStatus ZRStack::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    return SaveExtendedDefault(stream, part, version);
}

// --- Loading ---

ZRIOStatus ZRStack::Load(ZRIOHandle*, uint32_t)
{
    // Stacks are read only with their tag, through LoadStack and LoadSubstacks.
    return kZRIOStatusError;
}

ZRIOStatus ZRStack::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    // The stack's own part (written empty by this engine) is skipped whatever it holds.
    return LoadExtendedDefault(stream, version, length);
}

ZRIOStatus ZRStack::LoadStack(ZRIOHandle* handle, uint32_t version, uint8_t tag)
{
    if (tag != kZRObjectRecordStack)
        return kZRIOStatusError;
    ZRIOStatus status = ZRObject::Load(handle, version);
    uint32_t reserved;
    if (status == kZRIOStatusNormal)
        status = ZRIOReadUInt32(&reserved, handle);
    return status == kZRIOStatusNormal ? LoadStackRecord(handle, version) : status;
}

ZRIOStatus ZRStack::LoadStackRecord(ZRIOHandle* handle, uint32_t version)
{
    bool unicode = version >= 7000;
    if (version < 2700)
        SetFlag(true, kFlagOpaque);
    if (ZRtranslatecharset)
        SetState(true, kStateCharset);
    ZRIOStatus status = ZRIOReadUInt32(&m_iconId, handle);
    if (status != kZRIOStatusNormal)
        return status;
    if (version <= 1000) {
        SetFlag(false, kZRStackFlagDecorationsExplicit | kZRStackFlagHasTitle);
    } else {
        if (GetFlag(kZRStackFlagHasTitle)) {
            ZRStringRef title;
            if ((status = ReadText(&title, handle, version)) != kZRIOStatusNormal)
                return status;
            SetLabel(title);
            ZRValueRelease(title);
        }
        if (GetFlag(kZRStackFlagDecorationsExplicit)) {
            if ((status = ZRIOReadUInt16(&m_decorations, handle)) != kZRIOStatusNormal)
                return status;
            if (!(m_decorations & kDecorationsAsNumber) && (m_decorations & kDecorationWindowShape))
                if ((status = ZRIOReadUInt32(&m_windowShapeId, handle)) != kZRIOStatusNormal)
                    return status;
        }
    }
    if (version < 2300)
        ZRObject::ChangeFlag(false, ~kFlagsBefore2300);
    if (GetFlag(kZRStackFlagResizable)) {
        for (uint16_t* limit : {&m_minWidth, &m_minHeight, &m_maxWidth, &m_maxHeight})
            if ((status = ZRIOReadUInt16(limit, handle)) != kZRIOStatusNormal)
                return status;
        // The old default of "no limit" was the largest screen of its day.
        if (m_maxWidth == 1280 && m_maxHeight == 1024)
            m_maxWidth = m_maxHeight = 65535;
    }
    ZRStringRef externals;
    if ((status = ZRIOReadString(&externals, handle, unicode, 2)) != kZRIOStatusNormal)
        return status;
    SetExternals(externals);
    ZRValueRelease(externals);
    if (version > 1300) {
        if ((status = ZRLogicalFontTableLoad(handle, version)) != kZRIOStatusNormal)
            return status;
        if (GetFlag(kFlagFontInRecord))
            ApplyRecordFontIndex(GetRecordFontIndex());
    }
    if (GetFlag(kZRStackFlagHasStackFiles)) {
        ZRStringRef files;
        if ((status = ZRIOReadString(&files, handle, unicode, 2)) != kZRIOStatusNormal)
            return status;
        ZRAutoRef<ZRStringRef> owned(files);
        if (!SetStackFiles(files)) {
            ZRErrorReset();
            return kZRIOStatusError;
        }
    }
    if (GetFlag(kZRStackFlagHasMenubar)) {
        ZRNameRef menubar;
        if ((status = ZRIOReadName(&menubar, handle, unicode, 2)) != kZRIOStatusNormal)
            return status;
        ZRValueRelease(m_menubar);
        m_menubar = menubar;
    }
    if (GetFlag(kFlagLinkAttributes)) {
        ZRLinkAttributesDestroy(m_linkAttributes);
        if ((m_linkAttributes = ZRLinkAttributesCreate()) == nullptr) {
            ZRErrorReset();
            return kZRIOStatusError;
        }
        if ((status = ReadLinkAttributes(*m_linkAttributes, handle, unicode)) != kZRIOStatusNormal)
            return status;
    }
    if ((status = LoadCustomPropertySets(handle, version)) != kZRIOStatusNormal)
        return status;

    for (;;) {
        uint8_t tag;
        if ((status = ZRIOReadUInt8(&tag, handle)) != kZRIOStatusNormal)
            return status;
        if (tag == kZRObjectRecordCard) {
            ZRCard* card = new ZRCard;
            card->SetParent(this);
            if ((status = card->Load(handle, version)) != kZRIOStatusNormal) {
                delete card;
                return status;
            }
            card->AppendTo(m_cards);
            if (m_currentCard == nullptr)
                m_currentCard = card;
            continue;
        }
        if (ZRControl* control = ZRControlCreateForRecord(tag)) {
            control->SetParent(this);
            if ((status = control->Load(handle, version)) != kZRIOStatusNormal) {
                delete control;
                return status;
            }
            control->AppendTo(m_controls);
            continue;
        }
        if (tag == kZRObjectRecordAudioClip || tag == kZRObjectRecordVideoClip) {
            const bool audio = tag == kZRObjectRecordAudioClip;
            ZRObject* clip = audio ? static_cast<ZRObject*>(new (std::nothrow) ZRAudioClip)
                                   : static_cast<ZRObject*>(new (std::nothrow) ZRVideoClip);
            if (clip == nullptr)
                return kZRIOStatusError;
            clip->SetParent(this);
            if ((status = clip->Load(handle, version)) != kZRIOStatusNormal) {
                delete clip;
                return status;
            }
            clip->AppendTo(audio ? m_audioClips : m_videoClips);
            continue;
        }
        // Controls of kinds without a class are refused rather than misread (and a button, field
        // or group that could not be made is a failure too). Any other tag ends the list for the
        // caller.
        if (ZRControlRecordTag(tag))
            return kZRIOStatusError;
        m_preFullscreenRect = GetRect();
        return ZRIOSeekRelative(handle, -1);
    }
}

ZRIOStatus ZRStack::LoadSubstacks(ZRIOHandle* handle, uint32_t version)
{
    for (;;) {
        uint8_t tag;
        ZRIOStatus status = ZRIOReadUInt8(&tag, handle);
        if (status != kZRIOStatusNormal)
            return status;
        if (tag != kZRObjectRecordStack && tag != kZRObjectRecordProtectedStack)
            return ZRIOSeekRelative(handle, -1);
        ZRStack* substack;
        if (!ZRModeCreateStack(&substack)) {
            ZRErrorReset();
            return kZRIOStatusError;
        }
        substack->SetParent(this);
        if ((status = substack->LoadStack(handle, version, tag)) != kZRIOStatusNormal) {
            delete substack;
            return status;
        }
        substack->MarkSharedGroups();
        AddSubstack(substack);
    }
}

void ZRStack::MarkSharedGroups()
{
    ZRCard* cards = RealCards();
    ZRControl* controls = RealControls();
    if (cards == nullptr || controls == nullptr)
        return;
    auto unmarked = [](ZRControl* control) {
        return control->GetType() == kZRObjectTypeGroup && !control->GetFlag(kZRGroupFlagShared);
    };
    uint32_t count = 0;
    ZRRingForEach(controls, [&](ZRControl* control) { return count += unmarked(control) ? 1 : 0, true; });
    if (count == 0)
        return;

    struct Placement {
        uint32_t id;
        uint32_t cards;
        ZRControl* group;
    };
    void* block = nullptr;
    if (ZRMemoryAllocate(sizeof(Placement) * count, &block)) {
        auto* placements = static_cast<Placement*>(block);
        uint32_t filled = 0;
        ZRRingForEach(controls, [&](ZRControl* control) {
            if (unmarked(control))
                placements[filled++] = Placement{control->GetId(), 0, control};
            return true;
        });
        std::sort(placements, placements + count, [](const Placement& a, const Placement& b) { return a.id < b.id; });
        ZRRingForEach(cards, [&](ZRCard* card) {
            ZRRingForEach(card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
                auto* found = std::lower_bound(placements, placements + count, reference->GetId(),
                                               [](const Placement& p, uint32_t id) { return p.id < id; });
                // Groups that share an id are counted together, as a card's reference names both.
                for (; found != placements + count && found->id == reference->GetId(); ++found)
                    ++found->cards;
                return true;
            });
            return true;
        });
        for (uint32_t i = 0; i < count; ++i)
            if (placements[i].cards != 1)
                placements[i].group->SetFlag(true, kZRGroupFlagShared);
        ZRMemoryDeallocate(block);
        return;
    }
    // Without room for the table: the cards are counted for each group, up to two.
    ZRErrorReset();
    ZRRingForEach(controls, [&](ZRControl* control) {
        if (!unmarked(control))
            return true;
        uint32_t holders = 0;
        ZRRingForEach(cards, [&](ZRCard* card) {
            bool holds = !ZRRingForEach(card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
                return reference->GetId() != control->GetId();
            });
            return holders += holds ? 1 : 0, holders < 2;
        });
        if (holders != 1)
            control->SetFlag(true, kZRGroupFlagShared);
        return true;
    });
}

void ZRStack::SetLinkAttributes(ZRLinkAttributes* attributes)
{
    ZRLinkAttributesDestroy(m_linkAttributes);
    m_linkAttributes = attributes;
}
