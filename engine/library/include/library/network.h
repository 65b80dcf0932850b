// The network family of the script library: the bodies behind the socket statements (open,
// accept, read, write, close, secure), the host and socket functions and the network global
// properties. They check permissions, find sockets by name and shape results; the sockets
// themselves are the system room's (system/sockets.h).
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
struct ZRKeyedObjectTarget;

// The statements. Names are socket names as the script gave them; a null or empty message means
// none. Failures a script sees go to the result ("socket is not open", "socket is already
// open", the socket layer's texts); a denied network access is error 680.
void ZRNetworkExecOpenSocket(ZRExecContext& ctxt, ZRNameRef name, ZRNameRef from, ZRNameRef message, bool datagram,
                             bool secure, bool verify, ZRNameRef host);
// Listens on port; the listening socket's name goes into "it". Verify asks secure connections
// to check their peers.
void ZRNetworkExecAcceptOnPort(ZRExecContext& ctxt, uint32_t port, ZRNameRef message, bool datagram, bool secure,
                               bool verify);
// read from socket ... for count [unit]: items read to a comma, lines to a line feed, words to a
// space; other units count characters.
void ZRNetworkExecReadFromSocketFor(ZRExecContext& ctxt, ZRNameRef name, uint32_t count, uint32_t unit,
                                    ZRNameRef message);
// read from socket ... until terminator (null: to the end).
void ZRNetworkExecReadFromSocketUntil(ZRExecContext& ctxt, ZRNameRef name, ZRStringRef terminator, ZRNameRef message);
void ZRNetworkExecWriteToSocket(ZRExecContext& ctxt, ZRNameRef name, ZRStringRef data, ZRNameRef message);
void ZRNetworkExecCloseSocket(ZRExecContext& ctxt, ZRNameRef name);
void ZRNetworkExecSecure(ZRExecContext& ctxt, ZRNameRef name, bool verify, ZRNameRef host);

// The functions.
void ZRNetworkEvalOpenSockets(ZRExecContext& ctxt, ZRStringRef& out);
void ZRNetworkEvalHostName(ZRExecContext& ctxt, ZRStringRef& out);
void ZRNetworkEvalHostAddress(ZRExecContext& ctxt, ZRStringRef name, ZRStringRef* out);
void ZRNetworkEvalPeerAddress(ZRExecContext& ctxt, ZRStringRef name, ZRStringRef* out);
void ZRNetworkEvalHostAddressToName(ZRExecContext& ctxt, ZRStringRef address, ZRStringRef* out);
void ZRNetworkEvalHostNameToAddress(ZRExecContext& ctxt, ZRStringRef name, ZRNameRef message, ZRStringRef* out);

// The global properties "sockettimeoutinterval" (milliseconds), "defaultnetworkinterface" (a
// dotted IPv4 address and nothing else, or empty; error 742 otherwise) and
// "allowdatagrambroadcasts".
void ZRNetworkGetSocketTimeoutInterval(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, double& value);
void ZRNetworkSetSocketTimeoutInterval(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, double value);
void ZRNetworkGetDefaultNetworkInterface(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRNetworkSetDefaultNetworkInterface(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
void ZRNetworkGetAllowDatagramBroadcasts(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRNetworkSetAllowDatagramBroadcasts(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);

// The URL work the engine leaves to the URL library's handlers, sent to the object whose script
// runs: "loadURL" (URL, message) as the send statement sends, "unloadURL" (URL), "postURL" (data,
// URL), "getCachedURLs" and "getURLStatus" (URL) as the call statement does. A handler that fails
// makes the statement fail; one that passes, or none, leaves the work undone.
void ZRNetworkExecLoad(ZRExecContext& ctxt, ZRStringRef url, ZRNameRef message);
void ZRNetworkExecUnload(ZRExecContext& ctxt, ZRStringRef url);
// post: a URL without a scheme sets the result to "invalid URL: <url>"; otherwise "it" becomes
// what the handler left as the URL result.
void ZRNetworkExecPost(ZRExecContext& ctxt, ZRValueRef data, ZRStringRef url);
// cachedUrls and urlStatus: what the handler left in the result.
void ZRNetworkEvalCachedUrls(ZRExecContext& ctxt, ZRStringRef& out);
void ZRNetworkEvalURLStatus(ZRExecContext& ctxt, ZRStringRef url, ZRStringRef* out);
// dnsServers: the name servers one per line, network access permitted (680 otherwise).
void ZRNetworkEvalDNSServers(ZRExecContext& ctxt, ZRStringRef& out);
// httpProxyForURL: the answer of a loaded proxy script's FindProxyForURL. No script environment
// can be made here (there is no JavaScript engine), so a proxy script never loads, the one before
// is forgotten, and the answer is empty.
void ZRNetworkEvalHTTPProxyForURL(ZRExecContext& ctxt, ZRStringRef url, ZRStringRef host, ZRStringRef* out);
void ZRNetworkEvalHTTPProxyForURLWithPAC(ZRExecContext& ctxt, ZRStringRef url, ZRStringRef host, ZRStringRef script,
                                         ZRStringRef* out);

// "ftpProxy": host and port, read as "host:port" (empty without a host); set from "host[:port]",
// where no port means 80 and a port text that is not a number up to 65535 keeps the port before.
// "urlResponse": the URL result as text.
void ZRNetworkGetFTPProxy(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRNetworkSetFTPProxy(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
void ZRNetworkGetURLResponse(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
