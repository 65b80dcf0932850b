// Copying, cutting and pasting field text and objects through the system clipboard. Objects go
// as one object pickle (error 1 when it cannot be made); a single image also goes as its picture,
// for programs that paste pictures.
#include "library/clipboard_commands.h"

#include <new>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "controls/control.h"
#include "controls/field.h"
#include "controls/image.h"
#include "images/image_bitmap.h"
#include "images/image_compressed.h"
#include "library/object_resolvers.h"
#include "library/object_commands.h"
#include "mode/object_pickle.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/object.h"
#include "objects/object_target.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "render/screen_update.h"
#include "runtime/clipboard.h"

namespace {

constexpr ZRScriptErrorCode kErrorNoPickle = 1;
constexpr ZRScriptErrorCode kErrorWrongContainer = 124;
constexpr ZRScriptErrorCode kErrorCannotCopy = 126;

// The picture other programs paste: an image file's own bytes as they are, anything else (painted
// pixels kept run-length, a drawing) as its current frame in a PNG.
void AddPicture(ZRClipboard& board, const ZRImage& image)
{
    ZRAutoRef<ZRDataRef> picture;
    if (image.CopyText(picture.Out()) && ZRDataGetLength(picture.Get()) != 0 && board.AddImage(picture.Get()))
        return;
    // Bytes that did not decode leave their error; the shown pixels stand in for them.
    ZRErrorReset();
    ZRImageBitmap* pixels = image.CopyDisplayedBitmap();
    if (pixels == nullptr)
        return;
    picture.Reset();
    if (ZRImageBitmapEncodePNG(pixels, picture.Out()))
        board.AddImage(picture.Get());
    ZRImageBitmapFree(pixels);
}

// Puts one pickle of the objects on the clipboard. False with the context in error when no pickle
// could be made, or the result set when it could not be stored.
bool StoreObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count)
{
    ZRObjectPickle* pickle = ZRObjectPickleBegin(true);
    if (pickle == nullptr) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorNoPickle);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (ZRObject* object = objects[i].GetObject())
            ZRObjectPickleAppend(pickle, object, objects[i].part);
    ZRAutoRef<ZRDataRef> data;
    ZRObjectPickleEnd(pickle, data.Out());
    if (!data || ZRDataGetLength(data.Get()) == 0) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorNoPickle);
        return false;
    }
    ZRClipboard& board = ZRClipboard::System();
    if (!board.LockForReplace()) {
        ctxt.SetResultToCString("unable to write to clipboard");
        return false;
    }
    bool stored = board.AddObjects(data.Get());
    if (stored && count == 1 && objects[0].GetObject() != nullptr &&
        objects[0].GetObject()->GetType() == kZRObjectTypeImage)
        AddPicture(board, *static_cast<ZRImage*>(objects[0].GetObject()));
    const bool pushed = board.Unlock();
    ZRErrorReset();
    if (!stored || !pushed) {
        ctxt.SetResultToCString("unable to write to clipboard");
        return false;
    }
    return true;
}

// The active field with a selection, or null.
ZRField* SelectingField()
{
    auto* field = dynamic_cast<ZRField*>(ZRactivefield.Get());
    uint32_t start, end;
    return field != nullptr && field->GetSelectedRange(&start, &end) && start != end ? field : nullptr;
}

void CopyObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count, bool cut)
{
    // Objects of a locked password-protected stack stay out of the copy and in their place, as
    // they do when the selection or a container is the way they go; the result says why.
    std::vector<ZRObjectTarget> open;
    open.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ZRObject* object = objects[i].GetObject();
        if (object != nullptr && !ZRObjectContentAccessible(object))
            ctxt.SetResultToCString("can't cut object (stack is password protected)");
        else
            open.push_back(objects[i]);
    }
    if (open.empty() && count != 0)
        return;
    if (StoreObjects(ctxt, open.data(), uint32_t(open.size())) && cut)
        ZRInterfaceExecDeleteObjects(ctxt, open.data(), uint32_t(open.size()));
}

void CopySelection(ZRExecContext& ctxt, bool cut)
{
    if (ZRField* field = SelectingField()) {
        if (cut)
            field->CutSelectionToClipboard();
        else
            field->CopySelectionToClipboard();
        return;
    }
    if (ZRImage* image = ZRImage::GetPaintSelectionImage()) {
        if (!(cut ? image->CutSelection() : image->CopySelection()))
            ctxt.SetResultToCString("unable to write to clipboard");
        return;
    }
    const bool done = cut ? ZRselected.Cut() : ZRselected.Copy();
    if (!done && !ZRexecerrors.IsEmpty())
        ctxt.SetStatus(kZRExecStatusError);
}

// Whether the object may go into the destination.
bool FitsInto(const ZRObject* object, const ZRObject* destination)
{
    const ZRObjectType into = destination->GetType();
    if (object->GetType() > kZRObjectTypeCard)
        return into == kZRObjectTypeStack || into == kZRObjectTypeCard || into == kZRObjectTypeGroup;
    return into == kZRObjectTypeStack;
}

// Whether the destination is the object or lies inside it: a cut there would delete its own copy.
bool HoldsDestination(const ZRObject* object, const ZRObject* destination)
{
    for (const ZRObject* owner = destination; owner != nullptr; owner = owner->GetParent())
        if (owner == object)
            return true;
    return false;
}

// A copy of the card in the stack, made while the stack is the default stack. Null with the context
// in error when memory runs out, or with nothing pending when the copy's messages deleted it.
ZRCard* CopyCardInto(ZRExecContext& ctxt, ZRCard* card, ZRStack* stack)
{
    ZRObjectHandle kept(ZRdefaultstack);
    ZRdefaultstack.Assign(stack);
    stack->StopEditingGroup();
    ZRCard* copy = card->Clone(true, true, stack);
    if (kept.IsValid())
        ZRdefaultstack = kept;
    if (copy == nullptr && ZRErrorIsPending()) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
    return copy;
}

// Whether copy and cut take the object into a card, group or stack: every control but a magnifier.
bool IsCopyableControl(ZRObjectType type)
{
    return ZRObjectTypeIsControl(type) && type != kZRObjectTypeMenu && type != kZRObjectTypeMagnifier;
}

// The id of the card whose text and hilites the copy shows: the card the control was named on,
// else the one its stack shows.
uint32_t ShownCardId(const ZRObjectTarget& target, ZRControl* control)
{
    if (target.part != 0)
        return target.part;
    ZRObject* card = control->GetCard(0);
    return card != nullptr ? card->GetId() : 0;
}

// A copy of the control joining the destination (a stack: its current card) as a new control,
// told its "new" message. It keeps what the source shows on its card, for the card it lands on.
// Null with the context in error when memory runs out, or with nothing pending when the copy's
// "new" message deleted it.
ZRControl* CopyControlInto(ZRExecContext& ctxt, const ZRObjectTarget& target, ZRControl* control, ZRObject* destination)
{
    if (auto* stack = dynamic_cast<ZRStack*>(destination)) {
        if ((destination = stack->EnsureCurrentCard()) == nullptr) {
            ZRErrorReset();
            ctxt.ThrowError(kErrorCannotCopy);
            return nullptr;
        }
    }
    ZRControl* copy = control->Clone();
    if (copy == nullptr) {
        ctxt.SetStatus(kZRExecStatusError);
        return nullptr;
    }
    copy->ClearIds();
    copy->SetParent(destination);
    // Text and hilites are kept per card: only the shown card's go along, to the card the copy is on.
    copy->MakeCardDataShared(ShownCardId(target, control));
    ZRObject* shownBy = copy->GetCard(0);
    if (destination->GetType() == kZRObjectTypeCard && shownBy != nullptr && shownBy != destination) {
        ZRCardShareList shares;
        if (copy->TakeCardData(shownBy->GetId(), false, &shares))
            copy->SetCardData(&shares, destination->GetId());
    }
    ZRObjectHandle made(copy);
    ZRRedrawLockScreen();
    copy->AttachToOwner(kZRControlPlaceAsIs, false);
    if (made.IsValid())
        copy->LayerRedrawAll();
    ZRRedrawUnlockScreen();
    return made.IsValid() ? copy : nullptr;
}

void CopyObjectsInto(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count, ZRObject* destination,
                     bool cut)
{
    for (uint32_t i = 0; i < count; ++i) {
        ZRObject* object = objects[i].GetObject();
        if (object != nullptr && (!FitsInto(object, destination) || (cut && HoldsDestination(object, destination)))) {
            ctxt.ThrowError(kErrorWrongContainer);
            return;
        }
    }
    ZRObjectHandle into(destination);
    ZRObjectHandle last;
    for (uint32_t i = 0; i < count; ++i) {
        ZRObject* object = objects[i].GetObject();
        // A copy's "new" handler may delete what is still to come, or the destination.
        if (object == nullptr)
            continue;
        if (!into.IsValid()) {
            ctxt.ThrowError(kErrorCannotCopy);
            return;
        }
        if (!ZRObjectContentAccessible(object)) {
            ctxt.SetResultToCString("can't cut object (stack is password protected)");
            continue;
        }
        ZRObject* copy = nullptr;
        if (object->GetType() == kZRObjectTypeCard) {
            auto* stack = dynamic_cast<ZRStack*>(into.Get());
            if (stack == nullptr) {
                ctxt.ThrowError(kErrorCannotCopy);
                return;
            }
            copy = CopyCardInto(ctxt, static_cast<ZRCard*>(object), stack);
            if (ctxt.GetStatus() == kZRExecStatusError)
                return;
        } else if (IsCopyableControl(object->GetType())) {
            copy = CopyControlInto(ctxt, objects[i], static_cast<ZRControl*>(object), into.Get());
            if (ctxt.GetStatus() == kZRExecStatusError)
                return;
        } else {
            ctxt.ThrowError(kErrorCannotCopy);
            return;
        }
        if (copy != nullptr)
            last.Assign(copy);
        // The source may have gone with the copy's "new" message.
        if (cut && objects[i].GetObject() != nullptr) {
            ZRInterfaceExecDeleteObjects(ctxt, &objects[i], 1);
            if (ctxt.GetStatus() == kZRExecStatusError)
                return;
        }
    }
    ZRAutoRef<ZRStringRef> id;
    if (ZRObject* copy = last.Get(); copy != nullptr && (!copy->CopyLongId(id.Out()) || !ctxt.SetIt(id.Get()))) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

}  // namespace

void ZRInterfaceExecCopyObjectsToContainer(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count,
                                           ZRObject* destination)
{
    CopyObjectsInto(ctxt, objects, count, destination, false);
}

void ZRInterfaceExecCutObjectsToContainer(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count,
                                          ZRObject* destination)
{
    CopyObjectsInto(ctxt, objects, count, destination, true);
}

void ZRPasteboardExecCopySelection(ZRExecContext& ctxt)
{
    CopySelection(ctxt, false);
}

void ZRPasteboardExecCutSelection(ZRExecContext& ctxt)
{
    CopySelection(ctxt, true);
}

void ZRPasteboardExecCopyObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count)
{
    CopyObjects(ctxt, objects, count, false);
}

void ZRPasteboardExecCutObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count)
{
    CopyObjects(ctxt, objects, count, true);
}

void ZRPasteboardExecCopyTextChunk(ZRExecContext&, ZRObject* object, uint32_t partId, uint32_t start, uint32_t end,
                                   bool cut)
{
    auto* field = dynamic_cast<ZRField*>(object);
    if (field == nullptr || field->GetOpenCount() == 0)
        return;
    auto* stack = dynamic_cast<ZRStack*>(field->GetStack().Get());
    ZRObject* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr || (partId != 0 && partId != card->GetId()))
        return;
    // Selecting scrolls the field, and a "scrollbarDrag" handler may delete it.
    const ZRObjectHandle held(field);
    field->SelectRange(start, end);
    if (!held.IsValid())
        return;
    if (cut)
        field->CutSelectionToClipboard();
    else
        field->CopySelectionToClipboard();
}

void ZRPasteboardExecPaste(ZRExecContext& ctxt)
{
    ZRObject* pasted = nullptr;
    if (ZRdispatcher == nullptr || !ZRdispatcher->Paste(&pasted, true)) {
        ctxt.SetResultToCString("can't paste (empty clipboard or locked destination)");
        return;
    }
    if (pasted == nullptr)
        return;
    ZRAutoRef<ZRStringRef> id;
    if (!pasted->CopyLongId(id.Out()) || !ctxt.SetIt(id.Get())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}
