// The machine's network interfaces as the host reports them. Linux implementation:
// platform/linux/network_interfaces.cpp (getifaddrs).
#pragma once
#include "foundation/types.h"

// The IPv4 addresses of the interfaces that are not loopback, dotted, one per line in the host's
// order, as a new string in *out; the empty string when the host cannot list them. False only
// with out-of-memory pending.
bool ZRPlatformListIPv4Addresses(ZRStringRef* out);
