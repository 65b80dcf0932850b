// The player's controller bar: the rectangles of its parts, which part a point hits, how it is
// drawn, and the player's own drawing (the movie's frame when it is drawn through the engine,
// the bar and the border).
#include <algorithm>
#include <cmath>

#include "controls/player.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "graphics/image.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_graphics.h"
#include "media/platform_player.h"
#include "media/player_popups.h"
#include "objects/stack.h"
#include "platform/key_codes.h"
#include "render/context.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

// Height of the bar and side of its square buttons. The literals 52, 78, 104 and 156 further down
// are two, three, four and six times this, so they have to change with it.
constexpr int kBar = 26;
constexpr int kHeadWidth = 13;
constexpr uint32_t kSlotFore = 0;
constexpr uint32_t kSlotBack = 1;
constexpr uint32_t kSlotHilite = 2;
constexpr uint16_t kLookMotif = 2;

// A negative width or height becomes 0, so callers may subtract margins freely; a plain cast would
// turn -4 into 65532. x and y are narrowed without a clamp and must already fit 16 bits.
ZRRectangle Rect(int x, int y, int width, int height)
{
    return ZRRectangle{int16_t(x), int16_t(y), uint16_t(std::clamp(width, 0, 65535)),
                       uint16_t(std::clamp(height, 0, 65535))};
}

constexpr ZRRectangle kEmpty{0, 0, 0, 0};

// The right and bottom edges are outside: a part at x 26 that is 26 wide holds 26 to 51. An empty
// rectangle holds no point, so a part the bar has no room for is never hit.
bool Contains(const ZRRectangle& rect, int x, int y)
{
    return rect.width != 0 && rect.height != 0 && x >= rect.x && x < rect.x + int(rect.width) && y >= rect.y &&
           y < rect.y + int(rect.height);
}

// (well width - 13) x time / duration, 0 when there is no duration.
int Offset(int wellWidth, uint64_t time, uint64_t duration)
{
    // Guards the division below.
    if (duration == 0)
        return 0;
    // A well 196 wide leaves 183 pixels of travel, so a quarter of the duration gives 45. The
    // product needs 64 bits: one hour is 36,000,000,000 units. A time past the end counts as the
    // end.
    return int(int64_t(wellWidth - kHeadWidth) * int64_t(std::min(time, duration)) / int64_t(duration));
}

}  // namespace

// The strip is the bottom 26 pixels inside the border: a borderless player at {10, 20, 300, 200}
// has it at {10, 194, 300, 26}.
ZRRectangle ZRPlayer::GetControllerStrip() const
{
    ZRRectangle rect = GetRect();
    if (GetFlag(kZRObjectFlagShowBorder))
        rect = ZRRectangleInset(rect, GetBorderWidth());
    return Rect(rect.x, rect.y + int(rect.height) - kBar, rect.width, kBar);
}

// Drawing, hit testing and dragging all take their geometry from here, so they agree. On a strip
// 300 wide the volume button starts at 0, play at 26, the well at 52 (196 wide), scrub back at 248
// and scrub forward at 274.
ZRRectangle ZRPlayer::GetPartRect(const ZRRectangle& strip, uint32_t part) const
{
    const int x = strip.x, y = strip.y, w = strip.width;
    const uint64_t duration = uint64_t(GetDuration());
    const auto well = [&] {
        // Narrower than three buttons, the strip has no time line; the empty rectangle makes the
        // callers that divide by the well's width leave early.
        if (w < 78)
            return kEmpty;
        // The limit has to match the 156 of the scrub buttons: from there on the well gives up 52
        // pixels to them. A strip of 155 has a well of 103, one of 156 a well of 52.
        return Rect(x + 52, y, w > 155 ? w - 104 : w - 52, kBar);
    };
    // The volume area is 78 high and stands on top of the bar; 10 pixels off both ends leave a
    // well of 58, from y - 68 to y - 10.
    const auto volumeWell = [&] { return Rect(x + 10, y - 78 + 10, 6, 58); };
    const auto thumb = [&] {
        const ZRRectangle v = volumeWell();
        // The thumb travels 45 pixels (58 - 13). Its top is at y - 23 for loudness 0, y - 45 for
        // 50 and y - 68 for 100.
        return Rect(x + 6, v.y + int(v.height) - (int(v.height) - 13) * m_loudness / 100 - 13, 13, 13);
    };
    switch (part) {
    case kZRPlayerPartVolumeButton:
        return Rect(x, y, kBar, kBar);
    case kZRPlayerPartVolumeArea:
        return Rect(x, y - 78, kBar, 78);
    case kZRPlayerPartVolumeWell:
        return volumeWell();
    case kZRPlayerPartVolumeThumb:
        return thumb();
    case kZRPlayerPartPlay:
        return Rect(x + kBar, y, kBar, kBar);
    case kZRPlayerPartScrubBack:
        return w >= 156 ? Rect(x + w - 52, y, kBar, kBar) : kEmpty;
    case kZRPlayerPartScrubForward:
        return w >= 156 ? Rect(x + w - 26, y, kBar, kBar) : kEmpty;
    case kZRPlayerPartPlayHead: {
        if (m_platform == nullptr)
            return kEmpty;
        // On a strip without a well this rectangle is empty, so the head gets a height of 0 and
        // cannot be hit.
        const ZRRectangle W = well();
        const uint64_t now = GetMovieTime(kZRPlatformPlayerPropertyCurrentTime);
        // The head stands two pixels to the right of a selection mark for the same time.
        return Rect(W.x + Offset(W.width, now, duration) + 2, W.y, kHeadWidth, W.height);
    }
    case kZRPlayerPartWell:
        return well();
    case kZRPlayerPartSelectionStart:
    case kZRPlayerPartSelectionEnd: {
        const ZRRectangle W = well();
        const bool start = part == kZRPlayerPartSelectionStart;
        const uint64_t time = start ? m_startTime : m_endTime;
        // Without a duration Offset would put both marks at 0; the start mark goes to the left end
        // and the end mark to the right end instead.
        const int offset = duration == 0 ? (start ? 0 : int(W.width) - kHeadWidth) : Offset(W.width, time, duration);
        return Rect(W.x + offset, W.y, kHeadWidth, W.height);
    }
    case kZRPlayerPartSelection: {
        const ZRRectangle W = well();
        const int s = duration == 0 ? 0 : Offset(W.width, m_startTime, duration);
        const int e = duration == 0 ? int(W.width) - kHeadWidth : Offset(W.width, m_endTime, duration);
        // Adding 6, half a mark's width, makes the range run between the middles of the two marks.
        // In a well of 196 a selection from 25% to 75% has offsets 45 and 137, so it is 92 wide.
        return Rect(W.x + 6 + s, W.y, e - s, W.height);
    }
    case kZRPlayerPartVolumeLevel: {
        const ZRRectangle v = volumeWell();
        const int top = thumb().y;
        return Rect(v.x, top + 2, 6, v.y + int(v.height) - top);
    }
    case kZRPlayerPartPlayed: {
        const ZRRectangle W = well();
        uint64_t lo = 0, hi = duration;
        // While a selection shows, progress is measured from its start and stops at its end.
        // DrawController makes the same test before it paints the range, so the two have to stay
        // alike.
        if (GetFlag(kZRPlayerFlagShowSelection) && m_startTime != m_endTime && m_startTime != kZRPlayerNoTime) {
            lo = m_startTime;
            hi = m_endTime;
        }
        uint64_t p = GetMovieTime(kZRPlatformPlayerPropertyCurrentTime);
        if (p == 0)
            p = lo;
        // std::clamp needs its lower bound not to exceed the upper one, and the end may lie before
        // the start; the max keeps the call defined.
        p = std::clamp(p, lo, std::max(lo, hi));
        if (duration == 0)
            return Rect(W.x + 6, W.y, 0, W.height);
        // The width comes from the time since lo. With a duration of 100, a selection from 20 to
        // 60 and the position at 50, a well of 196 gives an offset of 36 and a width of 54.
        return Rect(W.x + 6 + Offset(W.width, lo, duration), W.y,
                    int(int64_t(int(W.width) - kHeadWidth) * int64_t(p - lo) / int64_t(duration)), W.height);
    }
    case kZRPlayerPartLoaded: {
        const ZRRectangle W = well();
        return Rect(W.x + 6, W.y, Offset(W.width, GetMovieTime(kZRPlatformPlayerPropertyLoadedTime), duration),
                    W.height);
    }
    default:
        return kEmpty;
    }
}

// Answers with the first part in a fixed order that holds the point, since parts overlap: the play
// head and the marks lie inside the well, the thumb and its well inside the volume area.
uint32_t ZRPlayer::HitTestController(int16_t x, int16_t y) const
{
    const ZRRectangle strip = GetControllerStrip();
    const ZRRectangle head = GetPartRect(strip, kZRPlayerPartPlayHead);
    // The head comes before the marks in the list below and would hide a mark under it. So where
    // both lie under the point, the head wins just on its drawn knob and the mark gets the rest.
    // With both marks there, the start is taken, so the end cannot be picked until they part.
    if (Contains(head, x, y)) {
        for (uint32_t mark : {kZRPlayerPartSelectionStart, kZRPlayerPartSelectionEnd})
            if (Contains(GetPartRect(strip, mark), x, y))
                return Contains(Rect(head.x, head.y + 7, 8, 11), x, y) ? uint32_t(kZRPlayerPartPlayHead) : mark;
    }
    for (uint32_t part :
         {kZRPlayerPartPlay, kZRPlayerPartVolumeButton, kZRPlayerPartScrubBack, kZRPlayerPartScrubForward,
          kZRPlayerPartPlayHead, kZRPlayerPartSelectionStart, kZRPlayerPartSelectionEnd, kZRPlayerPartWell,
          kZRPlayerPartVolumeThumb, kZRPlayerPartVolumeWell, kZRPlayerPartVolumeArea}) {
        // The volume parts lie above the bar and exist only while the volume popup shows.
        if ((part == kZRPlayerPartVolumeThumb || part == kZRPlayerPartVolumeWell || part == kZRPlayerPartVolumeArea) &&
            (m_controllerFlags & kZRPlayerControllerVolumeShown) == 0)
            continue;
        if (Contains(GetPartRect(strip, part), x, y))
            return part;
    }
    return kZRPlayerPartNone;
}

namespace {

// level runs from 0 (black) to 1 (white): 0.85 becomes 55705 in all three channels.
void SetGrey(ZRContext& context, double level)
{
    const auto channel = uint16_t(std::lround(level * 65535));
    context.SetForeground(ZRColor{channel, channel, channel});
}

// A polygon given in fractions of the part's rectangle.
void FillShape(ZRContext& context, const ZRRectangle& part, std::initializer_list<std::pair<double, double>> points)
{
    // Room for eight corners, which is not checked; a shape with more points needs a larger array.
    // The longest one drawn here has six.
    ZRPoint corners[8];
    uint16_t count = 0;
    for (const auto& [fx, fy] : points)
        corners[count++] =
            ZRPoint{int16_t(std::lround(part.x + fx * part.width)), int16_t(std::lround(part.y + fy * part.height))};
    context.FillPolygon(corners, count);
}

// Like FillShape, in fractions of the part, but the corner and the size are rounded separately: in
// a 26-pixel button at 0, a bar of {0.3, 0.3, 0.15, 0.4} is 4 by 10 pixels at 8, 8.
void FillBar(ZRContext& context, const ZRRectangle& part, double fx, double fy, double fw, double fh)
{
    context.FillRect(Rect(int(std::lround(part.x + fx * part.width)), int(std::lround(part.y + fy * part.height)),
                          int(std::lround(fw * part.width)), int(std::lround(fh * part.height))),
                     false);
}

}  // namespace

// Sets the foreground to the player's own colour for the slot, or else to black for the fore slot,
// white for the back slot and dark blue for the highlight.
void ZRPlayer::SetSlotColor(ZRContext& context, uint32_t slot) const
{
    ZRColor color;
    if (GetColor(slot, &color, nullptr))
        context.SetForeground(color);
    else if (slot == kSlotFore)
        context.SetForeground(ZRColor{0, 0, 0});
    else if (slot == kSlotBack)
        context.SetForeground(ZRColor{65535, 65535, 65535});
    else
        context.SetForeground(ZRColor{0, 0, 32896});
}

// Paints back to front: background, buttons and groove, the selected range, then the played part
// over it, the marks, and the knob last. Moving a step changes what covers what.
void ZRPlayer::DrawController(ZRContext& context)
{
    const ZRRectangle strip = GetControllerStrip();
    const int x = strip.x, y = strip.y, w = strip.width;
    // Paired with the Restore at the end, so that the clip, colours and line width set here do not
    // reach the border that Draw paints next.
    context.Save();
    // The background starts one pixel above and to the left of the strip and ends flush with its
    // right and bottom edges.
    context.ClipToRect(Rect(x - 1, y - 1, w + 1, 27));
    context.SetForeground(ZRColor{8738, 8738, 8738});
    context.FillRect(Rect(x - 1, y - 1, w + 1, 27), false);

    const ZRRectangle volume = GetPartRect(strip, kZRPlayerPartVolumeButton);
    if ((m_controllerFlags & kZRPlayerControllerVolumeShown) != 0) {
        SetSlotColor(context, kSlotHilite);
        context.FillRect(volume, false);
    }
    SetSlotColor(context, kSlotBack);
    FillShape(context, volume, {{0.28, 0.4}, {0.28, 0.6}, {0.4, 0.6}, {0.5, 0.7}, {0.5, 0.3}, {0.4, 0.4}});
    // A bar of 26 gives 26 / 20 = 1; the max keeps the line from vanishing in a button less than
    // 20 high.
    context.SetLineAttributes(uint16_t(std::max(1, int(volume.height) / 20)), 0, 0, 0);
    const auto line = [&](double fx, double top, double bottom) {
        context.DrawLine(int16_t(std::lround(volume.x + fx * volume.width)),
                         int16_t(std::lround(volume.y + top * volume.height)),
                         int16_t(std::lround(volume.x + fx * volume.width)),
                         int16_t(std::lround(volume.y + bottom * volume.height)));
    };
    // One wave beside the speaker from loudness 31, two from 61 and three from 96; at 30 or less
    // there is none.
    if (m_loudness > 30)
        line(0.6, 0.4, 0.6);
    if (m_loudness > 60)
        line(0.7, 0.35, 0.65);
    if (m_loudness >= 96)
        line(0.8, 0.3, 0.7);

    const ZRRectangle play = GetPartRect(strip, kZRPlayerPartPlay);
    // The button shows what a press would do: two bars to pause while the movie plays, a triangle
    // to play otherwise.
    if (IsPlaying()) {
        FillBar(context, play, 0.3, 0.3, 0.15, 0.4);
        FillBar(context, play, 0.55, 0.3, 0.15, 0.4);
    } else {
        FillShape(context, play, {{0.35, 0.3}, {0.35, 0.7}, {0.68, 0.5}});
    }

    const ZRRectangle well = GetPartRect(strip, kZRPlayerPartWell);
    // A strip less than 78 wide has no time line, so the groove and the loaded part are left out.
    if (well.width != 0) {
        context.SetForeground(ZRColor{0, 0, 0});
        context.FillRoundRect(Rect(well.x + 4, well.y + 10, int(well.width) - 10, 5), 10, false);
        SetGrey(context, 0.21960784);
        context.FillRoundRect(Rect(well.x + 5, well.y + 13, int(well.width) - 12, 2), 10, false);
        const ZRRectangle loaded = GetPartRect(strip, kZRPlayerPartLoaded);
        SetGrey(context, 0.24124514);
        context.FillRoundRect(Rect(loaded.x - 1, loaded.y + 11, loaded.width, 3), 30, false);
    }
    const bool selection =
        GetFlag(kZRPlayerFlagShowSelection) && m_startTime != m_endTime && m_startTime != kZRPlayerNoTime;
    if (selection && well.width != 0) {
        const ZRRectangle range = GetPartRect(strip, kZRPlayerPartSelection);
        SetSlotColor(context, kSlotFore);
        context.FillRect(Rect(range.x, range.y + 11, range.width, 3), false);
    }
    const ZRRectangle forward = GetPartRect(strip, kZRPlayerPartScrubForward);
    const ZRRectangle back = GetPartRect(strip, kZRPlayerPartScrubBack);
    // Testing one scrub button is enough, as both exist from the same strip width of 156 on.
    if (forward.width != 0) {
        if ((m_controllerFlags & kZRPlayerControllerScrubForward) != 0) {
            SetSlotColor(context, kSlotHilite);
            context.FillRect(forward, false);
        }
        SetSlotColor(context, kSlotBack);
        FillBar(context, forward, 0.3, 0.3, 0.15, 0.4);
        FillShape(context, forward, {{0.55, 0.3}, {0.55, 0.7}, {0.75, 0.5}});
        if ((m_controllerFlags & kZRPlayerControllerScrubBack) != 0) {
            SetSlotColor(context, kSlotHilite);
            context.FillRect(back, false);
        }
        SetSlotColor(context, kSlotBack);
        FillShape(context, back, {{0.2, 0.5}, {0.4, 0.3}, {0.4, 0.7}});
        FillBar(context, back, 0.5, 0.3, 0.15, 0.4);
    }
    // Comes after the selected range, so within a selection the highlight covers what has already
    // played and the fore colour is left on the rest.
    if (well.width != 0) {
        const ZRRectangle played = GetPartRect(strip, kZRPlayerPartPlayed);
        SetSlotColor(context, kSlotHilite);
        context.FillRoundRect(Rect(played.x - 1, played.y + 11, played.width, 3), 30, false);
        if (selection) {
            SetSlotColor(context, kSlotBack);
            for (uint32_t mark : {kZRPlayerPartSelectionStart, kZRPlayerPartSelectionEnd}) {
                const ZRRectangle m = GetPartRect(strip, mark);
                FillShape(context, m, {{0.3, 0.05}, {0.7, 0.05}, {0.7, 0.1}, {0.5, 0.25}, {0.3, 0.1}});
                FillShape(context, m, {{0.3, 0.93}, {0.7, 0.93}, {0.7, 0.88}, {0.5, 0.73}, {0.3, 0.88}});
            }
        }
        const ZRRectangle head = GetPartRect(strip, kZRPlayerPartPlayHead);
        // The head has no width when there is no platform player, and then no knob is drawn.
        if (head.width != 0) {
            // The knob: a light disc centred on {head x, head y + 7, 8, 11}.
            SetGrey(context, 0.85);
            context.FillArc(Rect(head.x + 4 - 5, head.y + 12 - 5, 10, 10), 0, 360, false);
        }
    }
    context.Restore();
}

void ZRPlayer::Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite)
{
    // An isolated drawing opens no layer here and so must not end one below. For a sprite the
    // layer is opened, but ink and opacity are left as the caller set them.
    if (!isolated) {
        if (!sprite) {
            context.SetInk(ZRInk(GetInk()));
            // Turns percent into 0 to 255, rounding down: 50 becomes 127.
            context.SetOpacity(uint8_t(uint32_t(GetOpacity()) * 255 / 100));
        }
        // The layer is larger than the player by the focus border, which would otherwise be cut
        // off. When no layer is begun, the return also skips EndLayer.
        if (!BeginDrawingLayer(context, false, ZRRectangleInset(GetRect(), -int16_t(GetFocusBorderWidth())), dirty))
            return;
    }
    if (ZRlookandfeel == kLookMotif && GetState(kZRObjectStateFocused))
        DrawFocusBorder(context, dirty);
    ZRRectangle area = GetRect();
    // The bar's height comes off before the border inset, so the picture ends where the strip
    // begins. The max matters because the height is unsigned: a player 20 high would otherwise
    // wrap to 65530.
    if (GetFlag(kZRPlayerFlagShowController))
        area.height = uint16_t(std::max(0, int(area.height) - kBar));
    if (GetFlag(kZRObjectFlagShowBorder))
        area = ZRRectangleInset(area, GetBorderWidth());
    // Pictures always come through the engine here: no native view shows them.
    if (m_platform != nullptr && IsPrepared() && (GetMediaTypes() & kZRPlatformPlayerMediaTypeVideo) != 0 &&
        area.width != 0 && area.height != 0) {
        ZRImageBitmap* bitmap = nullptr;
        ZRGImageRef image = nullptr;
        // The bitmap belongs to the platform player until UnlockBitmap. The image made without a
        // copy reads those very pixels, so it has to be drawn and released before the unlock.
        if (m_platform->LockBitmap(area.width, area.height, &bitmap)) {
            ZRGRaster raster;
            ZRImageBitmapGetRaster(bitmap, true, &raster);
            // A printed card keeps the frame until its page is made, past the unlock: its own copy.
            const bool made = context.GetType() == kZRContextTypePrint
                                  ? ZRGImageCreateWithRasterMutableCopy(&raster, &image)
                                  : ZRGImageCreateWithRasterNoCopy(&raster, &image);
            if (made) {
                ZRImageDrawInfo info{};
                info.filter = kZRGImageFilterNone;
                info.image = image;
                context.DrawImage(info, 0, 0, area.width, area.height, area.x, area.y);
                ZRGImageRelease(image);
            }
            m_platform->UnlockBitmap(bitmap);
        }
        // The image has been released by now; its pointer just tells whether a frame was drawn. If
        // the lock or the image failed, the area turns black. A movie without video does not come
        // here and leaves the area unpainted.
        if (image == nullptr) {
            context.SetForeground(ZRColor{0, 0, 0});
            context.FillRect(area, false);
        }
    }
    if (GetFlag(kZRPlayerFlagShowController))
        DrawController(context);
    if (GetFlag(kZRObjectFlagShowBorder)) {
        if (GetFlag(kZRObjectFlagThreeD))
            Draw3DBorder(context, GetRect(), 2, GetBorderWidth());
        else
            DrawBorder(context, GetRect(), GetBorderWidth());
    }
    // Closes the layer begun at the top, after the picture, bar and border have gone into it.
    if (!isolated)
        context.EndLayer();
}

// --- Presses on the bar.

namespace {

constexpr uint32_t kToolBrowse = 1;
constexpr uint32_t kToolPointer = 16;
constexpr uint32_t kToolPlayer = 22;
constexpr uint16_t kShiftKey = 1;
constexpr uint16_t kControlKey = 2;
constexpr uint16_t kAltKey = 4;
// The rate of a held scrub button, in both directions: twice the ordinary speed.
constexpr double kScrubRate = 2.0;

}  // namespace

// Puts the highlight out and answers whether it was lit. It does not redraw; that is left to the
// caller.
bool ZRPlayer::HideVolumeHilite()
{
    const bool shown = (m_controllerFlags & kZRPlayerControllerVolumeShown) != 0;
    m_controllerFlags &= uint8_t(~kZRPlayerControllerVolumeShown);
    return shown;
}

// A player in the internal state takes presses as under the browse tool, whatever tool is in
// effect.
uint32_t ZRPlayer::Tool()
{
    return GetState(kZRObjectStateInternal) ? kToolBrowse : GetEffectiveTool();
}

// Acts on the part under the pointer. Parts that go on after the press are noted in m_grabbedPart,
// which ControllerDrag, ScrubStep and ControllerRelease then work on; the others are finished
// here.
void ZRPlayer::ControllerPress()
{
    if (!GetFlag(kZRPlayerFlagShowController))
        return;
    const ZRPoint mouse = GetMousePosition();
    const ZRRectangle strip = GetControllerStrip();
    // Cleared first, so that a press on nothing, or on a part that finishes at once, cannot drag
    // what an earlier press held.
    m_grabbedPart = kZRPlayerPartNone;
    m_controllerFlags |= kZRPlayerControllerInside;
    switch (const uint32_t part = HitTestController(mouse.x, mouse.y)) {
    case kZRPlayerPartVolumeThumb:
    case kZRPlayerPartPlayHead:
    case kZRPlayerPartSelectionStart:
    case kZRPlayerPartSelectionEnd:
        m_grabbedPart = part;
        break;
    case kZRPlayerPartVolumeButton:
        // The popup takes the release, so the press ends here.
        m_controllerFlags |= kZRPlayerControllerVolumeShown;
        SetState(false, kZRControlStatePressed);
        Redraw();
        ZRPlayerOpenVolumePopup(this);
        break;
    case kZRPlayerPartPlay:
        // Starting goes back to the ordinary rate, so a rate left by earlier scrubbing does not
        // carry over; pausing leaves the rate alone.
        if (!IsPrepared() || !IsPlaying())
            m_playRate = 1.0;
        if (IsPrepared())
            SetPaused(IsPlaying());
        else
            PrepareAndPlay();
        Redraw();
        break;
    case kZRPlayerPartScrubBack:
    case kZRPlayerPartScrubForward: {
        if (m_platform == nullptr)
            break;
        const bool forward = part == kZRPlayerPartScrubForward;
        const bool hasFile = !ZRStringIsEmpty(m_fileName.Get());
        // Read before anything below changes the rate, because ControllerRelease puts this value
        // back after a scrub.
        m_platform->GetProperty(kZRPlatformPlayerPropertyPlayRate, kZRPlatformPropertyTypeDouble, &m_savedRate);
        // Control is tested before Alt, so it wins when both are down. Neither branch grabs the
        // button, so the release restores nothing and the new rate or position stays.
        if ((ZRmodifierstate & kControlKey) != 0 && hasFile) {
            // The rate alone: the movie plays on, or stays paused, at the ordinary rate that way.
            const double rate = forward ? 1.0 : -1.0;
            m_platform->SetProperty(kZRPlatformPlayerPropertyPlayRate, kZRPlatformPropertyTypeDouble, &rate);
        } else if ((ZRmodifierstate & kAltKey) != 0 && hasFile) {
            // Jumps to the end of the movie with the forward button and to its beginning with the
            // back button.
            SetCurrentTime(forward ? uint64_t(GetDuration()) : 0, true);
        } else {
            // Taken before the step and the pause, which may change the answer; the flag carries
            // it to ControllerRelease, which resumes or stays paused accordingly.
            const bool playing = IsPlaying();
            m_controllerFlags |= forward ? kZRPlayerControllerScrubForward : kZRPlayerControllerScrubBack;
            if (playing)
                m_controllerFlags &= uint8_t(~kZRPlayerControllerWasStopped);
            else
                m_controllerFlags |= kZRPlayerControllerWasStopped;
            // Tells whether the player still exists before the grab is stored and the bar redrawn.
            const ZRObjectHandle self(this);
            Step(forward ? 1 : -1);
            if (playing)
                SetPaused(true);
            if (!self.IsValid())
                return;
            // Held, the button scrubs at each tick of the press (ScrubStep).
            m_grabbedPart = part;
        }
        Redraw();
        break;
    }
    case kZRPlayerPartWell: {
        const ZRRectangle well = GetPartRect(strip, kZRPlayerPartWell);
        if (well.width == 0)
            break;
        // A click on the time line leaves no selection: its end comes back to its start.
        if (m_endTime != m_startTime) {
            m_endTime = m_startTime;
            SetSelection(true);
        }
        // The whole width of the well stands for the duration: a press 49 pixels into a well of
        // 196 goes to a quarter of the movie.
        const int64_t along = std::clamp<int64_t>(mouse.x - well.x, 0, well.width);
        auto time = uint64_t(GetDuration() * double(along) / double(well.width));
        // A movie playing its selection is not sent before the selection's start.
        if (IsPlaying() && GetFlag(kZRPlayerFlagPlaySelection) && m_startTime != kZRPlayerNoTime)
            time = std::max<uint64_t>(time, m_startTime);
        SetCurrentTime(time, true);
        Redraw();
        break;
    }
    default:
        break;
    }
}

// With Shift, the scrub buttons open the rate popup and play marks out a selection while it runs.
// On the time line the press sets a selection mark, or acts as a plain press when selections are
// not shown. Other parts ignore it.
void ZRPlayer::ControllerShiftPress()
{
    if (!GetFlag(kZRPlayerFlagShowController))
        return;
    const ZRPoint mouse = GetMousePosition();
    const ZRRectangle strip = GetControllerStrip();
    m_grabbedPart = kZRPlayerPartNone;
    const uint32_t part = HitTestController(mouse.x, mouse.y);
    const bool selecting = GetFlag(kZRPlayerFlagShowSelection);
    switch (part) {
    case kZRPlayerPartScrubBack:
    case kZRPlayerPartScrubForward:
        // The rate popup takes the release, so the press ends here.
        SetState(false, kZRControlStatePressed);
        ZRPlayerOpenRatePopup(this);
        Redraw();
        return;
    case kZRPlayerPartPlay:
        if (selecting)
            ShiftPlay();
        else
            ControllerPress();
        return;
    case kZRPlayerPartPlayHead:
    case kZRPlayerPartWell:
        if (!selecting) {
            ControllerPress();
            return;
        }
        break;
    default:
        return;
    }
    // The selection grows from the current time towards the pointer: the mark nearer the pointer
    // moves there and is dragged on.
    const ZRRectangle well = GetPartRect(strip, kZRPlayerPartWell);
    if (well.width == 0)
        return;
    const auto now = uint32_t(std::min<uint64_t>(GetMovieTime(kZRPlatformPlayerPropertyCurrentTime), UINT32_MAX - 1));
    // Without a selection both marks start at the current time, so the one moved below leaves the
    // other standing there.
    if (m_startTime == kZRPlayerNoTime || m_endTime == kZRPlayerNoTime || m_startTime == m_endTime)
        m_startTime = m_endTime = now;
    const int64_t along = std::clamp<int64_t>(mouse.x - well.x, 0, well.width);
    const auto time = uint32_t(std::min(GetDuration() * double(along) / double(well.width), double(UINT32_MAX - 1)));
    if (part == kZRPlayerPartPlayHead) {
        const ZRRectangle head = GetPartRect(strip, kZRPlayerPartPlayHead);
        // A press on the head moves no mark yet; the half that was hit decides which one the drag
        // takes. For a head at x 100, 100 to 105 take the start and 106 to 112 the end.
        m_grabbedPart = mouse.x < head.x + head.width / 2 ? kZRPlayerPartSelectionStart : kZRPlayerPartSelectionEnd;
    } else if (time <= (uint64_t(m_startTime) + m_endTime) / 2) {
        // The middle of the selection divides the line: with marks at 20 and 60 a press at 30
        // moves the start and one at 50 the end. The sum is made in 64 bits, as two 32-bit times
        // could overflow.
        m_startTime = time;
        m_grabbedPart = kZRPlayerPartSelectionStart;
    } else {
        m_endTime = time;
        m_grabbedPart = kZRPlayerPartSelectionEnd;
    }
    // Without a movie the marks still move and are redrawn, but SetSelection is not called.
    if (m_fileName.Get() != nullptr && !ZRStringIsEmpty(m_fileName.Get()))
        SetSelection(true);
    Redraw();
}

// Toggles play and builds a selection from it: the first call puts both marks at the current time
// and plays, the next pauses and puts the end there. Started at 30 and paused at 50, the selection
// is 30 to 50.
void ZRPlayer::ShiftPlay()
{
    if (m_startTime == kZRPlayerNoTime || m_endTime == kZRPlayerNoTime || m_startTime == m_endTime)
        m_startTime = m_endTime =
            uint32_t(std::min<uint64_t>(GetMovieTime(kZRPlatformPlayerPropertyCurrentTime), UINT32_MAX - 1));
    // Nothing plays without a movie, so nothing may stay marked as a Shift-play: a movie given
    // later and started would take its first tick for the Shift being let go, and pause.
    if (m_fileName.Get() == nullptr || ZRStringIsEmpty(m_fileName.Get()))
        return;
    m_controllerFlags |= kZRPlayerControllerShiftPlay;
    if (!IsPrepared() || !IsPlaying())
        m_playRate = 1.0;
    if (IsPrepared())
        SetPaused(IsPlaying());
    else
        PrepareAndPlay();
    Redraw();
    // Asked again after the toggle, so the end moves just when this call has paused the movie, or
    // when it did not start.
    if (!IsPlaying())
        m_endTime = uint32_t(std::min<uint64_t>(GetMovieTime(kZRPlatformPlayerPropertyCurrentTime), UINT32_MAX - 1));
    SetSelection(true);
}

// Follows the pointer with whatever part the press grabbed. With nothing grabbed it ends in the
// default case and changes nothing.
void ZRPlayer::ControllerDrag(int16_t x, int16_t y)
{
    const ZRRectangle strip = GetControllerStrip();
    // A scrub button just notes whether the pointer is still on it; ScrubStep reads the flag at
    // the next tick and does the moving.
    if (m_grabbedPart == kZRPlayerPartScrubBack || m_grabbedPart == kZRPlayerPartScrubForward) {
        if (Contains(GetPartRect(strip, m_grabbedPart), x, y))
            m_controllerFlags |= kZRPlayerControllerInside;
        else
            m_controllerFlags &= uint8_t(~kZRPlayerControllerInside);
        return;
    }
    if (m_grabbedPart == kZRPlayerPartVolumeThumb) {
        const ZRRectangle well = GetPartRect(strip, kZRPlayerPartVolumeWell);
        // Measured up from the bottom of the 58-pixel well: 29 pixels above it gives 50. The sum
        // is signed, so a pointer below the well gives a negative value, which the clamp turns
        // into 0.
        const int loudness = (well.y + int(well.height) - y) * 100 / int(well.height);
        m_loudness = uint16_t(std::clamp(loudness, 0, 100));
        ApplyLoudness();
        Redraw();
        return;
    }
    const ZRRectangle well = GetPartRect(strip, kZRPlayerPartWell);
    if (well.width == 0)
        return;
    // Beyond either end of the line the drag stays at the beginning or the end of the movie.
    const int along = std::clamp(x - well.x, 0, int(well.width));
    const double duration = GetDuration();
    const auto time = uint64_t(duration * along / well.width);
    switch (m_grabbedPart) {
    case kZRPlayerPartPlayHead:
        SetCurrentTime(time, true);
        Redraw();
        break;
    case kZRPlayerPartSelectionStart:
        // The start stops at the end mark instead of passing it: with the end at 60, a drag to 80
        // gives 60.
        m_startTime = uint32_t(std::min<uint64_t>({time, m_endTime, uint64_t(duration)}));
        SetSelection(true);
        Redraw();
        break;
    case kZRPlayerPartSelectionEnd: {
        // A start that is not set counts as 0, so the end can be dragged over the whole movie;
        // otherwise it stops at the start mark.
        const uint64_t start = m_startTime == kZRPlayerNoTime ? 0 : m_startTime;
        m_endTime = uint32_t(std::min<uint64_t>(std::max(time, start), uint64_t(duration)));
        SetSelection(true);
        Redraw();
        break;
    }
    default:
        break;
    }
}

// Ends what the press grabbed. Scrubbing is undone and a dragged mark is set for good; the play
// head and the volume thumb took effect during the drag and need nothing more.
void ZRPlayer::ControllerRelease()
{
    const uint32_t grabbed = m_grabbedPart;
    // Cleared before the calls below, so that a tick or move arriving during them finds nothing
    // held.
    m_grabbedPart = kZRPlayerPartNone;
    if (grabbed == kZRPlayerPartScrubBack || grabbed == kZRPlayerPartScrubForward) {
        // Back to the rate, and the playing or pausing, from before the press.
        m_controllerFlags &= uint8_t(~(kZRPlayerControllerScrubBack | kZRPlayerControllerScrubForward));
        const bool wasStopped = (m_controllerFlags & kZRPlayerControllerWasStopped) != 0;
        // A saved rate of 0 is not written back, since no movie runs at it.
        if (m_platform != nullptr && m_savedRate != 0) {
            m_platform->SetProperty(kZRPlatformPlayerPropertyPlayRate, kZRPlatformPropertyTypeDouble, &m_savedRate);
            if (!wasStopped)
                m_playRate = m_savedRate;
        }
        const ZRObjectHandle self(this);
        // ScrubStep starts the platform player directly, not through SetPaused, so a movie that
        // was paused before the press is stopped the same way here.
        if (m_platform != nullptr && wasStopped)
            m_platform->Stop();
        SetPaused(wasStopped);
        if (self.IsValid())
            Redraw();
    } else if (grabbed == kZRPlayerPartSelectionStart || grabbed == kZRPlayerPartSelectionEnd) {
        SetSelection(true);
        Redraw();
    }
}

// One tick of a held scrub button. It does nothing unless such a button is grabbed and a movie is
// prepared, so ticks during other presses pass without effect.
void ZRPlayer::ScrubStep()
{
    if (m_platform == nullptr || !IsPrepared() || ZRStringIsEmpty(m_fileName.Get()))
        return;
    if (m_grabbedPart != kZRPlayerPartScrubBack && m_grabbedPart != kZRPlayerPartScrubForward)
        return;
    // Off the button the movie holds where it is: no movie runs at a rate of 0.
    if ((m_controllerFlags & kZRPlayerControllerInside) == 0) {
        m_platform->Stop();
    } else if (m_grabbedPart == kZRPlayerPartScrubForward) {
        m_platform->Start(kScrubRate);
    } else if (!m_platform->Start(-kScrubRate)) {
        // A movie that cannot play backwards jumps back instead, as far as it would have gone
        // until the next tick.
        const uint64_t now = GetMovieTime(kZRPlatformPlayerPropertyCurrentTime);
        // Rate times tick length, in the player's time units: with a blink rate of 600 ms that is
        // 2 x 600 x 10000 = 12,000,000 units, or 1.2 seconds.
        const auto back = uint64_t(kScrubRate * ZRblinkrate * kZRPlatformPlayerTimeScale / 1000);
        // Times are unsigned, so going back past the beginning has to stop at 0 rather than wrap.
        SetCurrentTime(now > back ? now - back : 0, true);
    }
    Redraw();
}

// Space and Return toggle play, and Left and Right step one frame and leave the movie paused.
// These keys still go on to ZRObject::KeyDown afterwards, unlike Shift-Space.
bool ZRPlayer::KeyDown(ZRStringRef text, uint32_t key)
{
    const ZRObjectHandle self(this);
    if ((ZRmodifierstate & kShiftKey) != 0 && key == kZRKeySpace) {
        // Shift-Space is the player's own and goes no further.
        if (IsPrepared())
            ShiftPlay();
        if (self.IsValid())
            Redraw();
        return true;
    }
    if ((ZRmodifierstate & kShiftKey) == 0 && IsPrepared()) {
        switch (key) {
        case kZRKeySpace:
        case kZRKeyReturn:
            if (!IsPlaying())
                m_playRate = 1.0;
            SetPaused(IsPlaying());
            break;
        case kZRKeyLeft:
        case kZRKeyRight: {
            // Noted before the step, so that the pause follows only if the movie was running when
            // the key came.
            const bool playing = IsPlaying();
            Step(key == kZRKeyRight ? 1 : -1);
            if (playing)
                SetPaused(true);
            break;
        }
        default:
            break;
        }
        // If the player was deleted meanwhile, the key counts as handled and no member may be
        // touched.
        if (!self.IsValid())
            return true;
        Redraw();
    }
    // Not the control's: a key does not click a player.
    return ZRObject::KeyDown(text, key) && !GetState(kZRObjectStateInternal);
}

// A drag needs a grabbed part, a press still in progress and the browse tool; the move reaches
// ZRControl in either case.
bool ZRPlayer::MouseMove(int16_t x, int16_t y)
{
    if (m_grabbedPart != kZRPlayerPartNone && GetState(kZRControlStatePressed) && Tool() == kToolBrowse)
        ControllerDrag(x, y);
    return ZRControl::MouseMove(x, y);
}

bool ZRPlayer::MouseDown(uint16_t button)
{
    // A second button pressed during a press is refused, as is any press on a disabled player.
    if (GetState(kZRControlStatePressed) || GetFlag(kZRObjectFlagDisabled))
        return false;
    if (GetState(kZRObjectStateMenuOpen))
        return ZRObject::MouseDown(button);
    const uint32_t tool = Tool();
    // Under an editing tool the press belongs to ZRControl. The pointer and player tools pause the
    // movie first.
    if (button == 1 && tool != kToolBrowse) {
        if (tool == kToolPointer || tool == kToolPlayer)
            SetPaused(true);
        return ZRControl::MouseDown(button);
    }
    // Set before the bar acts, because the popup cases in ControllerPress and ControllerShiftPress
    // clear it again to end the press.
    SetState(true, kZRControlStatePressed);
    const ZRObjectHandle self(this);
    // Focus is taken before the bar acts. Changing it may delete the player, hence the check after
    // it.
    if (GetFlag(kZRObjectFlagTraversalOn) && !GetState(kZRObjectStateFocused)) {
        if (auto* stack = dynamic_cast<ZRStack*>(GetStack().Get()))
            stack->SetFocus(this);
        if (!self.IsValid())
            return true;
    }
    if (button == 1 && (ZRmodifierstate & kShiftKey) != 0)
        ControllerShiftPress();
    else if (button == 1)
        ControllerPress();
    if (!self.IsValid())
        return true;
    // Sent after the bar has acted, so a handler sees the new state. It may delete the player, so
    // the handle is asked again before ticking starts; a tick that cannot be queued leaves the
    // press standing and its error is cleared.
    SendNumberMessage(ZREngineName<"mouseDown">(), button);
    // The press ticks while it lasts: a held scrub button scrubs at each tick.
    if (button == 1 && self.IsValid() && ZRscreen != nullptr &&
        !ZRscreen->DelayMessage(this, ZREngineName<"internal">(), ZRblinkrate))
        ZRErrorReset();
    return true;
}

bool ZRPlayer::MouseUp(uint16_t button, bool release)
{
    // A press that opened a popup has already lost its pressed state, so its release ends here
    // without a message.
    if (!GetState(kZRControlStatePressed))
        return false;
    if (GetState(kZRObjectStateMenuOpen) || GetState(kZRControlStateGrabbed) || (button == 1 && Tool() != kToolBrowse))
        return ZRControl::MouseUp(button, release);
    SetState(false, kZRControlStatePressed);
    // Buttons above 3 end their press but send no message.
    if (button > 3)
        return true;
    const ZRPoint mouse = GetMousePosition();
    // Either the caller says the press was let go elsewhere or the pointer has left the player;
    // both send "mouseRelease" instead of "mouseUp".
    const bool outside = release || !ZRRectangleContainsPoint(GetRect(), mouse.x, mouse.y);
    const ZRObjectHandle self(this);
    SendNumberMessage(outside ? ZREngineName<"mouseRelease">() : ZREngineName<"mouseUp">(), button);
    if (button == 1 && self.IsValid()) {
        // The tick is cancelled before the release is dealt with, so that no late one follows the
        // end of the press.
        if (ZRscreen != nullptr)
            ZRscreen->CancelMessage(this, ZREngineName<"internal">(), nullptr);
        ControllerRelease();
    }
    return true;
}

// Decides whether a double press belongs to the bar: the bar shows, the tool is not the pointer,
// and a part lies under the mouse.
bool ZRPlayer::PointsAtController(uint32_t tool) const
{
    const ZRPoint mouse = GetMousePosition();
    return GetFlag(kZRPlayerFlagShowController) && tool != kToolPointer &&
           HitTestController(mouse.x, mouse.y) != kZRPlayerPartNone;
}

// On the bar the second press of a double click acts like a first one, so quick clicks on a button
// all count. It sends no "mouseDown".
bool ZRPlayer::MouseDoubleDown(uint16_t button)
{
    const uint32_t tool = Tool();
    if (!PointsAtController(tool))
        return ZRControl::MouseDoubleDown(button);
    // Other buttons, other tools and a disabled player have their double press swallowed here,
    // without effect.
    if (button != 1 || tool != kToolBrowse || GetFlag(kZRObjectFlagDisabled))
        return true;
    // Pressed again, so that the moves that follow drag what this press grabbed.
    SetState(true, kZRControlStatePressed);
    const ZRObjectHandle self(this);
    if ((ZRmodifierstate & kShiftKey) != 0)
        ControllerShiftPress();
    else
        ControllerPress();
    if (self.IsValid() && ZRscreen != nullptr && !ZRscreen->DelayMessage(this, ZREngineName<"internal">(), ZRblinkrate))
        ZRErrorReset();
    return true;
}

bool ZRPlayer::MouseDoubleUp(uint16_t button)
{
    const uint32_t tool = Tool();
    // Off the bar, the release still ends what the second press grabbed on it.
    if (!PointsAtController(tool) && (m_grabbedPart == kZRPlayerPartNone || tool == kToolPointer))
        return ZRControl::MouseDoubleUp(button);
    // Mirrors MouseUp without its message: the press ends, the tick is cancelled, then the grabbed
    // part is let go.
    if (button == 1 && tool == kToolBrowse) {
        SetState(false, kZRControlStatePressed);
        if (ZRscreen != nullptr)
            ZRscreen->CancelMessage(this, ZREngineName<"internal">(), nullptr);
        ControllerRelease();
    }
    return true;
}
