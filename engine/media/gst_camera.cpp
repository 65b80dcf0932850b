// The camera over GStreamer. The preview is a pipeline from the video source through a tee into an
// appsink that keeps the newest frame, which pictures are taken from; recording rebuilds it with a
// second branch from the tee and the sound source into a Matroska file, and an end-of-stream on
// stopping lets the muxer finish the file before the preview comes back. Focus, exposure and white
// balance modes go to a video device's own controls through its V4L2 node. The preview shows in the
// stack window as a child view that the engine draws from the newest frame; each frame that comes
// asks the engine thread to redraw it.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <fcntl.h>
#include <gst/video/video.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/utf8_text.h"
#include "graphics/image.h"
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "media/camera.h"
#include "media/media_layer.h"
#include "objects/rectangle.h"
#include "render/child_views.h"
#include "runtime/notification.h"
#include "storage/io_handle.h"
#include "system/system.h"

namespace {

constexpr const char* kDeviceMembers[] = {"default", "front", "back"};
constexpr const char* kFeatureMembers[] = {"flash"};
constexpr const char* kFlashModeMembers[] = {"off", "on", "auto"};
constexpr const char* kFocusModeMembers[] = {"locked",   "auto",       "autoSmooth",       "macro",   "macroSmooth",
                                             "infinity", "continuous", "continuousSmooth", "extended"};
constexpr const char* kCaptureModeMembers[] = {"locked", "auto", "continuous"};

constexpr uint32_t kDeviceDefault = 1u << 0;
constexpr uint32_t kModeLocked = 1u << 0;
constexpr uint32_t kModeAuto = 1u << 1;
constexpr uint32_t kFlashOff = 1u << 0;
// How long a source may take to deliver its first frame, and a recording to finish its file.
constexpr GstClockTime kFrameTimeout = 5 * GST_SECOND;
constexpr GstClockTime kFinishTimeout = 10 * GST_SECOND;
constexpr int64_t kUnitsPerSecond = 10000000;  // frame durations are in 100 ns units

struct GstObjectUnref {
    void operator()(void* object) const { gst_object_unref(object); }
};

// A capture device: a source the machine offers, or a pipeline description standing in for one.
struct Device {
    std::string id;
    std::string name;
    std::string description;
    std::shared_ptr<GstDevice> device;
    bool operator==(const Device& other) const { return id == other.id && name == other.name; }
};

// A fixed format a video device offers, with its preset values.
struct Format {
    int width = 0, height = 0;
    int rateNumerator = 0, rateDenominator = 1;
    int64_t duration = 0;
    uint32_t bitRate = 0;
};

std::string FormatPreset(int64_t width, int64_t height, int64_t duration, uint64_t bitRate)
{
    char text[96];
    std::snprintf(text, sizeof text, "%lldx%lld|%lld|%llu", static_cast<long long>(width),
                  static_cast<long long>(height), static_cast<long long>(duration),
                  static_cast<unsigned long long>(bitRate));
    return text;
}

bool EqualCaseless(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && g_ascii_strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::vector<Device> ListDevices(bool video)
{
    std::vector<Device> devices;
    const char* source = std::getenv(video ? "WEXMORAL_CAMERA_VIDEO_SOURCE" : "WEXMORAL_CAMERA_AUDIO_SOURCE");
    if (source != nullptr) {
        if (source[0] != '\0')
            devices.push_back(Device{source, source, source, nullptr});
        return devices;
    }
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, video ? "Video/Source" : "Audio/Source", nullptr);
    if (!gst_device_monitor_start(monitor)) {
        gst_object_unref(monitor);
        return devices;
    }
    GList* list = gst_device_monitor_get_devices(monitor);
    uint32_t index = 0;
    for (GList* item = list; item != nullptr; item = item->next, index++) {
        auto* gstDevice = GST_DEVICE(item->data);
        gchar* display = gst_device_get_display_name(gstDevice);
        Device device;
        device.name = display != nullptr ? display : "";
        g_free(display);
        // Video devices go by their device path, sound inputs by their number, as capture
        // systems name them.
        device.id = std::to_string(index);
        if (video) {
            GstStructure* properties = gst_device_get_properties(gstDevice);
            const gchar* path = properties != nullptr ? gst_structure_get_string(properties, "device.path") : nullptr;
            if (path == nullptr && properties != nullptr)
                path = gst_structure_get_string(properties, "api.v4l2.path");
            device.id = path != nullptr ? path : device.name;
            if (properties != nullptr)
                gst_structure_free(properties);
        }
        device.device.reset(GST_DEVICE(gst_object_ref(gstDevice)), GstObjectUnref());
        devices.push_back(std::move(device));
    }
    g_list_free_full(list, gst_object_unref);
    gst_device_monitor_stop(monitor);
    gst_object_unref(monitor);
    return devices;
}

GstElement* MakeSource(const Device& device)
{
    if (device.device != nullptr)
        return gst_device_create_element(device.device.get(), nullptr);
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(device.description.c_str(), TRUE, &error);
    if (error != nullptr)
        g_error_free(error);
    return bin;
}

std::vector<Format> ListFormats(const Device& device)
{
    std::vector<Format> formats;
    GstCaps* caps = nullptr;
    if (device.device != nullptr) {
        caps = gst_device_get_caps(device.device.get());
    } else if (GstElement* source = MakeSource(device)) {
        gst_object_ref_sink(source);
        if (gst_element_set_state(source, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE)
            if (GstPad* pad = gst_element_get_static_pad(source, "src")) {
                caps = gst_pad_query_caps(pad, nullptr);
                gst_object_unref(pad);
            }
        gst_element_set_state(source, GST_STATE_NULL);
        gst_object_unref(source);
    }
    if (caps == nullptr)
        return formats;
    for (guint index = 0; index < gst_caps_get_size(caps); index++) {
        const GstStructure* structure = gst_caps_get_structure(caps, index);
        Format format;
        if (!gst_structure_get_int(structure, "width", &format.width) ||
            !gst_structure_get_int(structure, "height", &format.height) ||
            !gst_structure_get_fraction(structure, "framerate", &format.rateNumerator, &format.rateDenominator) ||
            format.rateNumerator <= 0 || format.rateDenominator <= 0)
            continue;
        format.duration = kUnitsPerSecond * format.rateDenominator / format.rateNumerator;
        int bitRate = 0;
        if (gst_structure_get_int(structure, "bitrate", &bitRate) && bitRate > 0)
            format.bitRate = uint32_t(bitRate);
        formats.push_back(format);
    }
    gst_caps_unref(caps);
    return formats;
}

bool ParseInteger(const std::string& text, long long* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    *out = std::strtoll(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

bool MakeString(const std::string& text, ZRStringRef* out)
{
    if (ZRStringCreateWithBytes(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()),
                                kZRStringEncodingUTF8, false, out))
        return true;
    ZRErrorReset();
    return false;
}

// A file that is not there is no failure.
void DeleteFile(ZRStringRef path)
{
    if (!ZRSystemDeleteFile(path))
        ZRErrorReset();
}

// The device's own control of a mode: focus and white balance are automatic or not; exposure is a
// menu whose manual entry is the locked mode and whose automatic entries are the auto mode.
struct ModeControl {
    uint32_t id;
    bool menu;
};

ModeControl ModeControlFor(ZRCameraProperty property)
{
    switch (property) {
    case kZRCameraPropertyFocusMode:
    case kZRCameraPropertyFocusModes:
        return {V4L2_CID_FOCUS_AUTO, false};
    case kZRCameraPropertyExposureMode:
    case kZRCameraPropertyExposureModes:
        return {V4L2_CID_EXPOSURE_AUTO, true};
    default:
        return {V4L2_CID_AUTO_WHITE_BALANCE, false};
    }
}

// A video device's node, opened for its controls; -1 with errno ENOTTY for a source that has no
// node (a pipeline description), which offers no controls.
int OpenControls(const Device& device)
{
    if (device.device == nullptr || device.id.rfind("/dev/", 0) != 0) {
        errno = ENOTTY;
        return -1;
    }
    return open(device.id.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// Whether the error says the device has no such control, rather than that asking failed.
bool Unsupported(int error)
{
    return error == EINVAL || error == ENOTTY;
}

// The modes the control offers; false with errno set when it cannot be asked.
bool QueryModes(int fd, ModeControl control, uint32_t* modes)
{
    v4l2_queryctrl query{};
    query.id = control.id;
    if (ioctl(fd, VIDIOC_QUERYCTRL, &query) != 0)
        return false;
    if ((query.flags & V4L2_CTRL_FLAG_DISABLED) != 0) {
        errno = EINVAL;
        return false;
    }
    if (!control.menu) {
        *modes = kModeLocked | kModeAuto;
        return true;
    }
    *modes = 0;
    for (int64_t index = query.minimum; index <= query.maximum; index++) {
        v4l2_querymenu item{};
        item.id = control.id;
        item.index = uint32_t(index);
        if (ioctl(fd, VIDIOC_QUERYMENU, &item) != 0)
            continue;
        *modes |= index == V4L2_EXPOSURE_MANUAL ? kModeLocked : kModeAuto;
    }
    return true;
}

bool ReadMode(int fd, ModeControl control, uint32_t* mode)
{
    v4l2_control value{};
    value.id = control.id;
    if (ioctl(fd, VIDIOC_G_CTRL, &value) != 0)
        return false;
    const bool automatic = control.menu ? value.value != V4L2_EXPOSURE_MANUAL : value.value != 0;
    *mode = automatic ? kModeAuto : kModeLocked;
    return true;
}

bool WriteMode(int fd, ModeControl control, bool automatic)
{
    v4l2_control value{};
    value.id = control.id;
    value.value = automatic ? 1 : 0;
    if (control.menu) {
        // Fully automatic where the device offers it, else automatic with a manual shutter.
        v4l2_querymenu item{};
        item.id = control.id;
        item.index = V4L2_EXPOSURE_AUTO;
        value.value = !automatic                                ? V4L2_EXPOSURE_MANUAL
                      : ioctl(fd, VIDIOC_QUERYMENU, &item) == 0 ? V4L2_EXPOSURE_AUTO
                                                                : V4L2_EXPOSURE_APERTURE_PRIORITY;
    }
    return ioctl(fd, VIDIOC_S_CTRL, &value) == 0;
}

class GstCamera;

// What the streaming thread shares with the engine thread: a frame only ever reaches this, so a
// camera may go while the news of a frame is on its way.
struct FrameLink {
    std::atomic<bool> pending{false};
    GstCamera* owner = nullptr;  // engine thread only
};

class GstCamera final : public ZRCamera, public ZRChildView {
public:
    GstCamera() : m_link(std::make_shared<FrameLink>()) { m_link->owner = this; }
    ~GstCamera() override
    {
        m_link->owner = nullptr;
        if (m_recording)
            StopRecording();
        StopPreview();
        ZRChildViewHide(this);
        if (m_lastFrame != nullptr)
            gst_sample_unref(m_lastFrame);
    }

    bool CreatePreview() override
    {
        m_hasPreview = true;
        StartPreview();
        return true;
    }
    void DestroyPreview() override
    {
        if (m_recording)
            StopRecording();
        StopPreview();
        m_hasPreview = false;
    }
    void Attach(void* window) override
    {
        if (window == m_parent)
            return;
        m_parent = window;
        if (m_hasPreview)
            StartPreview();
        UpdateChildView();
    }
    void Detach() override
    {
        if (m_recording)
            StopRecording();
        StopPreview();
        m_parent = nullptr;
        UpdateChildView();
    }
    bool GetNativeView(void** view) override
    {
        if (!m_hasPreview)
            return false;
        *view = this;
        return true;
    }
    bool SetProperty(ZRCameraProperty property, ZRCameraValueType type, const void* value) override;
    bool GetProperty(ZRCameraProperty property, ZRCameraValueType type, void* value) override;
    bool StartRecording(ZRStringRef path) override;
    bool StopRecording() override;
    bool TakePicture(ZRDataRef* data) override;

    ZRRectangle GetChildViewRect() const override { return m_rect; }
    void DrawChildView(ZRGContextRef surface) override;
    // A frame came: its news reaches the engine thread once, however many follow meanwhile.
    static GstFlowReturn OnFrame(GstAppSink*, gpointer data);
    static void RunFrame(void* data, bool cancelled);

private:
    // Shows the preview in the stack window while it runs, is wanted and has a window.
    void UpdateChildView();
    bool HasAnyDevice() { return !ListDevices(true).empty() || !ListDevices(false).empty(); }
    // Chooses the first device of the kind ("default"), the one with the id, or none (empty).
    bool ChooseDevice(bool video, const std::string& id);
    bool SetDeviceSet(uint32_t set);
    std::string DeviceList(bool video);
    bool BuildPipeline(const std::string* recordPath);
    void TearDown();
    bool StartPreview();
    void StopPreview();
    void RestartPreview()
    {
        StopPreview();
        StartPreview();
    }
    bool ChooseFormat(Format* format);
    bool GetMode(ZRCameraProperty property, bool modes, uint32_t* value);
    bool SetMode(ZRCameraProperty property, uint32_t value);

    uint32_t m_device = kDeviceDefault;
    ZRRectangle m_rect{};
    bool m_visible = false;
    bool m_previewing = false;
    bool m_recording = false;
    bool m_hasPreview = false;
    void* m_parent = nullptr;
    int32_t m_frameWidth = 0, m_frameHeight = 0;
    int64_t m_frameDuration = 0;
    bool m_presetSet = false;
    Format m_preset;
    std::unique_ptr<Device> m_videoDevice, m_audioDevice;
    GstElement* m_pipeline = nullptr;
    GstElement* m_sink = nullptr;  // the appsink, owned by the pipeline
    GstSample* m_lastFrame = nullptr;
    std::shared_ptr<FrameLink> m_link;
    // While recording: the file asked for, and the one beside it that takes the recording until
    // it ends, so that a file already there stays until a recording replaces it.
    ZRAutoRef<ZRStringRef> m_recordPath;
    ZRAutoRef<ZRStringRef> m_recordPartPath;
};

GstFlowReturn GstCamera::OnFrame(GstAppSink*, gpointer data)
{
    const auto& link = *static_cast<std::shared_ptr<FrameLink>*>(data);
    if (link->pending.exchange(true))
        return GST_FLOW_OK;
    auto* holder = new (std::nothrow) std::shared_ptr<FrameLink>(link);
    if (holder == nullptr || !ZRNotifyPushWithFlag(RunFrame, holder, kZRNotifyOptionNone)) {
        delete holder;
        link->pending = false;
    }
    return GST_FLOW_OK;
}

void GstCamera::RunFrame(void* data, bool cancelled)
{
    auto* holder = static_cast<std::shared_ptr<FrameLink>*>(data);
    (*holder)->pending = false;
    if (!cancelled && (*holder)->owner != nullptr)
        ZRChildViewInvalidate((*holder)->owner);
    delete holder;
}

void GstCamera::UpdateChildView()
{
    if (m_previewing && m_visible && m_parent != nullptr)
        ZRChildViewShow(static_cast<ZRWindowRecord*>(m_parent), this);
    else
        ZRChildViewHide(this);
}

void GstCamera::DrawChildView(ZRGContextRef surface)
{
    GstSample* sample = nullptr;
    if (m_sink != nullptr)
        g_object_get(m_sink, "last-sample", &sample, nullptr);
    if (sample == nullptr && m_lastFrame != nullptr)
        sample = gst_sample_ref(m_lastFrame);
    if (sample == nullptr)
        return;
    GstVideoInfo info;
    GstVideoFrame frame;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (caps != nullptr && buffer != nullptr && gst_video_info_from_caps(&info, caps) &&
        GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_BGRx &&
        gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        // Blue, green, red and a padding byte are the opaque pixel words of the graphics layer.
        const ZRGRaster raster{
            kZRGRasterFormatOpaque, uint32_t(GST_VIDEO_FRAME_WIDTH(&frame)), uint32_t(GST_VIDEO_FRAME_HEIGHT(&frame)),
            uint32_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0)), GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)};
        ZRGImageRef image = nullptr;
        if (ZRGImageCreateWithRasterNoCopy(&raster, &image)) {
            ZRGContextDrawImage(
                surface, image,
                ZRGRectangle{{float(m_rect.x), float(m_rect.y)}, {float(m_rect.width), float(m_rect.height)}},
                kZRGImageFilterMedium);
            ZRGImageRelease(image);
        } else {
            ZRErrorReset();
        }
        gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(sample);
}

std::string GstCamera::DeviceList(bool video)
{
    std::string lines;
    for (const Device& device : ListDevices(video)) {
        if (!lines.empty())
            lines += '\n';
        lines += device.id + "," + device.name;
    }
    return lines;
}

bool GstCamera::ChooseDevice(bool video, const std::string& id)
{
    std::unique_ptr<Device> chosen;
    if (!id.empty()) {
        for (Device& device : ListDevices(video))
            if (EqualCaseless(id, "default") || EqualCaseless(id, device.id)) {
                chosen = std::make_unique<Device>(std::move(device));
                break;
            }
        if (chosen == nullptr)
            return false;
    }
    std::unique_ptr<Device>& current = video ? m_videoDevice : m_audioDevice;
    const bool same = chosen == nullptr ? current == nullptr : current != nullptr && *current == *chosen;
    if (same)
        return true;
    current = std::move(chosen);
    if (video) {
        m_presetSet = false;
        RestartPreview();
    }
    return true;
}

bool GstCamera::SetDeviceSet(uint32_t set)
{
    if (set == m_device || !HasAnyDevice() || (set & kDeviceDefault) == 0)
        return true;
    m_device = set;
    const std::string choice = set == kDeviceDefault ? "default" : "";
    const bool video = ChooseDevice(true, choice);
    const bool audio = ChooseDevice(false, choice);
    // A default set on a machine with only one kind of device still chooses that one.
    return video || audio;
}

bool GstCamera::ChooseFormat(Format* chosen)
{
    const std::vector<Format> formats = ListFormats(*m_videoDevice);
    const Format* match = nullptr;
    const Format* largest = nullptr;
    for (const Format& format : formats) {
        if (m_presetSet && format.width == m_preset.width && format.height == m_preset.height &&
            format.duration == m_preset.duration && format.bitRate == m_preset.bitRate)
            match = &format;
        if (largest == nullptr || (format.width > largest->width && format.height > largest->height))
            largest = &format;
    }
    if (match == nullptr)
        match = largest;
    if (match == nullptr)
        return false;
    *chosen = *match;
    return true;
}

GstElement* Make(const char* factory)
{
    return gst_element_factory_make(factory, nullptr);
}

bool AddAndLink(GstElement* pipeline, std::initializer_list<GstElement*> chain)
{
    for (GstElement* element : chain) {
        if (element == nullptr) {
            for (GstElement* other : chain)
                if (other != nullptr && GST_OBJECT_PARENT(other) == nullptr)
                    gst_object_unref(gst_object_ref_sink(other));
            return false;
        }
    }
    for (GstElement* element : chain)
        gst_bin_add(GST_BIN(pipeline), element);
    GstElement* previous = nullptr;
    for (GstElement* element : chain) {
        if (previous != nullptr && !gst_element_link(previous, element))
            return false;
        previous = element;
    }
    return true;
}

bool GstCamera::BuildPipeline(const std::string* recordPath)
{
    m_pipeline = gst_pipeline_new("camera");
    gst_object_ref_sink(m_pipeline);
    GstElement* mux = nullptr;
    if (recordPath != nullptr) {
        mux = Make("matroskamux");
        GstElement* file = Make("filesink");
        if (file != nullptr)
            g_object_set(file, "location", recordPath->c_str(), nullptr);
        if (!AddAndLink(m_pipeline, {mux, file}))
            return false;
    }
    if (m_videoDevice != nullptr) {
        GstElement* source = MakeSource(*m_videoDevice);
        GstElement* convert = Make("videoconvert");
        GstElement* scale = Make("videoscale");
        GstElement* filter = Make("capsfilter");
        GstElement* tee = Make("tee");
        GstElement* queue = Make("queue");
        m_sink = Make("appsink");
        if (filter != nullptr) {
            GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
            Format format;
            if (ChooseFormat(&format))
                gst_caps_set_simple(caps, "width", G_TYPE_INT, format.width, "height", G_TYPE_INT, format.height,
                                    "framerate", GST_TYPE_FRACTION, format.rateNumerator, format.rateDenominator,
                                    nullptr);
            g_object_set(filter, "caps", caps, nullptr);
            gst_caps_unref(caps);
        }
        // The sink keeps only the newest frame for pictures. Left waiting for that frame to be taken
        // before it passes end of stream, it would hold back the end of a recording.
        if (m_sink != nullptr) {
            g_object_set(m_sink, "max-buffers", 1, "drop", TRUE, "sync", FALSE, "wait-on-eos", FALSE, nullptr);
            GstAppSinkCallbacks callbacks{};
            callbacks.new_sample = OnFrame;
            gst_app_sink_set_callbacks(GST_APP_SINK(m_sink), &callbacks, new std::shared_ptr<FrameLink>(m_link),
                                       [](gpointer data) { delete static_cast<std::shared_ptr<FrameLink>*>(data); });
        }
        if (!AddAndLink(m_pipeline, {source, convert, scale, filter, tee, queue, m_sink}))
            return false;
        if (mux != nullptr) {
            GstElement* recordQueue = Make("queue");
            GstElement* recordConvert = Make("videoconvert");
            GstElement* encoder = Make("vp8enc");
            if (encoder != nullptr) {
                // width × height × frames a second × 0.14 bits a second; 30 frames a second until a
                // format has been seen.
                const int64_t duration = m_frameDuration > 0 ? m_frameDuration : kUnitsPerSecond / 30;
                const double bitRate =
                    double(m_frameWidth) * double(m_frameHeight) * double(kUnitsPerSecond / duration) * 0.14;
                g_object_set(encoder, "deadline", G_GINT64_CONSTANT(1), "target-bitrate",
                             gint(bitRate > 0 && bitRate < double(G_MAXINT) ? bitRate : 256000), nullptr);
            }
            if (!AddAndLink(m_pipeline, {recordQueue, recordConvert, encoder}) || !gst_element_link(tee, recordQueue) ||
                !gst_element_link(encoder, mux))
                return false;
        }
    }
    if (mux != nullptr && m_audioDevice != nullptr) {
        GstElement* source = MakeSource(*m_audioDevice);
        GstElement* convert = Make("audioconvert");
        GstElement* resample = Make("audioresample");
        GstElement* encoder = Make("vorbisenc");
        GstElement* queue = Make("queue");
        if (!AddAndLink(m_pipeline, {source, convert, resample, encoder, queue}) || !gst_element_link(queue, mux))
            return false;
    }
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return false;
    if (m_sink == nullptr)
        return true;
    // The first frame tells the format.
    GstSample* frame = gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink), kFrameTimeout);
    if (frame == nullptr)
        return false;
    GstVideoInfo info;
    if (GstCaps* caps = gst_sample_get_caps(frame); caps != nullptr && gst_video_info_from_caps(&info, caps)) {
        m_frameWidth = GST_VIDEO_INFO_WIDTH(&info);
        m_frameHeight = GST_VIDEO_INFO_HEIGHT(&info);
        if (GST_VIDEO_INFO_FPS_N(&info) > 0)
            m_frameDuration = kUnitsPerSecond * GST_VIDEO_INFO_FPS_D(&info) / GST_VIDEO_INFO_FPS_N(&info);
    }
    if (m_lastFrame != nullptr)
        gst_sample_unref(m_lastFrame);
    m_lastFrame = frame;
    return true;
}

void GstCamera::TearDown()
{
    if (m_pipeline != nullptr) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
    m_pipeline = nullptr;
    m_sink = nullptr;
}

bool GstCamera::StartPreview()
{
    if (m_previewing || !m_hasPreview || !m_visible || m_videoDevice == nullptr || !ZRMediaInitialize())
        return false;
    if (!BuildPipeline(nullptr)) {
        TearDown();
        return false;
    }
    m_previewing = true;
    UpdateChildView();
    return true;
}

void GstCamera::StopPreview()
{
    if (!m_previewing)
        return;
    TearDown();
    m_previewing = false;
    UpdateChildView();
}

bool GstCamera::StartRecording(ZRStringRef path)
{
    // A folder could never be replaced by the recording, which would be left beside it.
    if (m_recording || (m_videoDevice == nullptr && m_audioDevice == nullptr) || ZRSystemFileExists(path, false) ||
        !ZRMediaInitialize())
        return false;
    if (m_videoDevice != nullptr && !m_previewing && !StartPreview())
        return false;
    ZRAutoRef<ZRStringRef> part;
    if (ZRStringGetLength(path) == 0 || !ZRStringFormat(part.Out(), "%@.recording", path)) {
        ZRErrorReset();
        return false;
    }
    const std::string file = ZRStringToUTF8StdString(part.Get());
    DeleteFile(part.Get());
    TearDown();
    if (!BuildPipeline(&file)) {
        TearDown();
        DeleteFile(part.Get());
        m_previewing = false;
        StartPreview();
        return false;
    }
    m_recordPath.Reset(ZRRetain(path));
    m_recordPartPath.Reset(part.Take());
    m_recording = true;
    return true;
}

bool GstCamera::StopRecording()
{
    if (!m_recording)
        return false;
    // The muxer writes its index and sizes on end of stream; without them the file does not play.
    bool finished = false;
    if (gst_element_send_event(m_pipeline, gst_event_new_eos())) {
        GstBus* bus = gst_element_get_bus(m_pipeline);
        GstMessage* message =
            gst_bus_timed_pop_filtered(bus, kFinishTimeout, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        finished = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
        if (message != nullptr)
            gst_message_unref(message);
        gst_object_unref(bus);
    }
    TearDown();
    // What was recorded replaces the file, even when the muxer could not finish it. A file that
    // cannot be replaced keeps the recording beside it.
    DeleteFile(m_recordPath.Get());
    if (!ZRSystemRenameFile(m_recordPartPath.Get(), m_recordPath.Get())) {
        ZRErrorReset();
        finished = false;
    }
    m_recordPath.Reset(nullptr);
    m_recordPartPath.Reset(nullptr);
    m_recording = false;
    m_previewing = false;
    StartPreview();
    return finished;
}

bool GstCamera::TakePicture(ZRDataRef* data)
{
    if (!m_previewing || m_sink == nullptr)
        return false;
    if (GstSample* frame = gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink), kFrameTimeout)) {
        if (m_lastFrame != nullptr)
            gst_sample_unref(m_lastFrame);
        m_lastFrame = frame;
    }
    if (m_lastFrame == nullptr)
        return false;
    GstVideoInfo info;
    GstVideoFrame frame;
    GstCaps* caps = gst_sample_get_caps(m_lastFrame);
    GstBuffer* buffer = gst_sample_get_buffer(m_lastFrame);
    if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps) ||
        GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRx ||
        !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return false;
    const uint32_t width = GST_VIDEO_FRAME_WIDTH(&frame), height = GST_VIDEO_FRAME_HEIGHT(&frame);
    ZRImageBitmap* bitmap = nullptr;
    bool made = width > 0 && height > 0 && ZRImageBitmapCreate(width, height, &bitmap);
    if (made) {
        const auto* source = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        const auto stride = size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
        for (uint32_t y = 0; y < height; y++) {
            const uint8_t* row = source + y * stride;
            auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->pixels) + y * bitmap->stride);
            // Blue, green, red and a padding byte: each pixel becomes an opaque 0xFFRRGGBB word.
            for (uint32_t x = 0; x < width; x++)
                out[x] = 0xFF000000u | uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 1]) << 8 | row[4 * x];
        }
    }
    gst_video_frame_unmap(&frame);
    if (!made) {
        ZRErrorReset();
        return false;
    }
    bitmap->hasAlpha = false;
    bitmap->hasMask = false;
    ZRIOHandle* stream = ZRIOHandleCreateMemoryWriter();
    void* bytes = nullptr;
    uint32_t length = 0, written = 0;
    const bool encoded = stream != nullptr && ZRImageBitmapEncodeAsJPEG(bitmap, nullptr, stream, &written);
    ZRImageBitmapFree(bitmap);
    if (!encoded) {
        ZRIOHandleRelease(&stream);
        ZRErrorReset();
        return false;
    }
    if (ZRIOHandleTakeDataAndClose(stream, &bytes, &length) != kZRIOStatusNormal ||
        !ZRDataCreateWithBytesAndRelease(static_cast<uint8_t*>(bytes), length, data)) {
        ZRMemoryDeallocate(bytes);
        ZRErrorReset();
        return false;
    }
    return true;
}

bool GstCamera::SetProperty(ZRCameraProperty property, ZRCameraValueType, const void* value)
{
    switch (property) {
    case kZRCameraPropertyRect: {
        const auto& rect = *static_cast<const ZRRectangle*>(value);
        if (rect.x == m_rect.x && rect.y == m_rect.y && rect.width == m_rect.width && rect.height == m_rect.height)
            return true;
        const bool resized = rect.width != m_rect.width || rect.height != m_rect.height;
        ZRChildViewInvalidate(this);
        m_rect = rect;
        if (m_previewing && resized && !m_recording)
            RestartPreview();
        ZRChildViewInvalidate(this);
        return true;
    }
    case kZRCameraPropertyVisible: {
        const bool visible = *static_cast<const bool*>(value);
        if (visible == m_visible)
            return true;
        m_visible = visible;
        if (visible)
            StartPreview();
        else if (!m_recording)
            StopPreview();
        UpdateChildView();
        return true;
    }
    case kZRCameraPropertyDevice:
        return SetDeviceSet(*static_cast<const uint32_t*>(value));
    case kZRCameraPropertyVideoDevice:
        return !m_recording && ChooseDevice(true, ZRStringToUTF8StdString(*static_cast<const ZRStringRef*>(value)));
    case kZRCameraPropertyAudioDevice:
        return !m_recording && ChooseDevice(false, ZRStringToUTF8StdString(*static_cast<const ZRStringRef*>(value)));
    case kZRCameraPropertyFocusMode:
    case kZRCameraPropertyExposureMode:
    case kZRCameraPropertyWhiteBalanceMode:
        return SetMode(property, *static_cast<const uint32_t*>(value));
    case kZRCameraPropertyQualityPreset: {
        const std::vector<std::string> parts = Split(ZRStringToUTF8StdString(*static_cast<const ZRStringRef*>(value)), '|');
        if (parts.size() != 3)
            return false;
        const std::vector<std::string> size = Split(parts[0], 'x');
        long long width, height, duration, bitRate;
        if (size.size() != 2 || !ParseInteger(size[0], &width) || !ParseInteger(size[1], &height) ||
            !ParseInteger(parts[1], &duration) || !ParseInteger(parts[2], &bitRate))
            return false;
        m_preset.width = int(width);
        m_preset.height = int(height);
        m_preset.duration = duration;
        m_preset.bitRate = uint32_t(bitRate);
        m_presetSet = true;
        if (!m_recording)
            RestartPreview();
        return true;
    }
    default:
        return true;
    }
}

bool GstCamera::GetProperty(ZRCameraProperty property, ZRCameraValueType, void* value)
{
    auto setString = [value](const std::string& text) { return MakeString(text, static_cast<ZRStringRef*>(value)); };
    switch (property) {
    case kZRCameraPropertyRect:
        *static_cast<ZRRectangle*>(value) = m_rect;
        return true;
    case kZRCameraPropertyVisible:
        *static_cast<bool*>(value) = m_visible;
        return true;
    case kZRCameraPropertyDevice:
        *static_cast<uint32_t*>(value) = m_device;
        return true;
    case kZRCameraPropertyDevices:
        *static_cast<uint32_t*>(value) = HasAnyDevice() ? kDeviceDefault : 0;
        return true;
    case kZRCameraPropertyFeatures:
    case kZRCameraPropertyFlashModes:
        *static_cast<uint32_t*>(value) = 0;
        return true;
    case kZRCameraPropertyFlashMode:
        *static_cast<uint32_t*>(value) = kFlashOff;
        return true;
    case kZRCameraPropertyIsFlashActive:
    case kZRCameraPropertyIsFlashAvailable:
        *static_cast<bool*>(value) = false;
        return true;
    case kZRCameraPropertyVideoDevices:
        return setString(DeviceList(true));
    case kZRCameraPropertyAudioDevices:
        return setString(DeviceList(false));
    case kZRCameraPropertyMuxedDevices:
        return setString("");
    case kZRCameraPropertyVideoDevice:
        return setString(m_videoDevice != nullptr ? m_videoDevice->id : "");
    case kZRCameraPropertyAudioDevice:
        return setString(m_audioDevice != nullptr ? m_audioDevice->id : "");
    case kZRCameraPropertyFocusMode:
    case kZRCameraPropertyExposureMode:
    case kZRCameraPropertyWhiteBalanceMode:
    case kZRCameraPropertyFocusModes:
    case kZRCameraPropertyExposureModes:
    case kZRCameraPropertyWhiteBalanceModes:
        return GetMode(property,
                       property == kZRCameraPropertyFocusModes || property == kZRCameraPropertyExposureModes ||
                           property == kZRCameraPropertyWhiteBalanceModes,
                       static_cast<uint32_t*>(value));
    case kZRCameraPropertyQualityPresets: {
        if (m_videoDevice == nullptr)
            return false;
        std::string list;
        for (const Format& format : ListFormats(*m_videoDevice)) {
            if (!list.empty())
                list += ',';
            list += FormatPreset(format.width, format.height, format.duration, format.bitRate);
        }
        return setString(list);
    }
    case kZRCameraPropertyQualityPreset: {
        if (m_videoDevice == nullptr || m_frameWidth <= 0)
            return false;
        Format format;
        const uint32_t bitRate = ChooseFormat(&format) && format.width == m_frameWidth && format.height == m_frameHeight
                                     ? format.bitRate
                                     : 0;
        return setString(FormatPreset(m_frameWidth, m_frameHeight, m_frameDuration, bitRate));
    }
    default:
        return false;
    }
}

// Without a device the mode is locked and there are no modes; a device without the control has
// only the locked mode.
bool GstCamera::GetMode(ZRCameraProperty property, bool modes, uint32_t* value)
{
    if (m_videoDevice == nullptr) {
        *value = modes ? 0 : kModeLocked;
        return true;
    }
    const ModeControl control = ModeControlFor(property);
    const int fd = OpenControls(*m_videoDevice);
    if (fd < 0) {
        *value = kModeLocked;
        return Unsupported(errno);
    }
    bool done = modes ? QueryModes(fd, control, value) : ReadMode(fd, control, value);
    if (!done && Unsupported(errno)) {
        *value = kModeLocked;
        done = true;
    }
    close(fd);
    return done;
}

// A mode the device does not offer, or a device without the control, changes nothing.
bool GstCamera::SetMode(ZRCameraProperty property, uint32_t value)
{
    if (m_videoDevice == nullptr)
        return false;
    const ModeControl control = ModeControlFor(property);
    const int fd = OpenControls(*m_videoDevice);
    if (fd < 0)
        return Unsupported(errno);
    uint32_t offered = 0;
    bool done = true;
    if (!QueryModes(fd, control, &offered))
        done = Unsupported(errno);
    else if ((offered & value) != 0)
        done = WriteMode(fd, control, (value & kModeAuto) != 0) || Unsupported(errno);
    close(fd);
    return done;
}

}  // namespace

const char* const* ZRCameraSetMembers(uint32_t type, uint32_t* count)
{
    switch (type) {
    case kZRCameraValueDeviceSet:
        *count = std::size(kDeviceMembers);
        return kDeviceMembers;
    case kZRCameraValueFeatureSet:
        *count = std::size(kFeatureMembers);
        return kFeatureMembers;
    case kZRCameraValueFlashModeSet:
        *count = std::size(kFlashModeMembers);
        return kFlashModeMembers;
    case kZRCameraValueFocusModeSet:
        *count = std::size(kFocusModeMembers);
        return kFocusModeMembers;
    case kZRCameraValueExposureModeSet:
    case kZRCameraValueWhiteBalanceModeSet:
        *count = std::size(kCaptureModeMembers);
        return kCaptureModeMembers;
    default:
        *count = 0;
        return nullptr;
    }
}

ZRCamera* ZRCameraCreate()
{
    if (!ZRMediaInitialize())
        return nullptr;
    return new (std::nothrow) GstCamera;
}
