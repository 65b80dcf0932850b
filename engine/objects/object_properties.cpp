// Property access on objects: the lookup of a row in the object's table chain and the hand-over
// to the execution core's typed fetch and store, plus the typed readers and writers engine code
// uses. A missing row or accessor is recorded at line 0, column 0, since no statement of the
// script stands behind the request here; the context's status is left for the caller to set.
#include <variant>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/property_access.h"
#include "foundation/name.h"
#include "foundation/value.h"
#include "objects/object.h"
#include "objects/property_table.h"

namespace {

// The row for a request on object, or null (after recording code) when there is none or it lacks
// the accessor.
template <typename Accessor>
const ZRPropertyInfo* FindRow(ZRObject* object, ZRPropertyCode code, bool effective, bool keyed,
                              Accessor ZRPropertyInfo::*accessor, ZRScriptErrorCode missingCode)
{
    // The accessor is passed as a pointer to member, so reads and writes share this one lookup and
    // differ only in the field tested and the error recorded.
    const ZRPropertyInfo* row =
        ZRPropertyTableLookup(object->GetPropertyTable(), code, effective, keyed, kZRPropertyChunkScopeObject);
    // A row whose accessor holds monostate exists but does not support the request. Setting a
    // property that has only a getter therefore ends like setting an unknown one, with missingCode
    // recorded and null returned.
    if (row == nullptr || std::holds_alternative<std::monostate>(row->*accessor)) {
        ZRexecerrors.AddAtPosition(missingCode, 0, 0);
        return nullptr;
    }
    return row;
}

// A null name and an empty name both mean that no key was given.
bool IsKey(ZRNameRef key)
{
    return key != nullptr && !ZRNameIsEmpty(key);
}

// Reads into a local value and converts it to type to; a failed read fails the context too.
bool ReadAs(ZRObject* object, ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
            ZRExecValueType to, void* out)
{
    // The out pointer is untyped, so the caller must pass storage that matches the type tag in to;
    // the compiler cannot check the pairing.
    ZRExecValue value;
    if (!object->GetProperty(context, partId, code, nullptr, effective, value)) {
        // GetProperty can fail on a missing row without touching the status, so it is set here and
        // callers may test either the result or the context. Nothing has been written to out at
        // this point.
        context.SetStatus(kZRExecStatusError);
        return false;
    }
    // Most reads give the wanted type already; only the others need the conversion.
    switch (value.m_type == to ? to : kZRExecValueTypeNone) {
    // The switch sees the wanted type only when the value already has it, and None otherwise.
    // Asking for a bool and getting a string, for example, goes to the default branch and is
    // converted there.
    case kZRExecValueTypeBool:
        *static_cast<bool*>(out) = value.m_bool;
        return true;
    case kZRExecValueTypeInt:
        *static_cast<int32_t*>(out) = value.m_int;
        return true;
    case kZRExecValueTypeUInt:
        *static_cast<uint32_t*>(out) = value.m_uint;
        return true;
    // Also taken by matching types without a case of their own, such as doubles, points and
    // references, so those go through ConvertExecValue even when no change of type is needed.
    default:
        return context.ConvertExecValue(value, to, out);
    }
}

// Writes value (consumed); a failed write leaves the context at error.
bool Write(ZRObject* object, ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
           ZRExecValue& value)
{
    // SetProperty takes over the value on success and on failure alike, so it must not be released
    // or used again here.
    if (object->SetProperty(context, partId, code, nullptr, effective, value))
        return true;
    context.SetStatus(kZRExecStatusError);
    return false;
}

bool WriteReference(ZRObject* object, ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                    ZRValueRef reference)
{
    ZRExecValue value;
    // The write consumes one reference. Retaining first gives it one of its own, and the caller's
    // reference stays the caller's.
    ZRExecValueSetWithValueRef(value, ZRValueRetain(reference));
    return Write(object, context, partId, code, effective, value);
}

}  // namespace

const ZRPropertyTable* ZRObject::GetPropertyTable() const
{
    return &kZRObjectPropertyTable;
}

bool ZRObject::GetProperty(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, ZRNameRef key,
                           bool effective, ZRExecValue& out)
{
    // Decided once and used both for the row lookup and for the target below, so a keyed row is
    // never paired with a missing key. An empty key name reaches the target as null.
    bool keyed = IsKey(key);
    const ZRPropertyInfo* row =
        FindRow(this, code, effective, keyed, &ZRPropertyInfo::getter, kZRScriptErrorPropertyCannotGet);
    if (row == nullptr)
        return false;
    // From here the outcome, including any error, is that of the typed fetch through the row's
    // getter.
    return ZRExecFetchProperty(context, *row, ZRKeyedObjectTarget(this, partId, keyed ? key : nullptr), out);
}

bool ZRObject::SetProperty(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, ZRNameRef key,
                           bool effective, ZRExecValue& value)
{
    bool keyed = IsKey(key);
    const ZRPropertyInfo* row =
        FindRow(this, code, effective, keyed, &ZRPropertyInfo::setter, kZRScriptErrorPropertyCannotSet);
    if (row == nullptr) {
        // No store will take the value on this path, so it is released here. This keeps the rule
        // that SetProperty consumes its value whatever the result.
        ZRExecValueRelease(value);
        return false;
    }
    return ZRExecStoreProperty(context, *row, ZRKeyedObjectTarget(this, partId, keyed ? key : nullptr), value);
}

// Like the typed readers after it, this fixes the type tag that goes with its out pointer and
// leaves the work to ReadAs. On false the context is at error, and the result should not be used.
bool ZRObject::GetBooleanProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                              bool* out)
{
    return ReadAs(this, context, partId, code, effective, kZRExecValueTypeBool, out);
}

bool ZRObject::GetIntegerProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                              int32_t* out)
{
    return ReadAs(this, context, partId, code, effective, kZRExecValueTypeInt, out);
}

bool ZRObject::GetUnsignedProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                               uint32_t* out)
{
    return ReadAs(this, context, partId, code, effective, kZRExecValueTypeUInt, out);
}

bool ZRObject::GetDoubleProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                             double* out)
{
    return ReadAs(this, context, partId, code, effective, kZRExecValueTypeDouble, out);
}

bool ZRObject::GetNumberProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                             ZRNumberRef* out)
{
    return ReadAs(this, context, partId, code, effective, kZRExecValueTypeNumberRef, out);
}

// As with the other readers of references, the value is handed over by ConvertExecValue and not
// copied out of the local value directly.
bool ZRObject::GetStringProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                             ZRStringRef* out)
{
    return ReadAs(this, context, partId, code, effective, kZRExecValueTypeStringRef, out);
}

bool ZRObject::GetArrayProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                            ZRArrayRef* out)
{
    return ReadAs(this, context, partId, code, effective, kZRExecValueTypeArrayRef, out);
}

bool ZRObject::GetValueProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                            ZRValueRef* out)
{
    return ReadAs(this, context, partId, code, effective, kZRExecValueTypeValueRef, out);
}

bool ZRObject::GetPointProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                            ZRPoint* out)
{
    return ReadAs(this, context, partId, code, effective, kZRExecValueTypePoint, out);
}

// The writers of plain values box them in a local ZRExecValue, which Write then consumes; there is
// no reference to balance.
bool ZRObject::SetBooleanProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                              bool value)
{
    ZRExecValue boxed;
    ZRExecValueSetBool(boxed, value);
    return Write(this, context, partId, code, effective, boxed);
}

bool ZRObject::SetIntegerProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                              int32_t value)
{
    ZRExecValue boxed;
    ZRExecValueSetInt(boxed, value);
    return Write(this, context, partId, code, effective, boxed);
}

bool ZRObject::SetUnsignedProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                               uint32_t value)
{
    ZRExecValue boxed;
    ZRExecValueSetUInt(boxed, value);
    return Write(this, context, partId, code, effective, boxed);
}

// The writers of references go through WriteReference, which retains, so the caller still owns
// value afterwards and releases it as usual.
bool ZRObject::SetStringProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                             ZRStringRef value)
{
    return WriteReference(this, context, partId, code, effective, value);
}

bool ZRObject::SetValueProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                            ZRValueRef value)
{
    return WriteReference(this, context, partId, code, effective, value);
}

bool ZRObject::SetDataProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                           ZRDataRef value)
{
    return WriteReference(this, context, partId, code, effective, value);
}

bool ZRObject::SetPointProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective,
                            ZRPoint value)
{
    ZRExecValue boxed;
    boxed.m_point = value;
    // Payload and tag are set by hand here, and both are needed, because the reader of an exec
    // value picks the member by m_type.
    boxed.m_type = kZRExecValueTypePoint;
    return Write(this, context, partId, code, effective, boxed);
}
