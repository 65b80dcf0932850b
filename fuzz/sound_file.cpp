// Fuzz target over sound files as "import audioClip" reads them: the header of a ".snd", AIFF or
// WAVE file, anything else raw. Where the header is taken, the samples it names must lie inside
// the file, since the import copies them from there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "media/audio_clip.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    ZRAudioClipSound sound;
    if (ZRAudioClipParseSound(bytes, size, &sound) && (sound.offset > size || sound.size > size - sound.offset))
        std::abort();  // samples beyond the file's bytes
    return 0;
}
