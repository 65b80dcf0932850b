// What every object draws with: its colours selected into a drawing context, plain and bevelled
// borders. Colours come from the object's colour chain (objects/object_colors.cpp); the drawing
// itself goes through the context's engine-unit operations.
#include <algorithm>

#include "objects/object.h"
#include "render/context.h"
#include "runtime/globals.h"

namespace {

// The bevel colours by index, with the inverted swap of the top and bottom slots.
constexpr uint32_t kSlotBackground = 1;
constexpr uint32_t kSlotHilite = 2;
constexpr uint32_t kSlotBorder = 3;
constexpr uint32_t kSlotTop = 4;
constexpr uint32_t kSlotBottom = 5;

// Looks outside these four get no bevels: Draw3DBorder returns before it draws anything.
bool LookBevels(uint16_t look)
{
    return look == 1 || look == 2 || look == 4 || look == 5;
}

}  // namespace

// An inverted request for the background, top, bottom or slot 14 is answered by swapping the slot
// and clearing the flag, so the lookup does not invert a second time; other slots pass the flag
// on. For example, index 4 with inverted set is looked up as plain slot 5.
void ZRObject::SetForeground(ZRContext& context, uint32_t index, bool inverted, bool ownerRule) const
{
    if (inverted) {
        switch (index) {
        case kSlotBackground:
            index = kSlotHilite;
            inverted = false;
            break;
        case kSlotTop:
            index = kSlotBottom;
            inverted = false;
            break;
        case kSlotBottom:
            index = kSlotTop;
            inverted = false;
            break;
        case 14:
            index = kSlotHilite;
            inverted = false;
            break;
        default:
            break;
        }
    }
    ZRColor color;
    uint32_t pattern = 0;
    ZRPoint origin{0, 0};
    const ZRObject* holder = nullptr;
    // From here index is the slot after any swap, so the pattern below is fetched for the same
    // slot that was looked up.
    if (GetColorOrPattern(index, inverted, ownerRule, &color, &pattern, &origin, this, &holder)) {
        context.SetForeground(color);
        // An earlier call may have left a tile or style 2 selected, so a plain colour has to reset
        // the fill style too.
        context.SetFillStyle(0, nullptr, 0, 0);
    } else if (pattern != 0 && holder != nullptr) {
        // The pattern the object that names the image holds (the shared cache's); the context,
        // printing ones included, keeps a reference of its own for as long as it draws with it.
        ZRPattern* tile = const_cast<ZRObject*>(holder)->HoldPatternForIndex(index);
        context.SetFillStyle(1, tile, origin.x, origin.y);
    } else {
        // Neither a colour nor a pattern with a holder was found; the foreground colour stays as
        // it was.
        context.SetFillStyle(2, nullptr, 0, 0);
    }
}

// Line attributes and miter limit are put back afterwards, but the foreground and fill style stay
// as SetForeground left them.
void ZRObject::DrawBorder(ZRContext& context, const ZRRectangle& rect, uint16_t width) const
{
    if (width == 0)
        return;
    SetForeground(context, kSlotBorder, false, false);
    uint16_t oldWidth, style, cap, join;
    double oldLimit;
    context.GetLineAttributes(&oldWidth, &style, &cap, &join);
    context.GetMiterLimit(&oldLimit);
    context.SetLineAttributes(width, style, cap, 1);
    context.SetMiterLimit(2);
    context.DrawRect(rect, true);
    context.SetLineAttributes(oldWidth, style, cap, join);
    context.SetMiterLimit(oldLimit);
}

// States 2 and 3 count as pressed, which swaps the top and bottom colours. The foreground is left
// at whatever the last band used.
void ZRObject::Draw3DBorder(ZRContext& context, const ZRRectangle& rect, uint32_t state, uint16_t width) const
{
    // A low rectangle gets a thinner bevel: width 2 at height 3 becomes 1, which also takes it
    // past the two-pixel case to the general one.
    width = std::min<uint16_t>(width, rect.height / 2);
    if (width == 0 || !LookBevels(ZRlookandfeel))
        return;
    const bool pressed = state == 2 || state == 3;
    const int16_t l = rect.x, t = rect.y;
    const int16_t r = int16_t(rect.x + rect.width), b = int16_t(rect.y + rect.height);
    auto band = [&](std::initializer_list<ZRPoint> points) {
        context.FillPolygon(points.begin(), uint16_t(points.size()));
    };
    // The bands depend on the state: the first two run along the top and left, the last two along
    // the bottom and right. With t = 0 and b = 20 they cover y 1 to 2, 2 to 3, 18 to 19 and 19 to
    // 20.
    if (width == 2 && ZRlookandfeel != 2) {
        // Four one-pixel bands, from outside in.
        if (state == 3)
            context.SetForeground(context.GetBlackColor());
        else if (state == 1 && GetFlag(kZRObjectFlagOpaque))
            context.SetForeground(context.GetGrayColor());
        else if (state == 1)
            SetForeground(context, kSlotBackground, false, false);
        else
            SetForeground(context, kSlotTop, pressed, false);
        band({{int16_t(l + 1), int16_t(t + 1)},
              {r, int16_t(t + 1)},
              {r, int16_t(t + 2)},
              {int16_t(l + 2), int16_t(t + 2)},
              {int16_t(l + 2), b},
              {int16_t(l + 1), b}});
        if (state == 1 || state == 3)
            SetForeground(context, kSlotTop, pressed, false);
        else if (state == 2)
            context.SetForeground(context.GetBlackColor());
        else
            SetForeground(context, kSlotBackground, false, false);
        band({{int16_t(l + 2), int16_t(t + 2)},
              {int16_t(r - 1), int16_t(t + 2)},
              {int16_t(r - 1), int16_t(t + 3)},
              {int16_t(l + 3), int16_t(t + 3)},
              {int16_t(l + 3), int16_t(b - 1)},
              {int16_t(l + 2), int16_t(b - 1)}});
        if (pressed) {
            // A pressed field looks its background up from its parent, so this band matches what
            // surrounds the field.
            const ZRObject* owner = this;
            if (GetType() == kZRObjectTypeField && GetParent() != nullptr)
                owner = GetParent();
            // In state 2 under looks 1 and 4 no colour is chosen, so this band keeps the black set
            // for the second one; the order of the bands matters.
            if (!((ZRlookandfeel == 1 || ZRlookandfeel == 4) && state == 2))
                owner->SetForeground(context, kSlotBackground, false, false);
        } else {
            SetForeground(context, kSlotBottom, false, false);
        }
        band({{int16_t(r - 1), int16_t(b - 1)},
              {int16_t(l + 1), int16_t(b - 1)},
              {int16_t(l + 2), int16_t(b - 2)},
              {int16_t(r - 2), int16_t(b - 2)},
              {int16_t(r - 2), int16_t(t + 2)},
              {int16_t(r - 1), int16_t(t + 1)}});
        if (pressed)
            SetForeground(context, kSlotTop, false, false);
        else
            context.SetForeground(context.GetBlackColor());
        band({{r, b},
              {l, b},
              {int16_t(l + 1), int16_t(b - 1)},
              {int16_t(r - 1), int16_t(b - 1)},
              {int16_t(r - 1), int16_t(t + 1)},
              {r, t}});
        return;
    }
    const int16_t w = int16_t(width);
    SetForeground(context, kSlotTop, pressed, false);
    band({{l, t}, {r, t}, {r, int16_t(t + w)}, {int16_t(l + w), int16_t(t + w)}, {int16_t(l + w), b}, {l, b}});
    // Drawn second on purpose: it covers half of the two corners the first band filled, which
    // gives the diagonal joins at bottom left and top right.
    SetForeground(context, kSlotBottom, pressed, false);
    band({{r, b},
          {l, b},
          {int16_t(l + w), int16_t(b - w)},
          {int16_t(r - w), int16_t(b - w)},
          {int16_t(r - w), int16_t(t + w)},
          {r, t}});
}

void ZRDrawSelectionMarquee(ZRContext& context, const ZRRectangle& rect)
{
    static constexpr uint8_t kDashes[] = {4, 4};
    context.SetForeground(context.GetBlackColor());
    context.SetLineAttributes(0, kZRLineStyleDashed, kZRCapStyleButt, kZRJoinStyleRound);
    context.SetDashes(0, kDashes, 2);
    context.DrawRect(rect, true);
    // White in the gaps, so that the outline shows on any background.
    context.SetForeground(context.GetWhiteColor());
    // Starting 4 into the 4-on, 4-off pattern begins with a gap, so white falls on units 4 to 7,
    // where the black pass left its first gap.
    context.SetDashes(4, kDashes, 2);
    context.DrawRect(rect, true);
    // These are fixed values, not the caller's earlier ones, and the foreground stays white.
    context.SetLineAttributes(0, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleBevel);
}
