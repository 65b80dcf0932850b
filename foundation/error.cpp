// Errors and the one pending error. A throw replaces whatever was pending; catching hands the
// pending reference to the caller. The out-of-memory error is made at start-up so that raising it
// needs no memory; before it exists, running out of memory ends the process.
#include "foundation/error.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "error_private.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"

// Builds error records, fills in their messages and holds the reference to the error in flight.
// The variadic functions gather key and value pairs into an information array; creation then runs
// through CreateError, where MakeMessage fills the template, and the throwing functions pass the
// result to ZRErrorThrow. Throwing returns false, so a bool function can raise and fail in one
// return statement. ZRErrorInitialize has to run first: it registers the error kind, fills the
// type slots below and makes the shared out-of-memory error. ZRErrorFinalize drops those
// references again.
ZRTypeInfoRef kZROutOfMemoryErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRGenericErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRUnboundTypeErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRUnimplementedErrorTypeInfo = nullptr;

namespace {

struct RuntimeErrorType {
    // Address of the global above that owns the type; start-up fills it and shutdown nulls it
    // through this pointer.
    ZRTypeInfoRef* m_slot;
    const char* m_name;
    const char* m_template;
};

// The placeholder keys must match the keys that the throw functions below pass: "type" for unbound
// types, "reason" for the other two. A misspelt key would only leave a gap in the message.
constexpr RuntimeErrorType kRuntimeErrorTypes[] = {
    {&kZROutOfMemoryErrorTypeInfo, "quorvane.lang.OutOfMemoryError", "out of memory"},
    {&kZRGenericErrorTypeInfo, "quorvane.lang.GenericError", "%{reason}"},
    {&kZRUnboundTypeErrorTypeInfo, "quorvane.lang.UnboundTypeError", "attempt to use unbound named type %{type}"},
    {&kZRUnimplementedErrorTypeInfo, "quorvane.lang.UnimplementedError", "%{reason}"},
};

// Owns one reference while an error is pending; null means none.
ZRErrorRef s_pending = nullptr;
ZRErrorRef s_outOfMemory = nullptr;

ZRErrorRecord* RecordOf(ZRErrorRef error)
{
    return static_cast<ZRErrorRecord*>(error);
}

// m_info may be null here, as may a level's target. Each level's successor is read before the
// level is deleted, since the link goes with it.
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

// Errors are equal when their types are; message, information and backtrace do not count. The
// common hash of 0 agrees with this.
bool ErrorIsEqual(ZRValueRef value, ZRValueRef other)
{
    return ZRValueIsEqualTo(static_cast<ZRErrorRecord*>(static_cast<ZRErrorRef>(value))->m_typeInfo,
                            static_cast<ZRErrorRecord*>(other)->m_typeInfo);
}

bool DescribeError(ZRValueRef value, ZRStringRef* out)
{
    // The local copy keeps *out untouched when copying fails.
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

// Appends the value stored under key (caseless) formatted with "%@"; a key without a value adds
// nothing.
bool AppendInfoValue(ZRStringRef message, ZRArrayRef info, const char16_t* key, uint32_t length)
{
    if (info == nullptr)
        return true;
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreateWithChars(key, length, name.Out()))
        return false;
    ZRValueRef value;
    // A missing key raises nothing; an error pending here is the one a new error will replace.
    if (!ZRArrayFetchValue(info, false, name.Get(), &value))
        return true;
    return ZRStringAppendFormat(message, "%@", value);
}

// Fills a template's "%{key}" placeholders from info. "%%" is one percent sign; any other "%" stays
// as it is; an unterminated placeholder leaves its key characters and ends the message.
bool MakeMessage(ZRStringRef messageTemplate, ZRArrayRef info, ZRStringRef* out)
{
    uint32_t length = ZRStringGetLength(messageTemplate);
    char16_t* chars;
    // The extra unit keeps the request above zero bytes for an empty template.
    if (!ZRMemoryAllocate(sizeof(char16_t) * (size_t(length) + 1), reinterpret_cast<void**>(&chars)))
        return false;
    ZRStringGetChars(messageTemplate, {0, length}, chars);
    ZRAutoRef<ZRStringRef> message;
    bool ok = ZRStringCreateMutable(0, message.Out());
    uint32_t i = 0;
    while (ok && i < length) {
        uint32_t run = i;
        while (run < length && chars[run] != u'%')
            ++run;
        // Text between placeholders is appended as one run, not unit by unit.
        if (run > i)
            ok = ZRStringAppendChars(message.Get(), chars + i, run - i);
        i = run;
        if (!ok || i == length)
            break;
        // chars[i] is '%'.
        if (i + 2 < length && chars[i + 1] == u'{') {
            // For "%{reason}" at i = 0, keyStart is 2 and close stops at 8, so the key has 6 units
            // and i moves on to 9, the end. For the unterminated "a%{b" close reaches the length,
            // and the message becomes "ab".
            uint32_t keyStart = i + 2, close = keyStart;
            while (close < length && chars[close] != u'}')
                ++close;
            if (close == length) {
                ok = ZRStringAppendChars(message.Get(), chars + keyStart, length - keyStart);
                break;
            }
            ok = AppendInfoValue(message.Get(), info, chars + keyStart, close - keyStart);
            i = close + 1;
        } else if (i + 1 < length && chars[i + 1] == u'%') {
            ok = ZRStringAppendChar(message.Get(), u'%');
            i += 2;
        } else {
            ok = ZRStringAppendChar(message.Get(), u'%');
            i += 1;
        }
    }
    // Freed before ok is tested, so success and failure both pass through here.
    ZRMemoryDeallocate(chars);
    if (!ok || !ZRStringCopyAndRelease(message.Get(), out))
        return false;
    (void)message.Take();  // the copy took over the reference
    return true;
}

// Creates the record with its message filled in; *out is set only on success. The backtrace is not
// set here, so it relies on ZRValueAllocate handing out a record with null fields.
bool CreateError(ZRTypeInfoRef type, ZRStringRef messageTemplate, ZRArrayRef info, ZRErrorRef* out)
{
    // A null template is a literal that could not be made.
    if (messageTemplate == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    ZRErrorRecord* error;
    if (!ZRValueAllocate(kZRValueTypeCodeError, &error))
        return false;
    ZRStringRef message;
    if (!MakeMessage(messageTemplate, info, &message)) {
        ZRValueRelease(error);
        return false;
    }
    // The record takes over the reference MakeMessage returned but retains type and info, which
    // stay the caller's as well. Since info is shared, a later change to a mutable array shows in
    // ZRErrorGetInfo but not in the finished message.
    error->m_typeInfo = ZRRetain(type);
    error->m_message = message;
    error->m_info = info != nullptr ? ZRRetain(info) : nullptr;
    *out = error;
    return true;
}

// Builds a mutable information array from pairs; a pair with a null value is skipped.
bool InfoFromPairs(va_list pairs, ZRArrayRef* out)
{
    ZRAutoRef<ZRArrayRef> info;
    if (!ZRArrayCreateMutable(info.Out()))
        return false;
    for (;;) {
        // The list must end with a null key, as in ("type", name, nullptr). A null value does not
        // end it: the pair has already been read in full, so the next read starts at a key.
        const char* key = va_arg(pairs, const char*);
        if (key == nullptr)
            break;
        ZRValueRef value = va_arg(pairs, ZRValueRef);
        if (value == nullptr)
            continue;
        ZRAutoRef<ZRNameRef> name;
        if (!ZRNameCreateWithNativeChars(key, uint32_t(std::strlen(key)), name.Out()) ||
            !ZRArrayStoreValue(info.Get(), true, name.Get(), value))
            return false;
    }
    *out = info.Take();
    return true;
}

bool CreateWithPairs(ZRErrorRef* out, ZRTypeInfoRef type, ZRStringRef messageTemplate, va_list pairs)
{
    ZRAutoRef<ZRArrayRef> info;
    if (!InfoFromPairs(pairs, info.Out()))
        return false;
    return CreateError(type, messageTemplate, info.Get(), out);
}

// Returns false whether or not the error could be made. If creation fails, nothing is thrown here
// and whatever the failing step left pending stands. After a throw the pending slot has its own
// reference, so the local one can go.
bool ThrowNew(ZRTypeInfoRef type, ZRStringRef messageTemplate, va_list pairs)
{
    ZRAutoRef<ZRErrorRef> error;
    if (CreateWithPairs(error.Out(), type, messageTemplate, pairs))
        ZRErrorThrow(error.Get());
    return false;
}

// Walks from level 0 and gives null past the end, which the getters turn into a null target or a 0
// row or column.
ZRErrorBacktraceLevel* LevelAt(ZRErrorRef error, uint32_t level)
{
    ZRErrorBacktraceLevel* node = RecordOf(error)->m_backtrace;
    for (uint32_t i = 0; node != nullptr && i < level; ++i)
        node = node->m_next;
    return node;
}

}  // namespace

bool ZRErrorCreate(ZRTypeInfoRef type, ZRArrayRef info, ZRErrorRef* out)
{
    return CreateError(type, ZRErrorTypeInfoGetMessage(type), info, out);
}

bool ZRErrorCreateS(ZRErrorRef* out, ZRTypeInfoRef type, ...)
{
    va_list pairs;
    va_start(pairs, type);
    bool ok = ZRErrorCreateV(out, type, pairs);
    va_end(pairs);
    return ok;
}

// Reads the pairs from the caller's list; starting and ending that list remain the caller's job.
bool ZRErrorCreateV(ZRErrorRef* out, ZRTypeInfoRef type, va_list pairs)
{
    return CreateWithPairs(out, type, ZRErrorTypeInfoGetMessage(type), pairs);
}

bool ZRErrorCreateWithMessage(ZRTypeInfoRef type, ZRStringRef message, ZRArrayRef info, ZRErrorRef* out)
{
    return CreateError(type, message, info, out);
}

bool ZRErrorCreateWithMessageS(ZRErrorRef* out, ZRTypeInfoRef type, ZRStringRef message, ...)
{
    va_list pairs;
    va_start(pairs, message);
    bool ok = ZRErrorCreateWithMessageV(out, type, message, pairs);
    va_end(pairs);
    return ok;
}

bool ZRErrorCreateWithMessageV(ZRErrorRef* out, ZRTypeInfoRef type, ZRStringRef message, va_list pairs)
{
    return CreateWithPairs(out, type, message, pairs);
}

bool ZRErrorCreateAndThrow(ZRTypeInfoRef type, ...)
{
    va_list pairs;
    va_start(pairs, type);
    ThrowNew(type, ZRErrorTypeInfoGetMessage(type), pairs);
    va_end(pairs);
    return false;
}

bool ZRErrorCreateAndThrowWithMessage(ZRTypeInfoRef type, ZRStringRef message, ...)
{
    va_list pairs;
    va_start(pairs, message);
    ThrowNew(type, message, pairs);
    va_end(pairs);
    return false;
}

bool ZRErrorThrowUnboundType(ZRTypeInfoRef namedType)
{
    return ZRErrorCreateAndThrow(kZRUnboundTypeErrorTypeInfo, "type", ZRNamedTypeInfoGetName(namedType), nullptr);
}

// The template is just "%{reason}", so the reason becomes the whole message. It is inserted as a
// value and not scanned again: a "%" in it stays as it is. A null reason is skipped as a pair and
// leaves the message empty.
bool ZRErrorThrowUnimplemented(ZRStringRef reason)
{
    return ZRErrorCreateAndThrow(kZRUnimplementedErrorTypeInfo, "reason", reason, nullptr);
}

bool ZRErrorThrowGeneric(ZRStringRef reason)
{
    return ZRErrorCreateAndThrow(kZRGenericErrorTypeInfo, "reason", reason, nullptr);
}

// Unlike the reason in ZRErrorThrowGeneric, this message is itself a template: "%{key}" is filled
// from the pairs and "%%" shrinks to "%". A null message raises the out-of-memory error.
bool ZRErrorThrowGenericWithMessage(ZRStringRef message, ...)
{
    va_list pairs;
    va_start(pairs, message);
    ThrowNew(kZRGenericErrorTypeInfo, message, pairs);
    va_end(pairs);
    return false;
}

ZRNameRef ZRErrorGetDomain(ZRErrorRef error)
{
    return ZRErrorTypeInfoGetDomain(RecordOf(error)->m_typeInfo);
}

bool ZRErrorUnwind(ZRErrorRef error, ZRValueRef target, uint32_t row, uint32_t column)
{
    // The out-of-memory error is one instance thrown again and again: levels kept on it would
    // show up in every later out-of-memory error and hold their targets to the end of the run.
    if (error == s_outOfMemory)
        return true;
    ZRErrorBacktraceLevel* level;
    if (!ZRMemoryNew(&level))
        return false;
    level->m_target = target != nullptr ? ZRValueRetain(target) : nullptr;
    level->m_row = row;
    level->m_column = column;
    // Appending at the tail keeps the levels in the order they were added, so level 0 is the place
    // recorded first.
    ZRErrorBacktraceLevel** tail = &RecordOf(error)->m_backtrace;
    while (*tail != nullptr)
        tail = &(*tail)->m_next;
    *tail = level;
    return true;
}

// Returns the record's own reference without retaining it, so it is good only while the error
// lives; null when the error was created without information.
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
    // Retaining first matters when the pending error is thrown again: with one reference the count
    // goes to 2 and back to 1, where releasing first would destroy the error before it was stored.
    ZRValueRetain(error);
    ZRValueRelease(std::exchange(s_pending, error));
    return false;
}

// No retain is needed, as the slot's reference moves to the caller, who must release it. With
// nothing pending, *out is untouched.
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

// Borrowed, unlike the result of ZRErrorCatch: the next throw, catch or reset may end its life.
ZRErrorRef ZRErrorPeek()
{
    return s_pending;
}

bool ZRErrorThrowOutOfMemory()
{
    // Also null again after ZRErrorFinalize.
    if (s_outOfMemory == nullptr) [[unlikely]]
        std::abort();
    return ZRErrorThrow(s_outOfMemory);
}

// The order counts: the kind is registered before an error is allocated, and the types exist
// before the out-of-memory error takes its type and message from them. A failure returns at once
// and leaves the slots already filled as they are.
bool ZRErrorInitialize()
{
    ZRValueRegisterKind(kZRValueTypeCodeError, &kErrorOps);
    ZRNameRef domain = ZRNAME("runtime");
    for (const RuntimeErrorType& row : kRuntimeErrorTypes) {
        ZRNameRef name = ZRNAME(row.m_name);
        ZRStringRef messageTemplate = ZRSTR(row.m_template);
        if (domain == nullptr || name == nullptr || messageTemplate == nullptr ||
            !ZRNamedErrorTypeInfoCreate(name, domain, messageTemplate, row.m_slot))
            return false;
    }
    ZRErrorRecord* outOfMemory;
    if (!ZRValueAllocate(kZRValueTypeCodeError, &outOfMemory))
        return false;
    outOfMemory->m_typeInfo = ZRRetain(kZROutOfMemoryErrorTypeInfo);
    // This template has no placeholders, so it serves as the message unchanged and MakeMessage is
    // not needed.
    outOfMemory->m_message = ZRRetain(ZRErrorTypeInfoGetMessage(kZROutOfMemoryErrorTypeInfo));
    s_outOfMemory = outOfMemory;
    return true;
}

// Slots are nulled as they are released, so a second call finds only nulls. An error still held
// elsewhere keeps its type through its own reference.
void ZRErrorFinalize()
{
    ZRErrorReset();
    ZRValueRelease(std::exchange(s_outOfMemory, nullptr));
    for (const RuntimeErrorType& row : kRuntimeErrorTypes)
        ZRValueRelease(std::exchange(*row.m_slot, nullptr));
}
