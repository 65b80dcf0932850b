// The multimedia family of the script library: playing audio clips, video clips, movie files and
// players.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
class ZRObject;
class ZRPlayer;
class ZRStack;
struct ZRPoint;

// The play words' commands.
enum ZRPlayCommand : uint32_t {
    kZRPlayCommandPlay = 0,
    kZRPlayCommandStepBack = 2,
    kZRPlayCommandStepForward = 3,
    kZRPlayCommandPause = 6,
    kZRPlayCommandResume = 8,
    kZRPlayCommandStop = 10,
};

// "mcisendstring": the reply to a multimedia command string. When the system reports an error
// the value is empty and the reply (the error text) goes to the result; otherwise the result is
// cleared.
void ZRMultimediaEvalMciSendString(ZRExecContext& ctxt, ZRStringRef command, ZRStringRef* out);

// "play [audioclip] name [looping]": stops the sound that plays, then plays the stack's clip of
// that name or id (the default stack's when stack is null), or else the sound file of that name
// as a clip that goes when it has played. The result says "error reading audioClip" when the file
// does not read as a sound.
void ZRMultimediaExecPlayAudioClip(ZRExecContext& ctxt, ZRStack* stack, bool byId, ZRStringRef name, bool looping);
// The same without a script: null when the clip plays (or sound cannot play at all), else the text
// of the failure.
const char* ZRMultimediaStartAudioClip(ZRStack* stack, bool byId, ZRStringRef name, bool looping);
// "play stop": the sound that plays stops (its card still hears "playStopped").
void ZRMultimediaExecPlayStop(ZRExecContext& ctxt);
// "play videoclip name" and "play name": a player found by name or id plays; otherwise the stack's
// video clip of that name, or the movie file of that name, plays in a temporary player of the
// current card, which goes when its movie stops.
void ZRMultimediaExecPlayVideoClip(ZRExecContext& ctxt, ZRStack* stack, bool byId, ZRStringRef name, bool looping,
                                   const ZRPoint* at, bool openOnly);
// "play [pause | resume | stop | step forward | step back] [videoclip] name", and without a name
// the first player of the engine's list; command 0 play, 2 step back, 3 step forward, 6 pause,
// 8 resume, 10 stop.
void ZRMultimediaExecPlayerOperation(ZRExecContext& ctxt, bool byId, ZRStringRef name, uint32_t command);
// The same with "[card | background] player name": the player of the stack's current card (the
// default stack's when stack is null), or of its background, by number, name or id; failing
// that, the player of the engine's list with that name or alternate id. An id that is not a whole
// number is error 391.
void ZRMultimediaExecPlayPlayerOfCard(ZRExecContext& ctxt, ZRStack* stack, bool background, bool byId,
                                      ZRStringRef name, uint32_t command);
// "start player": the player opens its movie and plays.
void ZRMultimediaExecStartPlayer(ZRExecContext& ctxt, ZRPlayer* player);
// "stop playing" alone: the sound that plays stops. With an object ("stop playing player 1",
// "stop player 1"): a temporary player closes and another pauses; any other object stops the sound.
void ZRMultimediaExecStopPlaying(ZRExecContext& ctxt);
void ZRMultimediaExecStopPlayingObject(ZRExecContext& ctxt, ZRObject* object);
// "the sound": the name of the clip that plays (polled first), or "done".
void ZRMultimediaEvalSound(ZRExecContext& ctxt, ZRStringRef& out);
// "the movie": the names of the temporary players, one a line, or "done"; due messages are
// delivered first, so that movies that ended are gone.
void ZRMultimediaEvalMovie(ZRExecContext& ctxt, ZRStringRef& out);
// "qtversion": the players' media framework version, which is always "0.0"; "qteffects": empty,
// as there are no framework effects.
void ZRMultimediaEvalQTVersion(ZRExecContext& ctxt, ZRStringRef& out);
void ZRMultimediaEvalQTEffects(ZRExecContext& ctxt, ZRStringRef& out);

// Recording: no sound can be recorded here. "record sound file path" checks the recording
// permission (error 685 when denied) and resolves the path, then answers "not supported" in the
// result; pausing, resuming and stopping have nothing to act on.
void ZRMultimediaExecRecordSound(ZRExecContext& ctxt, ZRStringRef path);
void ZRMultimediaExecPauseRecording(ZRExecContext& ctxt);
void ZRMultimediaExecResumeRecording(ZRExecContext& ctxt);
void ZRMultimediaExecStopRecording(ZRExecContext& ctxt);
// "recordformats" and "recordcompressiontypes" are empty and "recordloudness" 0, each with "not
// supported" in the result.
void ZRMultimediaEvalRecordFormats(ZRExecContext& ctxt, ZRStringRef& out);
void ZRMultimediaEvalRecordCompressionTypes(ZRExecContext& ctxt, ZRStringRef& out);
void ZRMultimediaEvalRecordLoudness(ZRExecContext& ctxt, int32_t& out);
// "recordrate": the supported rate (kHz) nearest to the one asked for; NaN and anything above
// 46.05 give 48.
double ZRMultimediaNearestRecordRate(double rate);
