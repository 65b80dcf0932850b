/*
 * Reads and sets the script cursor and the default cursor by id. An id below
 * kZRStandardCursorCount picks a shared standard cursor, and a higher one is looked up as an image
 * from the context's object. Each setter hands the cursor and its id to the cursor runtime before
 * asking it to update the mouse stack. Setting the script cursor to the busy id also advances a
 * frame counter shared by the whole process, so repeated sets animate it.
 */
#include "library/cursor_settings.h"

#include "controls/image.h"
#include "controls/image_cursor.h"
#include "exec/exec_context.h"
#include "objects/object.h"
#include "objects/stack_cursor.h"
#include "runtime/cursor.h"
#include "runtime/ui_context.h"

namespace {

constexpr uint16_t kErrorNoCursorImage = 451;
constexpr uint32_t kArrowImageId = 29;
constexpr uint32_t kBusyFrames = kZRCursorBusyLast - kZRCursorBusyFirst + 1;

uint32_t s_busyFrame = 0;

// A standard cursor is shared, so the setting gets its own record only from an image.
ZRCursor* StandardCursor(uint32_t index)
{
    return ZRscreen != nullptr ? ZRscreen->GetStandardCursor(index) : nullptr;
}

ZRImage* FindImage(ZRExecContext& ctxt, uint32_t id)
{
    ZRObject* object = ctxt.GetObject();
    // Null covers three cases: no object in the context, nothing found under the id, or something
    // found that is not an image.
    return dynamic_cast<ZRImage*>(object != nullptr ? object->ResolveImageById(id) : nullptr);
}

// An image without pixels to show gives no cursor of its own: the arrow stands in.
ZRCursor* CursorOfImage(ZRImage* image)
{
    const ZRImageCursorCapabilities capabilities{ZRcursormaxsize, ZRcursoralpha, ZRcursorcolors, ZRcursormonochrome};
    ZRCursor* cursor = image->CreateCursor(capabilities);
    return cursor != nullptr ? cursor : StandardCursor(kZRCursorArrow);
}

}  // namespace

void ZRInterfaceGetCursor(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t*& value)
{
    if (ZRCursorScriptCursorInForce())
        *value = ZRcursorid;
    else
        value = nullptr;
}

void ZRInterfaceSetCursor(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, const uint32_t* value)
{
    // The getter gives null when no script cursor is in force, so setting back a null that was
    // read turns the script cursor off again.
    uint32_t id = value != nullptr ? *value : kZRCursorNone;
    ZRCursor* cursor = nullptr;
    if (id == kZRCursorBusy) {
        // The id of the frame replaces the busy id and is what gets stored. The first set uses
        // kZRCursorBusyFirst, the next the id after it, and after kBusyFrames sets the count is
        // back at 0.
        id = kZRCursorBusyFirst + s_busyFrame;
        s_busyFrame = (s_busyFrame + 1) % kBusyFrames;
        cursor = StandardCursor(id);
    } else if (id < kZRStandardCursorCount) {
        cursor = StandardCursor(id);
    } else if (ZRImage* image = FindImage(ctxt, id)) {
        cursor = CursorOfImage(image);
    } else if (id == kArrowImageId) {
        // Reached only when the image lookup failed, so an image that does have id 29 wins over
        // the arrow.
        cursor = StandardCursor(kZRCursorArrow);
    } else {
        ctxt.ThrowError(kErrorNoCursorImage);
        return;
    }
    ZRCursorSetScriptCursor(cursor, id);
    ZRCursorUpdateMouseStack();
}

void ZRInterfaceGetDefaultCursor(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    value = ZRdefaultcursorid;
}

void ZRInterfaceSetDefaultCursor(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, uint32_t value)
{
    ZRCursor* cursor = nullptr;
    if (value < kZRStandardCursorCount) {
        cursor = StandardCursor(value);
    } else if (ZRImage* image = FindImage(ctxt, value)) {
        cursor = CursorOfImage(image);
    } else if (value == kArrowImageId) {
        cursor = StandardCursor(kZRCursorArrow);
    } else {
        ctxt.ThrowError(kErrorNoCursorImage);
    }
    ZRCursorSetDefaultCursor(cursor, value);
    ZRCursorUpdateMouseStack();
}
