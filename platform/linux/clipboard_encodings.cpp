// The byte layouts of path lists, HTML fragments and bitmaps on the clipboard. Decoders read data
// that other programs made: every offset and length is checked against the bytes there are.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "platform/raw_clipboard.h"

namespace {

// The names start after these 20 bytes. The encoder fills in only two fields, the offset of the
// names at byte 0 and the wide-character flag at byte 16; the bytes between stay zero.
constexpr uint32_t kFileListHeaderSize = 20;
constexpr uint32_t kBMPFileHeaderSize = 14;
// The pixel offset of a file made from a DIB with a version-5 header and no colour table.
constexpr uint32_t kDefaultPixelOffset = kBMPFileHeaderSize + 124;

// Built byte by byte, so the address need not be aligned and the host's byte order does not
// matter. The caller must have checked that four bytes are there. Each byte is widened before its
// shift, as shifting a promoted int by 24 could reach the sign bit.
uint32_t ReadLE32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
void WriteLE32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

bool MakeData(const std::vector<uint8_t>& bytes, ZRDataRef* out)
{
    return ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), out);
}

// Where the pixels of a DIB start: after its header, its bit masks (a 40-byte header with bit
// fields) and its colour table. A DIB too short to say gives the version-5 offset.
uint32_t PixelOffsetOf(const uint8_t* dib, uint32_t length)
{
    constexpr uint32_t kInfoHeaderSize = 40;
    constexpr uint32_t kBitFields = 3;
    // Guards the fixed-offset reads below, the last of which ends at byte 35.
    if (length < kInfoHeaderSize)
        return kDefaultPixelOffset;
    const uint32_t headerSize = ReadLE32(dib);
    if (headerSize < kInfoHeaderSize || headerSize > length)
        return kDefaultPixelOffset;
    const uint32_t bitCount = uint32_t(dib[14]) | uint32_t(dib[15]) << 8;
    const uint32_t compression = ReadLE32(dib + 16);
    uint32_t colours = ReadLE32(dib + 32);
    // A count of 0 stands for the full table of the depth: 8 bits give 256 colours, 4 bits give
    // 16. Deeper pixels have no such default, so their 0 stays 0.
    if (colours == 0 && bitCount >= 1 && bitCount <= 8)
        colours = 1u << bitCount;
    if (colours > 256)
        return kDefaultPixelOffset;
    // Summed in 64 bits, since a header size near the 32-bit limit would wrap. A 40-byte header
    // with 8-bit pixels and a count of 0 gives 14 + 40 + 256 * 4 = 1078; with 24-bit pixels it
    // gives 54.
    uint64_t offset = uint64_t(kBMPFileHeaderSize) + headerSize + uint64_t(colours) * 4;
    // Three 4-byte masks follow the 40-byte header in this case, so 32-bit pixels with a count of
    // 0 start at 66.
    if (headerSize == kInfoHeaderSize && compression == kBitFields)
        offset += 12;
    return offset <= UINT32_MAX ? uint32_t(offset) : kDefaultPixelOffset;
}

}  // namespace

// Turns newline-separated paths into zero-terminated UTF-16LE names behind the header. Slashes are
// kept as they are, though the decoder turns backslashes into slashes.
bool ZRRawClipboardEncodeFileList(ZRStringRef paths, ZRDataRef* out)
{
    const uint32_t length = ZRStringGetLength(paths);
    std::vector<uint8_t> bytes;
    try {
        // The two extra units are never written and keep the zeros from resize: one ends the last
        // name, the other ends the list. "a\nb" has 3 units and takes 20 + (3 + 2) * 2 = 30 bytes.
        bytes.resize(kFileListHeaderSize + (uint64_t(length) + 2) * 2);
        std::u16string units(length, u'\0');
        ZRStringGetChars(paths, ZRRange{0, length}, units.data());
        uint8_t* names = bytes.data() + kFileListHeaderSize;
        for (uint32_t i = 0; i < length; ++i) {
            const char16_t unit = units[i] == u'\n' ? u'\0' : units[i];
            names[2 * i] = uint8_t(unit);
            names[2 * i + 1] = uint8_t(unit >> 8);
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    WriteLE32(bytes.data(), kFileListHeaderSize);
    WriteLE32(bytes.data() + 16, 1);
    return MakeData(bytes, out);
}

// Finds the end of the list first, converts that whole run to one string with its zeros inside,
// then splits it at the zeros and joins the names with newlines. Malformed data answers false with
// *out null and raises no error here, unlike running out of memory.
bool ZRRawClipboardDecodeFileList(ZRDataRef data, ZRStringRef* out)
{
    *out = nullptr;
    const uint32_t length = ZRDataGetLength(data);
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    if (length < kFileListHeaderSize)
        return false;
    const uint32_t offset = ReadLE32(bytes);
    const bool wide = ReadLE32(bytes + 16) != 0;
    if (offset > length)
        return false;
    // The names run to the first zero that follows a zero (the list starts as if after one), or
    // to the end of the data when its writer left the last zero out.
    const uint32_t unitSize = wide ? 2 : 1;
    // Rounds down, so an odd last byte of a wide list is ignored and unitAt never reads past the
    // data.
    const uint32_t available = (length - offset) / unitSize;
    auto unitAt = [&](uint32_t i) {
        const uint8_t* at = bytes + offset + i * unitSize;
        return wide ? uint32_t(at[0]) | uint32_t(at[1]) << 8 : uint32_t(at[0]);
    };
    uint32_t count = 0;
    bool afterZero = true;
    // For the units a 0 b 0 0 the count stops at 4, keeping the zero after b but not the one that
    // ends the list. A list that begins with a zero is empty.
    for (; count < available; ++count) {
        const bool zero = unitAt(count) == 0;
        if (zero && afterZero)
            break;
        afterZero = zero;
    }
    ZRAutoRef<ZRStringRef> names;
    if (!ZRStringCreateWithBytes(bytes + offset, size_t(count) * unitSize,
                                 wide ? kZRStringEncodingUTF16LE : kZRStringEncodingNative, false, names.Out()))
        return false;
    const uint32_t nameLength = ZRStringGetLength(names.Get());
    std::u16string units;
    std::u16string list;
    try {
        units.resize(nameLength);
        ZRStringGetChars(names.Get(), ZRRange{0, nameLength}, units.data());
        size_t start = 0;
        // Runs one step past the last unit so that a final name without its zero is still taken.
        // Empty pieces are skipped, so no stray newline appears.
        for (size_t i = 0; i <= units.size(); ++i) {
            if (i < units.size() && units[i] != u'\0')
                continue;
            if (i > start) {
                if (!list.empty())
                    list += u'\n';
                for (size_t j = start; j < i; ++j)
                    list += units[j] == u'\\' ? u'/' : units[j];
            }
            start = i + 1;
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return ZRStringCreateWithChars(list.data(), uint32_t(list.size()), out);
}

bool ZRRawClipboardEncodeHTMLFragment(ZRDataRef fragment, ZRDataRef* out)
{
    static constexpr char kOpen[] = "<html><body><!--StartFragment -->";
    static constexpr char kClose[] = "<!--EndFragment --></body></html>";
    // The exact length of the text printed below. It stays constant because each number is padded
    // to ten digits, enough for any 32-bit value; changing the header's wording means changing
    // this too.
    constexpr uint32_t kHeaderSize = 105;
    constexpr uint32_t kFragmentStart = kHeaderSize + sizeof kOpen - 1;
    const uint32_t n = ZRDataGetLength(fragment);
    // The offsets count from the first byte of the header. A 5-byte fragment starts at 138 and
    // ends at 143, and the total is 138 + 5 + 33 = 176.
    const uint64_t total = uint64_t(kFragmentStart) + n + sizeof kClose - 1;
    if (total > UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    char header[kHeaderSize + 1];
    std::snprintf(header, sizeof header,
                  "Version:0.9\r\nStartHTML:%010u\r\nEndHTML:%010u\r\nStartFragment:%010u\r\nEndFragment:%010u\r\n",
                  kHeaderSize, unsigned(total), kFragmentStart, unsigned(kFragmentStart + n));
    std::vector<uint8_t> bytes;
    try {
        bytes.reserve(size_t(total));
        bytes.insert(bytes.end(), header, header + kHeaderSize);
        bytes.insert(bytes.end(), kOpen, kOpen + sizeof kOpen - 1);
        const uint8_t* body = ZRDataGetBytePtr(fragment);
        bytes.insert(bytes.end(), body, body + n);
        bytes.insert(bytes.end(), kClose, kClose + sizeof kClose - 1);
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return MakeData(bytes, out);
}

// Answers the bytes from StartHTML to EndHTML, so the surrounding document and the fragment
// comments come along; the fragment's own offsets are read past without effect.
bool ZRRawClipboardDecodeHTMLFragment(ZRDataRef data, ZRDataRef* out)
{
    const uint32_t length = ZRDataGetLength(data);
    const char* text = reinterpret_cast<const char*>(ZRDataGetBytePtr(data));
    int64_t start = -1;
    int64_t end = -1;
    uint32_t at = 0;
    // Header lines of key ':' value; a line without a ':' (or the document's first '<') ends them.
    while (at < length) {
        uint32_t colon = at;
        while (colon < length && text[colon] != ':' && text[colon] != '\n' && text[colon] != '\r' && text[colon] != '<')
            ++colon;
        if (colon >= length || text[colon] != ':')
            break;
        uint32_t valueEnd = colon + 1;
        while (valueEnd < length && text[valueEnd] != '\r' && text[valueEnd] != '\n')
            ++valueEnd;
        // A value that runs to the end of the data has no line end and is dropped, which also
        // keeps the look at text[valueEnd] below within bounds.
        if (valueEnd >= length)
            break;
        const std::string key(text + at, colon - at);
        const std::string value(text + colon + 1, valueEnd - colon - 1);
        auto number = [&](int64_t* slot) {
            char* stop = nullptr;
            const long long parsed = std::strtoll(value.c_str(), &stop, 10);
            // Accepts a value only when all of it is a number that is not negative; otherwise the
            // slot keeps what it had, at first -1 for absent. Base 10 is explicit, so the padded
            // 0000000105 reads as 105.
            if (!value.empty() && stop != nullptr && *stop == '\0' && parsed >= 0)
                *slot = parsed;
        };
        if (strcasecmp(key.c_str(), "starthtml") == 0)
            number(&start);
        else if (strcasecmp(key.c_str(), "endhtml") == 0)
            number(&end);
        at = valueEnd + 1;
        if (text[valueEnd] == '\r' && at < length && text[at] == '\n')
            ++at;
    }
    // Without both offsets the result is empty data rather than a failure.
    if (start < 0 || end < 0)
        return ZRDataCreateWithBytes(nullptr, 0, out);
    // The end is cut to the data first and the start to that end, so the subtraction cannot wrap.
    // With 100 bytes, offsets 120 and 200 both become 100 and give an empty result.
    const uint32_t stop = uint32_t(std::min<int64_t>(end, length));
    const uint32_t from = uint32_t(std::min<int64_t>(start, stop));
    return ZRDataCreateWithBytes(ZRDataGetBytePtr(data) + from, stop - from, out);
}

// The transferred form is the file without its 14-byte file header, which
// ZRRawClipboardDecodeTransferredBMP builds anew. Input shorter than that header gives empty data.
bool ZRRawClipboardEncodeBMPForTransfer(ZRDataRef bmp, ZRDataRef* out)
{
    const uint32_t length = ZRDataGetLength(bmp);
    if (length < kBMPFileHeaderSize)
        return ZRDataCreateWithBytes(nullptr, 0, out);
    return ZRDataCreateWithBytes(ZRDataGetBytePtr(bmp) + kBMPFileHeaderSize, length - kBMPFileHeaderSize, out);
}

bool ZRRawClipboardDecodeTransferredBMP(ZRDataRef dib, ZRDataRef* out)
{
    const uint32_t length = ZRDataGetLength(dib);
    if (length > UINT32_MAX - kBMPFileHeaderSize)
        return ZRErrorThrowOutOfMemory();
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(length) + kBMPFileHeaderSize);
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    const uint8_t* source = ZRDataGetBytePtr(dib);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The length check at the top keeps this sum within 32 bits. Bytes 6 to 9 are left zero by
    // resize.
    WriteLE32(&bytes[2], length + kBMPFileHeaderSize);
    WriteLE32(&bytes[10], PixelOffsetOf(source, length));
    if (length != 0)
        std::memcpy(&bytes[kBMPFileHeaderSize], source, length);
    return MakeData(bytes, out);
}
