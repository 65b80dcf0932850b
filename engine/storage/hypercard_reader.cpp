// Reading HyperCard stacks into plain records. All numbers in the file are big-endian. Reads go
// through a bounded view: a field outside its block reads as failure, so a damaged block stops the
// import instead of reaching past the data. The picture decoder writes through one bounded cursor.
#include "hypercard_reader.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "storage/text_encoding.h"

namespace {

// How far into a file the search for the BinHex marker goes. ZRHyperCardDetect and OpenBinHex
// share the limit, so a marker found by the first is also found by the second.
constexpr size_t kSniffLength = 2048;
constexpr size_t kMacBinaryHeader = 128;

// Compares four bytes without a range check, so callers first make sure that four bytes exist at
// the pointer.
bool IsType(const uint8_t* bytes, const char* type)
{
    return std::memcmp(bytes, type, 4) == 0;
}

// A bounded view of bytes; every read checks its range.
class View {
public:
    View() = default;
    View(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_length(length) {}

    size_t Length() const { return m_length; }
    const uint8_t* Bytes() const { return m_bytes; }
    // The count is compared with what is left after offset rather than adding offset and count, so
    // huge values from a damaged file cannot wrap around and pass.
    bool Has(size_t offset, size_t count) const { return offset <= m_length && count <= m_length - offset; }
    bool U8(size_t offset, uint8_t* out) const
    {
        if (!Has(offset, 1))
            return false;
        *out = m_bytes[offset];
        return true;
    }
    bool U16(size_t offset, uint16_t* out) const
    {
        if (!Has(offset, 2))
            return false;
        *out = uint16_t(m_bytes[offset] << 8 | m_bytes[offset + 1]);
        return true;
    }
    bool S16(size_t offset, int16_t* out) const
    {
        uint16_t value;
        if (!U16(offset, &value))
            return false;
        *out = int16_t(value);
        return true;
    }
    bool U32(size_t offset, uint32_t* out) const
    {
        if (!Has(offset, 4))
            return false;
        *out = uint32_t(m_bytes[offset]) << 24 | uint32_t(m_bytes[offset + 1]) << 16 |
               uint32_t(m_bytes[offset + 2]) << 8 | m_bytes[offset + 3];
        return true;
    }
    // The NUL-terminated text at offset (to the end of the view when no NUL comes), and the offset
    // just after its NUL in *next.
    bool Text(size_t offset, std::string* out, size_t* next) const
    {
        // An offset equal to the length is accepted and gives an empty text, which lets a record
        // end right where its text would start. *next then equals the length too.
        if (offset > m_length)
            return false;
        const uint8_t* start = m_bytes + offset;
        const void* nul = std::memchr(start, 0, m_length - offset);
        size_t count = nul != nullptr ? size_t(static_cast<const uint8_t*>(nul) - start) : m_length - offset;
        out->assign(reinterpret_cast<const char*>(start), count);
        *next = offset + count + (nul != nullptr ? 1 : 0);
        return true;
    }
    // Makes no range check of its own. Callers prove the range with Has first, since the new view
    // takes the given count as its own limit.
    View Sub(size_t offset, size_t count) const { return View(m_bytes + offset, count); }

private:
    const uint8_t* m_bytes = nullptr;
    size_t m_length = 0;
};

// Reads eight bytes in the order top, left, bottom, right. *out is assigned after all four reads
// succeed, so a failure leaves it unchanged.
bool ReadRect(const View& view, size_t offset, ZRHyperCardRect* out)
{
    int16_t top, left, bottom, right;
    if (!view.S16(offset, &top) || !view.S16(offset + 2, &left) || !view.S16(offset + 4, &bottom) ||
        !view.S16(offset + 6, &right))
        return false;
    *out = ZRHyperCardRect{top, left, bottom, right};
    return true;
}

// --- Containers

struct Forks {
    View data, resources;
    std::string name;
    std::vector<uint8_t> decoded;  // BinHex only: the decoded file the views point into
};

constexpr char kBinHexAlphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";

// Decodes the BinHex text from just after its opening ':' into out (run-length coding undone).
bool DecodeBinHex(const uint8_t* bytes, size_t length, size_t start, std::vector<uint8_t>* out)
{
    int8_t values[256];
    // Characters outside the alphabet keep -1, so one of them fails the decoding, while line
    // breaks, blanks and tabs are skipped before the lookup.
    std::memset(values, -1, sizeof values);
    for (int8_t i = 0; kBinHexAlphabet[i] != 0; ++i)
        values[uint8_t(kBinHexAlphabet[i])] = i;
    std::vector<uint8_t> raw;
    raw.reserve((length - start) * 3 / 4 + 3);
    uint32_t bits = 0, count = 0;
    for (size_t i = start; i < length; ++i) {
        uint8_t c = bytes[i];
        if (c == ':')
            break;
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t')
            continue;
        if (values[c] < 0)
            return false;
        // Each character adds six bits, and a byte is taken from the top once eight are waiting:
        // four characters give 24 bits, or three bytes. Older bits shift out of the word
        // harmlessly, because the cast keeps the eight just above count. Fewer than eight bits
        // left at the end are dropped.
        bits = bits << 6 | uint32_t(values[c]);
        count += 6;
        if (count >= 8) {
            count -= 8;
            raw.push_back(uint8_t(bits >> count));
        }
    }
    out->clear();
    out->reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // 0x90 marks a run. The count after it includes the byte already written, so 41 90 05
        // becomes five bytes of 41, four of them inserted here. A count of zero stands for a
        // literal 0x90. A marker with nothing before it adds nothing, and a marker as the last
        // byte ends the loop.
        if (raw[i] != 0x90) {
            out->push_back(raw[i]);
            continue;
        }
        if (++i >= raw.size())
            break;
        uint8_t repeat = raw[i];
        if (repeat == 0) {
            out->push_back(0x90);
        } else if (!out->empty()) {
            // A lying run cannot make more than 254 copies per marker: the growth stays bounded.
            uint8_t last = out->back();
            out->insert(out->end(), size_t(repeat - 1), last);
        }
    }
    return true;
}

// Finds the marker, then the first ':' after it, decodes from there, and cuts the forks out of the
// decoded bytes. The views are made after decoding has finished, because growing the vector would
// move the bytes under them.
bool OpenBinHex(const uint8_t* bytes, size_t length, Forks* forks)
{
    size_t sniff = length < kSniffLength ? length : kSniffLength;
    static const char kMarker[] = "BinHex";
    size_t marker = SIZE_MAX;
    for (size_t i = 0; i + 6 <= sniff; ++i) {
        if (std::memcmp(bytes + i, kMarker, 6) == 0) {
            marker = i;
            break;
        }
    }
    if (marker == SIZE_MAX)
        return false;
    size_t colon = marker + 6;
    while (colon < length && bytes[colon] != ':')
        ++colon;
    if (colon >= length || !DecodeBinHex(bytes, length, colon + 1, &forks->decoded))
        return false;
    View file(forks->decoded.data(), forks->decoded.size());
    uint8_t nameLength;
    if (!file.U8(0, &nameLength))
        return false;
    // The header starts with a length byte, the name and one more byte; the type follows. With a
    // 5-character name, at is 7, the data length is at 17 and the resource length at 21.
    size_t at = 1 + size_t(nameLength) + 1;
    uint32_t dataLength, resourceLength;
    if (!file.Has(at, 20) || !IsType(file.Bytes() + at, "STAK") || !file.U32(at + 10, &dataLength) ||
        !file.U32(at + 14, &resourceLength))
        return false;
    forks->name.assign(reinterpret_cast<const char*>(file.Bytes() + 1), nameLength);
    at += 20;
    if (!file.Has(at, dataLength))
        return false;
    forks->data = file.Sub(at, dataLength);
    // Two checksum bytes lie between the forks. Continuing the example with 100 data bytes, the
    // data starts at 27 and the resources at 27 + 100 + 2 = 129. Without a resource fork this
    // position is not looked at, so a file ending after its data is accepted.
    at += size_t(dataLength) + 2;
    if (resourceLength != 0) {
        if (!file.Has(at, resourceLength))
            return false;
        forks->resources = file.Sub(at, resourceLength);
    }
    return true;
}

// Takes the name, lengths and type from fixed places in the 128-byte header. The views point
// straight into the caller's bytes, and decoded stays empty.
bool OpenMacBinary(const uint8_t* bytes, size_t length, Forks* forks)
{
    View file(bytes, length);
    uint32_t dataLength, resourceLength;
    uint8_t nameLength;
    if (!file.Has(0, kMacBinaryHeader) || !IsType(bytes + 65, "STAK") || !file.U32(83, &dataLength) ||
        !file.U32(87, &resourceLength) || !file.U8(1, &nameLength))
        return false;
    // The name field has room for 63 characters; a larger length byte is cut down instead of
    // failing the import.
    if (nameLength > 63)
        nameLength = 63;
    forks->name.assign(reinterpret_cast<const char*>(bytes + 2), nameLength);
    if (!file.Has(kMacBinaryHeader, dataLength))
        return false;
    forks->data = file.Sub(kMacBinaryHeader, dataLength);
    if (resourceLength != 0) {
        // The data fork is padded to a multiple of 128 before the resources start: 300 data bytes
        // take 384, so the resources begin at 512. The sum is made in 64 bits and compared with
        // length before the cast, so a large data length cannot wrap into a valid offset.
        uint64_t start = kMacBinaryHeader + (uint64_t(dataLength) + 127) / 128 * 128;
        if (start > length || !file.Has(size_t(start), resourceLength))
            return false;
        forks->resources = file.Sub(size_t(start), resourceLength);
    }
    return true;
}

// --- Data-fork blocks

struct BlockContext {
    ZRHyperCardImportState& state;
    ZRHyperCardImporter& out;
    std::vector<View> pages;
};

// Sets the layout that later blocks use to choose their field offsets, so the STAK block has to
// come before them in the fork.
bool ParseStack(const View& block, BlockContext& ctx)
{
    uint8_t layout;
    if (!block.U8(108, &layout))
        return false;
    // Layout bytes 0 and 1 are both treated as layout 1, 2 is layout 2, and anything higher is
    // refused because the offsets used here would not fit it.
    if (layout > 2)
        return false;
    ctx.state.layout = layout == 2 ? 2 : 1;
    uint16_t height = 0, width = 0;
    // The card size is read for layout 2 only and stored when both sides are nonzero; otherwise
    // out keeps the size it already had. Height comes before width in the file.
    if (ctx.state.layout == 2 && block.U16(440, &height) && block.U16(442, &width) && height != 0 && width != 0) {
        ctx.out.width = width;
        ctx.out.height = height;
    }
    size_t next;
    if (block.Length() > 1536)
        block.Text(1536, &ctx.out.script, &next);
    return true;
}

// Style records are 24 bytes each from offset 26, so the second starts at 50. A count that claims
// more records than the block holds fails at the first missing field.
bool ParseStyles(const View& block, BlockContext& ctx)
{
    uint16_t count;
    if (!block.U16(18, &count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = 26 + size_t(i) * 24;
        ZRHyperCardTextStyle style;
        if (!block.S16(at, &style.number) || !block.S16(at + 10, &style.fontId) || !block.U16(at + 12, &style.style) ||
            !block.U16(at + 14, &style.size))
            return false;
        ctx.out.styles.push_back(style);
    }
    return true;
}

bool ParseFonts(const View& block, BlockContext& ctx)
{
    uint16_t count;
    if (!block.U16(18, &count))
        return false;
    size_t at = 24;
    for (uint32_t i = 0; i < count; ++i) {
        ZRHyperCardFont font;
        size_t next;
        if (!block.S16(at, &font.id) || !block.Text(at + 2, &font.name, &next))
            return false;
        // Each record is padded to an even length. For a 6-letter name at offset 24, the id takes
        // 24 and 25, the text 26 to 31 and the NUL 32; next is 33, the record is 9 bytes long, and
        // the following one starts at 34.
        at = next + ((next - at) & 1);
        ctx.out.fonts.push_back(std::move(font));
    }
    return true;
}

// The part records of a CARD or BKGD block from offset on; *end gets the offset after them.
bool ParseParts(const View& block, size_t offset, uint16_t count, std::vector<ZRHyperCardPart>* out, size_t* end)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t size;
        // The fixed fields end at byte 30, so this one check lets the reads below ignore their
        // results. It also makes offset advance by at least 30 each time, which ties the number of
        // parts to the size of the block.
        if (!block.U16(offset, &size) || size < 30 || !block.Has(offset, size))
            return false;
        View record = block.Sub(offset, size);
        ZRHyperCardPart part;
        uint8_t high, low;
        int16_t id;
        record.S16(2, &id);
        part.id = uint16_t(id);
        record.U8(4, &part.type);
        record.U8(5, &high);
        record.U8(14, &low);
        // The flag word is stored in two separate bytes: 0x12 at offset 5 and 0x34 at offset 14
        // give 0x1234.
        part.flags = uint16_t(high << 8 | low);
        ReadRect(record, 6, &part.rect);
        record.U8(15, &part.style);
        record.S16(16, &part.titleWidth);
        record.S16(18, &part.iconId);
        record.U8(21, &part.alignment);
        record.S16(22, &part.fontId);
        record.U16(24, &part.textSize);
        record.U16(26, &part.textStyle);
        record.U16(28, &part.textHeight);
        size_t next;
        record.Text(30, &part.name, &next);
        // The name is followed by the script inside the same record. A record that ends with the
        // name leaves the script empty, and since the view stops at size, neither text can run
        // into the next part.
        if (next < size)
            record.Text(next, &part.script, &next);
        out->push_back(std::move(part));
        offset += size;
    }
    *end = offset;
    return true;
}

// Reads the content entries that follow the parts, in one of two forms chosen by layout, and gives
// each the ownerId passed in. *end is set on success only.
bool ParseContents(const View& block, size_t offset, uint16_t count, uint8_t layout, uint32_t ownerId,
                   std::vector<ZRHyperCardContent>* out, size_t* end)
{
    for (uint32_t i = 0; i < count; ++i) {
        ZRHyperCardContent content;
        content.ownerId = ownerId;
        if (!block.S16(offset, &content.partId))
            return false;
        // Layout 1 entries are a part id and a NUL-terminated text with no padding, so the next
        // entry starts right after the NUL.
        if (layout == 1) {
            size_t next;
            if (!block.Text(offset + 2, &content.text, &next))
                return false;
            offset = next;
        } else {
            uint16_t length;
            if (!block.U16(offset + 2, &length) || !block.Has(offset + 4, length))
                return false;
            View record = block.Sub(offset + 4, length);
            size_t textStart = 1;
            uint8_t first;
            // A set top bit in the first byte means style runs come before the text. The low 15
            // bits give the size of the run table, including its own two bytes: 0x800A is 10
            // bytes, so runs sit at 2 and 6 and the text starts at 10. With the bit clear, one
            // byte is skipped and the text starts at 1.
            if (record.U8(0, &first) && (first & 0x80) != 0) {
                uint16_t runSize;
                if (!record.U16(0, &runSize))
                    return false;
                runSize &= 0x7FFF;
                if (runSize < 2 || runSize > length)
                    return false;
                for (size_t at = 2; at + 4 <= runSize; at += 4) {
                    ZRHyperCardStyleRun run;
                    record.U16(at, &run.offset);
                    record.U16(at + 2, &run.style);
                    content.runs.push_back(run);
                }
                textStart = runSize;
            }
            if (textStart < length)
                content.text.assign(reinterpret_cast<const char*>(record.Bytes() + textStart), length - textStart);
            // Some writers end the text with its NUL inside the length.
            while (!content.text.empty() && content.text.back() == 0)
                content.text.pop_back();
            // The length is rounded up to even: 7 bytes of record take 8, and the next entry is 12
            // bytes on. The pad byte is not range-checked, so offset may end one past the block;
            // the caller compares it with the length before reading on.
            offset += 4 + (size_t(length) + 1) / 2 * 2;
        }
        out->push_back(std::move(content));
    }
    *end = offset;
    return true;
}

// A CARD (card true) or BKGD block; damaged part or content lists fail the import.
bool ParseObject(const View& block, bool card, BlockContext& ctx)
{
    const bool two = ctx.state.layout == 2;
    ZRHyperCardObject object;
    uint16_t partCount, contentCount;
    // In layout 2 the ids, counts and part list of an object sit four bytes further on than in
    // layout 1. A card's counts and parts sit another four bytes on than a background's, since the
    // card also stores the id of its background.
    size_t partsAt = card ? (two ? 54 : 50) : (two ? 50 : 46);
    if (!block.U32(8, &object.id) || !block.U32(two ? 16 : 12, &object.bitmapId) ||
        !block.U8(two ? 20 : 18, &object.flags) || (card && !block.U32(two ? 36 : 32, &object.backgroundId)) ||
        !block.U16(card ? (two ? 40 : 36) : (two ? 36 : 32), &partCount) ||
        !block.U16(card ? (two ? 48 : 44) : (two ? 44 : 40), &contentCount))
        return false;
    size_t at;
    if (!ParseParts(block, partsAt, partCount, &object.parts, &at) ||
        !ParseContents(block, at, contentCount, ctx.state.layout, card ? object.id : 0, &object.contents, &at))
        return false;
    // An unknown part type is logged but does not fail the import, and the part stays in the list.
    for (const ZRHyperCardPart& part : object.parts) {
        if (part.type != 1 && part.type != 2) {
            if (card)
                ctx.state.Log("Error: Unknown object type %x", part.type);
            else
                ctx.state.Log("Error: bad object type %x", part.type);
        }
    }
    size_t next;
    // Name and script take what is left after the two lists. Either may be missing, and its text
    // then stays empty.
    if (at < block.Length()) {
        block.Text(at, &object.name, &next);
        if (next < block.Length())
            block.Text(next, &object.script, &next);
    }
    (card ? ctx.out.cards : ctx.out.backgrounds).push_back(std::move(object));
    return true;
}

// Widens a picture rectangle to whole 32-pixel columns; false when it is empty or too large.
bool Widen(ZRHyperCardRect* rect, uint32_t* rowBytes)
{
    if (rect->IsEmpty())
        return false;
    // Rounds left down to a multiple of 32, also below zero, where plain division would round
    // towards zero. A rectangle from -5 to 3 gets left -32, width 64 and right 32, so a row takes
    // 8 bytes.
    int32_t left = rect->left >= 0 ? rect->left / 32 * 32 : -((-rect->left + 31) / 32 * 32);
    int32_t width = (rect->right - left + 31) / 32 * 32;
    rect->left = left;
    rect->right = left + width;
    *rowBytes = uint32_t(width / 8);
    return true;
}

// The block holds the mask data first and the image data right after it. The mask has a stated
// size, and the image takes the rest of the block. The rectangles stored in the record are the
// widened ones, so they match the decoded rows.
bool ParseBitmap(const View& block, BlockContext& ctx)
{
    const bool two = ctx.state.layout == 2;
    ZRHyperCardBitmap bitmap;
    uint32_t maskSize;
    if (!block.U32(8, &bitmap.id) || !ReadRect(block, two ? 32 : 28, &bitmap.maskRect) ||
        !ReadRect(block, two ? 40 : 36, &bitmap.imageRect) || !block.U32(two ? 56 : 52, &maskSize))
        return false;
    size_t start = two ? 64 : 60;
    if (!block.Has(start, maskSize))
        return false;
    // The sides decide how much memory the decoder reserves, so they are checked before any
    // decoding. Without this, a few damaged bytes could ask for a huge picture.
    for (const ZRHyperCardRect* rect : {&bitmap.maskRect, &bitmap.imageRect}) {
        if (rect->bottom - rect->top > kZRHyperCardMaxPictureSide ||
            rect->right - rect->left > kZRHyperCardMaxPictureSide)
            return false;
    }
    // The mask is decoded before the image, and the order matters: both use the fill pattern kept
    // in the state, so the image can depend on what the mask left there. A mask size of zero means
    // no mask, whatever its rectangle says.
    if (maskSize != 0 && Widen(&bitmap.maskRect, &bitmap.maskRowBytes)) {
        bitmap.mask = ZRHyperCardDecodeBitmap(block.Bytes() + start, maskSize, bitmap.maskRowBytes * 8,
                                              uint32_t(bitmap.maskRect.bottom - bitmap.maskRect.top), ctx.state);
        bitmap.hasMask = true;
    }
    if (Widen(&bitmap.imageRect, &bitmap.rowBytes)) {
        bitmap.image = ZRHyperCardDecodeBitmap(block.Bytes() + start + maskSize, block.Length() - start - maskSize,
                                               bitmap.rowBytes * 8,
                                               uint32_t(bitmap.imageRect.bottom - bitmap.imageRect.top), ctx.state);
        bitmap.hasImage = true;
    }
    ctx.out.bitmaps.push_back(std::move(bitmap));
    return true;
}

// The card order and marks of the PAGE blocks, read once the LIST block has given the entry size.
bool ReadPages(BlockContext& ctx)
{
    for (const View& page : ctx.pages) {
        // An entry needs four bytes of id and one of flags. The check also keeps the loop below
        // moving, as an entry size of zero would stay at offset 24 forever. A stack without PAGE
        // blocks does not get here and needs no LIST block.
        if (ctx.out.pageEntrySize < 5)
            return false;
        for (size_t at = 24; page.Has(at, ctx.out.pageEntrySize); at += ctx.out.pageEntrySize) {
            uint32_t id = 0;
            uint8_t flags = 0;
            page.U32(at, &id);
            page.U8(at + 4, &flags);
            // A zero id ends the entries of this page; the outer loop goes on with the next page.
            if (id == 0)
                break;
            ctx.out.cardOrder.push_back(ZRHyperCardPageEntry{id, (flags & 0x10) != 0});
        }
    }
    ctx.out.hasPages = !ctx.pages.empty();
    return true;
}

// Walks the blocks in file order, each starting with its size, type and id, and hands each known
// type to its parser. A failure stops the walk but leaves the records read so far in ctx.out.
bool ReadDataFork(const View& data, BlockContext& ctx)
{
    size_t at = 0;
    // The fork may end without a TAIL block (an empty data fork has none), but not inside a block.
    while (at < data.Length()) {
        uint32_t size;
        // The 12-byte minimum covers size, type and id, so the type compare and the id read below
        // stay inside the block. It also guarantees that the walk moves forward.
        if (!data.U32(at, &size) || size < 12 || !data.Has(at, size))
            return false;
        View block = data.Sub(at, size);
        const uint8_t* type = block.Bytes() + 4;
        uint32_t id;
        block.U32(8, &id);
        ctx.state.RaiseId(id);
        bool ok = true;
        if (IsType(type, "TAIL"))
            break;
        if (IsType(type, "STAK")) {
            ok = ParseStack(block, ctx);
        } else if (IsType(type, "STBL")) {
            ok = ParseStyles(block, ctx);
        } else if (IsType(type, "FTBL")) {
            ok = ParseFonts(block, ctx);
        } else if (IsType(type, "LIST")) {
            // The entry size is needed to read the PAGE blocks, which may come earlier in the
            // fork. They are therefore just collected here and read by ReadPages after the loop.
            ok = block.U16(ctx.state.layout == 2 ? 28 : 24, &ctx.out.pageEntrySize);
        } else if (IsType(type, "PAGE")) {
            ctx.pages.push_back(block);
        } else if (IsType(type, "BKGD") || IsType(type, "CARD")) {
            ok = ParseObject(block, IsType(type, "CARD"), ctx);
        } else if (IsType(type, "BMAP")) {
            // Bitmaps are decoded as they are met, so the pattern in the state passes from one to
            // the next in file order.
            ok = ParseBitmap(block, ctx);
        } else if (!IsType(type, "MAST") && !IsType(type, "PRST") && !IsType(type, "PRNT") && !IsType(type, "PRFT") &&
                   !IsType(type, "FREE")) {
            uint32_t word;
            block.U32(4, &word);
            ctx.state.Log("Error: unknown section type -> %x", word);
        }
        if (!ok)
            return false;
        at += size;
    }
    return ReadPages(ctx);
}

// --- Resource fork

bool ReadResourceName(const View& map, uint16_t namesAt, int16_t nameOffset, std::string* out)
{
    if (nameOffset == -1)
        return true;
    // The offset is taken as unsigned, so names more than 32767 bytes into the name list can still
    // be reached.
    size_t at = size_t(namesAt) + uint16_t(nameOffset);
    uint8_t length;
    if (!map.U8(at, &length) || !map.Has(at + 1, length))
        return false;
    out->assign(reinterpret_cast<const char*>(map.Bytes() + at + 1), length);
    return true;
}

bool ReadResourceFork(const View& fork, BlockContext& ctx)
{
    uint32_t dataAt, mapAt, dataLength;
    if (!fork.U32(0, &dataAt) || !fork.U32(4, &mapAt) || !fork.U32(8, &dataLength))
        return false;
    // The map is read from the end of the data area. Two 32-bit values are added in 64 bits, so
    // the sum cannot wrap before it is compared with the fork's length.
    uint64_t mapStart = uint64_t(dataAt) + dataLength;
    if (mapStart > fork.Length() || !fork.Has(dataAt, dataLength))
        return false;
    View map = fork.Sub(size_t(mapStart), fork.Length() - size_t(mapStart));
    View data = fork.Sub(dataAt, dataLength);
    uint16_t namesAt, typesLessOne;
    if (!map.U16(26, &namesAt) || !map.U16(28, &typesLessOne))
        return false;
    // Resources never share their bytes: references that claim more than the data area holds
    // would copy the same bytes over and over, so they mark a damaged fork.
    uint64_t claimed = 0;
    uint32_t types = uint32_t(typesLessOne) + 1;
    // The map stores the number of types less one, so 0xFFFF stands for an empty list rather than
    // for 65536 types.
    if (typesLessOne == 0xFFFF)
        types = 0;
    // The reference lists follow the type entries: with two types they start at 30 + 16 = 46. The
    // position is not reset between types, so the 12-byte references are read as one run in the
    // order of the types.
    size_t reference = 30 + size_t(types) * 8;
    for (uint32_t t = 0; t < types; ++t) {
        size_t entry = 30 + size_t(t) * 8;
        uint16_t countLessOne;
        if (!map.Has(entry, 8) || !map.U16(entry + 4, &countLessOne))
            return false;
        char type[5] = {};
        std::memcpy(type, map.Bytes() + entry, 4);
        // The stored count is one less than the real one, hence <=. The counter is 32 bits wide,
        // so the loop also ends when the stored count is 0xFFFF.
        for (uint32_t r = 0; r <= countLessOne; ++r, reference += 12) {
            int16_t id, nameOffset;
            uint32_t offsetWord, length;
            if (!map.S16(reference, &id) || !map.S16(reference + 2, &nameOffset) ||
                !map.U32(reference + 4, &offsetWord))
                return false;
            std::string name;
            if (!ReadResourceName(map, namesAt, nameOffset, &name))
                return false;
            // The low 24 bits are the offset into the data area, and the top byte holds
            // attributes. At that offset stands a four-byte length, followed by the resource's own
            // bytes.
            size_t at = offsetWord & 0xFFFFFF;
            if (!data.U32(at, &length) || !data.Has(at + 4, length))
                return false;
            View bytes = data.Sub(at + 4, length);
            const bool kept = std::memcmp(type, "ICON", 4) == 0 || std::memcmp(type, "CURS", 4) == 0 ||
                              std::memcmp(type, "snd ", 4) == 0;
            // Counts the length word and the bytes of each resource that gets copied. In a data
            // area of 1000 bytes, two references to the same 600-byte icon claim 1208 and fail.
            // Types that are merely logged do not count.
            if (kept && (claimed += 4 + uint64_t(length)) > data.Length())
                return false;
            if (std::memcmp(type, "ICON", 4) == 0) {
                if (bytes.Length() < 128)
                    return false;
                ZRHyperCardIcon icon;
                icon.id = id;
                icon.name = name;
                std::memcpy(icon.bits, bytes.Bytes(), 128);
                icon.x = ctx.state.iconX;
                icon.y = ctx.state.iconY;
                // Icons are given places on a grid 512 wide, 16 to a row, each row 32 lower. The
                // position lives in the state, so it carries on from where it stood.
                if ((ctx.state.iconX += 32) >= 512) {
                    ctx.state.iconX = 0;
                    ctx.state.iconY += 32;
                }
                ctx.out.icons.push_back(std::move(icon));
            } else if (std::memcmp(type, "CURS", 4) == 0) {
                ZRHyperCardCursor cursor;
                // Reading the hot spot first proves that the resource has at least 68 bytes, which
                // covers the two 32-byte copies below. The vertical coordinate is stored first.
                if (!bytes.S16(64, &cursor.hotY) || !bytes.S16(66, &cursor.hotX))
                    return false;
                cursor.id = id;
                cursor.name = name;
                std::memcpy(cursor.image, bytes.Bytes(), 32);
                std::memcpy(cursor.mask, bytes.Bytes() + 32, 32);
                cursor.x = ctx.state.cursorX;
                cursor.y = ctx.state.cursorY;
                if ((ctx.state.cursorX += 16) >= 512) {
                    ctx.state.cursorX = 0;
                    ctx.state.cursorY += 16;
                }
                ctx.out.cursors.push_back(std::move(cursor));
            } else if (std::memcmp(type, "snd ", 4) == 0) {
                ZRHyperCardSound sound;
                ctx.state.RaiseId(uint16_t(id));
                // A sound that cannot be parsed is left out without failing the import, but its id
                // has been passed to RaiseId by then. The id goes in as unsigned, so -1 counts as
                // 65535.
                if (ZRHyperCardParseSound(bytes.Bytes(), bytes.Length(), &sound)) {
                    sound.id = id;
                    sound.name = name;
                    ctx.out.sounds.push_back(std::move(sound));
                }
            } else {
                ctx.state.Log("Not converting %4.4s id %5d \"%s\"", type, id, ZRHyperCardConvertText(name).c_str());
            }
        }
    }
    return true;
}

// --- Picture decoding

struct BitmapTables {
    uint8_t t1[256], t2[256];
    BitmapTables()
    {
        for (uint32_t x = 0; x < 256; ++x) {
            t1[x] = uint8_t(x ^ x >> 1 ^ x >> 2 ^ x >> 3 ^ x >> 4 ^ x >> 5 ^ x >> 6 ^ x >> 7);
            t2[x] = uint8_t(x ^ x >> 2 ^ x >> 4 ^ x >> 6);
        }
    }
};

const BitmapTables kTables;

// Unpacks one picture into a buffer of fixed size. Run reads opcodes, the small writers append
// through Put, and TransformRow undoes the row filter. The buffer starts as zeros, so input that
// ends early leaves the remaining rows blank.
class BitmapDecoder {
public:
    BitmapDecoder(const uint8_t* bytes, size_t length, uint32_t rowBytes, uint32_t height,
                  ZRHyperCardImportState& state)
        : m_in(bytes),
          m_length(length),
          m_rowBytes(rowBytes),
          m_height(height),
          m_state(state),
          m_out(size_t(rowBytes) * height, 0)
    {
    }

    std::vector<uint8_t> Run();

private:
    size_t End() const { return m_out.size(); }
    // The one place that appends to the picture. When the buffer is full it sets m_overrun and
    // refuses the byte, and the writers above it stop at once.
    bool Put(uint8_t byte)
    {
        if (m_pos >= End()) {
            m_overrun = true;
            return false;
        }
        m_out[m_pos++] = byte;
        return true;
    }
    bool Copy(size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            if (m_at >= m_length) {
                m_exhausted = true;
                return false;
            }
            if (!Put(m_in[m_at++]))
                return false;
        }
        return true;
    }
    bool Zeros(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            if (!Put(0))
                return false;
        return true;
    }
    // The byte at offset in the row rows above the current row start, zero above the first row.
    uint8_t Above(size_t rowStart, uint32_t rows, uint32_t offset) const
    {
        // rowStart is the start of the row being built, so the byte returned comes from a row that
        // is already finished. Row 1 asking for two rows up gets zero.
        size_t back = size_t(rows) * m_rowBytes;
        return rowStart >= back ? m_out[rowStart - back + offset] : 0;
    }
    bool RowFrom(uint32_t rows)
    {
        // The start is saved first because Put moves m_pos while the row is being copied.
        size_t rowStart = m_pos;
        for (uint32_t i = 0; i < m_rowBytes; ++i)
            if (!Put(Above(rowStart, rows, i)))
                return false;
        return true;
    }
    bool RowFilled(uint8_t byte)
    {
        for (uint32_t i = 0; i < m_rowBytes; ++i)
            if (!Put(byte))
                return false;
        return true;
    }
    void TransformRow();

    const uint8_t* m_in;
    size_t m_length;
    size_t m_at = 0;
    uint32_t m_rowBytes, m_height;
    ZRHyperCardImportState& m_state;
    std::vector<uint8_t> m_out;
    size_t m_pos = 0;
    bool m_overrun = false, m_exhausted = false;
    // The starting mode has no case in TransformRow, so rows stay as they are until an opcode from
    // 0x88 to 0x8F selects another.
    uint8_t m_mode = 0x89;
    uint32_t m_patternIndex = 0;
};

// Works on the row just before m_pos, so it must be called when a row has just been completed.
// Rows above it are in their final form by then, which the modes that XOR with earlier rows depend
// on.
void BitmapDecoder::TransformRow()
{
    size_t rowStart = m_pos - m_rowBytes;
    uint8_t* row = m_out.data() + rowStart;
    bool first = rowStart == 0;
    switch (m_mode) {
    case 0x88:
        // Goes left to right in place, so each byte is combined with a byte that is already
        // restored. Running it the other way would give a different row.
        if (!first)
            for (uint32_t i = 2; i < m_rowBytes; ++i)
                row[i] ^= row[i - 2];
        break;
    case 0x8A:
    case 0x8B:
        if (!first)
            for (uint32_t i = 0; i < m_rowBytes; ++i)
                row[i] ^= Above(rowStart, m_mode == 0x8A ? 1 : 2, i);
        break;
    case 0x8C:
    case 0x8D: {
        uint8_t carry = 0;
        for (uint32_t i = 0; i < m_rowBytes; ++i) {
            // The lowest bit of a result is the XOR of all bits so far, and it enters the next
            // byte at the top. The bytes 80 00 become FF FF: the first leaves a carry of 1, and
            // the second looks up 0x80.
            row[i] = kTables.t1[row[i] ^ (carry ? 0x80 : 0)];
            carry = row[i] & 1;
        }
        if (m_mode == 0x8D && !first)
            for (uint32_t i = 0; i < m_rowBytes; ++i)
                row[i] ^= Above(rowStart, 1, i);
        break;
    }
    case 0x8E: {
        uint8_t carry = 0;
        for (uint32_t i = 0; i < m_rowBytes; ++i) {
            // The same idea in steps of two bits, with the two low bits as carry. The bytes 80 00
            // become AA AA, since the carry 2 turns into 0x80 in the next byte.
            row[i] = kTables.t2[row[i] ^ uint8_t(carry << 6)];
            carry = row[i] & 3;
        }
        if (!first)
            for (uint32_t i = 0; i < m_rowBytes; ++i)
                row[i] ^= Above(rowStart, 2, i);
        break;
    }
    case 0x8F:
        if (!first)
            for (uint32_t i = 1; i < m_rowBytes; ++i)
                row[i] ^= row[i - 1];
        break;
    default:
        break;
    }
}

// Decodes until the picture is full or the input ends. Opcodes either write part of a row, write
// whole rows, or set the repeat count or the mode for later. Unknown opcodes and overruns are
// logged, and what was decoded up to then is returned. It can run once, because the buffer is
// moved out.
std::vector<uint8_t> BitmapDecoder::Run()
{
    uint32_t repeat = 1;
    while (m_pos < End() && m_at < m_length) {
        size_t opcodeAt = m_at;
        uint8_t op = m_in[m_at++];
        if (op == 0) {
            if (m_at >= m_length)
                break;
            opcodeAt = m_at;
            op = m_in[m_at++];
        }
        bool rowMode = false;
        // The low four bits count zero bytes and the high bits count the literal bytes after them:
        // 0x23 writes three zeros and then copies two bytes. The literals are skipped when the
        // zeros already hit the end of the picture.
        if (op < 0x80) {
            if (Zeros(op & 0x0F))
                Copy(op >> 4);
            rowMode = true;
        } else if (op >= 0xC0 && op < 0xE0) {
            Copy(size_t(op & 0x1F) * 8);
            rowMode = true;
        } else if (op >= 0xE0) {
            Zeros(size_t(op & 0x1F) * 16);
            rowMode = true;
        } else if (op >= 0xA0) {
            // The count applies to the next whole-row opcode: A3 81 writes three blank rows. It
            // survives opcodes in between that write parts of rows.
            repeat = op & 0x1F;
        } else if (op >= 0x88 && op <= 0x8F) {
            m_mode = op;
        } else if (op == 0x87 || op >= 0x90) {
            m_state.Log("Unknown BMAP opcode %x at offset %d, line %d", op, int(opcodeAt), int(m_pos / m_rowBytes));
            break;
        } else {
            if (op == 0x83) {
                if (m_at >= m_length)
                    break;
                // Replaces the pattern byte in the current slot, and the loop below then fills a
                // row with it. With a repeat count, the following rows use the next slots. The
                // eight slots live in the state and carry over to later pictures, while the slot
                // index starts at 0 for each picture.
                m_state.pattern[m_patternIndex] = m_in[m_at++];
            }
            // Opcode 0x80 copies one literal row whatever the repeat count, but it uses the count
            // up like the other row opcodes, since repeat goes back to 1 afterwards.
            for (uint32_t n = 0; n < (op == 0x80 ? 1u : repeat) && !m_overrun && !m_exhausted; ++n) {
                switch (op) {
                case 0x80:
                    Copy(m_rowBytes);
                    break;
                case 0x81:
                    RowFilled(0);
                    break;
                case 0x82:
                    RowFilled(0xFF);
                    break;
                case 0x83:
                case 0x84:
                    RowFilled(m_state.pattern[m_patternIndex]);
                    m_patternIndex = (m_patternIndex + 1) % 8;
                    break;
                case 0x85:
                    RowFrom(1);
                    break;
                case 0x86:
                    RowFrom(2);
                    break;
                default:
                    break;
                }
            }
            repeat = 1;
        }
        if (m_overrun) {
            m_state.Log("Error: ran off end of image at offset %d line %d", int(opcodeAt), int(m_height));
            break;
        }
        // The row filter applies to rows built from pieces, when a piece ends exactly at the end
        // of a row. Whole-row opcodes write final bytes, and filtering those would corrupt them.
        if (rowMode && m_pos != 0 && m_pos % m_rowBytes == 0)
            TransformRow();
        if (m_exhausted)
            break;
    }
    // m_out is a member, so without the move the return would copy the whole picture.
    return std::move(m_out);
}

// --- Sounds

constexpr double kSemitone = 1.05946309434;

}  // namespace

// Appends one message to status, with a line break between messages. vsnprintf returns the length
// it wanted, so a longer message is cut to the 511 characters that fit in the buffer. A formatting
// error adds nothing.
void ZRHyperCardImportState::Log(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    int count = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (count < 0)
        return;
    if (!status.empty())
        status.push_back('\n');
    status.append(line, size_t(count) < sizeof line ? size_t(count) : sizeof line - 1);
}

ZRHyperCardContainer ZRHyperCardDetect(const uint8_t* bytes, size_t length)
{
    // A bare stack starts with its first block, whose type follows the four-byte size.
    if (length >= 8 && IsType(bytes + 4, "STAK"))
        return kZRHyperCardContainerBare;
    auto at = [&](size_t offset) { return offset < length ? bytes[offset] : 0; };
    // MacBinary has zeros at these three offsets. If one is not zero, the file can only be BinHex
    // or unknown. Offsets past the end count as zero, and the length check further down then turns
    // away short files.
    if (at(0) != 0 || at(74) != 0 || at(82) != 0) {
        size_t sniff = length < kSniffLength ? length : kSniffLength;
        for (size_t i = 0; i + 6 <= sniff; ++i)
            if (std::memcmp(bytes + i, "BinHex", 6) == 0)
                return kZRHyperCardContainerBinHex;
        return kZRHyperCardContainerNone;
    }
    return length >= kMacBinaryHeader && IsType(bytes + 65, "STAK") ? kZRHyperCardContainerMacBinary
                                                                    : kZRHyperCardContainerNone;
}

// Opens the container, then reads the data fork and, if there is one, the resource fork. The
// result is false for an unknown container, damaged data or lack of memory, and out may then
// already hold some of the records.
bool ZRHyperCardReadFile(const uint8_t* bytes, size_t length, ZRHyperCardImportState& state, ZRHyperCardImporter* out)
{
    try {
        // Must stay in scope until both forks are read, as the block views may point into its
        // decoded bytes.
        Forks forks;
        switch (ZRHyperCardDetect(bytes, length)) {
        case kZRHyperCardContainerBare:
            forks.data = View(bytes, length);
            break;
        case kZRHyperCardContainerBinHex:
            if (!OpenBinHex(bytes, length, &forks))
                return false;
            break;
        case kZRHyperCardContainerMacBinary:
            if (!OpenMacBinary(bytes, length, &forks))
                return false;
            break;
        case kZRHyperCardContainerNone:
            return false;
        }
        out->fileName = forks.name;
        BlockContext ctx{state, *out, {}};
        if (!ReadDataFork(forks.data, ctx))
            return false;
        return forks.resources.Length() == 0 || ReadResourceFork(forks.resources, ctx);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::vector<uint8_t> ZRHyperCardDecodeBitmap(const uint8_t* bytes, size_t length, uint32_t width, uint32_t height,
                                             ZRHyperCardImportState& state)
{
    // Rows are whole 32-bit words: a width of 33 needs two words, or 8 bytes.
    uint32_t rowBytes = (width + 31) / 32 * 4;
    if (rowBytes == 0 || height == 0)
        return {};
    return BitmapDecoder(bytes, length, rowBytes, height, state).Run();
}

// Builds the result from single bits of the input. 0x0300 gives 0x57 for bit 0x100 plus 0x100 for
// bit 0x200, so 0x157. The value 0xFFFF is tested first, because the bit tests would otherwise
// read it as all of them set.
uint16_t ZRHyperCardConvertStyle(uint16_t style)
{
    if (style == 0xFFFF)
        return 0x55;
    uint16_t out = uint16_t(((style & 0x100) != 0 ? 7 : 5) | 0x50);
    if ((style & 0x200) != 0)
        out |= 0x100;
    if ((style & 0x400) != 0)
        out |= 0x1000;
    if ((style & 0x8000) != 0)
        out |= 0x4000;
    return out;
}

// Converts byte for byte, so the result has the same length as the input. A carriage return, the
// Mac line end, becomes a newline.
std::string ZRHyperCardConvertText(const std::string& text)
{
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t c = uint8_t(text[i]);
        out[i] = c == 13 ? '\n' : char(kZRCharsetMacToIso[c]);
    }
    return out;
}

// Like ZRHyperCardConvertText, but Mac characters that serve as script operators are spelled out
// in ASCII: 173, 178 and 179 become <>, <= and >=. The result can thus be longer than the input.
std::string ZRHyperCardConvertScript(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        uint8_t c = uint8_t(ch);
        switch (c) {
        case 13:
            out.push_back('\n');
            break;
        case 173:
            out.append("<>");
            break;
        case 178:
            out.append("<=");
            break;
        case 179:
            out.append(">=");
            break;
        case 194:
            out.push_back('\\');
            break;
        default:
            out.push_back(char(kZRCharsetMacToIso[c]));
            break;
        }
    }
    return out;
}

uint32_t ZRHyperCardMapIconId(int32_t id, bool inFile)
{
    // The rows whose engine icons this engine has a place for; any other id shows the first.
    static constexpr struct {
        int32_t from;
        uint32_t to;
    } kIcons[] = {
        {24694, 330}, {2002, 361}, {1000, 344}, {1001, 344}, {1002, 379}, {1003, 379}, {65535, 605}, {1, 604}, {2, 331},
    };
    // Zero means no icon and is kept even when inFile is set. An icon from the file keeps its own
    // id; other ids go through the table, so 1002 becomes 379.
    if (id == 0)
        return 0;
    if (inFile)
        return uint32_t(id);
    for (const auto& row : kIcons)
        if (row.from == id)
            return row.to;
    return 330;
}

// Reads an uncompressed sound. *out is written after all checks have passed, so a refused sound
// leaves it unchanged.
bool ZRHyperCardParseSound(const uint8_t* bytes, size_t length, ZRHyperCardSound* out)
{
    View sound(bytes, length);
    uint16_t format;
    // Format 1 is read with its sound header at offset 20, while format 2 gives the offset itself.
    uint32_t header = 20;
    if (!sound.U16(0, &format) || (format != 1 && format != 2))
        return false;
    if (format == 2 && !sound.U32(10, &header))
        return false;
    uint32_t count;
    uint16_t rate;
    uint8_t encoding, baseNote;
    if (!sound.U32(size_t(header) + 4, &count) || !sound.U16(size_t(header) + 8, &rate) ||
        !sound.U8(size_t(header) + 20, &encoding) || !sound.U8(size_t(header) + 21, &baseNote))
        return false;
    if (encoding != 0 || !sound.Has(size_t(header) + 22, count))
        return false;
    // Scales the rate so that the sound is at its natural pitch for note 60. A base note of 72
    // halves 22254 to 11127. A result outside 1 to 65535 is dropped for the stored rate: 44100
    // with base note 48 would be 88200, so it stays 44100.
    double scaled = double(rate) / std::pow(kSemitone, double(baseNote) - 60.0);
    out->rate = scaled >= 1.0 && scaled < 65536.0 ? uint32_t(std::lround(scaled)) : rate;
    out->samples.assign(bytes + header + 22, bytes + header + 22 + count);
    for (uint8_t& sample : out->samples)
        sample = uint8_t(sample - 128);
    return true;
}
