// A stack's window shaped by its windowShape image. The image is opened for the moment its pixels
// are read, as a closed image has none decoded. The window shows the stack at its scaleFactor and in
// the display's device pixels, so the mask is scaled with both (nearest pixel: its edges stay hard).
#include "objects/stack_window_shape.h"

#include <algorithm>
#include <cmath>

#include "controls/image.h"
#include "foundation/error.h"
#include "images/image_bitmap.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

// The mask at the scale; the mask itself when the scale is 1 or the scaled one cannot be made.
ZRImageBitmap* ScaledMask(ZRImageBitmap* mask, double scale)
{
    if (mask == nullptr || scale == 1.0)
        return mask;
    const double width = std::ceil(mask->width * scale), height = std::ceil(mask->height * scale);
    ZRImageBitmap* scaled = nullptr;
    if (width < 1 || height < 1 || width > 65535 || height > 65535 ||
        !ZRImageBitmapCreate(uint32_t(width), uint32_t(height), &scaled)) {
        ZRErrorReset();
        return mask;
    }
    for (uint32_t y = 0; y < scaled->height; ++y) {
        const uint32_t from = std::min(uint32_t(y / scale), mask->height - 1);
        const uint32_t* source = mask->pixels + size_t(from) * (mask->stride / 4);
        uint32_t* row = scaled->pixels + size_t(y) * (scaled->stride / 4);
        for (uint32_t x = 0; x < scaled->width; ++x)
            row[x] = source[std::min(uint32_t(x / scale), mask->width - 1)];
    }
    scaled->hasMask = mask->hasMask;
    scaled->hasAlpha = mask->hasAlpha;
    ZRImageBitmapFree(mask);
    return scaled;
}

}  // namespace

void ZRStackLoadWindowShape(ZRStack* stack)
{
    ZRWindowRef window = stack->GetWindow();
    if (ZRscreen == nullptr || window == nullptr)
        return;
    ZRImageBitmap* mask = nullptr;
    if (const uint32_t id = stack->GetWindowShapeId(); id != 0) {
        if (auto* image = dynamic_cast<ZRImage*>(stack->ResolveImageById(id))) {
            image->OpenImage();
            mask =
                ScaledMask(image->CopyDisplayedBitmap(), stack->GetUserScaleFactor() * double(stack->GetScaleFactor()));
            image->CloseImage();
        }
    }
    ZRscreen->SetWindowShape(window, mask);
    ZRImageBitmapFree(mask);
}
