// Writers of small synthetic HyperCard stacks for the import tests: data-fork blocks, part and
// content records, a resource fork, and the three containers around them. Numbers are big-endian.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hypercard_test {

using Bytes = std::vector<uint8_t>;

// Writes the high byte first and grows the buffer with zeros when the value would pass its end, so
// a write at the current size appends. A write further in overwrites in place.
inline void Put16(Bytes& b, size_t at, uint16_t v)
{
    if (b.size() < at + 2)
        b.resize(at + 2, 0);
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

inline void Put32(Bytes& b, size_t at, uint32_t v)
{
    // The high half goes first: 0x00010002 at 0 gives 00 01 00 02.
    Put16(b, at, uint16_t(v >> 16));
    Put16(b, at + 2, uint16_t(v));
}

inline void Append16(Bytes& b, uint16_t v)
{
    Put16(b, b.size(), v);
}

inline void Append32(Bytes& b, uint32_t v)
{
    Put32(b, b.size(), v);
}

inline void AppendText(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

// A block: size, type, id, then the body from offset 12 (the body is placed at its offset).
inline Bytes Block(const char* type, uint32_t id, Bytes body)
{
    // The body must leave its first 12 bytes free, since the header is written over them. An empty
    // body becomes a block of just the header, with 12 as its size.
    if (body.size() < 12)
        body.resize(12, 0);
    std::memcpy(body.data() + 4, type, 4);
    Put32(body, 8, id);
    Put32(body, 0, uint32_t(body.size()));
    return body;
}

inline Bytes Stak(uint8_t layout, uint16_t width, uint16_t height, const std::string& script)
{
    // The fixed part is exactly 1536 bytes, so the appended script starts at offset 1536.
    Bytes b(1536, 0);
    b[108] = layout;
    Put16(b, 440, height);
    Put16(b, 442, width);
    AppendText(b, script);
    return Block("STAK", 1, b);
}

struct Part {
    uint16_t id = 1;
    uint8_t type = 1;
    uint8_t flagsHigh = 0, flagsLow = 0;
    // The default rectangle is 100 wide and 30 high.
    int16_t top = 10, left = 20, bottom = 40, right = 120;
    uint8_t style = 0;
    int16_t titleWidth = 0, iconId = 0;
    uint8_t alignment = 0;
    int16_t fontId = 0;
    uint16_t textSize = 12, textStyle = 0, textHeight = 16;
    std::string name, script;
};

inline Bytes PartRecord(const Part& p)
{
    Bytes b(30, 0);
    Put16(b, 2, p.id);
    b[4] = p.type;
    b[5] = p.flagsHigh;
    Put16(b, 6, uint16_t(p.top));
    Put16(b, 8, uint16_t(p.left));
    Put16(b, 10, uint16_t(p.bottom));
    Put16(b, 12, uint16_t(p.right));
    b[14] = p.flagsLow;
    b[15] = p.style;
    Put16(b, 16, uint16_t(p.titleWidth));
    Put16(b, 18, uint16_t(p.iconId));
    b[21] = p.alignment;
    Put16(b, 22, uint16_t(p.fontId));
    Put16(b, 24, p.textSize);
    Put16(b, 26, p.textStyle);
    Put16(b, 28, p.textHeight);
    AppendText(b, p.name);
    AppendText(b, p.script);
    // A name of five letters and an empty script give 30 + 6 + 1 = 37 bytes, padded to 38 so that
    // the next record starts on an even offset. The size is written last because it counts both
    // texts and the padding.
    if (b.size() % 2 != 0)
        b.push_back(0);
    Put16(b, 0, uint16_t(b.size()));
    return b;
}

struct Content {
    // Positive numbers name a part of the background, negative ones a part of the card itself: -3
    // is card part 3.
    int16_t partId = 1;
    std::string text;
    std::vector<std::pair<uint16_t, uint16_t>> runs;  // offset, style number
};

// A layout 2 content record.
inline Bytes ContentRecord(const Content& c)
{
    Bytes body;
    if (c.runs.empty()) {
        body.push_back(0);
    } else {
        // The top bit marks a run table, and the low bits give its length with this word included:
        // two runs give 2 + 8 = 10, stored as 0x800A. Without runs a single zero byte stands in
        // its place.
        Append16(body, uint16_t(0x8000 | (2 + 4 * c.runs.size())));
        for (auto [offset, style] : c.runs) {
            Append16(body, offset);
            Append16(body, style);
        }
    }
    body.insert(body.end(), c.text.begin(), c.text.end());
    Bytes b;
    Append16(b, uint16_t(c.partId));
    // The size leaves out this four-byte head and the padding: a text of two letters without runs
    // gives 3, while the record takes 4 + 3 + 1 = 8 bytes.
    Append16(b, uint16_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2 != 0)
        b.push_back(0);
    return b;
}

struct Object {
    uint32_t id = 0;
    uint32_t bitmapId = 0;
    uint8_t flags = 0;
    uint32_t backgroundId = 0;
    std::vector<Part> parts;
    std::vector<Content> contents;
    std::string name, script;
};

// A layout 2 CARD (card true) or BKGD block.
inline Bytes ObjectBlock(const Object& o, bool card)
{
    // A card has four bytes more than a background, for the background number at 36. That moves
    // both counts and the first part record along by four.
    Bytes b(card ? 54 : 50, 0);
    Put32(b, 16, o.bitmapId);
    b[20] = o.flags;
    if (card)
        Put32(b, 36, o.backgroundId);
    Put16(b, card ? 40 : 36, uint16_t(o.parts.size()));
    Put16(b, card ? 48 : 44, uint16_t(o.contents.size()));
    for (const Part& p : o.parts) {
        Bytes r = PartRecord(p);
        b.insert(b.end(), r.begin(), r.end());
    }
    for (const Content& c : o.contents) {
        Bytes r = ContentRecord(c);
        b.insert(b.end(), r.begin(), r.end());
    }
    AppendText(b, o.name);
    AppendText(b, o.script);
    return Block(card ? "CARD" : "BKGD", o.id, b);
}

// A layout 2 BMAP block: the image rectangle and compressed image, with an optional mask.
inline Bytes BitmapBlock(uint32_t id, const int16_t imageRect[4], const Bytes& image, const int16_t* maskRect = nullptr,
                         const Bytes& mask = {})
{
    // The mask's rectangle and bytes come before the image's, so the image starts at 64 plus the
    // mask's size. With the default arguments the mask's rectangle and size are zero.
    Bytes b(64, 0);
    for (int i = 0; i < 4; ++i) {
        Put16(b, 32 + size_t(i) * 2, uint16_t(maskRect != nullptr ? maskRect[i] : 0));
        Put16(b, 40 + size_t(i) * 2, uint16_t(imageRect[i]));
    }
    Put32(b, 56, uint32_t(mask.size()));
    b.insert(b.end(), mask.begin(), mask.end());
    b.insert(b.end(), image.begin(), image.end());
    return Block("BMAP", id, b);
}

inline Bytes StyleTable(const std::vector<std::array<int16_t, 4>>& styles)  // number, font, style, size
{
    Bytes b(26, 0);
    Put16(b, 18, uint16_t(styles.size()));
    for (const auto& s : styles) {
        Bytes entry(24, 0);
        Put16(entry, 0, uint16_t(s[0]));
        Put16(entry, 10, uint16_t(s[1]));
        Put16(entry, 12, uint16_t(s[2]));
        Put16(entry, 14, uint16_t(s[3]));
        b.insert(b.end(), entry.begin(), entry.end());
    }
    return Block("STBL", 2, b);
}

inline Bytes FontTable(const std::vector<std::pair<int16_t, std::string>>& fonts)
{
    Bytes b(24, 0);
    Put16(b, 18, uint16_t(fonts.size()));
    for (const auto& [id, name] : fonts) {
        Append16(b, uint16_t(id));
        AppendText(b, name);
        // Geneva takes 2 + 7 = 9 bytes and gets one more, so that the next font number sits on an
        // even offset.
        if (b.size() % 2 != 0)
            b.push_back(0);
    }
    return Block("FTBL", 3, b);
}

inline Bytes List(uint16_t entrySize)
{
    Bytes b(32, 0);
    // The length of one page entry. Page takes its own value, so a test can make the two disagree.
    Put16(b, 28, entrySize);
    return Block("LIST", 4, b);
}

inline Bytes Page(const std::vector<std::pair<uint32_t, bool>>& cards, uint16_t entrySize = 8)
{
    Bytes b(24, 0);
    for (auto [id, marked] : cards) {
        // The entry size must be at least 5, since the mark is written to byte 4.
        Bytes entry(entrySize, 0);
        Put32(entry, 0, id);
        entry[4] = marked ? 0x10 : 0;
        b.insert(b.end(), entry.begin(), entry.end());
    }
    // One entry of zeros follows the last card: two cards with entries of 8 bytes give 24 + 16 + 8
    // = 48 bytes.
    b.resize(b.size() + entrySize, 0);
    return Block("PAGE", 5, b);
}

inline Bytes Tail()
{
    return Block("TAIL", 0, {});
}

inline Bytes Join(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Resource {
    // Four characters, blanks included: the map counts eight bytes for each type, four of them for
    // this text.
    std::string type;
    int16_t id;
    std::string name;  // empty: none
    Bytes data;
};

// A resource fork with the resources, grouped by type in order of first appearance.
inline Bytes ResourceFork(const std::vector<Resource>& resources)
{
    std::vector<std::string> types;
    for (const Resource& r : resources)
        if (std::find(types.begin(), types.end(), r.type) == types.end())
            types.push_back(r.type);
    Bytes data, refs, names;
    Bytes typeList;
    // Counts in the map are stored less one, so a single type is stored as 0.
    Append16(typeList, uint16_t(types.size() - 1));
    // Reference offsets count from the start of the type list, where a 2-byte count and 8 bytes
    // for each type come first. With four types the first reference is at 34 and, after one
    // reference of 12 bytes, the next type's is at 46.
    size_t refStart = 2 + types.size() * 8;
    size_t refCount = 0;
    for (const std::string& type : types) {
        size_t count = 0;
        for (const Resource& r : resources)
            if (r.type == type)
                ++count;
        typeList.insert(typeList.end(), type.begin(), type.end());
        Append16(typeList, uint16_t(count - 1));
        Append16(typeList, uint16_t(refStart + refCount * 12));
        for (const Resource& r : resources) {
            if (r.type != type)
                continue;
            Append16(refs, uint16_t(r.id));
            if (r.name.empty()) {
                Append16(refs, 0xFFFF);
            } else {
                Append16(refs, uint16_t(names.size()));
                names.push_back(uint8_t(r.name.size()));
                names.insert(names.end(), r.name.begin(), r.name.end());
            }
            // Points at the 4-byte length in front of the data, counted from the start of the data
            // area, so it must be taken before the two appends to data below.
            Append32(refs, uint32_t(data.size()));
            Append32(refs, 0);
            Append32(data, uint32_t(r.data.size()));
            data.insert(data.end(), r.data.begin(), r.data.end());
        }
        refCount += count;
    }
    Bytes map(28, 0);
    // Offsets of the type list and the name list from the start of the map. One type with one
    // reference puts the names at 28 + 10 + 12 = 50.
    Put16(map, 24, 28);
    Put16(map, 26, uint16_t(28 + typeList.size() + refs.size()));
    map.insert(map.end(), typeList.begin(), typeList.end());
    map.insert(map.end(), refs.begin(), refs.end());
    map.insert(map.end(), names.begin(), names.end());
    Bytes fork(256, 0);
    Put32(fork, 0, 256);
    Put32(fork, 4, uint32_t(256 + data.size()));
    Put32(fork, 8, uint32_t(data.size()));
    Put32(fork, 12, uint32_t(map.size()));
    fork.insert(fork.end(), data.begin(), data.end());
    fork.insert(fork.end(), map.begin(), map.end());
    return fork;
}

inline Bytes MacBinary(const std::string& name, const Bytes& data, const Bytes& resources)
{
    Bytes b(128, 0);
    // The name must fit in 63 bytes, or it would run into the type and creator at 65.
    b[1] = uint8_t(name.size());
    std::memcpy(b.data() + 2, name.data(), name.size());
    std::memcpy(b.data() + 65, "STAKWILD", 8);
    Put32(b, 83, uint32_t(data.size()));
    Put32(b, 87, uint32_t(resources.size()));
    b.insert(b.end(), data.begin(), data.end());
    // The resource fork starts at the next multiple of 128: 130 bytes of data take 256, and an
    // empty data fork puts the resources right at 128.
    b.resize(128 + (data.size() + 127) / 128 * 128, 0);
    b.insert(b.end(), resources.begin(), resources.end());
    b.resize(b.size() + (128 - b.size() % 128) % 128, 0);
    return b;
}

// BinHex 4.0 text of the file, with the run-length coding applied to runs of three or more.
inline Bytes BinHex(const std::string& name, const Bytes& data, const Bytes& resources)
{
    Bytes file;
    file.push_back(uint8_t(name.size()));
    file.insert(file.end(), name.begin(), name.end());
    file.push_back(0);
    file.insert(file.end(), {'S', 'T', 'A', 'K', 'W', 'I', 'L', 'D'});
    Append16(file, 0);
    Append32(file, uint32_t(data.size()));
    Append32(file, uint32_t(resources.size()));
    Append16(file, 0);
    file.insert(file.end(), data.begin(), data.end());
    Append16(file, 0);
    file.insert(file.end(), resources.begin(), resources.end());
    Append16(file, 0);
    Bytes packed;
    for (size_t i = 0; i < file.size();) {
        uint8_t c = file[i];
        size_t run = 1;
        // The count is one byte, so a longer run is cut at 255 and the rest starts a new one.
        while (i + run < file.size() && file[i + run] == c && run < 255)
            ++run;
        packed.push_back(c);
        // 0x90 marks a run, so as a plain byte it is followed by zero.
        if (c == 0x90)
            packed.push_back(0);
        // The count includes the byte already written: five times 0xAA becomes AA 90 05. A pair
        // would only grow, so its bytes go out one at a time.
        if (run >= 3) {
            packed.push_back(0x90);
            packed.push_back(uint8_t(run));
            i += run;
        } else {
            i += 1;
        }
    }
    static const char kAlphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
    std::string text = "(This file must be converted with BinHex 4.0)\r\n:";
    // The opening colon takes the first column, so the first line breaks after 63 more characters.
    uint32_t bits = 0, count = 0, column = 1;
    auto emit = [&](char c) {
        text.push_back(c);
        if (++column == 64) {
            text += "\r\n";
            column = 0;
        }
    };
    for (uint8_t byte : packed) {
        bits = bits << 8 | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            emit(kAlphabet[(bits >> count) & 0x3F]);
        }
    }
    // Two or four bits may be left over; zeros fill them up to six on the right.
    if (count > 0)
        emit(kAlphabet[(bits << (6 - count)) & 0x3F]);
    text += ":\r\n";
    return Bytes(text.begin(), text.end());
}

}  // namespace hypercard_test
