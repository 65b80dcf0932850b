// One compiled handler of a script: a message handler ("on", "command"), a function, a property
// handler ("getprop", "setprop") or a "before" or "after" handler. Its handler list makes it while
// parsing, lets it parse its header and body, and owns it.
//
// Declarations are kept in order: formals, locals (the implicit "it" among them unless a formal
// is named "it"), constants and globals; a variable reference to a local or formal holds the
// handler and the index of its declaration. The state of the running call (its parameter
// containers and local variables) is a frame taken from an engine-wide stack of frames that are
// kept for reuse, so that a call in steady state allocates nothing; Execute saves the frame of an
// outer call of the same handler and restores it on return, so references reach the innermost
// call.
#pragma once
#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/types.h"

#include "syntax/parse_status.h"

class ZRContainer;
class ZRExecContext;
class ZRExpression;
class ZRParameter;
class ZRScriptHandlerList;
class ZRScriptPoint;
class ZRStatement;
class ZRVarRef;
class ZRVariable;
struct ZRScriptHandlerFrame;
struct ZRScriptHandlerNameIndex;

// A name's declarations in a handler, each as its index plus one (0: none).
struct ZRScriptHandlerNameSlots {
    uint32_t local = 0;
    uint32_t formal = 0;
};

// The variables of a running call, read inline on every variable access: its locals by
// declaration index and its parameter slots. The frame that makes them extends this.
struct ZRScriptHandlerSlots {
    std::vector<ZRVariable*> locals;
    std::vector<ZRContainer*> parameters;
    uint32_t passed = 0;  // the number of actual parameters the call was given
};

enum ZRExecStatus : uint32_t;

// The kind of a handler, as the handler keywords give it; also the index (minus one) of its array
// in the handler list.
enum ZRScriptHandlerType : uint8_t {
    kZRScriptHandlerTypeCommand = 1,  // "command", "on"
    kZRScriptHandlerTypeFunction = 2,
    kZRScriptHandlerTypeGetProp = 3,
    kZRScriptHandlerTypeSetProp = 4,
    kZRScriptHandlerTypeBefore = 5,
    kZRScriptHandlerTypeAfter = 6,
};
constexpr uint32_t kZRScriptHandlerTypeCount = 6;
// The code of "private" among the handler keywords: a modifier, not a kind.
constexpr uint32_t kZRScriptHandlerModifierPrivate = 7;

// Parameter flag: the formal was written with a leading "@" and aliases the caller's variable.
constexpr uint8_t kZRScriptParameterByReference = 0x1;

struct ZRScriptHandlerParameterInfo {
    ZRNameRef name;
    uint8_t flags;
};

// initialValue is null for a variable made on its first use (it starts as its own name), kZRNull
// for a "local" without "=" (it starts empty), else the value given.
struct ZRScriptHandlerLocalInfo {
    ZRNameRef name;
    ZRValueRef initialValue;
};

struct ZRScriptConstantInfo {
    ZRNameRef name;
    ZRValueRef value;
};

// Appends a constant to a handler's or a handler list's constants, retaining its name and value.
// Normal, or error with out-of-memory pending and the list unchanged.
ZRParseStatus ZRScriptConstantListAdd(std::vector<ZRScriptConstantInfo>& constants, ZRNameRef name,
                                      ZRValueRef value);

// Declares a global in a handler's or a handler list's globals (borrowed from the globals list,
// made there when missing); a name there already is ignored. False with out-of-memory pending.
bool ZRScriptGlobalListAdd(std::vector<ZRVariable*>& globals, ZRNameRef name);

// What a constant's name stands for in an expression: a new literal node holding the value.
// Normal, or error with out-of-memory pending.
ZRParseStatus ZRScriptConstantCreateLiteral(ZRValueRef value, ZRExpression** out);

class ZRScriptHandler {
public:
    // An empty handler of the kind; its name is set by Parse.
    ZRScriptHandler(ZRScriptHandlerType type, bool isPrivate);
    ZRScriptHandler(const ZRScriptHandler&) = delete;
    ZRScriptHandler& operator=(const ZRScriptHandler&) = delete;
    // Deletes the statements and releases every name and value held.
    ~ZRScriptHandler();

    // Reads the rest of the header line after the handler keyword, the body and the "end" line.
    // Errors go to ZRparseerrors; the handler list deletes a handler whose parse failed.
    ZRParseStatus Parse(ZRScriptPoint& sp, bool isPropertyHandler);

    // Runs a call of the handler in the context (whose object, handler list and handler are set):
    // binds the actual parameters (first on; null for none) to the formals, makes fresh locals,
    // clears the result, runs the body (RunBody) and drops the call's state. A by-reference formal
    // without a variable argument, or a value that cannot be had, fails the binding with 242 at
    // the line before the header, naming the handler, and status 0.
    ZRExecStatus Execute(ZRExecContext& ctxt, ZRParameter* first);

    // Runs the body in the context (whose handler is this one) with the debugger's hooks. A
    // statement that fails, or leaves "next repeat" or "exit repeat", adds 241 with the handler's
    // name and ends the body with 0 (with 1 under exit to top); "exit", "exit switch" and
    // "return" end it with 1; "pass", "pass to top" and "not handled" end it with their status,
    // and "pass" also sets ZRmessagepassed.
    ZRExecStatus RunBody(ZRExecContext& ctxt);

    // --- Declarations, made while parsing (and by "local" run through "do").

    // Declares a formal parameter from the current token (a leading "@": by reference). A name
    // already declared as a formal is error 493.
    ZRParseStatus NewParameter(ZRScriptPoint& sp);
    // Records a local declaration (initialValue retained; see ZRScriptHandlerLocalInfo) and gives
    // its index; while a call runs, its variable is made at once. False with out-of-memory pending.
    bool DeclareLocal(ZRNameRef name, ZRValueRef initialValue, uint32_t* index);
    // A "local" naming the handler's own "it": gives it that first value (retained; null for none)
    // in every call, or at once in the call in progress, where a second "it" would be one no name
    // reaches. A formal named "it" keeps what the caller passed. False with out-of-memory pending.
    bool DeclareIt(ZRValueRef initialValue);
    // DeclareLocal, and a new reference node to the local. Normal, or error with out-of-memory
    // pending.
    ZRParseStatus NewVariable(ZRNameRef name, ZRValueRef initialValue, ZRVarRef** out);
    // A new reference node for the name (caseless): a local, a formal, a global declared here, a
    // "$" global (made from the environment when missing), else what the handler list finds with
    // its script locals that still read as their own name passed over. Normal, no match (4), or
    // error with out-of-memory pending.
    ZRParseStatus FindVariable(ZRNameRef name, ZRVarRef** out);
    // Declares a global in the handler (made when missing); a name declared here already is
    // ignored. False with out-of-memory pending.
    bool AddGlobal(ZRNameRef name);
    // Appends a constant (name and value retained); the first of a name wins at lookup.
    ZRParseStatus AddConstant(ZRNameRef name, ZRValueRef value);
    // A new literal node holding the value of the first constant of that name, else the handler
    // list's answer.
    ZRParseStatus FindConstant(ZRNameRef name, ZRExpression** out);
    // Releases the locals and constants declared after the first count ones (what a call declared
    // through "do" is dropped when it ends).
    void DropLocalsAfter(uint32_t count);
    void DropConstantsAfter(uint32_t count);

    // The declaration of the handler's "it": a formal named "it", else the implicit local. False
    // when the header has not been parsed.
    bool GetItDeclaration(uint32_t* index, bool* isParameter) const
    {
        *index = m_itIndex;
        *isParameter = m_itIsParameter;
        return m_itIndex != kNoIt;
    }

    // --- The running call.

    // The number of actual parameters the call in progress was given ("paramcount").
    uint32_t GetParameterCount() const { return m_frame != nullptr ? m_frame->passed : 0; }
    // The call whose variables the handler's statements reach, which becomes `frame`: a script
    // run in the context of an outer call of a handler that called itself sets that call's frame
    // for its run and puts the one it got back afterwards.
    ZRScriptHandlerSlots* ExchangeFrame(ZRScriptHandlerSlots* frame) { return std::exchange(m_frame, frame); }
    // Parameter index of the call in progress, borrowed: 0 the handler's name, past the bound
    // ones the empty string.
    ZRValueRef GetParameter(uint32_t index) const;
    // The local variable of that index of the call in progress (null with isParameter set, or
    // when no call runs); the container of that formal (null with isParameter clear).
    ZRVariable* GetRunningLocal(uint32_t index, bool isParameter) const
    {
        if (isParameter || m_frame == nullptr)
            return nullptr;
        if (index >= m_frame->locals.size()) [[unlikely]]
            return MakeLateRunningLocal(index);
        ZRVariable* variable = m_frame->locals[index];
        return variable != nullptr ? variable : MakeRunningLocal(index);
    }
    // The local of that index of the call in progress when it is made already, else null.
    ZRVariable* PeekRunningLocal(uint32_t index) const
    {
        return m_frame != nullptr && index < m_frame->locals.size() ? m_frame->locals[index] : nullptr;
    }
    ZRContainer* GetRunningParameter(uint32_t index, bool isParameter) const
    {
        if (!isParameter || m_frame == nullptr || index >= m_frame->parameters.size())
            return nullptr;
        return m_frame->parameters[index];
    }
    // Whether a call of the handler is in progress.
    bool HasRunningCall() const { return m_frame != nullptr; }
    // The container of the declared formal of that index in the call in progress, which there
    // must be. A call's frame has a slot for every declared formal, written before its body runs,
    // so neither the index nor the slot needs a test.
    ZRContainer* GetRunningFormal(uint32_t index) const
    {
        assert(m_frame != nullptr && index < m_parameters.size() && index < m_frame->parameters.size() &&
               m_frame->parameters[index] != nullptr);
        return m_frame->parameters[index];
    }
    // The reference to the handler's "it" (a local, or a formal named "it"); null before the
    // header is parsed.
    ZRVarRef* GetItReference() const { return m_itReference; }
    // The number of calls in progress.
    int16_t GetActiveCalls() const { return m_activeCalls; }

    // --- Listings.

    // Line-feed-separated lines of comma-separated names: the formals, the locals, the handler
    // list's script locals and, with includeGlobals, the globals (the handler's own first, then
    // the list's others). *out is a new string. False with out-of-memory pending.
    bool ListVariableNames(bool includeGlobals, ZRStringRef* out) const;

    // New proper lists of names in declaration order. False with out-of-memory pending.
    bool CopyParameterNames(ZRProperListRef* out) const;
    bool CopyLocalNames(ZRProperListRef* out) const;
    bool CopyConstantNames(ZRProperListRef* out) const;
    bool CopyGlobalNames(ZRProperListRef* out) const;

    // --- The record.

    ZRNameRef GetName() const { return m_name; }
    // The caseless search key of the name (ZRNameGetCaselessSearchKey), kept for the list's search.
    uintptr_t GetSearchKey() const { return m_searchKey; }
    // Sets the name (retained); the header parse does this.
    void SetName(ZRNameRef name);
    ZRScriptHandlerType GetType() const { return m_type; }
    bool IsPrivate() const { return m_isPrivate; }
    bool IsPropertyHandler() const { return m_isPropertyHandler; }
    bool HasKeyParameter() const { return m_hasKeyParameter; }
    ZRScriptHandlerList* GetHandlerList() const { return m_handlerList; }
    void SetHandlerList(ZRScriptHandlerList* list) { m_handlerList = list; }
    // Lines of the header and of the "end" line, counted as the reader counts them (to 65535).
    uint16_t GetFirstLine() const { return m_firstLine; }
    uint16_t GetLastLine() const { return m_lastLine; }
    void SetLines(uint16_t first, uint16_t last)
    {
        m_firstLine = first;
        m_lastLine = last;
    }
    // Not 0 for handlers made by extensions: a failing call is reported with it.
    uint16_t GetReferenceNumber() const { return m_referenceNumber; }
    void SetReferenceNumber(uint16_t number) { m_referenceNumber = number; }
    ZRStatement* GetStatements() const { return m_statements; }
    // Appends a statement to the body, which then owns it.
    void AppendStatement(ZRStatement* statement);

    uint32_t GetFormalParameterCount() const { return uint32_t(m_parameters.size()); }
    const ZRScriptHandlerParameterInfo& GetFormalParameter(uint32_t index) const { return m_parameters[index]; }
    uint32_t GetLocalCount() const { return uint32_t(m_locals.size()); }
    // Whether a formal or a local of the handler has that name.
    bool DeclaresVariable(ZRNameRef name) const
    {
        uint32_t index;
        bool isParameter;
        return FindDeclared(name, &index, &isParameter);
    }
    const ZRScriptHandlerLocalInfo& GetLocal(uint32_t index) const { return m_locals[index]; }
    uint32_t GetConstantCount() const { return uint32_t(m_constants.size()); }
    const ZRScriptConstantInfo& GetConstant(uint32_t index) const { return m_constants[index]; }
    uint32_t GetGlobalCount() const { return uint32_t(m_globals.size()); }
    ZRVariable* GetGlobal(uint32_t index) const { return m_globals[index]; }

    // Declares a formal by name; false when the name is already a formal (the caller reports 493)
    // or memory runs out (out-of-memory pending).
    bool AddParameter(ZRNameRef name, uint8_t flags);

private:
    // Makes the local of that index for the call in progress, at its first use; null with
    // out-of-memory pending.
    ZRVariable* MakeRunningLocal(uint32_t index) const;
    // The same for a local declared after the call in progress sized its slots; null when the
    // index names no declaration, or with out-of-memory pending.
    ZRVariable* MakeLateRunningLocal(uint32_t index) const;
    static constexpr uint32_t kNoIt = UINT32_MAX;

    // The declaration a name finds among the locals (first) and formals: by a scan while there
    // are few, else through an index made then and kept as declarations are added (a handler of
    // tens of thousands compiles in linear time).
    bool FindDeclared(ZRNameRef name, uint32_t* index, bool* isParameter) const;
    // The formal of that name alone.
    bool FindFormal(ZRNameRef name, uint32_t* index) const;
    // Keeps the index, when there is one, in step with a declaration just added.
    void IndexDeclared(ZRNameRef name, uint32_t index, bool isParameter) const;
    // The name's entry in the index (made here once there are kIndexedFrom declarations; an
    // entry of no slots when the name is not declared), or null while the scan serves.
    const ZRScriptHandlerNameSlots* LookUpIndexed(ZRNameRef name) const;
    static constexpr size_t kIndexedFrom = 32;

    // Binds the actual parameters from actual on to slots parameter slots of the frame. False when
    // a by-reference formal has no container or a value cannot be had (with out-of-memory
    // pending when memory ran out).
    bool Bind(ZRExecContext& ctxt, ZRScriptHandlerFrame& frame, ZRParameter* actual, uint32_t slots);
    // Reads the body statements up to and including the "end" line.
    ZRParseStatus ParseBody(ZRScriptPoint& sp);
    // Notes, before a declaration made while calls run, what the innermost call must drop when it
    // ends: the counts of locals and constants it started with, unless it declared before. False
    // with out-of-memory pending.
    bool NoteLateDeclaration();
    // Drops what the call that just ended (leaving m_activeCalls calls) declared.
    void DropLateDeclarations();
    // Runs one statement (again, when the debugger repairs it). True to go on with the next one;
    // false ends the body with *end.
    bool RunStatement(ZRExecContext& ctxt, ZRStatement* statement, ZRExecStatus* end);

    ZRScriptHandlerList* m_handlerList = nullptr;
    ZRStatement* m_statements = nullptr;
    ZRStatement* m_lastStatement = nullptr;
    std::vector<ZRScriptHandlerLocalInfo> m_locals;
    std::vector<ZRScriptHandlerParameterInfo> m_parameters;
    uint32_t m_byReferenceFormals = 0;  // formals of m_parameters written with "@"
    std::vector<ZRScriptConstantInfo> m_constants;
    std::vector<ZRVariable*> m_globals;  // borrowed from the globals list
    ZRScriptHandlerSlots* m_frame = nullptr;  // the call in progress (a ZRScriptHandlerFrame)
    ZRVarRef* m_itReference = nullptr;        // owned
    mutable ZRScriptHandlerNameIndex* m_nameIndex = nullptr;  // owned; see FindDeclared
    // For each running call that declared through "do", innermost last: its depth among the calls
    // of this handler (m_activeCalls while it is the innermost) and the counts of locals and
    // constants it started with. A call that declared nothing has no entry, so a call's end asks
    // one question instead of saving and comparing the counts.
    struct LateDeclarations {
        int16_t depth;
        uint32_t locals;
        uint32_t constants;
    };
    std::vector<LateDeclarations> m_lateDeclarations;
    int16_t m_activeCalls = 0;
    uint32_t m_itIndex = kNoIt;
    bool m_itIsParameter = false;
    uint16_t m_firstLine = 0;
    uint16_t m_lastLine = 0;
    uint16_t m_referenceNumber = 0;
    ZRNameRef m_name = nullptr;
    uintptr_t m_searchKey = 0;
    bool m_isPropertyHandler = false;
    bool m_hasKeyParameter = false;
    bool m_isPrivate;
    ZRScriptHandlerType m_type;
};
