// Playing the queued visual effects in a stack window. Each effect gets its end picture drawn once
// before its frames (the card, or a plain colour), then frames follow the engine clock: a frame
// for the time reached, a wait until the next millisecond the clock has not passed, so a slow
// machine skips times instead of stretching the effect. The screen and messages stay locked while
// the frames run, and waits do not dispatch: no script runs in the middle of an effect.
#include <algorithm>
#include <vector>

#include "exec/visual_effects.h"
#include "foundation/error.h"
#include "library/multimedia.h"
#include "modules/engine_bridge.h"
#include "objects/card.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "render/graphics_context.h"
#include "render/screen_update.h"
#include "render/visual_effect.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

ZRVisualEffectFrameHook s_frameHook = nullptr;
void* s_frameHookContext = nullptr;

ZRGRectangle ToGRectangle(const ZRRectangle& r)
{
    return ZRGRectangle{{float(r.x), float(r.y)}, {float(r.width), float(r.height)}};
}

// The window's area r, as it would show r: the stack's current card drawn there, or a colour,
// over an opaque picture of r's size; null when it cannot be made.
ZRGImageRef MakePicture(ZRStack* stack, const ZRRectangle& r, uint32_t destination)
{
    ZRGContextRef gc;
    if (!ZRGContextCreate(r.width, r.height, false, &gc)) {
        ZRErrorReset();
        return nullptr;
    }
    ZRGContextTranslateCTM(gc, -float(r.x), -float(r.y));
    ZRGContextClipToRect(gc, ToGRectangle(r));
    auto fill = [&](float level) {
        ZRGContextSetFillRGBAColor(gc, level, level, level, 1);
        ZRGContextAddRectangle(gc, ToGRectangle(r));
        ZRGContextFill(gc);
    };
    switch (destination) {
    case kZRVisualEffectToBlack:
        fill(0);
        break;
    case kZRVisualEffectToGray:
        fill(0.5f);
        break;
    case kZRVisualEffectToWhite:
        fill(1);
        break;
    default: {
        {
            ZRGraphicsContext context(gc);
            stack->RenderCard(context, r);
        }
        if (destination == kZRVisualEffectToInverse) {
            ZRGContextSave(gc);
            ZRGContextSetBlendMode(gc, kZRGBlendModeDifference);
            fill(1);
            ZRGContextRestore(gc);
        }
        break;
    }
    }
    ZRGImageRef image = nullptr;
    if (!ZRGContextCopyImage(gc, &image)) {
        ZRErrorReset();
        image = nullptr;
    }
    ZRGContextRelease(gc);
    return image;
}

// The part r of a picture of the whole window, as a picture of its own.
ZRGImageRef CropPicture(ZRGImageRef image, const ZRRectangle& r)
{
    ZRGContextRef gc;
    if (!ZRGContextCreate(r.width, r.height, false, &gc)) {
        ZRErrorReset();
        return nullptr;
    }
    ZRGContextSetBlendMode(gc, kZRGBlendModeCopy);
    ZRGContextDrawRectOfImage(gc, image, ToGRectangle(r), ZRGRectangle{{0, 0}, {float(r.width), float(r.height)}},
                              kZRGImageFilterNone);
    ZRGImageRef part = nullptr;
    if (!ZRGContextCopyImage(gc, &part)) {
        ZRErrorReset();
        part = nullptr;
    }
    ZRGContextRelease(gc);
    return part;
}

void ShowFrame(ZRGContextRef surface, const ZRVisualEffectFrame& frame)
{
    ZRscreen->Sync();
    if (s_frameHook != nullptr)
        s_frameHook(s_frameHookContext, surface, frame);
}

// A window's opacity going from one alpha to another over an effect's frames.
struct OpacityFade {
    ZRWindowRef window;
    int from, to;
};

// The frames of one effect, from t = 0 to its duration. A quit asked for during a wait ends the
// effect with its final frame.
void PlayFrames(ZRGContextRef surface, ZRVisualEffectFrame& frame, const OpacityFade& fade, bool* aborted)
{
    const uint32_t duration = frame.duration;
    uint32_t t = 0;
    double startTime = 0;
    for (bool first = true;; first = false) {
        frame.t = t;
        ZRVisualEffectRender(surface, frame);
        if (fade.from != fade.to)
            ZRscreen->SetWindowOpacity(fade.window,
                                       uint8_t(fade.from + (fade.to - fade.from) * int64_t(t) / int64_t(duration)));
        ShowFrame(surface, frame);
        if (first)
            startTime = ZRRunloopGetTime();
        if (t >= duration)
            break;
        if (*aborted) {
            t = duration;
            continue;
        }
        const double elapsedSeconds = ZRRunloopGetTime() - startTime;
        const double elapsed = std::clamp(elapsedSeconds * 1000, 0.0, double(duration));
        // Every frame moves on by at least a millisecond, even when the clock's reading rounds
        // below the time already shown.
        t = std::min(duration, std::max(uint32_t(elapsed), t + 1));
        if (ZRscreen->Wait(startTime + t / 1000.0 - ZRRunloopGetTime(), false, false)) {
            *aborted = true;
            t = duration;
        }
    }
}

}  // namespace

void ZRVisualEffectSetFrameHook(ZRVisualEffectFrameHook hook, void* context)
{
    s_frameHook = hook;
    s_frameHookContext = context;
}

ZRVisualEffectSnapshot::~ZRVisualEffectSnapshot()
{
    ZRGImageRelease(m_image);
}

void ZRVisualEffectSnapshot::TakeCard(ZRStack* stack)
{
    ZRGImageRelease(m_image);
    m_image = nullptr;
    if (ZRscreen == nullptr || stack == nullptr || !stack->IsOpenInWindow() || stack->GetWindow() == nullptr)
        return;
    bool fresh = false;
    ZRGContextRef surface = ZRscreen->GetWindowSurface(stack->GetWindow(), &fresh);
    if (surface == nullptr)
        return;
    if (fresh)
        stack->RedrawAll();
    const ZRRectangle whole{0, 0, uint16_t(ZRGContextGetWidth(surface)), uint16_t(ZRGContextGetHeight(surface))};
    m_image = MakePicture(stack, whole, kZRVisualEffectToCard);
}

void ZRVisualEffectsPlay(ZRStack* stack, const ZRRectangle& rect, ZRGImageRef start, bool* aborted)
{
    *aborted = false;
    std::vector<ZRVisualEffectRequest> requests = ZRVisualEffectQueueTake();
    if (requests.empty() || ZRscreen == nullptr || stack == nullptr || !stack->IsOpenInWindow() ||
        stack->GetWindow() == nullptr)
        return;
    bool fresh = false;
    ZRGContextRef surface = ZRscreen->GetWindowSurface(stack->GetWindow(), &fresh);
    if (surface == nullptr)
        return;
    if (fresh)
        stack->RedrawAll();
    const ZRRectangle whole{0, 0, uint16_t(ZRGContextGetWidth(surface)), uint16_t(ZRGContextGetHeight(surface))};
    const ZRRectangle area = ZRRectangleIntersect(rect, whole);
    if (ZRRectangleIsEmpty(area))
        return;

    // Without a snapshot the window's own picture is the start: while the screen was locked
    // nothing was drawn into it since the change began.
    ZRGImageRef windowPicture = nullptr;
    if (start == nullptr && !fresh && !ZRGContextCopyImage(surface, &windowPicture)) {
        ZRErrorReset();
        windowPicture = nullptr;
    }
    ZRGImageRef from = nullptr;
    if (start != nullptr || windowPicture != nullptr)
        from = CropPicture(start != nullptr ? start : windowPicture, area);
    ZRGImageRelease(windowPicture);
    if (from == nullptr)
        from = MakePicture(stack, area, kZRVisualEffectToCard);

    const bool lockedMessages = ZRlockmessages;
    ZRlockmessages = true;
    // Nor does a widget's module run a script from its timer meanwhile: one that closed or deleted
    // the stack would take the window's surface from under the frames.
    ZREngineLockScriptRuns();
    ZRRedrawLockScreen();
    // A blend level set while the screen was locked is faded to over the effect: "plain" then
    // plays frames too, which leave the picture as it was.
    OpacityFade fade{stack->GetWindow(), ZRscreen->GetWindowOpacity(stack->GetWindow()),
                     stack->GetOpacity() * 255 / 100};
    for (const ZRVisualEffectRequest& request : requests) {
        ZRVisualEffectFrame frame{};
        frame.effect = request.effect;
        frame.direction = request.direction;
        frame.duration = ZRVisualEffectDuration(request, ZReffectrate);
        frame.x = area.x;
        frame.y = area.y;
        frame.width = area.width;
        frame.height = area.height;
        frame.start = from;
        frame.end = MakePicture(stack, area, request.destination);
        ZRVisualEffectCompositeWhole(surface, frame, from);
        ShowFrame(surface, frame);
        if (request.sound) {
            // A sound that neither names a clip nor reads as a file is left out; the effect plays.
            ZRMultimediaStartAudioClip(stack, false, request.sound.Get(), false);
            ZRErrorReset();
            // The sound gets a head start before the frames, which a quit cuts short along with
            // every effect still to play.
            if (ZRscreen->Wait(ZRsyncrate / 1000.0, false, true)) {
                *aborted = true;
                ZRGImageRelease(frame.end);
                break;
            }
        }
        if (frame.end != nullptr && (request.effect != kZRVisualEffectPlain || fade.from != fade.to)) {
            PlayFrames(surface, frame, fade, aborted);
            fade.from = fade.to;
        }
        // An effect without frames of its own still ends on its end picture.
        if (frame.end != nullptr) {
            ZRVisualEffectCompositeWhole(surface, frame, frame.end);
            ZRGImageRelease(from);
            from = frame.end;
        }
    }
    ZRGImageRelease(from);
    ZRRedrawUnlockScreen();
    ZREngineUnlockScriptRuns();
    ZRlockmessages = lockedMessages;
    stack->InvalidateRect(area);
}
