// The paragraph walker. One record serves the whole walk; each paragraph refills its paragraph
// style and each text event its run style, from the field's defaults when the walk is effective.
// Without laid-out lines a walk never reports line breaks.
#include "fields/text_export.h"

#include <algorithm>
#include <array>

#include "fields/paragraph.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

constexpr uint32_t kMaxListDepth = 16;

// Treats null and the empty string as the same value: with exactly one side null, the other is
// tested for emptiness, and two nulls already match as equal references.
bool SameString(ZRStringRef a, ZRStringRef b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return ZRStringIsEmpty(a != nullptr ? a : b);
    return ZRStringIsEqualTo(a, b, kZRStringOptionExact);
}

// Keeps the high byte of each 16-bit channel, with red on top: red 0xFFFF, green 0x8000 and blue 0
// give 0xFF8000. The low bytes are dropped, so colours that differ only there become equal words.
uint32_t ColorWord(const ZRColor& color)
{
    return uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | uint32_t(color.blue >> 8);
}

// Overlays a run's own attributes on the style; true when the run has any.
bool OverlayRun(const ZRBlock& block, ZRRunStyleRecord& style)
{
    // The result speaks for the run alone. A style that starts from the field's defaults may
    // already have present bits set, yet a run that adds nothing still returns false. Attributes
    // the run lacks keep whatever the caller put in the style.
    bool any = false;
    ZRColor color;
    if (block.GetForeColor(&color)) {
        style.present |= kZRRunStyleTextColor;
        style.textColor = ColorWord(color);
        any = true;
    }
    if (block.GetBackColor(&color)) {
        style.present |= kZRRunStyleBackgroundColor;
        style.backgroundColor = ColorWord(color);
        any = true;
    }
    if (ZRStringRef link = block.GetLinkText()) {
        style.present |= kZRRunStyleLinkText;
        style.linkText = link;
        any = true;
    }
    if (ZRStringRef source = block.GetImageSource()) {
        style.present |= kZRRunStyleImageSource;
        style.imageSource = source;
        any = true;
    }
    // The flag decides here, not the reference: a flagged run counts as having metadata even if
    // the string it returns is null, which SameString can compare.
    if (block.GetFlags() & kZRBlockFlagMetadata) {
        style.present |= kZRRunStyleMetadata;
        style.metadata = block.GetMetadata();
        any = true;
    }
    ZRNameRef name;
    if (block.GetFontName(&name)) {
        style.present |= kZRRunStyleTextFont;
        style.textFont = name;
        any = true;
    }
    if (block.GetTextStyle(&style.textStyle)) {
        style.present |= kZRRunStyleTextStyle;
        any = true;
    }
    if (block.GetTextSize(&style.textSize)) {
        style.present |= kZRRunStyleTextSize;
        any = true;
    }
    if (block.GetTextShift(&style.textShift)) {
        style.present |= kZRRunStyleTextShift;
        any = true;
    }
    return any;
}

// List numbering over the walk: a style and a counter per depth.
struct ListNumbering {
    std::array<uint8_t, kMaxListDepth> styles{};
    std::array<uint32_t, kMaxListDepth> counters{};
    bool inList = false;

    uint32_t Number(const ZRTextParagraphStyle& style, bool hasStyle)
    {
        const uint8_t list = hasStyle && style.Has(kZRTextParagraphList) ? style.listStyle : uint8_t(kZRTextListNone);
        if (list == kZRTextListNone) {
            if (!inList)
                return 1;
            styles.fill(0);
            inList = false;
            return 0;
        }
        // Turns the one-based depth into an array index. Depth 0 is taken as 1 and anything above
        // 16 as 16, so the arrays are never overrun.
        const uint32_t depth = std::clamp<uint32_t>(style.listDepth, 1, kMaxListDepth) - 1;
        if (inList) {
            // Forgetting the deeper styles makes the next nested item differ from its slot, which
            // restarts its counter at line level below.
            for (uint32_t d = depth + 1; d < kMaxListDepth; ++d)
                styles[d] = 0;
            inList = false;
        }
        if (list < kZRTextListDecimal || list == kZRTextListSkip)
            return 0;
        // A change of list style at the same depth starts a new count, even directly after another
        // list.
        if (styles[depth] != list)
            counters[depth] = 0;
        styles[depth] = list;
        // An explicit index overrides the count and later items go on from it: 5 is followed by 6.
        // An explicit index of zero is the same as none.
        const uint32_t index = style.Has(kZRTextParagraphListIndex) ? style.listIndex : 0;
        counters[depth] = index != 0 ? index : counters[depth] + 1;
        inList = true;
        return counters[depth];
    }
};

// Run finds the first paragraph, brings the list count up to it, then sends begin, run and end
// events for each paragraph in turn. A false from the callback or from a style export ends the
// walk at once and is passed up to the caller. The record and the numbering carry state from
// paragraph to paragraph, so an instance serves a single walk.
class Walker {
public:
    Walker(uint32_t flags, const ZRFieldExportDefaults* defaults, ZRFieldExportCallback callback, void* context)
        : m_flags(flags),
          m_defaults((flags & kZRFieldExportEffective) ? defaults : nullptr),
          m_callback(callback),
          m_context(context)
    {
    }

    bool Run(ZRParagraphList& paragraphs, uint32_t start, uint32_t finish);

private:
    bool Send(ZRFieldExportEvent event) { return m_callback(m_context, event, m_record); }
    bool FillParagraphStyle(const ZRParagraph& paragraph);
    void FillRunStyle(const ZRBlock& block);
    bool SameRunStyle(const ZRBlock& current, const ZRBlock& next) const;
    bool EmitRuns(ZRParagraph& paragraph, uint32_t start, uint32_t finish);

    uint32_t m_flags;
    // Null unless the walk is effective, so testing this pointer is how the other methods tell the
    // two modes apart. It is borrowed and must outlive the walk.
    const ZRFieldExportDefaults* m_defaults;
    ZRFieldExportCallback m_callback;
    void* m_context;
    ZRFieldExportRecord m_record;
    ListNumbering m_numbering;
};

// The style is reset first, to the defaults or to nothing, so that no attribute of the previous
// paragraph stays in the shared record.
bool Walker::FillParagraphStyle(const ZRParagraph& paragraph)
{
    if (m_defaults != nullptr)
        m_record.paragraphStyle = m_defaults->paragraphStyle;
    else
        m_record.paragraphStyle.Clear();
    return ZRParagraphExportStyle(paragraph, &m_record.paragraphStyle, &m_record.hasParagraphStyle);
}

void Walker::FillRunStyle(const ZRBlock& block)
{
    m_record.runStyle = m_defaults != nullptr ? m_defaults->runStyle : ZRRunStyleRecord{};
    m_record.hasRunStyle = OverlayRun(block, m_record.runStyle);
}

bool Walker::SameRunStyle(const ZRBlock& current, const ZRBlock& next) const
{
    if (m_defaults == nullptr)
        return current.SameStyle(next, true);
    // Effective styles are compared as the writers see them: the field's under each run's own.
    ZRRunStyleRecord a = m_defaults->runStyle, b = m_defaults->runStyle;
    OverlayRun(current, a);
    OverlayRun(next, b);
    return ZRRunStyleRecordIsEqual(a, b);
}

// Sends one event for each stretch of blocks with the same style, clipped to the range, whose
// offsets count from the paragraph's start. Run calls it only for paragraphs with text, and the
// search for the last filled block relies on there being at least one block.
bool Walker::EmitRuns(ZRParagraph& paragraph, uint32_t start, uint32_t finish)
{
    const std::vector<ZRBlock>& blocks = paragraph.ReadBlocks();
    const uint32_t length = uint32_t(paragraph.GetLength());
    finish = std::min(finish, length);
    // The last run that holds text: events are never extended past it.
    size_t lastFilled = blocks.size() - 1;
    while (lastFilled > 0 && blocks[lastFilled].GetSize() == 0)
        --lastFilled;
    const ZRFieldExportEvent event = paragraph.IsNative() ? kZRFieldExportNativeRun : kZRFieldExportUnicodeRun;
    size_t i = 0;
    // A block that ends exactly at start is not skipped. With blocks 0 to 5 and 5 to 9 and start
    // 5, the walk begins at the first block; it either joins the second or yields an empty stretch
    // that is dropped below.
    while (i < blocks.size() &&
           (uint32_t(blocks[i].GetEnd()) < start || (blocks[i].GetSize() == 0 && i + 1 < blocks.size())))
        ++i;
    while (i < blocks.size() && start < finish) {
        const uint32_t eventStart = std::max(uint32_t(blocks[i].GetIndex()), start);
        if (m_flags & kZRFieldExportCharacterStyles)
            FillRunStyle(blocks[i]);
        size_t last = i;
        // Grows the stretch while neighbours match. Empty blocks are passed over without a style
        // check, so they never split an event. When character styles are not asked for, nothing is
        // compared and the whole range becomes one event.
        for (size_t next = i + 1; next < blocks.size(); ++next) {
            if (uint32_t(blocks[last].GetEnd()) >= finish || last >= lastFilled)
                break;
            if (blocks[next].GetSize() == 0)
                continue;
            if ((m_flags & kZRFieldExportCharacterStyles) && !SameRunStyle(blocks[last], blocks[next]))
                break;
            last = next;
        }
        const uint32_t end = std::min(finish, uint32_t(blocks[last].GetEnd()));
        // A range that begins where a run ends would report that run with no text: nothing to say.
        if (end > eventStart) {
            m_record.runStart = eventStart;
            m_record.runLength = end - eventStart;
            if (!Send(event))
                return false;
        }
        start = end;
        i = last + 1;
        while (i < blocks.size() && blocks[i].GetSize() == 0)
            ++i;
    }
    return true;
}

// Positions count each paragraph's length plus one for the break after it. A finish before start
// is raised to start.
bool Walker::Run(ZRParagraphList& paragraphs, uint32_t start, uint32_t finish)
{
    if (paragraphs.empty())
        return true;
    finish = std::max(start, finish);
    // The paragraph holding start, and the range relative to it.
    size_t first = 0;
    uint64_t base = 0;
    // With lengths 5 and 3, start 5 stays at the end of the first paragraph, while start 6 moves
    // base to 6 and lands at offset 0 of the second. Base never passes start, so the subtraction
    // cannot wrap.
    while (first + 1 < paragraphs.size() && start - base > uint64_t(paragraphs[first]->GetLength())) {
        base += uint64_t(paragraphs[first]->GetLength()) + 1;
        ++first;
    }
    // A start beyond the whole text is pulled back to the end of the last paragraph.
    uint64_t relativeStart = std::min<uint64_t>(start - base, uint64_t(paragraphs[first]->GetLength()));
    uint64_t relativeFinish = finish - base;
    ZRTextParagraphStyle scratch;
    bool has;
    // An empty range is reported only when its paragraph has a style of its own; otherwise the
    // walk succeeds without any event.
    if (start == finish) {
        if (!ZRParagraphExportStyle(*paragraphs[first], &scratch, &has))
            return false;
        if (!has)
            return true;
    }
    // Earlier paragraphs are counted but not reported, so a range that begins inside a list
    // continues its numbers. A range that begins in mid-paragraph skips this, and that partial
    // paragraph gets number 0.
    if ((m_flags & kZRFieldExportListNumbers) && relativeStart == 0)
        for (size_t i = 0; i < first; ++i) {
            scratch.Clear();
            if (!ZRParagraphExportStyle(*paragraphs[i], &scratch, &has))
                return false;
            m_numbering.Number(scratch, has);
        }
    m_record.firstParagraph = true;
    for (size_t i = first; i < paragraphs.size(); ++i) {
        ZRParagraph& paragraph = *paragraphs[i];
        const uint64_t length = uint64_t(paragraph.GetLength());
        m_record.paragraph = &paragraph;
        // With lengths 5 and 3, finish 5 ends in the first paragraph. Finish 6 includes the break,
        // so the second paragraph is reported too, with no run events.
        m_record.lastParagraph = relativeFinish <= length || i + 1 == paragraphs.size();
        m_record.listNumber = 0;
        if ((m_flags & (kZRFieldExportParagraphStyles | kZRFieldExportListNumbers)) && !FillParagraphStyle(paragraph))
            return false;
        if ((m_flags & kZRFieldExportListNumbers) && relativeStart == 0)
            m_record.listNumber = m_numbering.Number(m_record.paragraphStyle, m_record.hasParagraphStyle);
        m_record.runStyle = m_defaults != nullptr ? m_defaults->runStyle : ZRRunStyleRecord{};
        m_record.hasRunStyle = false;
        if ((m_flags & kZRFieldExportParagraphs) && !Send(kZRFieldExportParagraphBegin))
            return false;
        if ((m_flags & kZRFieldExportRuns) && length > 0 &&
            !EmitRuns(paragraph, uint32_t(relativeStart), uint32_t(std::min(relativeFinish, length))))
            return false;
        if ((m_flags & kZRFieldExportParagraphs) && !Send(kZRFieldExportParagraphEnd))
            return false;
        if (m_record.lastParagraph)
            return true;
        m_record.firstParagraph = false;
        relativeStart = 0;
        // Reached only when relativeFinish exceeds length, so this cannot go below zero.
        relativeFinish -= length + 1;
    }
    return true;
}

}  // namespace

// Only values whose present bit is set are compared, since the others carry no meaning. A record
// with an image source equals no record, not even itself, which keeps neighbouring images in
// separate events in an effective walk.
bool ZRRunStyleRecordIsEqual(const ZRRunStyleRecord& a, const ZRRunStyleRecord& b)
{
    if (a.present != b.present)
        return false;
    auto has = [&](uint16_t bit) { return a.Has(bit); };
    return (!has(kZRRunStyleTextColor) || a.textColor == b.textColor) &&
           (!has(kZRRunStyleBackgroundColor) || a.backgroundColor == b.backgroundColor) &&
           (!has(kZRRunStyleLinkText) || SameString(a.linkText, b.linkText)) &&
           (!has(kZRRunStyleImageSource) || SameString(a.imageSource, b.imageSource)) &&
           (!has(kZRRunStyleMetadata) || SameString(a.metadata, b.metadata)) &&
           (!has(kZRRunStyleTextFont) || a.textFont == b.textFont) &&
           (!has(kZRRunStyleTextStyle) || a.textStyle == b.textStyle) &&
           (!has(kZRRunStyleTextSize) || a.textSize == b.textSize) &&
           (!has(kZRRunStyleTextShift) || a.textShift == b.textShift) && !has(kZRRunStyleImageSource);
}

// True means the walk was completed, possibly without events; false means the callback stopped it
// or a style could not be exported.
bool ZRFieldExportParagraphs(ZRParagraphList& paragraphs, uint32_t flags, uint32_t start, uint32_t finish,
                             const ZRFieldExportDefaults* defaults, ZRFieldExportCallback callback, void* context)
{
    Walker walker(flags, defaults, callback, context);
    return walker.Run(paragraphs, start, finish);
}
