// The sound filter behind a player's balances and pan, heard through its samples: a steady signal
// goes in and the levels of the two channels that come out are read back.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/audio_balance.h"

namespace {

// Each case builds a small GStreamer pipeline, appsrc to the balance filter to audioconvert to
// appsink, and pushes one constant buffer through it. The balances are set before the pipeline
// starts, and the end of the stream is signalled right after the push, so the pull loop can
// finish. The default of -1 matches none of the expected levels, so a run that delivers no frame
// fails its checks.
struct Levels {
    int left = -1, right = -1;
};

// Sends a second of steady samples (one value per channel) through a filter set to the balances
// and pan, and reads the levels of the last frame that comes out.
Levels Hear(std::vector<int16_t> in, double left, double right, double pan)
{
    gst_init(nullptr, nullptr);
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    GstElement* filter = ZRMediaMakeBalanceFilter();
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void;
    // the early return below takes its place.
    EXPECT_NE(filter, nullptr);
    Levels levels;
    if (filter == nullptr)
        return levels;
    const int channels = int(in.size());
    GstCaps* caps =
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING, "interleaved",
                            "rate", G_TYPE_INT, 8000, "channels", G_TYPE_INT, channels, nullptr);
    g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);
    // Fixing two 16-bit channels here makes audioconvert deliver that layout whatever the filter
    // puts out, so one frame is always 4 bytes. With sync off, the sink hands over buffers without
    // waiting for their play time.
    caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING, "interleaved",
                               "channels", G_TYPE_INT, 2, nullptr);
    g_object_set(sink, "caps", caps, "sync", FALSE, nullptr);
    gst_caps_unref(caps);
    ZRMediaSetBalance(filter, left, right, pan);
    // The bin takes over the floating references of the four elements, so releasing the pipeline
    // at the end frees them too.
    gst_bin_add_many(GST_BIN(pipeline), source, filter, convert, sink, nullptr);
    EXPECT_TRUE(gst_element_link_many(source, filter, convert, sink, nullptr));
    gst_element_set_state(pipeline, GST_STATE_PLAYING);

    const size_t frames = 8000;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, frames * in.size() * sizeof(int16_t), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    auto* samples = reinterpret_cast<int16_t*>(map.data);
    for (size_t frame = 0; frame < frames; frame++)
        for (size_t channel = 0; channel < in.size(); channel++)
            samples[frame * in.size() + channel] = in[channel];
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = GST_SECOND;
    // The push takes ownership of the buffer, so it is not unreferenced here.
    gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(source));
    // A null sample means the end of the stream or five seconds without data, so a stalled
    // pipeline cannot hang the test.
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 5 * GST_SECOND)) {
        GstBuffer* out = gst_sample_get_buffer(sample);
        if (gst_buffer_map(out, &map, GST_MAP_READ)) {
            if (map.size >= 4) {
                const auto* last = reinterpret_cast<const int16_t*>(map.data + map.size - 4);
                levels = Levels{last[0], last[1]};
            }
            gst_buffer_unmap(out, &map);
        }
        gst_sample_unref(sample);
    }
    // GStreamer requires an element to be in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return levels;
}

TEST(AudioBalanceTest, TheBalancesLowerTheirChannelsAndThePanMovesTheSoundAcross)
{
    struct Case {
        const char* what;
        std::vector<int16_t> in;
        double left, right, pan;
        int outLeft, outRight;
    };
    // Balances are percentages held to 0 to 100, so 250 acts as 100 and -5 as 0. A full pan adds
    // the far channel to the near one: 8000 + 4000 = 12000 on one side and 0 on the other. A
    // single channel is heard at its own level on both sides.
    const Case cases[] = {
        {"untouched", {8000, 4000}, 100, 100, 0, 8000, 4000},
        {"left at half", {8000, 4000}, 50, 100, 0, 4000, 4000},
        {"right at a quarter", {8000, 4000}, 100, 25, 0, 8000, 1000},
        {"both at half", {8000, 4000}, 50, 50, 0, 4000, 2000},
        {"silent", {8000, 4000}, 0, 0, 0, 0, 0},
        {"beyond the ends", {8000, 4000}, 250, -5, 0, 8000, 0},
        {"full left", {8000, 4000}, 100, 100, -100, 12000, 0},
        {"full right", {8000, 4000}, 100, 100, 100, 0, 12000},
        {"one channel", {6000}, 100, 100, 0, 6000, 6000},
        {"one channel on the right", {6000}, 0, 100, 0, 0, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Levels levels = Hear(c.in, c.left, c.right, c.pan);
        EXPECT_NEAR(levels.left, c.outLeft, 2);
        EXPECT_NEAR(levels.right, c.outRight, 2);
    }
}

}  // namespace
