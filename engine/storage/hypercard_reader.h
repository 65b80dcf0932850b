// Reading HyperCard stacks into plain records: the three containers (bare data fork, BinHex 4.0,
// MacBinary), the data fork's blocks, the compressed 1-bit pictures and the resource fork's icons,
// cursors and sounds. Nothing here makes engine objects; the stack builder does that from the
// records. The whole file is read into memory first and every length, count and offset it holds is
// checked against the bytes there are: a damaged or lying file fails, it is never read past.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The card size a stack has when its STAK block gives none.
constexpr uint16_t kZRHyperCardDefaultWidth = 512;
constexpr uint16_t kZRHyperCardDefaultHeight = 342;
// The largest picture side read; larger ones fail the import rather than allocate what they claim.
constexpr int32_t kZRHyperCardMaxPictureSide = 4096;

enum ZRHyperCardContainer : uint8_t {
    kZRHyperCardContainerNone = 0,
    kZRHyperCardContainerBare = 1,
    kZRHyperCardContainerBinHex = 2,
    kZRHyperCardContainerMacBinary = 3,
};

struct ZRHyperCardRect {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    bool IsEmpty() const { return bottom <= top || right <= left; }
};

struct ZRHyperCardPart {
    uint16_t id = 0;
    uint8_t type = 0;    // 1 button, 2 field
    uint16_t flags = 0;  // byte +5 high, byte +14 low
    ZRHyperCardRect rect;
    uint8_t style = 0;
    int16_t titleWidth = 0;
    int16_t iconId = 0;
    uint8_t alignment = 0;
    int16_t fontId = 0;
    uint16_t textSize = 0;
    uint16_t textStyle = 0;
    uint16_t textHeight = 0;
    std::string name, script;  // Mac Roman bytes
};

struct ZRHyperCardStyleRun {
    uint16_t offset = 0;
    uint16_t style = 0;
};

struct ZRHyperCardContent {
    int16_t partId = 0;    // in a card: negative for the card's own parts
    uint32_t ownerId = 0;  // the card or background it came from
    std::string text;      // Mac Roman bytes
    std::vector<ZRHyperCardStyleRun> runs;
};

// A CARD or BKGD block.
struct ZRHyperCardObject {
    uint32_t id = 0;
    uint32_t bitmapId = 0;
    uint8_t flags = 0;
    uint32_t backgroundId = 0;  // cards only
    std::vector<ZRHyperCardPart> parts;
    std::vector<ZRHyperCardContent> contents;
    std::string name, script;
};

// A 1-bit picture: rows of rowBytes, a set bit black. Rectangles are already widened to
// 32-pixel columns.
struct ZRHyperCardBitmap {
    uint32_t id = 0;
    ZRHyperCardRect imageRect, maskRect;
    uint32_t rowBytes = 0, maskRowBytes = 0;
    std::vector<uint8_t> image, mask;
    bool hasImage = false, hasMask = false;
};

struct ZRHyperCardIcon {
    int16_t id = 0;
    std::string name;
    uint8_t bits[128] = {};
    int32_t x = 0, y = 0;
};

struct ZRHyperCardCursor {
    int16_t id = 0;
    std::string name;
    uint8_t image[32] = {}, mask[32] = {};
    int16_t hotX = 0, hotY = 0;
    int32_t x = 0, y = 0;
};

struct ZRHyperCardSound {
    int16_t id = 0;
    std::string name;
    uint32_t rate = 0;
    std::vector<uint8_t> samples;  // signed 8-bit
};

struct ZRHyperCardTextStyle {
    int16_t number = 0;
    int16_t fontId = -1;
    uint16_t style = 0;
    uint16_t size = 0;
};

struct ZRHyperCardFont {
    int16_t id = 0;
    std::string name;
};

struct ZRHyperCardPageEntry {
    uint32_t cardId = 0;
    bool marked = false;
};

// What one file holds, ready for the stack builder.
struct ZRHyperCardImporter {
    uint16_t width = kZRHyperCardDefaultWidth, height = kZRHyperCardDefaultHeight;
    std::string fileName;  // as the container names it (MacBinary, BinHex), else empty
    std::string script;
    std::vector<ZRHyperCardTextStyle> styles;
    std::vector<ZRHyperCardFont> fonts;
    uint16_t pageEntrySize = 0;
    bool hasPages = false;
    std::vector<ZRHyperCardPageEntry> cardOrder;
    std::vector<ZRHyperCardObject> backgrounds, cards;
    std::vector<ZRHyperCardBitmap> bitmaps;
    std::vector<ZRHyperCardIcon> icons;
    std::vector<ZRHyperCardCursor> cursors;
    std::vector<ZRHyperCardSound> sounds;
};

// The state one import keeps from block to block: the status lines, the highest id seen, the layout
// (1 or 2), the icon and cursor grid places and the picture decoder's fill pattern.
struct ZRHyperCardImportState {
    std::string status;  // native (Windows-1252) text, lines joined by line feeds
    uint32_t highestId = 0;
    uint8_t layout = 1;
    int32_t iconX = 0, iconY = 0, cursorX = 0, cursorY = 0;
    uint8_t pattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void RaiseId(uint32_t id)
    {
        if (id > highestId)
            highestId = id;
    }
};

// The container the first bytes of a file show (at most 2,048 of them are looked at); none when
// the file is none of the three or not a stack.
ZRHyperCardContainer ZRHyperCardDetect(const uint8_t* bytes, size_t length);

// Reads a whole file's bytes into *out. False (with the reason logged where one is worth telling)
// for a file that is no HyperCard stack, a layout above 2, or any block, part list or resource map
// that runs past its bytes. Throws nothing; memory running out is a failure too.
bool ZRHyperCardReadFile(const uint8_t* bytes, size_t length, ZRHyperCardImportState& state, ZRHyperCardImporter* out);

// Decodes one compressed picture of width x height pixels (width a multiple of 32) from bytes into
// height rows of width/8 bytes; unknown opcodes and overruns are logged and end the decoding with
// the rows made so far kept.
std::vector<uint8_t> ZRHyperCardDecodeBitmap(const uint8_t* bytes, size_t length, uint32_t width, uint32_t height,
                                             ZRHyperCardImportState& state);

// A HyperCard text style word as the engine's text style.
uint16_t ZRHyperCardConvertStyle(uint16_t style);
// Mac Roman text as native text: CR becomes a line feed.
std::string ZRHyperCardConvertText(const std::string& text);
// As ZRHyperCardConvertText, with the script marks the engine writes as two characters spelled out.
std::string ZRHyperCardConvertScript(const std::string& text);
// The engine icon a HyperCard icon id shows (0: none), given whether the file holds an icon of that id.
uint32_t ZRHyperCardMapIconId(int32_t id, bool inFile);
// Reads one "snd " resource into *out; false for anything but one uncompressed sampled sound.
bool ZRHyperCardParseSound(const uint8_t* bytes, size_t length, ZRHyperCardSound* out);
