// The debugger's state, and its breakpoints and watches as the texts the "breakpoints" and
// "watchedvariables" properties read and write. The texts are split here; object references in
// them are the script's own text and are resolved as such.
#include "exec/debugger.h"

#include <new>
#include <utility>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "library/object_resolvers.h"
#include "objects/object.h"

ZRTraceFlag ZRtrace;
bool ZRdebugactive;
uint32_t ZRtraceuntil = kZRTraceUntilEveryStatement;
bool ZRtracereturn = true;
bool ZRtraceabort;
ZRTraceStackHandle ZRtracestack;
ZRObjectHandle ZRtracedonetarget;
ZRObjectHandle ZRdebugwindowobject;

std::vector<ZRBreakpoint> ZRbreakpoints;
std::vector<ZRWatchedVariable> ZRwatchedvariables;

namespace {

// One line of a setting text, as a range of the text.
struct TextRange {
    uint32_t start;
    uint32_t length;
};

// Calls visit(range) for each line-feed-delimited line of the text; stops early (false) when visit
// answers false.
template <typename Visit>
bool ForEachLine(ZRStringRef text, Visit visit)
{
    uint32_t length = ZRStringGetLength(text);
    uint32_t start = 0;
    for (uint32_t index = 0; index <= length; ++index) {
        if (index == length || ZRStringGetCharAtIndex(text, index) == u'\n') {
            if (!visit(TextRange{start, index - start}))
                return false;
            start = index + 1;
        }
    }
    return true;
}

// The offset of the first comma of the range at or after from (inside the range), skipping commas
// between double quotes when quoted is set; the range's end when there is none.
uint32_t FindComma(ZRStringRef text, TextRange range, uint32_t from, bool quoted)
{
    bool inQuotes = false;
    uint32_t end = range.start + range.length;
    for (uint32_t index = from; index < end; ++index) {
        char16_t unit = ZRStringGetCharAtIndex(text, index);
        if (quoted && unit == u'"')
            inQuotes = !inQuotes;
        else if (unit == u',' && !inQuotes)
            return index;
    }
    return end;
}

bool CopyPart(ZRStringRef text, uint32_t start, uint32_t end, ZRStringRef* out)
{
    return ZRStringCopySubstring(text, ZRRange{start, end - start}, out);
}

// The integer at the start of the text after white space and an optional sign, as far as digits
// go; 0 when there is none. Saturates instead of wrapping.
int32_t LeadingInteger(ZRStringRef text)
{
    uint32_t length = ZRStringGetLength(text);
    uint32_t index = 0;
    while (index < length && (ZRStringGetCharAtIndex(text, index) == u' ' || ZRStringGetCharAtIndex(text, index) == u'\t'))
        ++index;
    bool negative = false;
    if (index < length && (ZRStringGetCharAtIndex(text, index) == u'-' || ZRStringGetCharAtIndex(text, index) == u'+'))
        negative = ZRStringGetCharAtIndex(text, index++) == u'-';
    int64_t value = 0;
    for (; index < length; ++index) {
        char16_t unit = ZRStringGetCharAtIndex(text, index);
        if (unit < u'0' || unit > u'9')
            break;
        value = value * 10 + (unit - u'0');
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    return int32_t(negative ? -value : value);
}

// The object that an object reference of a setting text names, or null. The reference is read as
// the script would read it, in the setting context (a bare one when there is none).
ZRObject* ResolveObjectText(ZRExecContext* context, ZRStringRef text)
{
    ZRExecContext bare;
    ZRObjectTarget named;
    if (!ZRInterfaceResolveObjectFromText(context != nullptr ? *context : bare, text, named))
        return nullptr;
    return named.GetObject();
}

// Appends the object's long id to the text; nothing when the object is gone or cannot be named.
bool AppendLongId(ZRStringRef text, ZRObject* object)
{
    if (object == nullptr)
        return true;
    ZRAutoRef<ZRStringRef> id;
    return object->CopyLongId(id.Out()) && ZRStringAppend(text, id.Get());
}

void ReleaseBreakpoint(ZRBreakpoint& breakpoint)
{
    ZRValueRelease(std::exchange(breakpoint.condition, nullptr));
    breakpoint.object.Clear();
    breakpoint.line = 0;
}

void ReleaseWatch(ZRWatchedVariable& watch)
{
    ZRValueRelease(std::exchange(watch.handler, nullptr));
    ZRValueRelease(std::exchange(watch.variable, nullptr));
    ZRValueRelease(std::exchange(watch.condition, nullptr));
    watch.object.Clear();
}

}  // namespace

void ZRDebugReset()
{
    ZRtrace = false;
    ZRtraceuntil = kZRTraceUntilEveryStatement;
    ZRtracereturn = true;
    ZRtraceabort = false;
    ZRtracestack.Clear();
    ZRtracedonetarget.Clear();
    ZRdebugwindowobject.Clear();
    ZRDebugClearBreakpoints(nullptr);
    ZRDebugClearWatchedVariables();
}

bool ZRDebugAddBreakpoint(ZRObject* object, uint16_t line, ZRStringRef condition)
{
    try {
        ZRbreakpoints.push_back(ZRBreakpoint{ZRObjectHandle(object), line, nullptr});
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    ZRDebugUpdateActive();
    if (condition != nullptr)
        ZRbreakpoints.back().condition = ZRRetain(condition);
    return true;
}

bool ZRDebugSetBreakpoints(ZRExecContext* context, ZRStringRef text)
{
    ZRDebugClearBreakpoints(nullptr);
    return ForEachLine(text, [&](TextRange line) {
        uint32_t end = line.start + line.length;
        uint32_t objectEnd = FindComma(text, line, line.start, true);
        if (objectEnd == end)
            return true;
        uint32_t numberEnd = FindComma(text, line, objectEnd + 1, false);
        ZRAutoRef<ZRStringRef> reference, number, condition;
        if (!CopyPart(text, line.start, objectEnd, reference.Out()) ||
            !CopyPart(text, objectEnd + 1, numberEnd, number.Out()))
            return false;
        if (numberEnd < end && !CopyPart(text, numberEnd + 1, end, condition.Out()))
            return false;
        ZRObject* object = ResolveObjectText(context, reference.Get());
        int32_t lineNumber = LeadingInteger(number.Get());
        if (object == nullptr || lineNumber <= 0)
            return true;
        // Line numbers beyond the 16-bit range name no line of any script.
        if (lineNumber > UINT16_MAX)
            return true;
        return ZRDebugAddBreakpoint(object, uint16_t(lineNumber), condition.Get());
    });
}

bool ZRDebugGetBreakpoints(ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return false;
    bool first = true;
    for (const ZRBreakpoint& breakpoint : ZRbreakpoints) {
        ZRObject* object = breakpoint.object.Get();
        if (object == nullptr || breakpoint.line == 0)
            continue;
        if (!first && !ZRStringAppendChar(text.Get(), u'\n'))
            return false;
        first = false;
        if (!AppendLongId(text.Get(), object) || !ZRStringAppendFormat(text.Get(), ",%d", int(breakpoint.line)))
            return false;
        if (breakpoint.condition != nullptr && !ZRStringIsEmpty(breakpoint.condition) &&
            !ZRStringAppendFormat(text.Get(), ",%@", breakpoint.condition))
            return false;
    }
    return ZRStringCopyAndRelease(text.Take(), out);
}

void ZRDebugClearBreakpoints(ZRObject* object)
{
    if (object == nullptr) {
        for (ZRBreakpoint& breakpoint : ZRbreakpoints)
            ReleaseBreakpoint(breakpoint);
        ZRbreakpoints.clear();
        ZRDebugUpdateActive();
        return;
    }
    for (ZRBreakpoint& breakpoint : ZRbreakpoints) {
        ZRObject* owner = breakpoint.object.Get();
        if (owner == nullptr || owner == object)
            ReleaseBreakpoint(breakpoint);
    }
}

bool ZRDebugSetWatchedVariables(ZRExecContext* context, ZRStringRef text)
{
    ZRDebugClearWatchedVariables();
    return ForEachLine(text, [&](TextRange line) {
        if (line.length == 0)
            return true;
        uint32_t end = line.start + line.length;
        uint32_t objectEnd = FindComma(text, line, line.start, false);
        uint32_t handlerEnd = objectEnd < end ? FindComma(text, line, objectEnd + 1, false) : end;
        uint32_t variableEnd = handlerEnd < end ? FindComma(text, line, handlerEnd + 1, false) : end;
        auto after = [end](uint32_t comma) { return comma < end ? comma + 1 : end; };
        ZRAutoRef<ZRStringRef> reference, handler, variable, condition;
        if (!CopyPart(text, line.start, objectEnd, reference.Out()) ||
            !CopyPart(text, after(objectEnd), handlerEnd, handler.Out()) ||
            !CopyPart(text, after(handlerEnd), variableEnd, variable.Out()) ||
            !CopyPart(text, after(variableEnd), end, condition.Out()))
            return false;
        ZRObject* object = nullptr;
        if (!ZRStringIsEmpty(reference.Get())) {
            object = ResolveObjectText(context, reference.Get());
            if (object == nullptr)
                return true;
        } else if (!ZRStringIsEmpty(handler.Get())) {
            return true;
        }
        ZRAutoRef<ZRNameRef> handlerName, variableName;
        if (!ZRStringIsEmpty(handler.Get()) && !ZRNameCreate(handler.Get(), handlerName.Out()))
            return false;
        if (!ZRNameCreate(variable.Get(), variableName.Out()))
            return false;
        try {
            ZRwatchedvariables.push_back(ZRWatchedVariable{ZRObjectHandle(object), handlerName.Get(),
                                                           variableName.Get(), condition.Get()});
        } catch (const std::bad_alloc&) {
            return ZRErrorThrowOutOfMemory();
        }
        (void)handlerName.Take();
        (void)variableName.Take();
        (void)condition.Take();
        return true;
    });
}

bool ZRDebugGetWatchedVariables(ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return false;
    bool first = true;
    for (const ZRWatchedVariable& watch : ZRwatchedvariables) {
        if (!first && !ZRStringAppendChar(text.Get(), u'\n'))
            return false;
        first = false;
        ZRStringRef handler = watch.handler != nullptr ? ZRNameGetString(watch.handler) : kZREmptyString;
        if (!AppendLongId(text.Get(), watch.object.Get()) ||
            !ZRStringAppendFormat(text.Get(), ",%@,%@,%@", handler, ZRNameGetString(watch.variable), watch.condition))
            return false;
    }
    return ZRStringCopyAndRelease(text.Take(), out);
}

void ZRDebugClearWatches(ZRObject* object)
{
    // Left in place, a watch whose object is gone would list with an empty id and so come back as a
    // watch of a global when the list is set again.
    std::erase_if(ZRwatchedvariables, [object](ZRWatchedVariable& watch) {
        if (watch.object == ZRObjectHandle() || (watch.object.IsValid() && !watch.object.Refers(object)))
            return false;
        ReleaseWatch(watch);
        return true;
    });
}

void ZRDebugClearWatchedVariables()
{
    for (ZRWatchedVariable& watch : ZRwatchedvariables)
        ReleaseWatch(watch);
    ZRwatchedvariables.clear();
}
