// Actual parameters of commands, user handler calls and list-taking functions: a chain of records,
// each holding its operand expression and, while a call runs, the value it was given. The node
// that holds the chain owns it and frees it with ZRParameterListDelete.
#pragma once
#include <cstdint>
#include <new>
#include <span>

#include "exec/exec_value.h"
#include "syntax/parse_status.h"

class ZRContainer;
class ZRExecContext;
class ZRExpression;
class ZRScriptPoint;

// Parse error of a parameter that does not parse.
constexpr uint16_t kZRParseErrorParameter = 265;

class ZRParameter {
public:
    ZRParameter() = default;
    ZRParameter(const ZRParameter&) = delete;
    ZRParameter& operator=(const ZRParameter&) = delete;
    // Deletes the expression and releases the held value; not the next record.
    ~ZRParameter();

    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;

    // Reads one operand expression (no comma lists: a comma separates parameters), recording its
    // position. Error 265 after the expression's own error.
    ZRParseStatus Parse(ZRScriptPoint& sp);

    // --- Run time. The expression's container: false when there is none or it names none.
    bool EvalContainer(ZRExecContext& ctxt, ZRContainer& out);
    // The expression's value (error 380 when it fails); the empty string without an expression.
    bool EvalExpression(ZRExecContext& ctxt, ZRExecValue& out);
    bool EvalValue(ZRExecContext& ctxt, ZRValueRef* out);
    // The bound value as a new reference: the container's when bound by reference, else the
    // stored one, the empty string when none.
    bool Eval(ZRExecContext& ctxt, ZRValueRef* out);
    // Inline for a value bound by value, as every call of a handler binds its formals here.
    bool EvalExecValue(ZRExecContext& ctxt, ZRExecValue& out)
    {
        if (m_container == nullptr && m_value.m_type != kZRExecValueTypeNone) [[likely]] {
            ZRExecValueCopy(m_value, out);
            return true;
        }
        return EvalBoundExecValue(ctxt, out);
    }
    // Binding a value: retained, taken over (the exec value), or a real.
    void SetValue(ZRValueRef value);
    void SetExecValue(ZRExecValue& value);
    void SetReal(double value);
    // Forgets the container and releases the value.
    void ClearValue()
    {
        m_container = nullptr;
        ZRExecValueRelease(m_value);
    }

    uint16_t m_line = 0;
    uint16_t m_column = 0;
    ZRExpression* m_expression = nullptr;  // owned
    ZRParameter* m_next = nullptr;
    ZRContainer* m_container = nullptr;  // bound by reference during a call; the call's
    ZRExecValue m_value;                 // bound by value during a call

private:
    // EvalExecValue for a container, or for no value.
    bool EvalBoundExecValue(ZRExecContext& ctxt, ZRExecValue& out);
};

// The stored value, boxed in place and borrowed; the empty string when none.
ZRValueRef ZRParameterGetValueRef(ZRParameter* parameter);
void ZRParameterSetValueRef(ZRParameter* parameter, ZRValueRef value);
// A new chain holding the values in order (each retained), as an engine message carries them to
// its handler; *out is null for no values. False with out-of-memory pending and nothing made.
bool ZRParameterListCreateWithValues(std::span<const ZRValueRef> values, ZRParameter** out);
// Deletes a chain from first on; null is ignored.
void ZRParameterListDelete(ZRParameter* first);
// The number of parameters whose expression is a variable reference.
uint32_t ZRParameterListCountVarRefs(const ZRParameter* first);
