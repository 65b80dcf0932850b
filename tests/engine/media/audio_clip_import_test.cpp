// Sound file headers: where the samples lie and how they are read, for each kind of file, and
// the files whose headers or chunks run past their bytes, which fail instead of being read.
#include <gtest/gtest.h>

#include "media/audio_clip.h"
#include "media_files.h"

namespace {

// Builds sound files in memory, the .snd and AIFF ones with big-endian fields and the WAVE ones
// with the shared helper, and hands each to the parser as a pointer and a length. A table compares
// the parsed description with values worked out from the bytes written, and two further tests
// damage single header bytes of a good file.
void PutBE(Bytes& bytes, uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// The header is six 4-byte fields, 24 bytes in all. A larger offset pads it with zeros, while one
// below 24 would cut it short. The samples argument counts bytes, not frames: 8 bytes of 16-bit
// stereo are two frames.
Bytes MakeSnd(uint32_t offset, uint32_t encoding, uint32_t rate, uint32_t channels, size_t samples)
{
    Bytes bytes;
    PutTag(bytes, ".snd");
    PutBE(bytes, offset, 4);
    PutBE(bytes, uint32_t(samples), 4);
    PutBE(bytes, encoding, 4);
    PutBE(bytes, rate, 4);
    PutBE(bytes, channels, 4);
    bytes.resize(offset, 0);
    bytes.insert(bytes.end(), samples, 0x7F);
    return bytes;
}

// An AIFF file of 16-bit mono samples at 22050 Hz.
Bytes MakeAiff(size_t samples, bool withSound)
{
    Bytes bytes;
    PutTag(bytes, "FORM");
    PutBE(bytes, 0, 4);
    PutTag(bytes, "AIFF");
    PutTag(bytes, "COMM");
    // 18 is the length of the chunk's body: 2 for channels, 4 for frames, 2 for bits and 10 for
    // the rate.
    PutBE(bytes, 18, 4);
    PutBE(bytes, 1, 2);                                                   // channels
    PutBE(bytes, uint32_t(samples), 4);                                   // frames
    PutBE(bytes, 16, 2);                                                  // bits
    // AIFF stores the rate as a 10-byte extended float, which PutBE cannot write.
    const uint8_t rate[10] = {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};  // 22050
    bytes.insert(bytes.end(), rate, rate + 10);
    if (withSound) {
        PutTag(bytes, "SSND");
        // The length counts the two 4-byte fields that follow, offset and block size, as well as
        // the samples.
        PutBE(bytes, uint32_t(8 + samples * 2), 4);
        PutBE(bytes, 0, 4);
        PutBE(bytes, 0, 4);
        bytes.insert(bytes.end(), samples * 2, 0x11);
    }
    return bytes;
}

// When parses is false, the fields after it are not compared and stay zero. Offset and size are in
// bytes.
struct ParseCase {
    const char* name;
    Bytes bytes;
    bool parses;
    size_t offset;
    uint32_t size;
    int16_t format;
    int16_t channels;
    int16_t bytesPerSample;
    uint32_t rate;
};

}  // namespace

TEST(AudioClipImportTest, EachKindOfFileGivesItsSamplesAndFormat)
{
    Bytes wave = MakeWave(8000, 2, 16, 10);
    Bytes fast = MakeWave(96000, 1, 8, 4);
    Bytes truncatedData = MakeWave(8000, 1, 8, 10);
    // The data chunk still claims 10 bytes but only 7 are left.
    truncatedData.resize(truncatedData.size() - 3);
    Bytes noData = MakeWave(8000, 1, 8, 0);
    noData.resize(36);  // the "data" chunk's header is gone
    const Bytes raw = {1, 2, 3, 4, 5};
    const Bytes shortRiff = {'R', 'I', 'F', 'F', 0, 0};
    // Offsets follow from the headers. For the AIFF file, 12 bytes of FORM, 26 of COMM, 8 of SSND
    // header and 8 of its fields give 54, and 5 samples of 2 bytes give size 10. Bytes without a
    // known magic are taken as raw signed 8-bit mono at 11000 Hz, while an empty file fails.
    const ParseCase cases[] = {
        {"wave", wave, true, 44, 40, kZRAudioClipFormatWaveOut, 2, 2, 8000},
        // The rate is kept whole, not cut to 16 bits.
        {"wave at 96000 Hz", fast, true, 44, 4, kZRAudioClipFormatWaveOut, 1, 1, 96000},
        {"wave whose data runs past the end", truncatedData, false, 0, 0, 0, 0, 0, 0},
        {"wave without data", noData, false, 0, 0, 0, 0, 0, 0},
        {"snd mu-law", MakeSnd(28, 1, 8000, 1, 6), true, 28, 6, kZRAudioClipFormatMuLaw, 1, 1, 8000},
        {"snd 16-bit", MakeSnd(24, 3, 11025, 2, 8), true, 24, 8, kZRAudioClipFormatSigned, 2, 2, 11025},
        {"snd without samples", MakeSnd(24, 1, 8000, 1, 0), true, 24, 0, kZRAudioClipFormatMuLaw, 1, 1, 8000},
        {"snd at 96000 Hz", MakeSnd(24, 3, 96000, 1, 4), true, 24, 4, kZRAudioClipFormatSigned, 1, 2, 96000},
        {"aiff 16-bit", MakeAiff(5, true), true, 54, 10, kZRAudioClipFormatSigned, 1, 2, 22050},
        {"aiff without sound", MakeAiff(5, false), false, 0, 0, 0, 0, 0, 0},
        {"raw", raw, true, 0, 5, kZRAudioClipFormatSigned, 1, 1, 11000},
        {"too short for its magic", shortRiff, true, 0, 6, kZRAudioClipFormatSigned, 1, 1, 11000},
        {"empty", {}, false, 0, 0, 0, 0, 0, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZRAudioClipSound sound;
        ASSERT_EQ(ZRAudioClipParseSound(c.bytes.data(), c.bytes.size(), &sound), c.parses);
        if (!c.parses)
            continue;
        EXPECT_EQ(sound.offset, c.offset);
        EXPECT_EQ(sound.size, c.size);
        EXPECT_EQ(sound.format, c.format);
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.bytesPerSample, c.bytesPerSample);
        EXPECT_EQ(sound.rate, c.rate);
        EXPECT_LE(sound.offset + sound.size, c.bytes.size());
    }
}

TEST(AudioClipImportTest, ASndOffsetBeyondTheFileFails)
{
    Bytes bytes = MakeSnd(24, 1, 8000, 1, 4);
    // Byte 7 is the lowest byte of the big-endian offset field, so this one write turns 24 into
    // 200.
    bytes[7] = 200;  // offset 200 in a 28-byte file
    ZRAudioClipSound sound;
    EXPECT_FALSE(ZRAudioClipParseSound(bytes.data(), bytes.size(), &sound));
    bytes.resize(20);  // shorter than the header it says it has
    EXPECT_FALSE(ZRAudioClipParseSound(bytes.data(), bytes.size(), &sound));
}

TEST(AudioClipImportTest, AChunkLengthThatWouldWrapFails)
{
    // The length field is at bytes 16 to 19 and the chunk's body starts at 20. In 32 bits, 20 +
    // 0xFFFFFFF0 wraps to 4, which would look like a place inside the file.
    Bytes bytes = MakeWave(8000, 1, 8, 4);
    // The "fmt " chunk claims nearly 4 GiB.
    bytes[16] = 0xF0;
    bytes[17] = bytes[18] = bytes[19] = 0xFF;
    ZRAudioClipSound sound;
    EXPECT_FALSE(ZRAudioClipParseSound(bytes.data(), bytes.size(), &sound));
}
