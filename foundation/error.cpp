// Errors and the one pending error. A throw replaces whatever was pending; catching hands the
// pending reference to the caller. The out-of-memory error is made at start-up so that raising it
// needs no memory; before it exists, running out of memory ends the process.
#include "foundation/error.h"

#include <cstdlib>
#include <utility>

#include "error_private.h"
#include "foundation/memory.h"
#include "foundation/value.h"

ZRTypeInfoRef kZROutOfMemoryErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRGenericErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRUnboundTypeErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRUnimplementedErrorTypeInfo = nullptr;

namespace {

ZRErrorRef s_pending = nullptr;
ZRErrorRef s_outOfMemory = nullptr;

ZRErrorRecord* RecordOf(ZRErrorRef error)
{
    return static_cast<ZRErrorRecord*>(error);
}

void DestroyError(ZRValueRef value)
{
    ZRErrorRecord* error = static_cast<ZRErrorRecord*>(static_cast<ZRErrorRef>(value));
    ZRValueRelease(error->m_typeInfo);
    ZRValueRelease(error->m_message);
    ZRValueRelease(error->m_info);
    for (ZRErrorBacktraceLevel* level = error->m_backtrace; level != nullptr;) {
        ZRErrorBacktraceLevel* next = level->m_next;
        ZRValueRelease(level->m_target);
        ZRMemoryDelete(level);
        level = next;
    }
}

bool ErrorIsEqual(ZRValueRef value, ZRValueRef other)
{
    return ZRValueIsEqualTo(static_cast<ZRErrorRecord*>(static_cast<ZRErrorRef>(value))->m_typeInfo,
                            static_cast<ZRErrorRecord*>(other)->m_typeInfo);
}

bool DescribeError(ZRValueRef value, ZRStringRef* out)
{
    ZRValueRef copy;
    if (!ZRValueCopy(static_cast<ZRErrorRecord*>(static_cast<ZRErrorRef>(value))->m_message, &copy))
        return false;
    *out = static_cast<ZRStringRef>(copy);
    return true;
}

constexpr ZRValueKindOps kErrorOps = {
    .destroy = DestroyError,
    .copy = nullptr,
    .isEqual = ErrorIsEqual,
    .hash = nullptr,  // the value core hashes every error as 0
    .copyDescription = DescribeError,
};

ZRErrorBacktraceLevel* LevelAt(ZRErrorRef error, uint32_t level)
{
    ZRErrorBacktraceLevel* node = RecordOf(error)->m_backtrace;
    for (uint32_t i = 0; node != nullptr && i < level; ++i)
        node = node->m_next;
    return node;
}

}  // namespace

bool ZRErrorUnwind(ZRErrorRef error, ZRValueRef target, uint32_t row, uint32_t column)
{
    ZRErrorBacktraceLevel* level;
    if (!ZRMemoryNew(&level))
        return false;
    level->m_target = target != nullptr ? ZRValueRetain(target) : nullptr;
    level->m_row = row;
    level->m_column = column;
    ZRErrorBacktraceLevel** tail = &RecordOf(error)->m_backtrace;
    while (*tail != nullptr)
        tail = &(*tail)->m_next;
    *tail = level;
    return true;
}

ZRArrayRef ZRErrorGetInfo(ZRErrorRef error)
{
    return RecordOf(error)->m_info;
}

ZRStringRef ZRErrorGetMessage(ZRErrorRef error)
{
    return RecordOf(error)->m_message;
}

uint32_t ZRErrorGetDepth(ZRErrorRef error)
{
    uint32_t depth = 0;
    for (ZRErrorBacktraceLevel* level = RecordOf(error)->m_backtrace; level != nullptr; level = level->m_next)
        ++depth;
    return depth;
}

ZRValueRef ZRErrorGetTargetAtLevel(ZRErrorRef error, uint32_t level)
{
    ZRErrorBacktraceLevel* node = LevelAt(error, level);
    return node != nullptr ? node->m_target : nullptr;
}

uint32_t ZRErrorGetRowAtLevel(ZRErrorRef error, uint32_t level)
{
    ZRErrorBacktraceLevel* node = LevelAt(error, level);
    return node != nullptr ? node->m_row : 0;
}

uint32_t ZRErrorGetColumnAtLevel(ZRErrorRef error, uint32_t level)
{
    ZRErrorBacktraceLevel* node = LevelAt(error, level);
    return node != nullptr ? node->m_column : 0;
}

bool ZRErrorThrow(ZRErrorRef error)
{
    ZRValueRetain(error);
    ZRValueRelease(std::exchange(s_pending, error));
    return false;
}

bool ZRErrorCatch(ZRErrorRef* out)
{
    if (s_pending == nullptr)
        return false;
    *out = std::exchange(s_pending, nullptr);
    return true;
}

void ZRErrorReset()
{
    ZRValueRelease(std::exchange(s_pending, nullptr));
}

bool ZRErrorIsPending()
{
    return s_pending != nullptr;
}

ZRErrorRef ZRErrorPeek()
{
    return s_pending;
}

bool ZRErrorThrowOutOfMemory()
{
    if (s_outOfMemory == nullptr) [[unlikely]]
        std::abort();
    return ZRErrorThrow(s_outOfMemory);
}

bool ZRErrorInitialize()
{
    ZRValueRegisterKind(kZRValueTypeCodeError, &kErrorOps);
    // TODO(issue 2): the four runtime error types and the out-of-memory error's type and message
    // come with named type infos and strings.
    ZRErrorRecord* outOfMemory;
    if (!ZRValueAllocate(kZRValueTypeCodeError, &outOfMemory))
        return false;
    s_outOfMemory = outOfMemory;
    return true;
}

void ZRErrorFinalize()
{
    ZRErrorReset();
    ZRValueRelease(std::exchange(s_outOfMemory, nullptr));
}
