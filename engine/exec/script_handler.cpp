// A handler's record: its declarations (formals, locals, constants), its body, and the listings
// over them. Parsing is in script_handler_parse.cpp.
#include "exec/script_handler.h"

#include <new>
#include <unordered_map>
#include <utility>

#include "exec/handler_list.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "syntax/expression.h"
#include "syntax/statement.h"

namespace {

// A new proper list of the names that name(entry) gives for each entry.
template <typename Entries, typename Name>
bool CopyNames(const Entries& entries, Name name, ZRProperListRef* out)
{
    // Owns the list while it is filled, so a failed push releases it; Take then hands it to the
    // call that makes the final copy.
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return false;
    for (const auto& entry : entries)
        if (!ZRProperListPushElementOntoBack(list.Get(), name(entry)))
            return false;
    return ZRProperListCopyAndRelease(list.Take(), out);
}


}  // namespace

// Finds declarations by name without a scan. Slots hold the position plus one, so that 0 can mean
// "none": the formal at position 2 is stored as 3. Locals and formals have separate slots, because
// one name may be declared as both.
struct ZRScriptHandlerNameIndex {
    std::unordered_map<uintptr_t, ZRScriptHandlerNameSlots> slots;

    // The first local and the first formal of a name are the ones found.
    void Add(ZRNameRef name, uint32_t index, bool isParameter)
    {
        // Names differing only in case share a key, which matches the caseless comparison of the
        // scans.
        ZRScriptHandlerNameSlots& entry = slots[ZRNameGetCaselessSearchKey(name)];
        uint32_t& slot = isParameter ? entry.formal : entry.local;
        if (slot == 0)
            slot = index + 1;
    }
};

ZRScriptHandler::ZRScriptHandler(ZRScriptHandlerType type, bool isPrivate) : m_isPrivate(isPrivate), m_type(type) {}

ZRScriptHandler::~ZRScriptHandler()
{
    // The index goes first, so that DropLocalsAfter finds none and does not update entries that
    // are about to be deleted.
    delete std::exchange(m_nameIndex, nullptr);
    ZRStatementListDelete(m_statements);
    for (ZRScriptHandlerParameterInfo& parameter : m_parameters)
        ZRValueRelease(parameter.name);
    DropLocalsAfter(0);
    DropConstantsAfter(0);
    delete m_itReference;
    ZRValueRelease(m_name);
}

// A local hides a formal of the same name, by index and by scan alike. On false the index is
// meaningless: the indexed path leaves 0 - 1, wrapped round, in it.
bool ZRScriptHandler::FindDeclared(ZRNameRef name, uint32_t* index, bool* isParameter) const
{
    if (const ZRScriptHandlerNameSlots* slots = LookUpIndexed(name)) {
        *isParameter = slots->local == 0;
        *index = (*isParameter ? slots->formal : slots->local) - 1;
        // An entry alone does not prove a declaration, since DropLocalsAfter empties the local
        // slot but leaves the entry in the map.
        return slots->local != 0 || slots->formal != 0;
    }
    for (uint32_t local = 0; local < m_locals.size(); ++local)
        if (ZRNameIsEqualToCaseless(m_locals[local].name, name)) {
            *index = local;
            *isParameter = false;
            return true;
        }
    *isParameter = true;
    return FindFormal(name, index);
}

bool ZRScriptHandler::FindFormal(ZRNameRef name, uint32_t* index) const
{
    if (const ZRScriptHandlerNameSlots* slots = LookUpIndexed(name)) {
        *index = slots->formal - 1;
        return slots->formal != 0;
    }
    for (uint32_t formal = 0; formal < m_parameters.size(); ++formal)
        if (ZRNameIsEqualToCaseless(m_parameters[formal].name, name)) {
            *index = formal;
            return true;
        }
    return false;
}

// Null means there is no index and the caller must scan; a name the index lacks gives kNone
// instead, so the caller can answer "not found" without scanning. The pointer leads into the index
// and must not be kept past a later declaration, which may delete the index.
const ZRScriptHandlerNameSlots* ZRScriptHandler::LookUpIndexed(ZRNameRef name) const
{
    if (m_nameIndex == nullptr) {
        if (m_locals.size() + m_parameters.size() < kIndexedFrom)
            return nullptr;
        // Made once the handler has this many declarations; without memory for it the scan serves.
        auto* index = new (std::nothrow) ZRScriptHandlerNameIndex;
        if (index == nullptr)
            return nullptr;
        try {
            // Both loops run upwards because Add keeps the first position it is given for a name.
            for (uint32_t formal = 0; formal < m_parameters.size(); ++formal)
                index->Add(m_parameters[formal].name, formal, true);
            for (uint32_t local = 0; local < m_locals.size(); ++local)
                index->Add(m_locals[local].name, local, false);
        } catch (const std::bad_alloc&) {
            delete index;
            return nullptr;
        }
        // Stored only once complete: a half-filled index would report declared names as missing.
        m_nameIndex = index;
    }
    static constexpr ZRScriptHandlerNameSlots kNone{};
    const auto entry = m_nameIndex->slots.find(ZRNameGetCaselessSearchKey(name));
    return entry != m_nameIndex->slots.end() ? &entry->second : &kNone;
}

// Must follow each declaration added while an index exists, because lookups then trust the index
// alone and no longer scan.
void ZRScriptHandler::IndexDeclared(ZRNameRef name, uint32_t index, bool isParameter) const
{
    if (m_nameIndex == nullptr)
        return;
    try {
        m_nameIndex->Add(name, index, isParameter);
    } catch (const std::bad_alloc&) {
        // The scan serves until the next lookup makes the index again.
        delete std::exchange(m_nameIndex, nullptr);
    }
}

void ZRScriptHandler::SetName(ZRNameRef name)
{
    ZRNameRef old = m_name;
    // The new name is retained before the old one is released, so setting the name the handler
    // already has is harmless.
    m_name = ZRRetain(name);
    m_searchKey = ZRNameGetCaselessSearchKey(name);
    ZRValueRelease(old);
}

// The handler takes the statement over; its destructor deletes the whole chain from m_statements.
void ZRScriptHandler::AppendStatement(ZRStatement* statement)
{
    if (m_lastStatement == nullptr)
        m_statements = statement;
    else
        m_lastStatement->m_next = statement;
    m_lastStatement = statement;
}

void ZRScriptHandler::DropConstantsAfter(uint32_t count)
{
    for (size_t index = count; index < m_constants.size(); ++index) {
        ZRValueRelease(m_constants[index].name);
        ZRValueRelease(m_constants[index].value);
    }
    m_constants.resize(count);
}

// Keeps the first count locals and releases the rest. count must not exceed the current size, or
// resize would add empty entries.
void ZRScriptHandler::DropLocalsAfter(uint32_t count)
{
    for (size_t index = count; index < m_locals.size(); ++index) {
        // An entry names the first local of its name, so no earlier one takes the place.
        if (m_nameIndex != nullptr) {
            const auto entry = m_nameIndex->slots.find(ZRNameGetCaselessSearchKey(m_locals[index].name));
            // Slots are one-based, so the local at position 4 owns the entry only if the slot
            // holds 5; a later duplicate leaves the first one's slot alone.
            if (entry != m_nameIndex->slots.end() && entry->second.local == index + 1)
                entry->second.local = 0;
        }
        // Released after the lookup above, which still needs the name for its key.
        ZRValueRelease(m_locals[index].name);
        ZRValueRelease(m_locals[index].initialValue);
    }
    m_locals.resize(count);
}

// False means either a formal of that name exists already, with no error thrown here, or memory
// ran out, with one thrown.
bool ZRScriptHandler::AddParameter(ZRNameRef name, uint8_t flags)
{
    uint32_t found;
    if (FindFormal(name, &found))
        return false;
    try {
        m_parameters.push_back(ZRScriptHandlerParameterInfo{ZRRetain(name), flags});
    } catch (const std::bad_alloc&) {
        // The name was retained while building the argument, before push_back could fail, so that
        // reference is given back here.
        ZRValueRelease(name);
        return ZRErrorThrowOutOfMemory();
    }
    if ((flags & kZRScriptParameterByReference) != 0)
        ++m_byReferenceFormals;
    IndexDeclared(name, uint32_t(m_parameters.size() - 1), true);
    return true;
}

ZRParseStatus ZRScriptConstantListAdd(std::vector<ZRScriptConstantInfo>& constants, ZRNameRef name,
                                      ZRValueRef value)
{
    try {
        // The empty entry makes room first; names and values are retained only once nothing more
        // can fail, which leaves nothing to undo.
        constants.push_back(ZRScriptConstantInfo{nullptr, nullptr});
    } catch (const std::bad_alloc&) {
        ZRErrorThrowOutOfMemory();
        return kZRParseError;
    }
    constants.back() = ZRScriptConstantInfo{ZRRetain(name), ZRRetain(value)};
    return kZRParseNormal;
}

ZRParseStatus ZRScriptHandler::AddConstant(ZRNameRef name, ZRValueRef value)
{
    // The mark has to be made before the constant is added, or the count it records would include
    // that constant and a later drop would keep it.
    if (!NoteLateDeclaration())
        return kZRParseError;
    return ZRScriptConstantListAdd(m_constants, name, value);
}

// Records how many locals and constants there were before the first declaration made at the
// current call depth. Later ones at that depth find the mark and add none; with no call active,
// declarations are permanent and need no mark.
bool ZRScriptHandler::NoteLateDeclaration()
{
    if (m_activeCalls == 0 || (!m_lateDeclarations.empty() && m_lateDeclarations.back().depth == m_activeCalls))
        return true;
    try {
        m_lateDeclarations.push_back(
            LateDeclarations{m_activeCalls, uint32_t(m_locals.size()), uint32_t(m_constants.size())});
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

// Undoes the newest mark: if it recorded 3 locals and 2 constants, everything declared after those
// goes. A mark must exist, since back() on an empty vector is undefined.
void ZRScriptHandler::DropLateDeclarations()
{
    const LateDeclarations late = m_lateDeclarations.back();
    m_lateDeclarations.pop_back();
    DropLocalsAfter(late.locals);
    DropConstantsAfter(late.constants);
}

bool ZRScriptHandler::CopyParameterNames(ZRProperListRef* out) const
{
    return CopyNames(m_parameters, [](const ZRScriptHandlerParameterInfo& p) { return p.name; }, out);
}

// Names come in declaration order, and include locals declared during a call until they are
// dropped.
bool ZRScriptHandler::CopyLocalNames(ZRProperListRef* out) const
{
    return CopyNames(m_locals, [](const ZRScriptHandlerLocalInfo& l) { return l.name; }, out);
}

bool ZRScriptHandler::CopyConstantNames(ZRProperListRef* out) const
{
    return CopyNames(m_constants, [](const ZRScriptConstantInfo& c) { return c.name; }, out);
}

