// The answer and ask bodies. The file, folder and colour choosers show the system's standard
// dialogs where the screen has them and the script lets them (systemFileSelector,
// systemColorSelector); every other dialog, and those where not, is a dialog stack of the
// project. A dialog stack runs inside the command: it opens modally, its scripts read
// "dialogdata", leave their answer there and close the stack, and only then does the command go
// on.
#include "library/dialogs.h"

#include <iterator>
#include <new>
#include <vector>

#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "exec/variable.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "objects/color.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "runtime/globals.h"
#include "runtime/standard_dialogs.h"
#include "runtime/ui_context.h"

namespace {

// The words of kinds 0-14, by code.
constexpr const char* kKindWords[] = {
    "plain",   "clear",    "color",   "effect",   "error",    "file",   "folder",  "information",
    "password", "printer", "program", "question", "record",   "titled", "warning",
};

void FailOutOfMemory(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

// The stack the running object belongs to, else the default stack.
ZRStack* HomeStack(ZRExecContext& ctxt)
{
    ZRObject* object = ctxt.GetObject();
    ZRObjectHandle home = object != nullptr ? object->GetStack() : ZRObjectHandle();
    if (auto* stack = dynamic_cast<ZRStack*>(home.Get()))
        return stack;
    return dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
}

ZRStack* FindDialogStack(ZRExecContext& ctxt, const char* name)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateWithCString(name, text.Out())) {
        ZRErrorReset();
        return nullptr;
    }
    if (ZRStack* home = HomeStack(ctxt))
        return home->FindStackByName(text.Get());
    return ZRdispatcher != nullptr ? ZRdispatcher->FindStack(text.Get()) : nullptr;
}

// The stack the dialog is placed against and a sheet hangs from: the default stack while it is
// open, else the front window.
ZRStack* PlacingStack()
{
    auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    if (stack != nullptr && stack->IsOpenInWindow())
        return stack;
    return ZRstacks != nullptr && !ZRstacks->IsEmpty() ? ZRstacks->GetAt(0) : nullptr;
}

// Whether the dialog stack is already asking: its own scripts answer or ask again while it opens
// or waits. It cannot take a second request: opening it again returns at once, and the request
// would be taken for its own answer.
bool IsAsking(const ZRStack& dialog)
{
    if (dialog.GetState(kZRStackStateOpening))
        return true;
    return dialog.IsOpenInWindow() && (dialog.GetMode() == kZRStackModeModal || dialog.GetMode() == kZRStackModeSheet);
}

// Runs the dialog on the request and gives the text it left in "dialogdata".
bool RunDialog(ZRExecContext& ctxt, const char* verb, const char* stackName, const char* kindWord, bool sheet,
               const ZRStringRef* values, uint32_t count, ZRStringRef* answer)
{
    ZRStack* dialog = FindDialogStack(ctxt, stackName);
    if (dialog != nullptr && IsAsking(*dialog))
        return false;
    ZRAutoRef<ZRStringRef> request;
    if (ZRdialogdata == nullptr || !ZRDialogsCreateRequest(verb, kindWord, values, count, request.Out()) ||
        !ZRVariableSetValue(ZRdialogdata, request.Get())) {
        ZRErrorReset();
        return false;
    }
    if (dialog == nullptr)
        return false;
    // The debugger must not step through the dialog's own scripts.
    const bool trace = ZRtrace;
    ZRtrace = false;
    ZRStack* placing = PlacingStack();
    const ZRRectangle rect = (placing != nullptr ? placing : dialog)->GetRect();
    const bool pushed = ZRExecContextStackPush(&ctxt);
    // The dialog's own failures are never the command's: none stays behind for a later error.
    ZRErrorStateSnapshot errors;
    // Returns once the dialog has closed again.
    const bool opened = dialog->OpenWithMode(rect, sheet ? kZRStackModeSheet : kZRStackModeModal,
                                             sheet ? placing : nullptr, 0, 0);
    errors.Restore();
    if (pushed)
        ZRExecContextStackPop();
    ZRtrace = trace;
    if (!opened)
        return false;
    const ZRExecStatus status = ctxt.GetStatus();
    if (!ctxt.ConvertToString(ZRdialogdata->GetValueRef(), answer)) {
        ctxt.SetStatus(status);
        return false;
    }
    return true;
}

// "it" and the result after a dialog: the answer, or empty and "Cancel".
void Report(ZRExecContext& ctxt, bool cancelled, ZRStringRef answer)
{
    if (cancelled) {
        ctxt.SetItToEmpty();
        ZRExecContextSetResultToCString(&ctxt, "Cancel");
        return;
    }
    ctxt.SetIt(answer);
    ZRExecContextClearResult(&ctxt);
}

// The choosers' rule: the empty answer cancels.
void RunChooser(ZRExecContext& ctxt, const char* verb, const char* stackName, const char* kindWord, bool sheet,
                const ZRStringRef* values, uint32_t count)
{
    ZRAutoRef<ZRStringRef> answer;
    if (RunDialog(ctxt, verb, stackName, kindWord, sheet, values, count, answer.Out()))
        Report(ctxt, ZRStringIsEmpty(answer.Get()), answer.Get());
}

// "true" when the prompt reads right to left, else "false".
bool CreateDirectionWord(ZRStringRef prompt, ZRStringRef* out)
{
    const bool rightToLeft = prompt != nullptr && !ZRStringResolvesLeftToRight(prompt);
    return ZRStringCreateWithCString(rightToLeft ? "true" : "false", out);
}

// Texts joined with line feeds. A type may already hold several lines: joined again with line
// feeds, it reaches the chooser as those separate types.
bool JoinLines(const ZRStringRef* texts, uint32_t count, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> joined;
    if (!ZRStringCreateMutable(0, joined.Out()))
        return false;
    for (uint32_t index = 0; index < count; index++) {
        if ((index != 0 && !ZRStringAppendChar(joined.Get(), u'\n')) ||
            (texts[index] != nullptr && !ZRStringAppend(joined.Get(), texts[index])))
            return false;
    }
    *out = joined.Take();
    return true;
}

// "it" and the result after a system dialog: the paths, with the dialog's result text or none;
// no paths cancel.
void ReportSystemDialog(ZRExecContext& ctxt, ZRStringRef paths, ZRStringRef result)
{
    if (paths == nullptr) {
        Report(ctxt, true, nullptr);
        return;
    }
    ctxt.SetIt(paths);
    if (result != nullptr)
        ZRExecContextSetResult(&ctxt, result);
    else
        ZRExecContextClearResult(&ctxt);
}

// The types of the with-type forms, each split at its line feeds.
bool SplitTypes(const ZRStringRef* types, uint32_t count, std::vector<ZRAutoRef<ZRStringRef>>* lines)
{
    try {
        for (uint32_t index = 0; index < count; index++) {
            ZRStringRef type = types[index] != nullptr ? types[index] : kZREmptyString;
            const uint32_t length = ZRStringGetLength(type);
            uint32_t start = 0;
            for (uint32_t at = 0; at <= length; at++) {
                if (at < length && ZRStringGetCharAtIndex(type, at) != u'\n')
                    continue;
                ZRAutoRef<ZRStringRef> line;
                if (!ZRStringCopySubstring(type, ZRRange{start, at - start}, line.Out()))
                    return false;
                lines->push_back(std::move(line));
                start = at + 1;
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
}

// The system's file dialogs: open for answer, save for ask; with types, or with the filter.
void RunSystemFileDialog(ZRExecContext& ctxt, bool save, bool multiple, ZRStringRef prompt, ZRStringRef initial,
                         ZRStringRef filter, const ZRStringRef* types, uint32_t typeCount, ZRStringRef title,
                         bool sheet)
{
    const uint32_t flags = (multiple ? kZRFileDialogMultiple : 0) | (sheet ? kZRFileDialogSheet : 0);
    ZRAutoRef<ZRStringRef> paths, result;
    bool shown;
    if (types != nullptr) {
        std::vector<ZRAutoRef<ZRStringRef>> lines;
        std::vector<ZRStringRef> list;
        shown = SplitTypes(types, typeCount, &lines);
        try {
            for (const ZRAutoRef<ZRStringRef>& line : lines)
                list.push_back(line.Get());
        } catch (const std::bad_alloc&) {
            shown = ZRErrorThrowOutOfMemory();
        }
        shown =
            shown && (save ? ZRShowSaveFileDialogWithTypes : ZRShowOpenFileDialogWithTypes)(
                         prompt, title, list.data(), uint32_t(list.size()), initial, flags, paths.Out(), result.Out());
    } else {
        shown = (save ? ZRShowSaveFileDialog : ZRShowOpenFileDialog)(prompt, title, filter, initial, flags, paths.Out(),
                                                                     result.Out());
    }
    if (!shown) {
        FailOutOfMemory(ctxt);
        return;
    }
    ReportSystemDialog(ctxt, paths.Get(), result.Get());
}

// answer file(s) opens, ask file saves.
void RunFileSelector(ZRExecContext& ctxt, bool save, bool multiple, ZRStringRef prompt, ZRStringRef initial,
                     ZRStringRef filter, const ZRStringRef* types, uint32_t typeCount, ZRStringRef title, bool sheet)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    if (ZRsystemfileselector && ZRStandardDialogsReady(kZRFeatureFileDialogs)) {
        RunSystemFileDialog(ctxt, save, multiple, prompt, initial, filter, types, typeCount, title, sheet);
        return;
    }
    const char* verb = save ? "ask" : "answer";
    const char* kindWord = multiple ? "files" : "file";
    ZRAutoRef<ZRStringRef> typeLines;
    if (types != nullptr && !JoinLines(types, typeCount, typeLines.Out())) {
        FailOutOfMemory(ctxt);
        return;
    }
    const ZRStringRef values[] = {title, prompt, types != nullptr ? kZREmptyString : filter, initial,
                                  types != nullptr ? typeLines.Get() : kZREmptyString};
    RunChooser(ctxt, verb, "File Selector", kindWord, sheet, values, 5);
}

}  // namespace

const char* ZRDialogsGetKindWord(uint32_t kind)
{
    // "sheet", "types", "setup" and "hint" are words of the kind table too, but no dialog of
    // their own: they show the plain one.
    return kind < std::size(kKindWords) ? kKindWords[kind] : kKindWords[0];
}

bool ZRDialogsCreateRequest(const char* verb, const char* kindWord, const ZRStringRef* values, uint32_t count,
                            ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> request;
    if (!ZRStringCreateMutable(0, request.Out()) || !ZRStringAppendFormat(request.Get(), "%s %s", verb, kindWord))
        return false;
    for (uint32_t index = 0; index < count; index++) {
        if (!ZRStringAppendChar(request.Get(), 0))
            return false;
        ZRStringRef value = values[index];
        if (value == nullptr)
            continue;
        // A NUL of the value's own would read as the start of the next value.
        const uint32_t length = ZRStringGetLength(value);
        uint32_t start = 0;
        for (uint32_t at = 0; at <= length; at++) {
            if (at < length && ZRStringGetCharAtIndex(value, at) != 0)
                continue;
            if (at > start && !ZRStringAppendSubstring(request.Get(), value, ZRRange{start, at - start}))
                return false;
            start = at + 1;
        }
    }
    *out = request.Take();
    return true;
}

bool ZRDialogsRunStackDialog(ZRExecContext& ctxt, const char* stackName, const char* kindWord, bool sheet,
                             const ZRStringRef* values, uint32_t count, ZRStringRef* answer)
{
    return RunDialog(ctxt, "answer", stackName, kindWord, sheet, values, count, answer);
}

bool ZRDialogsRunAskStackDialog(ZRExecContext& ctxt, const char* stackName, const char* kindWord, bool sheet,
                                const ZRStringRef* values, uint32_t count, bool* cancelled, ZRStringRef* answer)
{
    ZRAutoRef<ZRStringRef> text;
    if (!RunDialog(ctxt, "ask", stackName, kindWord, sheet, values, count, text.Out()))
        return false;
    *cancelled = ZRStringGetLength(text.Get()) == 1 && ZRStringGetCharAtIndex(text.Get(), 0) == 0;
    *answer = text.Take();
    return true;
}

void ZRDialogsExecAnswer(ZRExecContext& ctxt, uint32_t kind, ZRStringRef prompt, const ZRStringRef* buttons,
                         uint32_t buttonCount, ZRStringRef title, bool sheet)
{
    ZRAutoRef<ZRStringRef> buttonLines, direction;
    if (!JoinLines(buttons, buttonCount, buttonLines.Out()) || !CreateDirectionWord(prompt, direction.Out())) {
        FailOutOfMemory(ctxt);
        return;
    }
    const ZRStringRef values[] = {title, prompt, buttonLines.Get(), direction.Get()};
    RunChooser(ctxt, "answer", "Answer Dialog", ZRDialogsGetKindWord(kind), sheet, values, 4);
}

void ZRDialogsExecAnswerColor(ZRExecContext& ctxt, const ZRColor* initial, ZRStringRef title, bool sheet)
{
    if (ZRsystemcolorselector && ZRStandardDialogsReady(kZRFeatureColorDialog)) {
        bool chosen = false;
        ZRColor color{};
        ZRShowColorDialog(title, initial != nullptr ? *initial : ZRpencolor, &chosen, &color);
        ZRAutoRef<ZRStringRef> answer;
        if (chosen && !ZRStringFormat(answer.Out(), "%d,%d,%d", color.red >> 8, color.green >> 8, color.blue >> 8)) {
            FailOutOfMemory(ctxt);
            return;
        }
        Report(ctxt, !chosen, answer.Get());
        return;
    }
    ZRAutoRef<ZRStringRef> start;
    if (initial != nullptr && !ctxt.FormatColor(*initial, start.Out()))
        return;
    const ZRStringRef values[] = {title, initial != nullptr ? start.Get() : kZREmptyString};
    RunChooser(ctxt, "answer", "Color Chooser", "color", sheet, values, 2);
}

void ZRDialogsExecAnswerFileWithFilter(ZRExecContext& ctxt, bool multiple, ZRStringRef prompt, ZRStringRef initial,
                                       ZRStringRef filter, ZRStringRef title, bool sheet)
{
    RunFileSelector(ctxt, false, multiple, prompt, initial, filter, nullptr, 0, title, sheet);
}

void ZRDialogsExecAnswerFileWithTypes(ZRExecContext& ctxt, bool multiple, ZRStringRef prompt, ZRStringRef initial,
                                      const ZRStringRef* types, uint32_t typeCount, ZRStringRef title, bool sheet)
{
    RunFileSelector(ctxt, false, multiple, prompt, initial, nullptr, types, typeCount, title, sheet);
}

void ZRDialogsExecAnswerFolder(ZRExecContext& ctxt, bool multiple, ZRStringRef prompt, ZRStringRef initial,
                               ZRStringRef title, bool sheet)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    if (ZRsystemfileselector && ZRStandardDialogsReady(kZRFeatureFileDialogs)) {
        const uint32_t flags = (multiple ? kZRFileDialogMultiple : 0) | (sheet ? kZRFileDialogSheet : 0);
        ZRAutoRef<ZRStringRef> paths, result;
        if (!ZRShowFolderDialog(prompt, title, initial, flags, paths.Out(), result.Out())) {
            FailOutOfMemory(ctxt);
            return;
        }
        ReportSystemDialog(ctxt, paths.Get(), result.Get());
        return;
    }
    const ZRStringRef values[] = {title, prompt, kZREmptyString, initial};
    RunChooser(ctxt, "answer", "File Selector", multiple ? "folders" : "folder", sheet, values, 4);
}

void ZRDialogsExecAnswerEffect(ZRExecContext& ctxt)
{
    ZRExecContextClearResult(&ctxt);
    ctxt.SetItToEmpty();
}

void ZRDialogsExecAnswerRecord(ZRExecContext& ctxt)
{
    ZRExecContextClearResult(&ctxt);
}

void ZRDialogsExecAsk(ZRExecContext& ctxt, uint32_t kind, ZRStringRef prompt, ZRStringRef answer, bool hint,
                      ZRStringRef title, bool sheet)
{
    (void)hint;  // the dialog stack is not told; it shows the default answer as it likes
    ZRAutoRef<ZRStringRef> direction;
    if (!CreateDirectionWord(prompt, direction.Out())) {
        FailOutOfMemory(ctxt);
        return;
    }
    const ZRStringRef values[] = {title, prompt, answer, direction.Get()};
    bool cancelled = false;
    ZRAutoRef<ZRStringRef> text;
    if (ZRDialogsRunAskStackDialog(ctxt, "Ask Dialog", ZRDialogsGetKindWord(kind), sheet, values, 4, &cancelled,
                                   text.Out()))
        Report(ctxt, cancelled, text.Get());
}

void ZRDialogsExecAskPassword(ZRExecContext& ctxt, bool clear, ZRStringRef prompt, ZRStringRef answer, bool hint,
                              ZRStringRef title, bool sheet)
{
    (void)hint;
    const ZRStringRef values[] = {title, prompt, answer};
    bool cancelled = false;
    ZRAutoRef<ZRStringRef> text;
    if (ZRDialogsRunAskStackDialog(ctxt, "Ask Dialog", clear ? "clear" : "password", sheet, values, 3, &cancelled,
                                   text.Out()))
        Report(ctxt, cancelled, text.Get());
}

void ZRDialogsExecAskFile(ZRExecContext& ctxt, ZRStringRef prompt, ZRStringRef initial, ZRStringRef title, bool sheet)
{
    RunFileSelector(ctxt, true, false, prompt, initial, nullptr, nullptr, 0, title, sheet);
}

void ZRDialogsExecAskFileWithFilter(ZRExecContext& ctxt, ZRStringRef prompt, ZRStringRef initial, ZRStringRef filter,
                                    ZRStringRef title, bool sheet)
{
    RunFileSelector(ctxt, true, false, prompt, initial, filter, nullptr, 0, title, sheet);
}

void ZRDialogsExecAskFileWithTypes(ZRExecContext& ctxt, ZRStringRef prompt, ZRStringRef initial,
                                   const ZRStringRef* types, uint32_t typeCount, ZRStringRef title, bool sheet)
{
    RunFileSelector(ctxt, true, false, prompt, initial, nullptr, types, typeCount, title, sheet);
}

void ZRDialogsGetColorDialogColors(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, uint32_t& count,
                                   ZRStringRef*& lines)
{
    count = 0;
    lines = nullptr;
    ZRColor colors[16];
    ZRGetColorDialogColors(colors);
    void* block = nullptr;
    if (!ZRMemoryAllocate(std::size(colors) * sizeof(ZRStringRef), &block)) {
        FailOutOfMemory(ctxt);
        return;
    }
    auto* made = static_cast<ZRStringRef*>(block);
    uint32_t index = 0;
    for (const ZRColor& color : colors) {
        bool ok;
        if (color.red == 0 && color.green == 0 && color.blue == 0)
            ok = ZRStringCopy(kZREmptyString, &made[index]);
        else
            ok = ZRStringFormat(&made[index], "%d,%d,%d", color.red, color.green, color.blue);
        if (!ok) {
            while (index > 0)
                ZRValueRelease(made[--index]);
            ZRMemoryDeallocate(block);
            FailOutOfMemory(ctxt);
            return;
        }
        index++;
    }
    count = index;
    lines = made;
}

void ZRDialogsSetColorDialogColors(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, uint32_t count,
                                   const ZRStringRef* lines)
{
    ZRColor colors[16] = {};
    for (uint32_t index = 0; index < std::size(colors) && index < count; index++) {
        ZRStringRef line = lines[index];
        if (line == nullptr || ZRStringIsEmpty(line))
            continue;
        ZRColor color;
        if (ZRscreen == nullptr || !ZRscreen->LookupColor(line, &color)) {
            if (ZRErrorIsPending()) {
                FailOutOfMemory(ctxt);
                return;
            }
            break;
        }
        colors[index] = color;
    }
    ZRSetColorDialogColors(colors);
}
