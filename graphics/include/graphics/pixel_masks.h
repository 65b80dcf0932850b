// Row-by-row conversions between 32-bit pixels (native 0xAARRGGBB words, alpha in the top byte)
// and masks: 1-bit masks of 8 pixels per byte, most significant bit first, each row starting on a
// byte boundary, and 8-bit alpha planes. Callers supply buffers large enough for every row. The
// functions that only read pixels take rows at any byte stride.
#pragma once
#include <cstdint>

// Applies a 1-bit mask: a pixel whose bit is set becomes opaque with its colour bytes kept; one
// whose bit is clear becomes 0. Each mask row's first pixel takes bit (7 − firstBit) of the row's
// first byte. Pixel rows advance by pixelStride rounded down to a whole pixel.
void ZRImageApplyMonoMask(uint32_t* pixels, uint32_t pixelStride, const uint8_t* mask, uint32_t maskStride,
                          uint32_t firstBit, uint32_t width, uint32_t height);

// Writes a 1-bit mask whose bit is set where a pixel's alpha is above threshold; the unused low
// bits of a row's last byte are 0. Nothing is written for a width of 0.
void ZRImageAlphaToMonoMask(const uint32_t* pixels, uint32_t pixelStride, uint8_t* mask, uint32_t maskStride,
                            uint32_t width, uint32_t height, uint8_t threshold);

// Copies the alpha byte of every pixel into an 8-bit plane.
void ZRImageExtractAlpha(const uint32_t* pixels, uint32_t pixelStride, uint8_t* alpha, uint32_t alphaStride,
                         uint32_t width, uint32_t height);
