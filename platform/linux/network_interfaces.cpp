// IPv4 interface addresses over getifaddrs.
#include "platform/network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/value.h"

// Joins the IPv4 addresses of the non-loopback interfaces into one string, with a newline between
// two addresses and none at the end. A failed getifaddrs gives an empty string and true, just as a
// machine without such addresses does; false means the string could not be built.
bool ZRPlatformListIPv4Addresses(ZRStringRef* out)
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    ZRAutoRef<ZRStringRef> list;
    bool ok = ZRStringCreateMutable(0, list.Out());
    for (ifaddrs* entry = interfaces; ok && entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        char text[INET_ADDRSTRLEN];
        const in_addr& address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr)
            continue;
        if (!ZRStringIsEmpty(list.Get()))
            ok = ZRStringAppendNativeChar(list.Get(), '\n');
        // A failed separator has to stay a failure, so the address is appended only while ok
        // holds, and the loop condition then ends the walk.
        ok = ok && ZRStringAppendNativeChars(list.Get(), text, uint32_t(std::strlen(text)));
    }
    freeifaddrs(interfaces);
    if (!ok || !ZRStringCopyAndRelease(list.Get(), out))
        return false;
    (void)list.Take();  // the copy took the reference
    return true;
}
