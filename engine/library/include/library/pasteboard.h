// The clipboard and the drag board as scripts see them, in three views of each: the legacy view
// (clipboardData, dragData: one main kind of content, converted on request), the full view
// (fullClipboardData, fullDragData: every form the engine knows, each under its own key) and the
// raw view (rawClipboardData, rawDragData: the platform's type names and bytes, only while the
// board is locked).
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

enum ZRPasteboardView : uint32_t {
    kZRPasteboardViewLegacy = 0,
    kZRPasteboardViewFull = 1,
    kZRPasteboardViewRaw = 2,
};

// The view and board a pasteboard word of the keys function and the is-among operator names
// (118 dragData, 123 clipboardData, 736 rawClipboardData, 737 rawDragData, 738 fullClipboardData,
// 739 fullDragData); false for another code.
bool ZRPasteboardWordView(uint32_t word, ZRPasteboardView* view, bool* dragBoard);

// A keyed property's getter and setter (key null: the property without a key).
void ZRPasteboardGetData(ZRExecContext& ctxt, ZRPasteboardView view, bool dragBoard, ZRNameRef key, ZRValueRef& value);
void ZRPasteboardSetData(ZRExecContext& ctxt, ZRPasteboardView view, bool dragBoard, ZRNameRef key, ZRValueRef value);
// The keys of a view, one a line, and whether a key is among them.
void ZRPasteboardEvalKeys(ZRExecContext& ctxt, ZRPasteboardView view, bool dragBoard, ZRStringRef* out);
bool ZRPasteboardHasKey(ZRPasteboardView view, bool dragBoard, ZRNameRef key);
// the clipboard: "text", "image", "files", "private", "objects" or "empty".
void ZRPasteboardEvalClipboard(ZRExecContext& ctxt, ZRStringRef& r);
