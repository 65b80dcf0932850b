// Reading sound files: ".snd", AIFF and WAVE headers, and anything else as raw 8-bit samples.
// Every header field and chunk is checked against the bytes there are before it is read.
#include <cmath>
#include <cstring>

#include "media/audio_clip.h"

namespace {

// Works out where the samples lie in a buffer holding a whole sound file, and their format,
// channels, width and rate. ZRAudioClipParseSound picks a parser by the four-byte marks at the
// start; the ".snd" parser reads a fixed header, while the AIFF and WAVE parsers walk chunks from
// byte 12. Nothing is copied: the result is an offset and size into the caller's buffer.
constexpr uint32_t kRawRate = 11000;
// Six 32-bit words; samples can't begin before their end.
constexpr size_t kSndHeader = 24;

uint32_t BigEndian32(const uint8_t* at)
{
    // This and the three readers below check no bounds; the caller must have done so.
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

uint16_t BigEndian16(const uint8_t* at)
{
    return uint16_t(at[0] << 8 | at[1]);
}

uint32_t LittleEndian32(const uint8_t* at)
{
    return uint32_t(at[3]) << 24 | uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | at[0];
}

uint16_t LittleEndian16(const uint8_t* at)
{
    return uint16_t(at[1] << 8 | at[0]);
}

bool Is(const uint8_t* bytes, size_t count, size_t at, const char* magic)
{
    // The length is tested first, so a buffer too short for the mark simply doesn't match.
    return count >= at + 4 && std::memcmp(bytes + at, magic, 4) == 0;
}

// The 80-bit IEEE extended float of an AIFF sample rate.
double Extended80(const uint8_t* at)
{
    // Takes off the bias of 16383, and 63 more because the mantissa is read as a whole number. For
    // 44100 the stored exponent is 16398, giving -48, and 0xAC44 shifted up 48 bits comes back
    // down to 44100.
    const int exponent = ((at[0] & 0x7F) << 8 | at[1]) - 16383 - 63;
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | at[2 + i];
    // Values far beyond any 32-bit rate become 0, as does a zero mantissa.
    if (mantissa == 0 || exponent > 64)
        return 0;
    const double value = std::ldexp(double(mantissa), exponent);
    return (at[0] & 0x80) != 0 ? -value : value;
}

bool ParseSnd(const uint8_t* bytes, size_t count, ZRAudioClipSound* out)
{
    if (count < kSndHeader)
        return false;
    const uint32_t offset = BigEndian32(bytes + 4);
    if (offset < kSndHeader || offset > count)
        return false;
    out->offset = offset;
    // The samples run to the end of the buffer; the header's own length word isn't consulted.
    out->size = uint32_t(count - offset);
    // The rate is kept whole, as for the other kinds; only the clip's 16-bit field clamps it.
    out->rate = BigEndian32(bytes + 16);
    out->channels = int16_t(BigEndian32(bytes + 20) & 0xFFFF);
    switch (BigEndian32(bytes + 12)) {
    case 0:
    case 1:
        out->format = kZRAudioClipFormatMuLaw;
        out->bytesPerSample = 1;
        break;
    case 2:
        out->bytesPerSample = 1;
        break;
    case 3:
        out->bytesPerSample = 2;
        break;
    case 4:
    case 5:
        out->bytesPerSample = 3;
        break;
    default:
        break;
    }
    return true;
}

bool ParseAiff(const uint8_t* bytes, size_t count, ZRAudioClipSound* out)
{
    // Skips the form mark, its length and the type mark, four bytes each.
    size_t at = 12;
    for (;;) {
        if (at + 8 > count)
            return false;
        const uint32_t length = BigEndian32(bytes + at + 4);
        if (Is(bytes, count, at, "COMM")) {
            if (length < 18 || at + 8 + 18 > count)
                return false;
            out->channels = int16_t(BigEndian16(bytes + at + 8));
            // The width is given in bits: 16 gives 2 bytes.
            out->bytesPerSample = int16_t(int16_t(BigEndian16(bytes + at + 14)) / 8);
            const double rate = Extended80(bytes + at + 16);
            // The range is tested before the cast, since converting a double that doesn't fit is
            // undefined; a negative or oversized rate becomes 0.
            out->rate = rate > 0 && rate < 4294967296.0 ? uint32_t(rate) : 0;
        } else if (Is(bytes, count, at, "SSND")) {
            // The offset and block-size words come first.
            if (length < 8 || at + 16 > count || length - 8 > count - at - 16)
                return false;
            out->offset = at + 16;
            out->size = length - 8;
            return true;
        }
        // AIFF chunks are padded to an even length: one of 5 bytes advances by 8 + 5 + 1 = 14.
        at += 8 + size_t(length) + (length & 1);
    }
}

bool ParseWave(const uint8_t* bytes, size_t count, ZRAudioClipSound* out)
{
    size_t at = 12;
    for (;;) {
        if (at + 8 > count)
            return false;
        const uint32_t length = LittleEndian32(bytes + at + 4);
        // The format chunk has to be found first; the second loop looks for "data" only after it.
        if (Is(bytes, count, at, "fmt ")) {
            if (length < 16 || at + 8 + 16 > count)
                return false;
            out->channels = int16_t(LittleEndian16(bytes + at + 10));
            out->rate = LittleEndian32(bytes + at + 12);
            out->bytesPerSample = int16_t(LittleEndian16(bytes + at + 22) / 8);
            at += 8 + size_t(length);
            break;
        }
        at += 8 + size_t(length);
    }
    for (;;) {
        if (at + 8 > count)
            return false;
        const uint32_t length = LittleEndian32(bytes + at + 4);
        if (Is(bytes, count, at, "data")) {
            // Subtracting from count can't wrap, because at + 8 was checked above, whereas adding
            // a huge length might on a 32-bit size_t.
            if (length > count - at - 8)
                return false;
            out->offset = at + 8;
            out->size = length;
            out->format = kZRAudioClipFormatWaveOut;
            return true;
        }
        at += 8 + size_t(length);
    }
}

}  // namespace

bool ZRAudioClipParseSound(const uint8_t* bytes, size_t count, ZRAudioClipSound* out)
{
    *out = ZRAudioClipSound{};
    if (count == 0 || count > UINT32_MAX)
        return false;
    if (Is(bytes, count, 0, ".snd"))
        return ParseSnd(bytes, count, out);
    if (Is(bytes, count, 0, "FORM") || Is(bytes, count, 8, "AIFF"))
        return ParseAiff(bytes, count, out);
    if (Is(bytes, count, 0, "RIFF") && Is(bytes, count, 8, "WAVE"))
        return ParseWave(bytes, count, out);
    // An unknown mark isn't an error: the whole buffer is taken as samples. A file with a known
    // mark but a bad header fails in its parser and never gets here.
    out->size = uint32_t(count);
    out->rate = kRawRate;
    return true;
}
