// Transforms from the colour spaces that image files describe to sRGB, over Little CMS. A
// calibrated description passes through the same fixed-point numbers a colour-space record of the
// window system holds (primaries as 2.30 XYZ, the tone curve's exponent with 8 fractional bits),
// so a file converts the same whichever screen reads it; numbers those fields cannot hold give no
// transform rather than a wrapped value.
#include "runtime/color_transform.h"

#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "images/image_bitmap.h"

// What the transform reads from each pixel word.
enum class ZRColorTransformInput : uint8_t { kBGRA, kCMYK, kGray };

struct ZRColorTransform {
    cmsHTRANSFORM handle;  // null for a kind that asks for no conversion
    ZRColorTransformInput input;
};

namespace {

// Closes a Little CMS profile when it goes out of scope.
class Profile {
public:
    explicit Profile(cmsHPROFILE handle) : m_handle(handle) {}
    ~Profile()
    {
        if (m_handle != nullptr)
            cmsCloseProfile(m_handle);
    }
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;
    cmsHPROFILE Get() const { return m_handle; }

private:
    cmsHPROFILE m_handle;
};

// A matrix entry as a 2.30 fixed-point number and back; false when it does not fit in 32 bits.
bool RoundToFixed230(float value, double* out)
{
    constexpr double kOne = 1 << 30;
    const double scaled = double(value) * kOne;
    if (!(scaled >= double(INT32_MIN) && scaled <= double(INT32_MAX)))
        return false;
    *out = double(int32_t(scaled)) / kOne;
    return true;
}

// The tone curve's exponent: 1 / gamma kept as a 16-bit count of 256ths; false when that count
// is out of range or zero.
bool ToneExponent(double gamma, double* out)
{
    const double count = 256.0 / gamma;
    if (!(gamma > 0) || !(count >= 1 && count < 65536))
        return false;
    *out = double(uint16_t(count)) / 256.0;
    return true;
}

cmsHTRANSFORM CreateCalibrated(const ZRColorSpaceInfo* space, cmsHPROFILE screen)
{
    const auto& c = space->calibrated;
    float white[3], matrix[3][3];
    if (!ZRColorMatrixFromChromaticities({float(c.whiteX), float(c.whiteY)}, {float(c.redX), float(c.redY)},
                                         {float(c.greenX), float(c.greenY)}, {float(c.blueX), float(c.blueY)}, white,
                                         matrix))
        return nullptr;
    cmsCIEXYZ columns[3];
    for (int j = 0; j < 3; ++j)
        if (!RoundToFixed230(matrix[0][j], &columns[j].X) || !RoundToFixed230(matrix[1][j], &columns[j].Y) ||
            !RoundToFixed230(matrix[2][j], &columns[j].Z))
            return nullptr;
    double exponent;
    if (!ToneExponent(c.gamma, &exponent))
        return nullptr;
    // The record holds only the primaries' XYZ; its white is where all three meet.
    const cmsCIEXYZ whiteXYZ = {columns[0].X + columns[1].X + columns[2].X, columns[0].Y + columns[1].Y + columns[2].Y,
                                columns[0].Z + columns[1].Z + columns[2].Z};
    cmsCIExyY whitexyY;
    cmsCIExyYTRIPLE primaries;
    cmsXYZ2xyY(&whitexyY, &whiteXYZ);
    cmsXYZ2xyY(&primaries.Red, &columns[0]);
    cmsXYZ2xyY(&primaries.Green, &columns[1]);
    cmsXYZ2xyY(&primaries.Blue, &columns[2]);
    cmsToneCurve* curve = cmsBuildGamma(nullptr, exponent);
    if (curve == nullptr)
        return nullptr;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Profile source(cmsCreateRGBProfile(&whitexyY, &primaries, curves));
    cmsFreeToneCurve(curve);
    if (source.Get() == nullptr)
        return nullptr;
    return cmsCreateTransform(source.Get(), TYPE_BGRA_8, screen, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC,
                              cmsFLAGS_COPY_ALPHA);
}

cmsHTRANSFORM CreateFromProfile(const ZRColorSpaceInfo* space, cmsHPROFILE screen, ZRColorTransformInput* outInput)
{
    if (space->profile == nullptr || space->profileSize == 0)
        return nullptr;
    Profile source(cmsOpenProfileFromMem(space->profile, space->profileSize));
    if (source.Get() == nullptr)
        return nullptr;
    switch (cmsGetColorSpace(source.Get())) {
    case cmsSigCmykData:
        *outInput = ZRColorTransformInput::kCMYK;
        return cmsCreateTransform(source.Get(), TYPE_CMYK_8, screen, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    case cmsSigGrayData:
        // Grey pixels arrive as words with equal channels; the grey level is read out of them.
        *outInput = ZRColorTransformInput::kGray;
        return cmsCreateTransform(source.Get(), TYPE_GRAY_8, screen, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    default:
        *outInput = ZRColorTransformInput::kBGRA;
        return cmsCreateTransform(source.Get(), TYPE_BGRA_8, screen, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC,
                                  cmsFLAGS_COPY_ALPHA);
    }
}

}  // namespace

bool ZRColorMatrixFromChromaticities(ZRChromaticity white, ZRChromaticity red, ZRChromaticity green,
                                     ZRChromaticity blue, float outWhite[3], float outMatrix[3][3])
{
    if (white.y == 0.0f)
        return false;
    const ZRChromaticity primaries[3] = {red, green, blue};
    float p[3][3];
    for (int j = 0; j < 3; ++j) {
        p[0][j] = primaries[j].x;
        p[1][j] = primaries[j].y;
        p[2][j] = 1.0f - primaries[j].x - primaries[j].y;
    }
    const float w[3] = {white.x / white.y, 1.0f, (1.0f - white.x - white.y) / white.y};
    // Cofactors, transposed: inverse = adjugate / determinant.
    float adjugate[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            adjugate[i][j] = p[r0][c0] * p[r1][c1] - p[r0][c1] * p[r1][c0];
        }
    const float determinant = p[0][0] * adjugate[0][0] + p[0][1] * adjugate[1][0] + p[0][2] * adjugate[2][0];
    if (determinant == 0.0f)
        return false;
    float s[3];
    for (int i = 0; i < 3; ++i)
        s[i] = (adjugate[i][0] * w[0] + adjugate[i][1] * w[1] + adjugate[i][2] * w[2]) / determinant;
    for (int i = 0; i < 3; ++i) {
        outWhite[i] = w[i];
        for (int j = 0; j < 3; ++j)
            outMatrix[i][j] = p[i][j] * s[j];
    }
    return true;
}

ZRColorTransform* ZRColorTransformCreate(const ZRColorSpaceInfo* colorSpace)
{
    if (colorSpace == nullptr)
        return nullptr;
    cmsHTRANSFORM handle = nullptr;
    ZRColorTransformInput input = ZRColorTransformInput::kBGRA;
    if (colorSpace->kind == kZRColorSpaceCalibratedRGB || colorSpace->kind == kZRColorSpaceICCProfile) {
        Profile screen(cmsCreate_sRGBProfile());
        if (screen.Get() == nullptr)
            return nullptr;
        handle = colorSpace->kind == kZRColorSpaceCalibratedRGB ? CreateCalibrated(colorSpace, screen.Get())
                                                                : CreateFromProfile(colorSpace, screen.Get(), &input);
        if (handle == nullptr)
            return nullptr;
    }
    ZRColorTransform* transform;
    if (!ZRMemoryNew(&transform)) {
        // No transform is an answer the decoders live with; the failure is not theirs to report.
        ZRErrorReset();
        if (handle != nullptr)
            cmsDeleteTransform(handle);
        return nullptr;
    }
    *transform = {handle, input};
    return transform;
}

void ZRColorTransformFree(ZRColorTransform* transform)
{
    if (transform == nullptr)
        return;
    if (transform->handle != nullptr)
        cmsDeleteTransform(transform->handle);
    ZRMemoryDelete(transform);
}

bool ZRColorTransformApply(ZRColorTransform* transform, ZRImageBitmap* bitmap)
{
    if (transform == nullptr || transform->handle == nullptr || bitmap == nullptr)
        return false;
    if (transform->input == ZRColorTransformInput::kGray) {
        // The transform writes whole words from one level each; alpha is put back afterwards.
        std::vector<uint8_t> levels(bitmap->width);
        std::vector<uint32_t> alphas(bitmap->width);
        for (uint32_t y = 0; y < bitmap->height; ++y) {
            uint32_t* row = ZRImageBitmapRow(bitmap, y);
            for (uint32_t x = 0; x < bitmap->width; ++x) {
                levels[x] = uint8_t(row[x] >> 8);
                alphas[x] = row[x] & 0xFF000000;
            }
            cmsDoTransform(transform->handle, levels.data(), row, bitmap->width);
            for (uint32_t x = 0; x < bitmap->width; ++x)
                row[x] = (row[x] & 0x00FFFFFF) | alphas[x];
        }
        return true;
    }
    // Input and output words are the same size, so each row converts where it lies.
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = ZRImageBitmapRow(bitmap, y);
        cmsDoTransform(transform->handle, row, row, bitmap->width);
        if (transform->input == ZRColorTransformInput::kCMYK)
            for (uint32_t x = 0; x < bitmap->width; ++x)
                row[x] |= 0xFF000000;
    }
    return true;
}
