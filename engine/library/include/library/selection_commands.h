// The bodies of "select" (objects, text of fields and buttons, or nothing), "undo" and "choose".
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRButton;
class ZRExecContext;
class ZRField;
struct ZRObjectTarget;

// Execution error of an object that cannot be selected: it is closed and not a template.
constexpr uint16_t kZRErrorCannotSelect = 93;

// "select empty": the selection ends; the object deselected last is told "selectedObjectChanged".
// The active field gives up its text selection, and its card the focus.
void ZRInterfaceExecSelectEmpty(ZRExecContext& ctxt);
// "select" of a field's text: the range [start, end) of its text on the current card; 93 when
// the field is closed and not a template.
void ZRInterfaceExecSelectTextOfField(ZRExecContext& ctxt, ZRField* field, uint32_t start, uint32_t end);
// "select the text of" a button: a combobox selects all of its entry field's text (93 when that
// field cannot be selected); another button with a menu chooses its first item.
void ZRInterfaceExecSelectAllTextOfButton(ZRExecContext& ctxt, ZRButton* button);
// "select" of a chunk of a button's menu text: the item (line) where the chunk starts is chosen,
// with "menuPick" when the choice changes.
void ZRInterfaceExecSelectTextOfButton(ZRExecContext& ctxt, ZRButton* button, ZRStringRef text, uint32_t start);
// "select" of objects, in order: the selection is replaced by them, each told
// "selectedObjectChanged". An object that is closed and not a template (id 0) is error 93, and
// the others are still selected.
void ZRInterfaceExecSelectObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count);
// "undo": the last change that can be undone is undone (undoing again redoes it); nothing when
// there is none.
void ZRInterfaceExecUndo(ZRExecContext& ctxt);
// "choose": the tool of the number, or named by the text when the number is 0 (61 when none is).
void ZRInterfaceExecChoose(ZRExecContext& ctxt, ZRStringRef name, uint32_t tool);
