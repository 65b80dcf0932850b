// Colour transforms towards sRGB: the primaries' matrix, the descriptions that make a transform
// and those that make none, and pixels converted in place through the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/testing.h"
#include "images/image_bitmap.h"
#include "runtime/color_transform.h"
#include "runtime/ui_context.h"
#include "support/color_profiles.h"

namespace {

using color_profiles::Bytes;
using color_profiles::Primaries;

// Lets a unique_ptr release bitmaps through the library's own free function, also when a test
// returns early from a failed assertion.
struct BitmapDeleter {
    void operator()(ZRImageBitmap* bitmap) const { ZRImageBitmapFree(bitmap); }
};
using Bitmap = std::unique_ptr<ZRImageBitmap, BitmapDeleter>;

// Builds a picture one pixel high, so the index into the vector is also the index into the
// bitmap's pixels.
Bitmap MakeBitmap(const std::vector<uint32_t>& pixels)
{
    ZRImageBitmap* bitmap = nullptr;
    EXPECT_TRUE(ZRImageBitmapCreate(uint32_t(pixels.size()), 1, &bitmap));
    for (size_t i = 0; i < pixels.size(); ++i)
        bitmap->pixels[i] = pixels[i];
    return Bitmap(bitmap);
}

// Compares the four bytes of two pixels one by one, alpha included. The bytes are widened to int
// first, so that a negative difference does not wrap. With a tolerance of 2, 0xBC matches 0xBA but
// not 0xB9.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

ZRColorSpaceInfo Calibrated(const Primaries& p, double gamma)
{
    ZRColorSpaceInfo space{};
    space.kind = kZRColorSpaceCalibratedRGB;
    // The values are positional: white, red, green and blue as x, y pairs, then the gamma. That is
    // the gamma of the file, so a picture encoded for a 2.2 display is described by 1 / 2.2, or
    // 0.45455.
    space.calibrated = {p.whiteX, p.whiteY, p.redX, p.redY, p.greenX, p.greenY, p.blueX, p.blueY, gamma};
    return space;
}

// The description only points into the vector, so the bytes must outlive each use of it. The tests
// keep their profiles in named locals for this reason and never pass a temporary.
ZRColorSpaceInfo Profile(const Bytes& bytes)
{
    ZRColorSpaceInfo space{};
    space.kind = kZRColorSpaceICCProfile;
    space.profile = bytes.data();
    space.profileSize = uint32_t(bytes.size());
    return space;
}

// The screen's transform for the description applied to the pixels; empty when none was made.
std::vector<uint32_t> Convert(const ZRColorSpaceInfo& space, const std::vector<uint32_t>& pixels)
{
    // The transform is created, applied and freed through the same screen. The bitmap is converted
    // in place and must live until its pixels are copied into the result.
    ZRUIContext screen;
    ZRColorTransform* transform = screen.CreateColorTransform(&space);
    if (transform == nullptr)
        return {};
    Bitmap bitmap = MakeBitmap(pixels);
    EXPECT_TRUE(screen.TransformImageColors(transform, bitmap.get()));
    screen.FreeColorTransform(transform);
    return std::vector<uint32_t>(bitmap->pixels, bitmap->pixels + pixels.size());
}

}  // namespace

TEST(ColorTransform, MatrixFromChromaticities)
{
    float white[3], m[3][3];
    ASSERT_TRUE(
        ZRColorMatrixFromChromaticities({0.3127f, 0.3290f}, {0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, white, m));
    // Y of white is 1, and the rows give the familiar sRGB coefficients.
    EXPECT_NEAR(m[1][0] + m[1][1] + m[1][2], 1.0f, 1e-5f);
    // Rows are X, Y and Z and columns are red, green and blue, so the diagonal holds red's X,
    // green's Y and blue's Z.
    EXPECT_NEAR(m[0][0], 0.4124f, 1e-3f);
    EXPECT_NEAR(m[1][1], 0.7152f, 1e-3f);
    EXPECT_NEAR(m[2][2], 0.9505f, 1e-3f);
    // White is scaled to Y = 1, so X = x / y = 0.3127 / 0.3290 = 0.9505 and Z = (1 - x - y) / y =
    // 0.3583 / 0.3290 = 1.0891.
    EXPECT_NEAR(white[0], 0.9505f, 1e-3f);
    EXPECT_EQ(white[1], 1.0f);
    EXPECT_NEAR(white[2], 1.0891f, 1e-3f);
    // Full red, green and blue together must give the white point, so each row has to add up to
    // the matching component of white.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m[i][0] + m[i][1] + m[i][2], white[i], 1e-5f);

    // Three identical primaries have no inverse; a white point without luminance has no scale.
    float untouched[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    EXPECT_FALSE(ZRColorMatrixFromChromaticities({0.3127f, 0.3290f}, {0.64f, 0.33f}, {0.64f, 0.33f}, {0.64f, 0.33f},
                                                 white, untouched));
    EXPECT_FALSE(ZRColorMatrixFromChromaticities({0.3127f, 0.0f}, {0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, white,
                                                 untouched));
    // Both failures must leave the matrix as the caller had it; one element stands for the rest.
    EXPECT_EQ(untouched[1][1], 7.0f);
}

TEST(ColorTransform, ConvertsTowardsSRGB)
{
    // These profiles are declared ahead of the table because its descriptions point into them.
    const Bytes linear = color_profiles::RGBProfile(Primaries(), 1.0);
    const Bytes wide = color_profiles::RGBProfile(color_profiles::WidePrimaries(), 2.2);
    const Bytes cmyk = color_profiles::CMYKProfile();
    const Bytes grayLinear = color_profiles::GrayProfile(1.0);
    struct Case {
        const char* label;
        ZRColorSpaceInfo space;
        std::vector<uint32_t> in, out;
        int tolerance;
    };
    const Case kCases[] = {
        // Linear light 0.5 is sRGB 188; alpha passes through untouched.
        {"calibrated, linear",
         Calibrated(Primaries(), 1.0),
         {0xFF808080, 0x40808080, 0xFFFFFFFF, 0xFF000000},
         {0xFFBCBCBC, 0x40BCBCBC, 0xFFFFFFFF, 0xFF000000},
         2},
        // A file gamma of 1/2.2 is close to sRGB's own curve.
        {"calibrated, gamma 1/2.2",
         Calibrated(Primaries(), 0.45455),
         {0xFF808080, 0xFF90A0B0},
         {0xFF808080, 0xFF90A0B0},
         3},
        {"profile, linear", Profile(linear), {0xFF808080, 0x00808080}, {0xFFBCBCBC, 0x00BCBCBC}, 2},
        // A grey profile reads the level of grey words and keeps their alpha.
        {"grey profile, linear",
         Profile(grayLinear),
         {0xFF808080, 0x40808080, 0xFF000000},
         {0xFFBCBCBC, 0x40BCBCBC, 0xFF000000},
         2},
        // CMYK words (C | M << 8 | Y << 16 | K << 24): paper, full black, full cyan, 0xBF of every ink.
        {"profile, CMYK",
         Profile(cmyk),
         {0x00000000, 0xFF000000, 0x000000FF, 0xBFBFBFBF},
         {0xFFFFFFFF, 0xFF000000, 0xFF00FFFF, 0xFF474747},
         4},
    };
    // In the linear rows 0x80 is 128 / 255 = 0.502, which the sRGB curve takes to 0.737, or 188 =
    // 0xBC. The tolerance leaves room for rounding in tables and fixed-point steps.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint32_t> out = Convert(c.space, c.in);
        // Convert returns an empty vector when no transform was made. Stopping here keeps that
        // from passing as a loop without rounds.
        ASSERT_EQ(out.size(), c.out.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE(Near(out[i], c.out[i], c.tolerance)) << std::hex << out[i] << " for " << c.in[i];
    }

    // Wide primaries: a muted red of the file is a stronger red on screen, its grey stays grey.
    const std::vector<uint32_t> out = Convert(Profile(wide), {0xFFC06060, 0xFF808080});
    ASSERT_EQ(out.size(), 2u);
    // The bounds are tied to the input 0xFFC06060: red must rise above its 0xC0 and green must
    // fall well below its 0x60, so a pixel left unconverted fails both.
    EXPECT_GT((out[0] >> 16) & 0xFF, 0xC0u) << std::hex << out[0];
    EXPECT_LT((out[0] >> 8) & 0xFF, 0x50u) << std::hex << out[0];
    EXPECT_TRUE(Near(out[1], 0xFF808080, 2)) << std::hex << out[1];
}

TEST(ColorTransform, DescriptionsThatMakeNoTransform)
{
    // All three primaries sit on red's chromaticity, which makes the columns of the matrix
    // proportional and leaves it without an inverse.
    Primaries same;
    same.greenX = same.blueX = same.redX;
    same.greenY = same.blueY = same.redY;
    const Bytes linear = color_profiles::RGBProfile(Primaries(), 1.0);
    const Bytes truncated(linear.begin(), linear.begin() + linear.size() / 2);
    // An ICC header is 128 bytes long, so this profile ends before its tag table.
    const Bytes header(linear.begin(), linear.begin() + 128);
    const Bytes garbage(600, 0x5A);
    const Bytes damaged = color_profiles::Damaged(linear);
    const Bytes empty;
    struct Case {
        const char* label;
        ZRColorSpaceInfo space;
    };
    const Case kCases[] = {
        {"identical primaries", Calibrated(same, 0.45455)},
        {"gamma 0", Calibrated(Primaries(), 0.0)},
        {"negative gamma", Calibrated(Primaries(), -1.0)},
        {"gamma too small for the tone field", Calibrated(Primaries(), 0.001)},
        {"gamma too large for the tone field", Calibrated(Primaries(), 300.0)},
        {"not a number", Calibrated(Primaries(), std::nan(""))},
        {"matrix beyond the fixed-point range",
         [] {
             // X of white is x / y, so a y of 0.05 makes it twenty times x. The chromaticities are
             // still distinct; it is the size of the result that rules them out.
             Primaries p;
             p.whiteY = 0.05;
             return Calibrated(p, 0.45455);
         }()},
        {"damaged profile", Profile(damaged)},
        {"truncated profile", Profile(truncated)},
        {"header alone", Profile(header)},
        {"garbage", Profile(garbage)},
        {"empty profile", Profile(empty)},
    };
    // One screen serves the whole table, so a refused description must not disturb the ones after
    // it.
    ZRUIContext screen;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(screen.CreateColorTransform(&c.space), nullptr);
        // Refusal is quiet: the null result is the only sign, and no error may stay pending for
        // later code to trip over.
        EXPECT_FALSE(ZRErrorIsPending());
    }
}

TEST(ColorTransform, KindsWithoutConversionGiveARecordThatConvertsNothing)
{
    ZRUIContext screen;
    for (uint32_t kind : {0u, uint32_t(kZRColorSpaceSRGB), 4u}) {
        SCOPED_TRACE(kind);
        ZRColorSpaceInfo space{};
        space.kind = kind;
        ZRColorTransform* transform = screen.CreateColorTransform(&space);
        ASSERT_NE(transform, nullptr);
        Bitmap bitmap = MakeBitmap({0xFF123456});
        // False here means that nothing was converted. The record itself is valid, must still be
        // freed, and leaves the pixel exactly as it was.
        EXPECT_FALSE(screen.TransformImageColors(transform, bitmap.get()));
        EXPECT_EQ(bitmap->pixels[0], 0xFF123456u);
        screen.FreeColorTransform(transform);
    }
    // Null is accepted by both calls: freeing it does nothing, and transforming with it reports
    // false.
    screen.FreeColorTransform(nullptr);
    Bitmap bitmap = MakeBitmap({0xFF123456});
    EXPECT_FALSE(screen.TransformImageColors(nullptr, bitmap.get()));
}

TEST(ColorTransform, NoMemoryForTheRecordGivesNoTransform)
{
    const ZRColorSpaceInfo space = Calibrated(Primaries(), 1.0);
    // The failure is armed for the single call below and switched off before the checks, whose own
    // allocations must work normally. The record is created directly, without a screen, so that no
    // other allocation takes the failure.
    ZRTestingFailAllocation(1);
    ZRColorTransform* transform = ZRColorTransformCreate(&space);
    ZRTestingFailAllocation(0);
    EXPECT_EQ(transform, nullptr);
    EXPECT_FALSE(ZRErrorIsPending());
}
