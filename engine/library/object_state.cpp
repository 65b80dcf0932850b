// Enabling, disabling and hiliting objects and menu items. An object's state is its property; a
// menu item's is the marks at the start of its line in the button's text.
#include "library/object_state.h"

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "objects/object.h"
#include "syntax/property_code.h"

namespace {

// Serves both properties of whole objects. A target without an object is passed over silently,
// with no error status. The property is always set with 0 as its part, while menu edits use the
// part the target names.
void SetState(ZRExecContext& ctxt, const ZRObjectTarget& target, ZRPropertyCode code, bool on)
{
    if (ZRObject* object = target.GetObject())
        object->SetBooleanProp(ctxt, 0, code, false, on);
}

enum class MenuEdit { kDisable, kEnable, kHilite, kUnhilite };

// The one-character text a mark becomes, or null when the edit leaves it.
const char* Replacement(MenuEdit edit, char16_t mark)
{
    // A mark already in the hilited form gives null, so hiliting an item twice changes nothing the
    // second time. The unhilite line below is the exact inverse.
    if (edit == MenuEdit::kHilite)
        return mark == u'n' ? "c" : mark == u'u' ? "r" : nullptr;
    return mark == u'c' ? "n" : mark == u'r' ? "u" : nullptr;
}

// Works out one range and one replacement text, applies them to a copy of the button's text and
// sets the copy as the new text. An item without a button, or a text that cannot be read, ends the
// edit with the status untouched.
void EditMenuItem(ZRExecContext& ctxt, const ZRObjectChunkTarget& item, MenuEdit edit)
{
    ZRObject* button = item.object.GetObject();
    if (button == nullptr)
        return;
    const uint32_t part = item.object.GetPart();
    ZRAutoRef<ZRStringRef> text, edited;
    if (!button->GetStringProp(ctxt, part, kZRPropertyText, false, text.Out()))
        return;
    const uint32_t length = ZRStringGetLength(text.Get());
    const uint32_t start = item.text.start;
    // The bound comes first because the item may start at the very end of the text, where there is
    // no character to read.
    const bool disabled = start < length && ZRStringGetCharAtIndex(text.Get(), start) == u'(';
    ZRRange range{start, 0};
    const char* with = nullptr;
    switch (edit) {
    case MenuEdit::kDisable:
        // The range has length 0, so the "(" is inserted: in "Open\nSave" an item starting at 5
        // gives "Open\n(Save". A start equal to the length is allowed, so an empty last line can
        // be disabled too.
        with = disabled || start > length ? nullptr : "(";
        break;
    case MenuEdit::kEnable:
        // Putting the empty text over one character deletes the "(". Null, unlike "", means that
        // there is nothing to do.
        with = disabled ? "" : nullptr;
        range.length = 1;
        break;
    case MenuEdit::kHilite:
    case MenuEdit::kUnhilite:
        // Only a mark's letter changes: an item whose text merely has an "n" there keeps it.
        range = ZRRange{start + (disabled ? 2u : 1u), 1};
        // The mark's letter follows a "!", which itself follows any "(". In "(!nBold" with start 0
        // the range is at 2, index 1 holds "!", and the "n" becomes "c". The offset is at least 1,
        // so looking one back cannot underflow.
        with = range.offset < length && ZRStringGetCharAtIndex(text.Get(), range.offset - 1) == u'!'
                   ? Replacement(edit, ZRStringGetCharAtIndex(text.Get(), range.offset))
                   : nullptr;
        break;
    }
    // Leaves before any copy is made, and the property is not set when the item already is as
    // asked.
    if (with == nullptr)
        return;
    ZRAutoRef<ZRStringRef> replacement;
    if (!ZRStringCreateWithCString(with, replacement.Out()) || !ZRStringMutableCopy(text.Get(), edited.Out()) ||
        !ZRStringReplace(edited.Get(), range, replacement.Get())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    button->SetStringProp(ctxt, part, kZRPropertyText, false, edited.Get());
}

}  // namespace

void ZRInterfaceExecDisableObject(ZRExecContext& ctxt, const ZRObjectTarget& object)
{
    SetState(ctxt, object, kZRPropertyDisabled, true);
}

void ZRInterfaceExecEnableObject(ZRExecContext& ctxt, const ZRObjectTarget& object)
{
    SetState(ctxt, object, kZRPropertyDisabled, false);
}

void ZRInterfaceExecHiliteObject(ZRExecContext& ctxt, const ZRObjectTarget& object)
{
    SetState(ctxt, object, kZRPropertyHighlight, true);
}

void ZRInterfaceExecUnhiliteObject(ZRExecContext& ctxt, const ZRObjectTarget& object)
{
    SetState(ctxt, object, kZRPropertyHighlight, false);
}

void ZRInterfaceExecDisableMenuItem(ZRExecContext& ctxt, const ZRObjectChunkTarget& item)
{
    EditMenuItem(ctxt, item, MenuEdit::kDisable);
}

void ZRInterfaceExecEnableMenuItem(ZRExecContext& ctxt, const ZRObjectChunkTarget& item)
{
    EditMenuItem(ctxt, item, MenuEdit::kEnable);
}

void ZRInterfaceExecHiliteMenuItem(ZRExecContext& ctxt, const ZRObjectChunkTarget& item)
{
    EditMenuItem(ctxt, item, MenuEdit::kHilite);
}

void ZRInterfaceExecUnhiliteMenuItem(ZRExecContext& ctxt, const ZRObjectChunkTarget& item)
{
    EditMenuItem(ctxt, item, MenuEdit::kUnhilite);
}
