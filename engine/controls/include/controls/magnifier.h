// The magnifier control: the enlarged view of the image being magnified (controls/image.h). It
// draws nothing of its own and hands its mouse events to that image; with no image magnified it
// ignores the mouse and draws nothing. It never takes the keyboard focus.
#pragma once
#include <cstdint>

#include "controls/control.h"
#include "objects/object_handle.h"

// The open magnifier, set while one is open.
extern ZRObjectHandle ZRactivemagnifier;
// The image the magnifier shows.
extern ZRObjectHandle ZRmagnifiedimage;
// The magnified area, in the image's own pixel coordinates.
extern ZRRectangle ZRmagnifyarea;

class ZRMagnifier : public ZRControl {
public:
    ZRMagnifier() = default;
    ZRMagnifier(const ZRMagnifier& source) : ZRControl(source) {}

    ZRObjectType GetType() const override { return kZRObjectTypeMagnifier; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    ZRControl* Clone() const override;
    // Opening makes this the open magnifier; closing ends the magnified image's view.
    uint32_t Open() override;
    void Close() override;
    bool CanFocusNext(bool) override { return false; }
    bool CanFocusPrevious(bool) override { return false; }

    bool MouseMove(int16_t x, int16_t y) override;
    void MouseLeave() override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    void Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite) override;

    // Tag 16, then the common record; no custom properties follow.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
};
