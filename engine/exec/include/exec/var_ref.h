// Variable references and actual parameters. A ZRVarRef is the expression node for a variable
// name with optional bracketed keys; it is bound when parsed, to a fixed variable (a global, an
// engine variable, a script local) or to a slot of a handler (reaching the variable of the
// innermost running call), so no name is looked up at run time, and a
// reference without keys reaches its variable without evaluating anything. At run time it
// resolves to a container; each key is a name, a sequence array (keyed 1 to n) standing for its
// elements in order, or a value converted to a name.
#pragma once
#include <cstdint>
#include <new>

#include "exec/exec_value.h"
#include "exec/script_handler.h"
#include "exec/variable.h"
#include "syntax/expression.h"

// The most keys one reference may hold.
constexpr uint32_t kZRMaxVarRefKeys = 255;

class ZRVarRef final : public ZRExpression {
public:
    // Bound to a fixed variable (a global, an engine variable, a script local).
    explicit ZRVarRef(ZRVariable* variable) : m_variable(variable), m_shape(kShapeFixed) {}
    // Bound to a fixed container: its variable and path, which the reference's own keys extend.
    explicit ZRVarRef(ZRContainer* parameter) : m_parameter(parameter), m_isParameter(true) {}
    // Bound to a script local of a handler list, index its slot: while a behavior's handler runs
    // for an object, the reference reaches that object's own copy instead.
    ZRVarRef(ZRVariable* variable, uint32_t scriptLocalIndex)
        : m_variable(variable), m_index(scriptLocalIndex), m_followsBehavior(true)
    {
    }
    // Bound to a slot of a handler: local index, or formal parameter index, of whichever call of
    // the handler is running when the reference is evaluated.
    ZRVarRef(ZRScriptHandler* owner, uint32_t index, bool isParameter)
        : m_owner(owner), m_index(index), m_isParameter(isParameter), m_shape(isParameter ? kShapeFormal : kShapeLocal)
    {
    }
    // Deletes the key expressions.
    ~ZRVarRef() override;

    // Reads any "[" key "]" groups after the name. Errors go to ZRparseerrors: 442 when no key
    // expression follows "[" or 255 keys are held already, 443 when "]" is missing.
    ZRParseStatus ParseKeys(ZRScriptPoint& sp);
    uint32_t GetKeyCount() const { return m_keyCount; }
    // Appends a key expression, which the reference then owns. False with out-of-memory pending
    // (the expression is then deleted) or, with nothing pending, when 255 keys are held.
    bool AddKey(ZRExpression* key);

    // Inline, with the class final, so that a caller holding a reference (a loop's counter, a put's
    // destination) reads and stores a plain variable without a call.
    // A local not made yet takes the general path, which makes it, so that the fast one keeps no
    // call and needs no frame of its own.
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override
    {
        ZRVariable* variable = ReadableVariable();
        if (variable != nullptr) [[likely]] {
            variable->CopyExecValue(out);
            return;
        }
        EvalResolving(ctxt, out);
    }
    // Whether the reference may reach its variable without resolution (a fixed variable, a local
    // or a whole formal, without keys): what PeekReal can read. Settled once the keys are read.
    bool IsPlain() const { return m_shape != kShapeOther; }
    // What Eval would give when that is a real read in place from a variable reached without
    // resolution (a fixed one, a local made already, a whole formal); false otherwise, and the
    // caller evaluates. Nothing is made or evaluated.
    bool PeekReal(double* out) const
    {
        ZRVariable* variable = ReadableVariable();
        return variable != nullptr && variable->PeekReal(out);
    }
    // Resolves the variable and key path; a key that cannot be one is error 620.
    bool EvalContainer(ZRExecContext& ctxt, ZRContainer& out) override;
    ZRVarRef* GetVariableReference() override { return this; }

    // What "put" does to a whole variable: ends its own-name reading, then stores the exec value
    // (consumed) with the put mode and announces the change.
    bool PutExecValue(ZRExecContext& ctxt, ZRExecValue& value, ZRPutMode mode)
    {
        if (ZRVariable* variable = FastVariable())
            return variable->SetExecValue(ctxt, value, mode);
        ClearUnsetMarker(ctxt);
        return SetExecValue(ctxt, value, mode);
    }
    // Stores with the put mode and announces the change.
    bool Set(ZRExecContext& ctxt, ZRValueRef value, ZRPutMode mode);
    // The same for an exec value, which it consumes.
    bool SetExecValue(ZRExecContext& ctxt, ZRExecValue& value, ZRPutMode mode)
    {
        if (ZRVariable* variable = FastVariable())
            return variable->SetExecValue(ctxt, value, mode);
        return SetExecValueResolving(ctxt, value, mode);
    }
    bool ReplaceRange(ZRExecContext& ctxt, ZRValueRef value, ZRRange range);
    bool DeleteRange(ZRExecContext& ctxt, ZRRange range);
    // Removes the element at the path, or clears the variable without keys.
    bool Remove(ZRExecContext& ctxt);
    // Ends the own-name reading of the variable referred to (while a behavior's handler runs, the
    // running object's copy); "put" calls it before storing.
    void ClearUnsetMarker(ZRExecContext& ctxt)
    {
        if (ZRVariable* variable = GetVariable(ctxt))
            variable->SetValueOwnName(false);
    }

    // The variable referred to now, keys aside and behaviors not followed: null when the
    // reference names a slot of a handler that is not running. Inline: every variable access
    // starts here.
    ZRVariable* GetVariable() const
    {
        if (m_owner == nullptr) {
            if (!m_isParameter)
                return m_variable;
            return m_parameter != nullptr ? m_parameter->GetVariable() : nullptr;
        }
        if (!m_isParameter)
            return m_owner->GetRunningLocal(m_index, false);
        ZRContainer* container = m_owner->GetRunningParameter(m_index, true);
        return container != nullptr ? container->GetVariable() : nullptr;
    }
    // The same in the context: a script local reached while a behavior's handler runs is the
    // running object's copy. Null when there is none (with the status 0).
    ZRVariable* GetVariable(ZRExecContext& ctxt) const
    {
        return m_followsBehavior ? BehaviorVariable(ctxt) : GetVariable();
    }
    // The variable a reference without keys, parameter or behavior reaches when that variable is
    // made already, else null. A local's variable stays the slot's until its call returns, and a
    // fixed one for good, so a caller may hold it across statements of the same call.
    ZRVariable* PeekPlainVariable() const
    {
        if (m_shape == kShapeLocal)
            return m_owner->PeekRunningLocal(m_index);
        return m_shape == kShapeFixed ? m_variable : nullptr;
    }
    // The handler whose slot the reference names (null for a fixed variable or container), the
    // slot's index and whether it is a formal parameter.
    ZRScriptHandler* GetOwner() const { return m_owner; }
    uint32_t GetIndex() const { return m_index; }
    bool IsParameter() const { return m_isParameter; }

private:
    // How the reference reaches its variable: a fixed variable or a handler's local without keys
    // need no resolution; anything else (keys, parameters, behaviors) takes the general path.
    enum Shape : uint8_t {
        kShapeOther = 0,
        kShapeFixed = 1,
        kShapeLocal = 2,
        kShapeFormal = 3,  // a handler's formal without keys: read through its container
    };

    // The variable when the shape needs no resolution, else null. Inline: most reads and stores
    // of a script take this path.
    ZRVariable* FastVariable() const
    {
        if (m_shape == kShapeLocal)
            return m_owner->GetRunningLocal(m_index, false);
        return m_shape == kShapeFixed ? m_variable : nullptr;
    }
    // The variable a formal without keys reads whole: its container's, when that has no keys
    // (a by-reference formal may alias an element); else null.
    ZRVariable* WholeFormalVariable() const
    {
        if (m_shape != kShapeFormal || !m_owner->HasRunningCall())
            return nullptr;
        ZRContainer* container = m_owner->GetRunningFormal(m_index);
        return container->GetPath().m_count == 0 ? container->GetVariable() : nullptr;
    }
    // The variable Eval reads without resolution (a fixed one, a local made already, a whole
    // formal), else null.
    ZRVariable* ReadableVariable() const
    {
        switch (m_shape) {
        case kShapeFormal:
            return WholeFormalVariable();
        case kShapeLocal:
            return m_owner->PeekRunningLocal(m_index);
        case kShapeFixed:
            return m_variable;
        default:
            return nullptr;
        }
    }
    // EvalContainer; given soleKey, a key that would be the container's only one and comes as
    // native text is left there instead (soleKey->m_isText), for a lookup by that text.
    bool Resolve(ZRExecContext& ctxt, ZRContainer& out, ZRKeyText* soleKey);
    // Eval and SetExecValue past the fast path, out of line.
    void EvalResolving(ZRExecContext& ctxt, ZRExecValue& out);
    bool SetExecValueResolving(ZRExecContext& ctxt, ZRExecValue& value, ZRPutMode mode);
    ZRVariable* BehaviorVariable(ZRExecContext& ctxt) const;
    // The variable when the reference needs no resolution: a variable or local without keys.
    ZRVariable* DirectVariable(ZRExecContext& ctxt) const
    {
        return m_keyCount == 0 && !m_isParameter ? GetVariable(ctxt) : nullptr;
    }
    // The container a parameter slot holds now, or the fixed one.
    ZRContainer* ParameterContainer() const;
    ZRExpression* KeyAt(uint32_t index) const { return m_keyCount == 1 ? m_key : m_keys[index]; }

    ZRVariable* m_variable = nullptr;
    ZRContainer* m_parameter = nullptr;
    ZRScriptHandler* m_owner = nullptr;
    union {
        ZRExpression* m_key = nullptr;  // one key
        ZRExpression** m_keys;          // two or more, from the foundation's memory functions
    };
    uint32_t m_index = 0;
    uint8_t m_keyCount = 0;
    bool m_isParameter = false;
    bool m_followsBehavior = false;
    Shape m_shape = kShapeOther;  // kShapeOther as soon as a key is added
};

// A new reference node bound as the constructor's arguments say; *out is the caller's. Normal, or
// error with out-of-memory pending.
template <typename... Binding>
ZRParseStatus ZRVarRefCreate(ZRVarRef** out, Binding... binding)
{
    ZRVarRef* reference = new (std::nothrow) ZRVarRef(binding...);
    if (reference == nullptr)
        return kZRParseError;
    *out = reference;
    return kZRParseNormal;
}
