// Deleting controls so that undo can put them back, and copying the selection for a drag.
#pragma once
#include <cstdint>

class ZRCard;
class ZRControl;
class ZRObject;
struct ZRUndoRecord;

// The card the control lies on, through the groups that hold it; null when it lies on none.
ZRCard* ZRControlCardOf(ZRControl* control);
// Deletes the control (a widget keeps its state) after noting its layer and owner in the record,
// which then keeps the control for undo (kind 2). The control is deselected first, so that its
// handles leave the screen. False when it was not deleted: it refused, or a handler of its
// deletion message deleted it for good; the record then keeps nothing.
bool ZRControlDeleteForUndo(ZRControl* control, ZRUndoRecord* record);

// The control just above child in owner (a card or a group), or null when child is on top; and
// the bottom control of a card or group, or null.
ZRObject* ZRLayerAbove(ZRObject* owner, ZRObject* child);
ZRObject* ZRLayerBottom(ZRObject* owner);

// While the script command "drag" runs, selected controls show no handles.
extern bool ZRdragcommandrunning;
// Marks a "drag" running for its life, redrawing the selection as the handles go and come back.
class ZRDragCommandScope {
public:
    ZRDragCommandScope();
    ~ZRDragCommandScope();
    ZRDragCommandScope(const ZRDragCommandScope&) = delete;
    ZRDragCommandScope& operator=(const ZRDragCommandScope&) = delete;

private:
    bool m_saved;
};
