// Script variables and the places stores go to. A ZRVariable holds one value the way an exec
// value does: nothing (clear), an owned value reference, or an unboxed scalar, point, rectangle or
// colour, so that a loop counter stays a real; a value is boxed only when read as a reference,
// and the boxed form is then kept. Appends work in place on a mutable string or data. An array
// value is addressed element by element through a key path (one name per level), compared by the
// context's case rule. Globals form one list, ZRglobals; those named "$..." mirror the process
// environment. Every change made through script is announced (ZRVariable::Changed): the
// environment, "msg", and the debugger's watched variables. Engine thread only.
#pragma once
#include <cstdint>

#include "exec/debugger.h"
#include "exec/exec_value.h"
#include "foundation/types.h"

class ZRExecContext;
class ZRVarRef;
struct ZRCountedString;

// A key path: one name per level of nested arrays, borrowed.
using ZRKeyPath = ZRSpan<ZRNameRef>;

// Put modes of every store.
enum ZRPutMode : uint8_t {
    kZRPutInto = 0,
    kZRPutAfter = 1,
    kZRPutBefore = 2,
};

class ZRVariable {
public:
    // A clear variable, with no name or with the name (retained).
    ZRVariable() = default;
    explicit ZRVariable(ZRNameRef name);
    ZRVariable(const ZRVariable&) = delete;
    ZRVariable& operator=(const ZRVariable&) = delete;
    // Releases the value and the name.
    ~ZRVariable();

    ZRNameRef GetName() const { return m_name; }
    ZRVariable* GetNext() const { return m_next; }
    void SetNext(ZRVariable* next) { m_next = next; }

    bool IsMessageVariable() const { return m_isMessageVariable; }
    void SetMessageVariable(bool on) { m_isMessageVariable = on; }
    bool IsEnvironmentVariable() const { return m_isEnvironmentVariable; }
    bool IsGlobal() const { return m_isGlobal; }
    // Set on a variable made on its first undeclared use: until a put clears it, the variable
    // reads as its own name.
    bool IsValueOwnName() const { return m_valueIsOwnName; }
    void SetValueOwnName(bool on) { m_valueIsOwnName = on; }

    // --- Reading.

    bool IsClear() const { return m_value.m_type == kZRExecValueTypeNone; }
    bool IsArray() const { return m_value.m_type == kZRExecValueTypeArrayRef; }
    // The value is the empty name or an empty string.
    bool IsEmpty() const;
    // The value as a reference, borrowed: the name while it reads as its own name; a clear or
    // unboxed value is boxed first and kept boxed (clear gives the null value). The null value
    // when boxing runs out of memory.
    ZRValueRef GetValueRef();
    // A new reference to that value. False with out-of-memory pending.
    bool CopyValueRef(ZRValueRef* out);
    // A copy as an exec value; unboxed values stay unboxed.
    void CopyExecValue(ZRExecValue& out)
    {
        if (m_valueIsOwnName)
            ZRExecValueSetWithValueRef(out, ZRValueRetain(m_name));
        else
            ZRExecValueCopy(m_value, out);
    }
    // The value when it is a real (and the variable does not read as its name), read in place;
    // false for any other value. Inline: operators read numbers of plain variables here.
    bool PeekReal(double* out) const
    {
        if (m_valueIsOwnName || m_value.m_type != kZRExecValueTypeDouble)
            return false;
        *out = m_value.m_double;
        return true;
    }
    // A new reference to the element at path (the value for an empty path); the empty string when
    // the variable holds no array or the element is missing.
    bool CopyValueAtPath(ZRExecContext& ctxt, ZRKeyPath path, ZRValueRef* out);
    // The element at path, borrowed; null when the variable holds no array or it is missing.
    ZRValueRef PeekValueAtPath(ZRKeyPath path, bool caseSensitive);
    // As CopyValueAtPath into an exec value, for a one-key path given as the key's native text.
    void CopyExecValueAtKeyText(ZRExecContext& ctxt, const char* chars, uint32_t length, ZRExecValue& out);

    // --- Writing. Failures set the context's status to 0 (the caller records its error) unless
    // the comment says otherwise. The puts (PutValue, PutAtPath, PutExecValueAtPath,
    // PutExecValueAtKeyText, SetExecValue) end the own-name reading before they store, whoever
    // calls them: a variable that has been given a value never reads as its name again.

    // Stores a copy of value at path without announcing it. A path turns the value into a
    // mutable array first (anything else is dropped). False with out-of-memory pending.
    bool StoreAtPath(ZRKeyPath path, bool caseSensitive, ZRValueRef value);
    // Stores with the put mode and announces the change.
    bool PutValue(ZRExecContext& ctxt, ZRValueRef value, ZRPutMode mode);
    bool PutAtPath(ZRExecContext& ctxt, ZRValueRef value, ZRKeyPath path, ZRPutMode mode);
    // As PutAtPath for an exec value, which it consumes.
    bool PutExecValueAtPath(ZRExecContext& ctxt, ZRExecValue& value, ZRKeyPath path, ZRPutMode mode);
    // As PutExecValueAtPath with mode 0, for a one-key path given as the key's native text.
    bool PutExecValueAtKeyText(ZRExecContext& ctxt, ZRExecValue& value, const char* chars, uint32_t length);
    // Mode 0 with no path: an unboxed value is moved in unchanged; then announces.
    bool SetExecValue(ZRExecContext& ctxt, ZRExecValue& value, ZRPutMode mode)
    {
        m_valueIsOwnName = false;
        // An unboxed value put over an unboxed one (a loop's counter or sum) is a plain move: inline.
        if (mode == kZRPutInto && value.m_type > kZRExecValueTypeNumberRef &&
            m_value.m_type > kZRExecValueTypeNumberRef) {
            m_value = value;
            value = ZRExecValue();
            Changed(ctxt, true);
            return true;
        }
        return StoreExecValue(ctxt, value, mode);
    }
    // Appends (1) or prepends (2): data as bytes when CanAppendData holds, anything else as text.
    bool PutBeforeOrAfter(ZRExecContext& ctxt, ZRValueRef value, ZRKeyPath path, ZRPutMode mode);
    // The same for an exec value (consumed); a value that has no text fails with the status left
    // at 1.
    bool PutExecValueBeforeOrAfter(ZRExecContext& ctxt, ZRExecValue& value, ZRKeyPath path, ZRPutMode mode);
    // Whether the target (the element at path, or the value) may take bytes: data, unboxed or
    // clear, no text, or text all of whose characters are native.
    bool CanAppendData(ZRExecContext& ctxt, ZRKeyPath path);
    // Replaces a range of the target's code units (of its bytes, for data under the same test) by
    // value, then announces.
    bool ReplaceRange(ZRExecContext& ctxt, ZRValueRef value, ZRRange range, ZRKeyPath path);
    bool DeleteRange(ZRExecContext& ctxt, ZRRange range, ZRKeyPath path);
    // Without a path clears the variable, deleting the environment variable it mirrors; with one
    // removes the element (a missing one, or a variable without an array, is left alone).
    bool Remove(ZRExecContext& ctxt, ZRKeyPath path);
    // Releases the value; the variable is clear. Nothing is announced.
    // Inline: every call clears the result and every frame its formals.
    void Clear() { ZRExecValueRelease(m_value); }
    // Takes over an exec value (left clear) as the whole value; nothing is announced.
    void TakeExecValue(ZRExecValue& value);
    // Makes the variable a clear one named name (retained; null for none), with every flag off, so
    // that a handler's frame can use it for another call.
    void Reset(ZRNameRef name)
    {
        ZRExecValueRelease(m_value);
        ZRNameRef old = m_name;
        m_name = name != nullptr ? ZRRetain(name) : nullptr;
        ZRValueRelease(old);
        m_next = nullptr;
        m_isMessageVariable = m_isEnvironmentVariable = m_isGlobal = m_isDeferred = m_valueIsOwnName = false;
    }
    // The same for a variable that Reset(nullptr) left clear (or a new one): only the name is
    // taken, and the value it then takes over moved in, since there is nothing to drop.
    void NameClear(ZRNameRef name) { m_name = ZRRetain(name); }
    // A handler's formal borrows its name from the handler for the length of a call, which keeps
    // it: taken without a retain, let go (before Reset) without a release.
    void BorrowName(ZRNameRef name) { m_name = name; }
    void ForgetBorrowedName() { m_name = nullptr; }
    void MoveIntoClear(ZRExecValue& value)
    {
        m_value = value;
        value = ZRExecValue();
    }
    // A copy of value (an owned payload retained) into a clear variable.
    void CopyIntoClear(const ZRExecValue& value) { ZRExecValueCopy(value, m_value); }

    // Direct stores of engine code; nothing is announced.
    void SetReal(double value)
    {
        ZRExecValueRelease(m_value);
        ZRExecValueSetDouble(m_value, value);
    }
    // False with out-of-memory pending.
    bool SetCountedString(const ZRCountedString& text);
    // A string of count native characters taken from a block of the foundation's memory
    // functions, which is freed whatever happens. False with out-of-memory pending.
    bool SetCharsAndFree(char* chars, uint32_t count);
    // The value made a mutable string (or data) for appends in place; what cannot be converted is
    // replaced by an empty one, the status set back to 1. False only when memory runs out.
    bool EnsureMutableString(ZRExecContext& ctxt);
    bool EnsureMutableData(ZRExecContext& ctxt);

    // Whether a change may be announced, which can run script.
    bool IsAnnounced() const { return m_isEnvironmentVariable || m_isMessageVariable || !ZRwatchedvariables.empty(); }
    // Announces a change: a "$" variable (but "$1" ... and "$#") sets the environment; "msg" is
    // shown; with notifyWatchers the first matching watched-variable entry is told.
    void Changed(ZRExecContext& ctxt, bool notifyWatchers)
    {
        // Most variables are neither mirrored nor shown nor watched: every store checks inline.
        if (m_isEnvironmentVariable || m_isMessageVariable || (notifyWatchers && !ZRwatchedvariables.empty()))
            Announce(ctxt, notifyWatchers);
    }

private:
    friend bool ZRVariableEnsureGlobal(ZRNameRef name, ZRVariable** out);
    friend class ZRContainer;

    bool EnsureMutableArray();
    // StoreAtPath for a path of one or more keys, which store puts the copy in along.
    template <typename StoreInArray>
    bool StoreElementCopy(ZRValueRef value, StoreInArray store);
    // SetExecValue for every other case; the general one past the appends in place.
    bool StoreExecValue(ZRExecContext& ctxt, ZRExecValue& value, ZRPutMode mode);
    bool StoreExecValueGeneral(ZRExecContext& ctxt, ZRExecValue& value, ZRPutMode mode);
    bool AppendString(ZRExecContext& ctxt, ZRStringRef text, ZRKeyPath path, ZRPutMode mode);
    // Changes the text of the element at a path of one or more keys with change, which is given a
    // mutable string of its own; the result is stored back. False with the context in error.
    template <typename Change>
    bool ChangeElementText(ZRExecContext& ctxt, ZRKeyPath path, Change change);
    bool AppendData(ZRExecContext& ctxt, ZRDataRef data, ZRKeyPath path, ZRPutMode mode);
    // The environment variable this one mirrors, when it may be touched.
    bool MirrorsEnvironment() const;
    // The body of Changed once something may need telling.
    void Announce(ZRExecContext& ctxt, bool notifyWatchers);

    ZRNameRef m_name = nullptr;
    ZRExecValue m_value;
    ZRVariable* m_next = nullptr;
    bool m_isMessageVariable = false;
    bool m_isEnvironmentVariable = false;
    bool m_isGlobal = false;
    bool m_isDeferred = false;
    bool m_valueIsOwnName = false;
};

// The global variables, newest first.
extern ZRVariable* ZRglobals;

// A new clear variable (without a name, or named) on no list; the caller deletes it. False with
// out-of-memory pending, as for a null name (ZRNAME's when memory ran out).
bool ZRVariableCreate(ZRVariable** out);
bool ZRVariableCreateWithName(ZRNameRef name, ZRVariable** out);
// The global of that name (caseless), or null.
ZRVariable* ZRVariableFindGlobal(ZRNameRef name);
// The same by native text; null also when no such name exists at all.
ZRVariable* ZRVariableFindGlobalByCString(const char* name);
// The global of that name, made at the head of ZRglobals when there is none; a new "$NAME" starts
// with the value of the environment variable NAME when it is set. False with out-of-memory
// pending, as for a null name.
bool ZRVariableEnsureGlobal(ZRNameRef name, ZRVariable** out);
// Whether the name begins with "$": such a global mirrors the environment.
bool ZRVariableIsEnvironmentName(ZRNameRef name);
// Stores value into the variable without announcing it.
bool ZRVariableSetValue(ZRVariable* variable, ZRValueRef value);
// Deletes every global.
void ZRVariableDeleteGlobals();

// A resolved place to store into: a variable and a key path. Up to six keys are held in the
// record itself. The container owns its keys and borrows the variable.
class ZRContainer {
public:
    ZRContainer() = default;
    ZRContainer(const ZRContainer&) = delete;
    ZRContainer& operator=(const ZRContainer&) = delete;
    ~ZRContainer() { Clear(); }

    ZRVariable* GetVariable() const { return m_variable; }
    void SetVariable(ZRVariable* variable) { m_variable = variable; }
    ZRKeyPath GetPath() const { return ZRKeyPath(m_keys, m_count); }
    // Appends a key (retained). False with out-of-memory pending.
    bool AddKey(ZRNameRef key);
    // Copies another container's variable and keys (retained). False with out-of-memory pending.
    bool CopyFrom(const ZRContainer& other);

    // A new reference to the element at the path (the value for an empty path); missing elements
    // give the empty string.
    bool Eval(ZRExecContext& ctxt, ZRValueRef* out);
    // With an empty path the variable's exec value (unboxed stays unboxed), else the element.
    bool EvalExecValue(ZRExecContext& ctxt, ZRExecValue& out);
    // The element, borrowed, looked up caselessly; the empty string when missing.
    ZRValueRef GetValueRef();
    bool Set(ZRExecContext& ctxt, ZRValueRef value, ZRPutMode mode);
    bool SetExecValue(ZRExecContext& ctxt, ZRExecValue& value, ZRPutMode mode);
    // Ends the own-name state (dropping the name value), then stores without announcing, keys
    // caseless. False with out-of-memory pending.
    bool StoreRaw(ZRValueRef value);
    bool StoreEmpty();
    bool Remove(ZRExecContext& ctxt);
    // Releases the keys; the variable is forgotten.
    void Clear();

private:
    static constexpr uint32_t kInlineKeys = 6;

    ZRNameRef m_inline[kInlineKeys] = {};
    ZRNameRef* m_keys = m_inline;
    uint32_t m_count = 0;
    uint32_t m_capacity = kInlineKeys;
    ZRVariable* m_variable = nullptr;
};
