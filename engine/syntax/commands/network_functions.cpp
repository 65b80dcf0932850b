// hostNameToAddress and httpProxyForURL: operands evaluated, then the network bodies.
#include "syntax/network_functions.h"

#include <new>

#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "library/network.h"
#include "syntax/script_point.h"

namespace {

// Both function codes have to appear in ZRNetworkFunctionHandlesCode and in
// ZRNetworkFunctionCreateWithCode; a code known only to the first would be claimed here and then
// yield null.
constexpr int16_t kFunctionHostNameToAddress = 97;
constexpr int16_t kFunctionHttpProxyForUrl = 262;
constexpr uint16_t kParseErrorHostNameToAddress = 183;
constexpr uint16_t kParseErrorHttpProxyForUrl = 9;
constexpr ZRScriptErrorCode kErrorHost = 250;
constexpr ZRScriptErrorCode kErrorCallback = 367;
// httpProxyForURL reports its operands' failures without a code of their own.
constexpr ZRScriptErrorCode kErrorProxyOperand = 0;

}  // namespace

bool ZRNetworkFunctionHandlesCode(int16_t code)
{
    return code == kFunctionHostNameToAddress || code == kFunctionHttpProxyForUrl;
}

// Null has two meanings, a code that is not one of the two or a failed allocation, so a caller
// that must tell them apart asks ZRNetworkFunctionHandlesCode first.
ZRExpression* ZRNetworkFunctionCreateWithCode(int16_t code)
{
    if (code == kFunctionHostNameToAddress)
        return new (std::nothrow) ZRHostNameToAddressFunction();
    if (code == kFunctionHttpProxyForUrl)
        return new (std::nothrow) ZRHttpProxyForUrlFunction();
    return nullptr;
}

// --- hostNameToAddress

ZRHostNameToAddressFunction::~ZRHostNameToAddressFunction()
{
    delete m_host;
    delete m_message;
}

// Whatever way the operand list fails, the script sees parse error 183; the message is the operand
// that may be left out.
ZRParseStatus ZRHostNameToAddressFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    if (ParseOneOrTwoOperands(sp, afterThe, &m_host, &m_message) == kZRParseNormal)
        return kZRParseNormal;
    return ZRScriptPointThrowParseError(sp, kParseErrorHostNameToAddress);
}

void ZRHostNameToAddressFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    ZRAutoRef<ZRStringRef> host, r;
    ZRAutoRef<ZRNameRef> message;
    // The host is evaluated first, and a failure there means the message expression never runs. A
    // missing message becomes the empty name. Returning early leaves out untouched.
    if (!ctxt.EvalExprAsString(m_host, kErrorHost, host.Out()) ||
        !ctxt.EvalOptionalExprAsName(m_message, kZREmptyName, kErrorCallback, message.Out()))
        return;
    ZRNetworkEvalHostNameToAddress(ctxt, host.Get(), message.Get(), r.Out());
    // The result reaches out only when no error is set, and Take passes on the reference held by
    // r.
    if (!ctxt.HasError() && r)
        ZRExecValueSetWithValueRef(out, r.Take());
}

// --- httpProxyForURL

ZRHttpProxyForUrlFunction::~ZRHttpProxyForUrlFunction()
{
    delete m_url;
    delete m_host;
    delete m_script;
}

ZRParseStatus ZRHttpProxyForUrlFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    if (ParseTwoOrThreeOperands(sp, afterThe, &m_url, &m_host, &m_script) == kZRParseNormal)
        return kZRParseNormal;
    return ZRScriptPointThrowParseError(sp, kParseErrorHttpProxyForUrl);
}

void ZRHttpProxyForUrlFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    ZRAutoRef<ZRStringRef> url, host, script, r;
    // Operands run left to right and stop at the first failure, so a later expression has no side
    // effects once an earlier one has failed.
    if (!ctxt.EvalExprAsString(m_url, kErrorProxyOperand, url.Out()) ||
        !ctxt.EvalExprAsString(m_host, kErrorProxyOperand, host.Out()) ||
        !ctxt.EvalOptionalExprAsNullableString(m_script, kErrorProxyOperand, script.Out()))
        return;
    // The test is on the reference: a null script selects the form that works from the URL and
    // host alone.
    if (script)
        ZRNetworkEvalHTTPProxyForURLWithPAC(ctxt, url.Get(), host.Get(), script.Get(), r.Out());
    else
        ZRNetworkEvalHTTPProxyForURL(ctxt, url.Get(), host.Get(), r.Out());
    if (!ctxt.HasError() && r)
        ZRExecValueSetWithValueRef(out, r.Take());
}
