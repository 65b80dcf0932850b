// The player control: the settings of a movie or sound shown on a card (its file, selection,
// rate, loudness, balance and the controller's flags) and their stack-file record. Every player
// is on the engine-wide list ZRplayers, most recent first. An open player with a file name plays
// it through its platform player (media/player_movie.cpp); without one its movie queries answer 0
// (or empty) and its movie setters only keep their fields.
#pragma once
#include <cstdint>
#include <vector>

#include "controls/control.h"
#include "foundation/auto_ref.h"
#include "foundation/types.h"
#include "objects/object_handle.h"

class ZRPlatformPlayer;

// Flag bits of a player.
constexpr uint32_t kZRPlayerFlagAlwaysBuffer = 0x8000;
constexpr uint32_t kZRPlayerFlagDontRefresh = 0x10000;
constexpr uint32_t kZRPlayerFlagShowController = 0x20000;
constexpr uint32_t kZRPlayerFlagShowBadge = 0x40000;
constexpr uint32_t kZRPlayerFlagLooping = 0x80000;
constexpr uint32_t kZRPlayerFlagPlaySelection = 0x100000;
constexpr uint32_t kZRPlayerFlagShowSelection = 0x200000;
constexpr uint32_t kZRPlayerFlagMirrored = 0x800000;

// State bits: the platform player has the movie loaded; the movie is paused.
constexpr uint32_t kZRPlayerStatePrepared = 0x2000;
constexpr uint32_t kZRPlayerStatePaused = 0x8000;

// State bits: a "currentTimeChanged" is queued.
constexpr uint32_t kZRPlayerStateTimeQueued = 0x40000;

// The parts of the controller bar.
enum ZRPlayerControllerPart : uint32_t {
    kZRPlayerPartNone = 0,
    kZRPlayerPartVolumeButton = 1,
    kZRPlayerPartVolumeArea = 2,
    kZRPlayerPartVolumeWell = 3,
    kZRPlayerPartVolumeThumb = 4,
    kZRPlayerPartPlay = 8,
    kZRPlayerPartScrubBack = 9,
    kZRPlayerPartScrubForward = 10,
    kZRPlayerPartPlayHead = 11,
    kZRPlayerPartWell = 12,
    kZRPlayerPartSelectionStart = 13,
    kZRPlayerPartSelectionEnd = 14,
    kZRPlayerPartSelection = 15,
    kZRPlayerPartVolumeLevel = 16,
    kZRPlayerPartPlayed = 17,
    kZRPlayerPartLoaded = 18,
};

// Controller flags: the movie was stopped when a scrub button was pressed; the pointer is inside
// the pressed part; the volume popup shows; a scrub button is held.
constexpr uint8_t kZRPlayerControllerWasStopped = 0x01;
constexpr uint8_t kZRPlayerControllerInside = 0x02;
constexpr uint8_t kZRPlayerControllerVolumeShown = 0x04;
constexpr uint8_t kZRPlayerControllerScrubBack = 0x08;
constexpr uint8_t kZRPlayerControllerScrubForward = 0x10;
// A Shift-click on the play button plays on, the selection growing with the time, while Shift is held.
constexpr uint8_t kZRPlayerControllerShiftPlay = 0x20;

// The time of no selection.
constexpr uint32_t kZRPlayerNoTime = 0xFFFFFFFF;
// The size of a new player.
constexpr uint16_t kZRPlayerDefaultSize = 128;

// The most recently made player; each player's next handle leads to the one made before.
extern ZRObjectHandle ZRplayers;

class ZRPlayer : public ZRControl {
public:
    ZRPlayer();
    // Copies the settings (not the temporary marks, the natural size or any movie) and joins the
    // list at its head.
    ZRPlayer(const ZRPlayer& source);
    // Leaves the list; every other player stays reachable.
    ~ZRPlayer() override;

    ZRObjectType GetType() const override { return kZRObjectTypePlayer; }
    const char* GetTypeName() const override { return "player"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    // The player's 38 rows, chained to the object's.
    const ZRPropertyTable* GetPropertyTable() const override;
    ZRControl* Clone() const override;

    // Tag 23, the common record, the file name, the selection, the rate (a tenth of it in 31-bit
    // fixed point, clamped to -10..10), the callbacks and the custom property sets. A temporary
    // player writes nothing.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;

    // The player after this one on the list, or null where the list ends (or a player is gone).
    ZRPlayer* GetNextPlayer() const;

    ZRStringRef GetMovieFileName() const { return m_fileName.Get(); }
    double GetPlayRate() const { return m_playRate; }
    uint32_t GetStartTime() const { return m_startTime; }
    uint32_t GetEndTime() const { return m_endTime; }
    ZRStringRef GetCallbacks() const { return m_callbacks.Get(); }
    uint16_t GetLoudness() const { return m_loudness; }
    double GetLeftBalance() const { return m_leftBalance; }
    double GetRightBalance() const { return m_rightBalance; }
    double GetAudioPan() const { return m_audioPan; }
    bool GetDontUseQT() const { return m_dontUseQT; }
    bool IsTemporary() const { return m_temporary; }
    void SetTemporary(bool temporary) { m_temporary = temporary; }

    // The bodies of the property rows (controls/player_properties.cpp).
    // True when the name was taken; false when it is the name the player has and it cannot be
    // resolved (the script's result then says so).
    bool SetFileNameProperty(ZRStringRef name);
    void SetPlayRateProperty(double rate);
    // A selection end of null clears the selection.
    void SetStartTimeProperty(const double* time);
    void SetEndTimeProperty(const double* time);
    void SetCallbacksProperty(ZRStringRef callbacks);
    void SetLoudnessProperty(uint32_t loudness);
    void SetBalanceProperty(bool right, double value);
    void SetAudioPanProperty(double value);
    void SetDontUseQTProperty(bool on) { m_dontUseQT = on; }
    void SetCurrentTimeProperty(double time);
    // The flags the movie itself follows: each reaches a playing movie at once.
    void SetShowControllerProperty(bool show);
    void SetPlaySelectionProperty(bool on);
    void SetShowSelectionProperty(bool on);
    void SetMirroredProperty(bool on);

    // --- The movie (media/player_movie.cpp).

    uint32_t Open() override;
    void Close() override;
    void RemoveReferences() override;
    // A tool other than browse or help pauses the movie: it is being edited, not watched.
    void LayerToolChanged() override;
    // The player's own messages ("playStarted", "playStopped", ...) update its state first.
    void Timer(ZRNameRef message, const ZRMessageParameters* parameters) override;

    ZRPlatformPlayer* GetPlatformPlayer() const { return m_platform; }
    // Prepared: the platform player has the movie loaded.
    bool IsPrepared() const { return GetState(kZRPlayerStatePrepared); }
    // With a movie: a platform player and a file name.
    bool HasMovie() const;
    // Loads the movie of an open player; false (with the result set when the name cannot be
    // played) when it cannot.
    bool OpenMovie();
    // Unloads it; a temporary player then deletes itself (later, from the deletion pool).
    bool CloseMovie();
    bool PrepareAndPlay();
    bool SetPaused(bool paused);
    bool IsPlaying() const;
    // Starts the movie at a non-zero rate, stops it at 0, and tells the script.
    void ApplyRate();
    void SetCurrentTime(uint64_t time, bool notify);
    void SetSelection(bool notify);
    bool Step(int32_t frames);
    void ApplyLoudness();
    // Passes the balances and the pan to a prepared movie.
    void ApplyBalance();
    // The movie's measures in its own units; 0 without a movie.
    uint64_t GetMovieTime(uint32_t property) const;
    double GetDuration() const;
    uint32_t GetStatus() const;
    uint32_t GetMediaTypes() const;
    ZRRectangle GetFormattedRect() const;
    // The player made by the play command for one file: never saved, gone when its movie ends.
    void MakeTemporary(ZRStringRef name, ZRStringRef fileName, bool deleteFile);
    // --- The controller bar and drawing (media/player_controller.cpp).

    // The bottom 26 pixels of the player (inside its border).
    ZRRectangle GetControllerStrip() const;
    ZRRectangle GetPartRect(const ZRRectangle& strip, uint32_t part) const;
    // The part under the point, or kZRPlayerPartNone.
    uint32_t HitTestController(int16_t x, int16_t y) const;
    void DrawController(ZRContext& context);
    // Turns the volume button's highlight off; true when it was on.
    bool HideVolumeHilite();
    // Button 1 under the browse tool presses the bar's part under the pointer (play and pause, a
    // step back or forward, a time on the well, the volume button); the pointer and player tools
    // pause the movie. The mouse messages follow as for any control.
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    // The second press of a double click on a part of the bar presses it again, and its release
    // ends that press; elsewhere, and under the pointer tool, they are the control's.
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    // A press on the play head, a selection mark or the volume thumb drags it while the button is
    // down: the current time, the selection or the loudness follows the pointer.
    bool MouseMove(int16_t x, int16_t y) override;
    // The bar's part a press has grabbed for dragging, or kZRPlayerPartNone.
    uint32_t GetGrabbedPart() const { return m_grabbedPart; }
    uint8_t GetControllerFlags() const { return m_controllerFlags; }
    // Space and Return play or pause a prepared movie, Left and Right step it a frame (pausing it);
    // Shift-Space plays it making a selection. The key messages follow as for any object.
    bool KeyDown(ZRStringRef text, uint32_t key) override;
    // The movie's frame, the controller bar and the border.
    void Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite) override;

    // The platform player's notifications, on the engine thread.
    void FireCallbacks(uint64_t time);
    void CurrentTimeChanged();
    void Finished();

private:
    struct Callback {
        ZRAutoRef<ZRNameRef> message;
        ZRAutoRef<ZRStringRef> parameter;
        uint64_t time;
    };

    bool ResolveFilePath(ZRStringRef name, ZRStringRef* out);
    void ParseCallbacks();
    void FitToNaturalSize(const ZRRectangle& natural);
    void DeleteTemporaryFile();
    void Deliver(ZRNameRef message);
    void SetSlotColor(ZRContext& context, uint32_t slot) const;
    uint32_t Tool();
    // The remembered pointer is on a part of the bar and the tool works the bar, not the control.
    bool PointsAtController(uint32_t tool) const;
    void ControllerPress();
    // With Shift held: a press on the time line or the play head starts or extends the selection
    // and drags its nearer mark; one on the scrub buttons opens the rate popup.
    void ControllerShiftPress();
    void ShiftPlay();
    void ControllerDrag(int16_t x, int16_t y);
    void ControllerRelease();
    // While a scrub button is held: the movie runs at twice the rate, backwards or forwards, as long
    // as the pointer stays on the button, and holds still while it is off it.
    void ScrubStep();
    // Puts the player at the head of the list.
    void Link();
    // Takes the player out of ZRplayers; it must run while the player's own handle still resolves,
    // or the players behind it could no longer be reached.
    void Unlink();

    ZRAutoRef<ZRStringRef> m_fileName;
    ZRAutoRef<ZRStringRef> m_resolvedFileName;
    bool m_temporary = false;
    bool m_deleteFileWhenDone = false;
    double m_playRate = 1.0;
    uint32_t m_startTime = kZRPlayerNoTime;
    uint32_t m_endTime = kZRPlayerNoTime;
    ZRAutoRef<ZRStringRef> m_callbacks;
    uint16_t m_naturalWidth = 0;
    uint16_t m_naturalHeight = 0;
    uint16_t m_loudness = 100;
    uint64_t m_lastCurrentTime = 0;
    bool m_dontUseQT;
    double m_leftBalance = 100.0;
    double m_rightBalance = 100.0;
    double m_audioPan = 0.0;
    ZRObjectHandle m_nextPlayer;
    ZRPlatformPlayer* m_platform = nullptr;
    std::vector<Callback> m_callbackTable;
    uint8_t m_controllerFlags = 0;
    double m_savedRate = 1.0;
    uint32_t m_grabbedPart = kZRPlayerPartNone;
    bool m_removingReferences = false;
};

// The player whose platform player it is, or null.
ZRPlayer* ZRPlayerFindByPlatformPlayer(ZRPlatformPlayer* platform);

// The first player on the list whose name is the name (caselessly), or null.
ZRPlayer* ZRPlayerFindByName(ZRStringRef name);
// The first player on the list with the alternate id, or null.
ZRPlayer* ZRPlayerFindByAltId(uint32_t altId);
// Gives every player on the list the loudness (0 to 100), as the global playLoudness does.
void ZRPlayerSetAllLoudness(uint16_t loudness);

// The player's property table.
extern const ZRPropertyTable kZRPlayerPropertyTable;
