// Variable references: parsing their keys, resolving them to containers, and stores through them.
#include "exec/var_ref.h"

#include <new>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/parent_script.h"
#include "exec/script_handler.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

// A sequence array: not empty, keyed exactly 1 to its count.
bool IsSequence(ZRArrayRef array)
{
    // Finding each index from 1 to the count proves there are no other keys, as the count is then
    // used up. Keys 1, 2, 3 pass, while 1, 2, 4 fail at index 3.
    const uint32_t count = ZRArrayGetCount(array);
    if (count == 0)
        return false;
    ZRValueRef element;
    for (uint32_t i = 1; i <= count; ++i)
        if (!ZRArrayFetchValueAtIndex(array, int32_t(i), &element))
            return false;
    return true;
}

// Appends one key that is not a sequence. False with error 620 raised.
bool AddKey(ZRExecContext& ctxt, ZRContainer& out, ZRValueRef value)
{
    // A value that is already a name is added without conversion. On failure the low-level error
    // is reset first, so that the script error takes its place.
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeName)
        return out.AddKey(static_cast<ZRNameRef>(value)) || (ZRErrorReset(), ctxt.ThrowError(kZRScriptErrorKeyInvalid));
    ZRAutoRef<ZRNameRef> name;
    if (!ctxt.ConvertToName(value, name.Out()) || !out.AddKey(name.Get()))
        return ctxt.ThrowError(kZRScriptErrorKeyInvalid);
    return true;
}

// A non-empty array as a key value: a sequence, or error 620.
bool IsSequenceKey(ZRExecContext& ctxt, ZRValueRef value, bool* isSequence)
{
    *isSequence = ZRValueGetTypeCode(value) == kZRValueTypeCodeArray &&
                  ZRArrayGetCount(static_cast<ZRArrayRef>(value)) != 0;
    // An empty array is not treated as a sequence and passes through to AddKey as a single value.
    // ThrowError supplies the false for a non-empty array with other keys.
    return !*isSequence || IsSequence(static_cast<ZRArrayRef>(value)) || ctxt.ThrowError(kZRScriptErrorKeyInvalid);
}

// Appends the keys a key value stands for: nested sequences expand in order, walked with a stack
// of their arrays rather than by recursion, so that a key nested however deep cannot exhaust the
// machine stack. False with error 620 raised.
bool AddKeys(ZRExecContext& ctxt, ZRContainer& out, ZRValueRef value)
{
    bool isSequence;
    if (!IsSequenceKey(ctxt, value, &isSequence))
        return false;
    if (!isSequence)
        return AddKey(ctxt, out, value);
    struct Level {
        // Borrowed from the key value, which the caller must keep alive until the walk ends.
        ZRArrayRef array;
        // Index of the next element to visit, counted from 1 as in the array.
        uint32_t next;
    };
    std::vector<Level> levels;
    try {
        levels.push_back(Level{static_cast<ZRArrayRef>(value), 1});
        while (!levels.empty()) {
            // This reference dies when push_back reallocates the vector. That is why next is
            // advanced during the fetch, before a nested level is pushed, and level is not used
            // afterwards. A key holding "a" and then a nested sequence of "b" and "c" appends a,
            // b, c.
            Level& level = levels.back();
            if (level.next > ZRArrayGetCount(level.array)) {
                levels.pop_back();
                continue;
            }
            ZRValueRef element;
            // The fetch result needs no test, because IsSequenceKey has already found every index
            // up to the count.
            ZRArrayFetchValueAtIndex(level.array, int32_t(level.next++), &element);
            if (!IsSequenceKey(ctxt, element, &isSequence))
                return false;
            if (isSequence)
                levels.push_back(Level{static_cast<ZRArrayRef>(element), 1});
            else if (!AddKey(ctxt, out, element))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return ctxt.ThrowError(kZRScriptErrorKeyInvalid);
    }
    return true;
}

}  // namespace

// --- Variable references.

ZRVarRef::~ZRVarRef()
{
    // The reference owns its key expressions. A single key sits in m_key with no block of its own,
    // so the array is freed only when there are two or more.
    for (uint32_t i = 0; i < m_keyCount; ++i)
        delete KeyAt(i);
    if (m_keyCount > 1)
        ZRMemoryDeallocate(m_keys);
}

// Ownership of the key passes in even on failure: it is deleted here when the limit is reached or
// memory runs out, so the caller must not delete it again.
bool ZRVarRef::AddKey(ZRExpression* key)
{
    if (m_keyCount == kZRMaxVarRefKeys) {
        delete key;
        return false;
    }
    m_shape = kShapeOther;
    if (m_keyCount == 0) {
        m_key = key;
    } else {
        void* block;
        // The first key needs no allocation, the second allocates room for two, and later ones
        // grow the block by one. If growing fails, the old block and m_keyCount stay valid for the
        // destructor.
        const bool ok = m_keyCount == 1 ? ZRMemoryAllocate(sizeof(ZRExpression*) * 2, &block)
                                        : ZRMemoryReallocate(m_keys, sizeof(ZRExpression*) * (m_keyCount + 1), &block);
        if (!ok) {
            delete key;
            return false;
        }
        auto* keys = static_cast<ZRExpression**>(block);
        // The key held inline moves into slot 0 before m_keys takes over the block.
        if (m_keyCount == 1)
            keys[0] = m_key;
        keys[m_keyCount] = key;
        m_keys = keys;
    }
    ++m_keyCount;
    return true;
}

// When the context runs as a behavior use, the variable comes from that use by index instead of
// from the reference itself. A missing copy puts the context in error, and callers receive null.
ZRVariable* ZRVarRef::BehaviorVariable(ZRExecContext& ctxt) const
{
    ZRParentScriptUse* use = ctxt.GetBehaviorUse();
    if (use == nullptr)
        return GetVariable();
    ZRVariable* copy = use->GetVariable(m_index);
    if (copy == nullptr) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
    return copy;
}

// With an owner, the parameter is looked up by index at each call in the running handler, so it
// follows the current invocation. Otherwise the stored container is used.
ZRContainer* ZRVarRef::ParameterContainer() const
{
    return m_owner != nullptr ? m_owner->GetRunningParameter(m_index, true) : m_parameter;
}

bool ZRVarRef::EvalContainer(ZRExecContext& ctxt, ZRContainer& out)
{
    return Resolve(ctxt, out, nullptr);
}

// Builds the container in two steps: the base, then this reference's keys appended to its path. A
// parameter's container may already carry a path, so if p stands for a[x], then p[y] resolves to
// a[x][y]. On false, out may hold only some of the keys and must not be used.
bool ZRVarRef::Resolve(ZRExecContext& ctxt, ZRContainer& out, ZRKeyText* soleKey)
{
    if (m_isParameter) {
        ZRContainer* parameter = ParameterContainer();
        if (parameter == nullptr || !out.CopyFrom(*parameter)) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return false;
        }
    } else {
        out.SetVariable(GetVariable(ctxt));
    }
    if (out.GetVariable() == nullptr) {
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    // A key that is the container's only one may stay text for the caller's lookup.
    if (soleKey != nullptr && (m_keyCount != 1 || out.GetPath().m_count != 0))
        soleKey = nullptr;
    for (uint32_t i = 0; i < m_keyCount; ++i) {
        ZRNameRef name;
        // The cheaper evaluation to a name or text is tried first, and when it declines, the key
        // is evaluated as a general value below. A sole key that comes back as text is not added
        // to out, so the caller has to look it up through soleKey.
        if (soleKey != nullptr ? KeyAt(i)->EvalKeyText(ctxt, *soleKey, &name) : KeyAt(i)->EvalKeyName(ctxt, &name)) {
            if (soleKey != nullptr && soleKey->m_isText)
                return true;
            if (name == nullptr)
                return ctxt.ThrowError(kZRScriptErrorKeyInvalid);
            ZRAutoRef<ZRNameRef> heldName(name);
            if (!AddKeys(ctxt, out, name))
                return false;
            continue;
        }
        ZRValueRef value;
        if (!ctxt.EvalExprAsValue(KeyAt(i), kZRScriptErrorKeyInvalid, &value))
            return false;
        // Must outlive AddKeys, which walks nested arrays borrowed from this value.
        ZRAutoRef<ZRValueRef> held(value);
        if (!AddKeys(ctxt, out, value))
            return false;
    }
    return true;
}

void ZRVarRef::EvalResolving(ZRExecContext& ctxt, ZRExecValue& out)
{
    if (ZRVariable* variable = DirectVariable(ctxt)) {
        variable->CopyExecValue(out);
        return;
    }
    if (m_isParameter && m_keyCount == 0) {
        // A parameter read whole, without a container copied for it.
        ZRContainer* parameter = ParameterContainer();
        // A parameter with no variable behind it falls through to Resolve, which sets the error
        // status.
        if (parameter != nullptr && parameter->GetVariable() != nullptr) {
            if (!parameter->EvalExecValue(ctxt, out))
                ctxt.SetStatus(kZRExecStatusError);
            return;
        }
    }
    ZRContainer container;
    ZRKeyText key;
    // Resolve's outcome is tested before m_isText. When the key is text, the container has only
    // the variable and no path, so the lookup goes straight to the variable.
    if (!Resolve(ctxt, container, &key))
        ctxt.SetStatus(kZRExecStatusError);
    else if (key.m_isText)
        container.GetVariable()->CopyExecValueAtKeyText(ctxt, key.m_chars, key.m_length, out);
    else if (!container.EvalExecValue(ctxt, out))
        ctxt.SetStatus(kZRExecStatusError);
}

bool ZRVarRef::Set(ZRExecContext& ctxt, ZRValueRef value, ZRPutMode mode)
{
    if (ZRVariable* variable = DirectVariable(ctxt))
        return variable->PutValue(ctxt, value, mode);
    ZRContainer container;
    return EvalContainer(ctxt, container) && container.Set(ctxt, value, mode);
}

// The value is consumed here: a failed resolve releases it, and otherwise it is handed on to the
// store.
bool ZRVarRef::SetExecValueResolving(ZRExecContext& ctxt, ZRExecValue& value, ZRPutMode mode)
{
    if (ZRVariable* variable = DirectVariable(ctxt))
        return variable->SetExecValue(ctxt, value, mode);
    ZRContainer container;
    ZRKeyText key;
    // Only a plain put into may leave its key as text, since PutExecValueAtKeyText takes no mode.
    // Other modes pass null, which forces the full path.
    if (!Resolve(ctxt, container, mode == kZRPutInto ? &key : nullptr)) {
        ZRExecValueRelease(value);
        return false;
    }
    if (key.m_isText)
        return container.GetVariable()->PutExecValueAtKeyText(ctxt, value, key.m_chars, key.m_length);
    return container.SetExecValue(ctxt, value, mode);
}

bool ZRVarRef::ReplaceRange(ZRExecContext& ctxt, ZRValueRef value, ZRRange range)
{
    ZRContainer container;
    // Resolving without a sole key puts every key into the path, which the variable needs to find
    // the element whose range changes.
    return EvalContainer(ctxt, container) &&
           container.GetVariable()->ReplaceRange(ctxt, value, range, container.GetPath());
}

bool ZRVarRef::DeleteRange(ZRExecContext& ctxt, ZRRange range)
{
    ZRContainer container;
    return EvalContainer(ctxt, container) && container.GetVariable()->DeleteRange(ctxt, range, container.GetPath());
}

bool ZRVarRef::Remove(ZRExecContext& ctxt)
{
    ZRContainer container;
    // The container removes the element that its path leads to, so nothing is removed when a key
    // fails to resolve.
    return EvalContainer(ctxt, container) && container.Remove(ctxt);
}
