// The colour palette control: the screen's built-in palette shown as a grid of cells (16 x 16 on
// a 32-bit screen, fewer on shallow screens), of which a click under the browse tool picks one.
// The picked colour frames every cell that shows it.
#pragma once
#include <cstdint>

#include "controls/control.h"

class ZRColorPalette : public ZRControl {
public:
    ZRColorPalette() = default;
    // The picked colour is not copied.
    ZRColorPalette(const ZRColorPalette& source) : ZRControl(source) {}

    ZRObjectType GetType() const override { return kZRObjectTypeColorPalette; }
    const char* GetTypeName() const override { return "colorPalette"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    ZRControl* Clone() const override;

    // The cells, the frame round the picked colour's cells, then the border.
    void Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite) override;
    bool MouseMove(int16_t x, int16_t y) override;
    // Button 1 under the browse tool picks the cell under the pointer and sends "mouseDown".
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;

    // Tag 17, the common record, then the custom property sets.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;

    // 0xFFRRGGBB of the last pick; 0 before any.
    uint32_t GetSelectedColor() const { return m_selectedColor; }

    // The grid for a screen depth: its columns and rows.
    static void GridForDepth(uint16_t depth, uint32_t* outColumns, uint32_t* outRows);

private:
    uint32_t m_selectedColor = 0;
};
