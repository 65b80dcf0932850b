// The edit-mode selection. Handles are weak, and each operation starts by forgetting the entries
// whose objects are gone; a destroyed object also takes its entry with it at once.
#include "objects/selected_list.h"

#include <algorithm>
#include <new>

#include "controls/control.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/grid.h"
#include "objects/object.h"
#include "objects/undo_list.h"
#include "runtime/engine_names.h"

ZRSelectedList ZRselected;

namespace {

bool IsControl(const ZRObject* object)
{
    return object->GetType() > kZRObjectTypeCard;
}

}  // namespace

void ZRSelectedList::Purge()
{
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
    ZRAutoRef<ZRStringRef> names;
    if (!ZRStringCreateMutable(0, names.Out()))
        return false;
    for (const ZRObjectHandle& handle : m_objects) {
        ZRAutoRef<ZRStringRef> id;
        if (!handle.Get()->CopyLongId(id.Out()))
            return false;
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
    if (!m_objects.empty()) {
        ZRObject* primary = m_objects.front().Get();
        if (!IsControl(primary) || primary->GetStack().Get() != object->GetStack().Get())
            Clear(false);
    }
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
    ZRObjectHandle handle = std::move(*found);
    m_objects.erase(found);
    if (sendMessage)
        object->SendNotice(ZREngineName<"selectedObjectChanged">());
    if (ZRObject* alive = handle.Get())
        alive->Deselect();
}

void ZRSelectedList::Clear(bool sendMessage)
{
    if (m_busy)
        return;
    ZRObjectHandle last;
    // The list is emptied before any object hears of it, so that none sees it half cleared.
    std::vector<ZRObjectHandle> objects;
    objects.swap(m_objects);
    for (const ZRObjectHandle& handle : objects) {
        if (ZRObject* object = handle.Get()) {
            object->Deselect();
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

const std::vector<ZRObjectHandle>& ZRSelectedList::GetObjects()
{
    Purge();
    return m_objects;
}

bool ZRSelectedList::SelectOnly(ZRObject* object)
{
    Clear(false);
    return Add(object, true);
}

void ZRSelectedList::SetStartPoint(int16_t x, int16_t y, bool duplicate)
{
    Purge();
    if (m_objects.empty())
        return;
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
    const int32_t targetX = ZRAlignToGrid(int16_t(std::clamp<int32_t>(startX + x - m_startX, INT16_MIN, INT16_MAX)));
    const int32_t targetY = ZRAlignToGrid(int16_t(std::clamp<int32_t>(startY + y - m_startY, INT16_MIN, INT16_MAX)));
    if (m_duplicate && (targetX != current.x || targetY != current.y)) {
        m_duplicate = false;
        if (Duplicate()) {
            DragTo(x, y);
            return;
        }
    }
    // Every object moves by the primary object's snapped offset.
    const int32_t offsetX = targetX - startX, offsetY = targetY - startY;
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
    m_lastX = int16_t(std::clamp<int32_t>(m_startX + offsetX, INT16_MIN, INT16_MAX));
    m_lastY = int16_t(std::clamp<int32_t>(m_startY + offsetY, INT16_MIN, INT16_MAX));
}

bool ZRSelectedList::EndDrag()
{
    Purge();
    m_duplicate = false;
    if (m_objects.empty() || (m_lastX == m_startX && m_lastY == m_startY))
        return false;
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

bool ZRSelectedList::Duplicate()
{
    // Copying the selection on a modified drag is not built yet: the originals move instead.
    return false;
}
