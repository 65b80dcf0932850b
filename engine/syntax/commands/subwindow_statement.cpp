// The parse and run halves of the subwindow commands. The operand names a stack, a button (only a
// popup takes one: its menu pops up) or, when it resolves to neither, the name of a stack to find;
// the window bodies do the opening.
#include "syntax/subwindow_statement.h"

#include <new>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "library/stack_windows.h"
#include "objects/object_target.h"
#include "objects/stack.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"

namespace {

// Parses the subwindow commands and, at run time, sends them to the window library according to
// the mode stored in the statement. Parse collects the optional clauses as expressions; Exec then
// takes the widget path or resolves the target to a button or stack, evaluating it as a name if it
// is neither. Stack targets are passed on directly and names go to the matching by-name body.
// Evaluating operands can run script that deletes the resolved object, so its existence is checked
// again after them and before it is used.
constexpr uint16_t kParseErrorSubwindow = 407;
constexpr ZRScriptErrorCode kErrorSubwindow = 582;
// Raised when the target is a button but the mode is not popup.
constexpr ZRScriptErrorCode kErrorButtonMode = 583;

constexpr uint32_t kPrepositionAt = 3;
constexpr uint32_t kPrepositionAligned = 14;
constexpr uint32_t kRepeatWith = 7;

// The symbol is dropped here; callers look at the token through the script point, which remembers
// the last one read.
bool NextToken(ZRScriptPoint& sp)
{
    ZRScriptSymbol symbol;
    return ZRScriptPointNext(sp, &symbol) == kZRParseNormal;
}

// Skips the next token when it is one of the words.
bool SkipAnyOf(ZRScriptPoint& sp, std::initializer_list<const char*> words)
{
    // No token was read, so there is nothing to back up over.
    if (!NextToken(sp))
        return false;
    // A quoted token is not taken as a keyword, so a stack whose quoted name is "widget" is still
    // parsed as a target.
    if (sp.GetLastSymbol() != kZRScriptSymbolQuote)
        for (const char* word : words)
            if (sp.TokenIs(word))
                return true;
    ZRScriptPointBackup(sp);
    return false;
}

// The text of a name; null for none.
ZRStringRef Text(ZRNameRef name)
{
    return name != nullptr ? ZRNameGetString(name) : nullptr;
}

ZRParseStatus Fail(ZRScriptPoint& sp)
{
    return ZRScriptPointFail(sp, kParseErrorSubwindow);
}

// Turns an error left pending by a library call during the parse into a failed parse, even though
// each step returned normally.
ZRParseStatus Done()
{
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

// The part of text in range, white space around it dropped, as a new string.
bool Trimmed(ZRStringRef text, uint32_t start, uint32_t end, ZRStringRef* out)
{
    // The end is exclusive, and every character up to and including the space counts as white
    // space. For " left " the range 0 to 6 shrinks to 1 to 5, and four characters are copied.
    while (start < end && ZRStringGetCharAtIndex(text, start) <= ' ')
        ++start;
    // The start bound stops the scan on text that is all white space, which gives an empty string.
    while (end > start && ZRStringGetCharAtIndex(text, end - 1) <= ' ')
        --end;
    return ZRStringCopySubstring(text, ZRRange{start, end - start}, out);
}

// A null word matches nothing, so the two lookups below fall through to their defaults when no
// word was given.
bool Is(ZRStringRef word, const char* text)
{
    return word != nullptr && ZRStringIsEqualToCString(word, text, kZRStringOptionCaseless);
}

// An unknown word is not an error; it gives the default edge.
uint32_t EdgeCode(ZRStringRef word)
{
    if (Is(word, "right"))
        return kZRWindowPositionRight;
    if (Is(word, "left"))
        return kZRWindowPositionLeft;
    if (Is(word, "top"))
        return kZRWindowPositionTop;
    if (Is(word, "bottom"))
        return kZRWindowPositionBottom;
    return kZRWindowPositionDefault;
}

// Center is the answer for a missing or unknown word as well as for "center" itself.
uint32_t AlignmentCode(ZRStringRef word)
{
    if (Is(word, "right"))
        return kZRWindowAlignRight;
    if (Is(word, "bottom"))
        return kZRWindowAlignBottom;
    if (Is(word, "top"))
        return kZRWindowAlignTop;
    if (Is(word, "left"))
        return kZRWindowAlignLeft;
    return kZRWindowAlignCenter;
}

}  // namespace

ZRSubwindowStatement::~ZRSubwindowStatement()
{
    delete m_target;
    delete m_widgetKind;
    delete m_parent;
    delete m_position;
    delete m_alignment;
    delete m_properties;
}

ZRParseStatus ZRSubwindowStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // Exactly one of m_widgetKind and m_target is filled by a successful parse, and Exec chooses
    // its path by testing m_widgetKind.
    if (SkipAnyOf(sp, {"widget"})) {
        if (sp.ParseExpression(false, true, &m_widgetKind) != kZRParseNormal)
            return Fail(sp);
    } else if ((m_target = ZRStatementParseObjectChunk(sp)) == nullptr) {
        return Fail(sp);
    }
    // Fails only when the word is present and its expression is bad. Without the word m_position
    // stays null, which the run half reads as no position given.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAt) &&
        sp.ParseExpression(false, true, &m_position) != kZRParseNormal)
        return Fail(sp);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeIn, 0)) {
        // The current window is recorded as a flag instead of an expression, so m_parent stays
        // null. The stack or window word after it is optional.
        if (SkipAnyOf(sp, {"this", "current"})) {
            m_thisWindow = true;
            SkipAnyOf(sp, {"stack", "window"});
            return Done();
        }
        if (!SkipAnyOf(sp, {"stack", "window"}))
            return Fail(sp);
        // These optional words let both stack "Main" and window of stack "Main" arrive at the same
        // expression, "Main".
        SkipAnyOf(sp, {"of"});
        SkipAnyOf(sp, {"stack", "window"});
        if (sp.ParseExpression(false, true, &m_parent) != kZRParseNormal)
            return Fail(sp);
    }
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAligned)) {
        SkipAnyOf(sp, {"to"});
        if (sp.ParseExpression(false, true, &m_alignment) != kZRParseNormal)
            return Fail(sp);
    }
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith)) {
        SkipAnyOf(sp, {"properties"});
        if (sp.ParseExpression(false, true, &m_properties) != kZRParseNormal)
            return Fail(sp);
    }
    return Done();
}

void ZRSubwindowStatement::ExecWidget(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRNameRef> kind;
    if (!ctxt.EvalExprAsName(m_widgetKind, kErrorSubwindow, kind.Out()))
        return;
    ZRPoint storage{0, 0};
    // The evaluator gets the address of the pointer as well as the storage behind it, so it can
    // change either. Pass on point, not the address of storage.
    ZRPoint* point = &storage;
    if (!ctxt.EvalOptionalExprAsPoint(m_position, nullptr, kErrorSubwindow, &point))
        return;
    ZRAutoRef<ZRArrayRef> properties;
    // A statement without properties hands the body an empty array.
    if (!ctxt.EvalOptionalExprAsArray(m_properties, kZREmptyArray, kErrorSubwindow, properties.Out()))
        return;
    ZRInterfaceExecPopupWidget(ctxt, Text(kind.Get()), point, properties.Get());
}

// A null stack means the drawer is opened by name. All operands are evaluated before the stack is
// used.
void ZRSubwindowStatement::ExecDrawer(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef name)
{
    // The operands may run a handler that deletes the stack.
    const ZRObjectHandle held(stack);
    ZRAutoRef<ZRNameRef> parent;
    if (!ctxt.EvalOptionalExprAsNullableName(m_parent, kErrorSubwindow, parent.Out()))
        return;
    uint32_t edge = kZRWindowPositionDefault;
    uint32_t alignment = kZRWindowAlignCenter;
    // Without a position both values keep their defaults.
    if (m_position != nullptr) {
        ZRAutoRef<ZRStringRef> at;
        if (!ctxt.EvalExprAsString(m_position, kErrorSubwindow, at.Out()))
            return;
        ZRAutoRef<ZRStringRef> edgeWord, alignWord;
        bool made;
        // With a separate alignment expression the position text is not split, so "left,top" would
        // match no edge word and give the default.
        if (m_alignment != nullptr) {
            ZRAutoRef<ZRStringRef> aligned;
            if (!ctxt.EvalExprAsString(m_alignment, kErrorSubwindow, aligned.Out()))
                return;
            const uint32_t length = ZRStringGetLength(at.Get());
            made = Trimmed(at.Get(), 0, length, edgeWord.Out()) &&
                   Trimmed(aligned.Get(), 0, ZRStringGetLength(aligned.Get()), alignWord.Out());
        } else {
            // "edge,alignment" in one text; without a comma all of it is the edge.
            const uint32_t length = ZRStringGetLength(at.Get());
            uint32_t comma = 0;
            // For "left, top" the scan stops at 4: characters 0 to 4 give "left", and 5 to 9 give
            // "top" once trimmed.
            while (comma < length && ZRStringGetCharAtIndex(at.Get(), comma) != ',')
                ++comma;
            // Without a comma the scan ends at the length, alignWord stays unset and the alignment
            // is center.
            made = Trimmed(at.Get(), 0, comma, edgeWord.Out()) &&
                   (comma == length || Trimmed(at.Get(), comma + 1, length, alignWord.Out()));
        }
        if (!made) {
            ctxt.ThrowError(kErrorSubwindow);
            return;
        }
        edge = EdgeCode(edgeWord.Get());
        alignment = AlignmentCode(alignWord.Get());
    }
    // This has to come after the last operand, since any of them may have deleted the stack. The
    // null test keeps the by-name case, which has no object to lose, from failing here.
    if (stack != nullptr && !held.IsValid()) {
        ctxt.ThrowError(kErrorSubwindow);
        return;
    }
    if (stack != nullptr)
        ZRInterfaceExecDrawerStack(ctxt, stack, Text(parent.Get()), m_thisWindow, edge, alignment);
    else
        ZRInterfaceExecDrawerStackByName(ctxt, name, Text(parent.Get()), m_thisWindow, edge, alignment);
}

void ZRSubwindowStatement::Exec(ZRExecContext& ctxt)
{
    if (m_widgetKind != nullptr) {
        ExecWidget(ctxt);
        return;
    }
    ZRExecContextClearResult(&ctxt);
    // A chunk that names no button or stack is the name of a stack to find.
    ZRObjectTarget found;
    {
        // The scope ends right after the resolve, so errors from the later operands are reported
        // as usual.
        ZRErrorSuppression suppressed;
        m_target->ResolveObject(ctxt, found, true);
    }
    // A target that resolves to nothing is an expected case. The pending error and the status it
    // may have left are cleared so that they do not disturb the evaluation of the name.
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusNormal);
    ZRObject* object = found.GetObject();
    ZRStack* stack = nullptr;
    ZRAutoRef<ZRNameRef> name;
    // The operands read after the button or stack may run a handler that deletes it.
    const bool held =
        object != nullptr && (object->GetType() == kZRObjectTypeButton || object->GetType() == kZRObjectTypeStack);
    // Raises the error and returns true if the resolved object has disappeared. It returns false
    // when no button or stack was resolved. Call it after evaluating operands and right before
    // using the object.
    auto gone = [&]() {
        if (!held || found.GetObject() != nullptr)
            return false;
        ctxt.ThrowError(kErrorSubwindow);
        return true;
    };
    if (object != nullptr && object->GetType() == kZRObjectTypeButton) {
        // The mode is checked before the position is evaluated, so a refused button runs none of
        // the position's script.
        if (m_mode != kZRStackModePopup) {
            ctxt.ThrowError(kErrorButtonMode);
            return;
        }
        ZRPoint storage{0, 0};
        ZRPoint* point = &storage;
        // The order of the && matters: evaluating the position may delete the button, so gone is
        // asked afterwards.
        if (ctxt.EvalOptionalExprAsPoint(m_position, nullptr, kErrorSubwindow, &point) && !gone())
            ZRInterfaceExecPopupButton(ctxt, object, point);
        return;
    }
    // An object of another type leaves stack null and is treated like no object: the target is
    // evaluated as a name next.
    if (object != nullptr && object->GetType() == kZRObjectTypeStack)
        stack = dynamic_cast<ZRStack*>(object);
    if (stack == nullptr && !ctxt.EvalExprAsName(m_target, kErrorSubwindow, name.Out()))
        return;

    switch (m_mode) {
    case kZRStackModeSheet: {
        ZRAutoRef<ZRNameRef> parent;
        // The parent is evaluated first and the stack checked second, as evaluation is what could
        // delete it.
        if (!ctxt.EvalOptionalExprAsNullableName(m_parent, kErrorSubwindow, parent.Out()) || gone())
            return;
        if (stack != nullptr)
            ZRInterfaceExecSheetStack(ctxt, stack, Text(parent.Get()), m_thisWindow);
        else
            ZRInterfaceExecSheetStackByName(ctxt, Text(name.Get()), Text(parent.Get()), m_thisWindow);
        return;
    }
    case kZRStackModeDrawer:
        // ExecDrawer keeps its own handle on the stack and checks it after reading its operands,
        // so gone is not needed here.
        ExecDrawer(ctxt, stack, Text(name.Get()));
        return;
    case kZRStackModePulldown:
    case kZRStackModePopup:
    case kZRStackModeOption: {
        // The three menu modes share this code, and m_mode is passed on to tell the body which one
        // applies.
        ZRPoint storage{0, 0};
        ZRPoint* point = &storage;
        if (!ctxt.EvalOptionalExprAsPoint(m_position, nullptr, kErrorSubwindow, &point) || gone())
            return;
        if (stack != nullptr)
            ZRInterfaceExecMenuStack(ctxt, stack, point, m_mode);
        else
            ZRInterfaceExecMenuStackByName(ctxt, Text(name.Get()), point, m_mode);
        return;
    }
    default:
        // No operand is evaluated between resolving the stack and this call, so there is no need
        // to check it again.
        if (stack != nullptr)
            ZRInterfaceExecOpenStack(ctxt, stack, m_mode);
        else
            ZRInterfaceExecOpenStackByName(ctxt, Text(name.Get()), m_mode);
        return;
    }
}
