// Colour spaces that image files describe, and transforms from them to sRGB, the colour space
// every screen of the engine draws in. Little CMS does the conversion; the screen's colour-transform
// operations (ZRUIContext) hand their work to the functions here, so a screen without a window
// system converts images exactly as the X screen does.
#pragma once
#include <cstdint>

struct ZRImageBitmap;

// The kinds of colour-space description an image decoder produces.
enum ZRColorSpaceKind : uint32_t {
    kZRColorSpaceCalibratedRGB = 1,
    kZRColorSpaceSRGB = 2,
    kZRColorSpaceICCProfile = 3,
};

// What an image file says about its colours. Only the fields of the kind are read.
struct ZRColorSpaceInfo {
    uint32_t kind;
    // Calibrated RGB: chromaticities (x, y) of the white point and the three primaries, and the file
    // gamma (the exponent that encoded linear light, 0.45455 for the usual 2.2 display).
    struct {
        double whiteX, whiteY;
        double redX, redY;
        double greenX, greenY;
        double blueX, blueY;
        double gamma;
    } calibrated;
    // sRGB: the rendering intent as the file gives it.
    uint32_t intent;
    // ICC profile: the profile's bytes (borrowed) and their length.
    const void* profile;
    uint32_t profileSize;
};

// A transform made by ZRColorTransformCreate (opaque).
struct ZRColorTransform;

// A chromaticity pair.
struct ZRChromaticity {
    float x, y;
};

// The RGB-to-XYZ matrix of the primaries under the white point (white scaled to Y = 1), in 32-bit
// floats; outMatrix[row][column], column j the XYZ of primary j. False when the primaries'
// matrix has no inverse or the white point has no luminance; the outputs are then untouched.
bool ZRColorMatrixFromChromaticities(ZRChromaticity white, ZRChromaticity red, ZRChromaticity green,
                                     ZRChromaticity blue, float outWhite[3], float outMatrix[3][3]);

// A transform from the described colour space to sRGB (relative colorimetric), which the caller
// frees with ZRColorTransformFree; null when none can be made (nothing pending then). A kind
// that needs no conversion gives a transform that converts nothing.
ZRColorTransform* ZRColorTransformCreate(const ZRColorSpaceInfo* colorSpace);
// Null is ignored.
void ZRColorTransformFree(ZRColorTransform* transform);
// Converts the bitmap's pixels in place, keeping alpha. RGB input is 0xAARRGGBB words; CMYK input
// (an ICC profile of a CMYK space) is C | M << 8 | Y << 16 | K << 24 and comes out opaque RGB.
// False when the transform converts nothing; the pixels are then unchanged.
bool ZRColorTransformApply(ZRColorTransform* transform, ZRImageBitmap* bitmap);
