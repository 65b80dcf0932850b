// The handler list: six arrays of handlers sorted by search key (and indexed by it), the script-level constants, and
// the listings and visitors over them. Parsing a script into the list is in handler_list_parse.cpp.
#include "exec/handler_list.h"

#include <algorithm>
#include <new>
#include <utility>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "objects/object.h"
#include "syntax/parse_status.h"

namespace {

// The letters of the kinds in listings, by kind - 1.
constexpr char kTypeLetters[kZRScriptHandlerTypeCount] = {'M', 'F', 'G', 'S', 'B', 'A'};

// The first index slot of a search key: keys are aligned addresses, so their bits are mixed
// before the mask takes the low ones.
size_t IndexHome(uintptr_t key, size_t mask)
{
    // Aligned keys end in zero bits, and multiplying keeps them zero: with keys that are multiples
    // of 16 and a mask of 7, each key would land in slot 0. Folding the upper half of the product
    // down brings varied bits under the mask. The mask must be a power of two less one.
    uint64_t mixed = uint64_t(key) * 0x9E3779B97F4A7C15ull;
    return size_t(mixed ^ (mixed >> 32)) & mask;
}

// Walks from the home slot to the first free one, wrapping at the end. This stops only because the
// tables are kept at most half full, and key 0 marks a free slot, so no handler may have that key.
// The type is compared because m_added mixes all the kinds.
template <typename Slots>
bool IndexHolds(const Slots& slots, ZRScriptHandlerType type, uintptr_t key)
{
    if (slots.empty())
        return false;
    const size_t mask = slots.size() - 1;
    for (size_t slot = IndexHome(key, mask); slots[slot].key != 0; slot = (slot + 1) & mask)
        if (slots[slot].key == key && slots[slot].handler->GetType() == type)
            return true;
    return false;
}

// Neither grows the table nor looks for duplicates, so the caller must have made room and checked
// the key. It allocates nothing.
template <typename Slots>
void IndexInsert(Slots& slots, uintptr_t key, ZRScriptHandler* handler)
{
    const size_t mask = slots.size() - 1;
    size_t slot = IndexHome(key, mask);
    while (slots[slot].key != 0)
        slot = (slot + 1) & mask;
    slots[slot] = typename Slots::value_type{key, handler};
}

}  // namespace

ZRScriptHandlerList::~ZRScriptHandlerList()
{
    Clear();
}

// Must run before handlers are deleted or the set changes, or the remembered handler could dangle
// and a remembered miss could hide a new handler.
void ZRScriptHandlerList::ForgetLastLookup() const
{
    ZRValueRelease(std::exchange(m_lastName, nullptr));
    m_lastHandler = nullptr;
    // What a send found on a path may have been a handler of this list, or its absence.
    ZRObject::NotePathChange();
}

void ZRScriptHandlerList::Clear()
{
    ForgetLastLookup();
    for (uint32_t type = 0; type < kZRScriptHandlerTypeCount; ++type) {
        for (ZRScriptHandler* handler : m_handlers[type])
            delete handler;
        m_handlers[type].clear();
        m_index[type].clear();
    }
    // Swapping with an empty vector gives the memory back, which clear() need not do. The count
    // must go to 0 with it, since AddHandler sizes the table from both.
    std::vector<IndexSlot>().swap(m_added);
    m_addedCount = 0;
    for (ZRScriptConstantInfo& constant : m_constants) {
        ZRValueRelease(constant.name);
        ZRValueRelease(constant.value);
    }
    m_constants.clear();
    ClearVariables();
}

// Leaves out untouched when there is no such handler.
ZRExecStatus ZRScriptHandlerList::FindHandler(ZRScriptHandlerType type, ZRNameRef name, ZRScriptHandler** out) const
{
    ZRScriptHandler* handler = LookUpHandler(type, name);
    if (handler == nullptr)
        return kZRExecStatusNoHandler;
    *out = handler;
    return kZRExecStatusNormal;
}

// Searches the kind's own index and remembers the answer. Handlers that are still only in m_added
// are not found until SortHandlers has run.
void ZRScriptHandlerList::LookUpInIndex(ZRScriptHandlerType type, ZRNameRef name) const
{
    ZRScriptHandler* found = nullptr;
    const std::vector<IndexSlot>& slots = m_index[type - 1];
    if (!slots.empty()) {
        const uintptr_t key = ZRNameGetCaselessSearchKey(name);
        const size_t mask = slots.size() - 1;
        for (size_t slot = IndexHome(key, mask); slots[slot].key != 0; slot = (slot + 1) & mask) {
            if (slots[slot].key == key) {
                found = slots[slot].handler;
                break;
            }
        }
    }
    ZRValueRelease(m_lastName);
    // The remembered name holds a reference of its own, which ForgetLastLookup gives back.
    m_lastName = ZRRetain(name);
    m_lastType = type;
    // A miss is remembered too, as a null handler.
    m_lastHandler = found;
}

// Unlike LookUpInIndex this also looks in m_added, so it sees handlers added since the last sort,
// and it leaves the remembered lookup alone.
bool ZRScriptHandlerList::HasHandler(ZRScriptHandlerType type, ZRNameRef name) const
{
    const uintptr_t key = ZRNameGetCaselessSearchKey(name);
    return IndexHolds(m_index[type - 1], type, key) || IndexHolds(m_added, type, key);
}

// On true the list owns the handler and Clear will delete it; on false it stays with the caller.
// False means either a duplicate of the same kind and name or a lack of memory, and only the
// latter throws an error here.
bool ZRScriptHandlerList::AddHandler(ZRScriptHandler* handler)
{
    const ZRScriptHandlerType type = handler->GetType();
    const uintptr_t key = handler->GetSearchKey();
    if (IndexHolds(m_index[type - 1], type, key) || IndexHolds(m_added, type, key))
        return false;
    ForgetLastLookup();
    std::vector<ZRScriptHandler*>& handlers = m_handlers[type - 1];
    try {
        handlers.push_back(handler);
        // Keeps the table at most half full. The first handler makes 16 slots; the ninth gives 9 *
        // 2 = 18, more than 16, so the table doubles to 32 and the old entries are inserted anew,
        // because their home slots depend on the size.
        if ((m_addedCount + 1) * 2 > m_added.size()) {
            std::vector<IndexSlot> grown(m_added.empty() ? 16 : m_added.size() * 2, IndexSlot{0, nullptr});
            for (const IndexSlot& slot : m_added)
                if (slot.key != 0)
                    IndexInsert(grown, slot.key, slot.handler);
            m_added.swap(grown);
        }
    } catch (const std::bad_alloc&) {
        // If push_back itself threw, the handler is not at the back and nothing is removed; if
        // growing the table threw, it is taken out so the caller can delete it.
        if (!handlers.empty() && handlers.back() == handler)
            handlers.pop_back();
        return ZRErrorThrowOutOfMemory();
    }
    IndexInsert(m_added, key, handler);
    ++m_addedCount;
    return true;
}

// Call this after a run of AddHandler calls: it puts each kind in key order and builds the indexes
// that LookUpInIndex reads.
void ZRScriptHandlerList::SortHandlers()
{
    ForgetLastLookup();
    bool indexed = true;
    for (uint32_t type = 0; type < kZRScriptHandlerTypeCount; ++type) {
        std::vector<ZRScriptHandler*>& handlers = m_handlers[type];
        std::sort(handlers.begin(), handlers.end(), [](const ZRScriptHandler* a, const ZRScriptHandler* b) {
            return a->GetSearchKey() < b->GetSearchKey();
        });
        // Without room for the index the kind searches as empty; the handlers stay listed.
        std::vector<IndexSlot>& slots = m_index[type];
        slots.clear();
        if (handlers.empty())
            continue;
        // The size doubles from 8 until it is at least twice the number of handlers: 4 handlers
        // get 8 slots, 5 get 16. The free half ends the probes.
        size_t size = 8;
        while (size < handlers.size() * 2)
            size *= 2;
        try {
            slots.assign(size, IndexSlot{0, nullptr});
        } catch (const std::bad_alloc&) {
            // One kind without an index is enough to keep m_added, so that HasHandler and
            // AddHandler still see the handlers recorded there.
            indexed = false;
            continue;
        }
        for (ZRScriptHandler* handler : handlers)
            IndexInsert(slots, handler->GetSearchKey(), handler);
    }
    // The kinds' own indexes hold every handler now.
    if (indexed) {
        std::vector<IndexSlot>().swap(m_added);
        m_addedCount = 0;
    }
}

ZRParseStatus ZRScriptHandlerList::AddConstant(ZRNameRef name, ZRValueRef value)
{
    return ZRScriptConstantListAdd(m_constants, name, value);
}

bool ZRScriptHandlerList::ListHandlers(ZRExecContext* context, bool includePrivate, bool withObject,
                                       ZRProperListRef* out) const
{
    (void)context;
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return false;
    bool first = true;
    // The arrays are in the order of their names' addresses, which differs from run to run: a
    // listing gives each kind's handlers in the order the script has them.
    std::vector<const ZRScriptHandler*> ordered;
    for (uint32_t type = 0; type < kZRScriptHandlerTypeCount; ++type) {
        try {
            // Sorts a copy, so m_handlers stays in key order.
            ordered.assign(m_handlers[type].begin(), m_handlers[type].end());
        } catch (const std::bad_alloc&) {
            return ZRErrorThrowOutOfMemory();
        }
        std::stable_sort(ordered.begin(), ordered.end(), [](const ZRScriptHandler* a, const ZRScriptHandler* b) {
            return a->GetFirstLine() < b->GetFirstLine();
        });
        for (const ZRScriptHandler* handler : ordered) {
            if (handler->IsPrivate() && !includePrivate)
                continue;
            ZRAutoRef<ZRStringRef> line;
            if (!ZRStringFormat(line.Out(), "%s%c %@ %d %d", handler->IsPrivate() ? "P" : "", kTypeLetters[type],
                                ZRNameGetString(handler->GetName()), int(handler->GetFirstLine()),
                                int(handler->GetLastLine())))
                return false;
            // The object's id goes on the first line actually listed; skipped private handlers do
            // not use it up.
            if (first && withObject && m_object != nullptr) {
                ZRAutoRef<ZRStringRef> id, named;
                if (!m_object->CopyLongId(id.Out()) || !ZRStringFormat(named.Out(), "%@ %@", line.Get(), id.Get()))
                    return false;
                line = std::move(named);
            }
            first = false;
            if (!ZRProperListPushElementOntoBack(list.Get(), line.Get()))
                return false;
        }
    }
    return ZRProperListCopyAndRelease(list.Take(), out);
}

bool ZRScriptHandlerList::ForEachConstant(bool (*callback)(void* user, const ZRScriptConstantInfo& constant),
                                          void* user) const
{
    for (const ZRScriptConstantInfo& constant : m_constants)
        if (!callback(user, constant))
            return false;
    return true;
}

// Stops at the first callback that returns false and passes that on. The callback must not add,
// sort or clear handlers, because the loop runs over the live arrays.
bool ZRScriptHandlerList::ForEachHandler(
    bool (*callback)(void* user, ZRScriptHandlerType type, ZRScriptHandler* handler, bool flag), void* user,
    bool flag) const
{
    for (uint32_t type = 0; type < kZRScriptHandlerTypeCount; ++type)
        for (ZRScriptHandler* handler : m_handlers[type])
            if (!callback(user, ZRScriptHandlerType(type + 1), handler, flag))
                return false;
    return true;
}
