/*
 * Carries out the script commands and functions for sounds, movies and players, and passes MCI
 * strings to the system. One sound plays at a time, through ZRplayingclip, while a movie runs in a
 * temporary player cloned from ZRtemplateplayer and placed on the current card. Both look for a
 * clip of the stack first, then a file, then the contents of a URL. The commands for players end
 * in PlayerCommand, which treats temporary and lasting players differently. Failures to play are
 * left as text in the result, whereas a player id that is not a number throws an error. Recording
 * is not supported.
 */
#include "library/multimedia.h"

#include <new>
#include <unistd.h>

#include "controls/control_templates.h"
#include "controls/player.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string_encoding.h"
#include "foundation/text_to_number.h"
#include "media/audio_clip.h"
#include "media/video_clip.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/stack.h"
#include "platform/file_handle.h"
#include "runtime/engine_names.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"
#include "storage/io_handle.h"

#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "exec/url_contents.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "system/system.h"

// There are three outcomes. A call that cannot be made gives an empty string and leaves the result
// alone; an error reply goes to the result and the value is empty; a good reply is the value and
// the result is cleared. In each case *out gets a reference of its own.
void ZRMultimediaEvalMciSendString(ZRExecContext& ctxt, ZRStringRef command, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> reply;
    bool error = false;
    if (!ZRSystemSendMCIString(command, reply.Out(), &error)) {
        ZRErrorReset();
        *out = ZRRetain(kZREmptyString);
        return;
    }
    if (error) {
        ZRExecContextSetResult(&ctxt, reply.Get());
        *out = ZRRetain(kZREmptyString);
        return;
    }
    ZRExecContextClearResult(&ctxt);
    *out = reply.Take();
}

// --- Playing sounds, movies and players.

namespace {

constexpr ZRScriptErrorCode kErrorPlayerId = 391;

// A literal's string, retained into out; the status is error when memory ran out making it.
void Literal(ZRExecContext& ctxt, const char* text, ZRStringRef& out)
{
    if (ZRStringRef string = ZRSTR(text)) [[likely]] {
        out = ZRRetain(string);
        return;
    }
    // out is not written on this path; the status is what tells the caller.
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

// Can still return null when there is no default stack, so callers have to test for it. The cast
// is unchecked and relies on ZRdefaultstack holding nothing but stacks.
ZRStack* StackOrDefault(ZRStack* stack)
{
    return stack != nullptr ? stack : static_cast<ZRStack*>(ZRdefaultstack.Get());
}

// A miss is an ordinary outcome here: a null stack, an id that is not a positive number and an
// unknown name all give null, and no error is left pending. Callers go on to try a file or a URL.
ZRObject* FindClip(ZRStack* stack, ZRObjectType kind, bool byId, ZRStringRef name)
{
    if (stack == nullptr)
        return nullptr;
    ZRObject* clip = nullptr;
    if (byId) {
        int32_t id = 0;
        if (ZRTypeConvertStringToLongInteger(name, &id) && id > 0)
            clip = stack->FindClipById(kind, uint32_t(id));
        ZRErrorReset();
        return clip;
    }
    if (!stack->FindClipByName(kind, name, &clip))
        clip = nullptr;
    ZRErrorReset();
    return clip;
}

// Tests that the path can be read, so a file without read permission counts as absent, as does a
// path that cannot be converted to UTF-8.
bool FileExists(ZRStringRef path)
{
    char* bytes = nullptr;
    if (!ZRStringConvertToUTF8String(path, &bytes)) {
        ZRErrorReset();
        return false;
    }
    const bool exists = access(bytes, R_OK) == 0;
    ZRMemoryDeallocate(bytes);
    return exists;
}

// A player by name or alternate id; an id that is not a whole number is an error (391), which
// false reports.
bool FindPlayer(ZRExecContext& ctxt, bool byId, ZRStringRef name, ZRPlayer** out)
{
    *out = nullptr;
    // An unknown name is still a success with a null player; what that means is left to the
    // caller.
    if (!byId) {
        *out = ZRPlayerFindByName(name);
        return true;
    }
    int32_t id = 0;
    if (!ZRTypeConvertStringToLongInteger(name, &id)) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorPlayerId);
        return false;
    }
    // A negative id finds nothing and is no error. Without the test the cast would turn -1 into
    // 4294967295 and look that up.
    if (id >= 0)
        *out = ZRPlayerFindByAltId(uint32_t(id));
    return true;
}

// Carries out one command on a player already looked up. A null player is reported in the result,
// whatever the command, so the lookups before it need no report of their own.
void PlayerCommand(ZRExecContext& ctxt, ZRPlayer* player, uint32_t command)
{
    if (player == nullptr) {
        ZRExecContextSetResultToCString(&ctxt, "videoClip is not playing");
        return;
    }
    switch (command) {
    case kZRPlayCommandPlay:
    case kZRPlayCommandResume:
        // A temporary player that cannot play is closed, since it exists just for this movie; a
        // player that belongs to a card is left as it is.
        if (!player->PrepareAndPlay() && player->IsTemporary())
            player->Close();
        break;
    case kZRPlayCommandStepBack:
        player->Step(-1);
        break;
    case kZRPlayCommandStepForward:
        player->Step(1);
        break;
    case kZRPlayCommandPause:
        player->SetPaused(true);
        break;
    case kZRPlayCommandStop:
        // Stopping ends a temporary player for good, but merely pauses a lasting one, which can be
        // played again.
        if (player->IsTemporary())
            player->Close();
        else
            player->SetPaused(true);
        break;
    default:
        break;
    }
}

}  // namespace

namespace {

// Plays the stack's clip of that name or id, else the sound in data (the contents of the URL the
// name gives) when there is some, else the sound file of that name. Null when it plays, else the
// text of the failure.
const char* StartAudioClip(ZRStack* stack, bool byId, ZRStringRef name, ZRDataRef data, bool looping)
{
    // The current sound stops before the new one is looked for, so a name that leads nowhere still
    // ends what was playing.
    ZRAudioClipStopPlaying();
    // Without audio the answer is the same as for success, so scripts see no failure.
    if (!ZRAudioAvailable())
        return nullptr;
    stack = StackOrDefault(stack);
    auto* clip = static_cast<ZRAudioClip*>(FindClip(stack, kZRObjectTypeAudioClip, byId, name));
    if (clip == nullptr) {
        ZRIOHandle* file = nullptr;
        // Fetched data goes first; the name is tried as a file when there is none.
        if (data != nullptr)
            file = ZRIOHandleCreateMemoryReader(ZRDataGetBytePtr(data), ZRDataGetLength(data));
        else if (FileExists(name))
            file = ZRFileOpen(name, 0, false, false, 0);
        if (file == nullptr) {
            ZRErrorReset();
            return "no data in audioClip";
        }
        clip = new (std::nothrow) ZRAudioClip;
        // The order of the tests matters: a failed allocation is caught before Import is called,
        // and deleting null does nothing. The file is released here on both paths, after Import is
        // done with it.
        if (clip == nullptr || !clip->Import(name, file)) {
            ZRIOHandleRelease(&file);
            delete clip;
            return "error reading audioClip";
        }
        ZRIOHandleRelease(&file);
        // Only a clip made here is marked disposable. One found in the stack belongs to the stack
        // and must outlast the playing.
        clip->SetDisposable();
        // A clip of its own file belongs to the default stack while it plays.
        if (stack != nullptr)
            clip->SetParent(stack);
    }
    ZRplayingclip = ZRObjectHandle(clip);
    ZRaudiolooping = looping;
    ZRAudioClipPollPlaying();
    // The poll may already have let go of the clip, so the handle is asked before the plain
    // pointer is used again.
    if (ZRplayingclip.Refers(clip) && ZRscreen != nullptr)
        ZRscreen->DelayMessage(clip, ZREngineName<"internal">(), 250);
    return nullptr;
}

// The contents of the URL a name that is neither a clip of the stack nor a file gives, as data in
// *out; null there when the name is a clip or a file. False (the context in error) when the
// fetch fails; an empty fetch leaves "no data in" the kind in the result and answers false too.
bool FetchUnlessClipOrFile(ZRExecContext& ctxt, ZRStack* stack, ZRObjectType kind, bool byId, ZRStringRef name,
                           ZRDataRef* out)
{
    *out = nullptr;
    // The same lookup as the one made when playing. A hit returns true with null data, which tells
    // the caller to use the clip or file and spares a fetch.
    if (FindClip(StackOrDefault(stack), kind, byId, name) != nullptr || FileExists(name))
        return true;
    ZRAutoRef<ZRValueRef> contents;
    ZRAutoRef<ZRDataRef> data;
    if (!ZRExecContextGetURLContents(ctxt, name, contents.Out()) || !ctxt.ConvertToData(contents.Get(), data.Out()))
        return false;
    // An empty fetch is told through the result alone; the context is not put in error by it.
    if (ZRDataGetLength(data.Get()) == 0) {
        ZRExecContextSetResultToCString(
            &ctxt, kind == kZRObjectTypeAudioClip ? "no data in audioClip" : "no data in videoClip");
        return false;
    }
    *out = data.Take();
    return true;
}

// Movie data in a temporary file of its own, whose path goes to *out; null when it is there,
// else the text of the failure.
const char* WriteTemporaryMovie(ZRDataRef data, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> path;
    ZRIOHandle* file = nullptr;
    // The file is opened only once a name was obtained; both failures end in the same message
    // below.
    if (ZRSystemGetTemporaryFileName(path.Out()))
        file = ZRFileOpen(path.Get(), kZRPlatformFileOpenWrite, false, false, 0);
    if (file == nullptr) {
        ZRErrorReset();
        return "error opening temp file";
    }
    // The flush belongs to the check: it brings out write errors here, before a player is given
    // the path.
    const bool written = ZRIOWrite(ZRDataGetBytePtr(data), 1, ZRDataGetLength(data), file) == kZRIOStatusNormal &&
                         ZRIOFlush(file) == kZRIOStatusNormal;
    ZRIOHandleRelease(&file);
    if (!written) {
        // A partly written file is removed at once. After a success the file is the caller's to
        // get rid of.
        ZRSystemDeleteFile(path.Get());
        ZRErrorReset();
        return "error writing videoClip";
    }
    *out = path.Take();
    return nullptr;
}

}  // namespace

const char* ZRMultimediaStartAudioClip(ZRStack* stack, bool byId, ZRStringRef name, bool looping)
{
    // With no data passed, a name that is neither a clip nor a readable file is answered with a
    // failure text; no URL is fetched on this path.
    return StartAudioClip(stack, byId, name, nullptr, looping);
}

void ZRMultimediaExecPlayAudioClip(ZRExecContext& ctxt, ZRStack* stack, bool byId, ZRStringRef name, bool looping)
{
    ZRAutoRef<ZRDataRef> data;
    // Audio is tested first, so nothing is fetched that could not be played. When the fetch fails,
    // the error or the result is already set and nothing is added. The data is held until
    // StartAudioClip returns, because its reader is made on these bytes.
    if (ZRAudioAvailable() && !FetchUnlessClipOrFile(ctxt, stack, kZRObjectTypeAudioClip, byId, name, data.Out()))
        return;
    if (const char* failure = StartAudioClip(stack, byId, name, data.Get(), looping))
        ZRExecContextSetResultToCString(&ctxt, failure);
}

void ZRMultimediaExecPlayStop(ZRExecContext&)
{
    ZRAudioClipStopPlaying();
}

// A player that already goes by the name is used again. Otherwise the movie is brought into a
// file, from a clip, a path, the name itself or a URL, and a temporary player is built around it.
// With openOnly the movie is made ready and waits for a later play.
void ZRMultimediaExecPlayVideoClip(ZRExecContext& ctxt, ZRStack* stack, bool byId, ZRStringRef name, bool looping,
                                   const ZRPoint* at, bool openOnly)
{
    ZRPlayer* found = nullptr;
    if (!FindPlayer(ctxt, byId, name, &found))
        return;
    if (found != nullptr) {
        // A movie prepared already waits for its play.
        if (!openOnly)
            PlayerCommand(ctxt, found, kZRPlayCommandPlay);
        return;
    }
    stack = StackOrDefault(stack);
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    // The card is needed as owner and the template as the source of the copy. Without either, the
    // command ends with no message.
    if (card == nullptr || ZRtemplateplayer == nullptr)
        return;
    ZRAutoRef<ZRStringRef> path;
    // A clip's player is named after the clip, however the clip was asked for.
    ZRAutoRef<ZRStringRef> playerName(ZRRetain(name));
    bool deleteFile = false;
    if (auto* clip = static_cast<ZRVideoClip*>(FindClip(stack, kZRObjectTypeVideoClip, byId, name))) {
        if (!clip->WriteTempFile(path.Out())) {
            ZRExecContextSetResultToCString(&ctxt, "error writing videoClip");
            return;
        }
        // The player is given a path, so a clip's movie goes through a temporary file, which the
        // player is told to delete. A file the script named is left with deleteFile false.
        deleteFile = true;
        if (clip->GetName() != nullptr)
            playerName.Reset(ZRRetain(ZRNameGetString(clip->GetName())));
    } else if (FileExists(name)) {
        path.Reset(ZRRetain(name));
    } else {
        // A name too long to be one is the movie itself; any other is a URL to fetch it from.
        constexpr uint32_t kLongestName = 4095;
        ZRAutoRef<ZRDataRef> data;
        if (ZRStringGetLength(name) > kLongestName ? !ctxt.ConvertToData(name, data.Out())
                                                   : !FetchUnlessClipOrFile(ctxt, stack, kZRObjectTypeVideoClip,
                                                                            byId, name, data.Out()))
            return;
        if (const char* failure = WriteTemporaryMovie(data.Get(), path.Out())) {
            ZRExecContextSetResultToCString(&ctxt, failure);
            return;
        }
        deleteFile = true;
    }
    auto* player = static_cast<ZRPlayer*>(ZRtemplateplayer->Clone());
    if (player == nullptr) {
        ZRErrorReset();
        return;
    }
    // The copy brings the template's settings along; the ones that must differ are set before the
    // player is attached to the card.
    player->SetFlag(false, kZRObjectFlagShowBorder);
    player->MakeTemporary(playerName.Get(), path.Get(), deleteFile);
    player->SetParent(card);
    player->SetFlag(looping, kZRPlayerFlagLooping);
    ZRRectangle cardRect = card->GetRect();
    const ZRPoint centre =
        at != nullptr ? *at
                      : ZRPoint{int16_t(cardRect.x + cardRect.width / 2), int16_t(cardRect.y + cardRect.height / 2)};
    // The player starts as a 1 by 1 rectangle at the given point or the middle of the card. A card
    // of 640 by 480 at 0,0 puts it at 320,240.
    player->SetRect(ZRRectangle{centre.x, centre.y, 1, 1});
    player->AttachToOwner(kZRControlPlaceAsIs, openOnly);
    // Attaching and opening can leave the player gone, so the handle is checked before the plain
    // pointer is used after each of them.
    ZRObjectHandle handle(player);
    if (!handle.IsValid())
        return;
    // Attaching may have opened the player already; a second open would count it twice.
    if (player->GetOpenCount() == 0)
        player->Open();
    if (!handle.IsValid())
        return;
    const bool done = openOnly ? player->OpenMovie() : player->PrepareAndPlay();
    // A movie that will not open or play takes its temporary player with it. The handle comes
    // first in the test, because the failed attempt may have removed the player already.
    if (!done && handle.IsValid() && player->IsTemporary() && player->Delete(false))
        player->DetachPool(false);
}

void ZRMultimediaExecPlayerOperation(ZRExecContext& ctxt, bool byId, ZRStringRef name, uint32_t command)
{
    // Without a name the command goes to the head of the player list. With one, FindPlayer
    // overwrites this, with null when nothing matches, and PlayerCommand reports that.
    ZRPlayer* player = static_cast<ZRPlayer*>(ZRplayers.Get());
    if (name != nullptr && !FindPlayer(ctxt, byId, name, &player))
        return;
    PlayerCommand(ctxt, player, command);
}

// Looks on the current card first, within the card or background scope, and falls back to
// FindPlayer when no such control is there.
void ZRMultimediaExecPlayPlayerOfCard(ZRExecContext& ctxt, ZRStack* stack, bool background, bool byId,
                                      ZRStringRef name, uint32_t command)
{
    stack = StackOrDefault(stack);
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    const ZRObjectType scope = background ? kZRObjectTypeBackground : kZRObjectTypeCard;
    ZRControl* found = nullptr;
    if (byId) {
        int32_t id = 0;
        // The id is checked before the card is, so a bad one throws even when there is no card to
        // search.
        if (!ZRTypeConvertStringToLongInteger(name, &id)) {
            ZRErrorReset();
            ctxt.ThrowError(kErrorPlayerId);
            return;
        }
        if (card != nullptr && id > 0)
            found = card->GetChildById(uint32_t(id), kZRObjectTypePlayer, scope);
    } else if (card != nullptr) {
        found = card->GetChildByName(name, kZRObjectTypePlayer, scope);
    }
    // A miss on the card must not leave an error pending while the search goes on.
    ZRErrorReset();
    auto* player = dynamic_cast<ZRPlayer*>(found);
    // In the fallback the same number is taken as an alternate id, no longer as the id of a
    // control.
    if (player == nullptr && !FindPlayer(ctxt, byId, name, &player))
        return;
    PlayerCommand(ctxt, player, command);
}

void ZRMultimediaEvalSound(ZRExecContext& ctxt, ZRStringRef& out)
{
    // Polling first lets a sound that has ended be noticed, so that "done" is answered instead of
    // its name.
    ZRAudioClipPollPlaying();
    ZRObject* clip = ZRplayingclip.Get();
    if (clip == nullptr || !clip->GetNameProperty(kZRPropertyName, 0, &out)) {
        ZRErrorReset();
        Literal(ctxt, "done", out);
    }
}

void ZRMultimediaEvalMovie(ZRExecContext& ctxt, ZRStringRef& out)
{
    // A due message first, so that a movie that has ended is gone.
    if (ZRscreen != nullptr) {
        double now = ZRRunloopGetTime(), next = now;
        ZRscreen->HandlePendingMessages(&now, &next, true);
    }
    ZRAutoRef<ZRStringRef> lines;
    // Only temporary players are listed. Their names are joined by line feeds with none at the
    // end, so movies "a" and "b" give "a", a line feed and "b".
    for (auto* player = static_cast<ZRPlayer*>(ZRplayers.Get()); player != nullptr; player = player->GetNextPlayer()) {
        ZRAutoRef<ZRStringRef> name;
        if (!player->IsTemporary() || !player->GetNameProperty(kZRPropertyName, 0, name.Out())) {
            ZRErrorReset();
            continue;
        }
        ZRStringRef joined = nullptr;
        // The longer list is a new string that replaces the old one only after it was made. When
        // that fails, this one name is left out and those gathered so far remain.
        if (lines.Get() == nullptr ? !ZRStringFormat(&joined, "%@", name.Get())
                                   : !ZRStringFormat(&joined, "%@\n%@", lines.Get(), name.Get())) {
            ZRErrorReset();
            continue;
        }
        lines.Reset(joined);
    }
    if (lines.Get() != nullptr)
        out = lines.Take();
    else
        Literal(ctxt, "done", out);
}

void ZRMultimediaExecRecordSound(ZRExecContext& ctxt, ZRStringRef path)
{
    // Permission comes first: a script that may not record is turned away before it can reach the
    // "not supported" answer.
    if (!ZRSecurityEnsureCanRecord(&ctxt))
        return;
    ZRAutoRef<ZRStringRef> resolved;
    if (!ZRSystemResolvePath(path, resolved.Out()))
        ZRErrorReset();
    ZRExecContextSetResultToCString(&ctxt, "not supported");
}

void ZRMultimediaExecStartPlayer(ZRExecContext&, ZRPlayer* player)
{
    // Plays as PlayerCommand does, but without its null test, so the caller must pass a player.
    if (!player->PrepareAndPlay() && player->IsTemporary())
        player->Close();
}

void ZRMultimediaExecStopPlaying(ZRExecContext&)
{
    ZRAudioClipStopPlaying();
}

void ZRMultimediaExecStopPlayingObject(ZRExecContext& ctxt, ZRObject* object)
{
    // For any object that is not a player, the current sound stops, whichever clip it comes from.
    // The object must not be null, as its type is read first.
    if (object->GetType() == kZRObjectTypePlayer)
        PlayerCommand(ctxt, static_cast<ZRPlayer*>(object), kZRPlayCommandStop);
    else
        ZRAudioClipStopPlaying();
}

// Recording never starts, so pausing, resuming and stopping it have nothing to do and leave the
// result alone.
void ZRMultimediaExecPauseRecording(ZRExecContext&) {}

void ZRMultimediaExecResumeRecording(ZRExecContext&) {}

void ZRMultimediaExecStopRecording(ZRExecContext&) {}

void ZRMultimediaEvalQTVersion(ZRExecContext& ctxt, ZRStringRef& out)
{
    // A fixed answer that does not depend on the system; the status is error if the string cannot
    // be made.
    Literal(ctxt, "0.0", out);
}

void ZRMultimediaEvalQTEffects(ZRExecContext&, ZRStringRef& out)
{
    out = ZRRetain(kZREmptyString);
}

void ZRMultimediaEvalRecordFormats(ZRExecContext& ctxt, ZRStringRef& out)
{
    // The value is set as well as the result, so the caller always gets a string it can release.
    ZRExecContextSetResultToCString(&ctxt, "not supported");
    out = ZRRetain(kZREmptyString);
}

void ZRMultimediaEvalRecordCompressionTypes(ZRExecContext& ctxt, ZRStringRef& out)
{
    ZRExecContextSetResultToCString(&ctxt, "not supported");
    out = ZRRetain(kZREmptyString);
}

void ZRMultimediaEvalRecordLoudness(ZRExecContext& ctxt, int32_t& out)
{
    ZRExecContextSetResultToCString(&ctxt, "not supported");
    out = 0;
}

// Gives the rate of the first step whose bound is not below the one asked for, so the table must
// stay in ascending order. 40 is above 38.05 and not above 46.05, which gives 44.1. A rate equal
// to a bound takes that step, 0 and negative rates give 8, and anything above 46.05 gives 48.
double ZRMultimediaNearestRecordRate(double rate)
{
    struct Step {
        double upTo, rate;
    };
    static constexpr Step kSteps[] = {{9.5125, 8},   {11.076, 11.025}, {16.5885, 12}, {22.1525, 22.05},
                                      {27.1275, 24}, {38.05, 32},      {46.05, 44.1}};
    for (const Step& step : kSteps)
        if (rate <= step.upTo)
            return step.rate;
    return 48;
}
