// The edit-mode selection. Handles are weak, and each operation starts by forgetting the entries
// whose objects are gone; a destroyed object also takes its entry with it at once.
#include "objects/selected_list.h"

#include <algorithm>
#include <new>
#include <utility>

#include "controls/control.h"
#include "controls/control_edit.h"
#include "controls/field.h"
#include "controls/group.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "exec/error_list.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/grid.h"
#include "objects/object.h"
#include "objects/stack.h"
#include "objects/undo_list.h"
#include "runtime/engine_names.h"

// Holds the engine-wide list of selected objects in an order that matters: the first entry is the
// primary, whose stack decides what may join and whose position steers a drag. A drag runs through
// SetStartPoint, then DragTo for the moves, then EndDrag, which share the start point, the last
// point and the duplicate flag; EndDrag turns the difference of the two points into undo records.
// Notices run script handlers that may delete objects or change the selection, so longer
// operations work on a copied or swapped-out list and test each handle again before use.
ZRSelectedList ZRselected;

namespace {

bool IsControl(const ZRObject* object)
{
    // Relies on the order of the type values: those above the card are taken as controls. The
    // casts to ZRControl in this class rest on this test.
    return object->GetType() > kZRObjectTypeCard;
}

}  // namespace

void ZRSelectedList::Purge()
{
    // Right after this each entry's Get() is non-null, which is why callers use the front entry
    // unchecked. That holds only until something runs that can destroy an object.
    std::erase_if(m_objects, [](const ZRObjectHandle& handle) { return !handle.IsValid(); });
}

uint32_t ZRSelectedList::Count()
{
    Purge();
    return uint32_t(m_objects.size());
}

ZRObject* ZRSelectedList::GetFirst()
{
    Purge();
    return m_objects.empty() ? nullptr : m_objects.front().Get();
}

bool ZRSelectedList::GetNames(ZRStringRef* out)
{
    Purge();
    // Built aside and handed over at the end, so *out is untouched on failure. An empty selection
    // gives an empty string, not a failure.
    ZRAutoRef<ZRStringRef> names;
    if (!ZRStringCreateMutable(0, names.Out()))
        return false;
    for (const ZRObjectHandle& handle : m_objects) {
        ZRAutoRef<ZRStringRef> id;
        if (!handle.Get()->CopyLongId(id.Out()))
            return false;
        // The line feed goes in before every id but the first, so two objects give "id1\nid2" with
        // none trailing.
        if ((ZRStringGetLength(names.Get()) != 0 && !ZRStringAppendChar(names.Get(), '\n')) ||
            !ZRStringAppend(names.Get(), id.Get()))
            return false;
    }
    *out = names.Take();
    return true;
}

bool ZRSelectedList::Add(ZRObject* object, bool sendMessage)
{
    Purge();
    // Only the primary is examined. If it is a card or stack, or belongs to another stack than the
    // new object, the old selection is dropped quietly; otherwise the object joins it.
    if (!m_objects.empty()) {
        ZRObject* primary = m_objects.front().Get();
        if (!IsControl(primary) || primary->GetStack().Get() != object->GetStack().Get())
            Clear(false);
    }
    // Selecting objects ends any text selection, so that the clipboard keys take the objects.
    if (auto* field = dynamic_cast<ZRField*>(ZRactivefield.Get())) {
        field->ClearSelectedRange();
        ZRactivefield.Clear();
        field->Redraw();
    }
    // An object already listed is not entered twice, but it still gets the notice below and the
    // call still succeeds.
    const bool selected = std::any_of(m_objects.begin(), m_objects.end(),
                                      [object](const ZRObjectHandle& handle) { return handle.Refers(object); });
    if (!selected) {
        try {
            m_objects.emplace_back(object);
        } catch (const std::bad_alloc&) {
            ZRErrorThrowOutOfMemory();
            return false;
        }
        object->Select();
    }
    if (sendMessage)
        object->SendNotice(ZREngineName<"selectedObjectChanged">());
    return true;
}

void ZRSelectedList::Remove(ZRObject* object, bool sendMessage)
{
    Purge();
    auto found = std::find_if(m_objects.begin(), m_objects.end(),
                              [object](const ZRObjectHandle& handle) { return handle.Refers(object); });
    if (found == m_objects.end())
        return;
    // The handle outlives the list entry, so the notice goes out with the object already off the
    // list, and afterwards it tells whether a handler deleted the object before Deselect is
    // called.
    ZRObjectHandle handle = std::move(*found);
    m_objects.erase(found);
    if (sendMessage)
        object->SendNotice(ZREngineName<"selectedObjectChanged">());
    if (ZRObject* alive = handle.Get())
        alive->Deselect();
}

void ZRSelectedList::Clear(bool sendMessage)
{
    // While busy the call does nothing at all, so a caller cannot count on an empty list
    // afterwards.
    if (m_busy)
        return;
    ZRObjectHandle last;
    // The list is emptied before any object hears of it, so that none sees it half cleared.
    std::vector<ZRObjectHandle> objects;
    objects.swap(m_objects);
    for (const ZRObjectHandle& handle : objects) {
        if (ZRObject* object = handle.Get()) {
            object->Deselect();
            // Ends up as the last object that was still alive; it alone receives the notice, on
            // behalf of the whole selection.
            last = handle;
        }
    }
    if (sendMessage && last.IsValid())
        last.Get()->SendNotice(ZREngineName<"selectedObjectChanged">());
}

void ZRSelectedList::Forget(const ZRObject* object)
{
    std::erase_if(m_objects,
                  [object](const ZRObjectHandle& handle) { return !handle.IsValid() || handle.Refers(object); });
}

// Returns the live list, not a copy. Any later call that purges or edits the selection can
// invalidate iterators into it, so copy it before running anything that may do so.
const std::vector<ZRObjectHandle>& ZRSelectedList::GetObjects()
{
    Purge();
    return m_objects;
}

bool ZRSelectedList::SelectOnly(ZRObject* object)
{
    // Cleared without a notice, so that the change is announced once, by Add.
    Clear(false);
    return Add(object, true);
}

void ZRSelectedList::SetStartPoint(int16_t x, int16_t y, bool duplicate)
{
    Purge();
    if (m_objects.empty())
        return;
    // Start and last point are equal until the selection moves, and EndDrag reads equality as no
    // move.
    m_startX = m_lastX = x;
    m_startY = m_lastY = y;
    m_duplicate = duplicate;
}

void ZRSelectedList::DragTo(int16_t x, int16_t y)
{
    Purge();
    if (m_objects.empty())
        return;
    // Where each object started is where it is less how far the drag has moved it so far.
    const int32_t movedX = int32_t(m_lastX) - m_startX, movedY = int32_t(m_lastY) - m_startY;
    ZRObject* primary = m_objects.front().Get();
    const ZRRectangle current = primary->GetRect();
    const int32_t startX = current.x - movedX, startY = current.y - movedY;
    // Snaps the primary's new position, not the mouse. Say the drag began at 100, the last point
    // is 110 and the primary is now at 60: it started at 50. A mouse at 117 asks for 67; if that
    // snaps to 64, the total offset is 14 and the objects move by 14 - 10 = 4.
    const int32_t targetX = ZRAlignToGrid(int16_t(std::clamp<int32_t>(startX + x - m_startX, INT16_MIN, INT16_MAX)));
    const int32_t targetY = ZRAlignToGrid(int16_t(std::clamp<int32_t>(startY + y - m_startY, INT16_MIN, INT16_MAX)));
    // No copy is made until the snapped position really differs, so a click without movement
    // duplicates nothing. The flag is dropped first, so the nested DragTo below moves the copies
    // instead of copying again.
    if (m_duplicate && (targetX != current.x || targetY != current.y)) {
        m_duplicate = false;
        const ZRObjectHandle original(primary);
        if (ZRObject* copy = Duplicate(primary)) {
            // The copies follow the mouse from here on; the originals stay where they are.
            const ZRObjectHandle made(copy);
            copy->SetFlag(false, kZRObjectFlagLockLocation);
            constexpr uint32_t kHeld = kZRControlStatePressed | kZRControlStateMoving;
            uint32_t held = 0;
            // A copy inside a group is not one the card can hand the mouse to: the original goes
            // on taking the moves, which move the selection all the same.
            if (ZRObject* from = original.Get();
                from != nullptr && copy->GetParent() != nullptr && copy->GetParent()->GetType() == kZRObjectTypeCard) {
                // Hands the pressed and moving state from the original to the copy. Where the test
                // fails, held stays 0 and the SetState below sets no bits.
                held = from->GetState() & kHeld;
                from->SetState(false, kHeld);
                copy->SetMouseTarget(copy);
            }
            if (ZRObject* alive = made.Get()) {
                alive->SetState(true, held);
                static_cast<ZRControl*>(alive)->SetMousePosition(ZRPoint{x, y});
            }
            DragTo(x, y);
            return;
        }
    }
    // Every object moves by the primary object's snapped offset.
    const int32_t offsetX = targetX - startX, offsetY = targetY - startY;
    // Walks a copy, since changing a rectangle may alter the selection; handles that have died
    // meanwhile are skipped.
    const std::vector<ZRObjectHandle> objects = m_objects;
    for (const ZRObjectHandle& handle : objects) {
        ZRObject* object = handle.Get();
        if (object == nullptr || !IsControl(object))
            continue;
        auto* control = static_cast<ZRControl*>(object);
        if (!control->CanMove())
            continue;
        const ZRRectangle rect = control->GetRect();
        ZRRectangle moved = ZRRectangleOffset(rect, offsetX - movedX, offsetY - movedY);
        if (!(moved == rect))
            control->SetRectWithHandles(moved);
    }
    // Records the snapped offset actually applied, not the mouse position: 114 in the example
    // above, not 117. The next DragTo subtracts it to find where the primary started.
    m_lastX = int16_t(std::clamp<int32_t>(m_startX + offsetX, INT16_MIN, INT16_MAX));
    m_lastY = int16_t(std::clamp<int32_t>(m_startY + offsetY, INT16_MIN, INT16_MAX));
}

bool ZRSelectedList::EndDrag()
{
    Purge();
    m_duplicate = false;
    if (m_objects.empty() || (m_lastX == m_startX && m_lastY == m_startY))
        return false;
    // The finished drag replaces the previous undo contents. Every entry gets the same total
    // offset, and one that cannot be recorded is left out without failing the drag.
    ZRundos.Clear();
    ZRUndoRecord record;
    record.kind = ZRUndoKind::kMove;
    record.dx = int16_t(int32_t(m_lastX) - m_startX);
    record.dy = int16_t(int32_t(m_lastY) - m_startY);
    for (const ZRObjectHandle& handle : m_objects)
        if (ZRObject* object = handle.Get(); object != nullptr && !ZRundos.Add(object, record))
            ZRErrorReset();
    return true;
}

// Reorders the list itself, so the primary may no longer be first; a caller that needs it there
// must put it back, as Duplicate does.
void ZRSelectedList::SortByLayer()
{
    Purge();
    if (m_objects.size() < 2)
        return;
    ZRObject* primary = m_objects.front().Get();
    ZRCard* card = IsControl(primary) ? ZRControlCardOf(static_cast<ZRControl*>(primary)) : nullptr;
    if (card == nullptr)
        return;
    std::vector<std::pair<uint32_t, ZRObjectHandle>> layered;
    try {
        // Reserving up front keeps the loop below from allocating, so memory cannot run out once
        // handles have been moved out of the list.
        layered.reserve(m_objects.size());
    } catch (const std::bad_alloc&) {
        return;  // the order stays as selected
    }
    for (ZRObjectHandle& handle : m_objects) {
        uint32_t layer = 0;
        if (!card->CountChildren(kZRObjectTypeAnyControl, kZRObjectTypeNone, handle.Get(), &layer, false))
            layer = UINT32_MAX;  // not on the card: after the rest
        layered.emplace_back(layer, std::move(handle));
    }
    // Stable, so the objects that share the UINT32_MAX layer keep their selection order.
    std::stable_sort(layered.begin(), layered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < layered.size(); ++i)
        m_objects[i] = std::move(layered[i].second);
}

ZRObject* ZRSelectedList::Duplicate(ZRObject* primary)
{
    SortByLayer();
    // Remembers the primary by handle, because the sort has changed the order and a handler may
    // destroy it during the loop.
    const ZRObjectHandle wanted(primary);
    std::vector<ZRObjectHandle> originals;
    // Leaves the member list empty during cloning, so that whatever handlers select collects there
    // and can be told from the originals.
    originals.swap(m_objects);
    std::vector<ZRObjectHandle> copies;
    ZRObjectHandle primaryCopy;
    for (const ZRObjectHandle& handle : originals) {
        ZRObject* object = handle.Get();
        if (object == nullptr)
            continue;
        if (!IsControl(object)) {
            copies.push_back(handle);
            continue;
        }
        // The copy is told "new..." as it joins the card; its handler may delete it or the original.
        ZRControl* copy = static_cast<ZRControl*>(object)->CloneAndAttach(kZRControlPlaceAsIs, false);
        if (copy == nullptr) {
            ZRErrorReset();
            // An object that could not be cloned stays selected itself, so the new selection can
            // mix copies and originals.
            copies.push_back(handle);
            continue;
        }
        const ZRObjectHandle made(copy);
        if (ZRObject* original = handle.Get())
            original->Deselect();
        if (!made.IsValid())
            continue;
        copy->Select();
        copies.push_back(made);
        if (handle == wanted)
            primaryCopy = made;
    }
    // Objects selected meanwhile (by a "new..." handler) stay selected after the copies.
    for (ZRObjectHandle& handle : m_objects)
        copies.push_back(std::move(handle));
    m_objects.swap(copies);
    Purge();
    ZRObject* answer = primaryCopy.Get();
    // Null means the primary has no living copy; other copies may still have been made and are
    // selected.
    if (answer == nullptr)
        return nullptr;
    MoveToFront(answer);
    answer->SendNotice(ZREngineName<"selectedObjectChanged">());
    // Read from the handle again, as the notice's handler may have deleted the copy.
    return primaryCopy.Get();
}

void ZRSelectedList::MoveToFront(ZRObject* object)
{
    auto found = std::find_if(m_objects.begin(), m_objects.end(),
                              [object](const ZRObjectHandle& handle) { return handle.Refers(object); });
    // Moves one entry and shifts those before it by one: with C chosen, A B C D becomes C A B D.
    if (found != m_objects.end())
        std::rotate(m_objects.begin(), found, found + 1);
}

bool ZRSelectedList::CanDeleteAll()
{
    Purge();
    // An empty selection answers false, so Delete reports that nothing was done.
    if (m_objects.empty())
        return false;
    const std::vector<ZRObjectHandle> objects = m_objects;
    for (const ZRObjectHandle& handle : objects) {
        ZRObject* object = handle.Get();
        if (object == nullptr)
            continue;
        bool allowed;
        if (object->GetType() == kZRObjectTypeGroup)
            allowed = static_cast<ZRGroup*>(object)->CanDelete(true);
        else if (object->GetType() == kZRObjectTypeCard)
            allowed = static_cast<ZRCard*>(object)->CanDelete(true);
        else
            allowed = object->CanDelete();
        // One refusal stops the whole deletion before anything has been removed.
        if (!allowed)
            return false;
    }
    return true;
}

// The vector is both input and output: it comes back holding only the live entries that are not
// controls, for the caller to deal with.
void ZRSelectedList::DeleteControlsForUndo(std::vector<ZRObjectHandle>& objects)
{
    ZRundos.Clear();
    std::vector<ZRObjectHandle> others;
    others.swap(objects);
    // Collected in deletion order. Controls on layers 3 and 5 deleted in that order note 3 and 4;
    // restoring the second at 4 and then the first at 3 pushes the second back to 5.
    std::vector<ZRUndoRecord> records;
    for (ZRObjectHandle& handle : others) {
        ZRObject* object = handle.Get();
        if (object == nullptr)
            continue;
        if (!IsControl(object)) {
            objects.push_back(std::move(handle));
            continue;
        }
        ZRUndoRecord record;
        if (!ZRControlDeleteForUndo(static_cast<ZRControl*>(object), &record))
            continue;
        try {
            records.push_back(record);
        } catch (const std::bad_alloc&) {
            ZRundos.Add(nullptr, record);  // cannot keep it: the list lets it go
            ZRErrorReset();
        }
    }
    // The last deleted comes back first: each layer was noted with the ones deleted before it
    // already gone, so putting them back in reverse gives every control its own layer again.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (!ZRundos.Add(nullptr, *it))
            ZRErrorReset();
}

bool ZRSelectedList::Delete()
{
    if (!CanDeleteAll())
        return false;
    // Taken before the deletion, since the primary may be gone when the stack is to be notified.
    const ZRObjectHandle stack = m_objects.front().Get()->GetStack();
    std::vector<ZRObjectHandle> objects;
    // Anything selected by handlers during the deletion lands in the emptied member list; the
    // leftovers are put in front of it below.
    objects.swap(m_objects);
    DeleteControlsForUndo(objects);
    // What is not a control stays selected.
    if (m_objects.empty()) {
        m_objects.swap(objects);
    } else {
        try {
            // If this runs out of memory the leftovers are no longer listed, so they are
            // deselected to keep their own state in step with the list.
            m_objects.insert(m_objects.begin(), objects.begin(), objects.end());
        } catch (const std::bad_alloc&) {
            for (const ZRObjectHandle& handle : objects)
                if (ZRObject* object = handle.Get())
                    object->Deselect();
        }
    }
    if (ZRObject* owner = stack.Get())
        owner->SendNotice(ZREngineName<"selectedObjectChanged">());
    return true;
}

bool ZRSelectedList::DeleteQuiet()
{
    // Suppression lasts as long as this object, so it covers the whole of Delete.
    const ZRErrorSuppression quiet;
    return Delete();
}

void ZRSelectedList::Redraw()
{
    Purge();
    for (const ZRObjectHandle& handle : m_objects) {
        ZRObject* object = handle.Get();
        // A control redraws just its selection area; for a card or stack the whole stack is
        // redrawn.
        if (IsControl(object)) {
            static_cast<ZRControl*>(object)->RedrawSelectionArea();
        } else if (auto* stack = dynamic_cast<ZRStack*>(object->GetStack().Get())) {
            stack->RedrawAll();
        }
    }
}
