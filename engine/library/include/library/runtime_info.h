// The bodies of the functions that report on the engine, the platform, the language's vocabulary
// and the current message: "version", "buildnumber", "platform", "environment", "machine",
// "processor", "systemversion", "commandnames", "constantnames", "functionnames",
// "propertynames", "globalnames", "param", "paramcount", "params", "result", "pendingmessages", "target", "frontscripts",
// "backscripts", "scriptlimits", "scriptexecutionerrors" and "scriptparsingerrors". Each output
// is a new reference; a text that cannot be built leaves the status at error.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"

class ZRExecContext;
struct ZRScriptRingEntry;

// The fixed version text and five-digit build number of this engine.
inline constexpr const char* kZREngineVersion = "9.6.8";
constexpr int32_t kZREngineBuildNumber = 15036;

void ZRRuntimeEvalVersion(ZRExecContext& ctxt, ZRStringRef& r);
void ZRRuntimeEvalBuildNumber(ZRExecContext& ctxt, int32_t& r);
// "Win32".
void ZRRuntimeEvalPlatform(ZRExecContext& ctxt, ZRStringRef& r);
// "installer", or "installer command line" without a user interface.
void ZRRuntimeEvalEnvironment(ZRExecContext& ctxt, ZRStringRef& r);
// "x86_64".
void ZRRuntimeEvalMachine(ZRExecContext& ctxt, ZRStringRef& r);
void ZRRuntimeEvalProcessor(ZRExecContext& ctxt, ZRStringRef& r);
// "NT 10.0".
void ZRRuntimeEvalSystemVersion(ZRExecContext& ctxt, ZRStringRef& r);
// One line per command word, function word, property word or built-in constant, in table order.
void ZRRuntimeEvalCommandNames(ZRExecContext& ctxt, ZRStringRef& r);
void ZRRuntimeEvalFunctionNames(ZRExecContext& ctxt, ZRStringRef& r);
void ZRRuntimeEvalPropertyNames(ZRExecContext& ctxt, ZRStringRef& r);
void ZRRuntimeEvalConstantNames(ZRExecContext& ctxt, ZRStringRef& r);
// The names of the globals that hold a value, in the order of the global list, joined by commas.
void ZRRuntimeEvalGlobalNames(ZRExecContext& ctxt, ZRStringRef& r);
// Inside a handler, its variable names: one comma-separated line each for the parameters, the
// locals and the script locals (localNames), followed by the globals (variableNames). Outside a
// handler, the script locals (localNames), or those and a line of the script's globals.
void ZRRuntimeEvalLocalNames(ZRExecContext& ctxt, ZRStringRef& r);
void ZRRuntimeEvalVariableNames(ZRExecContext& ctxt, ZRStringRef& r);
// The system error number of the last failed operation.
void ZRRuntimeEvalSysError(ZRExecContext& ctxt, int32_t& r);
// Whether the user asked to interrupt the running script.
void ZRRuntimeEvalInterrupt(ZRExecContext& ctxt, ZRValueRef& r);
// A copy of the result.
void ZRRuntimeEvalResult(ZRExecContext& ctxt, ZRValueRef& r);
// Parameter index of the running handler (0 its name; past the count, and outside a handler,
// empty), the count (0 outside a handler), and the call as text: the name, then "(" for a
// function or a space for a command, each parameter between double quotes joined by commas, and
// ")" for a function; empty outside a handler.
void ZRRuntimeEvalParam(ZRExecContext& ctxt, int32_t index, ZRValueRef& r);
void ZRRuntimeEvalParamCount(ZRExecContext& ctxt, int32_t& r);
void ZRRuntimeEvalParams(ZRExecContext& ctxt, ZRStringRef& r);
// One line per pending timed message of the screen.
void ZRRuntimeEvalPendingMessages(ZRExecContext& ctxt, ZRStringRef& r);
// The name of the target of the current message; empty when there is none.
void ZRRuntimeEvalTarget(ZRExecContext& ctxt, ZRStringRef& r);
// The bare "target": a field's text (on the target's card), any other target's name.
void ZRRuntimeEvalTargetText(ZRExecContext& ctxt, ZRStringRef& r);
// The long ids of the live entries of the ring, one per line. False with out-of-memory pending.
bool ZRRuntimeFormatScriptObjectList(const std::vector<ZRScriptRingEntry>& ring, ZRStringRef* out);
void ZRRuntimeEvalFrontScripts(ZRExecContext& ctxt, ZRStringRef& r);
void ZRRuntimeEvalBackScripts(ZRExecContext& ctxt, ZRStringRef& r);
// "0,0,0,0": no limits.
void ZRRuntimeEvalScriptLimits(ZRExecContext& ctxt, ZRStringRef& r);
// The engine carries no error texts: both are empty.
void ZRRuntimeGetScriptExecutionErrors(ZRExecContext& ctxt, ZRStringRef& r);
void ZRRuntimeGetScriptParsingErrors(ZRExecContext& ctxt, ZRStringRef& r);
