// The state of running script: every statement, expression, command body, function body and
// property accessor receives a ZRExecContext first. It says whose script runs ("me"), which
// handler and handler list run, which delimiters, number format and comparison options are in
// force and where the current statement stands, and its status word holds the outcome of the
// last step. Errors are not exceptions: a failing operation appends a numbered error to
// ZRexecerrors at the context's line and column and sets the status to 0; every caller tests
// ZRExecContextHasError after each step and passes the failure up.
//
// A context is built on the stack for one run (a handler call, one message, one property access
// or one conversion) and holds no heap memory but a reference to each delimiter a script set.
// The settings last for that run only. Engine thread only.
#pragma once
#include <cassert>
#include <cstdint>
#include <span>

#include "exec/exec_value.h"
#include "exec/script_error.h"
#include "foundation/string.h"
#include "foundation/types.h"
#include "objects/color.h"
#include "objects/rectangle.h"
#include "syntax/expression.h"

class ZRExpression;
class ZRObject;
class ZRParameter;
class ZRScriptHandler;
class ZRScriptHandlerList;
struct ZRScriptHandlerSlots;
class ZRStatement;
class ZRTextChunkIterator;
class ZRVarRef;
class ZRParentScriptUse;
struct ZRPropertyEnumDescriptor;

// The outcome of the last step. Exit to top is the flag ZRexittotop, never left in the status.
enum ZRExecStatus : uint32_t {
    kZRExecStatusError = 0,        // the step failed and its error is recorded
    kZRExecStatusNormal = 1,
    kZRExecStatusNextRepeat = 2,
    kZRExecStatusExitRepeat = 3,
    kZRExecStatusExitHandler = 4,
    kZRExecStatusExitSwitch = 5,
    kZRExecStatusExitToTop = 6,    // only met in passing: stops at once, as an error does
    kZRExecStatusReturn = 7,
    kZRExecStatusPass = 8,
    kZRExecStatusPassToTop = 9,
    kZRExecStatusNotHandled = 10,  // no handler took the message
    kZRExecStatusNoHandler = 11,   // no such handler in a handler list
};

// The flag bits of a context.
enum ZRExecContextFlags : uint8_t {
    kZRExecFlagConvertOctals = 1u << 0,
    kZRExecFlagWholeMatches = 1u << 1,
    kZRExecFlagUseSystemDate = 1u << 2,
    kZRExecFlagUseUnicode = 1u << 3,
};

// Set by "exit to top"; statement runners stop while it is set.
extern bool ZRexittotop;

class ZRExecContext {
public:
    // A context with the defaults: status 1, no object, delimiters ",", tab, line feed and line
    // feed, number format 8/6/0, century cutoff 35, position 0, options 3 (caseless and
    // normalisation-blind), no flags.
    // Inline, as the destructor's test: every handler call makes one.
    ZRExecContext()
        : m_itemDelimiter(kZRCommaString),
          m_columnDelimiter(kZRTabString),
          m_lineDelimiter(kZRLineEndString),
          m_rowDelimiter(kZRLineEndString)
    {
    }
    ZRExecContext(ZRObject* object, ZRScriptHandlerList* handlerList, ZRScriptHandler* handler) : ZRExecContext()
    {
        m_object = object;
        m_handlerList = handlerList;
        m_handler = handler;
    }
    // A copy of every field; delimiters a script set are retained once more.
    ZRExecContext(const ZRExecContext& other);
    ZRExecContext& operator=(const ZRExecContext&) = delete;
    ~ZRExecContext()
    {
        if (m_ownedDelimiters != 0)
            ReleaseDelimiters();
    }

    // --- The status.
    ZRExecStatus GetStatus() const { return m_status; }
    void SetStatus(ZRExecStatus status)
    {
        m_status = status;
        m_failed = IsFailure(status);
    }
    // True when the last step did not complete: status 0, 10 or 11. Every step asks, so the
    // answer is kept beside the status as it is set.
    bool HasError() const { return m_failed; }
    static constexpr bool IsFailure(ZRExecStatus status)
    {
        // Statuses above the set's width are none of these.
        constexpr uint32_t kFailed = 1u << kZRExecStatusError | 1u << kZRExecStatusNotHandled |
                                     1u << kZRExecStatusNoHandler;
        return status < 32 && ((kFailed >> status) & 1u) != 0;
    }

    // --- What runs.
    ZRObject* GetObject() const { return m_object; }
    void SetObject(ZRObject* object) { m_object = object; }
    uint32_t GetPartId() const { return m_partId; }
    void SetPartId(uint32_t partId) { m_partId = partId; }
    ZRParentScriptUse* GetBehaviorUse() const { return m_behaviorUse; }
    void SetBehaviorUse(ZRParentScriptUse* use) { m_behaviorUse = use; }
    ZRScriptHandlerList* GetHandlerList() const { return m_handlerList; }
    void SetHandlerList(ZRScriptHandlerList* list) { m_handlerList = list; }
    ZRScriptHandler* GetHandler() const { return m_handler; }
    // A handler set apart from a call has no call of its own yet.
    void SetHandler(ZRScriptHandler* handler)
    {
        m_handler = handler;
        m_frame = nullptr;
    }
    // The handler call this context runs (set as the call starts), which a script run in this
    // context reaches even while a later call of the same handler is in progress.
    ZRScriptHandlerSlots* GetFrame() const { return m_frame; }
    void SetFrame(ZRScriptHandlerSlots* frame) { m_frame = frame; }

    // --- Where the current statement stands.
    uint16_t GetLine() const { return m_line; }
    uint16_t GetColumn() const { return m_column; }
    void SetLineAndColumn(uint16_t line, uint16_t column)
    {
        m_line = line;
        m_column = column;
    }

    // --- Settings. The delimiters are borrowed from the context; a setter retains the new one
    // (unless it is the run's shared default) and releases the old one.
    ZRStringRef GetItemDelimiter() const { return m_itemDelimiter; }
    ZRStringRef GetColumnDelimiter() const { return m_columnDelimiter; }
    ZRStringRef GetLineDelimiter() const { return m_lineDelimiter; }
    ZRStringRef GetRowDelimiter() const { return m_rowDelimiter; }
    void SetItemDelimiter(ZRStringRef delimiter);
    void SetColumnDelimiter(ZRStringRef delimiter);
    void SetLineDelimiter(ZRStringRef delimiter);
    void SetRowDelimiter(ZRStringRef delimiter);

    uint16_t GetNumberFormatWidth() const { return m_numberFormatWidth; }
    uint16_t GetNumberFormatTrailing() const { return m_numberFormatTrailing; }
    uint16_t GetNumberFormatForced() const { return m_numberFormatForced; }
    void SetNumberFormat(uint16_t width, uint16_t trailing, uint16_t forced)
    {
        m_numberFormatWidth = width;
        m_numberFormatTrailing = trailing;
        m_numberFormatForced = forced;
    }
    int16_t GetCenturyCutoff() const { return m_centuryCutoff; }
    void SetCenturyCutoff(int16_t cutoff) { m_centuryCutoff = cutoff; }

    // Bit 0 set: comparisons ignore normalisation ("formsensitive" false); bit 1 set: they ignore
    // case ("casesensitive" false).
    ZRStringOptions GetStringOptions() const { return m_stringOptions; }
    void SetStringOptions(ZRStringOptions options) { m_stringOptions = options; }
    bool GetCaseSensitive() const { return (m_stringOptions & kZRStringOptionCaseless) == 0; }
    void SetCaseSensitive(bool sensitive) { SetOptionBit(kZRStringOptionCaseless, !sensitive); }
    bool GetFormSensitive() const { return (m_stringOptions & kZRStringOptionNormalized) == 0; }
    void SetFormSensitive(bool sensitive) { SetOptionBit(kZRStringOptionNormalized, !sensitive); }
    // Array keys compare by the case rule alone: caseless, or exact.
    bool GetKeysCaseSensitive() const { return GetCaseSensitive(); }

    uint8_t GetFlags() const { return m_flags; }
    bool GetConvertOctals() const { return (m_flags & kZRExecFlagConvertOctals) != 0; }
    void SetConvertOctals(bool on) { SetFlag(kZRExecFlagConvertOctals, on); }
    bool GetWholeMatches() const { return (m_flags & kZRExecFlagWholeMatches) != 0; }
    void SetWholeMatches(bool on) { SetFlag(kZRExecFlagWholeMatches, on); }
    bool GetUseSystemDate() const { return (m_flags & kZRExecFlagUseSystemDate) != 0; }
    void SetUseSystemDate(bool on) { SetFlag(kZRExecFlagUseSystemDate, on); }
    bool GetUseUnicode() const { return (m_flags & kZRExecFlagUseUnicode) != 0; }
    void SetUseUnicode(bool on) { SetFlag(kZRExecFlagUseUnicode, on); }

    // --- The running handler's "it" and its variables (exec/exec_context_variables.cpp).

    // The reference to the running handler's "it", or null when no handler runs.
    ZRVarRef* GetIt() const;
    // Store into "it" (replacing its value; watchers are told). Without a running handler they do
    // nothing; SetItToExecValue then releases the value. False with the status 0 when the store
    // fails.
    bool SetItToEmpty();
    bool SetIt(ZRValueRef value);
    // Consumes value.
    bool SetItToExecValue(ZRExecValue& value);
    // A new reference node for the name: the running handler's lookup, else the handler list's;
    // null when neither finds it (or memory runs out: out-of-memory is then pending).
    ZRVarRef* FindVariable(ZRNameRef name);

    // --- Raising errors. Each appends to ZRexecerrors at the context's line and column (unless
    // errors are suppressed or the list is frozen), sets the status to 0 and returns false.

    // hint may be any value or null; it is written as text.
    bool ThrowError(ZRScriptErrorCode code, ZRValueRef hint = nullptr);
    // The hint is the number in decimal.
    bool ThrowErrorWithNumber(ZRScriptErrorCode code, uint32_t number);
    // The script's own error: text becomes the whole text of ZRexecerrors, which is then frozen
    // until it is cleared.
    bool ThrowUserError(ZRStringRef text);

    // --- Conversions of values. None records an error: false sets the status to 0 (with any
    // foundation error that arose dropped), and the caller records its own code. Outputs are new
    // references the caller releases.

    // Converts value (consumed) from its type to type to, into *out: a value reference for the
    // types 1-7, else the native type of the target (uint32_t, int32_t, bool, double, float, char,
    // ZRPoint, ZRColor, ZRRectangle). On failure value is released too.
    bool ConvertExecValue(ZRExecValue& value, ZRExecValueType to, void* out);
    // Unboxes value (consumed; for target 1 it becomes the output) to type to, as above. Target
    // 12 (float) is not one.
    bool ConvertValueRefToType(ZRValueRef value, ZRExecValueType to, void* out);
    // Boxes value (consumed) as a value reference.
    bool ExecValueToValueRef(ZRExecValue& value, ZRValueRef* out);
    // Turns value into a real (11) or an array (6) in place; false, with the value released, for
    // what is neither (booleans, characters, points, colours, rectangles, non-numeric text).
    bool CoerceExecValueToRealOrArray(ZRExecValue& value);

    // Value references to engine types; the input is borrowed.
    bool ConvertToBoolean(ZRValueRef value, ZRBooleanRef* out);
    bool ConvertToBool(ZRValueRef value, bool* out);
    bool ConvertToString(ZRValueRef value, ZRStringRef* out);
    bool ConvertToMutableString(ZRValueRef value, ZRStringRef* out);
    bool ConvertToName(ZRValueRef value, ZRNameRef* out);
    bool ConvertToData(ZRValueRef value, ZRDataRef* out);
    // An empty value gives the empty array; an array stays; anything else fails when strict, and
    // otherwise gives the empty array when it converts to text at all.
    bool ConvertToArray(ZRValueRef value, ZRArrayRef* out, bool strict);
    bool ConvertToNumber(ZRValueRef value, ZRNumberRef* out);
    bool ConvertToInteger(ZRValueRef value, int32_t* out);
    bool ConvertToUnsignedInteger(ZRValueRef value, uint32_t* out);
    bool ConvertToReal(ZRValueRef value, double* out);
    bool ConvertToChar(ZRValueRef value, char* out);
    bool ConvertToPoint(ZRValueRef value, ZRPoint* out);
    bool ConvertToRectangle(ZRValueRef value, ZRRectangle* out);
    bool ConvertToColor(ZRValueRef value, ZRColor* out);

    // Type tests: never fail; *converted tells whether the value converts (and *out is then set).
    // The rectangle test keeps a width or height of 0 or less rather than making it 1.
    bool TryToConvertToUnsignedInteger(ZRValueRef value, bool* converted, uint32_t* out);
    bool TryToConvertToReal(ZRValueRef value, bool* converted, double* out);
    bool TryToConvertToPoint(ZRValueRef value, bool* converted, ZRPoint* out);
    bool TryToConvertToRectangle(ZRValueRef value, bool* converted, ZRRectangle* out);
    bool TryToConvertToColor(ZRValueRef value, bool* converted, ZRColor* out);

    // Elements of an array under a key, compared with the case rule given, converted as above;
    // a missing element fails too.
    bool FetchElementAsBool(ZRArrayRef array, bool caseSensitive, ZRNameRef key, bool* out);
    bool FetchElementAsString(ZRArrayRef array, bool caseSensitive, ZRNameRef key, ZRStringRef* out);
    bool FetchElementAsInteger(ZRArrayRef array, bool caseSensitive, ZRNameRef key, int32_t* out);
    bool FetchElementAsUnsignedInteger(ZRArrayRef array, bool caseSensitive, ZRNameRef key, uint32_t* out);

    // Stores a native text into the result (mode 0); false when it cannot be made.
    bool SetResultToCString(const char* text);

    // --- Text of numbers. The real follows the context's number format; the result caches the
    // number. False, with the status 0, when memory runs out.
    bool FormatReal(double value, ZRStringRef* out);
    bool FormatUnsignedInteger(uint32_t value, ZRStringRef* out);
    bool FormatInteger(int32_t value, ZRStringRef* out);
    // "r,g,b" from the high byte of each channel.
    bool FormatColor(const ZRColor& color, ZRStringRef* out);

    // --- Operands. Each evaluates an expression and converts its value for a command or function
    // body. When evaluation or conversion fails (status 0, 10 or 11) it adds code at the context's
    // line and column with no hint, after any error the evaluation recorded itself, sets the
    // status to 0 and returns false. Required forms need an expression; the optional forms take
    // null for an absent operand and then give the default (a new reference for values) or, in
    // the nullable forms, null. Outputs are new references the caller releases.

    // The expression's value as it comes, of whatever type. Inline: every statement evaluates here.
    bool EvalExpr(ZRExpression* expr, ZRScriptErrorCode code, ZRExecValue& out)
    {
        assert(expr != nullptr);
        expr->Eval(*this, out);
        return !HasError() || EvalExprFailed(code, out);
    }
    // The same for a node whose class is known, called without the virtual dispatch.
    template <typename Node>
    [[gnu::always_inline]] bool EvalExprOf(Node* expr, ZRScriptErrorCode code, ZRExecValue& out)
    {
        expr->Node::Eval(*this, out);
        return !HasError() || EvalExprFailed(code, out);
    }
    // Evaluates and converts to type, into *out as ConvertExecValue writes it.
    bool EvalExprAsType(ZRExpression* expr, ZRScriptErrorCode code, ZRExecValueType type, void* out);
    // The same, but an empty text, name or data fails before it is converted.
    bool EvalNonEmptyExprAsType(ZRExpression* expr, ZRScriptErrorCode code, ZRExecValueType type, void* out);

    bool EvalExprAsValue(ZRExpression* expr, ZRScriptErrorCode code, ZRValueRef* out);
    bool EvalOptionalExprAsValue(ZRExpression* expr, ZRValueRef defaultValue, ZRScriptErrorCode code,
                                 ZRValueRef* out);
    bool EvalExprAsBoolean(ZRExpression* expr, ZRScriptErrorCode code, ZRBooleanRef* out);
    bool EvalExprAsString(ZRExpression* expr, ZRScriptErrorCode code, ZRStringRef* out);
    bool EvalOptionalExprAsString(ZRExpression* expr, ZRStringRef defaultValue, ZRScriptErrorCode code,
                                  ZRStringRef* out);
    bool EvalOptionalExprAsNullableString(ZRExpression* expr, ZRScriptErrorCode code, ZRStringRef* out);
    bool EvalExprAsMutableString(ZRExpression* expr, ZRScriptErrorCode code, ZRStringRef* out);
    bool EvalExprAsName(ZRExpression* expr, ZRScriptErrorCode code, ZRNameRef* out);
    bool EvalOptionalExprAsName(ZRExpression* expr, ZRNameRef defaultValue, ZRScriptErrorCode code, ZRNameRef* out);
    bool EvalOptionalExprAsNullableName(ZRExpression* expr, ZRScriptErrorCode code, ZRNameRef* out);
    bool EvalExprAsData(ZRExpression* expr, ZRScriptErrorCode code, ZRDataRef* out);
    bool EvalExprAsArray(ZRExpression* expr, ZRScriptErrorCode code, ZRArrayRef* out);
    bool EvalOptionalExprAsArray(ZRExpression* expr, ZRArrayRef defaultValue, ZRScriptErrorCode code,
                                 ZRArrayRef* out);
    bool EvalOptionalExprAsNullableArray(ZRExpression* expr, ZRScriptErrorCode code, ZRArrayRef* out);
    // An array, or when that fails (recording nothing, the status back to 1) the empty array.
    bool EvalExprAsArrayOrEmpty(ZRExpression* expr, ZRScriptErrorCode code, ZRArrayRef* out);
    bool EvalExprAsNumber(ZRExpression* expr, ZRScriptErrorCode code, ZRNumberRef* out);
    bool EvalExprAsUInt(ZRExpression* expr, ZRScriptErrorCode code, uint32_t* out);
    bool EvalOptionalExprAsUInt(ZRExpression* expr, uint32_t defaultValue, ZRScriptErrorCode code, uint32_t* out);
    // An empty operand is an error here, not 0.
    bool EvalNonEmptyExprAsUInt(ZRExpression* expr, ZRScriptErrorCode code, uint32_t* out);
    bool EvalExprAsInt(ZRExpression* expr, ZRScriptErrorCode code, int32_t* out);
    bool EvalOptionalExprAsInt(ZRExpression* expr, int32_t defaultValue, ZRScriptErrorCode code, int32_t* out);
    // Whether the operand's text is "true" (any case); any other text is false without failing.
    bool EvalExprAsBool(ZRExpression* expr, ZRScriptErrorCode code, bool* out);
    // "true" or "false" only; other text fails.
    bool EvalExprAsStrictBool(ZRExpression* expr, ZRScriptErrorCode code, bool* out);
    bool EvalExprAsDouble(ZRExpression* expr, ZRScriptErrorCode code, double* out);
    bool EvalOptionalExprAsDouble(ZRExpression* expr, double defaultValue, ZRScriptErrorCode code, double* out);
    bool EvalExprAsChar(ZRExpression* expr, ZRScriptErrorCode code, char* out);
    bool EvalExprAsPoint(ZRExpression* expr, ZRScriptErrorCode code, ZRPoint* out);
    bool EvalExprAsColor(ZRExpression* expr, ZRScriptErrorCode code, ZRColor* out);
    bool EvalExprAsRectangle(ZRExpression* expr, ZRScriptErrorCode code, ZRRectangle* out);
    // *out points at storage: an absent operand makes it defaultValue (which may be null), a
    // present one is evaluated into the storage.
    bool EvalOptionalExprAsPoint(ZRExpression* expr, ZRPoint* defaultValue, ZRScriptErrorCode code, ZRPoint** out);
    bool EvalOptionalExprAsRectangle(ZRExpression* expr, ZRRectangle* defaultValue, ZRScriptErrorCode code,
                                     ZRRectangle** out);
    // As the point form, but a colour that cannot be had records code, sets the status back to 1
    // and makes *out null, so that the command goes on as if none had been given.
    bool EvalOptionalExprAsColor(ZRExpression* expr, ZRColor* defaultValue, ZRScriptErrorCode code, ZRColor** out);

    // --- Running statements (syntax/core/control_exec.cpp).

    // Runs a chain of statements from first on. A failing statement (after the debugger's offer)
    // adds listError at its position and gives 0; any status but normal ends the list and is
    // returned; exit to top ends it with normal. An empty or completed list gives normal.
    ZRExecStatus RunStatementList(ZRStatement* first, ZRScriptErrorCode listError);

    // --- Evaluation with debugger retry (exec/debugger_retry.cpp), for control structures and
    // parameter binding. On failure, while the debugger is active, no try runs and error dialogs
    // are not locked, the failure is offered to the debugger at line and column, and the
    // evaluation runs again when the debugger took it. Otherwise code is added at the context's
    // own line and column, the status is set to 0 and the answer is false. Outputs as in the
    // operand forms above.
    bool EvalExprAsValueWithRetry(ZRExpression* expr, uint16_t line, uint16_t column, ZRScriptErrorCode code,
                                  ZRValueRef* out);
    // A loop bound or step: numbers and text that was a number before are taken directly.
    bool EvalExprAsRealWithRetry(ZRExpression* expr, uint16_t line, uint16_t column, ZRScriptErrorCode code,
                                 double* out);
    // An actual parameter's operand (the empty string when it has none).
    bool EvalParameterWithRetry(ZRParameter* parameter, uint16_t line, uint16_t column, ZRScriptErrorCode code,
                                ZRExecValue& out);
    // Stores a real into the variable a reference names (put mode "into").
    bool StoreRealWithRetry(ZRExpression* variable, uint16_t line, uint16_t column, ZRScriptErrorCode code,
                            double value);
    // True when the operand's text is "true" (caseless); any other text is false. Inline: a
    // condition that is a comparison answers at its first evaluation with a boolean.
    bool EvalExprAsBoolWithRetry(ZRExpression* expr, uint16_t line, uint16_t column, ZRScriptErrorCode code,
                                 bool* out)
    {
        ZRExecValue value;
        expr->Eval(*this, value);
        if (value.m_type == kZRExecValueTypeBool && !HasError()) [[likely]] {
            *out = value.m_bool;
            return true;
        }
        return EvalBoolPastFirst(value, expr, line, column, code, out);
    }
    // The same for the condition of a statement (anything with m_line and m_column), whose
    // position is read only when the first evaluation does not answer with a boolean: the
    // statement's own frame then keeps no position across the evaluation.
    template <typename Statement>
    [[gnu::always_inline]] bool EvalConditionWithRetry(ZRExpression* expr, const Statement& statement,
                                                       ZRScriptErrorCode code, bool* out)
    {
        ZRExecValue value;
        expr->Eval(*this, value);
        if (value.m_type == kZRExecValueTypeBool && !HasError()) [[likely]] {
            *out = value.m_bool;
            return true;
        }
        return EvalBoolPastFirst(value, expr, statement.m_line, statement.m_column, code, out);
    }

    // --- Script text at run time (exec/script_text.cpp), read against the context's object,
    // handler list and handler.

    // The value of a text that is exactly one expression. A text that is not (a parse error, or
    // more after the expression) sets the status to 0 with no execution error; a failing
    // evaluation adds 831. *out is a new reference.
    bool EvalExpressionText(ZRStringRef text, ZRValueRef* out);
    bool EvalExpressionTextAsExecValue(ZRStringRef text, ZRExecValue& out);
    // Runs a text as statements, in a copy of this context; line and column are those of the
    // statement that asked, and every error is reported there. A text that does not parse runs
    // nothing (error 166, 167, 161 or 165 in the execution errors, the reader's detail in the parse
    // errors) and sets the status to 0; a failing
    // statement adds 162; an exit, pass or return ends the text with the status left as it was.
    void DoScriptText(ZRStringRef text, uint16_t line, uint16_t column);

    // --- Debugger hooks (exec/debugger_hooks.cpp). Each sends its message to the context's object
    // with the context on the context stack while there is room.

    // Before a statement, while tracing is on or breakpoints are set: "trace" when tracing and
    // "traceuntil" allow it, else "traceBreak" for each breakpoint on the line of the object.
    void DebugAtLine(uint16_t line, uint16_t column);
    // A statement or an evaluation failed with the error code: "traceError", unless the hook is
    // already running. True when the debugger took the message, so the caller may try again.
    bool DebugOnError(uint16_t line, uint16_t column, ZRScriptErrorCode code);
    // After a failing statement: whether the failure goes to the debugger (it is active, no try
    // runs and error dialogs are not locked) and the debugger asks for the statement to run again.
    // Once it has (retried), it is asked again only while tracing goes on, so that a debugger that
    // always asks for a retry does not run the statement for ever.
    bool DebugRetryStatement(uint16_t line, uint16_t column, ZRScriptErrorCode code, bool retried);
    // The "breakpoint" command: "traceBreak" with no condition.
    void DebugBreak(uint16_t line, uint16_t column);
    // Replaces the watched variables by those of the text (ZRDebugSetWatchedVariables).
    bool DebugSetWatchedVariables(ZRStringRef text);
    // Sends a debugger message with its parameters (borrowed) to the context's object, the result
    // and the trace settings set aside, and waits until the debugger releases the engine. The
    // send's status (1 when handled).
    ZRExecStatus DebugSendMessage(ZRNameRef message, std::span<const ZRValueRef> parameters);
    // "msg" changed to text: "msgchanged" (the running handler's name and the line) goes to the
    // context's object, else the default stack, with messages unlocked; when nobody takes it (it
    // is passed or not handled) the text is shown where the message box would show it: on the
    // standard output, ending with a line feed.
    void NotifyMessageChanged(ZRStringRef text);

    // --- Text chunks (exec/chunk_iteration.cpp). Kinds are text term codes (61 line ... 70
    // codeunit). A failure sets the status to 0 with nothing pending; the caller records its code.

    // The number of chunks of the kind in the whole string.
    bool CountChunks(uint32_t kind, ZRStringRef string, uint32_t* out);
    // A new iterator over the string (or the range of it) that splits it with this context's
    // delimiters and options; *out is the caller's to delete.
    bool CreateTextChunkIterator(ZRStringRef string, uint32_t kind, ZRTextChunkIterator** out);
    bool CreateTextChunkIteratorInRange(ZRStringRef string, ZRRange range, uint32_t kind,
                                        ZRTextChunkIterator** out);
    // Moves the iterator to its next chunk under the context's current options and, for lines and
    // items, its current delimiter, so that a change inside a loop takes effect at the next step.
    // False when no chunk follows.
    bool StepTextChunkIterator(ZRTextChunkIterator* iterator);

    // --- Words of enumerated and set properties (exec/property_words.cpp). Both consume value.

    // The value of the first element that is not read-only whose word equals value's text without
    // regard to case or form; otherwise error 855.
    bool ParseEnumValue(const ZRPropertyEnumDescriptor& descriptor, ZRExecValue& value, uint32_t* out);
    // The bits of the elements whose words equal (exactly) items of value's text split at ",";
    // other items are ignored and the empty text is no bits. Fails only when value is no text.
    bool ParseSetValue(const ZRPropertyEnumDescriptor& descriptor, ZRExecValue& value, uint32_t* out);

private:
    void SetOptionBit(uint32_t bit, bool on)
    {
        m_stringOptions = static_cast<ZRStringOptions>(on ? (m_stringOptions | bit) : (m_stringOptions & ~bit));
    }
    void SetFlag(uint8_t bit, bool on) { m_flags = static_cast<uint8_t>(on ? (m_flags | bit) : (m_flags & ~bit)); }
    // Sets the status to 0 and drops any foundation error pending; returns false.
    bool Fail();
    // Releases the delimiters a script set.
    void ReleaseDelimiters();
    // EvalExprAsBoolWithRetry from the first evaluation's value (consumed) on.
    bool EvalBoolPastFirst(ZRExecValue& first, ZRExpression* expr, uint16_t line, uint16_t column,
                           ZRScriptErrorCode code, bool* out);
    // EvalExpr past a failed evaluation: releases out and throws code; returns false.
    bool EvalExprFailed(ZRScriptErrorCode code, ZRExecValue& out);
    // Sets a delimiter slot: the shared constant is borrowed, any other text retained.
    void ReplaceDelimiter(ZRStringRef& slot, uint8_t bit, ZRStringRef delimiter, ZRStringRef shared);

    ZRExecStatus m_status = kZRExecStatusNormal;
    bool m_failed = false;  // IsFailure(m_status)
    ZRObject* m_object = nullptr;
    uint32_t m_partId = 0;
    ZRParentScriptUse* m_behaviorUse = nullptr;
    ZRScriptHandlerList* m_handlerList = nullptr;
    ZRScriptHandler* m_handler = nullptr;
    ZRScriptHandlerSlots* m_frame = nullptr;
    ZRStringRef m_itemDelimiter;
    ZRStringRef m_columnDelimiter;
    ZRStringRef m_lineDelimiter;
    ZRStringRef m_rowDelimiter;
    uint16_t m_numberFormatWidth = 8;
    uint16_t m_numberFormatTrailing = 6;
    uint16_t m_numberFormatForced = 0;
    int16_t m_centuryCutoff = 35;
    uint16_t m_line = 0;
    uint16_t m_column = 0;
    ZRStringOptions m_stringOptions = kZRStringOptionFolded;
    uint8_t m_flags = 0;
    uint8_t m_ownedDelimiters = 0;  // bit per delimiter (item, column, line, row) held by a count
};

// True when the last step did not complete normally: status 0, 10 or 11.
inline bool ZRExecContextHasError(const ZRExecContext* context)
{
    return context->HasError();
}

// Boxing, unboxing and conversions under the names the rest of the engine calls them by.
inline bool ZRExecContextExecValueToValueRef(ZRExecContext* context, ZRExecValue& value, ZRValueRef* out)
{
    return context->ExecValueToValueRef(value, out);
}
inline bool ZRExecContextConvertToBoolean(ZRExecContext* context, ZRValueRef value, ZRBooleanRef* out)
{
    return context->ConvertToBoolean(value, out);
}
inline bool ZRExecContextConvertToBool(ZRExecContext* context, ZRValueRef value, bool* out)
{
    return context->ConvertToBool(value, out);
}
inline bool ZRExecContextConvertToString(ZRExecContext* context, ZRValueRef value, ZRStringRef* out)
{
    return context->ConvertToString(value, out);
}
inline bool ZRExecContextConvertToData(ZRExecContext* context, ZRValueRef value, ZRDataRef* out)
{
    return context->ConvertToData(value, out);
}
