// Balance and pan over GStreamer's panorama and volume elements. The pan mixes one channel into
// the other as it moves; the balance only lowers a channel: the louder side sets the volume and
// the other is lowered to its share of it.
#include "media/audio_balance.h"

#include <algorithm>

GstElement* ZRMediaMakeBalanceFilter()
{
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* stereo = gst_element_factory_make("capsfilter", nullptr);
    GstElement* pan = gst_element_factory_make("audiopanorama", "pan");
    GstElement* balance = gst_element_factory_make("audiopanorama", "balance");
    GstElement* level = gst_element_factory_make("volume", "level");
    GstElement* out = gst_element_factory_make("audioconvert", nullptr);
    GstElement* chain[] = {convert, stereo, pan, balance, level, out};
    bool made = true;
    for (GstElement* element : chain)
        made = made && element != nullptr;
    if (!made) {
        for (GstElement* element : chain)
            if (element != nullptr)
                gst_object_unref(gst_object_ref_sink(element));
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "channels", G_TYPE_INT, 2, nullptr);
    g_object_set(stereo, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // Method 1 ("simple") only lowers one channel, as a balance does.
    gst_util_set_object_arg(G_OBJECT(balance), "method", "simple");
    for (GstElement* element : chain)
        gst_bin_add(GST_BIN(bin), element);
    if (!gst_element_link_many(convert, stereo, pan, balance, level, out, nullptr)) {
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    GstPad* sink = gst_element_get_static_pad(convert, "sink");
    GstPad* source = gst_element_get_static_pad(out, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", sink));
    gst_element_add_pad(bin, gst_ghost_pad_new("src", source));
    gst_object_unref(sink);
    gst_object_unref(source);
    return bin;
}

void ZRMediaSetBalance(GstElement* filter, double left, double right, double pan)
{
    if (filter == nullptr)
        return;
    const double l = std::clamp(left, 0.0, 100.0) / 100, r = std::clamp(right, 0.0, 100.0) / 100;
    const double louder = std::max(l, r);
    // A negative panorama lowers the right channel to 1 + p of the left, a positive one the left.
    const double share = louder == 0 ? 0 : l >= r ? r / l - 1 : 1 - l / r;
    GstBin* bin = GST_BIN(filter);
    if (GstElement* element = gst_bin_get_by_name(bin, "pan")) {
        g_object_set(element, "panorama", gfloat(std::clamp(pan, -100.0, 100.0) / 100), nullptr);
        gst_object_unref(element);
    }
    if (GstElement* element = gst_bin_get_by_name(bin, "balance")) {
        g_object_set(element, "panorama", gfloat(share), nullptr);
        gst_object_unref(element);
    }
    if (GstElement* element = gst_bin_get_by_name(bin, "level")) {
        g_object_set(element, "volume", louder, nullptr);
        gst_object_unref(element);
    }
}
