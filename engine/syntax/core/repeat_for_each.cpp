// "repeat for each": the container is evaluated once, then each element, key, byte or text chunk
// of it is stored into the loop variable before a pass of the body. Elements of an array keyed by
// one run of consecutive integers come in key order; other arrays in their own order. Text chunks
// are stepped through the context, so a delimiter changed in the body applies from the next one.
#include <algorithm>
#include <climits>
#include <memory>

#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/chunk_iterator.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "syntax/control_structures.h"

namespace {

constexpr ZRScriptErrorCode kErrorRepeatContainer = 489;
constexpr ZRScriptErrorCode kErrorRepeatVariable = 496;

// Units of the units table that iterate other than by text chunks.
constexpr uint32_t kUnitByte = 1;
constexpr uint32_t kUnitElement = 22;
constexpr uint32_t kUnitKey = 23;

// The text chunk kind (a chunk term code) a unit iterates by: characters for every unit that
// names no text chunk of its own.
uint32_t ChunkKindOfUnit(uint32_t unit)
{
    switch (unit) {
    case 3:  // codepoint
        return 69;
    case 4:  // codeunit
        return 70;
    case 9:  // item
        return 64;
    case 10:  // line
        return 61;
    case 11:  // paragraph
        return 62;
    case 14:  // token
        return 67;
    case 15:  // sentence
        return 63;
    case 16:  // word, segment
        return 65;
    case 17:  // trueword
        return 66;
    default:
        return 68;
    }
}

// The integer a key is when it is written exactly as that integer: only such a key is found by
// its index ("+2", " 2", "02" or an empty key read as integers but are not).
bool IndexOfKey(ZRNameRef key, int32_t* out)
{
    uint32_t length = 0;
    const char* text = ZRStringGetNativeCharPtrAndLength(ZRNameGetString(key), &length);
    if (text == nullptr || length == 0 || length > 11)
        return false;
    const bool negative = text[0] == '-';
    uint32_t at = negative ? 1 : 0;
    if (at == length || (text[at] == '0' && length > 1))
        return false;
    int64_t magnitude = 0;
    for (; at < length; ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        magnitude = magnitude * 10 + (text[at] - '0');
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    *out = int32_t(value);
    return true;
}

// The smallest key when every key is an index and they form one run as long as the element count.
bool ConsecutiveIntegerKeys(ZRArrayRef array, int32_t* first)
{
    int32_t smallest = INT32_MAX, largest = INT32_MIN;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef element;
    while (ZRArrayIterate(array, &iterator, &key, &element)) {
        int32_t index;
        if (!IndexOfKey(key, &index))
            return false;
        smallest = std::min(smallest, index);
        largest = std::max(largest, index);
    }
    if (int64_t(largest) - smallest + 1 != int64_t(ZRArrayGetCount(array)))
        return false;
    *first = smallest;
    return true;
}

}  // namespace

void ZRRepeatStatement::ExecForEach(ZRExecContext& ctxt)
{
    ZRValueRef value = nullptr;
    if (!ctxt.EvalExprAsValueWithRetry(m_main, m_line, m_column, kErrorRepeatContainer, &value))
        return;
    ZRAutoRef<ZRValueRef> container(value);
    switch (m_unit) {
    case kUnitElement:
    case kUnitKey:
        ExecForEachElement(ctxt, container.Get());
        break;
    case kUnitByte:
        ExecForEachByte(ctxt, container.Get());
        break;
    default:
        ExecForEachChunk(ctxt, container.Get());
        break;
    }
}

bool ZRRepeatStatement::StoreLoopValue(ZRExecContext& ctxt, ZRValueRef value)
{
    m_variable->ClearUnsetMarker(ctxt);
    if (m_variable->Set(ctxt, value, kZRPutInto))
        return true;
    ctxt.SetLineAndColumn(m_line, m_column);
    ctxt.ThrowError(kErrorRepeatVariable);
    return false;
}

void ZRRepeatStatement::ExecForEachElement(ZRExecContext& ctxt, ZRValueRef container)
{
    ZRAutoRef<ZRArrayRef> array;
    if (!ctxt.ConvertToArray(container, array.Out(), false)) {
        ctxt.ThrowError(kErrorRepeatContainer);
        return;
    }
    ZRExecStatus done = kZRExecStatusNormal;
    int32_t index = 0;
    if (m_unit == kUnitElement && ConsecutiveIntegerKeys(array.Get(), &index)) {
        for (ZRValueRef element; ZRArrayFetchValueAtIndex(array.Get(), index, &element); ++index) {
            if (!StoreLoopValue(ctxt, element))
                return;
            if (!RunPass(ctxt, &done) || index == INT32_MAX)
                break;
        }
    } else {
        uintptr_t iterator = 0;
        ZRNameRef key;
        ZRValueRef element;
        while (ZRArrayIterate(array.Get(), &iterator, &key, &element)) {
            if (!StoreLoopValue(ctxt, m_unit == kUnitKey ? ZRValueRef(key) : element))
                return;
            if (!RunPass(ctxt, &done))
                break;
        }
    }
    ctxt.SetStatus(done);
}

void ZRRepeatStatement::ExecForEachByte(ZRExecContext& ctxt, ZRValueRef container)
{
    ZRAutoRef<ZRDataRef> data;
    if (!ctxt.ConvertToData(container, data.Out())) {
        ctxt.ThrowError(kErrorRepeatContainer);
        return;
    }
    ZRExecStatus done = kZRExecStatusNormal;
    ZRAutoRef<ZRDataRef> byte;
    uint32_t length = ZRDataGetLength(data.Get());
    for (uint32_t offset = 0; offset < length; ++offset) {
        if (!ZRDataCreateWithBytes(ZRDataGetBytePtr(data.Get()) + offset, 1, byte.Out())) {
            ZRErrorReset();
            ctxt.ThrowError(kErrorRepeatVariable);
            return;
        }
        if (!StoreLoopValue(ctxt, byte.Get()))
            return;
        if (!RunPass(ctxt, &done))
            break;
    }
    // The variable ends on the last byte even when the body changed it.
    if (byte.Get() != nullptr && done == kZRExecStatusNormal && !StoreLoopValue(ctxt, byte.Get()))
        return;
    ctxt.SetStatus(done);
}

void ZRRepeatStatement::ExecForEachChunk(ZRExecContext& ctxt, ZRValueRef container)
{
    ZRAutoRef<ZRStringRef> text;
    ZRTextChunkIterator* iterator = nullptr;
    if (!ctxt.ConvertToString(container, text.Out()) ||
        !ctxt.CreateTextChunkIterator(text.Get(), ChunkKindOfUnit(m_unit), &iterator)) {
        ctxt.ThrowError(kErrorRepeatContainer);
        return;
    }
    std::unique_ptr<ZRTextChunkIterator> owned(iterator);
    ZRExecStatus done = kZRExecStatusNormal;
    ZRAutoRef<ZRStringRef> chunk;
    bool any = false;
    while (ctxt.StepTextChunkIterator(iterator)) {
        any = true;
        if (!ZRStringCopySubstring(text.Get(), iterator->GetChunk(), chunk.Out())) {
            ZRErrorReset();
            ctxt.ThrowError(kErrorRepeatVariable);
            return;
        }
        if (!StoreLoopValue(ctxt, chunk.Get()))
            return;
        if (!RunPass(ctxt, &done))
            break;
    }
    // No chunk at all empties the variable; otherwise it ends on the last chunk, whatever the body
    // put into it.
    if (!StoreLoopValue(ctxt, any ? ZRValueRef(chunk.Get()) : ZRValueRef(kZREmptyString)))
        return;
    ctxt.SetStatus(done);
}
