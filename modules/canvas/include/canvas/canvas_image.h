// Canvas images: values wrapping one engine image representation, made from files, resource
// files, encoded data or raw pixels, reporting their size, metadata, density and pixels. Pixels
// cross as 4 bytes each; read back they are A, R, G, B, rows one after another from the top.
#pragma once
#include <cstdint>

#include "canvas/canvas_values.h"

extern "C" {

void ZRCanvasImageMakeWithPath(ZRStringRef path, ZRCanvasImageRef* out);
void ZRCanvasImageMakeWithResourceFile(ZRStringRef path, ZRCanvasImageRef* out);
void ZRCanvasImageMakeWithData(ZRDataRef data, ZRCanvasImageRef* out);
// Pixels as the bytes A, R, G, B.
void ZRCanvasImageMakeWithPixels(int32_t width, int32_t height, ZRDataRef pixels, ZRCanvasImageRef* out);
// Formats: 0 B, G, R, A; 1 R, G, B, A; 2 A, B, G, R; 3 A, R, G, B.
void ZRCanvasImageMakeWithPixelsInFormat(int32_t width, int32_t height, ZRDataRef pixels, int32_t format,
                                         ZRCanvasImageRef* out);
void ZRCanvasImageMakeWithPixelsWithSizeAsList(ZRProperListRef size, ZRDataRef pixels, ZRCanvasImageRef* out);
void ZRCanvasImageGetWidth(ZRCanvasImageRef image, uint32_t* out);
void ZRCanvasImageGetHeight(ZRCanvasImageRef image, uint32_t* out);
void ZRCanvasImageGetMetadata(ZRCanvasImageRef image, ZRArrayRef* out);
// The recorded density, else 72; always succeeds.
void ZRCanvasImageGetDensity(ZRCanvasImageRef image, double* out);
void ZRCanvasImageGetPixels(ZRCanvasImageRef image, ZRDataRef* out);

}  // extern "C"
