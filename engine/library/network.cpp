// The network bodies: permission checks, sockets found by name, results shaped for scripts.
#include "library/network.h"

#include <cmath>
#include <string>

#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "platform/host_name.h"
#include "platform/socket.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "system/host_lookup.h"
#include "system/native_text.h"
#include "system/sockets.h"

namespace {

// Carries out the socket and host lookup commands of scripts and keeps three network settings in
// globals. Sockets are looked up by name on each call, so no pointer to one is held here between
// calls. An unknown or already open name is reported as text in the result, while failures to
// build a string set the error status. Functions that return text build it as a native string and
// hand it over through StringOut.
constexpr ZRScriptErrorCode kErrorNetworkInterface = 742;
constexpr ZRScriptErrorCode kErrorDatagramReadWithoutMessage = 779;
constexpr uint32_t kUnitItems = 9;
constexpr uint32_t kUnitLines = 10;
constexpr uint32_t kUnitWords = 16;

std::string NameText(ZRNameRef name)
{
    return name == nullptr ? std::string() : ZRNativeText(ZRNameGetString(name));
}

// A message name, or null for none.
ZRNameRef MessageOrNull(ZRNameRef message)
{
    // Null and the empty name are folded into null, so later code has a single test for having no
    // message.
    return message != nullptr && !ZRNameIsEmpty(message) ? message : nullptr;
}

void StringOut(ZRExecContext& ctxt, const std::string& text, ZRStringRef* out)
{
    if (!ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

ZRSocket* FindOrSayNotOpen(ZRNameRef name)
{
    ZRSocket* socket = ZRSocketFind(ZRNameGetString(name));
    if (socket == nullptr)
        ZRExecContextSetResultToCString(nullptr, "socket is not open");
    return socket;
}

void ReadFromSocket(ZRExecContext& ctxt, ZRNameRef name, uint32_t count, const std::string* terminator,
                    ZRNameRef message)
{
    ZRSocket* socket = FindOrSayNotOpen(name);
    if (socket == nullptr)
        return;
    message = MessageOrNull(message);
    // A datagram read has to name a message. The error is thrown before the result is cleared and
    // before the socket is touched.
    if (socket->datagram && message == nullptr) {
        ctxt.ThrowError(kErrorDatagramReadWithoutMessage);
        return;
    }
    // Cleared before Read and not after it, so whatever Read puts in the result stays there for
    // the script.
    ZRExecContextClearResult(nullptr);
    std::string data;
    if (!socket->Read(ctxt, count, terminator, message, &data)) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // With a message, data is not used and the script's it keeps its value. Only the form without
    // a message hands the text over in it.
    if (message != nullptr)
        return;
    ZRAutoRef<ZRStringRef> value;
    if (!ZRStringCreateWithNativeChars(data.data(), uint32_t(data.size()), value.Out()) || !ctxt.SetIt(value.Get())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

}  // namespace

void ZRNetworkExecOpenSocket(ZRExecContext& ctxt, ZRNameRef name, ZRNameRef from, ZRNameRef message, bool datagram,
                             bool secure, bool verify, ZRNameRef host)
{
    // Permission comes before the name lookup, so a refused script neither closes a finished
    // connection of that name nor changes the result here.
    if (!ZRSecurityEnsureCanUseNetwork(&ctxt))
        return;
    if (ZRSocket* listed = ZRSocketFind(ZRNameGetString(name))) {
        // A connection that already ended (the peer closed it, or it failed) is listed only until
        // the next sweep; the name is free for a new one, as after the script's own close, so a
        // handler of its socketClosed or socketError can open it again.
        if (listed->handle >= 0 || listed->busy) {
            ZRExecContextSetResultToCString(nullptr, "socket is already open");
            return;
        }
        listed->Close();
    }
    ZRExecContextClearResult(nullptr);
    ZRSocketOpen(ZRNameGetString(name), from != nullptr ? ZRNameGetString(from) : nullptr, datagram, ctxt.GetObject(),
                 MessageOrNull(message), secure, verify, host != nullptr ? ZRNameGetString(host) : nullptr);
}

void ZRNetworkExecAcceptOnPort(ZRExecContext& ctxt, uint32_t port, ZRNameRef message, bool datagram, bool secure,
                               bool verify)
{
    ZRExecContextClearResult(nullptr);
    // It is emptied before the permission check, so after a refusal or a failed accept the script
    // finds no stale name there.
    if (!ctxt.SetItToEmpty() || !ZRSecurityEnsureCanUseNetwork(&ctxt))
        return;
    ZRSocket* socket =
        ZRSocketAccept(uint16_t(port), ctxt.GetObject(), MessageOrNull(message), datagram, secure, verify);
    if (socket == nullptr)
        return;
    // The statement takes no socket name, so the script learns from it which name the new socket
    // has for later commands.
    ZRAutoRef<ZRStringRef> name;
    if (!ZRStringCreateWithNativeChars(socket->name.data(), uint32_t(socket->name.size()), name.Out()) ||
        !ctxt.SetIt(name.Get())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRNetworkExecReadFromSocketFor(ZRExecContext& ctxt, ZRNameRef name, uint32_t count, uint32_t unit,
                                    ZRNameRef message)
{
    // Three unit codes become a separator and the others become none. A count of 3 with unit 10
    // reaches Read as 3 with a newline, and with an unlisted unit as 3 with a null terminator.
    std::string terminator = unit == kUnitItems ? "," : unit == kUnitLines ? "\n" : unit == kUnitWords ? " " : "";
    ReadFromSocket(ctxt, name, count, terminator.empty() ? nullptr : &terminator, message);
}

void ZRNetworkExecReadFromSocketUntil(ZRExecContext& ctxt, ZRNameRef name, ZRStringRef terminator, ZRNameRef message)
{
    // A null terminator stays a null pointer and is not turned into an empty string, so Read can
    // tell the two apart. The count is 0 in both forms.
    if (terminator == nullptr) {
        ReadFromSocket(ctxt, name, 0, nullptr, message);
        return;
    }
    std::string text = ZRNativeText(terminator);
    ReadFromSocket(ctxt, name, 0, &text, message);
}

void ZRNetworkExecWriteToSocket(ZRExecContext& ctxt, ZRNameRef name, ZRStringRef data, ZRNameRef message)
{
    ZRSocket* socket = FindOrSayNotOpen(name);
    if (socket == nullptr)
        return;
    // Cleared before Write, so text that Write leaves in the result is not wiped out.
    ZRExecContextClearResult(nullptr);
    socket->Write(ctxt.GetObject(), MessageOrNull(message), ZRNativeText(data));
}

void ZRNetworkExecCloseSocket(ZRExecContext&, ZRNameRef name)
{
    ZRSocket* socket = FindOrSayNotOpen(name);
    if (socket == nullptr)
        return;
    socket->Close();
    // Here the clearing comes last, so text that closing may leave in the result does not reach
    // the script.
    ZRExecContextClearResult(nullptr);
}

void ZRNetworkExecSecure(ZRExecContext&, ZRNameRef name, bool verify, ZRNameRef host)
{
    ZRSocket* socket = FindOrSayNotOpen(name);
    if (socket == nullptr)
        return;
    // NameText turns a missing host into an empty string, so Secure gets a valid string either
    // way.
    if (!socket->Secure(verify, NameText(host))) {
        ZRExecContextSetResultToCString(nullptr, "can't secure this socket");
        return;
    }
    ZRExecContextClearResult(nullptr);
}

void ZRNetworkEvalOpenSockets(ZRExecContext& ctxt, ZRStringRef& out)
{
    double next;
    // The timeout check runs before the listing, so the list reflects what the check did. The call
    // needs a place for next, but its value is not used here.
    ZRSocketsCheckTimeouts(ZRRunloopGetTime(), &next);
    StringOut(ctxt, ZRSocketsListOpen(), &out);
}

void ZRNetworkEvalHostName(ZRExecContext& ctxt, ZRStringRef& out)
{
    // Room for 64 characters and the closing zero. On failure the first byte is reset, so a partly
    // written name comes out as the empty string.
    char name[65] = {};
    if (!ZRPlatformGetHostName(name, sizeof name))
        name[0] = 0;
    StringOut(ctxt, name, &out);
}

void ZRNetworkEvalHostAddress(ZRExecContext& ctxt, ZRStringRef name, ZRStringRef* out)
{
    // A missing socket is answered in the returned text itself. The result is left alone, unlike
    // in the statements that use FindOrSayNotOpen.
    ZRSocket* socket = ZRSocketFind(name);
    std::string address;
    if (socket == nullptr)
        address = "not an open socket";
    else
        socket->GetLocalAddress(&address);
    StringOut(ctxt, address, out);
}

void ZRNetworkEvalPeerAddress(ZRExecContext& ctxt, ZRStringRef name, ZRStringRef* out)
{
    ZRSocket* socket = ZRSocketFind(name);
    std::string address;
    if (socket == nullptr)
        address = "not an open socket";
    else
        socket->GetPeerAddress(&address);
    StringOut(ctxt, address, out);
}

void ZRNetworkEvalHostAddressToName(ZRExecContext& ctxt, ZRStringRef address, ZRStringRef* out)
{
    // Checked before the lookups, not on their answer: the queries leave the machine, and the
    // name asked about can carry data out of a script that may not use the network.
    if (!ZRSecurityCanAccessNetwork()) {
        constexpr ZRScriptErrorCode kErrorNetworkDenied = 680;
        ctxt.ThrowError(kErrorNetworkDenied);
        return;
    }
    StringOut(ctxt, ZRSocketHostAddressToName(ZRNativeText(address)), out);
}

void ZRNetworkEvalHostNameToAddress(ZRExecContext& ctxt, ZRStringRef name, ZRNameRef message, ZRStringRef* out)
{
    if (!ZRSecurityEnsureCanUseNetwork(&ctxt))
        return;
    StringOut(ctxt, ZRSocketHostNameToAddress(ZRNativeText(name), MessageOrNull(message), ctxt.GetObject()), out);
}

void ZRNetworkGetSocketTimeoutInterval(ZRExecContext&, const ZRKeyedObjectTarget&, double& value)
{
    // The global holds a thousandth of the script's number, so a stored 2.5 reads as 2500.
    value = ZRsockettimeoutinterval * 1000;
}

void ZRNetworkSetSocketTimeoutInterval(ZRExecContext&, const ZRKeyedObjectTarget&, double value)
{
    // The negated test also catches NaN, which a plain value < 1 would let through. Anything below
    // 1 is stored as 0.001 and so reads back as 1, which keeps the interval above zero.
    ZRsockettimeoutinterval = !(value >= 1) ? 0.001 : value / 1000;
}

void ZRNetworkGetDefaultNetworkInterface(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    StringOut(ctxt, ZRdefaultnetworkinterface, &value);
}

void ZRNetworkSetDefaultNetworkInterface(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    std::string text = ZRNativeText(value);
    // The parsed address serves only as a check, and the text itself is stored. Empty text skips
    // the check and clears the setting, while a refused text leaves the former one in force.
    uint32_t address;
    // The whole text must be the address: "x 10.0.0.1" would bind to nothing the script meant.
    if (!text.empty() && !ZRPlatformSocketParseAddress(text.c_str(), &address)) {
        ctxt.ThrowError(kErrorNetworkInterface, value);
        return;
    }
    ZRdefaultnetworkinterface = text;
}

void ZRNetworkGetAllowDatagramBroadcasts(ZRExecContext&, const ZRKeyedObjectTarget&, bool& value)
{
    value = ZRallowdatagrambroadcasts;
}

void ZRNetworkSetAllowDatagramBroadcasts(ZRExecContext&, const ZRKeyedObjectTarget&, bool value)
{
    ZRallowdatagrambroadcasts = value;
}
