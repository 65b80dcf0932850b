// X pixmaps in their version 3 form: a values line, one line per colour (a key of a few characters
// and visual keys with colour values, of which "c" wins), then one quoted row per pixel row. Counts
// in the header are held to the bytes the stream still has, since each colour and row needs them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "image_loader_private.h"
#include "image_text_lines.h"
#include "objects/color.h"
#include "runtime/ui_context.h"
#include "storage/io_handle.h"

namespace {

// Used both for the loader's line buffer and as the limit given to each line read; the two must
// agree.
constexpr uint32_t kLineSize = 2048;

// Tries a hexadecimal value, then the screen's colour names, then the word "none". Each colour
// found has its alpha set to 0xFF, so the value 0 can stand for transparent without clashing with
// black, and LoadFrames depends on that.
bool ParseColorValue(const char* text, uint32_t length, uint32_t* outColor)
{
    // Only the form with six digits is decoded here: "#FF8000" gives 0xFFFF8000. A wrong digit
    // refuses the value at once, without trying it as a name.
    if (length == 7 && text[0] == '#') {
        uint32_t rgb = 0;
        for (uint32_t i = 1; i < 7; ++i) {
            const int digit = ZRHexDigitValue(text[i]);
            if (digit < 0)
                return false;
            rgb = rgb << 4 | uint32_t(digit);
        }
        *outColor = 0xFF000000 | rgb;
        return true;
    }
    // Without a screen there is no name lookup, so hexadecimal values and "none" are all that can
    // be read.
    if (ZRscreen != nullptr) {
        ZRAutoRef<ZRStringRef> name;
        if (!ZRStringCreateWithNativeChars(text, length, name.Out()))
            return false;
        ZRColor color;
        // The screen's channels have 16 bits; the shifts keep the high byte of each.
        if (ZRscreen->LookupColorName(name.Get(), &color)) {
            *outColor =
                0xFF000000 | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | (color.blue >> 8);
            return true;
        }
    }
    // Setting bit 0x20 folds ASCII capitals to small letters, so "None" and "NONE" match as well.
    // The length test comes first and keeps the four reads inside the text.
    if (length == 4 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'o' && (text[2] | 0x20) == 'n' &&
        (text[3] | 0x20) == 'e') {
        *outColor = 0;
        return true;
    }
    return false;
}

// The position in the table is the preference, from "s" at 0 to "c" at 4, and -1 says the word is
// not a key. Comparing lengths first keeps "g" from matching "g4".
int VisualKeyRank(const char* word, uint32_t length)
{
    static constexpr const char* kKeys[] = {"s", "m", "g4", "g", "c"};
    for (int rank = 0; rank < 5; ++rank)
        if (std::strlen(kKeys[rank]) == length && std::memcmp(kKeys[rank], word, length) == 0)
            return rank;
    return -1;
}

// The text between the first and the last double quote of the line.
bool Quoted(const char* line, const char** outText, uint32_t* outLength)
{
    // Searching from both ends allows a quote character inside the text, where it may be part of a
    // pixel key. A line with a single quote is refused, as both searches find the same one.
    const char* first = std::strchr(line, '"');
    const char* last = std::strrchr(line, '"');
    if (first == nullptr || last == first)
        return false;
    *outText = first + 1;
    *outLength = uint32_t(last - first - 1);
    return true;
}

// Packs the characters into one number, first character highest, so that keys compare as integers:
// "ab" gives 0x6162. The cast to uint8_t stops characters above 0x7F from spreading their sign bit
// over the rest.
uint32_t MakeKey(const char* chars, uint32_t count)
{
    uint32_t key = 0;
    for (uint32_t i = 0; i < count; ++i)
        key = key << 8 | uint8_t(chars[i]);
    return key;
}

class XPMLoader final : public ZRImageLoader {
public:
    explicit XPMLoader(ZRIOHandle* stream) : ZRImageLoader(stream) {}

    ZRImageFileFormat GetFormat() override { return kZRImageFormatXPM; }

protected:
    bool LoadHeader(Header* header) override;
    bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount) override;

private:
    bool ParseColorLine(uint32_t index);

    char m_line[kLineSize];
    uint32_t m_charsPerPixel = 0;
    uint32_t m_colorCount = 0;
    // m_colors and m_keys run in parallel: entry i of both comes from colour line i.
    ZRImageScratch<uint32_t> m_colors;
    ZRImageScratch<uint32_t> m_keys;
};

bool XPMLoader::ParseColorLine(uint32_t index)
{
    const char* text;
    uint32_t length;
    if (!Quoted(m_line, &text, &length) || length < m_charsPerPixel)
        return false;
    // The key is cut off by its length and not by splitting words, because a space is a valid key
    // character.
    m_keys[index] = MakeKey(text, m_charsPerPixel);
    const char* end = text + length;
    const char* at = text + m_charsPerPixel;
    const auto isSeparator = [](char c) { return c == '\t' || c == ' ' || c == '"' || c == ','; };
    // Splits off the next word without copying it; the result points into m_line and lasts until
    // the next line is read. A comma is skipped before a word but does not end one.
    const auto nextWord = [&](const char** outWord, uint32_t* outLength) {
        while (at < end && isSeparator(*at))
            ++at;
        const char* word = at;
        while (at < end && *at != '\t' && *at != ' ' && *at != '"')
            ++at;
        *outWord = word;
        *outLength = uint32_t(at - word);
        return *outLength > 0;
    };
    const char* word;
    uint32_t wordLength;
    bool stored = false;
    int highest = 0;
    bool more = nextWord(&word, &wordLength);
    while (more) {
        const int rank = VisualKeyRank(word, wordLength);
        // This can happen only for the first word after the key: the inner loop below stops either
        // at another visual key or at the end of the text.
        if (rank < 0)
            break;
        const char* valueStart = nullptr;
        const char* valueEnd = nullptr;
        // Words up to the next visual key form one value, so "c light blue m white" yields "light
        // blue". The loop leaves the key it stopped at in word, and the outer loop takes it from
        // there without reading on.
        while ((more = nextWord(&word, &wordLength)) && VisualKeyRank(word, wordLength) < 0) {
            if (valueStart == nullptr)
                valueStart = word;
            valueEnd = word + wordLength;
        }
        if (valueStart == nullptr)
            return false;
        // A better key replaces the colour and a lesser one is passed over: in "c red m white" the
        // "m" has rank 1 against 4 and is ignored. Starting at 0 lets even "s" count when it is
        // alone.
        if (rank >= highest) {
            if (!ParseColorValue(valueStart, uint32_t(valueEnd - valueStart), &m_colors[index]))
                return false;
            highest = rank;
            stored = true;
        }
    }
    return stored;
}

bool XPMLoader::LoadHeader(Header* header)
{
    // The stream may hold another format altogether, so the signature comment is checked first and
    // must close on the same line.
    if (!ZRImageReadTextLine(m_line, kLineSize, Stream()) || std::strncmp(m_line, "/* XPM", 6) != 0 ||
        std::strstr(m_line + 6, " */") == nullptr)
        return false;
    if (!ZRImageReadTextLine(m_line, kLineSize, Stream()) || std::strncmp(m_line, "static char", 11) != 0)
        return false;
    // Skips comments between the declaration and the values line. The inner loop reads on to the
    // line that closes a longer comment, then the outer one fetches the line after it.
    for (;;) {
        if (!ZRImageReadTextLine(m_line, kLineSize, Stream()))
            return false;
        if (std::strncmp(m_line, "/*", 2) != 0)
            break;
        while (std::strstr(m_line, "*/") == nullptr)
            if (!ZRImageReadTextLine(m_line, kLineSize, Stream()))
                return false;
    }
    int width, height, colors, charsPerPixel;
    // sscanf counts converted numbers only, so what follows the fourth one, such as a hot spot, is
    // neither needed nor checked.
    if (std::sscanf(m_line, "\"%d %d %d %d\",", &width, &height, &colors, &charsPerPixel) < 4)
        return false;
    // Every colour takes a line and every pixel its characters, so the stream must hold them.
    const uint64_t position = ZRIOTell(Stream()), length = ZRIOGetLength(Stream());
    // Held at 0 when the position is past the end, where the unsigned subtraction would wrap.
    const uint64_t remaining = length > position ? length - position : 0;
    // The signs are tested before the casts. Limiting the colour count by the remaining bytes
    // comes before the allocations, so a tiny file cannot demand huge tables.
    if (width <= 0 || height <= 0 || colors <= 0 || charsPerPixel <= 0 || uint64_t(colors) > remaining ||
        uint64_t(width) * uint64_t(height) > kZRImageMaxPixels)
        return false;
    m_charsPerPixel = uint32_t(charsPerPixel);
    m_colorCount = uint32_t(colors);
    if (!m_colors.Allocate(m_colorCount) || !m_keys.Allocate(m_colorCount))
        return false;
    // The colours are read as part of the header, which leaves the stream at the first pixel row
    // for LoadFrames. One comment line is tolerated before each colour.
    for (uint32_t i = 0; i < m_colorCount; ++i) {
        if (!ZRImageReadTextLine(m_line, kLineSize, Stream()))
            return false;
        if (std::strncmp(m_line, "/*", 2) == 0 && !ZRImageReadTextLine(m_line, kLineSize, Stream()))
            return false;
        if (!ParseColorLine(i))
            return false;
    }
    header->width = uint32_t(width);
    header->height = uint32_t(height);
    return true;
}

bool XPMLoader::LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount)
{
    // Keys sorted once, each with the first entry that has it, for a binary search per pixel.
    ZRImageScratch<std::pair<uint32_t, uint32_t>> sorted;
    if (!sorted.Allocate(m_colorCount))
        return false;
    for (uint32_t i = 0; i < m_colorCount; ++i)
        sorted[i] = {m_keys[i], i};
    // Pairs order by key and then by index, so of two lines with the same key the earlier comes
    // first and is the one found.
    std::sort(sorted.Get(), sorted.Get() + m_colorCount);
    ZRImageBitmap* bitmap;
    if (!ZRImageBitmapCreate(Width(), Height(), &bitmap))
        return false;
    // Starts without a mask; the pixel loop turns it on at the first transparent pixel.
    bitmap->hasMask = false;
    bitmap->hasAlpha = false;
    bool ok = true;
    for (uint32_t y = 0; ok && y < Height(); ++y) {
        do
            ok = ZRImageReadTextLine(m_line, kLineSize, Stream());
        while (ok && std::strncmp(m_line, "/*", 2) == 0);
        const char* text;
        uint32_t length;
        // Dividing the length avoids a product that could overflow: 10 characters at 2 per pixel
        // hold 5 pixels. A longer row is accepted and its tail ignored. LoadHeader has ruled out a
        // zero divisor.
        if (!ok || !(ok = Quoted(m_line, &text, &length) && length / m_charsPerPixel >= Width()))
            break;
        uint32_t* out = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < Width(); ++x) {
            const uint32_t key = MakeKey(text + size_t(x) * m_charsPerPixel, m_charsPerPixel);
            // Searching for the pair (key, 0) lands on the lowest index stored for the key. If
            // keys 2 and 5 are equal, entry 2 is found.
            const auto* found = std::lower_bound(sorted.Get(), sorted.Get() + m_colorCount,
                                                 std::pair<uint32_t, uint32_t>(key, 0));
            // A key missing from the table reads as opaque black and does not fail the image.
            const uint32_t color =
                found != sorted.Get() + m_colorCount && found->first == key ? m_colors[found->second] : 0xFF000000;
            out[x] = color;
            if (color == 0)
                bitmap->hasMask = true;
        }
    }
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    // A missing or short row refuses the whole image, and the half-filled bitmap is freed here
    // because no frame owns it yet.
    if (!ok || !ZRImageFrameArrayAppend(&frames, &count, bitmap, 0)) {
        ZRImageBitmapFree(bitmap);
        return false;
    }
    *outFrames = frames;
    *outCount = count;
    return true;
}

}  // namespace

bool ZRXPMImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader)
{
    return ZRImageLoaderMake<XPMLoader>(stream, outLoader);
}
