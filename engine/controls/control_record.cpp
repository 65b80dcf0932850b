// What the records of every control kind share in stack files: the four
// margins, the bitmap effects and layer mode in the extended data, and the new
// control a record tag asks for. Tags of kinds without a
// class here make nothing, so that their records are refused rather than
// misread.
#include <new>

#include "controls/bitmap_effects_record.h"
#include "controls/button.h"
#include "controls/color_palette.h"
#include "controls/control.h"
#include "controls/eps.h"
#include "controls/field.h"
#include "controls/graphic.h"
#include "controls/group.h"
#include "controls/image.h"
#include "controls/magnifier.h"
#include "controls/player.h"
#include "controls/scrollbar.h"
#include "storage/io_primitives.h"
#include "storage/object_stream.h"
#include "storage/stack_file.h"
#include "widgets/widget.h"

// Moves the control data shared by the different kinds to and from records, and maps record tags
// to new controls. Extended data is saved in two steps: GetExtendedControlParts works out a bit
// mask of what the control holds, then SaveExtendedControlParts writes the parts that the mask
// names. LoadExtendedControlParts goes by such a mask too and reads in the same order, effects
// before layer mode, so the two must change together. Margins travel as four 16-bit numbers, left,
// right, top and bottom, and both directions stop at the first failure.
ZRIOStatus ZRControl::SaveMargins(ZRIOHandle* handle) const
{
    ZRIOStatus status = kZRIOStatusNormal;
    for (int16_t margin : {m_margins.left, m_margins.right, m_margins.top, m_margins.bottom})
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteInt16(margin, handle);
    return status;
}

// The numbers are read into a local copy first, so a record that breaks off halfway leaves the
// control's margins as they were.
ZRIOStatus ZRControl::LoadMargins(ZRIOHandle* handle)
{
    ZRControlMargins margins;
    ZRIOStatus status = kZRIOStatusNormal;
    for (int16_t* margin : {&margins.left, &margins.right, &margins.top, &margins.bottom})
        if (status == kZRIOStatusNormal)
            status = ZRIOReadInt16(margin, handle);
    if (status == kZRIOStatusNormal)
        m_margins = margins;
    return status;
}

namespace {

constexpr uint32_t kPartEffects = 0x04;
constexpr uint32_t kPartLayerMode = 0x08;
constexpr uint8_t kLayerModeBits = 0x07;

}  // namespace

bool ZRControl::NeedsExtendedRecord() const
{
    return GetExtendedControlParts() != 0;
}

// Effects together with layer mode 2 give 0x04 | 0x08 = 0x0C. Without effects and with mode 0 the
// mask is 0, and NeedsExtendedRecord answers false.
uint32_t ZRControl::GetExtendedControlParts() const
{
    return (m_effects != nullptr ? kPartEffects : 0) | (m_layerMode != 0 ? kPartLayerMode : 0);
}

ZRIOStatus ZRControl::SaveExtendedControlParts(ZRObjectOutputStream& stream, uint32_t parts) const
{
    ZRIOStatus status = kZRIOStatusNormal;
    if ((parts & kPartEffects) && m_effects != nullptr)
        status = ZRBitmapEffectsSave(*m_effects, stream);
    if (status == kZRIOStatusNormal && (parts & kPartLayerMode))
        status = stream.WriteUInt8(m_layerMode);
    return status;
}

ZRIOStatus ZRControl::LoadExtendedControlParts(ZRObjectInputStream& stream, uint32_t parts)
{
    ZRIOStatus status = kZRIOStatusNormal;
    if (parts & kPartEffects) {
        ZRBitmapEffects* effects = nullptr;
        if ((status = ZRBitmapEffectsLoad(stream, &effects)) != kZRIOStatusNormal)
            return status;
        // A control without effects holds no record, never an empty one.
        if (effects->mask == 0) {
            // GetExtendedControlParts tests only the pointer, so an empty record kept here would
            // be written out again at the next save.
            delete effects;
            effects = nullptr;
        }
        SetBitmapEffects(effects);
    }
    if (parts & kPartLayerMode) {
        uint8_t mode = 0;
        if ((status = stream.ReadUInt8(&mode)) != kZRIOStatusNormal)
            return status;
        // Only the low three bits are kept: a byte of 0x0A becomes mode 2.
        m_layerMode = mode & kLayerModeBits;
        m_layerAttrsChanged = true;
    }
    return status;
}

// Null stands for an unknown tag as well as for lack of memory, and the result does not tell
// which. A control that is returned belongs to the caller.
ZRControl* ZRControlCreateForRecord(uint8_t tag)
{
    switch (tag) {
    case kZRObjectRecordButton:
        return new (std::nothrow) ZRButton();
    case kZRObjectRecordField:
        return new (std::nothrow) ZRField();
    case kZRObjectRecordGroup:
        return new (std::nothrow) ZRGroup();
    case kZRObjectRecordScrollbar:
        return new (std::nothrow) ZRScrollbar();
    case kZRObjectRecordGraphic:
        return new (std::nothrow) ZRGraphic();
    case kZRObjectRecordPlayer:
        return new (std::nothrow) ZRPlayer();
    case kZRObjectRecordImage:
        return new (std::nothrow) ZRImage();
    case kZRObjectRecordEPS:
        return new (std::nothrow) ZREPS();
    case kZRObjectRecordMagnifier:
        return new (std::nothrow) ZRMagnifier();
    case kZRObjectRecordColorPalette:
        return new (std::nothrow) ZRColorPalette();
    case kZRObjectRecordWidget:
        return new (std::nothrow) ZRWidget();
    default:
        return nullptr;
    }
}

// The middle test relies on the numeric order of the tags: any value from image to EPS passes,
// whether or not ZRControlCreateForRecord has a case for it.
bool ZRControlRecordTag(uint8_t tag)
{
    return tag == kZRObjectRecordButton || tag == kZRObjectRecordField || tag == kZRObjectRecordGroup ||
           (tag >= kZRObjectRecordImage && tag <= kZRObjectRecordEPS) || tag == kZRObjectRecordPlayer ||
           tag == kZRObjectRecordWidget;
}
