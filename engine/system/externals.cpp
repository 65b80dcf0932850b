// The registry of external libraries and the per-stack lists of their handlers.
#include "system/externals.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "exec/error_list.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_search.h"
#include "foundation/value.h"
#include "objects/stack.h"
#include "runtime/engine.h"

namespace {

// Every external made during the run, newest first; each keeps its library open until close.
ZRExternal* s_externals = nullptr;

// Whether a relative name climbs out of the folder it is taken against.
bool ClimbsOut(ZRStringRef name)
{
    // Each pass takes one slash-separated part and compares it with "..", so "a/../b" climbs out
    // and "..x" does not. After the last part start becomes length + 1, which ends the loop.
    uint32_t length = ZRStringGetLength(name), start = 0;
    while (start <= length) {
        uint32_t end = start;
        while (end < length && ZRStringGetCharAtIndex(name, end) != '/')
            ++end;
        if (end - start == 2 && ZRStringGetCharAtIndex(name, start) == '.' &&
            ZRStringGetCharAtIndex(name, start + 1) == '.')
            return true;
        start = end + 1;
    }
    return false;
}

bool HasFolder(ZRStringRef name)
{
    uint32_t index;
    return ZRStringFirstIndexOfChar(name, '/', 0, kZRStringOptionExact, &index);
}

// Opens folder/name; nothing stays pending when it cannot.
ZRSLibraryRef OpenIn(ZRStringRef folder, ZRStringRef name)
{
    ZRAutoRef<ZRStringRef> path;
    ZRSLibraryRef library = nullptr;
    // A null or empty folder means the name is opened as it stands. A library returned from here
    // is a reference the caller must release.
    bool opened = folder != nullptr && !ZRStringIsEmpty(folder) ? ZRStringFormat(path.Out(), "%@/%@", folder, name) &&
                                                                      ZRSLibraryCreateWithPath(path.Get(), &library)
                                                                : ZRSLibraryCreateWithPath(name, &library);
    ZRErrorReset();
    return opened ? library : nullptr;
}

// An absolute name is opened as given. A relative one is looked for under the engine's folder
// first, then beside the stack file, but the second place takes bare names only: "sub/x" can be
// found under the engine's folder and not under the stack's.
ZRSLibraryRef OpenLibrary(ZRStringRef name, ZRStringRef stackFolder)
{
    if (ZRStringIsEmpty(name))
        return nullptr;
    if (ZRStringGetCharAtIndex(name, 0) == '/')
        return OpenIn(nullptr, name);
    // A name from a stack is not a way out of the folders it may name.
    if (ClimbsOut(name))
        return nullptr;
    if (ZRenginefolder != nullptr)
        if (ZRSLibraryRef library = OpenIn(ZRenginefolder, name))
            return library;
    if (stackFolder != nullptr && !HasFolder(name))
        return OpenIn(stackFolder, name);
    return nullptr;
}

// The stack file's folder, or null for a stack without a file.
bool CopyStackFolder(ZRStack* stack, ZRStringRef* out)
{
    *out = nullptr;
    ZRStringRef file = stack != nullptr ? stack->GetFileName() : nullptr;
    if (file == nullptr)
        return true;
    uint32_t end = ZRStringGetLength(file);
    while (end > 0 && ZRStringGetCharAtIndex(file, end - 1) != '/')
        --end;
    // Here end counts the characters up to and including the last slash. "/a/b" gives 3 and the
    // folder "/a"; "/b" gives 1, where the slash is the whole folder and must be kept; "b" gives 0
    // and leaves out null, which still counts as success.
    if (end <= 1)
        return end == 1 ? ZRStringCopySubstring(file, ZRRange{0, 1}, out) : true;
    return ZRStringCopySubstring(file, ZRRange{0, end - 1}, out);
}

// Joins the handlers of several externals into one lookup. Load appends an external and has
// AddHandler file its names in m_records, sorted by caseless key; Handle finds a record and passes
// the call to the external at the record's index. The indexes stay valid because externals are
// removed only all together, in Clear.
class HandlerList final : public ZRExternalHandlerList {
public:
    explicit HandlerList(ZRStringRef stackFolder) : m_stackFolder(stackFolder) {}
    ~HandlerList() override { Clear(); }

    bool Load(ZRStringRef name) override
    {
        // This takes one use of the external, so the failure paths below must give it back. A
        // library loaded twice is stored twice, and Clear then releases it twice.
        ZRExternal* external = ZRExternalLoad(name, m_stackFolder.Get());
        if (external == nullptr)
            return false;
        // More externals than the records' index can name could not be told apart.
        if (m_externals.size() > UINT16_MAX) {
            ZRExternalRelease(external);
            return false;
        }
        // AddHandler reads m_adding while the external lists itself, so it must hold the index
        // that push_back will give the external afterwards.
        m_adding = uint32_t(m_externals.size());
        external->ListHandlers(AddHandler, this);
        try {
            m_externals.push_back(external);
        } catch (const std::bad_alloc&) {
            // The new records point at an index that was not filled, so they have to go again,
            // each with its reference to the name.
            std::erase_if(m_records, [&](const Record& record) {
                bool added = record.external == m_adding;
                if (added)
                    ZRValueRelease(record.name);
                return added;
            });
            ZRExternalRelease(external);
            return false;
        }
        return true;
    }

    bool IsEmpty() const override { return m_records.empty(); }

    ZRExecStatus Handle(ZRObject* object, ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters) override
    {
        size_t position;
        // The lookup goes by name alone. When the external that owns the name does not take this
        // kind, no other external is asked.
        if (!Find(message, &position))
            return kZRExecStatusNotHandled;
        const Record& record = m_records[position];
        return m_externals[record.external]->Handle(object, kind, record.handler, parameters);
    }

    bool ListExternals(ZRStringRef* out) override
    {
        std::vector<const char*> names;
        for (ZRExternal* external : m_externals)
            names.push_back(external->GetName());
        return Join(names, out);
    }

    bool ListHandlers(ZRScriptHandlerType kind, ZRStringRef* out) override
    {
        std::string joined;
        for (const Record& record : m_records) {
            if (m_externals[record.external]->GetHandlerType(record.handler) != kind)
                continue;
            if (!joined.empty())
                joined += '\n';
            joined += record.text;
        }
        return ZRStringCreateWithNativeChars(joined.data(), uint32_t(joined.size()), out);
    }

private:
    struct Record {
        ZRNameRef name;
        uintptr_t key;
        uint16_t external;
        uint16_t handler;
        std::string text;  // the name as the library gave it
    };

    static bool Join(const std::vector<const char*>& names, ZRStringRef* out)
    {
        std::string joined;
        for (const char* name : names) {
            if (!joined.empty())
                joined += '\n';
            joined += name != nullptr ? name : "";
        }
        return ZRStringCreateWithNativeChars(joined.data(), uint32_t(joined.size()), out);
    }

    // The first external to claim a name (in any letter case) keeps it.
    static bool AddHandler(void* context, ZRScriptHandlerType, const char* name, uint32_t index)
    {
        auto* list = static_cast<HandlerList*>(context);
        // True asks the external to go on, so an entry that cannot be used is skipped and the rest
        // still get listed; false, below, stops the listing when memory runs out.
        if (name == nullptr || index > UINT16_MAX)
            return true;
        ZRNameRef handlerName;
        if (!ZRNameCreateWithNativeChars(name, uint32_t(std::strlen(name)), &handlerName)) {
            ZRErrorReset();
            return true;
        }
        size_t position;
        if (list->Find(handlerName, &position)) {
            ZRValueRelease(handlerName);
            return true;
        }
        try {
            list->m_records.insert(list->m_records.begin() + ptrdiff_t(position),
                                   Record{handlerName, ZRNameGetCaselessSearchKey(handlerName),
                                          uint16_t(list->m_adding), uint16_t(index), std::string(name)});
        } catch (const std::bad_alloc&) {
            ZRValueRelease(handlerName);
            return false;
        }
        return true;
    }

    // Binary search by caseless key: true with the record's position, else false with the
    // position where it would go.
    bool Find(ZRNameRef name, size_t* position) const
    {
        // With keys 10, 20, 30 a search for 25 looks at 20, moves lower to 2, looks at 30, moves
        // upper to 2 and reports false with position 2, between 20 and 30.
        uintptr_t key = ZRNameGetCaselessSearchKey(name);
        size_t lower = 0, upper = m_records.size();
        while (lower < upper) {
            size_t middle = lower + (upper - lower) / 2;
            if (key == m_records[middle].key) {
                *position = middle;
                return true;
            }
            if (key < m_records[middle].key)
                upper = middle;
            else
                lower = middle + 1;
        }
        *position = lower;
        return false;
    }

    void Clear()
    {
        for (ZRExternal* external : m_externals)
            ZRExternalRelease(external);
        m_externals.clear();
        for (Record& record : m_records)
            ZRValueRelease(record.name);
        m_records.clear();
    }

    ZRAutoRef<ZRStringRef> m_stackFolder;
    std::vector<ZRExternal*> m_externals;
    std::vector<Record> m_records;
    uint32_t m_adding = 0;
};

}  // namespace

ZRExternal::~ZRExternal()
{
    ZRValueRelease(m_library);
}

// The library is opened before the registry is searched, because equality of the opened libraries,
// not of names, decides whether it is already known. A known external drops the new reference; a
// new one takes it over and releases it in its destructor. The caller gets one use, to be returned
// through ZRExternalRelease.
ZRExternal* ZRExternalLoad(ZRStringRef name, ZRStringRef stackFolder)
{
    ZRSLibraryRef library = OpenLibrary(name, stackFolder);
    if (library == nullptr)
        return nullptr;
    ZRExternal* external = s_externals;
    while (external != nullptr && !ZRValueIsEqualTo(external->m_library, library))
        external = external->m_next;
    if (external != nullptr) {
        ZRValueRelease(library);
    } else {
        external = ZRExternalV1Create(library);
        if (external == nullptr)
            external = ZRExternalV0Create(library);
        if (external == nullptr) {
            ZRValueRelease(library);
            return nullptr;
        }
        // Registered even if Prepare fails: the next load then finds it with m_prepared false and
        // gives up without running Prepare again.
        external->m_next = s_externals;
        s_externals = external;
        external->m_prepared = external->Prepare();
    }
    // An external that could not describe itself is never initialised nor asked for handlers.
    if (!external->m_prepared)
        return nullptr;
    // Initialize runs when the count leaves zero and Finalize when it returns there, so a library
    // used again later is initialised again. After a failure the count is still zero and the next
    // load retries.
    if (external->m_useCount == 0 && !external->Initialize())
        return nullptr;
    ++external->m_useCount;
    return external;
}

void ZRExternalRelease(ZRExternal* external)
{
    if (external == nullptr || external->m_useCount == 0)
        return;
    if (--external->m_useCount == 0)
        external->Finalize();
}

void ZRExternalUnloadAll()
{
    // Use counts are not looked at. Handler lists keep bare pointers to these objects, so the
    // lists must be destroyed before this runs.
    while (ZRExternal* external = s_externals) {
        s_externals = external->m_next;
        delete external;
    }
    ZRExternalV1ReleaseResultVariable();
}

ZRExternal* ZRExternalFind(ZRSLibraryRef library)
{
    for (ZRExternal* external = s_externals; external != nullptr; external = external->m_next)
        if (ZRValueIsEqualTo(external->GetLibrary(), library))
            return external;
    return nullptr;
}

ZRExternalHandlerList* ZRExternalHandlerListCreate(ZRStack* owner)
{
    ZRStringRef folder;
    if (!CopyStackFolder(owner, &folder)) {
        ZRErrorReset();
        folder = nullptr;
    }
    // The list takes over the folder reference; it is released here only if there is no list to
    // hold it. A folder that could not be copied just means that the stack's folder is not
    // searched.
    HandlerList* list = new (std::nothrow) HandlerList(folder);
    if (list == nullptr)
        ZRValueRelease(folder);
    return list;
}

void ZRExternalThrowError(ZRScriptErrorCode code, ZRValueRef hint)
{
    ZRExecContext context;
    context.ThrowError(code, hint);
}
