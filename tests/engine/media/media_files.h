// Media the tests make themselves: WAVE files written byte by byte, and a short movie that
// GStreamer's own test sources encode into an AVI file.
#pragma once
#include <gst/gst.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void PutLE(Bytes& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// A chunk's four-character tag, given as a literal such as "RIFF". Appended byte by byte: a range
// insert into the empty vector a file starts as makes GCC 12 warn, at -O2 and above, of a write
// past the four bytes it has just allocated.
inline void PutTag(Bytes& bytes, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(tag[i]));
}

// A WAVE file of frames silent samples (8-bit or 16-bit) at rate.
inline Bytes MakeWave(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t frames)
{
    const uint32_t dataSize = frames * channels * (bits / 8);
    Bytes bytes;
    PutTag(bytes, "RIFF");
    PutLE(bytes, 36 + dataSize, 4);
    PutTag(bytes, "WAVE");
    PutTag(bytes, "fmt ");
    PutLE(bytes, 16, 4);
    PutLE(bytes, 1, 2);
    PutLE(bytes, channels, 2);
    PutLE(bytes, rate, 4);
    PutLE(bytes, rate * channels * (bits / 8), 4);
    PutLE(bytes, channels * (bits / 8), 2);
    PutLE(bytes, bits, 2);
    PutTag(bytes, "data");
    PutLE(bytes, dataSize, 4);
    bytes.insert(bytes.end(), dataSize, bits == 8 ? 0x80 : 0);
    return bytes;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A movie of frames pictures of width by height at 10 frames a second, without sound.
inline bool MakeMovie(const std::string& path, int width, int height, int frames)
{
    gst_init(nullptr, nullptr);
    const std::string description = "videotestsrc num-buffers=" + std::to_string(frames) +
                                    " ! video/x-raw,format=I420,width=" + std::to_string(width) +
                                    ",height=" + std::to_string(height) +
                                    ",framerate=10/1 ! avimux ! filesink location=" + path;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error != nullptr) {
        g_error_free(error);
        if (pipeline != nullptr)
            gst_object_unref(pipeline);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message =
        gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool done = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return done;
}
