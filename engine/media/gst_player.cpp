// The platform player over GStreamer: a playbin whose sound goes to a fakesink (or the device)
// and whose pictures come back through an appsink, so that the engine draws them. While playing,
// a 100 ms tick from GStreamer's system clock is handed to the engine thread, which reads the
// position, reports markers and the time, and takes the end of the movie from the bus.
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "images/image_bitmap.h"
#include "media/audio_balance.h"
#include "media/media_layer.h"
#include "media/platform_player.h"
#include "objects/rectangle.h"
#include "runtime/notification.h"

// Wraps one GStreamer pipeline behind the engine's player interface. Setting a URL or filename
// opens a movie synchronously and leaves it paused; Start then turns rate and selection into a
// bounded seek, sets the pipeline playing and schedules the ticks. A tick travels from OnClockTick
// on the clock's thread through a queued notification to RunTick and Tick, which drains the bus
// before reading the position. The two threads meet in a shared TickLink, not in the player, whose
// other state belongs to the engine thread. Times cross the interface in time-scale units and are
// converted to nanoseconds at the GStreamer calls. Make must succeed before other calls, since
// they use the playbin without checking it.
ZRPlatformPlayer::ZRPlatformPlayer() : m_callbacks(&kZRPlatformPlayerEngineCallbacks) {}

namespace {

constexpr GstClockTime kTickInterval = 100 * GST_MSECOND;
// How long an open may take to show its first frame.
constexpr GstClockTime kOpenTimeout = 10 * GST_SECOND;
// An integer quotient, used to multiply when seeking and to divide when reading, so both
// directions must keep using this same constant.
constexpr uint64_t kNanosecondsPerUnit = GST_SECOND / kZRPlatformPlayerTimeScale;

// kStopped means the end was reached or nothing is open, and makes the next Start rewind; kPaused
// makes it go on from the current position.
enum class State { kStopped, kPaused, kPlaying };

class GstPlayer;

// What the clock thread shares with the engine thread: the clock only ever sees this, so a
// player may go while a tick is on its way.
struct TickLink {
    // True from the moment a tick is queued until RunTick takes it, so at most one waits. If the
    // engine is busy for 450 ms, the ticks of that time collapse into one.
    std::atomic<bool> pending{false};
    // Set by the constructor and cleared by the destructor; a tick that runs later finds null and
    // does nothing.
    GstPlayer* owner = nullptr;  // engine thread only
};

class GstPlayer final : public ZRPlatformPlayer {
public:
    GstPlayer() : m_link(std::make_shared<TickLink>()) { m_link->owner = this; }
    bool Make();

    bool GetNativeView(void** view) override
    {
        if (!m_hasView)
            return false;
        *view = m_view;
        return true;
    }
    bool SetNativeParentView(void* parent) override
    {
        // Pictures are drawn by the engine, so the view is only the parent's handle kept.
        if (!m_hasView) {
            // The first parent is the one kept; later calls still answer true but leave it
            // unchanged.
            m_view = parent;
            m_hasView = true;
        }
        return true;
    }
    bool IsPlaying() override { return m_state == State::kPlaying; }
    bool Start(double rate) override;
    bool Stop() override { return Pause(false); }
    bool Step(int32_t frames) override;
    bool LockBitmap(uint32_t width, uint32_t height, ZRImageBitmap** bitmap) override;
    // Nothing to give back: the bitmap points into m_pixels, which stays in place until the next
    // LockBitmap refills it.
    void UnlockBitmap(ZRImageBitmap*) override {}
    void SetProperty(ZRPlatformPlayerProperty property, ZRPlatformPropertyType type, const void* value) override;
    void GetProperty(ZRPlatformPlayerProperty property, ZRPlatformPropertyType type, void* value) override;
    // Tracks are not exposed: the count is zero, no id is found, and the track property calls
    // leave their arguments untouched.
    void CountTracks(uint32_t* count) override { *count = 0; }
    bool FindTrackWithId(uint32_t, uint32_t*) override { return false; }
    void SetTrackProperty(uint32_t, ZRPlatformPlayerTrackProperty, ZRPlatformPropertyType, const void*) override {}
    void GetTrackProperty(uint32_t, ZRPlatformPlayerTrackProperty, ZRPlatformPropertyType, void*) override {}

    void Tick();

private:
    // Private, so outside code cannot delete a player and must drop its reference with Release.
    ~GstPlayer() override;

    bool Open(ZRStringRef name, bool isURL);
    void Close();
    bool Play();
    bool Pause(bool atEnd);
    bool Seek(uint64_t units);
    bool SeekRange(double rate, uint64_t from, uint64_t to);
    bool ApplySelection();
    bool ApplyRate(double rate);
    bool Position(uint64_t* units);
    bool Duration(uint64_t* units);
    void ReadMediaInfo();
    // Handles the bus's end and error messages; false when the movie ended (or failed).
    bool DrainBus();
    void StartTicks();
    void StopTicks();
    static gboolean OnClockTick(GstClock*, GstClockTime, GstClockID, gpointer data);

    GstElement* m_playbin = nullptr;
    // A reference of our own beside the playbin's, because LockBitmap reads the last sample
    // straight from the sink.
    GstElement* m_videoSink = nullptr;
    // Non-null exactly while ticks are scheduled; StartTicks and StopTicks rely on this to be
    // harmless when repeated.
    GstClockID m_tick = nullptr;
    std::shared_ptr<TickLink> m_link;
    State m_state = State::kStopped;
    bool m_loaded = false;
    bool m_hasView = false;
    void* m_view = nullptr;
    uint32_t m_mediaTypes = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    // Length of one frame in time-scale units, or 0 when the stream states no frame rate; Step
    // then assumes 30 frames a second.
    uint64_t m_frameUnits = 0;
    // Where the movie was last seen or sent; the answer while a seek has not settled yet.
    uint64_t m_position = 0;
    bool m_playSelection = false;
    uint64_t m_startTime = 0;
    uint64_t m_endTime = 0;
    std::vector<uint64_t> m_markers;
    // Index into m_markers of the last marker passed, or -1 for none. It must go back to -1
    // whenever the list is replaced, or it could point past the end.
    int32_t m_lastMarker = -1;
    bool m_looping = false;
    bool m_mirrored = false;
    bool m_offscreen = false;
    double m_rate = 1.0;
    uint16_t m_volume = 100;
    double m_leftBalance = 100, m_rightBalance = 100, m_audioPan = 0;
    GstElement* m_balance = nullptr;  // the sound's filter, owned by the playbin too
    // The sample last drawn, kept referenced so that LockBitmap still has a picture when the sink
    // offers none.
    GstSample* m_frame = nullptr;
    ZRImageBitmap m_bitmap{};
    std::vector<uint32_t> m_pixels;
};

GstElement* MakeAudioSink()
{
    if (ZRMediaUsesDevice())
        if (GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr))
            return sink;
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    // A fakesink does not wait for the clock by default and would swallow the sound as fast as it
    // is decoded; with sync it keeps real time as a device would.
    if (sink != nullptr)
        g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// On failure the members already made stay set, and the destructor, reached through Release in
// ZRPlatformPlayerCreate, frees them.
bool GstPlayer::Make()
{
    if (!ZRMediaInitialize())
        return false;
    m_playbin = gst_element_factory_make("playbin", nullptr);
    m_videoSink = gst_element_factory_make("appsink", nullptr);
    GstElement* audioSink = MakeAudioSink();
    if (m_playbin == nullptr || m_videoSink == nullptr || audioSink == nullptr) {
        // The audio sink is held by a local alone, so the destructor could not free it.
        if (audioSink != nullptr)
            gst_object_unref(audioSink);
        return false;
    }
    // New elements carry a floating reference. Sinking it makes it ours, so the playbin taking the
    // video sink adds a second reference instead of consuming the one the destructor drops.
    gst_object_ref_sink(m_playbin);
    gst_object_ref_sink(m_videoSink);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
    // Asking for BGRA gives LockBitmap a single plane with four bytes a pixel. Since the queue is
    // not pulled, drop is needed: a full queue without it would block the pipeline.
    g_object_set(m_videoSink, "caps", caps, "sync", TRUE, "max-buffers", 1, "drop", TRUE, "enable-last-sample", TRUE,
                 nullptr);
    gst_caps_unref(caps);
    // Frames are read from the sink's last sample; nothing pulls its queue, which keeps one.
    // The sinks are the playbin's from here on.
    g_object_set(m_playbin, "video-sink", m_videoSink, "audio-sink", audioSink, nullptr);
    // Without the panorama elements the sound plays on, only without balance and pan.
    m_balance = ZRMediaMakeBalanceFilter();
    if (m_balance != nullptr) {
        gst_object_ref_sink(m_balance);
        g_object_set(m_playbin, "audio-filter", m_balance, nullptr);
    }
    return true;
}

GstPlayer::~GstPlayer()
{
    StopTicks();
    // A notification may still be queued after the ticks stop; clearing the owner is what keeps
    // RunTick from calling into a destroyed player.
    m_link->owner = nullptr;
    if (m_frame != nullptr)
        gst_sample_unref(m_frame);
    if (m_playbin != nullptr) {
        // GStreamer requires an element to be in the NULL state before its last reference goes, so
        // this must precede the unref.
        gst_element_set_state(m_playbin, GST_STATE_NULL);
        gst_object_unref(m_playbin);
    }
    if (m_videoSink != nullptr)
        gst_object_unref(m_videoSink);
    if (m_balance != nullptr)
        gst_object_unref(m_balance);
}

// Closes the old movie first, so a failed open leaves nothing loaded. Blocks the caller until the
// first frame is ready, an error comes or kOpenTimeout runs out.
bool GstPlayer::Open(ZRStringRef name, bool isURL)
{
    Close();
    char* text = nullptr;
    if (!ZRStringConvertToUTF8String(name, &text))
        return false;
    gchar* uri = nullptr;
    // Copied with g_strdup so that both branches yield a string for g_free; text itself belongs to
    // the engine's allocator. An empty filename leaves uri null and fails the open.
    if (isURL)
        uri = g_strdup(text);
    else if (text[0] != '\0')
        uri = gst_filename_to_uri(text, nullptr);
    ZRMemoryDeallocate(text);
    if (uri == nullptr)
        return false;
    g_object_set(m_playbin, "uri", uri, nullptr);
    g_free(uri);
    // PAUSED makes the pipeline preroll, that is, decode up to the first frame. The change usually
    // completes asynchronously, hence the wait that follows.
    GstStateChangeReturn change = gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    if (change != GST_STATE_CHANGE_FAILURE)
        change = gst_element_get_state(m_playbin, nullptr, nullptr, kOpenTimeout);
    GstBus* bus = gst_element_get_bus(m_playbin);
    // An error can be posted even though the state change reports success. Taking it off the bus
    // here also keeps the first tick from mistaking it for the end of the movie.
    GstMessage* error = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (error != nullptr)
        gst_message_unref(error);
    // Anything short of SUCCESS is refused: a wait that timed out still says ASYNC, and a live
    // source says NO_PREROLL.
    if (change != GST_STATE_CHANGE_SUCCESS || error != nullptr) {
        gst_element_set_state(m_playbin, GST_STATE_NULL);
        return false;
    }
    ReadMediaInfo();
    m_loaded = true;
    m_state = State::kPaused;
    return true;
}

// Resets what belongs to the movie, including the rate. Selection, markers, volume, balance,
// looping and mirroring are the player's settings and carry over to the next one.
void GstPlayer::Close()
{
    StopTicks();
    gst_element_set_state(m_playbin, GST_STATE_NULL);
    if (m_frame != nullptr) {
        gst_sample_unref(m_frame);
        m_frame = nullptr;
    }
    m_loaded = false;
    m_state = State::kStopped;
    m_mediaTypes = 0;
    m_width = m_height = 0;
    m_frameUnits = 0;
    m_position = 0;
    m_rate = 1.0;
}

// Must run after preroll, because the pad has no current caps until the formats are negotiated.
// Whatever cannot be read stays at the zero set by Close.
void GstPlayer::ReadMediaInfo()
{
    gint videos = 0, audios = 0;
    g_object_get(m_playbin, "n-video", &videos, "n-audio", &audios, nullptr);
    m_mediaTypes = (videos > 0 ? uint32_t(kZRPlatformPlayerMediaTypeVideo) : 0u) |
                   (audios > 0 ? uint32_t(kZRPlatformPlayerMediaTypeAudio) : 0u);
    if (videos <= 0)
        return;
    GstPad* pad = nullptr;
    g_signal_emit_by_name(m_playbin, "get-video-pad", 0, &pad);
    if (pad == nullptr)
        return;
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, caps)) {
            m_width = uint32_t(GST_VIDEO_INFO_WIDTH(&info));
            m_height = uint32_t(GST_VIDEO_INFO_HEIGHT(&info));
            // A rate of 0/1 stands for variable or unknown and would divide by zero. Otherwise a
            // frame lasts scale * D / N units: at 25/1, a twenty-fifth of the time scale.
            if (GST_VIDEO_INFO_FPS_N(&info) > 0 && GST_VIDEO_INFO_FPS_D(&info) > 0)
                m_frameUnits = gst_util_uint64_scale(kZRPlatformPlayerTimeScale, uint64_t(GST_VIDEO_INFO_FPS_D(&info)),
                                                     uint64_t(GST_VIDEO_INFO_FPS_N(&info)));
        }
        gst_caps_unref(caps);
    }
    gst_object_unref(pad);
}

bool GstPlayer::Position(uint64_t* units)
{
    if (!m_loaded)
        return false;
    gint64 position = 0;
    // A query can fail while the pipeline is changing state; m_position then keeps its last value
    // and is returned as the answer.
    if (gst_element_query_position(m_playbin, GST_FORMAT_TIME, &position) && position >= 0)
        m_position = uint64_t(position) / kNanosecondsPerUnit;
    *units = m_position;
    return true;
}

bool GstPlayer::Duration(uint64_t* units)
{
    gint64 duration = 0;
    // A length that is unknown counts as failure, and so ApplyRate and ApplySelection fail with
    // it.
    if (!m_loaded || !gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &duration) || duration < 0)
        return false;
    *units = uint64_t(duration) / kNanosecondsPerUnit;
    return true;
}

// The part that plays: the selection when it is on and not empty, else the whole movie.
void SelectionBounds(bool playSelection, uint64_t start, uint64_t end, uint64_t duration, uint64_t* from, uint64_t* to)
{
    *from = 0;
    *to = duration;
    if (!playSelection)
        return;
    // Clamping the end first and the start to it guarantees s <= e <= duration. With duration 100,
    // 50 to 200 becomes 50 to 100, while 80 to 30 collapses to 30 and 30 and selects the whole
    // movie.
    const uint64_t e = std::min(end, duration);
    const uint64_t s = std::min(e, start);
    if (s != e) {
        *from = s;
        *to = e;
    }
}

// A segment played backwards starts at its stop, so the current position becomes the start or the
// stop by the sign of the rate. With bounds 20 to 80 and position 50, rate 2 seeks over 50 to 80
// and rate -1 over 20 to 50.
bool GstPlayer::ApplyRate(double rate)
{
    uint64_t position = 0, duration = 0;
    if (!Position(&position) || !Duration(&duration))
        return false;
    uint64_t from, to;
    SelectionBounds(m_playSelection, m_startTime, m_endTime, duration, &from, &to);
    position = std::clamp(position, from, to);
    if (!(rate >= 0 ? SeekRange(rate, position, to) : SeekRange(rate, from, position)))
        return false;
    // Stored after the seek succeeded, so a refused rate leaves the old one in force.
    m_rate = rate;
    return true;
}

bool GstPlayer::Start(double rate)
{
    if (!m_loaded || rate == 0)
        return false;
    // After the end, playing begins again at the edge the rate runs from: with bounds 20 to 80, at
    // 20 going forwards and at 80 going backwards.
    if (m_state == State::kStopped) {
        uint64_t duration = 0, from = 0, to = 0;
        if (Duration(&duration))
            SelectionBounds(m_playSelection, m_startTime, m_endTime, duration, &from, &to);
        if (!Seek(rate < 0 ? to : from))
            return false;
    }
    // Done before Play, so that nothing is played at the old rate or beyond the old bounds.
    if (!ApplyRate(rate))
        return false;
    return Play();
}

bool GstPlayer::Play()
{
    if (!m_loaded || gst_element_set_state(m_playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return false;
    m_state = State::kPlaying;
    StartTicks();
    return true;
}

// atEnd picks the state left behind: Stop passes false so that Start resumes, DrainBus passes true
// so that Start rewinds.
bool GstPlayer::Pause(bool atEnd)
{
    if (!m_loaded)
        return false;
    StopTicks();
    if (gst_element_set_state(m_playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return false;
    // Waits for the pipeline to settle, so that a position or picture asked for next belongs to
    // the paused movie.
    gst_element_get_state(m_playbin, nullptr, nullptr, kOpenTimeout);
    m_state = atEnd ? State::kStopped : State::kPaused;
    return true;
}

bool GstPlayer::Seek(uint64_t units)
{
    if (!m_loaded)
        return false;
    // FLUSH discards data already queued, so the new place shows at once; ACCURATE goes to the
    // exact time rather than a nearby key frame.
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek(m_playbin, m_rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                          gint64(units * kNanosecondsPerUnit), GST_SEEK_TYPE_NONE, 0))
        return false;
    // Recorded before the wait, so Position has the target to answer with if its query fails.
    m_position = units;
    gst_element_get_state(m_playbin, nullptr, nullptr, kOpenTimeout);
    if (m_state == State::kPlaying)
        return true;
    // Besides pausing, this turns kStopped into kPaused: after a seek, Start plays on from the
    // chosen place instead of rewinding.
    return Pause(false);
}

// A flushing seek over [from, to] at rate that returns once the pipeline has settled at from: a
// position asked for before that would read the running clock against the old segment.
bool GstPlayer::SeekRange(double rate, uint64_t from, uint64_t to)
{
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek(m_playbin, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                          gint64(from * kNanosecondsPerUnit), GST_SEEK_TYPE_SET, gint64(to * kNanosecondsPerUnit)))
        return false;
    m_position = rate < 0 ? to : from;
    gst_element_get_state(m_playbin, nullptr, nullptr, kOpenTimeout);
    return true;
}

bool GstPlayer::Step(int32_t frames)
{
    uint64_t position = 0;
    if (!Position(&position))
        return false;
    const uint64_t frame = m_frameUnits != 0 ? m_frameUnits : kZRPlatformPlayerTimeScale / 30;
    // Signed arithmetic, because a step back may pass the beginning: from 10 with frames of 40
    // units, one step back gives -30 and seeks to 0.
    const int64_t moved = int64_t(position) + int64_t(frames) * int64_t(frame);
    return Seek(moved < 0 ? 0 : uint64_t(moved));
}

// Runs at each change of the selection. With no movie loaded it fails without effect, and the
// stored values are picked up by ApplyRate when playing starts.
bool GstPlayer::ApplySelection()
{
    uint64_t position = 0, duration = 0;
    if (!Position(&position) || !Duration(&duration))
        return false;
    uint64_t from, to;
    SelectionBounds(m_playSelection, m_startTime, m_endTime, duration, &from, &to);
    // A movie past the selection's end waits at that end, where playing ends at once: a segment
    // starting after its stop would be refused and leave the movie playing past the selection.
    if (!SeekRange(m_rate, std::clamp(position, from, to), to))
        return false;
    if (m_state == State::kPlaying)
        return true;
    // The seek must not change what the next Start does, so a stopped movie stays stopped and a
    // paused one paused.
    return Pause(m_state == State::kStopped);
}

bool GstPlayer::LockBitmap(uint32_t width, uint32_t height, ZRImageBitmap** bitmap)
{
    // The product is taken in 64 bits; in 32 bits, 65536 by 65536 would wrap to 0 and pass the
    // limit.
    if (!m_loaded || (m_mediaTypes & kZRPlatformPlayerMediaTypeVideo) == 0 || width == 0 || height == 0 ||
        uint64_t(width) * height > kZRImageMaxPixels)
        return false;
    // The sink's last sample is the frame shown, paused or playing.
    GstSample* sample = nullptr;
    // The getter hands over a reference of its own, which m_frame takes after dropping the
    // previous one. Null leaves the earlier frame in use.
    g_object_get(m_videoSink, "last-sample", &sample, nullptr);
    if (sample != nullptr) {
        if (m_frame != nullptr)
            gst_sample_unref(m_frame);
        m_frame = sample;
    }
    if (m_frame == nullptr)
        return false;
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(m_frame);
    GstBuffer* buffer = gst_sample_get_buffer(m_frame);
    GstVideoFrame frame;
    if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps) ||
        !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return false;
    const uint32_t sourceWidth = uint32_t(GST_VIDEO_FRAME_WIDTH(&frame));
    const uint32_t sourceHeight = uint32_t(GST_VIDEO_FRAME_HEIGHT(&frame));
    const auto* pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    // Rows may be padded, so the step between them comes from the frame and not from its width.
    const size_t stride = size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
    m_pixels.assign(size_t(width) * height, 0xFF000000);
    if (sourceWidth != 0 && sourceHeight != 0)
        for (uint32_t y = 0; y < height; ++y) {
            // Nearest-neighbour scaling: with 480 source rows drawn into 240, output row 100 reads
            // source row 200. The quotient stays below sourceHeight because y is below height.
            const uint8_t* row = pixels + stride * (uint64_t(y) * sourceHeight / height);
            for (uint32_t x = 0; x < width; ++x) {
                // BGRA bytes are 0xAARRGGBB words on this machine; mirrored movies read each row
                // from its end.
                uint32_t column = uint32_t(uint64_t(x) * sourceWidth / width);
                if (m_mirrored)
                    column = sourceWidth - 1 - column;
                const uint8_t* pixel = row + size_t(column) * 4;
                // The source's alpha byte is ignored and full opacity written in its place.
                m_pixels[size_t(y) * width + x] =
                    0xFF000000u | uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
            }
        }
    gst_video_frame_unmap(&frame);
    // The pixels were copied, so the bitmap does not depend on the unmapped frame. It borrows
    // m_pixels and holds until the next LockBitmap or the player's end.
    m_bitmap = ZRImageBitmap{width, height, width * 4, m_pixels.data(), false, false};
    *bitmap = &m_bitmap;
    return true;
}

// The type argument of SetProperty and GetProperty goes unchecked, so the caller's pointer must
// refer to exactly the type named in that property's case; the same holds for Write.
template <typename T>
T Read(const void* value)
{
    return *static_cast<const T*>(value);
}

template <typename T>
void Write(void* value, T data)
{
    *static_cast<T*>(value) = data;
}

void GstPlayer::SetProperty(ZRPlatformPlayerProperty property, ZRPlatformPropertyType, const void* value)
{
    switch (property) {
    case kZRPlatformPlayerPropertyURL:
    case kZRPlatformPlayerPropertyFilename:
        // The result is dropped here; the caller learns of a failure by asking for the LoadFailed
        // property.
        Open(Read<ZRStringRef>(value), property == kZRPlatformPlayerPropertyURL);
        break;
    case kZRPlatformPlayerPropertyOffscreen:
        m_offscreen = Read<bool>(value);
        break;
    case kZRPlatformPlayerPropertyCurrentTime:
        Seek(Read<uint64_t>(value));
        break;
    case kZRPlatformPlayerPropertyStartTime:
        m_startTime = Read<uint64_t>(value);
        ApplySelection();
        break;
    case kZRPlatformPlayerPropertyEndTime:
        m_endTime = Read<uint64_t>(value);
        ApplySelection();
        break;
    case kZRPlatformPlayerPropertyPlayRate:
        if (m_loaded)
            ApplyRate(Read<double>(value));
        break;
    case kZRPlatformPlayerPropertyVolume:
        // Volume is a percentage capped at 100, while the playbin takes a factor: 50 becomes 0.5.
        m_volume = std::min<uint16_t>(Read<uint16_t>(value), 100);
        g_object_set(m_playbin, "volume", m_volume / 100.0, nullptr);
        break;
    case kZRPlatformPlayerPropertyMarkers: {
        const auto& markers = *static_cast<const ZRPlatformPlayerMarkers*>(value);
        m_markers.assign(markers.times, markers.times + markers.count);
        // The callbacks text keeps the order it was written in; the walk in Tick needs time order.
        std::sort(m_markers.begin(), m_markers.end());
        // One time gives one report: 30, 10, 30 is kept as 10, 30. unique drops neighbouring
        // equals alone, so it has to follow the sort.
        m_markers.erase(std::unique(m_markers.begin(), m_markers.end()), m_markers.end());
        m_lastMarker = -1;
        break;
    }
    case kZRPlatformPlayerPropertyLeftBalance:
        m_leftBalance = Read<double>(value);
        // The filter is set from both balances and the pan together, so a change to one passes on
        // the stored values of the others.
        ZRMediaSetBalance(m_balance, m_leftBalance, m_rightBalance, m_audioPan);
        break;
    case kZRPlatformPlayerPropertyRightBalance:
        m_rightBalance = Read<double>(value);
        ZRMediaSetBalance(m_balance, m_leftBalance, m_rightBalance, m_audioPan);
        break;
    case kZRPlatformPlayerPropertyAudioPan:
        m_audioPan = Read<double>(value);
        ZRMediaSetBalance(m_balance, m_leftBalance, m_rightBalance, m_audioPan);
        break;
    case kZRPlatformPlayerPropertyPlaySelection:
        m_playSelection = Read<bool>(value);
        ApplySelection();
        break;
    case kZRPlatformPlayerPropertyLooping:
        m_looping = Read<bool>(value);
        break;
    case kZRPlatformPlayerPropertyMirrored:
        m_mirrored = Read<bool>(value);
        break;
    default:
        break;
    }
}

// Duration, current time, loaded time and natural rectangle leave value untouched when they cannot
// be told, so the caller should set a default beforehand.
void GstPlayer::GetProperty(ZRPlatformPlayerProperty property, ZRPlatformPropertyType, void* value)
{
    uint64_t units = 0;
    switch (property) {
    case kZRPlatformPlayerPropertyLoadFailed:
        // Also true before the first open, since it reports that nothing is loaded.
        Write<bool>(value, !m_loaded);
        break;
    case kZRPlatformPlayerPropertyOffscreen:
        Write<bool>(value, m_offscreen);
        break;
    case kZRPlatformPlayerPropertyNaturalRect:
        // The rectangle has 16-bit edges; larger sizes are held at 65535 instead of wrapping
        // round.
        if (m_loaded)
            Write<ZRRectangle>(value, ZRRectangle{0, 0, uint16_t(std::min<uint32_t>(m_width, 65535)),
                                                  uint16_t(std::min<uint32_t>(m_height, 65535))});
        break;
    case kZRPlatformPlayerPropertyMediaTypes:
        Write<uint32_t>(value, m_mediaTypes);
        break;
    case kZRPlatformPlayerPropertyDuration:
        if (Duration(&units))
            Write<uint64_t>(value, units);
        break;
    case kZRPlatformPlayerPropertyTimeScale:
        Write<uint64_t>(value, kZRPlatformPlayerTimeScale);
        break;
    case kZRPlatformPlayerPropertyCurrentTime:
        if (Position(&units))
            Write<uint64_t>(value, units);
        break;
    case kZRPlatformPlayerPropertyStartTime:
        Write<uint64_t>(value, m_startTime);
        break;
    case kZRPlatformPlayerPropertyEndTime:
        Write<uint64_t>(value, m_endTime);
        break;
    case kZRPlatformPlayerPropertyPlayRate:
        Write<double>(value, m_rate);
        break;
    case kZRPlatformPlayerPropertyVolume:
        Write<uint16_t>(value, m_volume);
        break;
    case kZRPlatformPlayerPropertyLoadedTime:
        // Local files are there whole.
        if (Duration(&units))
            Write<uint64_t>(value, units);
        break;
    case kZRPlatformPlayerPropertyLeftBalance:
        Write<double>(value, m_leftBalance);
        break;
    case kZRPlatformPlayerPropertyRightBalance:
        Write<double>(value, m_rightBalance);
        break;
    case kZRPlatformPlayerPropertyAudioPan:
        Write<double>(value, m_audioPan);
        break;
    case kZRPlatformPlayerPropertyPlaySelection:
        Write<bool>(value, m_playSelection);
        break;
    case kZRPlatformPlayerPropertyLooping:
        Write<bool>(value, m_looping);
        break;
    case kZRPlatformPlayerPropertyMirrored:
        Write<bool>(value, m_mirrored);
        break;
    default:
        break;
    }
}

bool GstPlayer::DrainBus()
{
    GstBus* bus = gst_element_get_bus(m_playbin);
    bool ended = false;
    // Empties the bus of such messages, so that one left over cannot end the next run on a later
    // tick.
    while (GstMessage* message = gst_bus_pop_filtered(
               bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_SEGMENT_DONE))) {
        ended = true;
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    if (!ended)
        return true;
    m_state = State::kStopped;
    // A looping movie goes round without calling finished. If it cannot be set playing, it falls
    // through and ends like any other.
    if (m_looping && Play()) {
        uint64_t duration = 0, from = 0, to = 0;
        if (Duration(&duration))
            SelectionBounds(m_playSelection, m_startTime, m_endTime, duration, &from, &to);
        // Forgotten so that the markers are reported again on the next round.
        m_lastMarker = -1;
        SeekRange(m_rate, from, to);
        return true;
    }
    // Comes before the callback, so that finished sees a stopped player and may start it again.
    Pause(true);
    if (m_callbacks != nullptr && m_callbacks->finished != nullptr)
        m_callbacks->finished(this);
    return false;
}

void GstPlayer::Tick()
{
    // A tick queued before Stop can still arrive afterwards and must not report anything.
    if (m_state != State::kPlaying)
        return;
    // Held across the callbacks, which may release the player's last outside reference.
    Retain();
    uint64_t now = 0;
    if (DrainBus() && m_state == State::kPlaying && Position(&now)) {
        // Walks back after a seek to an earlier time, so markers ahead are reported again: with
        // markers 10, 20, 30 and index 2, a position of 15 gives index 0.
        while (m_lastMarker >= 0 && now < m_markers[size_t(m_lastMarker)])
            --m_lastMarker;
        // Finds the newest marker at or before now. Several passed since the last tick give one
        // report: with 10 and 20 new at position 25, 20 is reported.
        int32_t passed = -1;
        while (size_t(passed + 1) < m_markers.size() && m_markers[size_t(passed + 1)] <= now)
            ++passed;
        if (passed > m_lastMarker) {
            // Set before the callback, which may replace the markers and reset the index; writing
            // it afterwards would undo that.
            m_lastMarker = passed;
            if (m_callbacks != nullptr && m_callbacks->markerReached != nullptr)
                m_callbacks->markerReached(this, m_markers[size_t(passed)]);
        }
        // The state is checked again because the marker callback may have stopped the movie.
        if (m_state == State::kPlaying && m_callbacks != nullptr && m_callbacks->currentTimeChanged != nullptr)
            m_callbacks->currentTimeChanged(this);
    }
    // May destroy the player, so no member can be touched after it.
    Release();
}

// Carries a counted reference through the notification queue, which keeps the link alive even if
// the player goes first.
struct TickHolder {
    std::shared_ptr<TickLink> link;
};

void RunTick(void* context, bool cancelled)
{
    // Takes ownership at once, so the holder is freed on a cancelled notification too.
    std::unique_ptr<TickHolder> holder(static_cast<TickHolder*>(context));
    // Cleared before Tick runs, so the clock can queue the next tick while this one is still
    // working.
    holder->link->pending = false;
    if (!cancelled && holder->link->owner != nullptr)
        holder->link->owner->Tick();
}

gboolean GstPlayer::OnClockTick(GstClock*, GstClockTime, GstClockID, gpointer data)
{
    // The clock's thread: only the shared link is touched here.
    auto* link = static_cast<std::shared_ptr<TickLink>*>(data);
    // Exchange tests and sets in one step; a tick that finds one already queued is simply skipped.
    if ((*link)->pending.exchange(true))
        return TRUE;
    auto* holder = new (std::nothrow) TickHolder{*link};
    if (holder == nullptr || !ZRNotifyPushWithFlag(RunTick, holder, kZRNotifyOptionNone)) {
        // Without a queued notification RunTick will not clear the flag, and leaving it set would
        // silence the ticks for good.
        delete holder;
        (*link)->pending = false;
    }
    return TRUE;
}

// The clock entry calls this when it is done with its data; it frees the heap copy and so drops
// one reference to the link.
void DeleteLink(gpointer data)
{
    delete static_cast<std::shared_ptr<TickLink>*>(data);
}

void GstPlayer::StartTicks()
{
    // Play may be called while already playing; the running schedule is then kept rather than
    // doubled.
    if (m_tick != nullptr)
        return;
    GstClock* clock = gst_system_clock_obtain();
    m_tick = gst_clock_new_periodic_id(clock, gst_clock_get_time(clock) + kTickInterval, kTickInterval);
    gst_object_unref(clock);
    // The clock stores a plain pointer, so it gets a heap copy of the shared pointer, with its own
    // share in the link.
    auto* link = new (std::nothrow) std::shared_ptr<TickLink>(m_link);
    if (m_tick == nullptr || link == nullptr ||
        gst_clock_id_wait_async(m_tick, OnClockTick, link, DeleteLink) != GST_CLOCK_OK) {
        delete link;
        if (m_tick != nullptr)
            gst_clock_id_unref(m_tick);
        m_tick = nullptr;
    }
}

void GstPlayer::StopTicks()
{
    if (m_tick == nullptr)
        return;
    // Prevents further ticks but does not recall a notification already queued; the owner check in
    // RunTick and the state check in Tick deal with that one.
    gst_clock_id_unschedule(m_tick);
    gst_clock_id_unref(m_tick);
    m_tick = nullptr;
}

}  // namespace

// Returns null when memory or a needed element is lacking. Otherwise the caller receives the first
// reference and gives it up with Release.
ZRPlatformPlayer* ZRPlatformPlayerCreate()
{
    auto* player = new (std::nothrow) GstPlayer;
    if (player != nullptr && !player->Make()) {
        player->Release();
        return nullptr;
    }
    return player;
}
