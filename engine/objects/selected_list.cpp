// The edit-mode selection. Handles are weak, and each operation starts by forgetting the entries
// whose objects are gone; a destroyed object also takes its entry with it at once.
#include "objects/selected_list.h"

#include <algorithm>
#include <new>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/object.h"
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
