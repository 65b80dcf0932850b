// Visual-effect transitions: the queued effects played in a stack window, frame by frame from the
// window's old picture to its new one, timed by each effect's speed on the engine clock. Frames
// are composited from two prepared images straight into the window's backing store; no object
// draws while an effect runs, and the last frame of each effect is exactly its end picture.
// Main thread only.
#pragma once
#include <cstdint>

#include "graphics/context.h"

class ZRStack;
struct ZRRectangle;
struct ZRVisualEffectRequest;

// Effect, direction and speed codes of the queued requests.
enum ZRVisualEffectCode : uint32_t {
    kZRVisualEffectBarnDoor = 14,
    kZRVisualEffectCheckerboard = 16,
    kZRVisualEffectDissolve = 17,
    kZRVisualEffectIris = 18,
    kZRVisualEffectPlain = 19,
    kZRVisualEffectPush = 20,
    kZRVisualEffectReveal = 21,
    kZRVisualEffectScroll = 22,
    kZRVisualEffectShrink = 23,
    kZRVisualEffectStretch = 24,
    kZRVisualEffectVenetianBlinds = 25,
    kZRVisualEffectWipe = 27,
    kZRVisualEffectZoom = 28,
};

enum ZRVisualEffectDirection : uint32_t {
    kZRVisualEffectClose = 3,
    kZRVisualEffectOpen = 4,
    kZRVisualEffectIn = 5,
    kZRVisualEffectOut = 6,
    kZRVisualEffectDown = 7,
    kZRVisualEffectLeft = 8,
    kZRVisualEffectRight = 9,
    kZRVisualEffectUp = 10,
    kZRVisualEffectBottom = 11,
    kZRVisualEffectCenter = 12,
    kZRVisualEffectTop = 13,
};

enum ZRVisualEffectDestination : uint32_t {
    kZRVisualEffectToBlack = 37,
    kZRVisualEffectToCard = 38,
    kZRVisualEffectToGray = 39,
    kZRVisualEffectToInverse = 40,
    kZRVisualEffectToWhite = 41,
};

// One frame to draw: the two pictures (each width x height), the time t of the frame out of the
// effect's duration (milliseconds), and where the effect's rectangle lies in the surface.
struct ZRVisualEffectFrame {
    ZRGImageRef start;
    ZRGImageRef end;
    uint32_t effect;
    uint32_t direction;
    uint32_t t;
    uint32_t duration;
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
};

// The effect's duration in milliseconds: the effect rate divided by 1 (very slow) to 5 (very
// fast), at least 1, and twice that for a dissolve.
uint32_t ZRVisualEffectDuration(const ZRVisualEffectRequest& request, uint32_t effectRate);

// Draws the frame into the surface, within the effect's rectangle; false, with nothing drawn, for
// an effect that has no frames of its own (plain and the effects this engine does not draw).
bool ZRVisualEffectRender(ZRGContextRef surface, const ZRVisualEffectFrame& frame);

// Copies the whole image over the effect's rectangle: the first frame (the start picture) and,
// after the last, the end picture of an effect without frames of its own.
void ZRVisualEffectCompositeWhole(ZRGContextRef surface, const ZRVisualEffectFrame& frame, ZRGImageRef image);

// Called after each frame reaches the window, with the frame and the window's backing store:
// tests and tools read the intermediate pictures through it. Null removes it.
using ZRVisualEffectFrameHook = void (*)(void* context, ZRGContextRef surface, const ZRVisualEffectFrame& frame);
void ZRVisualEffectSetFrameHook(ZRVisualEffectFrameHook hook, void* context);

// The picture a stack window shows before a change, held while the change runs and handed to the
// player as the first effect's start. Released when it goes out of scope.
class ZRVisualEffectSnapshot {
public:
    ZRVisualEffectSnapshot() = default;
    ~ZRVisualEffectSnapshot();
    ZRVisualEffectSnapshot(const ZRVisualEffectSnapshot&) = delete;
    ZRVisualEffectSnapshot& operator=(const ZRVisualEffectSnapshot&) = delete;

    // Renders the stack's current card as the window shows it; nothing for a stack without an
    // open window.
    void TakeCard(ZRStack* stack);
    ZRGImageRef Get() const { return m_image; }

private:
    ZRGImageRef m_image = nullptr;
};

// Plays every queued effect in the stack's window over rect (card coordinates) and empties the
// queue, from the snapshot's picture (else what the window shows now) to the stack's current
// card. Without an open window the requests are only dropped. *aborted tells whether a quit
// cut the effects short.
void ZRVisualEffectsPlay(ZRStack* stack, const ZRRectangle& rect, ZRGImageRef start, bool* aborted);
