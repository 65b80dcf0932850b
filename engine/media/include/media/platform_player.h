// The platform player: the media engine behind a player control. A player control owns at most
// one, hands it a file or URL, starts, stops and steps it, reads and writes its properties by id
// and hears from it through three notifications. It knows nothing of objects or scripts.
#pragma once
#include <cstdint>

#include "foundation/types.h"

struct ZRImageBitmap;

// Value type codes of a property; the value's layout follows the code.
enum ZRPlatformPropertyType : uint32_t {
    kZRPlatformPropertyTypeBool = 1,              // bool
    kZRPlatformPropertyTypeUInt16 = 2,            // uint16_t
    kZRPlatformPropertyTypeUInt32 = 4,            // uint32_t
    kZRPlatformPropertyTypeUInt64 = 6,            // uint64_t, a time in the player's units
    kZRPlatformPropertyTypeDouble = 8,            // double
    kZRPlatformPropertyTypeRectangle = 9,         // ZRRectangle
    kZRPlatformPropertyTypeStringCopy = 11,       // ZRStringRef made by the callee
    kZRPlatformPropertyTypeString = 12,           // ZRStringRef, not taken over
    kZRPlatformPropertyTypeMediaTypes = 20,       // uint32_t set of ZRPlatformPlayerMediaType bits
    kZRPlatformPropertyTypeQTVRConstraints = 21,  // float[6]
    kZRPlatformPropertyTypeMarkerArray = 24,      // ZRPlatformPlayerMarkers
};

enum ZRPlatformPlayerMediaType : uint32_t {
    kZRPlatformPlayerMediaTypeVideo = 1u << 0,
    kZRPlatformPlayerMediaTypeAudio = 1u << 1,
    kZRPlatformPlayerMediaTypeText = 1u << 2,
    kZRPlatformPlayerMediaTypeQTVR = 1u << 3,
    kZRPlatformPlayerMediaTypeSprite = 1u << 4,
};

enum ZRPlatformPlayerProperty : uint32_t {
    kZRPlatformPlayerPropertyURL = 0,
    kZRPlatformPlayerPropertyFilename = 1,
    kZRPlatformPlayerPropertyLoadFailed = 2,
    kZRPlatformPlayerPropertyOffscreen = 3,
    kZRPlatformPlayerPropertyNaturalRect = 5,
    kZRPlatformPlayerPropertyMediaTypes = 7,
    kZRPlatformPlayerPropertyDuration = 8,
    kZRPlatformPlayerPropertyTimeScale = 9,
    kZRPlatformPlayerPropertyCurrentTime = 10,
    kZRPlatformPlayerPropertyStartTime = 11,
    kZRPlatformPlayerPropertyEndTime = 12,
    kZRPlatformPlayerPropertyPlayRate = 13,
    kZRPlatformPlayerPropertyVolume = 14,
    kZRPlatformPlayerPropertyMarkers = 15,
    kZRPlatformPlayerPropertyLoadedTime = 16,
    kZRPlatformPlayerPropertyLeftBalance = 17,
    kZRPlatformPlayerPropertyRightBalance = 18,
    kZRPlatformPlayerPropertyAudioPan = 19,
    kZRPlatformPlayerPropertyShowSelection = 20,
    kZRPlatformPlayerPropertyPlaySelection = 21,
    kZRPlatformPlayerPropertyLooping = 22,
    kZRPlatformPlayerPropertyMirrored = 23,
    kZRPlatformPlayerPropertyQTVRNode = 25,
    kZRPlatformPlayerPropertyQTVRPan = 26,
    kZRPlatformPlayerPropertyQTVRTilt = 27,
    kZRPlatformPlayerPropertyQTVRZoom = 28,
    kZRPlatformPlayerPropertyQTVRConstraints = 29,
};

enum ZRPlatformPlayerTrackProperty : uint32_t {
    kZRPlatformPlayerTrackPropertyId = 0,
    kZRPlatformPlayerTrackPropertyName = 1,
    kZRPlatformPlayerTrackPropertyOffset = 2,
    kZRPlatformPlayerTrackPropertyDuration = 3,
    kZRPlatformPlayerTrackPropertyEnabled = 4,
};

// The value of a marker array: the callee copies the times.
struct ZRPlatformPlayerMarkers {
    const uint64_t* times;
    uint32_t count;
};

// Time units per second of every platform player of this engine (100 ns units).
constexpr uint64_t kZRPlatformPlayerTimeScale = 10000000;

class ZRPlatformPlayer;

// Where a platform player's notifications go; the engine's own are the default, and tests put
// theirs in place. All run on the engine thread.
struct ZRPlatformPlayerCallbacks {
    void (*markerReached)(ZRPlatformPlayer* player, uint64_t time);
    void (*currentTimeChanged)(ZRPlatformPlayer* player);
    void (*finished)(ZRPlatformPlayer* player);
};

class ZRPlatformPlayer {
public:
    ZRPlatformPlayer(const ZRPlatformPlayer&) = delete;
    ZRPlatformPlayer& operator=(const ZRPlatformPlayer&) = delete;

    void Retain() { ++m_references; }
    // The last release destroys the player and everything it holds.
    void Release()
    {
        if (--m_references == 0)
            delete this;
    }

    // False while no view exists.
    virtual bool GetNativeView(void** view) = 0;
    // Makes the player's own view as a child of parent, once; a second call answers true.
    virtual bool SetNativeParentView(void* parent) = 0;
    virtual bool IsPlaying() = 0;
    // Sets the rate and plays.
    virtual bool Start(double rate) = 0;
    // Pauses, keeping the position.
    virtual bool Stop() = 0;
    // Moves the position by frames (one frame of 1/30 s where the movie has no frame rate).
    virtual bool Step(int32_t frames) = 0;
    // The current frame scaled to width by height, in a bitmap that stays the player's until
    // UnlockBitmap.
    virtual bool LockBitmap(uint32_t width, uint32_t height, ZRImageBitmap** bitmap) = 0;
    virtual void UnlockBitmap(ZRImageBitmap* bitmap) = 0;
    // A property the player does not handle is ignored on set and leaves *value as it was on get.
    virtual void SetProperty(ZRPlatformPlayerProperty property, ZRPlatformPropertyType type, const void* value) = 0;
    virtual void GetProperty(ZRPlatformPlayerProperty property, ZRPlatformPropertyType type, void* value) = 0;
    virtual void CountTracks(uint32_t* count) = 0;
    virtual bool FindTrackWithId(uint32_t id, uint32_t* index) = 0;
    virtual void SetTrackProperty(uint32_t index, ZRPlatformPlayerTrackProperty property, ZRPlatformPropertyType type,
                                  const void* value) = 0;
    virtual void GetTrackProperty(uint32_t index, ZRPlatformPlayerTrackProperty property, ZRPlatformPropertyType type,
                                  void* value) = 0;

    void SetCallbacks(const ZRPlatformPlayerCallbacks* callbacks) { m_callbacks = callbacks; }

protected:
    ZRPlatformPlayer();
    virtual ~ZRPlatformPlayer() = default;

    const ZRPlatformPlayerCallbacks* m_callbacks;

private:
    uint32_t m_references = 1;
};

// A new platform player with one reference, or null when the media layer cannot make one.
ZRPlatformPlayer* ZRPlatformPlayerCreate();

// The engine's notifications (the player control's side, media/player_movie.cpp).
void ZRPlatformPlayerNotifyMarkerReached(ZRPlatformPlayer* player, uint64_t time);
void ZRPlatformPlayerNotifyCurrentTimeChanged(ZRPlatformPlayer* player);
void ZRPlatformPlayerNotifyFinished(ZRPlatformPlayer* player);
extern const ZRPlatformPlayerCallbacks kZRPlatformPlayerEngineCallbacks;
