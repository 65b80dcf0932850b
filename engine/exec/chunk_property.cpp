// Properties of what a chunk names: the object it resolves to reads and writes them through its
// property table, or through its custom property sets. The chunk's text terms, when it has any,
// name a range of text, whose properties belong to fields and buttons.
#include <variant>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/property_access.h"
#include "exec/script_error.h"
#include "foundation/name.h"
#include "foundation/value.h"
#include "objects/keyed_object_target.h"
#include "objects/object.h"
#include "objects/property_table.h"
#include "syntax/property_code.h"

namespace {

constexpr ZRScriptErrorCode kErrorTextOfNoText = 65;

// The object the chunk names, when it names a whole object; false with the context at error
// (code recorded for a text chunk).
bool WholeObject(ZRChunk& chunk, ZRExecContext& ctxt, ZRScriptErrorCode textCode, ZRObject** object, uint32_t* part)
{
    if (!chunk.GetObject(ctxt, object, part, true))
        return false;
    if (chunk.HasTextChunkTerms()) {
        ctxt.ThrowError(textCode);
        return false;
    }
    return true;
}

// The row answering a property of a range of an object's text: only fields and buttons have text
// with properties (65 otherwise); a line chunk asks the paragraph rows first, any other chunk the
// text rows first, then the other kind. Null, with missingCode raised, when no row answers or the
// row cannot do what is asked.
const ZRPropertyInfo* TextRangeRow(ZRChunk& chunk, ZRExecContext& ctxt, ZRObject* object, uint32_t code, ZRNameRef key,
                                   bool effective, bool forSet, ZRScriptErrorCode missingCode)
{
    const ZRObjectType type = object->GetType();
    if (type != kZRObjectTypeField && type != kZRObjectTypeButton) {
        ctxt.ThrowError(kErrorTextOfNoText);
        return nullptr;
    }
    const bool keyed = key != nullptr && !ZRNameIsEmpty(key);
    const ZRPropertyChunkScope first = chunk.IsLineChunk() ? kZRPropertyChunkScopeParagraph : kZRPropertyChunkScopeText;
    const ZRPropertyChunkScope second =
        first == kZRPropertyChunkScopeParagraph ? kZRPropertyChunkScopeText : kZRPropertyChunkScopeParagraph;
    const ZRPropertyTable* table = object->GetPropertyTable();
    const ZRPropertyInfo* row = ZRPropertyTableLookup(table, ZRPropertyCode(code), effective, keyed, first);
    if (row == nullptr)
        row = ZRPropertyTableLookup(table, ZRPropertyCode(code), effective, keyed, second);
    if (row == nullptr || (forSet ? std::holds_alternative<std::monostate>(row->setter)
                                  : std::holds_alternative<std::monostate>(row->getter))) {
        ctxt.ThrowError(missingCode);
        return nullptr;
    }
    return row;
}

// The set and the property of a custom reference.
void CustomNames(ZRObject* object, ZRNameRef name, ZRNameRef key, ZRNameRef* set, ZRNameRef* property)
{
    bool keyed = key != nullptr && !ZRNameIsEmpty(key);
    *set = keyed ? name : object->GetCurrentPropertySetName();
    *property = keyed ? key : name;
}

}  // namespace

bool ZRChunk::GetProperty(ZRExecContext& ctxt, uint32_t code, ZRNameRef key, bool effective, ZRExecValue& out)
{
    ZRObject* object;
    uint32_t part;
    if (HasTextChunkTerms()) {
        if (!GetObject(ctxt, &object, &part, true))
            return false;
        const ZRPropertyInfo* row =
            TextRangeRow(*this, ctxt, object, code, key, effective, false, kZRScriptErrorPropertyCannotGet);
        return row != nullptr && ZRExecFetchProperty(ctxt, *row, ZRKeyedObjectTarget(object, part, key), out);
    }
    if (!WholeObject(*this, ctxt, kZRScriptErrorPropertyCannotGet, &object, &part))
        return false;
    if (object->GetProperty(ctxt, part, ZRPropertyCode(code), key, effective, out))
        return true;
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

bool ZRChunk::SetProperty(ZRExecContext& ctxt, uint32_t code, ZRNameRef key, bool effective, ZRExecValue& value)
{
    ZRObject* object;
    uint32_t part;
    if (HasTextChunkTerms()) {
        const ZRPropertyInfo* row =
            GetObject(ctxt, &object, &part, true)
                ? TextRangeRow(*this, ctxt, object, code, key, effective, true, kZRScriptErrorPropertyCannotSet)
                : nullptr;
        if (row == nullptr) {
            ZRExecValueRelease(value);
            return false;
        }
        if (!ZRExecStoreProperty(ctxt, *row, ZRKeyedObjectTarget(object, part, key), value) || ctxt.HasError())
            return ctxt.SetStatus(kZRExecStatusError), false;
        object->MarkPropertyChanged(code);
        return true;
    }
    if (!WholeObject(*this, ctxt, kZRScriptErrorPropertyCannotSet, &object, &part)) {
        ZRExecValueRelease(value);
        return false;
    }
    if (object->SetProperty(ctxt, part, ZRPropertyCode(code), key, effective, value) && !ctxt.HasError())
        return true;
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

bool ZRChunk::GetCustomProperty(ZRExecContext& ctxt, ZRNameRef name, ZRNameRef key, ZRExecValue& out)
{
    ZRObject* object;
    uint32_t part;
    if (!WholeObject(*this, ctxt, kZRScriptErrorPropertyCannotGet, &object, &part))
        return false;
    ZRNameRef set, property;
    CustomNames(object, name, key, &set, &property);
    return object->GetCustomProperty(ctxt, set, property, out);
}

bool ZRChunk::SetCustomProperty(ZRExecContext& ctxt, ZRNameRef name, ZRNameRef key, ZRExecValue& value)
{
    ZRObject* object;
    uint32_t part;
    if (!WholeObject(*this, ctxt, kZRScriptErrorPropertyCannotSet, &object, &part)) {
        ZRExecValueRelease(value);
        return false;
    }
    ZRNameRef set, property;
    CustomNames(object, name, key, &set, &property);
    return object->SetCustomProperty(ctxt, set, property, value);
}
