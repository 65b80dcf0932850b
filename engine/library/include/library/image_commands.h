// The bodies of the image commands: "crop", "flip" and "rotate" (images that show a file are not
// edited, their errors say so; "flip" of such an image flips how it is shown instead) and the
// image forms of "prepare".
#pragma once
#include <cstdint>

#include "foundation/types.h"

struct ZRRectangle;
class ZRExecContext;
class ZRImage;

// Keeps the part of the image inside the rectangle; nothing for a null image; 136 when it shows a
// file.
void ZRInterfaceExecCrop(ZRExecContext& ctxt, ZRImage* image, const ZRRectangle& rect);
// Flips the image's pixels (a file's image: how it is shown) horizontally or vertically.
void ZRInterfaceExecFlipImage(ZRExecContext& ctxt, ZRImage* image, bool horizontal);
// Flips the selection of the image being painted in place; nothing without one; 211 when that
// image shows a file.
void ZRInterfaceExecFlipSelection(ZRExecContext& ctxt, bool horizontal);
// Rotates the image's pixels by the degrees reduced to 0 to 359 (0 does nothing): the selection
// of its painted pixels when it has one, else the whole picture; 514 when it shows a file.
void ZRInterfaceExecRotateImage(ZRExecContext& ctxt, ZRImage* image, int32_t degrees);
// Rotates the selection of the image being painted, as above; nothing without one.
void ZRInterfaceExecRotateSelection(ZRExecContext& ctxt, int32_t degrees);
// Decodes the image's first frame into the image cache now.
void ZRInterfaceExecPrepareImage(ZRExecContext& ctxt, ZRImage* image);
// Reads the header of the image file at the path (resolved against the current folder).
void ZRInterfaceExecPrepareImageFile(ZRExecContext& ctxt, ZRStringRef path);
