#include "media/audio_output.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "media/media_layer.h"

ZRAudioOutput::~ZRAudioOutput()
{
    if (m_pipeline != nullptr) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
}

bool ZRAudioOutput::Start(const std::vector<uint8_t>& samples, uint32_t channels, uint32_t rate,
                          uint32_t bytesPerSample, uint32_t loops, uint16_t volume)
{
    if (!ZRMediaInitialize() || m_pipeline != nullptr || channels == 0 || rate == 0 ||
        (bytesPerSample != 1 && bytesPerSample != 2) || samples.empty())
        return false;
    const char* sink = ZRMediaUsesDevice() ? "autoaudiosink" : "fakesink sync=true";
    gchar* description =
        g_strdup_printf("appsrc name=source format=time ! audioconvert ! volume name=volume ! %s", sink);
    GError* error = nullptr;
    m_pipeline = gst_parse_launch(description, &error);
    g_free(description);
    if (error != nullptr) {
        g_error_free(error);
        if (m_pipeline != nullptr)
            gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
        return false;
    }
    m_source = gst_bin_get_by_name(GST_BIN(m_pipeline), "source");
    m_volume = gst_bin_get_by_name(GST_BIN(m_pipeline), "volume");
    // The bin holds both; the names only find them.
    gst_object_unref(m_source);
    gst_object_unref(m_volume);
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, bytesPerSample == 1 ? "U8" : "S16LE",
                                        "layout", G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, gint(rate),
                                        "channels", G_TYPE_INT, gint(channels), nullptr);
    g_object_set(m_source, "caps", caps, "max-bytes", guint64(1) << 20, nullptr);
    gst_caps_unref(caps);
    // Whole frames only: a trailing partial frame would not be a sample of every channel.
    const size_t frame = size_t(channels) * bytesPerSample;
    m_samples.assign(samples.begin(), samples.begin() + long(samples.size() / frame * frame));
    if (m_samples.empty())
        return false;
    m_bytesPerSecond = uint64_t(rate) * frame;
    m_loopsLeft = loops;
    SetVolume(volume);
    g_signal_connect(m_source, "need-data", G_CALLBACK(NeedData), this);
    return gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

void ZRAudioOutput::NeedData(_GstElement*, unsigned, void* data)
{
    static_cast<ZRAudioOutput*>(data)->Push();
}

void ZRAudioOutput::Push()
{
    // Runs on the pipeline's streaming thread; the object outlives the pipeline's running state,
    // which the destructor ends first.
    if (m_loopsLeft == 0) {
        gst_app_src_end_of_stream(GST_APP_SRC(m_source));
        return;
    }
    --m_loopsLeft;
    GstBuffer* buffer = gst_buffer_new_memdup(m_samples.data(), m_samples.size());
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(m_pushed, GST_SECOND, m_bytesPerSecond);
    m_pushed += m_samples.size();
    GST_BUFFER_DURATION(buffer) =
        gst_util_uint64_scale(m_pushed, GST_SECOND, m_bytesPerSecond) - GST_BUFFER_PTS(buffer);
    gst_app_src_push_buffer(GST_APP_SRC(m_source), buffer);
}

bool ZRAudioOutput::IsDone()
{
    if (m_pipeline == nullptr || m_done)
        return true;
    GstBus* bus = gst_element_get_bus(m_pipeline);
    GstMessage* message = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    if (message != nullptr) {
        gst_message_unref(message);
        m_done = true;
    }
    return m_done;
}

void ZRAudioOutput::SetVolume(uint16_t volume)
{
    if (m_volume != nullptr)
        g_object_set(m_volume, "volume", volume / 65535.0, nullptr);
}
