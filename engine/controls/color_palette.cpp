// The colour palette control. Cells divide the rectangle inside the border with integer division,
// so their edges meet without gaps whatever the size; a pick maps the pointer onto the same grid.
// A palette squeezed to no width or height picks nothing.
#include "controls/color_palette.h"

#include <new>

#include "objects/color.h"
#include "objects/object_visitor.h"
#include "render/context.h"
#include "runtime/engine_names.h"
#include "runtime/ui_context.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

namespace {

constexpr uint32_t kToolBrowse = 1;
constexpr uint32_t kToolPointer = 16;

// Black is the fallback: the colour starts at zero and stays so when there is no screen to ask.
ZRColor PaletteColor(uint32_t index)
{
    ZRColor color{0, 0, 0};
    if (ZRscreen != nullptr)
        ZRscreen->GetPaletteColor(index, &color);
    return color;
}

uint32_t Opaque(const ZRColor& color)
{
    // Packs the high byte of each component under a full alpha byte: red 0xFFFF, green 0x8000,
    // blue 0 gives 0xFFFF8000. Colours that differ only in their low bytes become equal here.
    return 0xFF000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | uint32_t(color.blue >> 8);
}

uint32_t Tool(ZRObject* object)
{
    return object->GetEffectiveTool();
}

}  // namespace

// The grid holds as many cells as the depth has colours: 2, 4, 16 and 64 for depths 1, 2, 4 and 6.
// Any other depth, deep colour included, gets 256 cells. Draw and MouseDown both ask here, so a
// cell's index means the same palette entry in each.
void ZRColorPalette::GridForDepth(uint16_t depth, uint32_t* outColumns, uint32_t* outRows)
{
    switch (depth) {
    case 1:
        *outColumns = 2, *outRows = 1;
        break;
    case 2:
        *outColumns = 2, *outRows = 2;
        break;
    case 4:
        *outColumns = 4, *outRows = 4;
        break;
    case 6:
        *outColumns = 8, *outRows = 8;
        break;
    default:
        *outColumns = 16, *outRows = 16;
        break;
    }
}

bool ZRColorPalette::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnControl(this);
}

ZRControl* ZRColorPalette::Clone() const
{
    // The copy keeps the source's id. CloneAndAttach clears it afterwards so that the stack can
    // give a new one.
    auto* copy = new (std::nothrow) ZRColorPalette(*this);
    if (copy != nullptr)
        copy->SetId(GetId());
    return copy;
}

void ZRColorPalette::Draw(ZRContext& context, const ZRRectangle& dirty, bool, bool)
{
    const ZRRectangle rect = GetRect();
    const uint16_t border = GetBorderWidth();
    const ZRRectangle r = ZRRectangleInset(rect, int16_t(border));
    uint32_t columns, rows;
    // Without a screen the depth counts as 32, which gives the 16 by 16 grid.
    GridForDepth(ZRscreen != nullptr ? ZRscreen->GetDepth() : 32, &columns, &rows);
    for (uint32_t i = 0; i < rows; ++i) {
        for (uint32_t j = 0; j < columns; ++j) {
            // Each edge is computed from the whole width, not by adding up a rounded cell width.
            // With width 100 and 16 columns, cell 3 runs from 300 / 16 = 18 to 400 / 16 = 25, and
            // cell 4 starts at that same 25.
            const int32_t left = r.x + int32_t(r.width * j / columns),
                          right = r.x + int32_t(r.width * (j + 1) / columns);
            const int32_t top = r.y + int32_t(r.height * i / rows), bottom = r.y + int32_t(r.height * (i + 1) / rows);
            const ZRRectangle cell{int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
            if (ZRRectangleIsEmpty(ZRRectangleIntersect(cell, dirty)))
                continue;
            const ZRColor color = PaletteColor(i * columns + j);
            context.SetForeground(color);
            context.FillRect(cell, false);
            // The match is by colour, not by index, so every cell whose packed colour equals the
            // selected one is marked.
            if (Opaque(color) == m_selectedColor)
                Draw3DBorder(context, cell, 1, border);
        }
    }
    // The control's own border comes last, after the cells and their marks.
    if (GetFlag(kZRObjectFlagShowBorder)) {
        if (GetFlag(kZRObjectFlagThreeD))
            Draw3DBorder(context, rect, 1, border);
        else
            DrawBorder(context, rect, border);
    }
}

bool ZRColorPalette::MouseMove(int16_t x, int16_t y)
{
    return ZRControl::MouseMove(x, y);
}

bool ZRColorPalette::MouseDown(uint16_t button)
{
    if (GetState(kZRControlStatePressed))
        return false;
    // Set before the tool is looked at: every path from here on leaves the palette pressed, and
    // MouseUp needs that state to accept the release.
    SetState(true, kZRControlStatePressed);
    if (button == 1) {
        const uint32_t tool = Tool(this);
        if (tool == kToolPointer) {
            PointerMouseDown(true);
            return true;
        }
        if (tool != kToolBrowse)
            return false;
        const ZRRectangle rect = GetRect();
        const ZRPoint mouse = GetMousePosition();
        uint32_t columns, rows;
        GridForDepth(ZRscreen != nullptr ? ZRscreen->GetDepth() : 32, &columns, &rows);
        const int32_t dx = mouse.x - rect.x, dy = mouse.y - rect.y;
        // The bounds test also keeps the sums below sound: no division by zero, and no negative
        // offset turned into a huge unsigned one. A press outside picks nothing but still sends
        // its message.
        if (rect.width != 0 && rect.height != 0 && dx >= 0 && dy >= 0 && dx < rect.width && dy < rect.height) {
            // An offset of 50 in a width of 100 with 16 columns gives 50 * 16 / 100 = column 8.
            const uint32_t row = uint32_t(dy) * rows / rect.height, column = uint32_t(dx) * columns / rect.width;
            // Stored before mouseDown is sent, so a handler of the message already finds the new
            // colour.
            m_selectedColor = Opaque(PaletteColor(row * columns + column));
            RedrawIfOpen();
        }
    }
    SendNumberMessage(ZREngineName<"mouseDown">(), button);
    return true;
}

bool ZRColorPalette::MouseUp(uint16_t button, bool)
{
    if (!GetState(kZRControlStatePressed))
        return false;
    // Cleared first, so the state is gone whichever tool is in force and before any handler runs.
    SetState(false, kZRControlStatePressed);
    if (button == 1) {
        // The tool is read afresh, so the release follows the tool in force now, not the one at
        // the press.
        const uint32_t tool = Tool(this);
        if (tool == kToolPointer) {
            PointerMouseUp(true, false);
            return true;
        }
        if (tool != kToolBrowse)
            return false;
    }
    // Sent even when released outside.
    SendNumberMessage(ZREngineName<"mouseUp">(), button);
    return true;
}

ZRIOStatus ZRColorPalette::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    // The record's kind byte comes first, then the control's part, then the custom property sets.
    // The first failure stops the writing and is returned.
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordColorPalette, handle);
    if (status == kZRIOStatusNormal)
        status = ZRControl::Save(handle, part, forceExtended, version);
    return status == kZRIOStatusNormal ? SaveCustomPropertySets(handle, version) : status;
}

ZRIOStatus ZRColorPalette::Load(ZRIOHandle* handle, uint32_t version)
{
    // Reads in the order Save writes, but starts after the kind byte, which must have been
    // consumed already.
    const ZRIOStatus status = ZRControl::Load(handle, version);
    return status == kZRIOStatusNormal ? LoadCustomPropertySets(handle, version) : status;
}
