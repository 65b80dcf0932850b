// The player's side of its platform player: opening, playing, pausing, seeking and closing the
// movie, the callbacks text as markers, and the platform player's notifications turned into the
// script's "playStarted", "playPaused", "playStopped", "currentTimeChanged" and callback messages.
#include <algorithm>
#include <cmath>
#include <unistd.h>

#include "controls/player.h"
#include "exec/result.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/text_to_number.h"
#include "foundation/unicode.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/memory.h"
#include "foundation/value.h"
#include "media/platform_player.h"
#include "library/tools.h"
#include "media/player_popups.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "system/system.h"

namespace {

// Added to the movie's height while the controller shows, and used as the whole height of a player
// whose movie reports no height.
constexpr uint16_t kControllerHeight = 26;
constexpr uint16_t kShiftKey = 1;

bool BeginsWithAny(ZRStringRef name, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes)
        if (ZRStringBeginsWithCString(name, prefix, kZRStringOptionCaseless))
            return true;
    return false;
}

// A path that cannot be turned into UTF-8 counts as a file that does not exist, and the error is
// cleared so that it does not linger into the caller's next step.
bool FileExists(ZRStringRef path)
{
    char* bytes = nullptr;
    if (!ZRStringConvertToUTF8String(path, &bytes)) {
        ZRErrorReset();
        return false;
    }
    // F_OK asks for existence alone: a directory passes, and so does a file that cannot be read.
    const bool exists = access(bytes, F_OK) == 0;
    ZRMemoryDeallocate(bytes);
    return exists;
}

// Returns the initial value when there is no platform player, or when GetProperty leaves the
// variable untouched. T has to match the property type passed with it, because the platform gets
// nothing but an address.
template <typename T>
T Get(ZRPlatformPlayer* platform, ZRPlatformPlayerProperty property, ZRPlatformPropertyType type, T initial = T{})
{
    T value = initial;
    if (platform != nullptr)
        platform->GetProperty(property, type, &value);
    return value;
}

template <typename T>
void Set(ZRPlatformPlayer* platform, ZRPlatformPlayerProperty property, ZRPlatformPropertyType type, T value)
{
    if (platform != nullptr)
        platform->SetProperty(property, type, &value);
}

}  // namespace

// The order has to follow the fields of ZRPlatformPlayerCallbacks: marker, time change, finish.
const ZRPlatformPlayerCallbacks kZRPlatformPlayerEngineCallbacks = {
    ZRPlatformPlayerNotifyMarkerReached, ZRPlatformPlayerNotifyCurrentTimeChanged, ZRPlatformPlayerNotifyFinished};

// Walks the global list of players. A platform player that no listed player holds gives null, and
// the notify functions below then drop the notification. Pass a real platform player, since null
// would match the first player that has none yet.
ZRPlayer* ZRPlayerFindByPlatformPlayer(ZRPlatformPlayer* platform)
{
    for (auto* player = static_cast<ZRPlayer*>(ZRplayers.Get()); player != nullptr; player = player->GetNextPlayer())
        if (player->GetPlatformPlayer() == platform)
            return player;
    return nullptr;
}

void ZRPlatformPlayerNotifyMarkerReached(ZRPlatformPlayer* platform, uint64_t time)
{
    if (ZRPlayer* player = ZRPlayerFindByPlatformPlayer(platform))
        player->FireCallbacks(time);
}

void ZRPlatformPlayerNotifyCurrentTimeChanged(ZRPlatformPlayer* platform)
{
    if (ZRPlayer* player = ZRPlayerFindByPlatformPlayer(platform))
        player->CurrentTimeChanged();
}

void ZRPlatformPlayerNotifyFinished(ZRPlatformPlayer* platform)
{
    if (ZRPlayer* player = ZRPlayerFindByPlatformPlayer(platform)) {
        if (ZRscreen != nullptr)
            ZRscreen->PingWait();
        player->Redraw();
        // This merely queues "playStopped". The paused state changes later, when Timer receives
        // that message.
        player->Finished();
    }
}

// True does not mean the movie is loaded: a player whose file failed to open still has a platform
// player and a name. Code that needs a loaded movie also asks IsPrepared.
bool ZRPlayer::HasMovie() const
{
    return m_platform != nullptr && !ZRStringIsEmpty(m_fileName.Get());
}

// Tries the name as it stands, then through the stack's file path lookup, then through its dot
// path lookup. On true the caller owns the reference in *out; on false *out is left untouched and
// pending errors are cleared.
bool ZRPlayer::ResolveFilePath(ZRStringRef name, ZRStringRef* out)
{
    if (ZRStringIsEmpty(name))
        return false;
    // "/clips/a.mov" is absolute by its first character and "C:/clips/a.mov" by the colon in
    // second place. Absolute names and URLs are handed back without a check that the file exists,
    // so a missing one shows up later as a failed load.
    const bool absolute = ZRStringGetCharAtIndex(name, 0) == u'/' ||
                          (ZRStringGetLength(name) > 1 && ZRStringGetCharAtIndex(name, 1) == u':');
    if (absolute || BeginsWithAny(name, {"http://", "https://", "ftp://", "file://"})) {
        *out = ZRRetain(name);
        return true;
    }
    auto* stack = dynamic_cast<ZRStack*>(GetStack().Get());
    ZRAutoRef<ZRStringRef> path;
    if (stack != nullptr && stack->ResolveFilePath(name, path.Out()) && FileExists(path.Get())) {
        *out = path.Take();
        return true;
    }
    // The first lookup may have produced a path whose file is missing; it is let go before the
    // variable is filled again.
    path.Reset(nullptr);
    if (stack != nullptr && stack->ResolveDotPath(name, path.Out()) && FileExists(path.Get())) {
        *out = path.Take();
        return true;
    }
    ZRErrorReset();
    return false;
}

// The common part runs first because OpenMovie refuses to work while the open count is 0. A movie
// that fails to open does not alter the returned count.
uint32_t ZRPlayer::Open()
{
    const uint32_t count = ZRControl::Open();
    OpenMovie();
    return count;
}

void ZRPlayer::Close()
{
    ZRControl::Close();
    // The player is still open elsewhere, so the movie and its platform player stay.
    if (GetOpenCount() > 0)
        return;
    ZRPlayerCloseVolumePopupOf(this);
    // CloseMovie deletes a temporary player, so the members may be touched afterwards only if this
    // handle still resolves.
    ZRObjectHandle self(this);
    CloseMovie();
    // A temporary player is queued for deletion by now; its platform player goes with it.
    if (self.IsValid() && m_platform != nullptr) {
        m_platform->Release();
        m_platform = nullptr;
    }
}

void ZRPlayer::RemoveReferences()
{
    // The player is being deleted already: closing its movie must not delete it again.
    m_removingReferences = true;
    // Calls the common Close by name. ZRPlayer::Close would close the movie and release the
    // platform player when the count reached 0; here the movie is closed once, after the loop.
    while (GetOpenCount() > 0)
        ZRControl::Close();
    CloseMovie();
    // Before the common removal makes the player's handle resolve to nothing.
    Unlink();
    ZRControl::RemoveReferences();
    m_removingReferences = false;
}

// Loads the file into the platform player and hands it the settings kept in this object. Does
// nothing if the movie is already prepared. On failure the player stays unprepared but keeps its
// platform player, so a later call can try again.
bool ZRPlayer::OpenMovie()
{
    if (IsPrepared())
        return true;
    if (GetOpenCount() == 0)
        return false;
    if (m_platform == nullptr && (m_platform = ZRPlatformPlayerCreate()) == nullptr)
        return false;
    if (!m_platform->SetNativeParentView(nullptr))
        return false;
    ZRAutoRef<ZRStringRef> resolved;
    const bool found = ResolveFilePath(m_fileName.Get(), resolved.Out());
    m_resolvedFileName.Reset(ZRRetain(found ? resolved.Get() : kZREmptyString));
    const bool isURL = BeginsWithAny(m_resolvedFileName.Get(), {"https:", "http:", "ftp:", "file:", "rtsp:"});
    // No file name is not a failure: the platform player exists, yet the prepared state stays off.
    // PrepareAndPlay therefore checks the name again after a true result.
    if (ZRStringIsEmpty(m_fileName.Get()))
        return true;
    ZRStringRef name = m_resolvedFileName.Get();
    m_platform->SetProperty(isURL ? kZRPlatformPlayerPropertyURL : kZRPlatformPlayerPropertyFilename,
                            kZRPlatformPropertyTypeString, &name);
    const ZRRectangle natural =
        Get<ZRRectangle>(m_platform, kZRPlatformPlayerPropertyNaturalRect, kZRPlatformPropertyTypeRectangle);
    // Two failures share one result text: the name could not be resolved, or the platform player
    // refused what it was given.
    if (!found || Get<bool>(m_platform, kZRPlatformPlayerPropertyLoadFailed, kZRPlatformPropertyTypeBool)) {
        ZRExecContextSetResultToCString(nullptr, "could not create movie reference");
        return false;
    }
    FitToNaturalSize(natural);
    Set<uint64_t>(m_platform, kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64, m_lastCurrentTime);
    Set<bool>(m_platform, kZRPlatformPlayerPropertyLooping, kZRPlatformPropertyTypeBool, GetFlag(kZRPlayerFlagLooping));
    Set<bool>(m_platform, kZRPlatformPlayerPropertyShowSelection, kZRPlatformPropertyTypeBool,
              GetFlag(kZRPlayerFlagShowSelection));
    Set<bool>(m_platform, kZRPlatformPlayerPropertyMirrored, kZRPlatformPropertyTypeBool,
              GetFlag(kZRPlayerFlagMirrored));
    // With the rate at 0, the first SetPaused(false) picks the ordinary rate of 1.0.
    m_playRate = 0;
    // Passes the stored selection on without sending "selectionChanged", as opening the movie does
    // not change it.
    SetSelection(false);
    Set<bool>(m_platform, kZRPlatformPlayerPropertyPlaySelection, kZRPlatformPropertyTypeBool,
              GetFlag(kZRPlayerFlagPlaySelection));
    ParseCallbacks();
    Set<bool>(m_platform, kZRPlatformPlayerPropertyOffscreen, kZRPlatformPropertyTypeBool,
              GetFlag(kZRPlayerFlagAlwaysBuffer));
    Redraw();
    ZRExecContextSetResultToCString(nullptr, "");
    // The movie opens paused. SetPaused compares this flag with what the platform player does, so
    // without it the first play would send no "playStarted".
    SetState(true, kZRPlayerStatePrepared | kZRPlayerStatePaused);
    // Passed once prepared: before that they would not reach the movie, which would then play at
    // full loudness and balance whatever the player says.
    ApplyLoudness();
    ApplyBalance();
    return true;
}

// True means the movie was opened and told to play, not that playback has begun.
bool ZRPlayer::PrepareAndPlay()
{
    if (!OpenMovie() || ZRStringIsEmpty(m_fileName.Get()))
        return false;
    SetPaused(false);
    return true;
}

bool ZRPlayer::IsPlaying() const
{
    return m_platform != nullptr && IsPrepared() && m_platform->IsPlaying();
}

// Goes straight through Timer instead of the message queue, so the state is updated before this
// returns. Handlers may delete the player, which is why callers hold a handle across the call when
// they go on to use it.
void ZRPlayer::Deliver(ZRNameRef message)
{
    Timer(message, nullptr);
}

// A playing movie is paused when the tool becomes anything but browse or help. Pausing sends
// "playPaused", and a handler could delete the player, hence the handle.
void ZRPlayer::LayerToolChanged()
{
    const uint32_t tool = GetEffectiveTool();
    ZRObjectHandle self(this);
    if (tool != kZRToolBrowse && tool != kZRToolHelp && IsPlaying())
        SetPaused(true);
    if (self.IsValid())
        ZRControl::LayerToolChanged();
}

// Returns false if no movie is prepared; otherwise true, whether or not a message was sent.
bool ZRPlayer::SetPaused(bool paused)
{
    if (!IsPrepared() || m_platform == nullptr)
        return false;
    if (paused) {
        m_controllerFlags &= uint8_t(~kZRPlayerControllerShiftPlay);
        m_platform->Stop();
        m_playRate = 0;
    } else {
        // A Shift-play runs on past the selection it is making.
        Set<bool>(m_platform, kZRPlatformPlayerPropertyPlaySelection, kZRPlatformPropertyTypeBool,
                  GetFlag(kZRPlayerFlagPlaySelection) && (m_controllerFlags & kZRPlayerControllerShiftPlay) == 0);
        // A player paused by a rate of 0 plays at the ordinary rate again.
        if (m_playRate == 0)
            m_playRate = 1.0;
        m_platform->Start(m_playRate);
    }
    ZRObjectHandle self(this);
    // The message depends on what the platform player really does, compared with the paused flag.
    // Pausing a movie that is already paused finds the flag set and nothing playing, so the script
    // hears nothing.
    const bool playing = m_platform->IsPlaying();
    if (GetState(kZRPlayerStatePaused) && playing)
        Deliver(ZREngineName<"playStarted">());
    else if (!GetState(kZRPlayerStatePaused) && !playing)
        Deliver(ZREngineName<"playPaused">());
    if (!self.IsValid())
        return true;
    SetState(paused, kZRPlayerStatePaused);
    return true;
}

// Makes playback follow m_playRate. From paused, a rate of 2.0 starts the movie, clears the paused
// flag and sends "playStarted"; going on to 0.5 changes the speed without a message; 0 stops it
// and sends "playPaused". The flag is set before each message because SendMessage, unlike Deliver,
// does not pass through this class's Timer.
void ZRPlayer::ApplyRate()
{
    if (HasMovie() && IsPrepared()) {
        if (m_playRate != 0) {
            Set<double>(m_platform, kZRPlatformPlayerPropertyPlayRate, kZRPlatformPropertyTypeDouble, m_playRate);
            m_platform->Start(m_playRate);
        } else {
            m_platform->Stop();
        }
    }
    if (m_playRate != 0) {
        if (GetState(kZRPlayerStatePaused)) {
            SetState(false, kZRPlayerStatePaused);
            SendMessage(ZREngineName<"playStarted">());
        }
    } else if (!GetState(kZRPlayerStatePaused)) {
        SetState(true, kZRPlayerStatePaused);
        SendMessage(ZREngineName<"playPaused">());
    }
}

// The property must be one the platform player reports as a 64-bit time. Without a movie the
// answer is 0.
uint64_t ZRPlayer::GetMovieTime(uint32_t property) const
{
    if (!HasMovie())
        return 0;
    return Get<uint64_t>(m_platform, ZRPlatformPlayerProperty(property), kZRPlatformPropertyTypeUInt64);
}

double ZRPlayer::GetDuration() const
{
    return double(GetMovieTime(kZRPlatformPlayerPropertyDuration));
}

// Gives 1 while loading, 2 while playing and 3 otherwise. With 300 of 1000 loaded the answer is 1,
// even if the movie is already playing; a loaded time of 0 is not taken as loading.
uint32_t ZRPlayer::GetStatus() const
{
    const uint64_t loaded = GetMovieTime(kZRPlatformPlayerPropertyLoadedTime);
    if (loaded != 0 && loaded < GetMovieTime(kZRPlatformPlayerPropertyDuration))
        return 1;
    return IsPlaying() ? 2 : 3;
}

uint32_t ZRPlayer::GetMediaTypes() const
{
    return Get<uint32_t>(m_platform, kZRPlatformPlayerPropertyMediaTypes, kZRPlatformPropertyTypeMediaTypes);
}

// The size the player needs to show the movie unscaled. A 320 by 240 movie with the controller and
// a border of 2 gives 324 by 270. Before the movie is prepared it answers with the stored natural
// size, which CloseMovie resets to 0.
ZRRectangle ZRPlayer::GetFormattedRect() const
{
    if (!IsPrepared())
        return ZRRectangle{0, 0, m_naturalWidth, m_naturalHeight};
    ZRRectangle rect =
        Get<ZRRectangle>(m_platform, kZRPlatformPlayerPropertyNaturalRect, kZRPlatformPropertyTypeRectangle);
    // The sum is made as an int and capped, because a 16-bit height would wrap: 65530 + 26 would
    // become 20.
    if (GetFlag(kZRPlayerFlagShowController))
        rect.height = uint16_t(std::min(rect.height + kControllerHeight, 65535));
    if (GetFlag(kZRObjectFlagShowBorder)) {
        const int border = GetBorderWidth();
        rect.width = uint16_t(std::min(rect.width + 2 * border, 65535));
        rect.height = uint16_t(std::min(rect.height + 2 * border, 65535));
    }
    return rect;
}

void ZRPlayer::SetCurrentTime(uint64_t time, bool notify)
{
    // Limits the time to the duration: 9000 in a movie of 5000 becomes 5000. Without a movie the
    // duration reads as 0, and so does the time that is kept.
    time = std::min<uint64_t>(time, uint64_t(GetDuration()));
    m_lastCurrentTime = time;
    if (HasMovie())
        Set<uint64_t>(m_platform, kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64, time);
    if (notify)
        CurrentTimeChanged();
}

void ZRPlayer::SetSelection(bool notify)
{
    if (!HasMovie())
        return;
    const uint64_t start = Get<uint64_t>(m_platform, kZRPlatformPlayerPropertyStartTime, kZRPlatformPropertyTypeUInt64);
    const uint64_t end = Get<uint64_t>(m_platform, kZRPlatformPlayerPropertyEndTime, kZRPlatformPropertyTypeUInt64);
    if (start != m_startTime || end != m_endTime) {
        // A selection needs both ends; if either is missing, both are passed as 0.
        const bool none = m_startTime == kZRPlayerNoTime || m_endTime == kZRPlayerNoTime;
        Set<uint64_t>(m_platform, kZRPlatformPlayerPropertyEndTime, kZRPlatformPropertyTypeUInt64,
                      none ? 0 : m_endTime);
        Set<uint64_t>(m_platform, kZRPlatformPlayerPropertyStartTime, kZRPlatformPropertyTypeUInt64,
                      none ? 0 : m_startTime);
        if (notify)
            Deliver(ZREngineName<"selectionChanged">());
    }
    // During a Shift-play SetPaused has switched this property off so that the movie can run past
    // the selection. Setting it here would confine playback again.
    if ((m_controllerFlags & kZRPlayerControllerShiftPlay) == 0)
        Set<bool>(m_platform, kZRPlatformPlayerPropertyPlaySelection, kZRPlatformPropertyTypeBool,
                  GetFlag(kZRPlayerFlagPlaySelection));
}

bool ZRPlayer::Step(int32_t frames)
{
    return HasMovie() && m_platform->Step(frames);
}

void ZRPlayer::ApplyLoudness()
{
    if (IsPrepared() && m_platform != nullptr)
        Set<uint16_t>(m_platform, kZRPlatformPlayerPropertyVolume, kZRPlatformPropertyTypeUInt16, m_loudness);
}

void ZRPlayer::ApplyBalance()
{
    if (!IsPrepared() || m_platform == nullptr)
        return;
    Set<double>(m_platform, kZRPlatformPlayerPropertyLeftBalance, kZRPlatformPropertyTypeDouble, m_leftBalance);
    Set<double>(m_platform, kZRPlatformPlayerPropertyRightBalance, kZRPlatformPropertyTypeDouble, m_rightBalance);
    Set<double>(m_platform, kZRPlatformPlayerPropertyAudioPan, kZRPlatformPropertyTypeDouble, m_audioPan);
}

// Records the natural size even when the location is locked, then resizes the player around its
// old centre.
void ZRPlayer::FitToNaturalSize(const ZRRectangle& natural)
{
    m_naturalWidth = natural.width;
    m_naturalHeight = natural.height;
    if (GetFlag(kZRObjectFlagLockLocation))
        return;
    const ZRRectangle old = GetRect();
    ZRRectangle rect = old;
    if (natural.height != 0) {
        int width = natural.width, height = natural.height;
        if (GetFlag(kZRPlayerFlagShowController))
            height += kControllerHeight;
        if (GetFlag(kZRObjectFlagShowBorder)) {
            width += 2 * GetBorderWidth();
            height += 2 * GetBorderWidth();
        }
        rect.width = uint16_t(std::min(width, 65535));
        rect.height = uint16_t(std::min(height, 65535));
        // Half the difference in width moves the left edge: x 100 and width 200 growing to 320
        // gives x 40, and the centre stays at 200.
        rect.x = int16_t(old.x + (int(old.width) - int(rect.width)) / 2);
        rect.y = int16_t(old.y + (int(old.height) - int(rect.height)) / 2);
    } else {
        // A movie without height, such as plain sound, keeps its position and width and shrinks to
        // a controller strip.
        rect.height = kControllerHeight;
    }
    if (rect != old) {
        // Drawn before and after the change, so that both the area left behind and the new one are
        // refreshed.
        Redraw();
        SetRect(rect);
        Redraw();
    }
}

// Stops the movie and forgets its state, but leaves the platform player for Close to release or a
// later OpenMovie to reuse. Returns false if nothing was prepared. A temporary player also deletes
// its file and itself here.
bool ZRPlayer::CloseMovie()
{
    m_naturalWidth = m_naturalHeight = 0;
    if (!IsPrepared())
        return false;
    // Cleared before anything else, so a second call made during the deletion below returns at
    // once.
    SetState(false, kZRPlayerStatePrepared | kZRPlayerStatePaused);
    m_controllerFlags &= uint8_t(~kZRPlayerControllerShiftPlay);
    m_lastCurrentTime = 0;
    if (m_platform != nullptr)
        m_platform->Stop();
    DeleteTemporaryFile();
    // After this the object may be gone. Callers must return or check a handle before they use a
    // member.
    if (m_temporary && !m_removingReferences && Delete(false))
        DetachPool(false);
    return true;
}

// Needs both the temporary mark and the request to delete the file. The attempt is made once: the
// flag is cleared whether or not the file could be removed.
void ZRPlayer::DeleteTemporaryFile()
{
    if (!m_temporary || !m_deleteFileWhenDone)
        return;
    char* bytes = nullptr;
    if (ZRStringConvertToUTF8String(m_fileName.Get(), &bytes)) {
        unlink(bytes);
        ZRMemoryDeallocate(bytes);
    } else {
        ZRErrorReset();
    }
    m_deleteFileWhenDone = false;
}

// An empty or unusable object name leaves the present name alone, and a null file name is stored
// as an empty one.
void ZRPlayer::MakeTemporary(ZRStringRef name, ZRStringRef fileName, bool deleteFile)
{
    ZRAutoRef<ZRNameRef> objectName;
    if (name != nullptr && !ZRStringIsEmpty(name) && ZRNameCreate(name, objectName.Out()))
        SetName(objectName.Get());
    ZRErrorReset();
    m_fileName.Reset(ZRRetain(fileName != nullptr ? fileName : kZREmptyString));
    m_deleteFileWhenDone = deleteFile;
    m_temporary = true;
}

// Each line reads time, comma, message, then an optional parameter. "1000,showTitle 3" gives time
// 1000, message "showTitle" and parameter " 3", leading space included. "2500,hide" has no
// parameter, so the time's text "2500" is sent instead. The table is rebuilt from the start on
// each call.
void ZRPlayer::ParseCallbacks()
{
    if (m_platform == nullptr)
        return;
    m_callbackTable.clear();
    ZRStringRef text = m_callbacks.Get();
    const uint32_t length = ZRStringGetLength(text);
    uint32_t at = 0;
    while (at < length) {
        uint32_t lineEnd = at;
        while (lineEnd < length && ZRStringGetCharAtIndex(text, lineEnd) != u'\n')
            ++lineEnd;
        uint32_t comma = at;
        while (comma < lineEnd && ZRStringGetCharAtIndex(text, comma) != u',')
            ++comma;
        if (comma == lineEnd)
            return;  // the entries so far stay, and no markers are passed
        ZRAutoRef<ZRStringRef> timeText, messageText, parameter;
        if (!ZRStringCopySubstring(text, ZRRange{at, comma - at}, timeText.Out()))
            return ZRErrorReset();
        double number = 0;
        uint64_t time = 0;
        // Text that is no number, and numbers of 0 or below, leave the time at 0. Very large
        // values are capped first, because converting a double beyond the 64-bit range is
        // undefined in C++.
        if (ZRTypeConvertStringToReal(timeText.Get(), &number, false) && number > 0)
            time = number >= 1.8e19 ? UINT64_MAX : uint64_t(number);
        ZRErrorReset();
        uint32_t nameStart = comma + 1;
        while (nameStart < lineEnd && ZRUnicodeIsWhitespace(ZRStringGetCharAtIndex(text, nameStart)))
            ++nameStart;
        uint32_t nameEnd = nameStart;
        while (nameEnd < lineEnd && !ZRUnicodeIsWhitespace(ZRStringGetCharAtIndex(text, nameEnd)))
            ++nameEnd;
        ZRAutoRef<ZRNameRef> message;
        if (!ZRStringCopySubstring(text, ZRRange{nameStart, nameEnd - nameStart}, messageText.Out()) ||
            !ZRNameCreate(messageText.Get(), message.Out()))
            return ZRErrorReset();
        if (nameEnd < lineEnd) {
            if (!ZRStringCopySubstring(text, ZRRange{nameEnd, lineEnd - nameEnd}, parameter.Out()))
                return ZRErrorReset();
        } else {
            parameter.Reset(ZRRetain(timeText.Get()));
        }
        m_callbackTable.push_back(Callback{std::move(message), std::move(parameter), time});
        // Steps over the line break. A break at the very end of the text ends the loop and adds no
        // empty entry.
        at = lineEnd + 1;
    }
    // The table is kept without a movie, but there is nothing to set markers on; OpenMovie parses
    // the text again once a file is opened.
    if (ZRStringIsEmpty(m_fileName.Get()))
        return;
    std::vector<uint64_t> times;
    for (const Callback& callback : m_callbackTable)
        times.push_back(callback.time);
    const ZRPlatformPlayerMarkers markers{times.data(), uint32_t(times.size())};
    m_platform->SetProperty(kZRPlatformPlayerPropertyMarkers, kZRPlatformPropertyTypeMarkerArray, &markers);
}

// Matches by exact time, so the platform player has to report a marker with the value it was
// given. Entries that share a time are all posted, in the order of the text.
void ZRPlayer::FireCallbacks(uint64_t time)
{
    if (ZRscreen == nullptr)
        return;
    for (const Callback& callback : m_callbackTable)
        if (callback.time == time)
            ZRscreen->PostPendingMessage(this, callback.message.Get(), callback.parameter.Get(), nullptr);
    ZRErrorReset();
    ZRscreen->PingWait();
}

void ZRPlayer::CurrentTimeChanged()
{
    if ((m_controllerFlags & kZRPlayerControllerShiftPlay) != 0) {
        // The selection follows the time while Shift stays down; let go, the movie pauses.
        const uint16_t modifiers = ZRscreen != nullptr ? ZRscreen->QueryModifiers() : ZRmodifierstate;
        const ZRObjectHandle self(this);
        // SetPaused also ends the Shift-play, so the SetSelection call below puts the
        // play-selection property back to the player's own setting.
        if ((modifiers & kShiftKey) == 0)
            SetPaused(true);
        if (!self.IsValid())
            return;
        const auto now =
            uint32_t(std::min<uint64_t>(GetMovieTime(kZRPlatformPlayerPropertyCurrentTime), UINT32_MAX - 1));
        if (now < m_endTime && now > m_startTime)
            m_startTime = now;
        else if (now > m_endTime)
            m_endTime = now;
        SetSelection(true);
        // "selectionChanged" went straight to its handlers, and one of them may have deleted the
        // player.
        if (!self.IsValid())
            return;
    }
    // At most one "currentTimeChanged" waits at a time. A movie can report its time far more often
    // than scripts can handle it; Timer clears the flag when the message arrives.
    if (GetState(kZRPlayerStateTimeQueued) || ZRscreen == nullptr)
        return;
    SetState(true, kZRPlayerStateTimeQueued);
    // The time at delivery replaces this one.
    ZRAutoRef<ZRNumberRef> now;
    // A number has to be passed even though its value is not used, because Timer takes this
    // message as its own only when it carries parameters.
    if (!ZRNumberCreateWithUnsignedInteger(0, now.Out()) ||
        !ZRscreen->PostPendingMessage(this, ZREngineName<"currentTimeChanged">(), now.Get(), nullptr)) {
        ZRErrorReset();
        // Nothing was queued, so nothing would ever clear the flag; left set, it would block all
        // later time messages.
        SetState(false, kZRPlayerStateTimeQueued);
    }
    ZRscreen->PingWait();
}

// The rate drops to 0 at once, so a replay starts at 1.0. The paused flag and the closing of a
// temporary player wait for the message to reach Timer.
void ZRPlayer::Finished()
{
    m_playRate = 0;
    if (ZRscreen != nullptr && !ZRscreen->PostPendingMessage(this, ZREngineName<"playStopped">(), nullptr, nullptr))
        ZRErrorReset();
}

// Receives both queued messages and those from Deliver, and brings the player's state up to date
// before the common Timer gets them.
void ZRPlayer::Timer(ZRNameRef message, const ZRMessageParameters* parameters)
{
    if (ZRNameIsEqualToCaseless(message, ZREngineName<"playStarted">())) {
        SetState(false, kZRPlayerStatePaused);
    } else if (ZRNameIsEqualToCaseless(message, ZREngineName<"playStopped">())) {
        SetState(true, kZRPlayerStatePaused);
        m_controllerFlags &= uint8_t(~kZRPlayerControllerShiftPlay);
        // A temporary player ends with its movie. CloseMovie may delete it, so this returns
        // without touching the object or passing "playStopped" on.
        if (m_temporary) {
            CloseMovie();
            return;
        }
    } else if (ZRNameIsEqualToCaseless(message, ZREngineName<"playPaused">())) {
        SetState(true, kZRPlayerStatePaused);
        m_controllerFlags &= uint8_t(~kZRPlayerControllerShiftPlay);
    } else if (ZRNameIsEqualToCaseless(message, ZREngineName<"internal">())) {
        // The tick of a press on the bar, again while the press lasts; the script never hears it.
        if (!GetState(kZRControlStatePressed))
            return;
        const ZRObjectHandle self(this);
        ScrubStep();
        // The tick renews itself while the press lasts, so releasing the bar ends the series with
        // no need to cancel it. The handle is tested first, as the scrub step may have deleted the
        // player.
        if (self.IsValid() && GetState(kZRControlStatePressed) && ZRscreen != nullptr &&
            !ZRscreen->DelayMessage(this, message, ZRblinkrate))
            ZRErrorReset();
        return;
    } else if (ZRNameIsEqualToCaseless(message, ZREngineName<"currentTimeChanged">()) && parameters != nullptr) {
        // Cleared before the message goes out, so a time change during its handler can queue a
        // fresh one. The time is read now, giving the script the current position instead of the
        // one at posting.
        SetState(false, kZRPlayerStateTimeQueued);
        SendNumberMessage(message, double(GetMovieTime(kZRPlatformPlayerPropertyCurrentTime)));
        return;
    }
    ZRControl::Timer(message, parameters);
}
