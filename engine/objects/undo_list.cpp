// The undo list: the records of the last undoable change. Every new change clears it first, so it
// never mixes two changes.
#include "objects/undo_list.h"

#include <algorithm>
#include <new>
#include <utility>

#include "foundation/error.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/object.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"

ZRUndoList ZRundos;

namespace {

// A deleted control the record kept goes for good.
void DropKept(ZRUndoRecord& record)
{
    if (ZRObject* kept = std::exchange(record.kept, nullptr))
        kept->DetachPool(false);
}

}  // namespace

bool ZRUndoList::Add(ZRObject* object, const ZRUndoRecord& record)
{
    try {
        m_entries.push_back(Entry{ZRObjectHandle(object), record});
    } catch (const std::bad_alloc&) {
        ZRUndoRecord dropped = record;
        DropKept(dropped);
        ZRErrorThrowOutOfMemory();
        return false;
    }
    if (auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get())) {
        if (ZRCard* card = stack->GetCurrentCard()) {
            // The caller goes on with the changed object afterwards: a handler that deletes it
            // must not free it meanwhile, as during a message to it.
            const bool began = object != nullptr && object->BeginMessage();
            card->SendNotice(ZREngineName<"undoChanged">());
            if (object != nullptr)
                object->EndMessage(began);
        }
    }
    return true;
}

ZRUndoRecord* ZRUndoList::PeekFirst(const ZRObject* object)
{
    if (m_entries.empty() || m_entries.front().object.Get() != object)
        return nullptr;
    return &m_entries.front().record;
}

void ZRUndoList::Forget(const ZRObject* object)
{
    // A record that keeps a deleted control lives on without a live object.
    std::erase_if(m_entries, [object](const Entry& entry) {
        return entry.record.kept == object || entry.object.Refers(object) ||
               (entry.record.kept == nullptr && !entry.object.IsValid());
    });
}

void ZRUndoList::Clear()
{
    std::vector<Entry> entries;
    entries.swap(m_entries);
    for (Entry& entry : entries) {
        if (ZRObject* object = entry.object.Get())
            object->FreeUndo(&entry.record);
        DropKept(entry.record);
    }
}

bool ZRUndoList::Undo()
{
    std::erase_if(m_entries,
                  [](const Entry& entry) { return entry.record.kept == nullptr && !entry.object.IsValid(); });
    if (m_entries.empty())
        return false;
    // Taken off first: an object's Undo may record a new change.
    std::vector<Entry> entries;
    entries.swap(m_entries);
    for (Entry& entry : entries) {
        if (ZRObject* kept = entry.record.kept) {
            // A deleted control put back comes back as a new object; the one kept goes.
            kept->Undo(&entry.record);
            if (entry.record.kept == nullptr) {
                entry.object = std::move(entry.record.restored);
                entry.record.restored.Clear();
                kept->DetachPool(false);
            }
        } else if (ZRObject* object = entry.object.Get()) {
            object->Undo(&entry.record);
        }
    }
    for (Entry& entry : entries) {
        if (!entry.record.stale)
            continue;
        if (ZRObject* object = entry.object.Get())
            object->FreeUndo(&entry.record);
        DropKept(entry.record);
    }
    std::erase_if(entries, [](const Entry& entry) { return entry.record.stale; });
    std::reverse(entries.begin(), entries.end());
    Clear();
    m_entries.swap(entries);
    return true;
}
