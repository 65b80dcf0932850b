// Pasting the clipboard: text into the focused field; else (and always for objects) the objects of
// an object pickle, or a picture as a new image, onto the default stack. Each object read back from a pickle is let
// loose (no owner) and asked to place itself (its Paste): one that took an owner stays, any other is deleted. Objects
// that run handlers while they place themselves are held by handles, so that one deleted by its own message is not
// touched again.
#include <cstdint>
#include <new>

#include "controls/control_templates.h"
#include "controls/field.h"
#include "controls/image.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "library/object_resolvers.h"
#include "library/tools.h"
#include "mode/object_pickle.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/object.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "runtime/clipboard.h"

namespace {

// The field that has the keyboard focus and takes typing, or null.
ZRField* FocusedField()
{
    auto* field = dynamic_cast<ZRField*>(ZRactivefield.Get());
    return field != nullptr && field->GetState(kZRObjectStateFocused) ? field : nullptr;
}

bool PasteObjects(ZRDataRef pickle, ZRObject* stack, ZRObject** pasted)
{
    ZRObject* objects = ZRObjectUnpickle(pickle, stack);
    if (objects == nullptr)
        return false;
    ZRselected.Clear(false);
    ZRselected.SetBusy(true);
    // A later object's handlers may delete one placed before it, and a wait of theirs free it.
    ZRObjectHandle last;
    while (objects != nullptr) {
        ZRObject* object = objects;
        object->RemoveFrom(objects);
        object->SetParent(nullptr);
        ZRObjectHandle made(object);
        object->Paste();
        if (!made.IsValid())
            continue;
        if (!object->ResolveBehavior())
            ZRErrorReset();
        if (!made.IsValid())
            continue;
        if (object->GetParent() != nullptr)
            last.Assign(object);
        else
            delete object;
    }
    ZRselected.SetBusy(false);
    *pasted = last.Get();
    return true;
}

// A picture becomes a new image of its own size, made from the template image, in the middle of
// the current card.
bool PastePicture(ZRDataRef picture, ZRObject* stackObject, ZRObject** pasted)
{
    auto* stack = dynamic_cast<ZRStack*>(stackObject);
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr || stack->IsCantModify())
        return false;
    auto* image =
        ZRtemplateimage != nullptr ? static_cast<ZRImage*>(ZRtemplateimage->Clone()) : new (std::nothrow) ZRImage();
    if (image == nullptr)
        return ZRErrorThrowOutOfMemory();
    image->ClearIds();
    image->SetParent(card);
    // An image's rectangle holds 16-bit sizes: a larger picture would show at its size cut short.
    uint32_t width = 0, height = 0;
    if (!image->SetText(picture) ||
        (image->GetContentSize(&width, &height) && (width > UINT16_MAX || height > UINT16_MAX))) {
        delete image;
        ZRErrorReset();
        return false;
    }
    image->SetRect(ZRRectangle{-1, -1, uint16_t(width), uint16_t(height)});
    ZRObjectHandle made(image);
    image->AttachToOwner(kZRControlPlaceCentred, false);
    if (made.IsValid())
        *pasted = image;
    return true;
}

}  // namespace

bool ZRDispatcher::Paste(ZRObject** pasted, bool force)
{
    *pasted = nullptr;
    // The focused field takes text; objects and pictures go onto the card even then.
    if (ZRField* field = FocusedField(); field != nullptr && ZRClipboard::System().HasTextInAnyForm() &&
                                         !ZRClipboard::System().HasKind(kZRRawClipboardTypeObjects))
        return field->PasteFromClipboard();
    ZRObject* stack = ZRdefaultstack.Get();
    if (stack == nullptr)
        return false;
    if (!force && stack->GetEffectiveTool() != kZRToolPointer && ZRImage::GetPaintTarget() == nullptr)
        return false;
    ZRClipboard& board = ZRClipboard::System();
    board.Lock();
    ZRAutoRef<ZRDataRef> pickle;
    ZRAutoRef<ZRDataRef> picture;
    const bool objects = board.CopyData(kZRRawClipboardTypeObjects, pickle.Out());
    const bool image = !objects && board.CopyAsImage(picture.Out());
    board.Unlock();
    if (objects)
        return PasteObjects(pickle.Get(), stack, pasted);
    // While a paint tool paints an image, a picture floats in it as a new selection.
    if (ZRImage* target = image ? ZRImage::GetPaintTarget() : nullptr)
        return target->PasteImage(picture.Get());
    return image && PastePicture(picture.Get(), stack, pasted);
}
