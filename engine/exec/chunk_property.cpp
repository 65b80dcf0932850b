// Properties of what a chunk names: the object it resolves to reads and writes them through its
// property table, or through its custom property sets. The chunk's text terms, when it has any,
// name a range of text, whose properties belong to fields and buttons: the rows of text or
// paragraph scope receive the range.
#include <memory>
#include <utility>
#include <variant>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/property_access.h"
#include "exec/script_error.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/value.h"
#include "objects/keyed_object_target.h"
#include "objects/object.h"
#include "objects/property_table.h"
#include "syntax/property_code.h"

namespace {

constexpr ZRScriptErrorCode kErrorTextOfNoText = 65;
constexpr ZRScriptErrorCode kErrorNoObject = 77;
constexpr ZRScriptErrorCode kErrorCustomOfText = 90;

bool IsKey(ZRNameRef key)
{
    return key != nullptr && !ZRNameIsEmpty(key);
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
    const ZRPropertyChunkScope first = chunk.IsLineChunk() ? kZRPropertyChunkScopeParagraph : kZRPropertyChunkScopeText;
    const ZRPropertyChunkScope second =
        first == kZRPropertyChunkScopeParagraph ? kZRPropertyChunkScopeText : kZRPropertyChunkScopeParagraph;
    const ZRPropertyTable* table = object->GetPropertyTable();
    const ZRPropertyInfo* row = ZRPropertyTableLookup(table, ZRPropertyCode(code), effective, IsKey(key), first);
    if (row == nullptr)
        row = ZRPropertyTableLookup(table, ZRPropertyCode(code), effective, IsKey(key), second);
    if (row == nullptr || (forSet ? std::holds_alternative<std::monostate>(row->setter)
                                  : std::holds_alternative<std::monostate>(row->getter))) {
        ctxt.ThrowError(missingCode);
        return nullptr;
    }
    return row;
}

// The range a chunk marked, as the text rows receive it.
ZRTextRangeTarget RangeTarget(const ZRObjectChunkTarget& chunk, ZRNameRef key)
{
    ZRTextRangeTarget target(chunk.object.GetObject(), chunk.object.part, IsKey(key) ? key : nullptr);
    target.kind = chunk.kind;
    target.start = chunk.text.start;
    target.finish = chunk.text.finish;
    // The range is one of the text, also for a byte chunk; without text the rows have the range
    // alone.
    ZRValueRef text = chunk.text.text;
    target.text = text != nullptr && ZRValueGetTypeCode(text) == kZRValueTypeCodeString ? static_cast<ZRStringRef>(text)
                                                                                         : nullptr;
    target.added = chunk.text.added;
    return target;
}

// The set and the property of a custom reference.
void CustomNames(ZRObject* object, ZRNameRef name, ZRNameRef key, ZRNameRef* set, ZRNameRef* property)
{
    *set = IsKey(key) ? name : object->GetCurrentPropertySetName();
    *property = IsKey(key) ? key : name;
}

}  // namespace

bool ZRChunk::TextRangeProperty(ZRExecContext& ctxt, uint32_t code, ZRNameRef key, bool effective, bool forSet,
                                ZRExecValue& value)
{
    ZRObjectChunkTarget target;
    if (!GetObjectAndPart(ctxt, target.object, true))
        return false;
    ZRObject* object = target.object.GetObject();
    const ZRPropertyInfo* row =
        TextRangeRow(*this, ctxt, object, code, key, effective, forSet,
                     forSet ? kZRScriptErrorPropertyCannotSet : kZRScriptErrorPropertyCannotGet);
    // A setter's range beyond the text takes the delimiters that reach it; a getter's does not.
    if (row == nullptr || !MarkObjectText(ctxt, false, forSet, target))
        return false;
    const ZRTextRangeTarget range = RangeTarget(target, key);
    if (!forSet)
        return ZRExecFetchProperty(ctxt, *row, range, value) && !ctxt.HasError();
    if (!ZRExecStoreProperty(ctxt, *row, range, value) || ctxt.HasError())
        return ctxt.SetStatus(kZRExecStatusError), false;
    if (ZRObject* stored = target.object.GetObject())
        stored->MarkPropertyChanged(code);
    return true;
}

bool ZRChunk::GetProperty(ZRExecContext& ctxt, uint32_t code, ZRNameRef key, bool effective, ZRExecValue& out)
{
    if (HasTextChunkTerms())
        return TextRangeProperty(ctxt, code, key, effective, false, out);
    ZRObject* object;
    uint32_t part;
    if (!GetObject(ctxt, &object, &part, true))
        return false;
    if (object->GetProperty(ctxt, part, ZRPropertyCode(code), key, effective, out))
        return true;
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

bool ZRChunk::SetProperty(ZRExecContext& ctxt, uint32_t code, ZRNameRef key, bool effective, ZRExecValue& value)
{
    if (HasTextChunkTerms()) {
        const bool stored = TextRangeProperty(ctxt, code, key, effective, true, value);
        ZRExecValueRelease(value);
        return stored;
    }
    ZRObject* object;
    uint32_t part;
    if (!GetObject(ctxt, &object, &part, true)) {
        ZRExecValueRelease(value);
        return false;
    }
    if (object->SetProperty(ctxt, part, ZRPropertyCode(code), key, effective, value) && !ctxt.HasError()) {
        object->MarkPropertyChanged(code);
        return true;
    }
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

bool ZRChunk::CustomPropertyObject(ZRExecContext& ctxt, ZRObject** object)
{
    ZRObjectTarget target;
    ResolveObject(ctxt, target, true);
    if (target.GetObject() == nullptr || ctxt.HasError()) {
        if (!ctxt.HasError())
            ctxt.ThrowError(kErrorNoObject);
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    // A reference's text terms count as the chunk's own here.
    std::unique_ptr<ZRChunk> named(std::exchange(m_textSource, nullptr));
    if (HasTextChunkTerms() || (named != nullptr && named->HasTextChunkTerms()))
        return ctxt.ThrowError(kErrorCustomOfText);
    if (m_elements != nullptr) {
        // Custom properties take no key path into their values.
        ZRAutoRef<ZRProperListRef> path;
        if (!EvalElementPath(ctxt, path.Out()))
            return false;
        if (ZRProperListGetLength(path.Get()) != 0)
            return ctxt.SetStatus(kZRExecStatusError), false;
    }
    *object = target.GetObject();
    return true;
}

bool ZRChunk::GetCustomProperty(ZRExecContext& ctxt, ZRNameRef name, ZRNameRef key, ZRExecValue& out)
{
    ZRObject* object = nullptr;
    if (!CustomPropertyObject(ctxt, &object))
        return false;
    ZRNameRef set, property;
    CustomNames(object, name, key, &set, &property);
    return object->GetCustomProperty(ctxt, set, property, out);
}

bool ZRChunk::SetCustomProperty(ZRExecContext& ctxt, ZRNameRef name, ZRNameRef key, ZRExecValue& value)
{
    ZRObject* object = nullptr;
    if (!CustomPropertyObject(ctxt, &object)) {
        ZRExecValueRelease(value);
        return false;
    }
    ZRNameRef set, property;
    CustomNames(object, name, key, &set, &property);
    if (!object->SetCustomProperty(ctxt, set, property, value))
        return false;
    object->MarkPropertyChanged(kZRPropertyCustomProperty);
    return true;
}
