// Camera controls driven from scripts through their seven commands: the list and its names, the
// property rows converted both ways, the errors that fail a statement and the names that do
// nothing; and, with GStreamer's test sources standing in for a camera and a microphone, pictures
// taken as JPEG data and a recording that plays back for as long as it ran, replacing a file of
// that name only once it has started.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "exec/secure_mode.h"
#include "library/camera_control.h"
#include "support/script_harness.h"

namespace {

constexpr const char* kVideoSource =
    "videotestsrc is-live=true ! capsfilter caps=\"video/x-raw,width=160,height=120,framerate=15/1\"";
constexpr const char* kAudioSource = "audiotestsrc is-live=true";

const char* const kScript = R"script(
global gValue, gList
on makeCams
  cameraControlCreate "Cam"
  cameraControlCreate "cam"
  cameraControlCreate "Other"
  listCams
end makeCams
on listCams
  cameraControls
  put the result into gList
end listCams
on removeCam pName
  cameraControlDelete pName
  listCams
end removeCam
on readProp pName
  put "(unchanged)" into gValue
  cameraControlGet "Cam", pName
  put the result into gValue
end readProp
on writeProp pName, pValue
  cameraControlSet "Cam", pName, pValue
end writeProp
on readOther
  put "(unchanged)" into gValue
  cameraControlGet "Nobody", "rect"
end readOther
on doAction pAction
  cameraControlDo "Cam", pAction
end doAction
on startRec pPath
  cameraControlDo "Cam", "startrecording", pPath
end startRec
on takePic
  cameraControlDo "Cam", "takepicture"
  put the result into tPicture
  put byteToNum(byte 1 of tPicture) & "," & byteToNum(byte 2 of tPicture) & "," & \
      (the number of bytes in tPicture > 200) into gValue
end takePic
on targetCam
  cameraControlTarget "anything"
end targetCam
)script";

// The camera's sources for one test; an empty description means no device of that kind.
class CameraSources {
public:
    CameraSources(const char* video, const char* audio)
    {
        setenv("WEXMORAL_CAMERA_VIDEO_SOURCE", video, 1);
        setenv("WEXMORAL_CAMERA_AUDIO_SOURCE", audio, 1);
    }
    ~CameraSources()
    {
        unsetenv("WEXMORAL_CAMERA_VIDEO_SOURCE");
        unsetenv("WEXMORAL_CAMERA_AUDIO_SOURCE");
    }
};

class CameraControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZRCameraControlRegister());
        ASSERT_TRUE(m_harness.SetScript(kScript));
    }
    void TearDown() override { ZRCameraControlDeleteAll(); }

    ZRExecStatus Send(const std::string& message, const std::vector<std::string>& parameters = {})
    {
        return m_harness.Send(message, parameters);
    }
    std::string Value() const { return m_harness.Global("gValue"); }
    std::string List() const { return m_harness.Global("gList"); }

    ScriptHarness m_harness;
};

// How long the Matroska file with a picture and a sound track plays, in seconds, read back through
// GStreamer's demuxer; -1 when it does not open.
double PlayingTime(const std::string& path)
{
    const std::string description =
        "filesrc location=\"" + path +
        "\" ! matroskademux name=demux demux.video_0 ! queue ! fakesink demux.audio_0 ! queue ! fakesink";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error != nullptr) {
        g_error_free(error);
        if (pipeline != nullptr)
            gst_object_unref(pipeline);
        return -1;
    }
    double seconds = -1;
    gint64 duration = 0;
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE &&
        gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS &&
        gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration))
        seconds = double(duration) / GST_SECOND;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return seconds;
}

TEST_F(CameraControlTest, NamesAreUniqueWithoutRegardToCaseAndListNewestFirst)
{
    CameraSources none("", "");
    ASSERT_EQ(Send("listCams"), kZRExecStatusNormal);
    EXPECT_EQ(List(), "");
    ASSERT_EQ(Send("makeCams"), kZRExecStatusNormal);
    EXPECT_EQ(List(), "Other\nCam");
    ASSERT_EQ(Send("removeCam", {"CAM"}), kZRExecStatusNormal);
    EXPECT_EQ(List(), "Other");
    // A name no camera control has changes nothing.
    ASSERT_EQ(Send("removeCam", {"Nobody"}), kZRExecStatusNormal);
    EXPECT_EQ(List(), "Other");
    EXPECT_EQ(Send("targetCam"), kZRExecStatusNormal);
}

TEST_F(CameraControlTest, PropertiesConvertBothWaysWithoutDevices)
{
    CameraSources none("", "");
    ASSERT_EQ(Send("makeCams"), kZRExecStatusNormal);
    struct Row {
        const char* property;
        const char* set;  // null: only read
        ZRExecStatus setStatus;
        const char* reads;
    };
    constexpr ZRExecStatus kDone = kZRExecStatusNormal, kFailed = kZRExecStatusError;
    const Row rows[] = {
        {"rect", "10,20,110,70", kDone, "10,20,110,70"},
        {"rectangle", "0,0,320,240", kDone, "0,0,320,240"},
        {"visible", "true", kDone, "true"},
        {"Visible", "false", kDone, "false"},
        // Modes are set on a video device; without one they read locked and offer none.
        {"focusmode", "auto", kFailed, "locked"},
        {"focusmodes", nullptr, kDone, ""},
        {"whitebalancemode", "auto", kFailed, "locked"},
        {"exposuremodes", nullptr, kDone, ""},
        // The set already holds default, so nothing is chosen.
        {"device", "default", kDone, "default"},
        // A set of no member's name shares nothing with the devices and changes nothing.
        {"device", "left,right", kDone, "default"},
        {"devices", nullptr, kDone, ""},
        {"features", nullptr, kDone, ""},
        {"flashmode", "on", kDone, "off"},
        {"flashmodes", nullptr, kDone, ""},
        {"isflashavailable", nullptr, kDone, "false"},
        {"isflashactive", nullptr, kDone, "false"},
        {"videodevices", nullptr, kDone, ""},
        {"audiodevices", nullptr, kDone, ""},
        {"muxeddevices", nullptr, kDone, ""},
        {"videodevice", "", kDone, ""},
        {"audiodevice", "", kDone, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.property);
        if (row.set != nullptr) {
            EXPECT_EQ(Send("writeProp", {row.property, row.set}), row.setStatus);
        }
        ASSERT_EQ(Send("readProp", {row.property}), kZRExecStatusNormal);
        EXPECT_EQ(Value(), row.reads);
    }
    // Rows the camera cannot answer fail the statement, as does a value that does not convert.
    for (const char* property : {"zoomFactor", "maximumFrameRate", "qualityPreset", "qualityPresets"}) {
        SCOPED_TRACE(property);
        EXPECT_EQ(Send("readProp", {property}), kZRExecStatusError);
    }
    EXPECT_EQ(Send("writeProp", {"rect", "wide"}), kZRExecStatusError);
    EXPECT_EQ(Send("writeProp", {"visible", "maybe"}), kZRExecStatusError);
    // Choosing a device that is not there fails; a preset of the wrong shape too.
    EXPECT_EQ(Send("writeProp", {"videodevice", "/dev/video9"}), kZRExecStatusError);
    EXPECT_EQ(Send("writeProp", {"qualityPreset", "160x120|666666"}), kZRExecStatusError);
    // Unknown properties and cameras change nothing and succeed.
    EXPECT_EQ(Send("writeProp", {"sparkle", "1"}), kZRExecStatusNormal);
    ASSERT_EQ(Send("readProp", {"sparkle"}), kZRExecStatusNormal);
    EXPECT_EQ(Send("readOther"), kZRExecStatusNormal);
    EXPECT_EQ(Value(), "(unchanged)");
}

TEST_F(CameraControlTest, ActionsFailWithoutAPreviewOrPathAndUnknownOnesDoNothing)
{
    CameraSources none("", "");
    ASSERT_EQ(Send("makeCams"), kZRExecStatusNormal);
    EXPECT_EQ(Send("doAction", {"takepicture"}), kZRExecStatusError);
    EXPECT_EQ(Send("doAction", {"startrecording"}), kZRExecStatusError);
    EXPECT_EQ(Send("doAction", {"stoprecording"}), kZRExecStatusError);
    const std::string path = (std::filesystem::temp_directory_path() / "wexmoral-no-camera.mkv").string();
    EXPECT_EQ(Send("startRec", {path}), kZRExecStatusError);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Send("doAction", {"dance"}), kZRExecStatusNormal);
}

TEST_F(CameraControlTest, TestSourcesPreviewTakeJpegPicturesAndRecordAPlayableFile)
{
    CameraSources sources(kVideoSource, kAudioSource);
    ASSERT_EQ(Send("makeCams"), kZRExecStatusNormal);
    ASSERT_EQ(Send("readProp", {"devices"}), kZRExecStatusNormal);
    EXPECT_EQ(Value(), "default");
    ASSERT_EQ(Send("readProp", {"videodevices"}), kZRExecStatusNormal);
    EXPECT_EQ(Value(), std::string(kVideoSource) + "," + kVideoSource);
    // The formats are the chosen device's.
    EXPECT_EQ(Send("readProp", {"qualityPresets"}), kZRExecStatusError);

    ASSERT_EQ(Send("writeProp", {"visible", "true"}), kZRExecStatusNormal);
    ASSERT_EQ(Send("writeProp", {"videodevice", "Default"}), kZRExecStatusNormal);
    ASSERT_EQ(Send("readProp", {"qualityPresets"}), kZRExecStatusNormal);
    EXPECT_EQ(Value(), "160x120|666666|0");
    ASSERT_EQ(Send("writeProp", {"audiodevice", "default"}), kZRExecStatusNormal);
    ASSERT_EQ(Send("readProp", {"audiodevice"}), kZRExecStatusNormal);
    EXPECT_EQ(Value(), kAudioSource);
    ASSERT_EQ(Send("readProp", {"qualityPreset"}), kZRExecStatusNormal);
    EXPECT_EQ(Value(), "160x120|666666|0");
    // A source without controls has only the locked modes, and asking for another changes nothing.
    for (const char* mode : {"focusmode", "exposuremode", "whitebalancemode"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Send("readProp", {std::string(mode) + "s"}), kZRExecStatusNormal);
        EXPECT_EQ(Value(), "locked");
        EXPECT_EQ(Send("writeProp", {mode, "auto,continuous"}), kZRExecStatusNormal);
        EXPECT_EQ(Send("writeProp", {mode, "locked"}), kZRExecStatusNormal);
        ASSERT_EQ(Send("readProp", {mode}), kZRExecStatusNormal);
        EXPECT_EQ(Value(), "locked");
    }

    ASSERT_EQ(Send("takePic"), kZRExecStatusNormal);
    EXPECT_EQ(Value(), "255,216,true");

    // A folder of this run's own: runs side by side must not remove each other's recordings.
    std::string made = (std::filesystem::temp_directory_path() / "wexmoral-camera-XXXXXX").string();
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const std::filesystem::path folder = made;
    const std::string path = (folder / "clip.mkv").string();
    ASSERT_EQ(Send("startRec", {path}), kZRExecStatusNormal);
    EXPECT_EQ(Send("startRec", {path}), kZRExecStatusError);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Pictures go on while recording.
    ASSERT_EQ(Send("takePic"), kZRExecStatusNormal);
    EXPECT_EQ(Value(), "255,216,true");
    // A few frames later the preview holds a frame nobody has taken when the recording stops; that
    // frame must not keep the stop waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(Send("doAction", {"stoprecording"}), kZRExecStatusNormal);
    EXPECT_EQ(Send("doAction", {"stoprecording"}), kZRExecStatusError);
    const double seconds = PlayingTime(path);
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 30.0);
    // The preview comes back after the recording.
    ASSERT_EQ(Send("takePic"), kZRExecStatusNormal);
    EXPECT_EQ(Value(), "255,216,true");
    std::filesystem::remove_all(folder);
}

TEST_F(CameraControlTest, ARecordingWhoseSourceFailsAnswersFailureOnStopping)
{
    // The sound source breaks down after a few buffers, with the recording under way.
    CameraSources sources(kVideoSource, "audiotestsrc is-live=true ! identity error-after=10");
    ASSERT_EQ(Send("makeCams"), kZRExecStatusNormal);
    ASSERT_EQ(Send("writeProp", {"visible", "true"}), kZRExecStatusNormal);
    ASSERT_EQ(Send("writeProp", {"videodevice", "default"}), kZRExecStatusNormal);
    ASSERT_EQ(Send("writeProp", {"audiodevice", "default"}), kZRExecStatusNormal);
    std::string made = (std::filesystem::temp_directory_path() / "wexmoral-camera-XXXXXX").string();
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const std::filesystem::path folder = made;
    ASSERT_EQ(Send("startRec", {(folder / "clip.mkv").string()}), kZRExecStatusNormal);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(Send("doAction", {"stoprecording"}), kZRExecStatusError);
    // The camera is no longer recording, and its preview is back.
    EXPECT_EQ(Send("doAction", {"stoprecording"}), kZRExecStatusError);
    ASSERT_EQ(Send("takePic"), kZRExecStatusNormal);
    EXPECT_EQ(Value(), "255,216,true");
    std::filesystem::remove_all(folder);
}

TEST_F(CameraControlTest, ARecordingNeedsDiskAccessAndLeavesTheFileAloneWithout)
{
    CameraSources sources(kVideoSource, kAudioSource);
    ASSERT_EQ(Send("makeCams"), kZRExecStatusNormal);
    ASSERT_EQ(Send("writeProp", {"visible", "true"}), kZRExecStatusNormal);
    ASSERT_EQ(Send("writeProp", {"videodevice", "default"}), kZRExecStatusNormal);
    ASSERT_EQ(Send("writeProp", {"audiodevice", "default"}), kZRExecStatusNormal);
    std::string made = (std::filesystem::temp_directory_path() / "wexmoral-camera-XXXXXX").string();
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const std::filesystem::path folder = made;
    const std::string path = (folder / "kept.txt").string();
    std::ofstream(path) << "kept";
    const uint32_t saved = ZRsecuremode;
    ZRsecuremode = 1u << kZRSecurityCategoryDisk;
    EXPECT_EQ(Send("startRec", {path}), kZRExecStatusError);
    ZRsecuremode = saved;
    const std::vector<int> codes = m_harness.ExecErrorCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 679), codes.end());
    std::string text;
    std::ifstream(path) >> text;
    EXPECT_EQ(text, "kept");
    // Allowed again, the recording takes the path.
    ASSERT_EQ(Send("startRec", {path}), kZRExecStatusNormal);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Send("doAction", {"stoprecording"}), kZRExecStatusNormal);
    EXPECT_GT(PlayingTime(path), 0.0);
    std::filesystem::remove_all(folder);
}

TEST_F(CameraControlTest, ARecordingThatCannotStartLeavesTheFileItWasToReplace)
{
    // The sound source cannot open, so the recording never starts; the preview runs without it.
    CameraSources sources(kVideoSource, "filesrc location=/nonexistent/wexmoral-sound");
    ASSERT_EQ(Send("makeCams"), kZRExecStatusNormal);
    ASSERT_EQ(Send("writeProp", {"visible", "true"}), kZRExecStatusNormal);
    ASSERT_EQ(Send("writeProp", {"videodevice", "default"}), kZRExecStatusNormal);
    ASSERT_EQ(Send("writeProp", {"audiodevice", "default"}), kZRExecStatusNormal);
    std::string made = (std::filesystem::temp_directory_path() / "wexmoral-camera-XXXXXX").string();
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const std::filesystem::path folder = made;
    const std::string path = (folder / "clip.mkv").string();
    std::ofstream(path) << "earlier";
    EXPECT_EQ(Send("startRec", {path}), kZRExecStatusError);
    std::string text;
    std::ifstream(path) >> text;
    EXPECT_EQ(text, "earlier");
    // Nothing else is left in the folder, and the preview is back.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    ASSERT_EQ(Send("takePic"), kZRExecStatusNormal);
    EXPECT_EQ(Value(), "255,216,true");
    std::filesystem::remove_all(folder);
}

// A folder is no file to record into: the recording fails at once, and nothing is written beside it.
TEST_F(CameraControlTest, ARecordingIntoAFolderFailsAtOnce)
{
    CameraSources sources("", kAudioSource);
    ASSERT_EQ(Send("makeCams"), kZRExecStatusNormal);
    ASSERT_EQ(Send("writeProp", {"audiodevice", "default"}), kZRExecStatusNormal);
    std::string made = (std::filesystem::temp_directory_path() / "wexmoral-camera-XXXXXX").string();
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const std::filesystem::path folder = made;
    ASSERT_TRUE(std::filesystem::create_directory(folder / "clips"));
    EXPECT_EQ(Send("startRec", {(folder / "clips").string()}), kZRExecStatusError);
    EXPECT_EQ(Send("doAction", {"stoprecording"}), kZRExecStatusError);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "clips"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(folder);
}

}  // namespace
