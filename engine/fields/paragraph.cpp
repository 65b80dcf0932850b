// Paragraph text and its runs: the run lookup, insertion, deletion, splitting, joining, merging,
// the paragraph's stack-file record, and the steps over its text by code point and by word. Runs
// are kept in a vector in text order: paragraphs hold few runs, and merging after edits and before
// saving keeps them few.
#include "fields/paragraph.h"

#include <algorithm>
#include <new>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/unicode.h"
#include "foundation/value.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

namespace {

// Holds a paragraph as one UTF-16 string and a list of runs whose ranges cover it in order, so an
// edit has to change both together. Editing methods find the run at a position through GetBlockAt,
// change the text and shift the ranges after it; an empty run serves as a marker that holds a
// style for text typed later. Save joins equal runs and writes tag, text, attributes and runs, and
// Load reads them in that order. The functions at the end step over bare text and know nothing of
// runs.
constexpr uint32_t kVersionUnicodeText = 7000;
constexpr uint32_t kVersionParagraphAttributes = 5500;
constexpr uint32_t kMinimumVersion = 2400;
constexpr uint32_t kLegacyPrefixLimit = 65534;

// Room for one more run, so that the append after it cannot fail; the room grows as the vector's
// own would, so that appending run after run stays linear.
void ReserveOneMore(std::vector<ZRBlock>& blocks)
{
    if (blocks.size() == blocks.capacity())
        blocks.reserve(std::max<size_t>(4, blocks.size() * 2));
}

enum class SegmentKind { kSpace, kWord, kOther };

// One word character makes the whole segment a word; failing that, one character that is not
// whitespace makes it kOther.
SegmentKind KindOfSegment(const std::u16string& text, int32_t from, int32_t to)
{
    SegmentKind kind = SegmentKind::kSpace;
    for (int32_t at = from; at < to; at = ZRParagraphNextCodepoint(text, at)) {
        const uint32_t codepoint = ZRParagraphCodepointAt(text, at);
        if (ZRStringCodepointIsWordPart(codepoint))
            return SegmentKind::kWord;
        if (!ZRUnicodeIsWhitespace(codepoint))
            kind = SegmentKind::kOther;
    }
    return kind;
}

}  // namespace

// A constructor cannot report failure, so when the attributes cannot be copied the pending error
// is cleared and the copy keeps its text and runs.
ZRParagraph::ZRParagraph(const ZRParagraph& source)
    : m_text(source.m_text),
      m_blocks(source.m_blocks),
      m_owner(source.m_owner),
      m_textDirection(source.m_textDirection)
{
    if (!CopyAttributes(source))
        ZRErrorReset();
}

// ASCII text is settled without making a string; the first unit above 0x7F has the whole text
// tested once. When memory runs out the answer is false, which leads Save to the two-byte form
// that can hold any unit.
bool ZRParagraph::IsNative() const
{
    for (char16_t unit : m_text)
        if (unit > 0x7F) {
            ZRAutoRef<ZRStringRef> text;
            if (!CopyText(text.Out())) {
                ZRErrorReset();
                return false;
            }
            return ZRStringCanBeNative(text.Get());
        }
    return true;
}

bool ZRParagraph::CopyText(ZRStringRef* out) const
{
    return ZRStringCreateWithChars(m_text.data(), uint32_t(m_text.size()), out);
}

void ZRParagraph::SetText(std::u16string text)
{
    ++m_revision;
    m_text = std::move(text);
    m_blocks.clear();
    EnsureBlocks();
}

// An empty m_blocks stands for one plain run over the whole text. The run must be made before the
// text changes, or it would be created with the new length and then grown again.
void ZRParagraph::EnsureBlocks()
{
    if (m_blocks.empty())
        m_blocks.emplace_back(0, GetLength());
}

const std::vector<ZRBlock>& ZRParagraph::ReadBlocks()
{
    EnsureBlocks();
    return m_blocks;
}

std::vector<ZRBlock>& ZRParagraph::GetBlocks()
{
    ++m_revision;
    EnsureBlocks();
    return m_blocks;
}

// Marks the runs that lie wholly inside [from, to]; one that sticks out on either side stays as it
// is. The revision does not change.
void ZRParagraph::SetLinkMark(int32_t from, int32_t to, uint32_t mark, bool on)
{
    for (ZRBlock& block : m_blocks) {
        if (block.GetSize() == 0 || block.GetIndex() < from || block.GetEnd() > to)
            continue;
        if (mark == kZRBlockFlagLinkPressed)
            block.SetLinkPressed(on);
        else
            block.SetVisited(on);
    }
}

// The two lookups differ where runs meet. With runs [0,3) and [3,5), index 3 gives the second run
// for reading but the first for insertion, so that typed text goes on in the style before it. An
// index past the text gives the last run. The insertion lookup may add a run, so references into
// m_blocks taken before it may no longer hold.
size_t ZRParagraph::GetBlockAt(int32_t index, bool forInsertion)
{
    EnsureBlocks();
    if (index == INT32_MAX)
        index = 0;
    const size_t count = m_blocks.size();
    if (!forInsertion) {
        for (size_t i = 0; i < count; ++i) {
            const ZRBlock& block = m_blocks[i];
            if (block.GetIndex() <= index && index <= block.GetEnd())
                return index == block.GetEnd() && i + 1 < count ? i + 1 : i;
        }
        return count - 1;
    }
    ++m_revision;
    size_t found = count - 1;
    for (size_t i = 0; i < count; ++i) {
        const ZRBlock& block = m_blocks[i];
        if (block.GetIndex() <= index && index < block.GetEnd()) {
            found = i;
            break;
        }
        // An empty run at the index wins over the run that ends there: it is a marker, such as
        // DeleteRange leaves, whose style the new text is to take.
        if (index == block.GetEnd() &&
            !(i + 1 < count && m_blocks[i + 1].GetSize() == 0 && m_blocks[i + 1].GetIndex() == index)) {
            found = i;
            break;
        }
    }
    if (m_blocks[found].GetImageSource() == nullptr)
        return found;
    // Text never goes into an image's placeholder: a neighbour, or an empty run of its style
    // without the image, takes it.
    const ZRBlock& image = m_blocks[found];
    const bool atStart = index <= image.GetIndex();
    if (atStart && found > 0)
        return found - 1;
    if (!atStart && found + 1 < count)
        return found + 1;
    // The copy is finished before the insert, which may move the storage that image refers to. Its
    // empty range sits at the image's edge, so the runs still cover the text without a gap.
    ZRBlock plain(image);
    plain.SetImageSource(nullptr);
    plain.SetRange(atStart ? image.GetIndex() : image.GetEnd(), 0);
    const size_t at = atStart ? found : found + 1;
    m_blocks.insert(m_blocks.begin() + ptrdiff_t(at), std::move(plain));
    return at;
}

// Adds a plain run of its own even for no characters, and cuts off text that would pass
// kZRParagraphMaxLength. The returned pointer holds until m_blocks next changes.
ZRBlock* ZRParagraph::AppendBlock(const char16_t* chars, size_t count)
{
    count = std::min<size_t>(count, size_t(kZRParagraphMaxLength - GetLength()));
    const int32_t at = GetLength();
    try {
        // What can run out of memory happens here, with the text last, so that a failure leaves
        // text and runs in step.
        EnsureBlocks();
        ReserveOneMore(m_blocks);
        m_text.append(chars, count);
    } catch (const std::bad_alloc&) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    if (m_blocks.size() == 1 && m_blocks[0].GetSize() == 0)
        m_blocks.clear();
    m_blocks.emplace_back(at, int32_t(count));
    return &m_blocks.back();
}

void ZRParagraph::InsertChars(int32_t index, const char16_t* chars, size_t count)
{
    ++m_revision;
    count = std::min<size_t>(count, size_t(kZRParagraphMaxLength - GetLength()));
    if (count == 0)
        return;
    index = std::clamp(index == INT32_MAX ? 0 : index, 0, GetLength());
    // The run is looked up before the text grows, since the lookup may create the first run from
    // the current length. Inserting 2 units at 3 into runs [0,3) and [3,5) gives [0,5) and [5,7).
    const size_t target = GetBlockAt(index, true);
    m_text.insert(size_t(index), chars, count);
    m_blocks[target].MoveRange(0, int32_t(count));
    for (size_t i = target + 1; i < m_blocks.size(); ++i)
        m_blocks[i].MoveRange(int32_t(count), 0);
}

// Unlike AppendBlock, it fills a last run that is empty, so the text takes that run's style;
// otherwise it adds a plain run.
ZRBlock* ZRParagraph::AppendRun(const char16_t* chars, size_t count)
{
    EnsureBlocks();
    count = std::min<size_t>(count, size_t(kZRParagraphMaxLength - GetLength()));
    const int32_t index = GetLength();
    try {
        if (m_blocks.back().GetSize() != 0)
            ReserveOneMore(m_blocks);
        m_text.append(chars, count);
    } catch (const std::bad_alloc&) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    if (m_blocks.back().GetSize() == 0)
        m_blocks.back().SetRange(index, int32_t(count));
    else
        m_blocks.emplace_back(index, int32_t(count));
    return &m_blocks.back();
}

// The mode decides the style of text typed at the gap. Plain leaves an empty plain run there;
// keep-first leaves an empty copy of the first run when the deletion starts at that run's
// beginning. If it starts further in, the run survives with its head and needs no marker. An empty
// or outside range deletes nothing.
void ZRParagraph::DeleteRange(int32_t start, int32_t end, ZRParagraphDeleteMode mode)
{
    ++m_revision;
    if (end > GetLength() || start < 0 || start >= end)
        return;
    size_t from = GetBlockAt(start, false);
    const ZRBlock& held = m_blocks[from];
    if (mode == kZRParagraphDeletePlain) {
        if (start > held.GetIndex()) {
            // The run is cut at the point, and the plain marker goes between its halves.
            ZRBlock tail(held);
            tail.SetRange(start, held.GetEnd() - start);
            m_blocks[from].SetRange(held.GetIndex(), start - held.GetIndex());
            m_blocks.insert(m_blocks.begin() + ptrdiff_t(++from), std::move(tail));
        }
        m_blocks.insert(m_blocks.begin() + ptrdiff_t(from), ZRBlock(start, 0));
        ++from;
    } else if (mode == kZRParagraphDeleteKeepFirst && start == held.GetIndex()) {
        ZRBlock marker(held);
        marker.SetRange(start, 0);
        m_blocks.insert(m_blocks.begin() + ptrdiff_t(from), std::move(marker));
        ++from;
    }
    const int32_t removed = end - start;
    // Edges inside the deleted part fall to start and later ones move back. Deleting [2,5) from
    // runs [0,3) and [3,8) gives [0,2) and [2,5).
    auto shift = [&](int32_t at) { return at < start ? at : at < end ? start : at - removed; };
    for (size_t i = from; i < m_blocks.size(); ++i) {
        ZRBlock& block = m_blocks[i];
        const int32_t first = shift(block.GetIndex()), last = shift(block.GetEnd());
        block.SetRange(first, last - first);
    }
    m_text.erase(size_t(start), size_t(removed));
    // A marker inserted above lies before from, so it is not swept away with the emptied runs.
    RemoveEmptyBlocks(from);
}

// Returns the text after index as a new paragraph, without a line feed that stands at the cut. The
// new paragraph is complete before this one is shortened, so running out of memory gives null and
// loses no text.
std::unique_ptr<ZRParagraph> ZRParagraph::Split(int32_t index)
{
    ++m_revision;
    index = std::clamp(index == INT32_MAX ? 0 : index, 0, GetLength());
    std::unique_ptr<ZRParagraph> tail(new (std::nothrow) ZRParagraph);
    if (tail == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    tail->m_owner = m_owner;
    tail->m_textDirection = m_textDirection;
    // The new paragraph goes on in the same form; a number of its own would restart the list.
    if (!tail->CopyAttributes(*this))
        return nullptr;
    tail->SetListIndex(0);
    const int32_t dropped = index < GetLength() && m_text[size_t(index)] == u'\n' ? 1 : 0;
    const size_t held = GetBlockAt(index, false);
    try {
        tail->m_text.assign(m_text, size_t(index + dropped), std::u16string::npos);
        tail->m_blocks.reserve(m_blocks.size() - held);
        for (size_t i = held; i < m_blocks.size(); ++i) {
            ZRBlock block(m_blocks[i]);
            // Maps an offset to the new paragraph. Cut at a line feed at 4, the run [4,9) becomes
            // [0,4): 4 - 4 - 1 is -1, which the max lifts to 0.
            auto place = [&](int32_t at) { return std::max(0, at - index - dropped); };
            const int32_t first = place(std::max(block.GetIndex(), index)), last = place(block.GetEnd());
            block.SetRange(first, last - first);
            tail->m_blocks.push_back(std::move(block));
        }
    } catch (const std::bad_alloc&) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    m_text.resize(size_t(index));
    ZRBlock& cut = m_blocks[held];
    // A cut between two runs leaves the second one here with size 0, and text typed at the end of
    // this paragraph takes its style.
    cut.SetRange(cut.GetIndex(), std::max(0, index - cut.GetIndex()));
    m_blocks.resize(held + 1);
    return tail;
}

// Moves the text and runs of next behind this paragraph's and leaves next with neither. It must be
// another paragraph, as the loop appends to m_blocks while reading next.m_blocks. Equal runs at
// the seam are left for MergeBlocks.
void ZRParagraph::JoinNext(ZRParagraph& next, bool keepOwnAttributes)
{
    ++m_revision;
    const int32_t offset = GetLength();
    // Joined into an empty paragraph, the text that arrives keeps its form.
    if (offset == 0 && !keepOwnAttributes && !CopyAttributes(next))
        ZRErrorReset();
    EnsureBlocks();
    next.EnsureBlocks();
    m_text += next.m_text;
    for (ZRBlock& block : next.m_blocks) {
        block.MoveRange(offset, 0);
        m_blocks.push_back(std::move(block));
    }
    next.m_blocks.clear();
    next.m_text.clear();
    RemoveEmptyBlocks(0);
}

// Packs the runs in place: kept is the last settled run, and a later run either widens it or takes
// the slot after it. Styles A, A, B, B end as two runs. Adding sizes is right because the runs
// touch.
bool ZRParagraph::MergeBlocks()
{
    ++m_revision;
    if (m_blocks.size() < 2)
        return false;
    size_t kept = 0;
    for (size_t i = 1; i < m_blocks.size(); ++i) {
        ZRBlock& last = m_blocks[kept];
        if (last.SameStyle(m_blocks[i])) {
            last.SetRange(last.GetIndex(), last.GetSize() + m_blocks[i].GetSize());
            continue;
        }
        if (++kept != i)
            m_blocks[kept] = std::move(m_blocks[i]);
    }
    const bool merged = kept + 1 != m_blocks.size();
    m_blocks.resize(kept + 1);
    return merged;
}

// Runs before from stay even when empty, which DeleteRange relies on to keep its marker.
bool ZRParagraph::RemoveEmptyBlocks(size_t from)
{
    ++m_revision;
    if (m_blocks.size() < 2 || from >= m_blocks.size())
        return false;
    size_t kept = from;
    for (size_t i = from; i < m_blocks.size(); ++i) {
        if (m_blocks[i].GetSize() == 0)
            continue;
        if (kept != i)
            m_blocks[kept] = std::move(m_blocks[i]);
        ++kept;
    }
    if (kept == m_blocks.size())
        return false;
    // A paragraph always keeps a run: the last empty one stays when nothing else would.
    if (kept == 0) {
        m_blocks[0] = std::move(m_blocks.back());
        kept = 1;
    }
    m_blocks.resize(kept);
    return true;
}

// Gives the highest version that the attributes or a run need. Save also takes a lower one, and
// below 5500 it leaves the attributes out.
uint32_t ZRParagraph::GetMinimumFileVersion() const
{
    // Older files have no place for paragraph attributes.
    const uint32_t least = m_attrs != nullptr ? kVersionParagraphAttributes : kMinimumVersion;
    if (m_blocks.empty())
        return std::max(least, ZRBlock(0, GetLength()).GetMinimumFileVersion());
    uint32_t version = least;
    for (const ZRBlock& block : m_blocks)
        version = std::max(version, block.GetMinimumFileVersion());
    return version;
}

// Nothing marks the end of the record: the reader knows it by the first tag that is no run's. A
// failure can leave part of the record written.
ZRIOStatus ZRParagraph::Save(ZRIOHandle* handle, uint32_t version)
{
    EnsureBlocks();
    MergeBlocks();
    const bool withAttributes = m_attrs != nullptr && version >= kVersionParagraphAttributes;
    ZRIOStatus status =
        ZRIOWriteUInt8(withAttributes ? kZRObjectRecordParagraphWithAttributes : kZRObjectRecordParagraph, handle);
    if (status != kZRIOStatusNormal)
        return status;
    ZRAutoRef<ZRStringRef> text;
    if (!CopyText(text.Out())) {
        ZRErrorReset();
        return kZRIOStatusError;
    }
    if (version >= kVersionUnicodeText) {
        status = ZRIOWriteString(text.Get(), handle, true, 2);
    } else {
        std::string bytes;
        try {
            if (IsNative()) {
                bytes.resize(m_text.size());
                ZRStringGetNativeChars(text.Get(), ZRRange{0, uint32_t(m_text.size())}, bytes.data());
            } else {
                bytes.reserve(m_text.size() * 2);
                for (char16_t unit : m_text) {
                    bytes.push_back(char(unit >> 8));
                    bytes.push_back(char(unit & 0xFF));
                }
            }
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
        // Older readers take a 2-byte length alone: a longer text cannot be written for them.
        if (bytes.size() > kLegacyPrefixLimit)
            return kZRIOStatusError;
        status = ZRIOWriteCountedString(bytes.data(), uint32_t(bytes.size()), handle, 2, true);
    }
    if (status == kZRIOStatusNormal && withAttributes)
        status = SaveAttributes(handle, version);
    for (size_t i = 0; i < m_blocks.size() && status == kZRIOStatusNormal; ++i)
        status = m_blocks[i].Save(handle, version, *this);
    return status;
}

// The caller has already read the paragraph's tag and passes on what it says as hasAttributes.
// After a failure the paragraph may be partly filled.
ZRIOStatus ZRParagraph::Load(ZRIOHandle* handle, uint32_t version, bool hasAttributes)
{
    m_text.clear();
    m_blocks.clear();
    m_attrs.reset();
    if (version < kVersionUnicodeText)
        return LoadLegacy(handle, version, hasAttributes);
    ZRAutoRef<ZRStringRef> text;
    ZRIOStatus status = ZRIOReadString(text.Out(), handle, true, 2);
    if (status != kZRIOStatusNormal)
        return status;
    try {
        if (text.Get() != nullptr) {
            m_text.resize(ZRStringGetLength(text.Get()));
            ZRStringGetChars(text.Get(), ZRRange{0, uint32_t(m_text.size())}, m_text.data());
        }
    } catch (const std::bad_alloc&) {
        return kZRIOStatusError;
    }
    if (hasAttributes && (status = LoadAttributes(handle, version)) != kZRIOStatusNormal)
        return status;
    int64_t covered = 0;
    for (;;) {
        uint8_t tag;
        if ((status = ZRIOReadUInt8(&tag, handle)) != kZRIOStatusNormal)
            return status;
        if (tag != kZRObjectRecordBlock && tag != kZRObjectRecordBlockWithAttributes)
            break;
        ZRBlock block;
        if ((status = block.Load(handle, version, tag == kZRObjectRecordBlockWithAttributes)) != kZRIOStatusNormal)
            return status;
        // Stored ranges count UTF-16 bytes; they must tile the text.
        const int32_t index = block.GetIndex() / 2, size = block.GetSize() / 2;
        // For 5 units, runs of 3 and 2 are stored as (0,6) and (6,4). The sum is taken in 64 bits
        // so that a large stored size cannot wrap past the length check.
        if (index != covered || int64_t(index) + size > GetLength())
            return kZRIOStatusError;
        block.SetRange(index, size);
        covered = int64_t(index) + size;
        try {
            m_blocks.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
    }
    // A record without runs is accepted and later reads as one plain run; otherwise the last run
    // must end where the text does.
    if (!m_blocks.empty() && covered != GetLength())
        return kZRIOStatusError;
    // The tag read last belongs to what follows, so it is given back. The stream must therefore
    // hold at least one byte after the paragraph.
    return ZRIOSeekRelative(handle, -1);
}

// Here a run's range counts bytes of the stored text, and its flag says whether they are native or
// two-byte units. The text is therefore built run by run and the ranges renewed in units: a native
// run of 2 bytes and a Unicode run of 4 become [0,2) and [2,4). Bytes that no run covers are
// dropped.
ZRIOStatus ZRParagraph::LoadLegacy(ZRIOHandle* handle, uint32_t version, bool hasAttributes)
{
    char* raw = nullptr;
    uint32_t length = 0;
    ZRIOStatus status = ZRIOReadCStringWithLength(&raw, &length, handle, 2, true, false);
    if (status != kZRIOStatusNormal)
        return status;
    std::unique_ptr<char, void (*)(void*)> bytes(raw, ZRMemoryDeallocate);
    if (hasAttributes && (status = LoadAttributes(handle, version)) != kZRIOStatusNormal)
        return status;
    auto appendNative = [&](const char* chars, uint32_t count) -> bool {
        ZRAutoRef<ZRStringRef> piece;
        if (!ZRStringCreateWithNativeChars(chars, count, piece.Out())) {
            ZRErrorReset();
            return false;
        }
        const size_t at = m_text.size();
        m_text.resize(at + ZRStringGetLength(piece.Get()));
        ZRStringGetChars(piece.Get(), ZRRange{0, ZRStringGetLength(piece.Get())}, m_text.data() + at);
        return true;
    };
    try {
        for (;;) {
            uint8_t tag;
            if ((status = ZRIOReadUInt8(&tag, handle)) != kZRIOStatusNormal)
                return status;
            if (tag != kZRObjectRecordBlock && tag != kZRObjectRecordBlockWithAttributes)
                break;
            ZRBlock block;
            if ((status = block.Load(handle, version, tag == kZRObjectRecordBlockWithAttributes)) != kZRIOStatusNormal)
                return status;
            // Taken as unsigned, a negative index becomes a large start and is refused, and a
            // negative size is cut to what is left. The check on start must come first, or length
            // - start would wrap.
            uint32_t start = uint32_t(block.GetIndex()), size = uint32_t(block.GetSize());
            if (start > length)
                return kZRIOStatusError;
            size = std::min(size, length - start);
            const int32_t at = GetLength();
            if (block.GetFlags() & kZRBlockFlagUnicode) {
                for (uint32_t i = 0; i + 1 < size; i += 2)
                    m_text.push_back(char16_t(uint8_t(raw[start + i]) << 8 | uint8_t(raw[start + i + 1])));
                if (size % 2 != 0)
                    m_text.push_back(char16_t(uint8_t(raw[start + size - 1])));
            } else if (!appendNative(raw + start, size)) {
                return kZRIOStatusError;
            }
            block.SetRange(at, GetLength() - at);
            m_blocks.push_back(std::move(block));
        }
        // Without runs there is no flag to tell the form, so the whole text is read as native.
        if (m_blocks.empty() && length > 0 && !appendNative(raw, length))
            return kZRIOStatusError;
    } catch (const std::bad_alloc&) {
        return kZRIOStatusError;
    }
    return ZRIOSeekRelative(handle, -1);
}

// A high surrogate in the last place counts as one unit, so the result does not pass the end of
// the text.
int32_t ZRParagraphNextCodepoint(const std::u16string& text, int32_t index)
{
    const int32_t length = int32_t(text.size());
    if (index >= length)
        return length;
    const char16_t unit = text[size_t(index)];
    return unit >= 0xD800 && unit <= 0xDBFF && index + 2 <= length ? index + 2 : index + 1;
}

int32_t ZRParagraphPreviousCodepoint(const std::u16string& text, int32_t index)
{
    if (index <= 0)
        return 0;
    const char16_t unit = text[size_t(index - 1)];
    return unit >= 0xDC00 && unit <= 0xDFFF && index >= 2 ? index - 2 : index - 1;
}

// A pair gives one code point: D83D DE00 at index 0 is U+1F600. An unpaired half comes back as
// itself, and an index outside the text gives 0.
uint32_t ZRParagraphCodepointAt(const std::u16string& text, int32_t index)
{
    if (index < 0 || size_t(index) >= text.size())
        return 0;
    const char16_t unit = text[size_t(index)];
    if (unit >= 0xD800 && unit <= 0xDBFF && size_t(index) + 1 < text.size()) {
        const char16_t low = text[size_t(index) + 1];
        if (low >= 0xDC00 && low <= 0xDFFF)
            return ZRStringSurrogatesToCodepoint(unit, low);
    }
    return unit;
}

// Whitespace beside the start is passed first: in "ab  cd" a forward move from 2 stops at 6, the
// end of cd, and a backward move from 4 stops at 0, the start of ab. INT32_MAX is clamped to the
// end here, while the editing methods take it as 0.
int32_t ZRParagraphWordStop(const std::u16string& text, int32_t index, bool forward)
{
    const int32_t length = int32_t(text.size());
    int32_t at = std::clamp(index, 0, length);
    if (forward) {
        while (at < length && ZRUnicodeIsWhitespace(ZRParagraphCodepointAt(text, at)))
            at = ZRParagraphNextCodepoint(text, at);
    } else {
        while (at > 0 && ZRUnicodeIsWhitespace(ZRParagraphCodepointAt(text, ZRParagraphPreviousCodepoint(text, at))))
            at = ZRParagraphPreviousCodepoint(text, at);
    }
    if (at == (forward ? length : 0))
        return at;
    ZRBreakIteratorRef breaks = nullptr;
    if (!ZRLocaleCreateBreakIterator(kZRDefaultLocale, kZRBreakIteratorWord, &breaks) ||
        !ZRBreakIteratorSetChars(breaks, text.data(), uint32_t(length))) {
        // Without the word rules (memory ran out) the move goes to the end of the text.
        ZRErrorReset();
        ZRBreakIteratorDestroy(breaks);
        return forward ? length : 0;
    }
    // A negative answer is taken as no further boundary and becomes the end of the text, where the
    // forward loop stops.
    const auto after = [&](int32_t offset) {
        const int32_t boundary = ZRBreakIteratorBoundaryAfter(breaks, offset);
        return boundary < 0 ? length : boundary;
    };
    const auto before = [&](int32_t offset) { return std::max(ZRBreakIteratorBoundaryBefore(breaks, offset), 0); };
    // The segment holding the character next to the stop decides: a word is passed whole (from
    // inside it, to its edge); punctuation is passed with any punctuation that touches it, so
    // that "..." or "--" takes one step and not one per mark.
    int32_t stop;
    if (forward) {
        // The kind is judged on the whole segment, so its start is needed even when the move
        // begins inside it.
        const int32_t start = ZRBreakIteratorIsBoundary(breaks, at) ? at : before(at);
        stop = after(at);
        if (KindOfSegment(text, start, stop) == SegmentKind::kOther)
            while (stop < length) {
                const int32_t next = after(stop);
                if (KindOfSegment(text, stop, next) != SegmentKind::kOther)
                    break;
                stop = next;
            }
    } else {
        stop = before(at);
        if (KindOfSegment(text, stop, after(stop)) == SegmentKind::kOther)
            while (stop > 0) {
                const int32_t previous = before(stop);
                if (KindOfSegment(text, previous, stop) != SegmentKind::kOther)
                    break;
                stop = previous;
            }
    }
    ZRBreakIteratorDestroy(breaks);
    return stop;
}
