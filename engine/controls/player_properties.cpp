// The player's property rows and their bodies. Without a movie the movie's own measures read 0 or
// empty and their setters keep only what the player stores: the selection cannot end past a
// duration of 0, the status is "paused", and a file name that cannot be resolved is refused the
// second time it is given.
#include <algorithm>
#include <cmath>
#include <string>

#include "controls/player.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "media/platform_player.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"

namespace {

// Height the controller bar adds to the player's rectangle, or gives back, in
// SetShowControllerProperty.
constexpr int kControllerHeight = 26;

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

ZRPlayer* Of(Target target)
{
    return static_cast<ZRPlayer*>(target.GetObject());
}

// For getters that fail inside the engine: the pending error is reset and the failure is passed on
// as the context's status alone.
void Fail(Context context)
{
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
}

// A time as the selection keeps it: whole units, never the mark of no selection.
uint32_t ToTime(double value)
{
    // Written as a negated comparison so that a value that is not a number becomes 0 too, along
    // with negatives.
    if (!(value > 0))
        return 0;
    // The cap comes before the cast because converting a double that 32 bits cannot hold is
    // undefined. So 12.9 becomes 12, and 5e9 becomes the value one below the mark.
    return value >= double(kZRPlayerNoTime - 1) ? kZRPlayerNoTime - 1 : uint32_t(value);
}

template <uint32_t Flag>
void GetFlag(Context, Target target, bool& out)
{
    out = Of(target)->GetFlag(Flag);
}

// A flag that only redraws the player when it changed.
template <uint32_t Flag>
void SetFlag(Context, Target target, bool value)
{
    if (Of(target)->ChangeFlag(value, Flag))
        Of(target)->Redraw();
}

void SetLooping(Context, Target target, bool value)
{
    ZRPlayer* player = Of(target);
    // The result of ChangeFlag is not used: the platform player is told and the player redrawn
    // even when the flag already had this value.
    player->ChangeFlag(value, kZRPlayerFlagLooping);
    if (ZRPlatformPlayer* platform = player->GetPlatformPlayer())
        platform->SetProperty(kZRPlatformPlayerPropertyLooping, kZRPlatformPropertyTypeBool, &value);
    player->Redraw();
}

void SetShowController(Context, Target target, bool value)
{
    Of(target)->SetShowControllerProperty(value);
}

void SetPlaySelection(Context, Target target, bool value)
{
    Of(target)->SetPlaySelectionProperty(value);
}

void SetShowSelection(Context, Target target, bool value)
{
    Of(target)->SetShowSelectionProperty(value);
}

void SetMirrored(Context, Target target, bool value)
{
    Of(target)->SetMirroredProperty(value);
}

void SetShowBadge(Context context, Target target, bool value)
{
    // While the player always buffers, a new badge setting is dropped without an error and the old
    // flag stays.
    if (!Of(target)->GetFlag(kZRPlayerFlagAlwaysBuffer))
        SetFlag<kZRPlayerFlagShowBadge>(context, target, value);
}

void SetAlwaysBuffer(Context, Target target, bool value)
{
    ZRPlayer* player = Of(target);
    // An open player is redrawn even if the flag did not change; a closed one only on a change.
    // ChangeFlag stands first so that it runs in either case.
    if (player->ChangeFlag(value, kZRPlayerFlagAlwaysBuffer) || player->GetOpenCount() > 0)
        player->Redraw();
}

void GetFileName(Context, Target target, ZRStringRef& out)
{
    // The reference handed out is retained, so the caller owns one count and must release it. The
    // other string getters here do the same.
    out = ZRRetain(Of(target)->GetMovieFileName());
}

void SetFileName(Context, Target target, ZRStringRef value)
{
    // The returned bool is not passed on: a refused name shows only in the result text that
    // SetFileNameProperty sets, not in the context's status.
    Of(target)->SetFileNameProperty(value);
}

void GetZero(Context, Target, double& out)
{
    out = 0;
}

void GetZeroUnsigned(Context, Target, uint32_t& out)
{
    out = 0;
}

void GetZeroInteger(Context, Target, int32_t& out)
{
    out = 0;
}

// These setters accept a value and drop it, so that a script may set the property without an error
// while the next read still gives 0.
void SetIgnoredInteger(Context, Target, int32_t) {}
void SetIgnoredUnsigned(Context, Target, uint32_t) {}
void SetIgnoredReal(Context, Target, double) {}

void GetEmpty(Context, Target, ZRStringRef& out)
{
    out = ZRRetain(kZREmptyString);
}

template <uint32_t Property>
void GetMovieTime(Context, Target target, double& out)
{
    out = double(Of(target)->GetMovieTime(Property));
}

void GetTimeScale(Context, Target target, double& out)
{
    out = Of(target)->HasMovie() ? double(kZRPlatformPlayerTimeScale) : 0;
}

void SetCurrentTime(Context, Target target, double value)
{
    Of(target)->SetCurrentTimeProperty(value);
}

void GetPaused(Context, Target target, bool& out)
{
    // Nothing is stored for this property: it is the opposite of IsPlaying at the moment of the
    // call.
    out = !Of(target)->IsPlaying();
}

void SetPaused(Context, Target target, bool value)
{
    Of(target)->SetPaused(value);
}

template <bool Height>
void GetFormatted(Context, Target target, int32_t& out)
{
    const ZRRectangle rect = Of(target)->GetFormattedRect();
    out = Height ? rect.height : rect.width;
}

void GetPlayRate(Context, Target target, double& out)
{
    out = Of(target)->GetPlayRate();
}

void SetPlayRate(Context, Target target, double value)
{
    Of(target)->SetPlayRateProperty(value);
}

// On entry out must point at storage for a double. The time is written through it, or the pointer
// itself is set to null to say that there is no selection.
template <bool End>
void GetSelectionEnd(Context, Target target, double*& out)
{
    const uint32_t time = End ? Of(target)->GetEndTime() : Of(target)->GetStartTime();
    if (time == kZRPlayerNoTime)
        out = nullptr;
    else
        *out = time;
}

// A null pointer is the empty value; the player's setters take it as removing the whole selection,
// not just one end.
template <bool End>
void SetSelectionEnd(Context, Target target, const double* value)
{
    End ? Of(target)->SetEndTimeProperty(value) : Of(target)->SetStartTimeProperty(value);
}

void GetCallbacks(Context, Target target, ZRStringRef& out)
{
    out = ZRRetain(Of(target)->GetCallbacks());
}

void SetCallbacks(Context, Target target, ZRStringRef value)
{
    Of(target)->SetCallbacksProperty(value);
}

void GetMediaTypes(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetMediaTypes();
}

void GetConstraints(Context context, Target, ZRStringRef& out)
{
    if (!ZRStringFormat(&out, "%f,%f\n%f,%f\n%f,%f", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0))
        Fail(context);
}

void GetEnabledTracks(Context context, Target, uint32_t& count, int32_t*& out)
{
    void* block;
    // A block of zero bytes is still allocated, so the caller receives an engine block along with
    // the count of 0, as it would for a list with entries.
    if (!ZRMemoryAllocate(0, &block)) {
        Fail(context);
        return;
    }
    out = static_cast<int32_t*>(block);
    count = 0;
}

void SetEnabledTracks(Context, Target, uint32_t, const int32_t*) {}

void GetLoudness(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetLoudness();
}

void SetLoudness(Context, Target target, uint32_t value)
{
    Of(target)->SetLoudnessProperty(value);
}

void GetDontUseQT(Context, Target target, bool& out)
{
    out = Of(target)->GetDontUseQT();
}

void SetDontUseQT(Context, Target target, bool value)
{
    Of(target)->SetDontUseQTProperty(value);
}

template <bool Right>
void GetBalance(Context, Target target, double& out)
{
    out = Right ? Of(target)->GetRightBalance() : Of(target)->GetLeftBalance();
}

template <bool Right>
void SetBalance(Context, Target target, double value)
{
    Of(target)->SetBalanceProperty(Right, value);
}

void GetAudioPan(Context, Target target, double& out)
{
    out = Of(target)->GetAudioPan();
}

void SetAudioPan(Context, Target target, double value)
{
    Of(target)->SetAudioPanProperty(value);
}

void GetStatus(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetStatus();
}

// Fills the second field with false for every row here. The descriptor may be left out; only the
// set and enum rows name a vocabulary. Empty braces in place of a setter mark a property that has
// only a getter.
constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter, ZRPropertySetter setter,
                             ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, setter};
}

// Constant initialization means the rows exist before any dynamic initializer runs, so their use
// does not depend on the order in which source files are initialized.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyFileName, kZRPropertyTypeString, GetFileName, SetFileName),
    Row(kZRPropertyDontRefresh, kZRPropertyTypeBool, GetFlag<kZRPlayerFlagDontRefresh>,
        SetFlag<kZRPlayerFlagDontRefresh>),
    Row(kZRPropertyCurrentTime, kZRPropertyTypeDouble, GetMovieTime<kZRPlatformPlayerPropertyCurrentTime>,
        SetCurrentTime),
    Row(kZRPropertyLoadedTime, kZRPropertyTypeDouble, GetMovieTime<kZRPlatformPlayerPropertyLoadedTime>, {}),
    Row(kZRPropertyDuration, kZRPropertyTypeDouble, GetMovieTime<kZRPlatformPlayerPropertyDuration>, {}),
    Row(kZRPropertyLooping, kZRPropertyTypeBool, GetFlag<kZRPlayerFlagLooping>, SetLooping),
    Row(kZRPropertyPaused, kZRPropertyTypeBool, GetPaused, SetPaused),
    Row(kZRPropertyAlwaysBuffer, kZRPropertyTypeBool, GetFlag<kZRPlayerFlagAlwaysBuffer>, SetAlwaysBuffer),
    Row(kZRPropertyPlayRate, kZRPropertyTypeDouble, GetPlayRate, SetPlayRate),
    Row(kZRPropertyStartTime, kZRPropertyTypeOptionalDouble, GetSelectionEnd<false>, SetSelectionEnd<false>),
    Row(kZRPropertyEndTime, kZRPropertyTypeOptionalDouble, GetSelectionEnd<true>, SetSelectionEnd<true>),
    Row(kZRPropertyShowBadge, kZRPropertyTypeBool, GetFlag<kZRPlayerFlagShowBadge>, SetShowBadge),
    Row(kZRPropertyShowController, kZRPropertyTypeBool, GetFlag<kZRPlayerFlagShowController>, SetShowController),
    Row(kZRPropertyPlaySelection, kZRPropertyTypeBool, GetFlag<kZRPlayerFlagPlaySelection>, SetPlaySelection),
    Row(kZRPropertyShowSelection, kZRPropertyTypeBool, GetFlag<kZRPlayerFlagShowSelection>, SetShowSelection),
    Row(kZRPropertyCallbacks, kZRPropertyTypeString, GetCallbacks, SetCallbacks),
    Row(kZRPropertyMovieControllerId, kZRPropertyTypeInt32, GetZeroInteger, SetIgnoredInteger),
    Row(kZRPropertyMediaTypes, kZRPropertyTypeSet, GetMediaTypes, {}, &kZRVocabularyMediaTypes),
    Row(kZRPropertyCurrentNode, kZRPropertyTypeUInt32, GetZeroUnsigned, SetIgnoredUnsigned),
    Row(kZRPropertyPan, kZRPropertyTypeDouble, GetZero, SetIgnoredReal),
    Row(kZRPropertyTilt, kZRPropertyTypeDouble, GetZero, SetIgnoredReal),
    Row(kZRPropertyZoom, kZRPropertyTypeDouble, GetZero, SetIgnoredReal),
    Row(kZRPropertyTracks, kZRPropertyTypeString, GetEmpty, {}),
    Row(kZRPropertyTrackCount, kZRPropertyTypeUInt32, GetZeroUnsigned, {}),
    Row(kZRPropertyNodes, kZRPropertyTypeString, GetEmpty, {}),
    Row(kZRPropertyHotSpots, kZRPropertyTypeString, GetEmpty, {}),
    Row(kZRPropertyConstraints, kZRPropertyTypeString, GetConstraints, {}),
    Row(kZRPropertyEnabledTracks, kZRPropertyTypeLinesOfInt, GetEnabledTracks, SetEnabledTracks),
    Row(kZRPropertyPlayLoudness, kZRPropertyTypeUInt32, GetLoudness, SetLoudness),
    Row(kZRPropertyTimeScale, kZRPropertyTypeDouble, GetTimeScale, {}),
    Row(kZRPropertyFormattedHeight, kZRPropertyTypeInt32, GetFormatted<true>, {}),
    Row(kZRPropertyFormattedWidth, kZRPropertyTypeInt32, GetFormatted<false>, {}),
    Row(kZRPropertyDontUseQT, kZRPropertyTypeBool, GetDontUseQT, SetDontUseQT),
    Row(kZRPropertyLeftBalance, kZRPropertyTypeDouble, GetBalance<false>, SetBalance<false>),
    Row(kZRPropertyRightBalance, kZRPropertyTypeDouble, GetBalance<true>, SetBalance<true>),
    Row(kZRPropertyAudioPan, kZRPropertyTypeDouble, GetAudioPan, SetAudioPan),
    Row(kZRPropertyStatus, kZRPropertyTypeEnum, GetStatus, {}, &kZRVocabularyPlayerStatus),
    Row(kZRPropertyMirrored, kZRPropertyTypeBool, GetFlag<kZRPlayerFlagMirrored>, SetMirrored),
};

}  // namespace

// The first field links to the common control table, so only what a player adds or answers
// differently belongs in kRows. The count is taken from the array and follows when a row is added.
constinit const ZRPropertyTable kZRPlayerPropertyTable = {&kZRControlPropertyTable, uint32_t(std::size(kRows)), kRows};

const ZRPropertyTable* ZRPlayer::GetPropertyTable() const
{
    return &kZRPlayerPropertyTable;
}

// A name is refused only if it equals the stored one exactly, neither is empty and the path does
// not resolve. So an unresolvable "a.mov" is stored the first time and refused the second, while a
// name that resolves reopens its movie even when unchanged.
bool ZRPlayer::SetFileNameProperty(ZRStringRef name)
{
    ZRAutoRef<ZRStringRef> resolved;
    const bool found = ResolveFilePath(name, resolved.Out());
    if (ZRStringIsEmpty(m_fileName.Get()) || ZRStringIsEmpty(name) ||
        !ZRStringIsEqualTo(name, m_fileName.Get(), kZRStringOptionExact) || found) {
        CloseMovie();
        // The selection is in the old movie's time, so it is dropped along with that movie.
        m_startTime = m_endTime = kZRPlayerNoTime;
        // Must come before OpenMovie, which takes no arguments and has only the player's fields to
        // go by. The new reference is retained before the old one is let go, so passing in the
        // stored string itself does no harm.
        m_fileName.Reset(ZRRetain(name));
        // Only a failed open sets the resolved name here, to the path found or to empty.
        if (!OpenMovie())
            m_resolvedFileName.Reset(ZRRetain(found ? resolved.Get() : kZREmptyString));
        Redraw();
        return true;
    }
    ZRExecContextSetResultToCString(nullptr, "could not create movie reference");
    return false;
}

void ZRPlayer::SetCurrentTimeProperty(double time)
{
    // Negative times and values that are not numbers fail the first test and become 0. The upper
    // test keeps the cast defined: 2e19 is beyond 64 bits and becomes UINT64_MAX.
    SetCurrentTime(time > 0 ? (time >= 1.8e19 ? UINT64_MAX : uint64_t(time)) : 0, false);
    Redraw();
}

void ZRPlayer::SetShowControllerProperty(bool show)
{
    // Leaving early matters for the rectangle below: without it, turning on a bar that is already
    // shown would add its height a second time.
    if (!ChangeFlag(show, kZRPlayerFlagShowController))
        return;
    // A player showing a movie keeps the movie's area: the bar is added below it, or taken away.
    if (m_platform != nullptr) {
        ZRRectangle rect = GetRect();
        // The sum is made in int and clamped before narrowing, so it cannot wrap: a height of 240
        // becomes 266 when the bar is shown, and a height of 20 becomes 0 when it is hidden.
        rect.height =
            uint16_t(std::clamp(int(rect.height) + (show ? kControllerHeight : -kControllerHeight), 0, 65535));
        // Redrawn once with the old rectangle and once, below, with the new one: when the bar goes
        // away, its strip lies outside the new rectangle and would otherwise not be repainted.
        Redraw();
        SetRect(rect);
    }
    Redraw();
}

void ZRPlayer::SetPlaySelectionProperty(bool on)
{
    // The flag is stored in every case, also when there is no platform player to tell.
    ChangeFlag(on, kZRPlayerFlagPlaySelection);
    // A Shift-play runs on past the selection it is making; its end passes the flag on.
    if (m_platform != nullptr && (m_controllerFlags & kZRPlayerControllerShiftPlay) == 0)
        m_platform->SetProperty(kZRPlatformPlayerPropertyPlaySelection, kZRPlatformPropertyTypeBool, &on);
}

void ZRPlayer::SetShowSelectionProperty(bool on)
{
    // The platform player gets the value even when the flag is unchanged; only the redraw depends
    // on a change.
    const bool changed = ChangeFlag(on, kZRPlayerFlagShowSelection);
    if (m_platform != nullptr)
        m_platform->SetProperty(kZRPlatformPlayerPropertyShowSelection, kZRPlatformPropertyTypeBool, &on);
    if (changed)
        Redraw();
}

void ZRPlayer::SetMirroredProperty(bool on)
{
    if (!ChangeFlag(on, kZRPlayerFlagMirrored))
        return;
    // HasMovie must imply a platform player, since m_platform is used here without a test of its
    // own.
    if (HasMovie())
        m_platform->SetProperty(kZRPlatformPlayerPropertyMirrored, kZRPlatformPropertyTypeBool, &on);
    Redraw();
}

// Every finite rate is kept as given, negative ones included; the limit of ten applies only to
// what Save writes.
void ZRPlayer::SetPlayRateProperty(double rate)
{
    // A rate that is not a number, or infinite, is no rate a movie can play at: it stops the movie.
    m_playRate = std::isfinite(rate) ? rate : 0;
    ApplyRate();
}

// Null clears both ends, as a selection with one end is never left behind. Otherwise the start is
// stored as given, not limited to the duration, and a missing end is taken from the duration. With
// a duration of 0 and no selection, a start of 100 gives first an end of 0, then the selection 100
// to 100.
void ZRPlayer::SetStartTimeProperty(const double* time)
{
    if (time == nullptr) {
        m_startTime = m_endTime = kZRPlayerNoTime;
        SetSelection(false);
        return;
    }
    m_startTime = ToTime(*time);
    if (m_endTime == kZRPlayerNoTime)
        m_endTime = ToTime(GetDuration());
    // A start past the movie's end takes the end along, so that the selection never runs backwards.
    if (m_endTime < m_startTime)
        m_endTime = m_startTime;
    // SetSelection takes no times, so both ends must be settled in the fields before it is called.
    SetSelection(false);
}

void ZRPlayer::SetEndTimeProperty(const double* time)
{
    if (time == nullptr) {
        m_startTime = m_endTime = kZRPlayerNoTime;
        SetSelection(false);
        return;
    }
    // Unlike the start, the end is held to the duration: 900 in a movie of 600 becomes 600.
    m_endTime = std::min(ToTime(*time), ToTime(GetDuration()));
    // A missing start becomes 0, and a start beyond the new end is pulled back to it: with a start
    // of 500, an end of 300 leaves 300 to 300.
    if (m_startTime == kZRPlayerNoTime || m_startTime > m_endTime)
        m_startTime = m_startTime == kZRPlayerNoTime ? 0 : m_endTime;
    SetSelection(false);
}

void ZRPlayer::SetCallbacksProperty(ZRStringRef callbacks)
{
    // The text is stored first because ParseCallbacks takes no argument and works from the
    // player's own state.
    m_callbacks.Reset(ZRRetain(callbacks));
    ParseCallbacks();
}

void ZRPlayer::SetLoudnessProperty(uint32_t loudness)
{
    // The limit is applied before narrowing to 16 bits; the other way round, 65537 would turn into
    // 1 instead of 100.
    m_loudness = uint16_t(std::min<uint32_t>(loudness, 100));
    ApplyLoudness();
}

// A balance or pan that is not a number changes nothing: the sound cannot take it.
void ZRPlayer::SetBalanceProperty(bool right, double value)
{
    // Only a value that is not a number differs from itself.
    if (value != value)
        return;
    (right ? m_rightBalance : m_leftBalance) = value > 100 ? 100 : value;
    ApplyBalance();
}

void ZRPlayer::SetAudioPanProperty(double value)
{
    if (value != value)
        return;
    // The test above has to come first, because clamp would hand a value that is not a number
    // straight through. 250 becomes 100 and -130 becomes -100.
    m_audioPan = std::clamp(value, -100.0, 100.0);
    ApplyBalance();
}
