// The values of the canvas module: their handles and type infos, the module's error types and
// name tables, making and reading values for other native code, and the readers of list
// arguments. Every kind but the canvas is immutable and interned, so equal values are one record;
// an operation that "changes" one makes a new value and replaces the caller's inout handle.
// Every export here is plain C, as the module binds them by name.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "graphics/geometry.h"

struct __ZRCanvasRectangle : __ZRCustomValue {};
struct __ZRCanvasPoint : __ZRCustomValue {};
struct __ZRCanvasColor : __ZRCustomValue {};
struct __ZRCanvasTransform : __ZRCustomValue {};
struct __ZRCanvasImage : __ZRCustomValue {};
struct __ZRCanvasPaint : __ZRCustomValue {};
struct __ZRCanvasGradientStop : __ZRCustomValue {};
struct __ZRCanvasPath : __ZRCustomValue {};
struct __ZRCanvasEffect : __ZRCustomValue {};
struct __ZRCanvasFont : __ZRCustomValue {};
struct __ZRCanvas : __ZRCustomValue {};
// The three paint kinds share the paint handle: a paint value is one of them.
struct __ZRCanvasPattern : __ZRCanvasPaint {};

using ZRCanvasRectangleRef = __ZRCanvasRectangle*;
using ZRCanvasPointRef = __ZRCanvasPoint*;
using ZRCanvasColorRef = __ZRCanvasColor*;
using ZRCanvasTransformRef = __ZRCanvasTransform*;
using ZRCanvasImageRef = __ZRCanvasImage*;
using ZRCanvasPaintRef = __ZRCanvasPaint*;
using ZRCanvasSolidPaintRef = __ZRCanvasPaint*;
using ZRCanvasPatternRef = __ZRCanvasPattern*;
using ZRCanvasGradientRef = __ZRCanvasPaint*;
using ZRCanvasGradientStopRef = __ZRCanvasGradientStop*;
using ZRCanvasPathRef = __ZRCanvasPath*;
using ZRCanvasEffectRef = __ZRCanvasEffect*;
using ZRCanvasFontRef = __ZRCanvasFont*;
using ZRCanvasRef = __ZRCanvas*;

class ZRImageRep;
struct ZRFont;
using ZRGPathRef = struct ZRGPathRecord*;

// The enumerations the name tables spell; their codes are the graphics layer's own where it has one.
enum ZRCanvasEffectType : uint32_t {
    kZRCanvasEffectTypeColorOverlay = 0,
    kZRCanvasEffectTypeInnerShadow = 1,
    kZRCanvasEffectTypeOuterShadow = 2,
    kZRCanvasEffectTypeInnerGlow = 3,
    kZRCanvasEffectTypeOuterGlow = 4,
};
enum ZRCanvasEffectProperty : uint32_t {
    kZRCanvasEffectPropertyColor = 0,
    kZRCanvasEffectPropertyBlendMode = 1,
    kZRCanvasEffectPropertySize = 2,
    kZRCanvasEffectPropertySpread = 3,
    kZRCanvasEffectPropertyDistance = 4,
    kZRCanvasEffectPropertyAngle = 5,
    kZRCanvasEffectPropertyKnockout = 6,
    kZRCanvasEffectPropertySource = 7,
};
enum ZRCanvasEffectSource : uint32_t {
    kZRCanvasEffectSourceEdge = 0,
    kZRCanvasEffectSourceCenter = 1,
};

// The tables of enumeration names, looked up caselessly after normalisation.
enum class ZRCanvasNameTable : uint8_t {
    kBlendMode,
    kEffectType,
    kEffectProperty,
    kEffectSource,
    kGradientType,
    kFillRule,
    kImageResizeQuality,
    kJoinStyle,
    kCapStyle,
    kAlignment,
};

extern "C" {

// The type infos, zero until the module starts.
extern ZRTypeInfoRef kZRCanvasRectangleTypeInfo;
extern ZRTypeInfoRef kZRCanvasPointTypeInfo;
extern ZRTypeInfoRef kZRCanvasColorTypeInfo;
extern ZRTypeInfoRef kZRCanvasTransformTypeInfo;
extern ZRTypeInfoRef kZRCanvasImageTypeInfo;
extern ZRTypeInfoRef kZRCanvasPaintTypeInfo;
extern ZRTypeInfoRef kZRCanvasSolidPaintTypeInfo;
extern ZRTypeInfoRef kZRCanvasPatternTypeInfo;
extern ZRTypeInfoRef kZRCanvasGradientTypeInfo;
extern ZRTypeInfoRef kZRCanvasGradientStopTypeInfo;
extern ZRTypeInfoRef kZRCanvasPathTypeInfo;
extern ZRTypeInfoRef kZRCanvasEffectTypeInfo;
extern ZRTypeInfoRef kZRCanvasFontTypeInfo;
extern ZRTypeInfoRef kZRCanvasTypeInfo;

// The module's error types (domain "canvas"), zero until the module starts.
extern ZRTypeInfoRef kZRCanvasRectangleListFormatErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasPointListFormatErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasColorListFormatErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasScaleListFormatErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasTranslationListFormatErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasSkewListFormatErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasRadiiListFormatErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasImageSizeListFormatErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasTransformMatrixListFormatErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasTransformDecomposeErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasImageRepReferencedErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasImageRepDataErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasImageRepPixelsErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasImageRepGetGeometryErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasImageRepGetMetadataErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasImageRepGetDensityErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasImageRepLockErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasGradientInvalidRampErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasGradientStopRangeErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasGradientStopOrderErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasGradientTypeErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasEffectInvalidPropertyErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasEffectPropertyNotAvailableErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasEffectPropertyInvalidValueErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasPathPointListFormatErrorTypeInfo;
extern ZRTypeInfoRef kZRCanvasSVGPathParseErrorTypeInfo;

// The module's start: error types, name tables, type infos and shared constants, in that order.
// False, with the failure pending, leaves what was made for the finalisation to release.
bool ZRCanvasModuleInitialize();
void ZRCanvasModuleFinalize();

// The type-info getters the module's foreign types are bound to; borrowed.
ZRTypeInfoRef ZRCanvasRectangleTypeInfo();
ZRTypeInfoRef ZRCanvasPointTypeInfo();
ZRTypeInfoRef ZRCanvasColorTypeInfo();
ZRTypeInfoRef ZRCanvasTransformTypeInfo();
ZRTypeInfoRef ZRCanvasImageTypeInfo();
ZRTypeInfoRef ZRCanvasPaintTypeInfo();
ZRTypeInfoRef ZRCanvasSolidPaintTypeInfo();
ZRTypeInfoRef ZRCanvasPatternTypeInfo();
ZRTypeInfoRef ZRCanvasGradientTypeInfo();
ZRTypeInfoRef ZRCanvasGradientStopTypeInfo();
ZRTypeInfoRef ZRCanvasPathTypeInfo();
ZRTypeInfoRef ZRCanvasEffectTypeInfo();
ZRTypeInfoRef ZRCanvasFontTypeInfo();
ZRTypeInfoRef ZRCanvasTypeInfo();

// Boxing for other native code: each maker interns its result and gives *out one reference;
// each reader returns the payload, borrowed.
bool ZRCanvasRectangleCreate(ZRGRectangle rectangle, ZRCanvasRectangleRef* out);
ZRGRectangle ZRCanvasRectangleGetGRectangle(ZRCanvasRectangleRef rectangle);
bool ZRCanvasPointCreate(ZRGPoint point, ZRCanvasPointRef* out);
ZRGPoint ZRCanvasPointGetGPoint(ZRCanvasPointRef point);
bool ZRCanvasColorCreate(float red, float green, float blue, float alpha, ZRCanvasColorRef* out);
bool ZRCanvasTransformCreate(ZRGAffineTransform transform, ZRCanvasTransformRef* out);
ZRGAffineTransform ZRCanvasTransformGetGTransform(ZRCanvasTransformRef transform);
bool ZRCanvasSolidPaintCreate(ZRCanvasColorRef color, ZRCanvasSolidPaintRef* out);
bool ZRCanvasPatternCreate(ZRCanvasImageRef image, ZRCanvasTransformRef transform, ZRCanvasPatternRef* out);
bool ZRCanvasGradientStopCreate(float offset, ZRCanvasColorRef color, ZRCanvasGradientStopRef* out);
// Holds an immutable copy of path; false with nothing raised when the path is not valid.
bool ZRCanvasPathCreateWithGPath(ZRGPathRef path, ZRCanvasPathRef* out);
ZRGPathRef ZRCanvasPathGetGPath(ZRCanvasPathRef path);
// The value retains the engine font or image representation.
bool ZRCanvasFontCreateWithFont(ZRFont* font, ZRCanvasFontRef* out);
ZRFont* ZRCanvasFontGetFont(ZRCanvasFontRef font);
bool ZRCanvasImageCreate(ZRImageRep* rep, ZRCanvasImageRef* out);
ZRImageRep* ZRCanvasImageGetImageRep(ZRCanvasImageRef image);

// A number at index of a list: a number value, or a foreign value whose type conforms to number
// (converted by its type). False, raising nothing of its own, for a missing element or any other
// value. *out holds a reference.
bool ZRCanvasListFetchNumber(ZRProperListRef list, uint32_t index, ZRNumberRef* out);
// The list readers: each checks the length, then every element, and raises its format error once.
bool ZRCanvasParseScaleList(ZRProperListRef list, float* x, float* y);
bool ZRCanvasParseTranslationList(ZRProperListRef list, float* x, float* y);
bool ZRCanvasParseSkewList(ZRProperListRef list, float* x, float* y);
bool ZRCanvasParseRadiiList(ZRProperListRef list, float* x, float* y);
bool ZRCanvasParsePointList(ZRProperListRef list, float* x, float* y);
// Left, top, right, bottom into {x, y, width, height}.
bool ZRCanvasParseRectangleList(ZRProperListRef list, ZRGRectangle* out);
bool ZRCanvasParseMatrixList(ZRProperListRef list, ZRGAffineTransform* out);
// A proper list of number values of the reals.
bool ZRCanvasNumbersToList(const double* reals, uint32_t count, ZRProperListRef* out);
// Exactly count numbers as floats; false with no error for any other list.
bool ZRCanvasListToFloats(ZRProperListRef list, uint32_t count, float* out);

}  // extern "C"

// The code of a name in its table (caseless, normalised); false when no named slot matches.
bool ZRCanvasNameLookup(ZRCanvasNameTable table, ZRStringRef name, uint32_t* code);
// The string of a code's name, retained; false with nothing raised for a code without a name.
bool ZRCanvasNameCopyString(ZRCanvasNameTable table, uint32_t code, ZRStringRef* out);
