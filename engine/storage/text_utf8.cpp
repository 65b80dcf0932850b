// UTF-8 to and from UTF-16 over raw buffers (see text_utf8.h).
#include "storage/text_utf8.h"

namespace {

// The code point of the well-formed sequence at bytes, and its length in *outLength; false for a
// byte that starts no well-formed sequence.
bool DecodeOne(const uint8_t* bytes, size_t left, uint32_t* outCodePoint, size_t* outLength)
{
    // Reads a byte before looking at left, so a caller must have at least one; both calling loops
    // run while at < count.
    uint8_t lead = bytes[0];
    if (lead < 0x80) {
        *outCodePoint = lead;
        *outLength = 1;
        return true;
    }
    size_t length;
    // smallest is the lowest code point that needs the chosen length, kept to refuse overlong
    // forms below. For E2 82 AC codePoint goes 0x2, 0x82, 0x20AC.
    uint32_t codePoint, smallest;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07u, smallest = 0x10000;
    } else {
        return false;
    }
    // Has to come before the loop, which reads up to bytes[length - 1].
    if (left < length)
        return false;
    for (size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return false;
        codePoint = codePoint << 6 | (bytes[i] & 0x3Fu);
    }
    // C0 80 would decode to 0, below 0x80, and is refused as overlong.
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return false;
    *outCodePoint = codePoint;
    *outLength = length;
    return true;
}

}  // namespace

// Capacity and result count bytes, not units. A null out or zero capacity measures without
// writing.
size_t ZRTextDecodeUTF8(const uint8_t* bytes, size_t count, char16_t* out, size_t capacity)
{
    bool measuring = out == nullptr || capacity == 0;
    size_t written = 0;  // bytes of UTF-16
    for (size_t at = 0; at < count;) {
        uint32_t codePoint;
        size_t length;
        if (!DecodeOne(bytes + at, count - at, &codePoint, &length)) {
            // Dropping a single byte lets decoding resume at the next lead byte; nothing is put
            // out for the dropped one.
            ++at;
            continue;
        }
        size_t need = codePoint > 0xFFFF ? 4 : 2;
        if (!measuring) {
            // Stops before a character that does not fit whole, so a surrogate pair is never
            // split.
            if (written + need > capacity)
                break;
            if (need == 4) {
                // 0xD7C0 is 0xD800 - (0x10000 >> 10), which folds in the 0x10000 offset. U+1F600
                // gives 0xD7C0 + 0x7D = 0xD83D, then 0xDE00.
                out[written / 2] = char16_t(0xD7C0 + (codePoint >> 10));
                out[written / 2 + 1] = char16_t(0xDC00 + (codePoint & 0x3FF));
            } else {
                out[written / 2] = char16_t(codePoint);
            }
        }
        written += need;
        at += length;
    }
    return written;
}

// Empty and pure ASCII input give false: at least one well-formed longer sequence is required, and
// one malformed byte settles the answer.
bool ZRTextLooksLikeUTF8(const uint8_t* bytes, size_t count)
{
    bool beyondASCII = false;
    for (size_t at = 0; at < count;) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        uint32_t codePoint;
        size_t length;
        if (!DecodeOne(bytes + at, count - at, &codePoint, &length))
            return false;
        beyondASCII = true;
        at += length;
    }
    return beyondASCII;
}

// Size is in bytes, and an odd last byte is ignored. Zero capacity alone selects measuring, so out
// must be valid for any other capacity.
size_t ZRTextEncodeUTF8(const char16_t* units, size_t size, uint8_t* out, size_t capacity)
{
    size_t count = size / 2, written = 0;
    for (size_t i = 0; i < count;) {
        uint32_t codePoint = units[i++];
        // i already points past the first unit, so i < count guards the look at the second. An
        // unpaired surrogate is kept and takes the three-byte form.
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[i++] - 0xDC00);
        uint8_t sequence[4];
        size_t length;
        if (codePoint < 0x80) {
            sequence[0] = uint8_t(codePoint);
            length = 1;
        } else if (codePoint < 0x800) {
            sequence[0] = uint8_t(0xC0 | codePoint >> 6);
            sequence[1] = uint8_t(0x80 | (codePoint & 0x3F));
            length = 2;
        } else if (codePoint < 0x10000) {
            sequence[0] = uint8_t(0xE0 | codePoint >> 12);
            sequence[1] = uint8_t(0x80 | (codePoint >> 6 & 0x3F));
            sequence[2] = uint8_t(0x80 | (codePoint & 0x3F));
            length = 3;
        } else {
            sequence[0] = uint8_t(0xF0 | codePoint >> 18);
            sequence[1] = uint8_t(0x80 | (codePoint >> 12 & 0x3F));
            sequence[2] = uint8_t(0x80 | (codePoint >> 6 & 0x3F));
            sequence[3] = uint8_t(0x80 | (codePoint & 0x3F));
            length = 4;
        }
        if (capacity != 0) {
            if (written + length > capacity)
                break;
            for (size_t j = 0; j < length; ++j)
                out[written + j] = sequence[j];
        }
        written += length;
    }
    return written;
}
