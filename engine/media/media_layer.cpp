/*
 * Starts GStreamer once, on the first call, and reads from the environment whether sound goes to
 * the device.
 */
#include "media/media_layer.h"

#include <gst/gst.h>

#include <cstdlib>
#include <cstring>

bool ZRMediaInitialize()
{
    static const bool started = gst_init_check(nullptr, nullptr, nullptr);
    return started;
}

bool ZRMediaUsesDevice()
{
    const char* output = std::getenv("WEXMORAL_MEDIA_OUTPUT");
    return output != nullptr && std::strcmp(output, "device") == 0;
}
