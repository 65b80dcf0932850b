// The bodies of the image edit commands: "crop", "flip" and "rotate". Images that show a file
// are not edited (their errors say so); "flip" of such an image flips how it is shown instead.
#pragma once
#include <cstdint>

struct ZRRectangle;
class ZRExecContext;
class ZRImage;

// Keeps the part of the image inside the rectangle; nothing for a null image; 136 when it shows a
// file.
void ZRInterfaceExecCrop(ZRExecContext& ctxt, ZRImage* image, const ZRRectangle& rect);
// Flips the image's pixels (a file's image: how it is shown) horizontally or vertically.
void ZRInterfaceExecFlipImage(ZRExecContext& ctxt, ZRImage* image, bool horizontal);
// Rotates the image's pixels by the degrees reduced to 0 to 359 (0 does nothing); 514 when it
// shows a file.
void ZRInterfaceExecRotateImage(ZRExecContext& ctxt, ZRImage* image, int32_t degrees);
