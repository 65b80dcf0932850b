// A stack's window shaped by its windowShape image. The image is opened for the moment its pixels
// are read, as a closed image has none decoded.
#include "objects/stack_window_shape.h"

#include "controls/image.h"
#include "images/image_bitmap.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

void ZRStackLoadWindowShape(ZRStack* stack)
{
    ZRWindowRef window = stack->GetWindow();
    if (ZRscreen == nullptr || window == nullptr)
        return;
    ZRImageBitmap* mask = nullptr;
    if (const uint32_t id = stack->GetWindowShapeId(); id != 0) {
        if (auto* image = dynamic_cast<ZRImage*>(stack->ResolveImageById(id))) {
            image->OpenImage();
            mask = image->CopyDisplayedBitmap();
            image->CloseImage();
        }
    }
    ZRscreen->SetWindowShape(window, mask);
    ZRImageBitmapFree(mask);
}
