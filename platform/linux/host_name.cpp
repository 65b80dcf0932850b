// The host name over gethostname, always terminated inside the buffer.
#include <unistd.h>

#include "platform/host_name.h"

bool ZRPlatformGetHostName(char* buffer, uint32_t size)
{
    if (size == 0 || ::gethostname(buffer, size - 1) != 0)
        return false;
    buffer[size - 1] = 0;
    return true;
}
