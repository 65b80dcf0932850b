// ICC profiles made with Little CMS for the colour tests, with outcomes known without it: RGB
// spaces of chosen primaries and gamma (a linear-light space with the sRGB primaries turns grey
// 128 into sRGB 188), and a CMYK space whose inks mix in linear light, so that the plain CMYK
// formula of the decoders and a conversion through the profile give different pixels.
#pragma once
#include <lcms2.h>

#include <cstdint>
#include <vector>

namespace color_profiles {

using Bytes = std::vector<uint8_t>;

struct Primaries {
    double whiteX = 0.3127, whiteY = 0.3290;
    double redX = 0.64, redY = 0.33;
    double greenX = 0.30, greenY = 0.60;
    double blueX = 0.15, blueY = 0.06;
};

// Wide primaries: the same pixel numbers stand for more saturated colours than in sRGB.
inline Primaries WidePrimaries()
{
    Primaries p;
    p.redX = 0.7347, p.redY = 0.2653;
    p.greenX = 0.1152, p.greenY = 0.8264;
    p.blueX = 0.1566, p.blueY = 0.0177;
    return p;
}

inline Bytes Save(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    Bytes bytes;
    if (profile != nullptr && cmsSaveProfileToMem(profile, nullptr, &size) && size != 0) {
        bytes.resize(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
    }
    return bytes;
}

inline cmsHPROFILE OpenRGB(const Primaries& p, double exponent)
{
    const cmsCIExyY white = {p.whiteX, p.whiteY, 1.0};
    const cmsCIExyYTRIPLE primaries = {{p.redX, p.redY, 1.0}, {p.greenX, p.greenY, 1.0}, {p.blueX, p.blueY, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, exponent);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

// A grey profile under the D50 white whose tone curve raises to the power exponent.
inline Bytes GrayProfile(double exponent)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, exponent);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    Bytes bytes = Save(profile);
    cmsCloseProfile(profile);
    return bytes;
}

// An RGB profile whose tone curve raises to the power exponent (1: linear light).
inline Bytes RGBProfile(const Primaries& p, double exponent)
{
    cmsHPROFILE profile = OpenRGB(p, exponent);
    Bytes bytes = Save(profile);
    cmsCloseProfile(profile);
    return bytes;
}

// Samples of the CMYK space: each ink takes its share of linear light, black from all three.
inline int SampleCMYK(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const double k = 1.0 - in[3] / 65535.0;
    const cmsUInt16Number linear[3] = {cmsUInt16Number((1.0 - in[0] / 65535.0) * k * 65535.0 + 0.5),
                                       cmsUInt16Number((1.0 - in[1] / 65535.0) * k * 65535.0 + 0.5),
                                       cmsUInt16Number((1.0 - in[2] / 65535.0) * k * 65535.0 + 0.5)};
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), linear, out, 1);
    return 1;
}

inline Bytes CMYKProfile()
{
    cmsHPROFILE linear = OpenRGB(Primaries(), 1.0);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(linear, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, SampleCMYK, toLab, 0);
    // The stored form wants curves on both sides of the table; identity ones do.
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    Bytes bytes = Save(profile);
    cmsPipelineFree(pipeline);
    cmsCloseProfile(profile);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(linear);
    return bytes;
}

// The profile with every byte after its tag table zeroed: whole in shape, unreadable in content.
inline Bytes Damaged(Bytes profile)
{
    const uint32_t tags =
        uint32_t(profile[128]) << 24 | uint32_t(profile[129]) << 16 | uint32_t(profile[130]) << 8 | profile[131];
    for (size_t i = 132 + size_t(tags) * 12; i < profile.size(); ++i)
        profile[i] = 0;
    return profile;
}

}  // namespace color_profiles
