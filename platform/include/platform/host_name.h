// The machine's host name. Linux implementation: platform/linux/host_name.cpp.
#pragma once
#include <cstdint>

// The host name into buffer, zero-terminated (cut to fit); false when the host refuses.
bool ZRPlatformGetHostName(char* buffer, uint32_t size);
