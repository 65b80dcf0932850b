// Audio clips: sounds stored in a stack as raw samples with their format, imported from ".snd",
// AIFF, WAVE or raw files, kept in stack files (tag 20) and played one at a time through the media
// layer. A clip that stops tells the card of the stack that was the default stack when it started
// ("playStopped" with the clip's name).
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "objects/object.h"
#include "objects/object_handle.h"

struct ZRIOHandle;
class ZRAudioOutput;

enum ZRAudioClipFormat : int16_t {
    kZRAudioClipFormatSigned = 0,   // signed 8-bit, big-endian 16-bit
    kZRAudioClipFormatMuLaw = 1,    // G.711 mu-law bytes
    kZRAudioClipFormatWaveOut = 2,  // unsigned 8-bit, little-endian signed 16-bit
};

// Object flags of a clip: the play loudness is not 100; the destination is "external".
constexpr uint32_t kZRAudioClipFlagLoudness = 0x4000;
constexpr uint32_t kZRAudioClipFlagExternal = 0x8000;

// A sound as a file holds it: where its samples lie in the file's bytes and how to read them.
struct ZRAudioClipSound {
    size_t offset = 0;
    uint32_t size = 0;
    int16_t format = kZRAudioClipFormatSigned;
    int16_t channels = 1;
    int16_t bytesPerSample = 1;
    // Kept whole here; only the 16-bit field of the stack file narrows it.
    uint32_t rate = 8000;
};

// Reads a sound file's header. False for an empty file, a WAVE file without "fmt " or "data",
// an AIFF file without "SSND", or a header or chunk that runs past the bytes. A file too short to
// carry the magic it is tested for is taken as raw samples.
bool ZRAudioClipParseSound(const uint8_t* bytes, size_t count, ZRAudioClipSound* out);

class ZRAudioClip : public ZRObject {
public:
    ZRAudioClip();
    ZRAudioClip(const ZRAudioClip& source);
    ~ZRAudioClip() override;

    ZRObjectType GetType() const override { return kZRObjectTypeAudioClip; }
    const char* GetTypeName() const override { return "audioclip"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    const ZRPropertyTable* GetPropertyTable() const override;
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;
    // "internal": polls the sound every 250 ms until it ends.
    void Timer(ZRNameRef message, const ZRMessageParameters* parameters) override;
    bool Delete(bool enforceCantDelete) override;
    void Paste() override;

    // Reads the whole file into the clip and names it after the path's last part.
    bool Import(ZRStringRef path, ZRIOHandle* file);
    void SetDisposable() { m_disposable = true; }
    bool Play();
    // True while playing; false once finished (then stopped) or when it did not start.
    bool Poll();
    void Stop();
    // After the last poll or a stop: forgets the clip, tells the card that was noted, and lets a
    // clip made to play a file go.
    void Finish();

    uint32_t GetSize() const { return uint32_t(m_samples.size()); }
    const std::vector<uint8_t>& GetSamples() const { return m_samples; }
    int16_t GetFormat() const { return m_format; }
    int16_t GetChannels() const { return m_channels; }
    int16_t GetBytesPerSample() const { return m_bytesPerSample; }
    uint32_t GetRate() const { return m_rate; }
    uint16_t GetPlayLoudness() const { return m_loudness; }
    void SetPlayLoudness(uint32_t loudness);
    void SetText(const uint8_t* bytes, size_t count);

    // The device's loudness: 0 while a clip plays, else the last one set (100 at first).
    static uint16_t GetDeviceLoudness();
    static void SetDeviceLoudness(uint16_t loudness);

private:
    // Makes the samples what the output takes; mu-law keeps the imported sound for saving.
    void ConvertForPlaying();
    void RestoreUnconverted();

    std::vector<uint8_t> m_samples;
    int16_t m_format = kZRAudioClipFormatSigned;
    int16_t m_channels = 1;
    int16_t m_bytesPerSample = 1;
    uint32_t m_rate = 8000;
    bool m_hasUnconverted = false;
    std::vector<uint8_t> m_unconverted;
    int16_t m_unconvertedFormat = kZRAudioClipFormatSigned;
    bool m_disposable = false;
    uint16_t m_loudness = 100;
};

// The clip that plays (null when none; the object resolvers' "the sound" reads it), the stack
// whose card hears "playStopped", whether the next clip started loops, and whether sound can play
// at all.
extern ZRObjectHandle ZRplayingclip;
extern ZRObjectHandle ZRaudionotifystack;
extern bool ZRaudiolooping;
bool ZRAudioAvailable();

// The template audio clip ("the templateAudioClip"): it keeps the engine's play loudness and play
// destination. Made at engine open (false when memory runs out, out-of-memory pending), made
// anew by "reset templateAudioClip", destroyed at engine close; null outside a run.
extern ZRAudioClip* ZRtemplateaudioclip;
bool ZRAudioClipTemplateCreate();
void ZRAudioClipTemplateRelease();

// Polls the playing clip, finishing it when it has ended; stops and finishes it.
void ZRAudioClipPollPlaying();
void ZRAudioClipStopPlaying();
