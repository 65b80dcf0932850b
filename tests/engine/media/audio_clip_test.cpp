// Audio clips as objects: import names and fills a clip, playing converts its samples for the
// output, and the record keeps the sound as imported (mu-law stays mu-law) and reads back equal.
#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "media/audio_clip.h"
#include "media_files.h"
#include "storage/io_handle.h"
#include "storage/stack_file.h"
#include "support/script_harness.h"

namespace {

Bytes MuLawSnd()
{
    Bytes bytes = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0x1F, 0x40, 0, 0, 0, 1};
    for (uint8_t sample : {0xFF, 0x80, 0x00, 0x7F})
        bytes.push_back(sample);
    return bytes;
}

bool Import(ZRAudioClip& clip, const char* path, const Bytes& bytes)
{
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    ZRAutoRef<ZRStringRef> name;
    EXPECT_TRUE(ZRStringCreateWithCString(path, name.Out()));
    const bool done = clip.Import(name.Get(), handle);
    ZRIOHandleRelease(&handle);
    return done;
}

Bytes Saved(ZRAudioClip& clip)
{
    ZRIOHandle* handle = ZRIOHandleCreateMemoryWriter();
    EXPECT_EQ(clip.Save(handle, 0, false, 8100), kZRIOStatusNormal);
    void* buffer = nullptr;
    uint64_t length = 0;
    EXPECT_EQ(ZRIOHandleTakeBufferAndClose(handle, &buffer, &length), kZRIOStatusNormal);
    Bytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    free(buffer);
    return bytes;
}

std::string NameOf(const ZRAudioClip& clip)
{
    return clip.GetName() != nullptr ? ZRStringGetCString(ZRNameGetString(clip.GetName())) : "";
}

}  // namespace

TEST(AudioClipTest, ImportNamesTheClipAfterThePathsLastPart)
{
    ScriptHarness harness;
    ZRAudioClip clip;
    ASSERT_TRUE(Import(clip, "/tmp/sounds/bell.wav", MakeWave(8000, 1, 8, 16)));
    EXPECT_EQ(NameOf(clip), "bell.wav");
    EXPECT_EQ(clip.GetSize(), 16u);
    ZRAudioClip bare;
    ASSERT_TRUE(Import(bare, "chime", Bytes{1, 2, 3}));
    EXPECT_EQ(NameOf(bare), "chime");
    EXPECT_EQ(bare.GetRate(), 11000u);
    ZRAudioClip empty;
    EXPECT_FALSE(Import(empty, "nothing", Bytes{}));
}

TEST(AudioClipTest, AMuLawClipPlaysAsEightBitAndIsSavedAsImported)
{
    ScriptHarness harness;
    ZRAudioClip clip;
    ASSERT_TRUE(Import(clip, "beep.snd", MuLawSnd()));
    const Bytes before = Saved(clip);
    ASSERT_TRUE(clip.Play());
    EXPECT_EQ(clip.GetFormat(), kZRAudioClipFormatWaveOut);
    // 0xFF and 0x7F are the codes of silence; 0x80 and 0x00 the loudest of each sign (32124 and
    // -32124, whose high bytes offset by 128 are 253 and 2).
    EXPECT_EQ(clip.GetSamples(), (std::vector<uint8_t>{128, 253, 2, 128}));
    EXPECT_EQ(ZRAudioClip::GetDeviceLoudness(), 0);
    ZRplayingclip = ZRObjectHandle(&clip);
    ZRAudioClipStopPlaying();
    EXPECT_FALSE(ZRplayingclip.IsValid());
    EXPECT_EQ(Saved(clip), before);
    EXPECT_EQ(clip.GetFormat(), kZRAudioClipFormatMuLaw);
}

TEST(AudioClipTest, SignedSamplesAreConvertedInPlaceForPlaying)
{
    ScriptHarness harness;
    ZRAudioClip eight;
    ASSERT_TRUE(Import(eight, "raw", Bytes{0x00, 0x7F, 0x80}));
    ASSERT_TRUE(eight.Play());
    EXPECT_EQ(eight.GetSamples(), (std::vector<uint8_t>{0x80, 0xFF, 0x00}));
    ZRplayingclip = ZRObjectHandle(&eight);
    ZRAudioClipStopPlaying();
}

TEST(AudioClipTest, TheRecordReadsBackEqual)
{
    ScriptHarness harness;
    ZRAudioClip clip;
    ASSERT_TRUE(Import(clip, "tone.wav", MakeWave(96000, 2, 16, 3)));
    clip.SetPlayLoudness(40);
    Bytes saved = Saved(clip);
    // The next record's tag follows, as in a stack file.
    saved.push_back(kZRObjectRecordObjectPointer);
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(saved.data() + 1, saved.size() - 1);
    ZRAudioClip copy;
    const ZRIOStatus status = copy.Load(handle, 8100);
    ZRIOHandleRelease(&handle);
    ASSERT_EQ(status, kZRIOStatusNormal);
    EXPECT_EQ(copy.GetSamples(), clip.GetSamples());
    EXPECT_EQ(copy.GetChannels(), 2);
    EXPECT_EQ(copy.GetBytesPerSample(), 2);
    EXPECT_EQ(copy.GetPlayLoudness(), 40);
    // The 16-bit field holds the fastest rate it can, not the low bits of 96000.
    EXPECT_EQ(copy.GetRate(), 65535u);
    // A record that claims more samples than it holds fails without reading them.
    Bytes cut = saved;
    cut.resize(saved.size() / 2);
    handle = ZRIOHandleCreateMemoryReader(cut.data() + 1, cut.size() - 1);
    ZRAudioClip broken;
    EXPECT_NE(broken.Load(handle, 8100), kZRIOStatusNormal);
    ZRIOHandleRelease(&handle);
}
