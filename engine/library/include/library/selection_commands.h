// The bodies of "select" (objects, or nothing), "undo" and "choose".
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
struct ZRObjectTarget;

// Execution error of an object that cannot be selected: it is closed and not a template.
constexpr uint16_t kZRErrorCannotSelect = 93;

// "select empty": the selection ends; the object deselected last is told "selectedObjectChanged".
void ZRInterfaceExecSelectEmpty(ZRExecContext& ctxt);
// "select" of objects, in order: the selection is replaced by them, each told
// "selectedObjectChanged". An object that is closed and not a template (id 0) is error 93, and
// the others are still selected.
void ZRInterfaceExecSelectObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count);
// "undo": the last change that can be undone is undone (undoing again redoes it); nothing when
// there is none.
void ZRInterfaceExecUndo(ZRExecContext& ctxt);
// "choose": the tool of the number, or named by the text when the number is 0 (61 when none is).
void ZRInterfaceExecChoose(ZRExecContext& ctxt, ZRStringRef name, uint32_t tool);
