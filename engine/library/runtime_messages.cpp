// Message texts, dispatch and send. A message text is the script's own text, so its pieces are
// evaluated as expressions; when nobody handles a sent message it runs as a command line, in which
// every evaluated value is spliced in as a literal (a value never becomes code) and only the
// pieces that did not evaluate pass as written.
#include "library/runtime_messages.h"

#include <new>
#include <utility>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/message_path.h"
#include "exec/parameter.h"
#include "exec/script_error.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/value.h"
#include "objects/default_stack.h"
#include "objects/object.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/interpreter.h"

namespace {

constexpr ZRScriptErrorCode kErrorAbort = 240;
constexpr ZRScriptErrorCode kErrorSend = 529;
constexpr ZRScriptErrorCode kErrorSendTarget = 532;
constexpr ZRScriptErrorCode kErrorDispatch = 675;

bool IsWhiteSpace(char16_t unit)
{
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u'\v' || unit == u'\f';
}

// The context on the context stack while there is room, popped again on every path.
class ContextStackEntry {
public:
    explicit ContextStackEntry(ZRExecContext& ctxt)
        : m_pushed(ZRExecContextStackGetDepth() < kZRExecContextStackCapacity && ZRExecContextStackPush(&ctxt))
    {
    }
    ~ContextStackEntry()
    {
        if (m_pushed)
            ZRExecContextStackPop();
    }
    ContextStackEntry(const ContextStackEntry&) = delete;
    ContextStackEntry& operator=(const ContextStackEntry&) = delete;

private:
    bool m_pushed;
};

// A parsed message: its name, parameters and, per parameter, whether its piece evaluated. The
// first 64 flags need no allocation; a longer list keeps the rest in words of its own.
struct ParsedMessage {
    ZRAutoRef<ZRNameRef> name;
    ZRParameter* parameters = nullptr;
    uint64_t evaluated = 0;  // bit n for parameter n
    std::vector<uint64_t> moreEvaluated;  // bit n % 64 of word n / 64 - 1, from parameter 64 on
    ~ParsedMessage() { ZRParameterListDelete(parameters); }

    // False, with out-of-memory pending, when the flag cannot be kept.
    bool SetEvaluated(uint32_t index)
    {
        if (index < 64) {
            evaluated |= uint64_t(1) << index;
            return true;
        }
        const size_t word = index / 64 - 1;
        try {
            if (moreEvaluated.size() <= word)
                moreEvaluated.resize(word + 1);
        } catch (const std::bad_alloc&) {
            return ZRErrorThrowOutOfMemory();
        }
        moreEvaluated[word] |= uint64_t(1) << (index % 64);
        return true;
    }
    bool IsEvaluated(uint32_t index) const
    {
        if (index < 64)
            return (evaluated & (uint64_t(1) << index)) != 0;
        const size_t word = index / 64 - 1;
        return word < moreEvaluated.size() && (moreEvaluated[word] & (uint64_t(1) << (index % 64))) != 0;
    }
};

bool Parse(ZRExecContext& ctxt, ZRStringRef text, ParsedMessage& out)
{
    const uint32_t length = ZRStringGetLength(text);
    uint32_t nameEnd = 0;
    while (nameEnd < length && !IsWhiteSpace(ZRStringGetCharAtIndex(text, nameEnd)))
        nameEnd++;
    ZRAutoRef<ZRStringRef> nameText;
    if (!ZRStringCopySubstring(text, ZRRange{0, nameEnd}, nameText.Out()) ||
        !ZRNameCreate(nameText.Get(), out.name.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    if (nameEnd >= length)
        return true;

    ZRParameter** tail = &out.parameters;
    uint32_t index = 0;
    uint32_t start = nameEnd + 1;
    const uint32_t trips = ZRrecursionguardtrips;
    bool made = true;
    bool outOfStack = false;
    {
        // A piece that throws must not leave its text frozen in the list either.
        ZRErrorSuppression suppressed;
        for (;;) {
            uint32_t end = start;
            bool quoted = false;
            while (end < length) {
                char16_t unit = ZRStringGetCharAtIndex(text, end);
                if (unit == u'"')
                    quoted = !quoted;
                else if (unit == u',' && !quoted)
                    break;
                end++;
            }
            ZRAutoRef<ZRStringRef> piece;
            ZRParameter* parameter = new (std::nothrow) ZRParameter();
            if (parameter == nullptr || !ZRStringCopySubstring(text, ZRRange{start, end - start}, piece.Out())) {
                delete parameter;
                made = false;
                break;
            }
            *tail = parameter;
            tail = &parameter->m_next;
            ZRExecValue value;
            if (ctxt.EvalExpressionTextAsExecValue(piece.Get(), value)) {
                parameter->SetExecValue(value);
                if (!out.SetEvaluated(index)) {
                    made = false;
                    break;
                }
            } else if (ZRrecursionguardtrips != trips) {
                // Out of stack, not a text that is no expression: it must not pass as written.
                outOfStack = true;
                break;
            } else {
                ZRParameterSetValueRef(parameter, piece.Get());
            }
            ctxt.SetStatus(kZRExecStatusNormal);
            index++;
            if (end >= length)
                break;
            start = end + 1;
        }
    }
    if (outOfStack) {
        ZRexecerrors.AddAtPosition(kZRErrorRecursionLimit, 0, 0);
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    if (!made) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
    return made;
}

// The command line of an unhandled message: the name, then the parameters joined by commas, each
// evaluated value as a literal and each other piece as written.
bool CreateCommandLine(ZRExecContext& ctxt, const ParsedMessage& message, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> line;
    if (!ZRStringMutableCopy(ZRNameGetString(message.name.Get()), line.Out()))
        return false;
    uint32_t index = 0;
    for (ZRParameter* parameter = message.parameters; parameter != nullptr; parameter = parameter->m_next, index++) {
        if (!ZRStringAppendNativeChar(line.Get(), index == 0 ? ' ' : ','))
            return false;
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.ConvertToString(ZRParameterGetValueRef(parameter), text.Out())) {
            ctxt.SetStatus(kZRExecStatusNormal);
            continue;
        }
        if (!(message.IsEvaluated(index) ? ZRMessageAppendLiteral(line.Get(), text.Get())
                                         : ZRStringAppend(line.Get(), text.Get())))
            return false;
    }
    return ZRStringCopy(line.Get(), out);
}

}  // namespace

bool ZRRuntimeParseMessageText(ZRExecContext& ctxt, ZRStringRef text, ZRNameRef* outName,
                               ZRParameter** outParameters)
{
    ParsedMessage message;
    if (!Parse(ctxt, text, message))
        return false;
    *outName = message.name.Take();
    *outParameters = std::exchange(message.parameters, nullptr);
    return true;
}

ZRExecStatus ZRRuntimeDispatchMessage(ZRExecContext& ctxt, ZRScriptHandlerType kind, ZRNameRef message,
                                      ZRObject* target, ZRParameter* parameters)
{
    if (ZRscreen != nullptr && ZRscreen->AbortKeyPressed()) {
        ctxt.ThrowError(kErrorAbort);
        return kZRExecStatusError;
    }
    if (target == nullptr)
        target = ctxt.GetObject();
    if (target == nullptr)
        return kZRExecStatusNotHandled;
    const bool lockMessages = std::exchange(ZRlockmessages, false);
    ZRExecContext* activeContext = std::exchange(ZRactivecontext, &ctxt);
    ZRExecStatus status;
    {
        ContextStackEntry entry(ctxt);
        status = target->DispatchMessage(kind, message, parameters);
    }
    ZRactivecontext = activeContext;
    ZRlockmessages = lockMessages;
    if (status == kZRExecStatusError)
        ctxt.ThrowError(kErrorDispatch, message);
    return status;
}

void ZRRuntimeSendMessageText(ZRExecContext& ctxt, ZRStringRef text, ZRObject* target, bool send)
{
    // The pieces may run handlers, and one of them may delete the target.
    const ZRObjectHandle given(target);
    ParsedMessage message;
    if (!Parse(ctxt, text, message))
        return;
    if (target != nullptr && !given.IsValid()) {
        ctxt.ThrowError(kErrorSendTarget);
        return;
    }
    if (target == nullptr)
        target = ctxt.GetObject();
    if (target == nullptr) {
        ctxt.ThrowError(kErrorSend, message.name.Get());
        return;
    }
    const bool lockMessages = std::exchange(ZRlockmessages, false);
    ZRExecStatus status;
    {
        ContextStackEntry entry(ctxt);
        status = target->SendMessage(message.name.Get(), message.parameters, send, true, false);
        if (status == kZRExecStatusNotHandled) {
            ZRScriptHandler* handler = target->FindHandler(kZRScriptHandlerTypeCommand, message.name.Get());
            if (handler != nullptr && handler->IsPrivate()) {
                ctxt.ThrowError(kErrorSend, message.name.Get());
            } else {
                ZRAutoRef<ZRStringRef> line;
                if (!CreateCommandLine(ctxt, message, line.Out())) {
                    ZRErrorReset();
                    ctxt.SetStatus(kZRExecStatusError);
                } else {
                    // The line is a handler of the target while it runs: it cannot delete the
                    // target (or its owners) under itself.
                    target->BeginHandler();
                    const uint16_t errorsBefore = ZRexecerrors.GetCount();
                    const ZRExecStatus done = target->Do(line.Get(), nullptr, false);
                    target->EndHandler();
                    // A line that does not parse fails without recording why; say so, as "do" does.
                    // A line that fails while it runs has reported inside its wrapper handler, so
                    // the send adds its own line to lead the trace back here.
                    if (done != kZRExecStatusNormal && ZRexecerrors.GetCount() == errorsBefore)
                        ctxt.ThrowError(kZRScriptErrorDoParse, line.Get());
                    else if (done != kZRExecStatusNormal)
                        ctxt.ThrowError(kErrorSend, message.name.Get());
                }
            }
        } else if (status == kZRExecStatusError) {
            ctxt.ThrowError(kErrorSend, message.name.Get());
        }
    }
    ZRlockmessages = lockMessages;
}
