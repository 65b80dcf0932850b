// The objects selected in edit mode, in selection order: the first is the primary selection.
// Entries hold weak handles, so an object that is deleted simply drops out; every operation
// first forgets such entries. Selecting an object sets its selected state, and an entry that
// leaves the list clears it again while the object lives.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "objects/object_handle.h"

class ZRGroup;
class ZRObject;

class ZRSelectedList {
public:
    ZRSelectedList() = default;
    ZRSelectedList(const ZRSelectedList&) = delete;
    ZRSelectedList& operator=(const ZRSelectedList&) = delete;

    // Number of live selected objects.
    uint32_t Count();
    // The primary selected object, or null when nothing is selected.
    ZRObject* GetFirst();
    // The long ids of the selected objects, one a line, in selection order; *out is a new
    // string. False with out-of-memory pending.
    bool GetNames(ZRStringRef* out);
    // Selects the object after the ones already selected. A selection of another stack, or one
    // whose primary object is a card or a stack, is replaced. With sendMessage the object is told
    // "selectedObjectChanged". An object already selected keeps its place. False with
    // out-of-memory pending (nothing changes then).
    bool Add(ZRObject* object, bool sendMessage);
    // Makes the object the only one selected (told "selectedObjectChanged").
    bool SelectOnly(ZRObject* object);
    // A drag of the selection starts with the mouse at (x, y) (nothing when nothing is selected);
    // with duplicate the first step of the drag moves copies of the selection instead.
    void SetStartPoint(int16_t x, int16_t y, bool duplicate);
    // A step of the drag to the mouse at (x, y): every selected control that can move goes by the
    // mouse's offset from the start, snapped to the grid on the primary object, so that all keep
    // their places relative to each other.
    void DragTo(int16_t x, int16_t y);
    // The drag ended: when the selection moved, the undo list gets a move record for each
    // selected object and the answer is true.
    bool EndDrag();
    // Takes the object out of the selection (nothing when it is not selected); with sendMessage it
    // is told "selectedObjectChanged" first.
    void Remove(ZRObject* object, bool sendMessage);
    // Deselects everything, unless a paste is filling the selection; with sendMessage the last
    // object deselected is told "selectedObjectChanged" when it still exists.
    void Clear(bool sendMessage);
    // An object being destroyed leaves the selection at once, unannounced, so that no entry
    // outlives it (with the entries of objects already gone).
    void Forget(const ZRObject* object);
    // Whether every selected object may be deleted (false when nothing is selected); one that
    // refuses records its error.
    bool CanDeleteAll();
    // Deletes the selected controls when all of them may go; the undo list then holds one record
    // for each, so that undo puts them back in their places, layers and groups. The primary
    // object's stack is told "selectedObjectChanged". False when nothing was deleted.
    bool Delete();
    // Delete without recording errors (the delete keys).
    bool DeleteQuiet();
    // Puts the selected objects on the clipboard as one object pickle (a single image also as its
    // picture). One of a password-protected stack stays behind with "can't cut object (stack is
    // password protected)" in the result; a clipboard that would not take them leaves "can't
    // write to clipboard" there. False when nothing went to the clipboard.
    bool Copy();
    // Copy, then the objects copied are deleted and the selection ends (the primary object's
    // stack is told "selectedObjectChanged"). Controls are kept for undo, as Delete keeps them.
    bool Cut();
    // Copy and Cut without recording errors (the keys).
    bool CopyQuiet();
    bool CutQuiet();
    // Gathers the selected controls into one group where they lie, in their layer order, and
    // makes it the only object selected (told "selectedObjectChanged"); *out is the group, or null
    // when nothing (or no control) is selected or the group's "new" message deleted it. Controls
    // of different owners (782) or a shared group among them (723) record the error at line and
    // column and change nothing: false. False too with out-of-memory pending.
    bool GroupSelection(uint16_t line, uint16_t column, ZRGroup** out);
    // Every selected object is redrawn with its handles (a card or stack: its whole window).
    void Redraw();
    // While busy (a paste fills the selection), Clear does nothing.
    void SetBusy(bool busy) { m_busy = busy; }
    // The live selected objects, primary first; valid until the list next changes.
    const std::vector<ZRObjectHandle>& GetObjects();

private:
    void Purge();
    // Copy and Cut; with cut the copied objects go.
    bool CopyOrCut(bool cut);
    // Clears the undo list and deletes the controls among objects, each noted there so that undo
    // puts them back; objects keeps the rest (cards, stacks). A control may refuse; the others go
    // all the same.
    static void DeleteControlsForUndo(std::vector<ZRObjectHandle>& objects);

    // Copies of the selected controls, in layer order, take their places as the selection (each
    // told its "new" message); the copy of primary, told "selectedObjectChanged", is the answer.
    // Null when nothing could be copied.
    ZRObject* Duplicate(ZRObject* primary);
    // Orders the selection by layer on the primary object's card.
    void SortByLayer();
    // Makes the selected object the primary one; nothing when it is not selected.
    void MoveToFront(ZRObject* object);

    std::vector<ZRObjectHandle> m_objects;
    bool m_busy = false;
    // The drag: where the mouse started and where it was at the last step.
    int16_t m_startX = 0;
    int16_t m_startY = 0;
    int16_t m_lastX = 0;
    int16_t m_lastY = 0;
    bool m_duplicate = false;
};

extern ZRSelectedList ZRselected;
