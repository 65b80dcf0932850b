// Failures of host calls, shared by the Linux host layer's files.
#pragma once

// Raises a generic error naming the host call and the reason errno gives; always false.
bool ZRPlatformThrowHostFailure(const char* call);
