// The hooks: what "put" without a destination does with its value, and the answers of the
// properties that only a server engine gives meaning to. Here output goes to the message box
// variable "msg", and the server properties read neutral values and keep nothing.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
struct ZRKeyedObjectTarget;

// Kinds of output: 1 to 3 are the message box's modes (into, after, before).
enum ZRHookOutputKind : uint32_t {
    kZRHookOutputMessage = 4,  // put into "msg", as a debugger shows a value
};

// Stores value (borrowed) into "msg" as the kind says and announces the change. False for any
// other kind (the caller raises its error) and when the store fails (the context's status 0).
bool ZRHookOutput(ZRExecContext& ctxt, uint32_t kind, ZRValueRef value);

// Output that has no channel here (the page-server forms of put: header, content, markup,
// binary): always refused; the caller raises its error.
bool ZRHookServerOutput(ZRExecContext& ctxt);

// The URL requests the URL commands hand to the script's URL library first.
enum class ZRHookUrlRequest : uint8_t { kDelete, kLoad, kUnload, kPost, kGet, kPut };
// Called when the URL library passed a request or did not handle it. Nothing more is done here:
// the engine has no transfer of its own behind the library.
void ZRHookUrlRequestFallback(ZRExecContext& ctxt, ZRHookUrlRequest request, ZRStringRef url);

// "errormode", "outputtextencoding" and "sessionlifetime" read 0, "outputlineendings" 2; setting
// them changes nothing.
void ZRServerGetErrorMode(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);
void ZRServerSetErrorMode(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
void ZRServerGetOutputTextEncoding(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);
void ZRServerSetOutputTextEncoding(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
void ZRServerGetOutputLineEndings(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);
void ZRServerSetOutputLineEndings(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
void ZRServerGetSessionLifetime(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);
void ZRServerSetSessionLifetime(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
// "sessionsavepath", "sessioncookiename" and "sessionid" read empty (a new reference) and accept
// any value without keeping it.
void ZRServerGetSessionSavePath(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRServerSetSessionSavePath(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
void ZRServerGetSessionCookieName(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRServerSetSessionCookieName(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
void ZRServerGetSessionId(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRServerSetSessionId(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
