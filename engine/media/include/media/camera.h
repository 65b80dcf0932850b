// The platform camera behind a camera control: a live preview from a capture device, the device's
// properties, a still picture as JPEG data, and recording of video and sound into a file. It
// knows nothing of scripts; the camera control commands convert script values to and from the
// property values below. Reference counted: one reference when made.
#pragma once
#include <cstdint>

#include "foundation/types.h"

struct ZRRectangle;

enum ZRCameraProperty : uint32_t {
    kZRCameraPropertyRect = 1,
    kZRCameraPropertyVisible = 2,
    kZRCameraPropertyBrowsing = 3,  // whether the stack is under the browse tool; never read
    kZRCameraPropertyDevice = 4,
    kZRCameraPropertyDevices = 5,
    kZRCameraPropertyFeatures = 6,
    kZRCameraPropertyFlashMode = 7,
    kZRCameraPropertyFlashModes = 8,
    kZRCameraPropertyIsFlashActive = 9,
    kZRCameraPropertyIsFlashAvailable = 10,
    kZRCameraPropertyVideoDevices = 11,
    kZRCameraPropertyAudioDevices = 12,
    kZRCameraPropertyMuxedDevices = 13,
    kZRCameraPropertyVideoDevice = 14,
    kZRCameraPropertyAudioDevice = 15,
    kZRCameraPropertyFocusMode = 16,
    kZRCameraPropertyFocusModes = 17,
    kZRCameraPropertyExposureMode = 18,
    kZRCameraPropertyExposureModes = 19,
    kZRCameraPropertyWhiteBalanceMode = 20,
    kZRCameraPropertyWhiteBalanceModes = 21,
    kZRCameraPropertyQualityPresets = 22,
    kZRCameraPropertyQualityPreset = 23,
    kZRCameraPropertyMinimumFrameRate = 24,
    kZRCameraPropertyMaximumFrameRate = 25,
    kZRCameraPropertyMaximumZoomFactor = 26,
    kZRCameraPropertyZoomFactor = 27,
};

// How a property value is passed: 1 bool, 4 uint32_t, 8 double, 9 ZRRectangle, 12 ZRStringRef
// (borrowed when set; a new reference the caller releases when got), and 26 to 31 a uint32_t set
// whose bit n stands for the member of value n of the enumeration of that code.
enum ZRCameraValueType : uint32_t {
    kZRCameraValueBool = 1,
    kZRCameraValueUInt32 = 4,
    kZRCameraValueDouble = 8,
    kZRCameraValueRect = 9,
    kZRCameraValueString = 12,
    kZRCameraValueDeviceSet = 26,
    kZRCameraValueFeatureSet = 27,
    kZRCameraValueFlashModeSet = 28,
    kZRCameraValueFocusModeSet = 29,
    kZRCameraValueExposureModeSet = 30,
    kZRCameraValueWhiteBalanceModeSet = 31,
};

// The member names of a set type's enumeration in value order (member n has value n), and their
// count; null for a code that is no set type.
const char* const* ZRCameraSetMembers(uint32_t type, uint32_t* count);

class ZRCamera {
public:
    virtual ~ZRCamera() = default;
    // Makes the preview (when none exists) and starts it when it can.
    virtual bool CreatePreview() = 0;
    virtual void DestroyPreview() = 0;
    // The stack window the preview lives in (an opaque handle).
    virtual void Attach(void* window) = 0;
    virtual void Detach() = 0;
    virtual bool GetNativeView(void** view) = 0;
    virtual bool SetProperty(ZRCameraProperty property, ZRCameraValueType type, const void* value) = 0;
    virtual bool GetProperty(ZRCameraProperty property, ZRCameraValueType type, void* value) = 0;
    virtual bool StartRecording(ZRStringRef path) = 0;
    virtual bool StopRecording() = 0;
    // The current frame as JPEG data (a new reference).
    virtual bool TakePicture(ZRDataRef* data) = 0;

    void Retain() { ++m_references; }
    void Release()
    {
        if (--m_references == 0)
            delete this;
    }

private:
    uint32_t m_references = 1;
};

// The camera over GStreamer, or null when the media layer cannot start. Its devices are the
// machine's video and audio sources; the environment variables WEXMORAL_CAMERA_VIDEO_SOURCE and
// WEXMORAL_CAMERA_AUDIO_SOURCE, when set, name a pipeline description each (for example
// "videotestsrc is-live=true") that is the only device of its kind instead. Recordings are
// Matroska files (VP8 video, Vorbis sound).
ZRCamera* ZRCameraCreate();
