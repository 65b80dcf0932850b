// The compiled form of one object's script: its handlers in six arrays, one per kind, and the
// variables and constants declared outside any handler. After a successful parse each array is
// sorted by the handlers' caseless search keys (name addresses compared as machine words), so a
// handler is found by binary search; the order is that of the keys, not alphabetical, and may
// change from one run to the next. Script locals live as long as the list; a reference to one holds
// the variable itself.
#pragma once
#include <cstdint>
#include <vector>

#include "exec/script_handler.h"
#include "foundation/types.h"
#include "syntax/parse_status.h"

class ZRExecContext;
class ZRExpression;
class ZRObject;
class ZRVarRef;
class ZRVariable;
enum ZRExecStatus : uint32_t;

// The "preservevariables" setting: while set, a script local declared without a value keeps its
// variable, and value, when the script is parsed again.
extern bool ZRpreservevariables;

class ZRScriptHandlerList {
public:
    ZRScriptHandlerList() = default;
    ZRScriptHandlerList(const ZRScriptHandlerList&) = delete;
    ZRScriptHandlerList& operator=(const ZRScriptHandlerList&) = delete;
    ~ZRScriptHandlerList();

    // Parses a script given as UTF-16 data ending in a NUL code unit, for the object (null for
    // none). Normal on success; error with the errors in ZRparseerrors (the handlers parsed before
    // the error are kept, unsorted). The script's first line is numbered firstLine.
    ZRParseStatus Parse(ZRObject* object, ZRDataRef script, uint16_t firstLine = 1);
    // Converts the string to such data and parses it.
    ZRParseStatus ParseScriptText(ZRObject* object, ZRStringRef script, uint16_t firstLine = 1);

    // The handler of the kind and name (private ones too): normal with *out set, or "no such
    // handler" (11). The arrays must be sorted (a successful parse sorts them).
    ZRExecStatus FindHandler(ZRScriptHandlerType type, ZRNameRef name, ZRScriptHandler** out) const;
    // The same handler, or null; a lookup like the last one is answered here without a call.
    ZRScriptHandler* LookUpHandler(ZRScriptHandlerType type, ZRNameRef name) const
    {
        if (name != m_lastName || type != m_lastType)
            LookUpInIndex(type, name);
        return m_lastHandler;
    }
    // Whether the list holds a handler of the kind and name (caseless); usable while parsing,
    // before the arrays are sorted.
    bool HasHandler(ZRScriptHandlerType type, ZRNameRef name) const;
    // Appends a handler to the array of its kind unless one of that name is there already; true
    // when the list took it (and owns it now). False leaves the handler to the caller; with memory
    // exhausted out-of-memory is then pending.
    bool AddHandler(ZRScriptHandler* handler);
    // Sorts every array by search key, and keeps the sorted keys beside each for the search.
    void SortHandlers();
    uint32_t GetHandlerCount(ZRScriptHandlerType type) const { return uint32_t(m_handlers[type - 1].size()); }
    ZRScriptHandler* GetHandler(ZRScriptHandlerType type, uint32_t index) const { return m_handlers[type - 1][index]; }

    // Appends a constant (name and value retained); the first of a name wins at lookup.
    ZRParseStatus AddConstant(ZRNameRef name, ZRValueRef value);
    // A new literal node holding the value of the first constant of that name, or no match.
    ZRParseStatus FindConstant(ZRNameRef name, ZRExpression** out);

    // Declares a script local and gives a new reference node to it. While the script is parsed
    // again with variables preserved, a local of the same name from the previous parse is taken
    // over with its value, unless createNow is set. With createNow the variable gets its value at
    // once: initialValue, or its own name when initialValue is null. initialValue (retained, or
    // null) is recorded by index. Normal, or error with out-of-memory pending.
    ZRParseStatus NewScriptLocal(ZRNameRef name, ZRValueRef initialValue, ZRVarRef** out, bool createNow);
    // Declares a global at script level (made when missing); a name declared here already is
    // ignored. False with out-of-memory pending.
    bool AddGlobal(ZRNameRef name);
    uint32_t GetGlobalCount() const { return uint32_t(m_globals.size()); }
    ZRVariable* GetGlobal(uint32_t index) const { return m_globals[index]; }
    uint32_t GetScriptLocalCount() const { return uint32_t(m_initialValues.size()); }
    ZRVariable* GetFirstScriptLocal() const { return m_scriptLocals; }
    // The value each script local's declaration gave (null for none), by index.
    ZRValueRef GetScriptLocalInitialValue(uint32_t index) const { return m_initialValues[index]; }
    // Comma-separated names in declaration order, as new strings. False with out-of-memory pending.
    bool ListScriptLocalNames(ZRStringRef* out) const;
    bool ListGlobalNames(ZRStringRef* out) const;

    uint32_t GetConstantCount() const { return uint32_t(m_constants.size()); }
    const ZRScriptConstantInfo& GetConstant(uint32_t index) const { return m_constants[index]; }
    ZRObject* GetObject() const { return m_object; }

    // One string per handler, kinds in order 1 to 6, each kind's in the order of the script:
    // "[P]<letter> <name> <first line> <last line>", private ones only with includePrivate; with
    // withObject the first string alone ends with the object's long id. *out is a new proper list
    // of strings. False with an error pending.
    bool ListHandlers(ZRExecContext* context, bool includePrivate, bool withObject, ZRProperListRef* out) const;

    // Visitors: each calls the callback with the user value and stops with false at the first
    // callback that answers false.
    bool ForEachConstant(bool (*callback)(void* user, const ZRScriptConstantInfo& constant), void* user) const;
    bool ForEachHandler(bool (*callback)(void* user, ZRScriptHandlerType type, ZRScriptHandler* handler, bool flag),
                        void* user, bool flag) const;

    bool ForEachScriptLocal(bool (*callback)(void* user, ZRVariable* variable), void* user) const;
    bool ForEachGlobal(bool (*callback)(void* user, ZRVariable* variable), void* user) const;

    // Deletes every handler and script local and releases the constants and initial values.
    void Clear();

private:
    // With variables preserved, moves the script locals into the save table for the next parse;
    // with keepIndexMap (the script of a behavior) their new indices are recorded too.
    void SaveScriptLocals(bool keepIndexMap);
    // After a parse of a behavior's script: the objects' copies of its script locals follow the
    // new layout (parsed, with an index map) or are dropped.
    void UpdateBehaviorCopies(bool parsed);
    // Deletes what no declaration took over from the save table.
    static void DeleteSavedScriptLocals();
    // Deletes the script locals and releases their initial values; forgets the globals.
    void ClearVariables();

    std::vector<ZRScriptHandler*> m_handlers[kZRScriptHandlerTypeCount];
    // An open-addressing index of the handlers by search key, made when they are sorted: a power
    // of two slots at most half full, a zero key empty. A lookup reads one or two slots.
    struct IndexSlot {
        uintptr_t key;
        ZRScriptHandler* handler;
    };
    std::vector<IndexSlot> m_index[kZRScriptHandlerTypeCount];
    // The handlers of every kind added since the last sort, indexed the same way, so that refusing
    // a second handler of a name costs the same for the ten-thousandth handler as for the first.
    std::vector<IndexSlot> m_added;
    size_t m_addedCount = 0;
    // The answer of the last lookup (a null handler for none) by kind and name, the name retained
    // so that its address cannot come back as another name's: a message sent again and again
    // along one path is answered without the index. Adding or sorting handlers forgets it.
    void ForgetLastLookup() const;
    // Finds the handler in the index and makes it (or its absence) the last lookup's answer.
    void LookUpInIndex(ZRScriptHandlerType type, ZRNameRef name) const;
    mutable ZRNameRef m_lastName = nullptr;
    mutable ZRScriptHandlerType m_lastType = ZRScriptHandlerType(0);
    mutable ZRScriptHandler* m_lastHandler = nullptr;
    ZRObject* m_object = nullptr;
    ZRVariable* m_scriptLocals = nullptr;  // owned, linked in declaration order
    ZRVariable* m_lastScriptLocal = nullptr;
    std::vector<ZRVariable*> m_globals;     // borrowed from the globals list
    std::vector<ZRScriptConstantInfo> m_constants;
    std::vector<ZRValueRef> m_initialValues;
};

// A new reference node for the name (caseless) among the list's script locals (with
// ignoreOwnNameLocals, passing over those still reading as their own name), its globals, "msg" and
// "each", and "$" globals (made from the environment when missing); then, when the debugger has
// selected a context of another list, among that context's variables. Normal, no match (4), or
// error with out-of-memory pending.
ZRParseStatus ZRScriptHandlerListFindVariable(ZRScriptHandlerList* list, ZRNameRef name, bool ignoreOwnNameLocals,
                                              ZRVarRef** out);
