// The 50 ink combiners and the straight-alpha blit. Each ink is a pixel function (destination,
// source, opacity) run over the block by one loop template. Several 8-bit products are formed two
// channels at a time inside one 32-bit word (red with blue, alpha with green): every product is at
// most 255 × 255, so the two 16-bit lanes never carry into each other and the results are exactly
// the per-channel ones.
//
// Families, by what they do with the source's coverage:
// - raster and arithmetic inks (0 to 25) combine the destination with the unpremultiplied source
//   colour, paint that opaquely where the source covers, then blend by the opacity;
// - Porter-Duff inks (26 to 38) combine all four channels and blend by the opacity;
// - blend inks (39 to 49) combine the colour channels with the destination taken as opaque.
#include "graphics/surface_combiners.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace {

constexpr uint32_t kLanes = 0x00FF00FF;

// v / 255 rounded to nearest, for 0 <= v <= 65025.
inline uint32_t Div255(uint32_t v)
{
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Div255 of the two 16-bit lanes of a word at once.
inline uint32_t Div255Lanes(uint32_t v)
{
    v += 0x00800080;
    return ((v + ((v >> 8) & kLanes)) >> 8) & kLanes;
}

// Every channel of p times m / 255.
inline uint32_t Scale(uint32_t p, uint32_t m)
{
    return Div255Lanes((p & kLanes) * m) | (Div255Lanes(((p >> 8) & kLanes) * m) << 8);
}

// Every channel div255(x × w + d × (255 − w)).
inline uint32_t Lerp(uint32_t x, uint32_t d, uint32_t w)
{
    uint32_t rest = 255 - w;
    uint32_t rb = Div255Lanes((x & kLanes) * w + (d & kLanes) * rest);
    uint32_t ag = Div255Lanes(((x >> 8) & kLanes) * w + ((d >> 8) & kLanes) * rest);
    return rb | (ag << 8);
}

inline uint32_t Alpha(uint32_t p)
{
    return p >> 24;
}

inline uint32_t Channel(uint32_t p, int shift)
{
    return (p >> shift) & 0xFF;
}

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// ceil(2^32 / a): n × it >> 32 is exactly floor(n / a) for every n below 2^16, as the error it
// adds stays under 2^-16 while n / a falls at least 1/255 short of the next integer.
constexpr auto kReciprocals = [] {
    std::array<uint64_t, 256> table{};
    for (uint64_t a = 1; a < 256; ++a)
        table[a] = ((uint64_t(1) << 32) + a - 1) / a;
    return table;
}();

// The source colour without premultiplication; its alpha byte is 255 for an opaque source, else
// 0. Only for a > 0. A channel above its alpha (not a valid premultiplied pixel) is held at 255.
inline uint32_t Unpremultiply(uint32_t s)
{
    uint32_t a = Alpha(s);
    if (a == 255)
        return s;
    uint64_t reciprocal = kReciprocals[a];
    auto unscale = [reciprocal](uint32_t c) {
        return std::min<uint32_t>(255, static_cast<uint32_t>((255 * c * reciprocal) >> 32));
    };
    return Pack(0, unscale(Channel(s, 16)), unscale(Channel(s, 8)), unscale(Channel(s, 0)));
}

template <typename F>
inline uint32_t EachColour(uint32_t d, uint32_t s, F f)
{
    return Pack(0, f(Channel(d, 16), Channel(s, 16)), f(Channel(d, 8), Channel(s, 8)), f(Channel(d, 0), Channel(s, 0)));
}

inline uint32_t Opacity(uint32_t x, uint32_t d, uint32_t o)
{
    return o == 255 ? x : Lerp(x, d, o);
}

using PixelFunction = uint32_t (*)(uint32_t d, uint32_t s, uint32_t o);

template <PixelFunction Pixel>
void Combine(uint32_t* destination, int32_t destinationStride, const uint32_t* source, uint32_t sourceStride,
             uint32_t width, uint32_t height, uint8_t opacity)
{
    // Rows are walked through word pointers: a stride of part of a pixel would misalign them.
    assert(destinationStride % 4 == 0 && sourceStride % 4 == 0);
    if (opacity == 0)
        return;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            destination[x] = Pixel(destination[x], source[x], opacity);
        destination = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(destination) + destinationStride);
        source = reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(source) + sourceStride);
    }
}

// Source over (inks 3 and 29).

uint32_t SourceOver(uint32_t d, uint32_t s, uint32_t o)
{
    if (s == 0)
        return d;
    if (o < 255)
        s = Scale(s, o);
    return s + Scale(d, 255 - Alpha(s));
}

// Raster and arithmetic inks: Op gives the colour X from the destination and the unpremultiplied
// source (only its low 24 bits are used).

using ColourOp = uint32_t (*)(uint32_t d, uint32_t sPrime);

template <ColourOp Op>
uint32_t Painted(uint32_t d, uint32_t s, uint32_t o)
{
    uint32_t a = Alpha(s);
    if (a == 0)
        return d;
    uint32_t x = 0xFF000000 | (Op(d, Unpremultiply(s)) & 0x00FFFFFF);
    return Opacity(Lerp(x, d, a), d, o);
}

uint32_t OpClear(uint32_t, uint32_t)
{
    return 0;
}
uint32_t OpAnd(uint32_t d, uint32_t s)
{
    return d & s;
}
uint32_t OpAndReverse(uint32_t d, uint32_t s)
{
    return s & ~d;
}
uint32_t OpAndInverted(uint32_t d, uint32_t s)
{
    return d & ~s;
}
uint32_t OpDestination(uint32_t d, uint32_t)
{
    return d;
}
uint32_t OpXor(uint32_t d, uint32_t s)
{
    return d ^ s;
}
uint32_t OpOr(uint32_t d, uint32_t s)
{
    return d | s;
}
uint32_t OpNor(uint32_t d, uint32_t s)
{
    return ~(d | s);
}
uint32_t OpEquivalent(uint32_t d, uint32_t s)
{
    return ~(d ^ s);
}
uint32_t OpInvert(uint32_t d, uint32_t)
{
    return ~d;
}
uint32_t OpOrReverse(uint32_t d, uint32_t s)
{
    return s | ~d;
}
uint32_t OpCopyInverted(uint32_t, uint32_t s)
{
    return ~s;
}
uint32_t OpOrInverted(uint32_t d, uint32_t s)
{
    return ~s | d;
}
uint32_t OpNand(uint32_t d, uint32_t s)
{
    return ~(d & s);
}
uint32_t OpSet(uint32_t, uint32_t)
{
    return 0xFFFFFFFF;
}

uint32_t OpBlend(uint32_t d, uint32_t s)
{
    return EachColour(d, s, [](uint32_t dc, uint32_t sc) { return (dc + sc) / 2; });
}
uint32_t OpAddPin(uint32_t d, uint32_t s)
{
    return EachColour(d, s, [](uint32_t dc, uint32_t sc) { return std::min<uint32_t>(255, dc + sc); });
}
uint32_t OpAddOver(uint32_t d, uint32_t s)
{
    return EachColour(d, s, [](uint32_t dc, uint32_t sc) { return dc + sc; });
}
uint32_t OpSubPin(uint32_t d, uint32_t s)
{
    return EachColour(d, s, [](uint32_t dc, uint32_t sc) { return sc > dc ? sc - dc : 0; });
}
// The key colour 0 matches only a partly transparent source whose colour channels are all 0: an
// opaque source carries alpha byte 255 in its unpremultiplied form.
uint32_t OpTransparent(uint32_t d, uint32_t s)
{
    return s == 0 ? d : s;
}
uint32_t OpAddMax(uint32_t d, uint32_t s)
{
    return EachColour(d, s, [](uint32_t dc, uint32_t sc) { return std::max(dc, sc); });
}
uint32_t OpSubOver(uint32_t d, uint32_t s)
{
    return EachColour(d, s, [](uint32_t dc, uint32_t sc) { return sc - dc; });
}
uint32_t OpAdMin(uint32_t d, uint32_t s)
{
    return EachColour(d, s, [](uint32_t dc, uint32_t sc) { return std::min(dc, sc); });
}

// Porter-Duff inks: all four channels.

uint32_t PorterDuffClear(uint32_t d, uint32_t, uint32_t o)
{
    return Opacity(0, d, o);
}
uint32_t PorterDuffSource(uint32_t d, uint32_t s, uint32_t o)
{
    return Opacity(s, d, o);
}
uint32_t PorterDuffDestination(uint32_t d, uint32_t, uint32_t)
{
    return d;
}
uint32_t PorterDuffDestinationIn(uint32_t d, uint32_t s, uint32_t o)
{
    return Opacity(Scale(d, Alpha(s)), d, o);
}
uint32_t PorterDuffDestinationOut(uint32_t d, uint32_t s, uint32_t o)
{
    return Opacity(Scale(d, 255 - Alpha(s)), d, o);
}
uint32_t PorterDuffSourceAtop(uint32_t d, uint32_t s, uint32_t o)
{
    return Opacity(s + Scale(d, 255 - Alpha(s)), d, o);
}
uint32_t PorterDuffPlus(uint32_t d, uint32_t s, uint32_t o)
{
    auto add = [](uint32_t x, uint32_t y) { return std::min<uint32_t>(255, x + y); };
    uint32_t x = Pack(add(Alpha(d), Alpha(s)), add(Channel(d, 16), Channel(s, 16)), add(Channel(d, 8), Channel(s, 8)),
                      add(Channel(d, 0), Channel(s, 0)));
    return Opacity(x, d, o);
}

// Blend inks: a colour function of (S.c premultiplied, D.c, a) with the destination taken as
// opaque. The alpha byte is a + div255(D.A × (255 − a)), the source-over alpha: the colour maths
// alone would leave alpha 0, which is no valid premultiplied pixel.

using BlendChannel = uint32_t (*)(int32_t sc, int32_t dc, int32_t a);

template <BlendChannel F>
uint32_t Blended(uint32_t d, uint32_t s, uint32_t o)
{
    int32_t a = Alpha(s);
    uint32_t alpha = a + Div255(Alpha(d) * (255 - a));
    uint32_t x = Pack(alpha, F(Channel(s, 16), Channel(d, 16), a), F(Channel(s, 8), Channel(d, 8), a),
                      F(Channel(s, 0), Channel(d, 0), a));
    return Opacity(x, d, o);
}

uint32_t Multiply(uint32_t d, uint32_t s, uint32_t o)
{
    uint32_t a = Alpha(s), da = Alpha(d);
    auto colour = [a](uint32_t sc, uint32_t dc) { return Div255(sc * dc) + Div255(dc * (255 - a)); };
    uint32_t x = Pack(Div255(a * da) + Div255(da * (255 - a)), colour(Channel(s, 16), Channel(d, 16)),
                      colour(Channel(s, 8), Channel(d, 8)), colour(Channel(s, 0), Channel(d, 0)));
    return Opacity(x, d, o);
}

uint32_t Screen(uint32_t d, uint32_t s, uint32_t o)
{
    auto channel = [](uint32_t sc, uint32_t dc) { return dc + Div255(sc * (255 - dc)); };
    uint32_t x = Pack(channel(Alpha(s), Alpha(d)), channel(Channel(s, 16), Channel(d, 16)),
                      channel(Channel(s, 8), Channel(d, 8)), channel(Channel(s, 0), Channel(d, 0)));
    return Opacity(x, d, o);
}

// The sums below stay within 0 to 65025 for valid premultiplied sources (S.c <= a); the result is
// kept to its low byte for any other.
inline uint32_t Div255Signed(int32_t v)
{
    return Div255(static_cast<uint32_t>(v)) & 0xFF;
}

uint32_t Overlay(int32_t sc, int32_t dc, int32_t a)
{
    int32_t h = dc * (255 - a);
    if (dc >= 128)
        return Div255Signed(h + 255 * a - 2 * (a - sc) * (255 - dc));
    return Div255Signed(h + 2 * sc * dc);
}

uint32_t Darken(int32_t sc, int32_t dc, int32_t a)
{
    return Div255Signed(dc * (255 - a) + std::min(dc * a, 255 * sc));
}

uint32_t Lighten(int32_t sc, int32_t dc, int32_t a)
{
    return Div255Signed(dc * (255 - a) + std::max(dc * a, 255 * sc));
}

uint32_t Dodge(int32_t sc, int32_t dc, int32_t a)
{
    int32_t t;
    if (255 * sc + dc * a >= 255 * a)
        t = 255 * a;
    else if (sc == a)
        t = 0;
    else
        t = a * dc * a / (a - sc);
    return Div255Signed(dc * (255 - a) + t);
}

uint32_t Burn(int32_t sc, int32_t dc, int32_t a)
{
    int32_t t;
    if (255 * sc + dc * a <= 255 * a)
        t = 0;
    else if (sc == 0)
        t = 0;
    else
        t = a * (255 * sc + dc * a - 255 * a) / sc;
    return Div255Signed(dc * (255 - a) + t);
}

uint32_t HardLight(int32_t sc, int32_t dc, int32_t a)
{
    int32_t h = dc * (255 - a);
    if (2 * sc < a)
        return Div255Signed(h + 2 * sc * dc);
    return Div255Signed(h + 255 * a - 2 * (a - sc) * (255 - dc));
}

// The separable soft-light mode of the usual compositing model, over an opaque destination.
uint32_t SoftLight(int32_t sc, int32_t dc, int32_t a)
{
    double cs = sc / 255.0, as = a / 255.0, cb = dc / 255.0;
    double blended;  // as × B(cb, cs / as)
    if (2 * cs <= as) {
        blended = as * cb - (as - 2 * cs) * cb * (1 - cb);
    } else {
        double lifted = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        blended = as * cb + (2 * cs - as) * (lifted - cb);
    }
    double result = std::floor((cb * (1 - as) + blended) * 255 + 0.5);
    return static_cast<uint32_t>(std::clamp(result, 0.0, 255.0));
}

uint32_t Difference(int32_t sc, int32_t dc, int32_t a)
{
    return static_cast<uint32_t>(sc + dc - 2 * static_cast<int32_t>(Div255(std::min(dc * a, 255 * sc)))) & 0xFF;
}

uint32_t Exclusion(int32_t sc, int32_t dc, int32_t)
{
    return Div255Signed(255 * sc + 255 * dc - 2 * sc * dc);
}

uint32_t StraightOver(uint32_t d, uint32_t s, uint32_t o)
{
    uint32_t a = Alpha(s);
    if (a == 0)
        return d;
    uint32_t k = o == 255 ? a : Div255(a * o);
    return Lerp(s | 0xFF000000, d, k);
}

}  // namespace

const ZRSurfaceCombiner ZRSurfaceCombiners[kZRInkCount] = {
    Combine<Painted<OpClear>>,          // clear
    Combine<Painted<OpAnd>>,            // srcAnd
    Combine<Painted<OpAndReverse>>,     // srcAndReverse
    Combine<SourceOver>,                // srcCopy
    Combine<Painted<OpAndInverted>>,    // notSrcAnd
    Combine<Painted<OpDestination>>,    // noop
    Combine<Painted<OpXor>>,            // srcXor
    Combine<Painted<OpOr>>,             // srcOr
    Combine<Painted<OpNor>>,            // notSrcAndReverse
    Combine<Painted<OpEquivalent>>,     // notSrcXor
    Combine<Painted<OpInvert>>,         // reverse
    Combine<Painted<OpOrReverse>>,      // srcOrReverse
    Combine<Painted<OpCopyInverted>>,   // notSrcCopy
    Combine<Painted<OpOrInverted>>,     // notSrcOr
    Combine<Painted<OpNand>>,           // notSrcOrReverse
    Combine<Painted<OpSet>>,            // set
    Combine<Painted<OpAndReverse>>,     // srcBic
    Combine<Painted<OpAnd>>,            // notSrcBic
    Combine<Painted<OpBlend>>,          // blend
    Combine<Painted<OpAddPin>>,         // addpin
    Combine<Painted<OpAddOver>>,        // addOver
    Combine<Painted<OpSubPin>>,         // subPin
    Combine<Painted<OpTransparent>>,    // transparent
    Combine<Painted<OpAddMax>>,         // addMax
    Combine<Painted<OpSubOver>>,        // subOver
    Combine<Painted<OpAdMin>>,          // adMin
    Combine<PorterDuffClear>,           // blendClear
    Combine<PorterDuffSource>,          // blendSrc
    Combine<PorterDuffDestination>,     // blendDst
    Combine<SourceOver>,                // blendSrcOver
    Combine<PorterDuffDestination>,     // blendDstOver
    Combine<PorterDuffSource>,          // blendSrcIn
    Combine<PorterDuffDestinationIn>,   // blendDstIn
    Combine<PorterDuffClear>,           // blendSrcOut
    Combine<PorterDuffDestinationOut>,  // blendDstOut
    Combine<PorterDuffSourceAtop>,      // blendSrcAtop
    Combine<PorterDuffDestinationIn>,   // blendDstAtop
    Combine<PorterDuffDestinationOut>,  // blendXor
    Combine<PorterDuffPlus>,            // blendPlus
    Combine<Multiply>,                  // blendMultiply
    Combine<Screen>,                    // blendScreen
    Combine<Blended<Overlay>>,          // blendOverlay
    Combine<Blended<Darken>>,           // blendDarken
    Combine<Blended<Lighten>>,          // blendLighten
    Combine<Blended<Dodge>>,            // blendDodge
    Combine<Blended<Burn>>,             // blendBurn
    Combine<Blended<HardLight>>,        // blendHardLight
    Combine<Blended<SoftLight>>,        // blendSoftLight
    Combine<Blended<Difference>>,       // blendDifference
    Combine<Blended<Exclusion>>,        // blendExclusion
};

void ZRSurfaceCombineStraightOver(uint32_t* destination, int32_t destinationStride, const uint32_t* source,
                                  uint32_t sourceStride, uint32_t width, uint32_t height, uint8_t opacity)
{
    Combine<StraightOver>(destination, destinationStride, source, sourceStride, width, height, opacity);
}
