// The object references and queries scripts ask for, and an object reference written as text.
#include "library/object_queries.h"

#include "controls/control.h"
#include "controls/field.h"
#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/object.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"
#include "syntax/script_point.h"

namespace {

// The empty string is retained before it is handed out, so the caller owns the result here just as
// it owns a formatted one.
bool SetEmpty(ZRStringRef* out)
{
    *out = ZRRetain(kZREmptyString);
    return true;
}

// Ends a failed text call: the pending error is dropped and the status carries the failure
// instead. It answers false so that callers can write "call || Failed(ctxt)", which runs it only
// when the call failed.
bool Failed(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

// "<kind> <number>" with the object's number, or empty when the object is gone.
bool NumberedReference(ZRExecContext& ctxt, const ZRObjectHandle& handle, const char* kind, ZRStringRef* out)
{
    // The handle is read once and the pointer kept for this call; an object that is gone gives
    // empty text and success, not an error.
    ZRObject* object = handle.Get();
    if (object == nullptr)
        return SetEmpty(out);
    uint32_t number;
    // A failed property read is passed on as it is, without Failed, so neither the pending error
    // nor the status is altered here.
    if (!object->GetUnsignedProp(ctxt, 0, kZRPropertyNumber, false, &number))
        return false;
    return ZRStringFormat(out, "%s %d", kind, int32_t(number)) || Failed(ctxt);
}

// "control <layer>" of a control, or empty for none.
bool ControlByLayer(ZRExecContext& ctxt, ZRObject* control, ZRStringRef* out)
{
    if (control == nullptr)
        return SetEmpty(out);
    uint32_t layer;
    if (!control->GetUnsignedProp(ctxt, 0, kZRPropertyLayer, false, &layer))
        return false;
    return ZRStringFormat(out, "control %d", int32_t(layer)) || Failed(ctxt);
}

// The name or id of the object, of a name kind; empty when the object is gone.
bool NameOf(ZRExecContext& ctxt, ZRObject* object, uint32_t kind, ZRStringRef* out)
{
    if (object == nullptr)
        return SetEmpty(out);
    return object->GetNameProperty(kind, 0, out) || Failed(ctxt);
}

}  // namespace

// The same steps as NumberedReference, but with a prefix chosen by the field's owner, which is why
// it does not share that helper.
bool ZRInterfaceEvalClickField(ZRExecContext& ctxt, ZRStringRef* out)
{
    ZRObject* field = ZRclickfield.Get();
    if (field == nullptr)
        return SetEmpty(out);
    uint32_t number;
    if (!field->GetUnsignedProp(ctxt, 0, kZRPropertyNumber, false, &number))
        return false;
    // A card field of a stack addressed as HyperCard does is told from a background one.
    ZRObject* owner = field->GetParent();
    // Both conditions are needed for "card field 3": the field lies directly on a card, and its
    // stack uses that addressing. In other stacks, or for a field inside a group, the same number
    // reads "field 3".
    ZRObject* stack = field->GetStack().Get();
    const bool cardField =
        owner != nullptr && owner->GetType() == kZRObjectTypeCard && stack != nullptr && stack->UsesHcAddressing();
    return ZRStringFormat(out, cardField ? "card field %d" : "field %d", int32_t(number)) || Failed(ctxt);
}

bool ZRInterfaceEvalFoundField(ZRExecContext& ctxt, ZRStringRef* out)
{
    return NumberedReference(ctxt, ZRfoundfield, "field", out);
}

bool ZRInterfaceEvalSelectedField(ZRExecContext& ctxt, ZRStringRef* out)
{
    return NumberedReference(ctxt, ZRactivefield, "field", out);
}

bool ZRInterfaceEvalSelectedImage(ZRExecContext& ctxt, ZRStringRef* out)
{
    return NumberedReference(ctxt, ZRactiveimage, "image", out);
}

// Names the control by its layer, not by its kind and number; with no control under the mouse the
// text is empty.
bool ZRInterfaceEvalMouseControl(ZRExecContext& ctxt, ZRStringRef* out)
{
    return ControlByLayer(ctxt, ZRInterfaceGetMouseControl(), out);
}

bool ZRInterfaceEvalClickStack(ZRExecContext& ctxt, ZRStringRef* out)
{
    return NameOf(ctxt, ZRclickstack.Get(), kZRPropertyLongName, out);
}

// Gives the short name, where the click stack and the top stack give the long one.
bool ZRInterfaceEvalMouseStack(ZRExecContext& ctxt, ZRStringRef* out)
{
    return NameOf(ctxt, ZRmousestack.Get(), kZRPropertyShortName, out);
}

bool ZRInterfaceEvalTopStack(ZRExecContext& ctxt, ZRStringRef* out)
{
    return NameOf(ctxt, ZRtopstack.Get(), kZRPropertyLongName, out);
}

// Stacks are counted from 1. A number of 0, a missing stack list or a number without a stack all
// lead to null, which NameOf turns into empty text.
bool ZRInterfaceEvalTopStackOf(ZRExecContext& ctxt, uint32_t n, ZRStringRef* out)
{
    ZRStack* stack = ZRstacks != nullptr && n > 0 ? ZRstacks->GetNthStack(n) : nullptr;
    return NameOf(ctxt, stack, kZRPropertyLongName, out);
}

// Starts from the stack that has the keyboard and takes its current card's focused control.
// Without a focused control it names the card itself, and without a stack or a card the text is
// empty.
bool ZRInterfaceEvalFocusedObject(ZRExecContext& ctxt, ZRStringRef* out)
{
    ZRStack* stack = ZRInterfaceGetKeyboardStack();
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    ZRObject* focused = card != nullptr ? card->GetFocusedControl() : nullptr;
    return NameOf(ctxt, focused != nullptr ? focused : card, kZRPropertyLongId, out);
}

bool ZRInterfaceEvalSelectedGraphic(ZRExecContext& ctxt, ZRStringRef* out)
{
    return ZRselected.GetNames(out) || Failed(ctxt);
}

bool ZRInterfaceEvalMainStacks(ZRExecContext& ctxt, ZRStringRef* out)
{
    if (ZRdispatcher == nullptr)
        return SetEmpty(out);
    return ZRdispatcher->ListMainStacks(out) || Failed(ctxt);
}

// The list takes ctxt itself, so its result is returned without going through Failed.
bool ZRInterfaceEvalOpenStacks(ZRExecContext& ctxt, ZRStringRef* out)
{
    if (ZRstacks == nullptr)
        return SetEmpty(out);
    return ZRstacks->ListNames(ctxt, kZRPropertyShortName, out);
}

// Builds a list of file names with one line for each stack that the list answers. A stack without
// a file still takes its line: files "a" and "c" with an unsaved stack between them give "a", an
// empty line and "c".
bool ZRInterfaceEvalStacks(ZRExecContext& ctxt, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> list;
    if (!ZRStringCreateMutable(0, list.Out()))
        return Failed(ctxt);
    const uint32_t count = ZRstacks != nullptr ? ZRstacks->GetCount() : 0;
    bool first = true;
    for (uint32_t n = 1; n <= count; ++n) {
        // Menus and the engine's own stacks answer nothing.
        ZRStack* stack = ZRstacks->GetNthStack(n);
        if (stack == nullptr)
            continue;
        ZRStringRef file = stack->GetFileName();
        // The line break goes in front of each entry except the first, so the list ends without
        // one; "first" is cleared only by a stack that was really listed, so skipped ones leave no
        // empty line.
        if ((!first && !ZRStringAppendNativeChars(list.Get(), "\n", 1)) ||
            (file != nullptr && !ZRStringAppend(list.Get(), file)))
            return Failed(ctxt);
        first = false;
    }
    return ZRStringCopy(list.Get(), out) || Failed(ctxt);
}

// Answers by trying to resolve the chunk and looking at what came out. A missing object is a
// normal answer here, so the errors of the attempt must not reach the script.
bool ZRInterfaceEvalThereIsAnObject(ZRExecContext& ctxt, ZRChunk& chunk)
{
    ZRObjectTarget found;
    {
        // The inner block ends the suppression right after the lookup, before the error is reset
        // and the status is put back to normal.
        ZRErrorSuppression suppressed;
        chunk.ResolveObject(ctxt, found, true);
    }
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusNormal);
    return found.GetObject() != nullptr;
}

bool ZRInterfaceEvalThereIsNotAnObject(ZRExecContext& ctxt, ZRChunk& chunk)
{
    return !ZRInterfaceEvalThereIsAnObject(ctxt, chunk);
}

namespace {

// Shared by both intersect queries. A missing object sets the error status and leaves the result
// unwritten, so callers may read it only when this returns true.
bool Overlaps(ZRExecContext& ctxt, const ZRObjectTarget& a, const ZRObjectTarget& b, uint32_t threshold, bool* out)
{
    ZRObject* first = a.GetObject();
    ZRObject* second = b.GetObject();
    if (first == nullptr || second == nullptr) {
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    return first->IntersectsObject(second, threshold, out) || Failed(ctxt);
}

}  // namespace

bool ZRInterfaceEvalIntersect(ZRExecContext& ctxt, const ZRObjectTarget& a, const ZRObjectTarget& b, bool* out)
{
    return Overlaps(ctxt, a, b, 0, out);
}

// The threshold may be a number or one of three words. A number is passed on as given, with no
// range check here; a word is tried only after the conversion to a number has answered "not a
// number" without failing.
bool ZRInterfaceEvalIntersectWithThreshold(ZRExecContext& ctxt, const ZRObjectTarget& a, const ZRObjectTarget& b,
                                           ZRValueRef threshold, bool* out)
{
    bool converted = false;
    uint32_t number;
    if (!ctxt.TryToConvertToUnsignedInteger(threshold, &converted, &number))
        return false;
    if (!converted) {
        ZRAutoRef<ZRStringRef> word;
        if (!ctxt.ConvertToString(threshold, word.Out()))
            return false;
        // Letter case makes no difference, so "Opaque Pixels" gives 255, just as "opaque pixels"
        // does.
        const ZRStringOptions options = ZRStringOptions(kZRStringOptionCaseless | kZRStringOptionNormalized);
        if (ZRStringIsEqualToCString(word.Get(), "bounds", options))
            number = 0;
        else if (ZRStringIsEqualToCString(word.Get(), "pixels", options))
            number = 1;
        else if (ZRStringIsEqualToCString(word.Get(), "opaque pixels", options))
            number = 255;
        else
            return ctxt.ThrowError(kZRErrorIntersectThreshold, threshold);
    }
    return Overlaps(ctxt, a, b, number, out);
}

// The point is tested in the coordinates of the object's own rectangle. A missing object sets the
// error status, while a point outside is a success with false.
bool ZRInterfaceEvalWithin(ZRExecContext& ctxt, const ZRObjectTarget& object, ZRPoint point, bool* out)
{
    ZRObject* o = object.GetObject();
    if (o == nullptr) {
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    // A control answers by its own hit test, which passes over it while it is hidden.
    if (ZRControl* control = dynamic_cast<ZRControl*>(o))
        *out = control->IntersectsRect(ZRRectangle{point.x, point.y, 1, 1});
    else
        *out = ZRRectangleContainsPoint(o->GetRect(), point.x, point.y);
    return true;
}

namespace {

// The topmost control of the card that its own hit test finds at the point, or null.
ZRObject* ControlAtPoint(ZRCard* card, ZRPoint point)
{
    // The card's hit test answers the card itself where no control is hit; this is turned into
    // null, so callers can tell empty ground from a control.
    ZRObject* hit = card != nullptr ? card->HitTest(point.x, point.y) : nullptr;
    return hit != card ? hit : nullptr;
}

ZRCard* CurrentCardOf(ZRObject* object)
{
    ZRStack* stack = dynamic_cast<ZRStack*>(object);
    return stack != nullptr ? stack->GetCurrentCard() : nullptr;
}

}  // namespace

// The point is taken as it is, in the coordinates of the default stack's current card. Nothing
// there, or no default stack, gives empty text.
bool ZRInterfaceEvalControlAtLoc(ZRExecContext& ctxt, ZRPoint point, ZRStringRef* out)
{
    return ControlByLayer(ctxt, ControlAtPoint(CurrentCardOf(ZRdefaultstack.Get()), point), out);
}

bool ZRInterfaceEvalControlAtScreenLoc(ZRExecContext& ctxt, ZRPoint point, ZRStringRef* out)
{
    ZRStack* stack =
        ZRscreen != nullptr ? dynamic_cast<ZRStack*>(ZRscreen->FindStackAtPoint(point.x, point.y)) : nullptr;
    if (stack == nullptr)
        return SetEmpty(out);
    // A stack's rectangle is its window's place on the screen.
    const ZRRectangle window = stack->GetRect();
    // The card's hit test wants coordinates within the window, so its origin is subtracted: screen
    // point 250,130 over a window at 200,100 becomes 50,30.
    const ZRPoint local{int16_t(point.x - window.x), int16_t(point.y - window.y)};
    ZRCard* card = stack->GetCurrentCard();
    ZRObject* control = ControlAtPoint(card, local);
    // Unlike the query by card location, empty ground names the card, and the answer is a long id,
    // which also tells which stack was hit.
    return NameOf(ctxt, control != nullptr ? control : card, kZRPropertyLongId, out);
}

bool ZRInterfaceEvalSelectedButton(ZRExecContext& ctxt, bool background, int32_t family, ZRStringRef* out)
{
    return ZRInterfaceEvalSelectedButtonOf(ctxt, background, family, ZRdefaultstack.Get(), out);
}

// A stack stands for its current card, and any other object, or a stack without a card, raises the
// error. The card is settled before the family is checked, so a wrong object is an error even when
// the family is out of range.
bool ZRInterfaceEvalSelectedButtonOf(ZRExecContext& ctxt, bool background, int32_t family, ZRObject* object,
                                     ZRStringRef* out)
{
    constexpr ZRScriptErrorCode kErrorNotCardOrStack = 527;
    ZRCard* card = dynamic_cast<ZRCard*>(object);
    if (card == nullptr && dynamic_cast<ZRStack*>(object) != nullptr)
        card = CurrentCardOf(object);
    if (card == nullptr) {
        ctxt.ThrowError(kErrorNotCardOrStack);
        return false;
    }
    // Families are numbered in 16 bits; no button belongs to one outside them.
    if (family < 0 || family > UINT16_MAX)
        return SetEmpty(out);
    return card->FormatButtonReference(uint16_t(family), background, out) || Failed(ctxt);
}

bool ZRInterfaceEvalTextHeightSum(ZRExecContext& ctxt, const ZRObjectTarget& object, int32_t* out)
{
    ZRObject* o = object.GetObject();
    if (o == nullptr) {
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    return o->GetIntegerProp(ctxt, object.part, kZRPropertyFormattedHeight, false, out);
}

// The result of NameOf is dropped because this function has no return value; a failure to read the
// name shows in the status of ctxt.
void ZRInterfaceEvalMenuButton(ZRExecContext& ctxt, ZRStringRef& r)
{
    NameOf(ctxt, ZRmenuobject.Get(), kZRPropertyName, &r);
}

void ZRInterfaceEvalMenus(ZRExecContext&, ZRStringRef& r)
{
    r = ZRRetain(kZREmptyString);
}

// Gives a value rather than a reference: a field or a button answers its text, other kinds their
// name. Without an object the text is empty.
bool ZRRuntimeEvalMe(ZRExecContext& ctxt, ZRStringRef* out)
{
    ZRObject* object = ctxt.GetObject();
    if (object == nullptr)
        return SetEmpty(out);
    const ZRObjectType type = object->GetType();
    const bool hasText = type == kZRObjectTypeField || type == kZRObjectTypeButton;
    return object->GetStringProp(ctxt, 0, hasText ? kZRPropertyText : kZRPropertyName, false, out);
}

bool ZRRuntimeEvalOwner(ZRExecContext& ctxt, const ZRObjectTarget& object, ZRStringRef* out)
{
    ZRObject* o = object.GetObject();
    if (o == nullptr) {
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    return o->GetStringProp(ctxt, object.part, kZRPropertyOwner, false, out);
}

namespace {

// Parses the text as a chunk expression and resolves it without letting any trace of failure out:
// errors are suppressed and reset, and the status is restored. A failure shows only in the false
// result and the cleared target.
bool ResolveObjectFromText(ZRExecContext& ctxt, ZRStringRef text, bool whole, ZRObjectTarget& out)
{
    out.Clear();
    // The counter must be lowered again below, so nothing between the two lines may return early.
    ++ZRsuppresserrors;
    ZRScriptPoint sp;
    ZRChunk chunk(false);
    ZRScriptSymbol symbol;
    // The order matters: the script point is set up, the chunk is parsed from it, and only then
    // does the next token show whether text remains. With "whole" set, anything after the
    // reference rejects it and the target stays empty.
    if (ZRScriptPointInitWithText(sp, text) && chunk.Parse(sp, false) == kZRParseNormal &&
        (!whole || ZRScriptPointNextNonEmptyToken(sp, &symbol) == kZRParseEndOfScript)) {
        // The lookup may change the status, so the caller's own is kept and put back; it is not
        // simply set to normal, since it may have held something else.
        const ZRExecStatus status = ctxt.GetStatus();
        chunk.GetObjectAndPart(ctxt, out, true);
        ctxt.SetStatus(status);
    }
    --ZRsuppresserrors;
    ZRErrorReset();
    return out.GetObject() != nullptr;
}

}  // namespace

bool ZRInterfaceResolveObjectFromText(ZRExecContext& ctxt, ZRStringRef text, ZRObjectTarget& out)
{
    return ResolveObjectFromText(ctxt, text, false, out);
}

bool ZRInterfaceResolveObjectFromWholeText(ZRExecContext& ctxt, ZRStringRef text, ZRObjectTarget& out)
{
    return ResolveObjectFromText(ctxt, text, true, out);
}
