// The setters of the object properties that do more than store a field: ids and names with their
// messages, colour, pixel and pattern slots, text attributes, flags that redraw, visibility,
// blend level, geometry and theme. The virtual ones are what an object kind may replace; each
// reports failure through the context only. Redraws go to the drawing layer, which is not built
// yet: until it is, asking for one does nothing.
#include <algorithm>

#include "controls/button.h"
#include "controls/control.h"
#include "controls/field.h"
#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/script_error.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/value.h"
#include "library/named_color.h"
#include "objects/card.h"
#include "objects/object.h"
#include "objects/object_visitor.h"
#include "objects/property_custom_types.h"
#include "objects/property_table.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "storage/logical_font_table.h"
#include "syntax/property_code.h"

namespace {

constexpr ZRScriptErrorCode kErrorIdWhileEditingGroup = 710;
constexpr ZRScriptErrorCode kErrorIdInUse = 257;
// SetPatternSlotProperty adds this base to pattern numbers up to kBuiltinPatternLast: 1 becomes id
// 137 and 164 becomes 300. A number from 165 on is kept as the id it is.
constexpr uint32_t kBuiltinPatternBase = 136;
constexpr uint32_t kBuiltinPatternLast = 164;

// Relies on the order of the type codes: group and whatever ranks above it count as controls. The
// casts to ZRControl in Redraw and SetRectangleCore rest on this test, so a new type code has to
// land on the right side of it.
bool IsControl(const ZRObject* object)
{
    return object->GetType() >= kZRObjectTypeGroup;
}

// Gives the per-card data the buttons and fields keep for a card its new id.
class CardIdRename : public ZRObjectVisitor {
public:
    CardIdRename(uint32_t oldId, uint32_t newId) : m_old(oldId), m_new(newId) {}
    bool OnButton(ZRObject* button) override
    {
        static_cast<ZRButton*>(button)->RenameCardData(m_old, m_new);
        return true;
    }
    bool OnField(ZRObject* field) override
    {
        static_cast<ZRField*>(field)->RenameCardData(m_old, m_new);
        return true;
    }

private:
    uint32_t m_old;
    uint32_t m_new;
};

// Sends message with the two values; out-of-memory is dropped (the change is made either way).
void SendChange(ZRObject* object, const char* message, ZRValueRef before, ZRValueRef after)
{
    ZRValueRef values[] = {before, after};
    ZRParameter* parameters = nullptr;
    ZRNameRef name = ZRNAME(message);
    if (name == nullptr || !ZRParameterListCreateWithValues(values, &parameters)) {
        // The error is cleared as well, so that a later check does not take it for a failure of
        // its own.
        ZRErrorReset();
        return;
    }
    object->SendNotice(name, parameters);
    ZRParameterListDelete(parameters);
}

// Whether the point lies in the rectangle.
bool Inside(const ZRRectangle& r, ZRPoint p)
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not: with x 10
    // and width 20, the columns 10 to 29 are inside.
    return p.x >= r.x && p.x < r.x + int32_t(r.width) && p.y >= r.y && p.y < r.y + int32_t(r.height);
}

// A text attribute change: store, then recompute the fonts of an open object (or a substack).
template <typename Store>
void ChangeTextAttribute(ZRObject* object, Store store)
{
    // The store runs whether or not the object is open; what follows decides only about layout and
    // redraw.
    store();
    // A stack whose parent is a stack gets its fonts recomputed even with an open count of 0.
    bool fontsApply = object->GetOpenCount() != 0 ||
                      (object->GetType() == kZRObjectTypeStack && object->GetParent() != nullptr &&
                       object->GetParent()->GetType() == kZRObjectTypeStack);
    if (fontsApply && object->RecomputeFonts(false)) {
        object->Relayout();
        object->Redraw();
    }
}

}  // namespace

bool ZRObject::RecomputeFonts(bool force)
{
    // With no fonts to compare here, the answer is the caller's wish: ChangeTextAttribute passes
    // false and so skips its relayout, SetThemeProperty passes true and gets one.
    return force;
}

void ZRObject::Redraw()
{
    if (IsControl(this)) {
        static_cast<ZRControl*>(this)->RedrawIfOpen();
        return;
    }
    // A card or stack change shows over the whole window, when the card is the one shown.
    auto* stack = dynamic_cast<ZRStack*>(GetStack().Get());
    // A card that is not the current one, or an object without a stack, asks for no redraw.
    if (stack != nullptr && (GetType() == kZRObjectTypeStack || stack->GetCurrentCard() == this))
        stack->RedrawAll();
}

ZRRectangle ZRObject::GetEffectiveRect() const
{
    // Being the plain rectangle, this makes the correction in SetRectangleCore come to zero. An
    // object that draws outside its rectangle has to return the larger one for the effective
    // setters to differ.
    return m_rect;
}

uint32_t ZRObject::GetThemeControlType() const
{
    return m_themeClass;
}

uint32_t ZRObject::GetThemePart() const
{
    return 0;
}

uint32_t ZRObject::GetThemeState()
{
    // The bits gathered here are 1 for disabled, 4 for the pointer inside the rectangle, 0x200 for
    // a focused stack and the top bit for theme 2.
    uint32_t state = GetFlag(kZRObjectFlagDisabled) ? 1u : 0u;
    ZRObject* card = nullptr;
    ZRStack* stack = dynamic_cast<ZRStack*>(GetStack().Get());
    if (stack != nullptr) {
        card = stack->GetCurrentCard();
        // The pointer is looked up only when it is over this object's own stack; its position
        // could not be compared with m_rect otherwise.
        if (stack == ZRmousestack.Get() && card != nullptr && ZRscreen != nullptr) {
            ZRObject* mouseStack;
            ZRPoint point;
            ZRscreen->GetMouseStackAndPosition(&mouseStack, &point);
            if (Inside(m_rect, point))
                state |= 4;
        }
        // The focus tested is the stack's, not this object's own.
        if (stack->GetState(kZRObjectStateFocused) && card != nullptr)
            state |= 0x200;
    }
    if (GetEffectiveTheme() == 2)
        state |= 1u << 31;
    return state;
}

uint32_t ZRObject::GetEffectiveTheme() const
{
    // The nearest object up the parent chain with a theme of its own decides. A stored 0 means
    // "ask the parent", and 1 is the answer when the chain names none.
    for (const ZRObject* object = this; object != nullptr; object = object->GetParent())
        if (object->m_theme != 0)
            return object->m_theme;
    return 1;
}

// --- Identity ---

void ZRObject::SetIdProperty(ZRExecContext& context, uint32_t, uint32_t id)
{
    // These cases end quietly, with no error and no message.
    if (id == m_id || id == 0 || GetParent() == nullptr)
        return;
    // Scripts name ids as signed 32-bit numbers, and new ids count on from the highest: a larger
    // one could not be named and would soon wrap round to 0.
    if (id > uint32_t(INT32_MAX)) {
        context.ThrowError(kZRScriptErrorPropertyNumberRange);
        return;
    }
    auto* stack = dynamic_cast<ZRStack*>(GetStack().Get());
    if (stack == nullptr)
        return;
    if (stack->IsEditingGroup()) {
        context.ThrowError(kErrorIdWhileEditingGroup);
        return;
    }
    // The stack's own id serves as the highest one given out. With it at 1040, a request for 2000
    // lifts it to 2000 and needs no search, while 1010 must first be shown to be free among the
    // controls and cards.
    if (id > stack->GetId()) {
        stack->SetId(id);
    } else if (stack->GetObjectById(kZRObjectTypeAnyControl, id, true) != nullptr ||
               stack->FindCardById(id) != nullptr) {
        context.ThrowErrorWithNumber(kErrorIdInUse, id);
        return;
    }
    // m_id keeps the old id until the references, card data and cache have been dealt with, since
    // these steps still look things up by it.
    uint32_t old = m_id;
    // Cards refer to their controls by id: every card of the stack that shows this one follows.
    if (IsControl(this)) {
        ZRCard* first = stack->GetCards();
        ZRCard* card = first;
        // The cards form a ring, so the walk ends on meeting the first one again; the null test
        // covers a stack without cards.
        do {
            if (card == nullptr)
                break;
            card->SetReferenceId(old, id);
            card = card->Next<ZRCard>();
        } while (card != first);
    }
    if (GetType() == kZRObjectTypeCard) {
        CardIdRename rename(old, id);
        stack->Traverse(kZRObjectTraverseChildren, 0, rename);
    }
    // The cache entry has to go while m_id is still the id it was entered under.
    if (m_changeFlags & kZRObjectChangeInIdCache)
        stack->UncacheObjectId(this);
    m_id = id;
    ZRAutoRef<ZRNumberRef> before, after;
    // By now the id has changed for good; running out of memory here costs only the message.
    if (!ZRNumberCreateWithUnsignedInteger(old, before.Out()) || !ZRNumberCreateWithUnsignedInteger(id, after.Out())) {
        ZRErrorReset();
        return;
    }
    SendChange(this, "idChanged", before.Get(), after.Get());
}

void ZRObject::SetNameProperty(ZRExecContext& context, uint32_t, ZRStringRef text)
{
    ZRAutoRef<ZRStringRef> copy;
    ZRAutoRef<ZRNameRef> name;
    // The work is done on a copy, so the caller's string keeps its line breaks: "a\nb" is stored
    // as "a_b". A failure leaves the old name in place.
    if (!ZRStringMutableCopy(text, copy.Out()) ||
        !ZRStringFindAndReplaceChar(copy.Get(), '\n', '_', kZRStringOptionExact) ||
        !ZRNameCreate(copy.Get(), name.Out())) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return;
    }
    // The references are compared, not the texts. The same name sends no message, though the
    // redraw below still happens.
    if (name.Get() != m_name) {
        // Retained before SetName, which may drop the last other reference to the old text while
        // the message still needs it.
        ZRAutoRef<ZRStringRef> before(static_cast<ZRStringRef>(ZRValueRetain(ZRNameGetString(m_name))));
        SetName(name.Get());
        SendChange(this, "nameChanged", before.Get(), ZRNameGetString(name.Get()));
    }
    Redraw();
}

// --- Colour slots ---

void ZRObject::SetPixelSlotProperty(ZRExecContext&, uint32_t, uint32_t slot, const uint32_t* pixel)
{
    if (pixel == nullptr)
        return;
    // Multiplying by 257 spreads 8 bits over 16 so that full stays full: 0xFF8000 gives red 65535,
    // green 32896 and blue 0.
    ZRColor color = {uint16_t(((*pixel >> 16) & 0xFF) * 257), uint16_t(((*pixel >> 8) & 0xFF) * 257),
                     uint16_t((*pixel & 0xFF) * 257)};
    SetColor(slot, color, nullptr);
    // A slot shows either a colour or a pattern, so setting one takes the other away.
    RemovePattern(slot);
    Redraw();
}

void ZRObject::SetColorSlotProperty(ZRExecContext&, uint32_t, uint32_t slot, const ZRInterfaceNamedColor& color)
{
    // An empty colour clears the slot's colour and leaves a pattern there alone.
    if (ZRInterfaceNamedColorIsEmpty(color)) {
        RemoveColor(slot);
    } else {
        SetColor(slot, color.color, color.name);
        RemovePattern(slot);
    }
    Redraw();
}

void ZRObject::SetPatternSlotProperty(ZRExecContext&, uint32_t, uint32_t slot, const uint32_t* pattern)
{
    // Null and 0 both remove the pattern, and here the slot's colour is left alone.
    if (pattern == nullptr || *pattern == 0) {
        RemovePattern(slot);
    } else {
        uint32_t id = *pattern;
        if (id <= kBuiltinPatternLast)
            id += kBuiltinPatternBase;
        SetPattern(slot, id);
        RemoveColor(slot);
    }
    Redraw();
}

// --- Text attributes ---

void ZRObject::SetTextHeightProperty(ZRExecContext&, uint32_t, const uint32_t* height)
{
    // Null stores 0, meaning no fixed height. The fonts stay as they are, so layout and redraw are
    // asked for directly.
    m_textHeight = height != nullptr ? uint16_t(*height) : 0;
    Relayout();
    Redraw();
}

void ZRObject::SetTextFontProperty(ZRExecContext& context, uint32_t, ZRStringRef font)
{
    // Stays null for a null or empty font, which clears the attribute below. A text such as
    // ",unicode" has an empty head and ends the same way.
    ZRAutoRef<ZRNameRef> name;
    if (font != nullptr && !ZRStringIsEmpty(font)) {
        // The font name ends at its first comma ("Arial,unicode").
        uint32_t length = ZRStringGetLength(font), end = 0;
        while (end < length && ZRStringGetCharAtIndex(font, end) != ',')
            ++end;
        ZRAutoRef<ZRStringRef> head;
        // Whatever can fail is done before ChangeTextAttribute, so an error leaves the font
        // untouched.
        if (!ZRStringCopySubstring(font, ZRRange{0, end}, head.Out()) || !ZRNameCreate(head.Get(), name.Out())) {
            ZRErrorReset();
            context.SetStatus(kZRExecStatusError);
            return;
        }
    }
    ChangeTextAttribute(this, [&] {
        if (name.Get() == nullptr || ZRNameIsEmpty(name.Get()))
            ClearTextAttributes(kZRObjectFontHasTextFont);
        else
            SetTextFont(name.Get());
    });
}

void ZRObject::SetTextSizeProperty(ZRExecContext&, uint32_t, const uint32_t* size)
{
    ChangeTextAttribute(this, [&] {
        // Clearing the attribute lets the size come from the parents again, as GetFontAttributes
        // finds it. Larger sizes are limited before the cast to 16 bits.
        if (size == nullptr || *size == 0)
            ClearTextAttributes(kZRObjectFontHasTextSize);
        else
            SetTextSize(uint16_t(std::min<uint32_t>(*size, kZRLogicalFontTableMaxSize)));
        // A fixed line height was chosen for the former size, so a size change drops it.
        m_textHeight = 0;
    });
}

void ZRObject::SetTextStyleProperty(ZRExecContext&, uint32_t, ZRTextStyle style)
{
    ChangeTextAttribute(this, [&] {
        if (style == 0)
            ClearTextAttributes(kZRObjectFontHasTextStyle);
        else
            SetTextStyle(style);
    });
}

// --- Flags ---

void ZRObject::SetShowBorderProperty(ZRExecContext&, uint32_t, bool on)
{
    // ChangeFlag tells whether the flag moved; setting the value it already has draws nothing.
    if (ChangeFlag(on, kZRObjectFlagShowBorder))
        Redraw();
}

void ZRObject::SetShowFocusBorderProperty(ZRExecContext&, uint32_t, bool on)
{
    // Kept the other way round: the bit means hidden, so an object with no extra flags shows its
    // focus border.
    SetAuxFlag(!on, kZRObjectExtraFocusBorderHidden);
    Redraw();
}

void ZRObject::SetBorderWidthProperty(ZRExecContext&, uint32_t, uint32_t width)
{
    m_borderWidth = ZRPropertyClampTo<uint8_t>(width);
    Redraw();
}

void ZRObject::SetOpaqueProperty(ZRExecContext&, uint32_t, bool on)
{
    if (ChangeFlag(on, kZRObjectFlagOpaque))
        Redraw();
}

void ZRObject::SetShadowProperty(ZRExecContext&, uint32_t, const ZRShadowValue& shadow)
{
    // The value comes in two forms. A flag switches the shadow and keeps the offset; a number,
    // even 0, switches it on and becomes the offset.
    if (shadow.isFlag) {
        if (ChangeFlag(shadow.value != 0, kZRObjectFlagShadow))
            Redraw();
        return;
    }
    SetFlag(true, kZRObjectFlagShadow);
    m_shadowOffset = ZRPropertyClampTo<int8_t>(shadow.value);
}

void ZRObject::SetThreeDProperty(ZRExecContext&, uint32_t, bool on)
{
    if (ChangeFlag(on, kZRObjectFlagThreeD))
        Redraw();
}

void ZRObject::SetVisibleProperty(ZRExecContext&, uint32_t, bool on)
{
    if (!ChangeFlag(on, kZRObjectFlagVisible))
        return;
    MarkPropertyChanged(kZRPropertyVisible);
    LayerVisibilityChanged();
    if (GetOpenCount() != 0 && IsControl(this))
        Redraw();
    // Comes last because losing the focus or moving the mouse may run handlers that delete this
    // object; nothing here touches it afterwards.
    RefreshMouseFocus(true, IsControl(this));
}

void ZRObject::SetInvisibleProperty(ZRExecContext& context, uint32_t partId, bool on)
{
    SetVisibleProperty(context, partId, !on);
}

void ZRObject::SetEnabledProperty(ZRExecContext& context, uint32_t partId, bool on)
{
    SetDisabledProperty(context, partId, !on);
}

void ZRObject::SetDisabledProperty(ZRExecContext&, uint32_t partId, bool on)
{
    // A disabled control cannot keep the keyboard: its card takes the focus away first, while the
    // control is still enabled and hears the messages that go with it.
    const ZRObjectHandle self(this);
    if (on && GetState(kZRObjectStateFocused)) {
        if (auto* card = dynamic_cast<ZRCard*>(GetCard(partId)))
            card->FocusOut();
        // The focus messages may have deleted the control, so no member may be used before this
        // test.
        if (!self.IsValid())
            return;
        // Covers a control without a card, or one whose card left the focus state set.
        if (GetState(kZRObjectStateFocused))
            SetState(false, kZRObjectStateFocused);
    }
    if (ChangeFlag(on, kZRObjectFlagDisabled))
        Redraw();
}

void ZRObject::SetInkProperty(ZRExecContext&, uint32_t, uint32_t ink)
{
    if (ink == m_ink)
        return;
    m_ink = uint8_t(ink);
    Redraw();
}

void ZRObject::SetCantSelectProperty(ZRExecContext&, uint32_t, bool on)
{
    SetAuxFlag(on, kZRObjectExtraCantSelect);
    Redraw();
}

void ZRObject::SetBlendLevelProperty(ZRExecContext&, uint32_t, uint32_t level)
{
    // Blend level and opacity are opposites: level 30 stores 70, and a level above 100 stores 0,
    // fully transparent.
    uint8_t opacity = level <= 100 ? uint8_t(100 - level) : 0;
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    Redraw();
}

// --- Geometry ---

void ZRObject::SetWidthProperty(ZRExecContext&, uint32_t, bool effective, uint32_t width)
{
    ZRRectangle rect = effective ? GetEffectiveRect() : m_rect;
    // Unless the location is locked, the object keeps its centre: at x 50, going from width 100 to
    // 60 moves x by 20 to 70.
    if (!GetFlag(kZRObjectFlagLockLocation))
        rect.x = int16_t(rect.x + ((int32_t(rect.width) - int32_t(width)) >> 1));
    // A width of 0 is stored as 1, so the object keeps a rectangle that can be hit.
    rect.width = uint16_t(std::max<uint32_t>(width, 1));
    SetRectangleCore(effective, rect);
}

void ZRObject::SetHeightProperty(ZRExecContext&, uint32_t, bool effective, uint32_t height)
{
    ZRRectangle rect = effective ? GetEffectiveRect() : m_rect;
    // The same centring for the top edge; an odd difference rounds down, so 41 to 20 moves y by
    // 10.
    if (!GetFlag(kZRObjectFlagLockLocation))
        rect.y = int16_t(rect.y + ((int32_t(rect.height) - int32_t(height)) >> 1));
    rect.height = uint16_t(std::max<uint32_t>(height, 1));
    SetRectangleCore(effective, rect);
}

void ZRObject::SetRectangleProperty(ZRExecContext&, uint32_t, bool effective, const ZRRectangle& rect)
{
    SetRectangleCore(effective, rect);
}

void ZRObject::SetRectangleCore(bool effective, const ZRRectangle& rect)
{
    ZRRectangle plain = rect;
    if (effective) {
        // The margins between plain and effective rectangle are taken off the request. With a
        // plain 10,10,100,50 inside an outer 6,6,108,58, asking for 0,0,208,158 gives a plain
        // 4,4,200,150.
        ZRRectangle outer = GetEffectiveRect();
        plain.x = int16_t(plain.x + (m_rect.x - outer.x));
        plain.y = int16_t(plain.y + (m_rect.y - outer.y));
        plain.width = uint16_t(plain.width + (int32_t(m_rect.width) - int32_t(outer.width)));
        plain.height = uint16_t(plain.height + (int32_t(m_rect.height) - int32_t(outer.height)));
    }
    if (plain.x == m_rect.x && plain.y == m_rect.y && plain.width == m_rect.width && plain.height == m_rect.height)
        return;
    if (!IsControl(this)) {
        SetGeometry(plain);
        return;
    }
    // Noted before the move: the pointer is looked at again only if it came in or went out, not
    // while it stays on the same side.
    const bool wasUnder = ZRRectangleContainsPoint(m_rect, ZRmousex, ZRmousey);
    static_cast<ZRControl*>(this)->LayerSetRect(plain);
    ResizeParentGroup();
    if (ZRRectangleContainsPoint(m_rect, ZRmousex, ZRmousey) != wasUnder)
        RefreshMouseFocus(false, false);
}

void ZRObject::RefreshMouseFocus(bool dropFocus, bool resizeGroup)
{
    const ZRObjectHandle self(this);
    // The pointer's place is kept in the coordinates of the stack it is over.
    auto* stack = dynamic_cast<ZRStack*>(ZRmousestack.Get());
    // Stays null unless this object is open in the stack under the pointer; then no mouse move is
    // sent below.
    ZRCard* card = nullptr;
    if (stack != nullptr && GetOpenCount() != 0 && GetStack().Get() == stack)
        card = stack->GetCurrentCard();
    bool over = false;
    if (card != nullptr) {
        over = GetFlag(kZRObjectFlagVisible) && ZRRectangleContainsPoint(m_rect, ZRmousex, ZRmousey);
        // The control that had the pointer (this one, or one inside this group) hears it leave
        // wherever it went.
        for (ZRObject* under = ZRmousecontrol.Get(); !over && under != nullptr && IsControl(under);
             under = under->GetParent())
            over = under == this;
    }
    // Taken before FocusOut, which can close the stack, delete the card or delete this object.
    const ZRObjectHandle heldStack(stack), heldCard(card);
    if (dropFocus && GetState(kZRObjectStateFocused))
        if (auto* focusCard = dynamic_cast<ZRCard*>(GetCard(0)))
            focusCard->FocusOut();
    if (resizeGroup && self.IsValid())
        ResizeParentGroup();
    // The order of the tests matters: stack is used only once its handle proves it is still there,
    // and a card no longer shown gets no move.
    if (over && heldStack.IsValid() && heldCard.IsValid() && stack->GetCurrentCard() == card)
        card->MouseMove(ZRmousex, ZRmousey);
}

void ZRObject::SetThemeProperty(ZRExecContext&, uint32_t, uint32_t theme)
{
    // Stored first, so that the recompute sees the new theme. The fonts are forced because a theme
    // can alter them with no text attribute changed.
    m_theme = theme;
    if (RecomputeFonts(true))
        Relayout();
    Redraw();
}
