// The "networkinterfaces" property over the host layer's interface list.
#include "library/network_interfaces.h"

#include "exec/exec_context.h"
#include "foundation/error.h"
#include "platform/network_interfaces.h"

// Supplies the host's IPv4 address list as a property value; when the listing fails, the getter
// drops the pending error and sets the error status.
bool ZRNetworkListAdapterAddresses(ZRStringRef* out)
{
    return ZRPlatformListIPv4Addresses(out);
}

void ZRNetworkGetNetworkInterfaces(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    if (!ZRNetworkListAdapterAddresses(&value)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}
