// Compiling an object's script into its handler list, the handler flags a compiled script gives,
// running text as a handler of the object, and timed messages. A script that does not compile is
// marked and not compiled again until it changes, so its errors are reported once.
#include <optional>
#include <utility>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/handler_list.h"
#include "exec/message_path.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/object.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/message_parameters.h"
#include "runtime/ui_context.h"
#include "syntax/expression.h"
#include "syntax/parse_status.h"
#include "syntax/property_code.h"
#include "syntax/script_point.h"

namespace {

// A name counts for a flag when the list has a public message handler, or a "before" or "after"
// handler, of that name.
bool ListHandles(const ZRScriptHandlerList* list, ZRNameRef name)
{
    ZRScriptHandler* handler;
    if (list->FindHandler(kZRScriptHandlerTypeCommand, name, &handler) == kZRExecStatusNormal && !handler->IsPrivate())
        return true;
    return list->FindHandler(kZRScriptHandlerTypeBefore, name, &handler) == kZRExecStatusNormal ||
           list->FindHandler(kZRScriptHandlerTypeAfter, name, &handler) == kZRExecStatusNormal;
}

uint8_t HandlerFlagsOf(const ZRScriptHandlerList* list)
{
    struct Flag {
        ZRNameRef name;
        uint8_t bit;
    };
    const Flag flags[] = {
        {ZREngineName<"idle">(), kZRObjectHandlesIdle},
        {ZREngineName<"mouseWithin">(), kZRObjectHandlesMouseWithin},
        {ZREngineName<"mouseStillDown">(), kZRObjectHandlesMouseStillDown},
        {ZREngineName<"preOpenControl">(), kZRObjectHandlesPreOpenControl},
        {ZREngineName<"openControl">(), kZRObjectHandlesOpenControl},
        {ZREngineName<"closeControl">(), kZRObjectHandlesCloseControl},
        {ZREngineName<"resizeControl">(), kZRObjectHandlesResizeControl},
    };
    uint8_t result = 0;
    for (const Flag& flag : flags)
        if (ListHandles(list, flag.name))
            result |= flag.bit;
    return result;
}

void ScheduleIdle(ZRObject* object)
{
    if (ZRscreen != nullptr && !ZRscreen->DelayMessage(object, ZREngineName<"idle">(), ZRidlerate))
        ZRErrorReset();  // the idle messages stop; nothing else is lost
}

}  // namespace

void ZRObject::SetHandlerList(ZRScriptHandlerList* list)
{
    if (list == m_handlerList)
        return;
    delete m_handlerList;
    m_handlerList = list;
    ForgetPlainOnPath();
    m_handlerFlags = list != nullptr ? HandlerFlagsOf(list) : 0;
}

bool ZRObject::ParseScript(bool report, bool force)
{
    if (!force && (m_handlerFlags & kZRObjectScriptFailedToCompile) != 0)
        return false;
    if (!force && m_handlerList != nullptr)
        return true;
    if (m_script == nullptr || ZRStringIsEmpty(m_script) || !m_parent.IsValid()) {
        m_handlerFlags = 0;
        return true;
    }

    if (ZRscreen != nullptr)
        ZRscreen->CancelMessage(this, ZREngineName<"idle">(), nullptr);
    m_handlerFlags = 0;
    // A list parsed again keeps its script locals when variables are preserved, so it is not
    // cleared here: the parse clears it after setting them aside.
    if (m_handlerList == nullptr) {
        m_handlerList = new (std::nothrow) ZRScriptHandlerList;
        if (m_handlerList == nullptr)
            return ZRErrorThrowOutOfMemory();
    }
    ZRDataRef text = nullptr;
    bool parsed = CopyScriptBytes(&text) && m_handlerList->Parse(this, text) == kZRParseNormal;
    ZRObjectReleaseScriptBytes(text);
    if (!parsed) {
        m_handlerFlags |= kZRObjectScriptFailedToCompile;
        delete m_handlerList;
        m_handlerList = nullptr;
        ForgetPlainOnPath();
        if (report) {
            uint16_t line, column;
            ZRparseerrors.GetFirstPosition(&line, &column);
            ZRAutoRef<ZRStringRef> longId;
            if (!GetNameProperty(kZRPropertyLongId, 0, longId.Out()))
                ZRErrorReset();
            ZRparseerrors.Add(kZRErrorScriptParse, 0, 0, longId.Get());
            ZRAutoRef<ZRStringRef> errors;
            ZRParameter* parameters = nullptr;
            if (ZRparseerrors.CopyText(errors.Out())) {
                ZRValueRef values[] = {errors.Get()};
                if (!ZRParameterListCreateWithValues(values, &parameters))
                    ZRErrorReset();
            }
            ZRExecStatus status = SendNotice(ZREngineName<"scriptParsingError">(), parameters);
            ZRParameterListDelete(parameters);
            // Without a user interface nobody would ever see a script that does not compile.
            if (ZRnoui && (status == kZRExecStatusPass || status == kZRExecStatusNotHandled))
                ZRWriteHeadlessScriptError(this, "parsing", line, column);
            ZRErrorListClear(&ZRparseerrors);
        }
        ZRErrorReset();  // an allocation failure while compiling shows as the failed compile
        return false;
    }
    m_handlerFlags = HandlerFlagsOf(m_handlerList);
    if ((m_handlerFlags & kZRObjectHandlesIdle) != 0 && GetOpenCount() > 0)
        ScheduleIdle(this);
    return true;
}

namespace {

// The text run as the handler "message" of the object, its status as the handler ended. With
// ownLines the text's lines count from 1 and its compile errors are kept.
ZRExecStatus RunText(ZRObject* object, ZRStringRef text, ZRParameter* parameters, bool ownLines, bool* outCompiled)
{
    if (outCompiled != nullptr)
        *outCompiled = false;
    // The text may run text again ("send script" of itself) without a handler call between, where
    // the guard is otherwise asked.
    if (ZRRecursionLimitExceeded()) [[unlikely]] {
        ZRexecerrors.AddAtPosition(kZRErrorRecursionLimit, 0, 0);
        return kZRExecStatusError;
    }
    ZRAutoRef<ZRStringRef> wrapped;
    if (!ZRStringFormat(wrapped.Out(), "on message\n%@\nend message\n", text)) {
        ZRErrorReset();
        return kZRExecStatusError;
    }
    ZRScriptHandlerList list;
    ZRParseStatus parsed;
    if (ownLines) {
        // The wrapper's first line is line 0, so the text's lines keep their own numbers.
        parsed = list.ParseScriptText(object, wrapped.Get(), 0);
    } else {
        ++ZRsuppresserrors;
        parsed = list.ParseScriptText(object, wrapped.Get());
        --ZRsuppresserrors;
    }
    ZRScriptHandler* handler = nullptr;
    if (parsed != kZRParseNormal ||
        list.FindHandler(kZRScriptHandlerTypeCommand, ZREngineName<"message">(), &handler) != kZRExecStatusNormal) {
        ZRErrorReset();
        return kZRExecStatusError;
    }
    if (outCompiled != nullptr)
        *outCompiled = true;

    ZRObjectHandle savedTarget = ZRtarget;
    uint32_t savedPart = ZRtargetpart;
    ZRtarget.Assign(object);
    ZRtargetpart = 0;
    bool savedLock = ZRlockerrordialogs;
    ZRlockerrordialogs = true;
    ZRExecContext context(object, &list, handler);
    ZRExecStatus status = handler->Execute(context, parameters);
    ZRlockerrordialogs = savedLock;
    ZRtarget = savedTarget;
    ZRtargetpart = savedPart;
    return status;
}

}  // namespace

ZRExecStatus ZRObject::Do(ZRStringRef text, ZRParameter* parameters, bool clearErrors)
{
    ZRExecStatus status = RunText(this, text, parameters, false, nullptr);
    if (status == kZRExecStatusNormal)
        return status;
    if (clearErrors)
        ZRErrorListClear(&ZRexecerrors);
    return kZRExecStatusError;
}

ZRExecStatus ZRObjectDoScript(ZRObject* object, ZRStringRef text, bool* outCompiled)
{
    ZRExecStatus status = RunText(object, text, nullptr, true, outCompiled);
    return status == kZRExecStatusNormal ? status : kZRExecStatusError;
}

bool ZRObject::EvalText(ZRExecContext& ctxt, ZRStringRef text, ZRValueRef* out)
{
    *out = nullptr;
    // Fails with the fixed text; the error status tells the caller.
    auto fail = [&]() {
        ZRErrorReset();
        ZRStringRef message;
        if (ZRStringCreateWithCString("Error parsing expression\n", &message))
            *out = message;
        else
            ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    };
    if (ZRRecursionLimitExceeded()) [[unlikely]] {
        ZRexecerrors.AddAtPosition(kZRErrorRecursionLimit, 0, 0);
        return fail();
    }
    ZRAutoRef<ZRStringRef> wrapped;
    if (!ZRStringFormat(wrapped.Out(), "on eval\nreturn %@\nend eval\n", text))
        return fail();
    ZRScriptHandlerList list;
    ZRScriptHandler* handler = nullptr;
    if (list.ParseScriptText(this, wrapped.Get()) != kZRParseNormal ||
        list.FindHandler(kZRScriptHandlerTypeCommand, ZREngineName<"eval">(), &handler) != kZRExecStatusNormal)
        return fail();
    // The text must be one expression: more lines would leave the wrapper's handler answering with
    // its first one, or end that handler and begin others.
    ZRScriptPoint whole;
    ZRExpression* expression = nullptr;
    ZRScriptSymbol symbol;
    const bool single = ZRScriptPointInitWithText(whole, text) &&
                        whole.ParseExpression(false, true, &expression) == kZRParseNormal &&
                        ZRScriptPointNext(whole, &symbol) == kZRParseEndOfScript;
    delete expression;
    if (!single)
        return fail();

    ZRObjectHandle savedTarget = ZRtarget;
    uint32_t savedPart = ZRtargetpart;
    ZRtarget.Assign(this);
    ZRtargetpart = 0;
    ZRScriptHandlerList* savedList = ctxt.GetHandlerList();
    ZRScriptHandler* savedHandler = ctxt.GetHandler();
    ZRScriptHandlerSlots* savedFrame = ctxt.GetFrame();
    ctxt.SetHandlerList(&list);
    ctxt.SetHandler(handler);
    bool savedLock = std::exchange(ZRlockerrordialogs, true);
    // The object stays while its text runs, even when a handler it calls deletes it.
    BeginHandler();
    ZRExecStatus status = handler->Execute(ctxt, nullptr);
    EndHandler();
    ZRlockerrordialogs = savedLock;
    ctxt.SetHandler(savedHandler);
    ctxt.SetFrame(savedFrame);
    ctxt.SetHandlerList(savedList);
    ZRtarget = savedTarget;
    ZRtargetpart = savedPart;

    if (status != kZRExecStatusNormal || ZRresult == nullptr || !ZRresult->CopyValueRef(out))
        return fail();
    return true;
}

bool ZRMessageAppendLiteral(ZRStringRef line, ZRStringRef text)
{
    if (!ZRStringAppendNativeChar(line, '"'))
        return false;
    uint32_t length = ZRStringGetLength(text);
    for (uint32_t index = 0; index < length; ++index) {
        char16_t unit = ZRStringGetCharAtIndex(text, index);
        const char* splice = nullptr;
        switch (unit) {
        case u'"':
            splice = "\" & quote & \"";
            break;
        case u'\n':
            splice = "\" & lf & \"";
            break;
        case u'\r':
            splice = "\" & numToChar(13) & \"";
            break;
        case u'\0':
            splice = "\" & null & \"";
            break;
        default:
            break;
        }
        if (splice != nullptr ? !ZRStringAppendNativeChars(line, splice, uint32_t(__builtin_strlen(splice)))
                              : !ZRStringAppendChar(line, unit))
            return false;
    }
    return ZRStringAppendNativeChar(line, '"');
}

bool ZRMessageCreateCommandLine(ZRNameRef message, ZRValueRef firstParameter, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> line;
    if (!ZRStringMutableCopy(ZRNameGetString(message), line.Out()))
        return false;
    if (firstParameter != nullptr) {
        ZRExecContext context;
        ZRAutoRef<ZRStringRef> text;
        if (!context.ConvertToString(firstParameter, text.Out())) {
            if (!ZRErrorIsPending())
                ZRErrorThrowOutOfMemory();
            return false;
        }
        if (!ZRStringAppendNativeChar(line.Get(), ' ') || !ZRMessageAppendLiteral(line.Get(), text.Get()))
            return false;
    }
    return ZRStringCopy(line.Get(), out);
}

void ZRObject::Timer(ZRNameRef message, const ZRMessageParameters* parameters)
{
    const ZRExecContextStackFloorRaised floor;
    ZRNameRef idle = ZREngineName<"idle">();
    if (ZRNameIsEqualToCaseless(message, idle)) {
        if (GetOpenCount() == 0 || (m_handlerFlags & kZRObjectHandlesIdle) == 0 || GetEffectiveTool() != kZRToolBrowse)
            return;
        if (SendMessage(idle, nullptr, true, true, false) != kZRExecStatusError)
            ScheduleIdle(this);
        else
            ReportScriptError();
        return;
    }

    // A report that fails has nowhere to be reported: its errors go, so that they do not stay for a
    // later error of whatever runs next to read as its own.
    const bool isReport = ZRNameIsEqualToCaseless(message, ZREngineName<"errorDialog">());
    std::optional<ZRErrorStateSnapshot> beforeReport;
    if (isReport)
        beforeReport.emplace();
    ZRmessagepassed = false;
    ZRParameter* values = nullptr;
    if (parameters != nullptr && !ZRParameterListCreateWithValues(parameters->GetValues(), &values)) {
        ZRErrorReset();  // a message that cannot carry its values is not delivered
        return;
    }
    ZRExecStatus status = SendMessage(message, values, true, true, false);
    ZRParameterListDelete(values);
    if (isReport && !ZRnoui && (status == kZRExecStatusNotHandled || status == kZRExecStatusPass ||
                     status == kZRExecStatusPassToTop || status == kZRExecStatusNoHandler)) {
        // Nobody showed the report: it is written where a run without a screen writes it, so
        // that what failed is seen.
        ZRValueRef execErrors = parameters != nullptr && parameters->GetCount() > 0 ? parameters->GetValue(0) : nullptr;
        ZRValueRef parseErrors = parameters != nullptr && parameters->GetCount() > 1 ? parameters->GetValue(1) : nullptr;
        ZRWriteUnshownScriptError(this, execErrors, parseErrors);
        return;
    }
    if (status == kZRExecStatusNotHandled && !ZRmessagepassed) {
        ZRScriptHandler* own = FindHandler(kZRScriptHandlerTypeCommand, message);
        if (own == nullptr || !own->IsPrivate()) {
            ZRValueRef first = parameters != nullptr && parameters->GetCount() > 0 ? parameters->GetValue(0) : nullptr;
            ZRAutoRef<ZRStringRef> line;
            if (ZRMessageCreateCommandLine(message, first, line.Out()))
                status = Do(line.Get(), nullptr, false);
            else
                ZRErrorReset();
        }
    }
    if (status == kZRExecStatusError && isReport)
        beforeReport->Restore();
    else if (status == kZRExecStatusError)
        ReportScriptError();
}
