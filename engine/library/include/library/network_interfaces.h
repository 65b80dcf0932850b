// The machine's IPv4 addresses, the value of the global property "networkinterfaces".
#pragma once
#include "foundation/types.h"

class ZRExecContext;
struct ZRKeyedObjectTarget;

// The addresses of the interfaces that are not loopback, one per line, as a new string in *out.
// False only with out-of-memory pending.
bool ZRNetworkListAdapterAddresses(ZRStringRef* out);
// The property's getter; read-only.
void ZRNetworkGetNetworkInterfaces(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
