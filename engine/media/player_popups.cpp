// The rate and volume popups. Both follow the pointer through the moves they get as the menu
// owner (in their own window's coordinates), set the player's rate or loudness from a press on
// their slider or a drag of its knob, and draw themselves instead of a card.
#include "media/player_popups.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "controls/player.h"
#include "foundation/error.h"
#include "objects/card.h"
#include "objects/dispatcher.h"
#include "objects/object_handle.h"
#include "objects/stack.h"
#include "platform/key_codes.h"
#include "render/context.h"
#include "runtime/globals.h"
#include "runtime/engine_names.h"

namespace {

// The key code of Escape.
constexpr int kRateWidth = 52;
constexpr int kRateHeight = 26;
constexpr int kVolumeWidth = 26;
constexpr int kVolumeHeight = 80;
// How far above the player's bottom edge the volume popup starts.
constexpr int kVolumeRise = 107;
// The limit applies in both directions, so rates run from -3 to 3. Knob and SetFromPointer of the
// rate popup also use a literal 3 for the same limit, so all three must change together.
constexpr double kMaxRate = 3;

// The parts of the popups, numbered as the controller's own parts are.
enum Part : int32_t {
    // Zero doubles as "nothing is held" in m_grabbed and "the pointer is on no part" in the hit
    // tests.
    kPartNone = 0,
    kPartVolumeArea = 2,
    kPartVolumeWell = 3,
    kPartVolumeKnob = 4,
    kPartRateTrack = 5,
    kPartRateArea = 6,
    kPartRateKnob = 7,
    kPartVolumeLevel = 16,
};

// The last pointer position either popup was told of.
int s_mouseX = 0;
// Presses arrive without coordinates, so MouseDown and SetFromPointer work from this pair. It is
// shared by both popups and is only as fresh as the last MouseMove.
int s_mouseY = 0;

// Both handles stay empty until Ensure first makes the popup. After that the same popup is reused
// for whichever player opens it.
ZRObjectHandle s_ratePopup;
ZRObjectHandle s_volumePopup;

ZRRectangle Rect(int x, int y, int width, int height)
{
    // Sizes worked out by subtraction can go below zero. Clamping turns those into an empty
    // rectangle, where a bare cast to uint16_t would wrap -1 to 65535. The position is cast
    // without a clamp.
    return ZRRectangle{int16_t(x), int16_t(y), uint16_t(std::clamp(width, 0, 65535)),
                       uint16_t(std::clamp(height, 0, 65535))};
}

bool Contains(const ZRRectangle& rect, int x, int y)
{
    // The right and bottom edges lie outside: a rectangle at x 5 with width 42 holds 5 to 46.
    // Adding as int keeps the sum from wrapping at 16 bits.
    return x >= rect.x && x < rect.x + int(rect.width) && y >= rect.y && y < rect.y + int(rect.height);
}

void SetGrey(ZRContext& context, double level)
{
    // Levels run from 0 to 1 over 16-bit channels, so 0.85 becomes 55705. A level outside that
    // range would not fit the channel.
    const auto channel = uint16_t(std::lround(level * 65535));
    context.SetForeground(ZRColor{channel, channel, channel});
}

void SetHilite(ZRContext& context, ZRPlayer* player)
{
    // This dark blue stands in when there is no player, and it is also what GetColor starts from,
    // since its result is not looked at.
    ZRColor color{0, 0, 32896};
    if (player != nullptr)
        player->GetColor(2, &color, nullptr);
    context.SetForeground(color);
}

// The knob: a light disc in the knob's rectangle.
void DrawKnob(ZRContext& context, const ZRRectangle& knob)
{
    SetGrey(context, 0.85);
    // For a 13-pixel knob this gives lround(9.1), so 9. The disc then starts 2 pixels inside the
    // knob's left and top edges, which leaves the area that takes a press larger than the disc
    // that shows.
    const int size = int(std::lround(0.7 * knob.width));
    const int cx = knob.x + knob.width / 2, cy = knob.y + knob.height / 2;
    context.FillArc(Rect(cx - size / 2, cy - size / 2, size, size), 0, 360, false);
}

// What both popups share: a popup stack of one card that hears no messages, serving one player.
class PlayerPopup : public ZRStack {
public:
    PlayerPopup(const char* name, int width, int height, int32_t grabbed)
        : m_width(width),
          m_height(height),
          m_grabbed(grabbed)
    {
        SetNameFromCString(name);
        SetState(true, kZRObjectStateInternal);
    }

    // Must succeed before the popup is used. Ensure calls it ahead of listing the popup, so that a
    // popup without a card can simply be deleted.
    bool Prepare()
    {
        if (!EnsureCard())
            return false;
        GetCards()->SetState(true, kZRObjectStateInternal);
        return true;
    }

    // The static cast holds because OpenFor is the one place that assigns m_owner, and it takes a
    // ZRPlayer. Callers still have to check for null.
    ZRPlayer* GetOwner() const { return static_cast<ZRPlayer*>(m_owner.Get()); }

    // Opens for the player at the rectangle (its stack's coordinates).
    void OpenFor(ZRPlayer* player, const ZRRectangle& place)
    {
        m_owner.Assign(player);
        ZRRectangle at = place;
        // The place is relative to the player's stack, while the popup opens as a stack of its
        // own, so the stack's origin is added. The sum is clamped because two 16-bit coordinates
        // can add up to more than 16 bits hold.
        if (auto* stack = dynamic_cast<ZRStack*>(player->GetStack().Get())) {
            at.x = int16_t(std::clamp(at.x + stack->GetRect().x, -32768, 32767));
            at.y = int16_t(std::clamp(at.y + stack->GetRect().y, -32768, 32767));
        }
        // An open popup is closed before it takes the pointer again. Close gives up menu
        // ownership, so doing this after SetMenuOwner would leave the reopened popup without
        // pointer moves.
        if (IsOpenInWindow())
            Close();
        if (ZRdispatcher != nullptr)
            ZRdispatcher->SetMenuOwner(this);
        if (!OpenWithMode(at, kZRStackModePopup, nullptr, 1, 0)) {
            // Nothing shows, so nothing may keep the pointer.
            if (ZRdispatcher != nullptr && ZRdispatcher->GetMenuOwner() == this)
                ZRdispatcher->ClearMenuOwner();
        }
    }

    void Close() override
    {
        // A drag cut short by the close ends with it: the knob is no longer held when the popup
        // opens again, before any press.
        if (m_grabbed == GrabbedPart())
            m_grabbed = kPartNone;
        // The base is called by name because this override replaces it. Menu ownership is given up
        // only if this popup still holds it, so another owner is left alone.
        ZRStack::Close();
        if (ZRdispatcher != nullptr && ZRdispatcher->GetMenuOwner() == this)
            ZRdispatcher->ClearMenuOwner();
        // The owner stays assigned after the close, so this can still reach it. The redraw is
        // needed only when HideVolumeHilite reports true.
        if (ZRPlayer* owner = GetOwner(); owner != nullptr && owner->HideVolumeHilite())
            owner->Redraw();
    }

    bool KeyDown(ZRStringRef, uint32_t key) override
    {
        // Other keys are reported as not handled. Escape closes the popup but keeps the value set
        // so far, since nothing here remembers an earlier one.
        if (key != kZRKeyEscape)
            return false;
        Close();
        return true;
    }

    bool MouseMove(int16_t x, int16_t y) override
    {
        s_mouseX = x;
        s_mouseY = y;
        // Moves change the value only during a drag. With m_grabbed at 0 or -1 they just record
        // the position for the next press.
        if (m_grabbed == GrabbedPart())
            SetFromPointer();
        return true;
    }

    bool MouseDown(uint16_t) override
    {
        // As menu owner the popup also gets presses made over other stacks. The stored position
        // means nothing for those, so they close the popup before any hit test.
        if (!ZRmousestack.Refers(this)) {
            Close();
            return true;
        }
        // A press on the knob only starts a drag, and the value first changes on the next move. A
        // press on another part sets the value at once but starts no drag, so later moves leave it
        // alone.
        const int32_t part = HitTest(s_mouseX, s_mouseY);
        if (part == GrabbedPart()) {
            m_grabbed = part;
        } else if (part != kPartNone) {
            SetFromPointer();
        } else if (ClosesOutside()) {
            Close();
        }
        return true;
    }
    // The second press of a quick pair counts as a press of its own, so fast clicks on the slider
    // each take effect.
    bool MouseDoubleDown(uint16_t button) override { return MouseDown(button); }
    bool MouseDoubleUp(uint16_t button) override { return MouseUp(button, false); }

    void RenderCard(ZRContext& context, const ZRRectangle& dirty) override
    {
        // The clip to the dirty rectangle must not outlast this call, so it is set between Save
        // and Restore.
        context.Save();
        context.ClipToRect(dirty);
        DrawContent(context);
        context.Restore();
    }

protected:
    ZRRectangle Content() const { return Rect(0, 0, m_width, m_height); }
    // The part a drag holds, and whether a press outside the parts closes the popup.
    virtual int32_t GrabbedPart() const = 0;
    // Asked only when the hit test finds no part at all. The press counts as handled whichever
    // answer comes back.
    virtual bool ClosesOutside() const = 0;
    // Takes the popup's own coordinates and tests the knob first, because the knob overlaps the
    // slider and would otherwise never be grabbed there.
    virtual int32_t HitTest(int x, int y) const = 0;
    // Sets the player's value from the pointer.
    virtual void SetFromPointer() = 0;
    virtual void DrawContent(ZRContext& context) = 0;

    // Neither popup stores the value it shows: the knob is placed from the player on each draw.
    // Both the player and the popup therefore have to be redrawn after a change.
    void Changed()
    {
        if (ZRPlayer* owner = GetOwner())
            owner->Redraw();
        RedrawAll();
    }

    int m_width;
    int m_height;
    // Equals GrabbedPart() during a drag and 0 when nothing is held. The rate popup also starts at
    // -1, which matches no part, until its first release.
    int32_t m_grabbed;
    ZRObjectHandle m_owner;
};

class RatePopup final : public PlayerPopup {
public:
    // A new popup starts as if the knob were held, so the release that opened it says nothing.
    RatePopup() : PlayerPopup("Player Rate", kRateWidth, kRateHeight, -1) {}

    bool MouseUp(uint16_t, bool) override
    {
        // Read before the reset below, which would wipe out the -1 that marks the opening release.
        // Later releases send one message each, however many moves the drag had.
        const bool tell = m_grabbed != -1;
        m_grabbed = 0;
        if (ZRPlayer* owner = GetOwner(); tell && owner != nullptr)
            owner->Timer(ZREngineName<"playRateChanged">(), nullptr);
        return true;
    }

    ZRRectangle Track() const
    {
        const ZRRectangle c = Content();
        // In the 52 by 26 popup this is x 5, y 10, width 42, height 6.
        return Rect(c.x + 5, c.y + 10, int(c.width) - 10, int(c.height) - 20);
    }
    ZRRectangle Knob() const
    {
        const ZRRectangle t = Track();
        const int h = m_height;
        const ZRPlayer* owner = GetOwner();
        // Without a player the rate counts as 0, which centres the knob. The clamp keeps the knob
        // on the track if the player's rate lies beyond the limit.
        const double rate = std::clamp(owner != nullptr ? owner->GetPlayRate() : 0.0, -kMaxRate, kMaxRate);
        // The knob's travel to each side is 42 / 2 - 26 / 8, so 18 pixels. Rate 1 gives an offset
        // of 6 and a left edge at 26; rates -3 and 3 put that edge at 2 and 38.
        const int offset = int((double(int(t.width) / 2 - h / 8) * rate) / 3);
        return Rect(t.x + int(t.width) / 2 - h / 4 + offset, h / 4, h / 2, h / 2);
    }

protected:
    int32_t GrabbedPart() const override { return kPartRateKnob; }
    bool ClosesOutside() const override { return false; }
    int32_t HitTest(int x, int y) const override
    {
        if (Contains(Knob(), x, y))
            return kPartRateKnob;
        if (Contains(Track(), x, y))
            return kPartRateTrack;
        return Contains(Content(), x, y) ? kPartRateArea : kPartNone;
    }
    void SetFromPointer() override
    {
        ZRPlayer* owner = GetOwner();
        if (owner == nullptr)
            return;
        const ZRRectangle c = Content();
        // Pointer x 26 is the middle of the track and means rate 0. Each 7 pixels are worth 1, so
        // x 33 gives 1 and x 47 gives 3; a drag past either end is clamped below.
        const double rate = double(s_mouseX - (int(c.width) - 10) / 2 - (c.x + 5)) * 3 / double(int(c.width) / 2 - 5);
        owner->SetPlayRateProperty(std::clamp(rate, -kMaxRate, kMaxRate));
        Changed();
    }
    void DrawContent(ZRContext& context) override
    {
        const ZRRectangle c = Content();
        // Painted from back to front: the background in the player's hilite colour, the black
        // track, the grey line inside it, and the knob last so that it covers them.
        SetHilite(context, GetOwner());
        context.FillRect(c, false);
        const ZRRectangle t = Track();
        context.SetForeground(ZRColor{0, 0, 0});
        context.FillRoundRect(t, 30, false);
        SetGrey(context, 0.21960784);
        context.FillRoundRect(Rect(c.x + 6, c.y + int(c.height) - 12, int(c.width) - 12, 2), 10, false);
        DrawKnob(context, Knob());
    }
};

class VolumePopup final : public PlayerPopup {
public:
    VolumePopup() : PlayerPopup("Player Volume", kVolumeWidth, kVolumeHeight, 0) {}

    bool MouseUp(uint16_t, bool) override
    {
        // The loudness was already set by the press or the moves, so the release only ends the
        // drag and sends nothing.
        m_grabbed = 0;
        return true;
    }

    ZRRectangle Well() const
    {
        const ZRRectangle c = Content();
        // The same gap is used on all four sides to centre a 5-pixel well. With a width of 26 it
        // is 10, so the well is at 10, 10 and measures 5 by 60.
        const int g = (int(c.width) - 5) / 2;
        return Rect(c.x + g, c.y + g, 5, int(c.height) - 2 * g);
    }
    ZRRectangle Knob() const
    {
        const ZRRectangle c = Content(), w = Well();
        const ZRPlayer* owner = GetOwner();
        const int loudness = owner != nullptr ? owner->GetLoudness() : 0;
        const int half = int(c.width) / 2;
        // The knob is 13 pixels square and travels 60 - 13, so 47 pixels, upward as loudness
        // grows. Its top is at 57 for loudness 0, at 34 for 50 and at 10 for 100.
        return Rect(c.x + int(c.width) / 4, w.y + int(w.height) - loudness * (int(w.height) - half) / 100 - half, half,
                    half);
    }
    ZRRectangle Level() const
    {
        const ZRRectangle w = Well(), k = Knob();
        return Rect(w.x, k.y + 2, w.width, w.y + int(w.height) - k.y - 4);
    }

protected:
    int32_t GrabbedPart() const override { return kPartVolumeKnob; }
    bool ClosesOutside() const override { return true; }
    int32_t HitTest(int x, int y) const override
    {
        if (Contains(Knob(), x, y))
            return kPartVolumeKnob;
        if (Contains(Well(), x, y))
            return kPartVolumeWell;
        return Contains(Content(), x, y) ? kPartVolumeArea : kPartNone;
    }
    void SetFromPointer() override
    {
        ZRPlayer* owner = GetOwner();
        if (owner == nullptr)
            return;
        const ZRRectangle w = Well();
        // Measured up from the well's bottom edge at y 70, so y 40 gives 30 * 100 / 60, which is
        // 50. Above or below the well the result leaves 0 to 100, and the signed value has to be
        // clamped before the cast.
        const int loudness = (w.y + int(w.height) - s_mouseY) * 100 / int(w.height);
        owner->SetLoudnessProperty(uint32_t(std::clamp(loudness, 0, 100)));
        Changed();
    }
    void DrawContent(ZRContext& context) override
    {
        context.SetForeground(ZRColor{8738, 8738, 8738});
        context.FillRect(Content(), false);
        const ZRRectangle w = Well(), k = Knob();
        context.SetForeground(ZRColor{0, 0, 0});
        context.FillRoundRect(w, 30, false);
        SetGrey(context, 0.21960784);
        context.FillRoundRect(Rect(w.x + 3, w.y + 1, 2, int(w.height) - 2), 10, false);
        SetHilite(context, GetOwner());
        // The filled part runs from just under the knob's top to 2 pixels above the well's bottom.
        // At loudness 50 it starts at y 36 and is 32 high; the knob is drawn afterwards to cover
        // its upper end.
        context.FillRoundRect(Rect(w.x + 1, k.y + 2, int(w.width) - 2, w.y + int(w.height) - k.y - 4), 30, false);
        DrawKnob(context, k);
    }
};

// The popup in the handle, made and listed among the engine's stacks on first use.
template <typename Popup>
Popup* Ensure(ZRObjectHandle& handle)
{
    // The cast also gives null for an empty handle, so the first call falls through to making the
    // popup.
    if (auto* popup = dynamic_cast<Popup*>(handle.Get()))
        return popup;
    auto* popup = new (std::nothrow) Popup();
    if (popup == nullptr) {
        ZRErrorReset();
        return nullptr;
    }
    // On failure the popup is not yet in the dispatcher's list or in the handle, so deleting it
    // leaves nothing pointing at it. The next call tries again.
    if (!popup->Prepare()) {
        ZRErrorReset();
        delete popup;
        return nullptr;
    }
    if (ZRdispatcher != nullptr) {
        popup->SetParent(ZRdispatcher);
        ZRdispatcher->AddEngineStack(popup);
    }
    handle.Assign(popup);
    return popup;
}

// The player's rectangle inside its border.
ZRRectangle Inner(ZRPlayer* player)
{
    ZRRectangle rect = player->GetRect();
    // The width is taken off only when the border is shown, since a player may have a border width
    // set with the border turned off.
    if (player->GetFlag(kZRObjectFlagShowBorder))
        rect = ZRRectangleInset(rect, player->GetBorderWidth());
    return rect;
}

}  // namespace

void ZRPlayerOpenVolumePopup(ZRPlayer* player)
{
    VolumePopup* popup = Ensure<VolumePopup>(s_volumePopup);
    if (popup == nullptr)
        return;
    const ZRRectangle b = Inner(player);
    // The popup is 80 high and starts 107 above the inner bottom edge, which leaves 27 pixels free
    // beneath it. It lines up with the inner left edge.
    popup->OpenFor(player, Rect(b.x, b.y + int(b.height) - kVolumeRise, kVolumeWidth, kVolumeHeight));
}

void ZRPlayerOpenRatePopup(ZRPlayer* player)
{
    RatePopup* popup = Ensure<RatePopup>(s_ratePopup);
    if (popup == nullptr)
        return;
    const ZRRectangle b = Inner(player);
    // Sits in the inner bottom right corner: for an inner rectangle at 0, 0 of 300 by 200 it opens
    // at 248, 174.
    popup->OpenFor(player,
                   Rect(b.x + int(b.width) - kRateWidth, b.y + int(b.height) - kRateHeight, kRateWidth, kRateHeight));
}

ZRStack* ZRPlayerGetVolumePopup()
{
    // Null until the popup has been opened once. Asking does not create it, and a popup that is
    // returned may be closed.
    return dynamic_cast<ZRStack*>(s_volumePopup.Get());
}

ZRStack* ZRPlayerGetRatePopup()
{
    return dynamic_cast<ZRStack*>(s_ratePopup.Get());
}

void ZRPlayerCloseVolumePopupOf(ZRPlayer* player)
{
    auto* popup = dynamic_cast<VolumePopup*>(s_volumePopup.Get());
    // The popup remembers its last player after closing, so matching the owner is not enough and
    // it must also be open. A popup serving another player is left open.
    if (popup != nullptr && popup->GetOwner() == player && popup->IsOpenInWindow())
        popup->Close();
}
