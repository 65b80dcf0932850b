// The registry function nodes: one class, its operand count and error codes chosen by the
// function code.
#include "syntax/registry_functions.h"

#include <new>

#include "exec/exec_context.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/value.h"
#include "library/files.h"
#include "syntax/expression.h"
#include "syntax/script_point.h"

namespace {

// The function codes this node answers to. They choose the operand count, the error codes and the
// library call.
constexpr int16_t kFunctionQueryRegistry = 174;
constexpr int16_t kFunctionSetRegistry = 202;
constexpr int16_t kFunctionDeleteRegistry = 260;
constexpr int16_t kFunctionListRegistry = 261;

constexpr uint16_t kParseErrorQueryRegistry = 303;
constexpr uint16_t kParseErrorRegistry = 376;
constexpr ZRScriptErrorCode kErrorQueryRegistryKey = 468;
constexpr ZRScriptErrorCode kErrorQueryRegistryType = 677;
constexpr ZRScriptErrorCode kErrorRegistryOperand = 537;

// One expression node for four functions, set apart by m_code, which is fixed at construction.
// Parse fills one to three operand fields, and Eval evaluates the key and then branches on the
// same code. The node owns its operands.
class ZRRegistryFunction : public ZRExpression {
public:
    explicit ZRRegistryFunction(int16_t code) : m_code(code) {}
    ~ZRRegistryFunction() override
    {
        delete m_third;
        delete m_second;
        delete m_key;
    }

    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override
    {
        ZRParseStatus status;
        switch (m_code) {
        case kFunctionQueryRegistry:
            // With one operand m_second stays null, and EvalQuery uses that to choose between the
            // plain query and the one that also returns a type.
            status = ParseOneOrTwoOperands(sp, afterThe, &m_key, &m_second);
            break;
        case kFunctionSetRegistry:
            status = ParseTwoOrThreeOperands(sp, afterThe, &m_key, &m_second, &m_third);
            break;
        // Delete and list both land here, since each takes just the key.
        default:
            status = ParseOneOperand(sp, afterThe, &m_key);
            break;
        }
        if (status == kZRParseNormal)
            return kZRParseNormal;
        return ZRScriptPointThrowParseError(sp, m_code == kFunctionQueryRegistry ? kParseErrorQueryRegistry
                                                                                 : kParseErrorRegistry);
    }

    // The key is common to the four functions and is evaluated first; if that fails, out is left
    // unset. In each branch out is written only when the context has no error, so a failed call
    // never yields a half-made value.
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override
    {
        ZRAutoRef<ZRStringRef> key;
        if (!ctxt.EvalExprAsString(m_key, m_code == kFunctionQueryRegistry ? kErrorQueryRegistryKey
                                                                            : kErrorRegistryOperand,
                                   key.Out()))
            return;
        switch (m_code) {
        case kFunctionQueryRegistry:
            return EvalQuery(ctxt, key.Get(), out);
        case kFunctionSetRegistry:
            return EvalSet(ctxt, key.Get(), out);
        case kFunctionDeleteRegistry: {
            bool r = false;
            ZRFilesEvalDeleteRegistry(ctxt, key.Get(), &r);
            if (!ctxt.HasError())
                ZRExecValueSetBool(out, r);
            return;
        }
        default: {
            ZRAutoRef<ZRStringRef> r;
            ZRFilesEvalListRegistry(ctxt, key.Get(), r.Out());
            // Take gives the reference up to out, so the local holder does not release it as well.
            if (!ctxt.HasError())
                ZRExecValueSetWithValueRef(out, r.Take());
            return;
        }
        }
    }

private:
    void EvalQuery(ZRExecContext& ctxt, ZRStringRef key, ZRExecValue& out)
    {
        ZRAutoRef<ZRValueRef> r;
        if (m_second == nullptr) {
            ZRFilesEvalQueryRegistry(ctxt, key, r.Out());
        } else {
            ZRContainer container;
            // The second operand is written to, not read: it must name a container. It is resolved
            // before the registry is queried, so a bad one fails early.
            if (!m_second->EvalContainer(ctxt, container)) {
                ctxt.ThrowError(kErrorQueryRegistryType);
                return;
            }
            ZRAutoRef<ZRStringRef> type;
            ZRFilesEvalQueryRegistryWithType(ctxt, key, type.Out(), r.Out());
            if (ctxt.HasError())
                return;
            // The type goes into the container before the value is returned. If storing fails, the
            // function returns no value either, and r releases what was read.
            if (!container.StoreRaw(type.Get())) {
                // Clears the error left by the store so that the one thrown is the function's own,
                // 677.
                ZRErrorReset();
                ctxt.ThrowError(kErrorQueryRegistryType);
                return;
            }
        }
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
    }

    void EvalSet(ZRExecContext& ctxt, ZRStringRef key, ZRExecValue& out)
    {
        ZRAutoRef<ZRStringRef> value, type;
        // The type is optional. When m_third is null, type is never filled and its Get() result is
        // passed on as it stands.
        if (!ctxt.EvalExprAsString(m_second, kErrorRegistryOperand, value.Out()) ||
            (m_third != nullptr && !ctxt.EvalExprAsString(m_third, kErrorRegistryOperand, type.Out())))
            return;
        bool r = false;
        ZRFilesEvalSetRegistry(ctxt, key, value.Get(), type.Get(), &r);
        if (!ctxt.HasError())
            ZRExecValueSetBool(out, r);
    }

    int16_t m_code;
    ZRExpression* m_key = nullptr;     // owned
    ZRExpression* m_second = nullptr;  // owned: queryRegistry's type variable, setRegistry's value
    ZRExpression* m_third = nullptr;   // owned: setRegistry's type
};

}  // namespace

// Keep this list in step with the switches in the class: their default branches would treat an
// unknown code as a one-operand function, and Eval would list the registry for it.
bool ZRRegistryFunctionHandlesCode(int16_t code)
{
    return code == kFunctionQueryRegistry || code == kFunctionSetRegistry || code == kFunctionDeleteRegistry ||
           code == kFunctionListRegistry;
}

ZRExpression* ZRRegistryFunctionCreateWithCode(int16_t code)
{
    // The nothrow form gives null when memory runs out, so the caller has to test the result;
    // otherwise it receives a new node to own.
    return new (std::nothrow) ZRRegistryFunction(code);
}
