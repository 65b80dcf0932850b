// Host names to IPv4 addresses and back, for the sockets and the host functions. A lookup runs on
// a thread of its own and hands its answer to the engine thread through the cross-thread
// notifications; a caller that needs it at once waits in the wait loop until it comes (or the
// engine quits). Dotted addresses are answered without a lookup. Tests answer names through
// the resolver seam, so no test asks the network. Also: the "host:port" syntax with its table of
// service names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/types.h"

class ZRObject;

// A service name and its port.
struct ZRServiceName {
    const char* name;
    uint16_t port;
};
// The service names, searched in order; names compare exactly.
extern const ZRServiceName ZRServiceNames[204];

// What answers names: the host's resolver unless a test installs another. Blocking; called on
// lookup threads. 0 with the addresses, or nonzero when the name does not resolve.
using ZRHostResolver = int (*)(const char* host, uint32_t* addresses, uint32_t capacity, uint32_t* count);
using ZRHostReverseResolver = int (*)(uint32_t address, char* name, size_t size);
// Installs resolvers (null puts the host's back). Only while no lookup runs.
void ZRHostLookupSetResolvers(ZRHostResolver forward, ZRHostReverseResolver reverse);

// A forward lookup's answer: the addresses in the resolver's order (count 0 on failure).
using ZRHostLookupCallback = void (*)(void* context, bool success, const uint32_t* addresses, uint32_t count);
// A reverse lookup's answer.
using ZRHostReverseLookupCallback = void (*)(void* context, bool success, const std::string& name);

// Starts a lookup of host. Blocking: the callback has run when this returns, and the answer is the
// lookup's success. Not blocking: true when the lookup started; the callback runs later on the
// engine thread. False when it could not start.
bool ZRHostLookupStart(const std::string& host, bool blocking, ZRHostLookupCallback callback, void* context);
bool ZRHostReverseLookupStart(uint32_t address, bool blocking, ZRHostReverseLookupCallback callback, void* context);

// Splits "host[:port]": *host is the text before the first colon (empty when none), and *hasPort
// says whether a port came. A port is a whole number 0-65535 or a service name; anything else
// fails with the result "not a valid port".
bool ZRSplitHostAndPort(const std::string& text, std::string* host, bool* hasPort, uint16_t* port);
// A socket name's host and port: the text before the first bar split as above, port 80 when none
// is given. False with the result set.
bool ZRSocketSplitName(const std::string& name, std::string* host, uint16_t* port);
// The first address of a host, blocking. False when it does not resolve.
bool ZRSocketResolveHost(const std::string& host, uint32_t* address);

// The functions hostAddressToName and hostNameToAddress: the name of an address, and the addresses
// of a name one per line. A failure answers empty with the result "invalid host address". With a
// message, hostNameToAddress answers empty at once and posts message (the argument, the address
// list) to the object when the lookup ends.
std::string ZRSocketHostAddressToName(const std::string& argument);
std::string ZRSocketHostNameToAddress(const std::string& argument, ZRNameRef message, ZRObject* object);
