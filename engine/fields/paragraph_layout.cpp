// Line layout of a paragraph: runs are cut after every tab, lines are fitted to the wrap width
// segment by segment (a segment being the text between two tabs, starting at a tab stop), and the
// lines answer heights, widths and the conversions between x positions and text indices. A run is
// measured in pieces that end at break opportunities; a word longer than the line keeps a line of
// its own rather than being cut. A run whose imageSource names an image control of the field's
// stack shows that image in place of its text, as one piece the image's size.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "fields/paragraph.h"

#include "controls/image.h"
#include "foundation/auto_ref.h"
#include "foundation/bidi.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "foundation/unicode.h"
#include "objects/link_attributes.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "objects/rectangle.h"
#include "objects/text_style.h"
#include "render/context.h"
#include "runtime/font.h"

namespace {

// What the text after a paragraph's last run reads as: a line may always break before it.
constexpr char32_t kEndOfParagraph = 0xFFFFFFFF;
// What the text after a run reads as when the next run is empty: in no break table.
constexpr char32_t kNoCharacter = 0xFFFE;
constexpr char16_t kTab = 9;
constexpr char16_t kVerticalTab = 11;
constexpr char16_t kLineSeparator = 0x2028;

bool IsSpace(char32_t codepoint)
{
    return codepoint < 0x110000 && ZRUnicodeIsWhitespace(codepoint);
}

// Whether the character breaks between any two: the tables hold 16-bit ranges above U+0E00.
bool BreaksAnywhere(char32_t codepoint)
{
    return codepoint > 0xE00 && codepoint <= 0xFFFF && ZRUnicodeIsBreakAnywhere(codepoint);
}

// Where a run is placed in its line: its font, x inside its segment, width (negative: not
// measured yet) and segment; and the image it shows with the image's size at layout.
struct Place {
    ZRFont* font = nullptr;
    float x = 0;
    float width = -1;
    size_t line = 0;
    size_t segment = 0;
    bool showsImage = false;
    ZRObjectHandle image;
    uint16_t imageWidth = 0;
    uint16_t imageHeight = 0;
};

// Whether the run was laid out as its image; the image may have gone since, until the field lays
// its text out again.
bool PlaceShowsImage(const Place& place)
{
    return place.showsImage;
}

// The width of a part of a run: an image shows whole or not at all.
float MeasurePart(const Place& place, ZRStringRef text, int32_t from, int32_t to)
{
    if (to <= from)
        return 0;
    if (PlaceShowsImage(place))
        return place.imageWidth;
    return ZRFontMeasureTextSubstringFloat(place.font, text, ZRRange{uint32_t(from), uint32_t(to - from)});
}

// The image control a run's image source names for the field: a number is an image's id, other
// text an image's name; null when there is none.
ZRImage* ResolveRunImage(ZRObject* field, ZRStringRef source)
{
    if (field == nullptr || source == nullptr || ZRStringIsEmpty(source))
        return nullptr;
    bool negative = false, invalid = false;
    uint32_t id = 0;
    ZRObject* found = ZRParseIntegerInBase(source, 10, &negative, &id, &invalid)
                          ? (negative ? nullptr : field->ResolveImageById(id))
                          : field->ResolveImageByName(source);
    ZRErrorReset();
    return dynamic_cast<ZRImage*>(found);
}

}  // namespace

bool ZRTextCanBreakBetween(char32_t before, char32_t after)
{
    const bool spaceBefore = IsSpace(before);
    const bool spaceAfter = after != 0xA0 && IsSpace(after);
    if (spaceAfter)
        return !spaceBefore;
    if (!BreaksAnywhere(before) && !BreaksAnywhere(after))
        return false;
    return (ZRUnicodeGetLineBreakRestriction(before) & kZRLineBreakNotAfter) == 0 &&
           (ZRUnicodeGetLineBreakRestriction(after) & kZRLineBreakNotBefore) == 0;
}

// Text ending exactly on a stop goes on to the next one, so that every tab moves on: a second tab
// in a row (an empty column) keeps its column.
uint16_t ZRLineTabPosition(const std::vector<uint16_t>& stops, bool grid, uint32_t tabIndex, int32_t x)
{
    if (tabIndex == 0 || stops.empty())
        return 0;
    const size_t count = stops.size();
    const int64_t last = stops.back();
    const int64_t interval = count > 1 ? last - stops[count - 2] : last;
    int64_t result = x;
    if (grid) {
        result = tabIndex <= count ? int64_t(stops[tabIndex - 1]) : last + interval * int64_t(tabIndex - count);
    } else {
        const auto stop = std::find_if(stops.begin(), stops.end(), [x](uint16_t s) { return s > x; });
        if (stop != stops.end())
            result = *stop;
        else if (interval > 0)
            result = last + interval * ((x - last) / interval + 1);
    }
    if (result == x)
        ++result;
    return uint16_t(std::clamp<int64_t>(result, 0, UINT16_MAX));
}

float ZRSegment::GetTextStart(bool vGrid) const
{
    const float span = float(right - left);
    switch (alignment) {
    case 1: {
        const float start = float(left) + (span - width) / 2;
        return vGrid ? std::max(start, float(left + padding)) : start;
    }
    case 2:
        return vGrid ? std::max(float(right - padding) - width, float(left + padding)) : float(right) - width;
    default:
        return float(left + padding);
    }
}

float ZRSegment::GetTextEnd(bool vGrid) const
{
    const float span = float(right - left);
    switch (alignment) {
    case 1: {
        const float end = float(right) - (span - width) / 2;
        return vGrid ? std::min(end, float(right - padding)) : end;
    }
    case 2:
        return float(right - padding);
    default: {
        const float end = float(left + padding) + width;
        return vGrid ? std::min(end, float(right - padding)) : end;
    }
    }
}

int32_t ZRLine::GetHeight(uint16_t fixedLineHeight) const
{
    return fixedLineHeight != 0 ? fixedLineHeight : int32_t(std::ceil(GetHeight()));
}

// The layout a paragraph keeps: its text as a string (for measuring), where each run is placed,
// the lines, and what they were made with.
struct ZRParagraphLayout {
    ZRParagraphLayoutSettings settings;
    // Held so that the settings' name, compared by identity, cannot be another name's later.
    ZRAutoRef<ZRNameRef> fontName;
    ZRAutoRef<ZRStringRef> text;
    std::vector<Place> places;
    std::vector<ZRLine> lines;
    std::vector<uint16_t> stops;
    // The paragraph's direction, from the settings or its first strong character.
    bool rightToLeft = false;
    uint64_t revision = 0;
    // How many runs show an image.
    uint32_t imageRuns = 0;

    // Whether an image a run was laid out with has gone: the run shows its text again.
    bool LostImage() const
    {
        if (imageRuns == 0)
            return false;
        return std::any_of(places.begin(), places.end(),
                           [](const Place& place) { return place.showsImage && !place.image.IsValid(); });
    }

    ~ZRParagraphLayout()
    {
        for (Place& place : places)
            ZRFontRelease(place.font);
    }
};

void ZRParagraph::LayoutDeleter::operator()(ZRParagraphLayout* layout) const
{
    delete layout;
}

namespace {

bool SameSettings(const ZRParagraphLayoutSettings& a, const ZRParagraphLayoutSettings& b)
{
    return a.fontName == b.fontName && a.fontSize == b.fontSize && a.fontStyle == b.fontStyle &&
           a.firstWidth == b.firstWidth && a.otherWidth == b.otherWidth && a.firstOffset == b.firstOffset &&
           a.otherOffset == b.otherOffset && a.wrap == b.wrap && a.vGrid == b.vGrid &&
           a.textDirection == b.textDirection && a.textAlign == b.textAlign && a.padding == b.padding &&
           a.tabStops == b.tabStops && a.tabAlignments == b.tabAlignments;
}

const std::vector<ZRLine> kNoLines;

// A vector that keeps a gap where the last insert went, so that inserts made front to back cost
// about the distance between them: the layouter splits runs in text order, and a plain insert
// would move every later run at each split (a paragraph of many runs would lay out in time
// growing with their square). The gap's slots (moved-from elements) stay in the vector until
// Close, which the destructor calls too.
template <typename T>
class GapSequence {
public:
    explicit GapSequence(std::vector<T>& items) : m_items(items) {}
    ~GapSequence() { Close(); }
    GapSequence(const GapSequence&) = delete;
    GapSequence& operator=(const GapSequence&) = delete;

    size_t size() const { return m_items.size() - m_gapSize; }
    T& operator[](size_t i) { return m_items[i < m_gapStart ? i : i + m_gapSize]; }
    const T& operator[](size_t i) const { return m_items[i < m_gapStart ? i : i + m_gapSize]; }

    // Inserts the value before element index; throws std::bad_alloc, unchanged, when the gap
    // cannot grow.
    void Insert(size_t index, T&& value)
    {
        if (m_gapSize == 0) {
            // As many slots as elements, so that growing costs a constant per insert and the
            // vector grows as it would by itself.
            const size_t count = std::max<size_t>(size(), 1);
            m_items.insert(m_items.begin() + ptrdiff_t(index), count, T{});
            m_gapStart = index;
            m_gapSize = count;
        } else if (index < m_gapStart) {
            std::move_backward(m_items.begin() + ptrdiff_t(index), m_items.begin() + ptrdiff_t(m_gapStart),
                               m_items.begin() + ptrdiff_t(m_gapStart + m_gapSize));
            m_gapStart = index;
        } else if (index > m_gapStart) {
            std::move(m_items.begin() + ptrdiff_t(m_gapStart + m_gapSize),
                      m_items.begin() + ptrdiff_t(index + m_gapSize), m_items.begin() + ptrdiff_t(m_gapStart));
            m_gapStart = index;
        }
        m_items[m_gapStart++] = std::move(value);
        --m_gapSize;
    }

    // The vector without the gap.
    std::vector<T>& Close()
    {
        if (m_gapSize > 0) {
            std::move(m_items.begin() + ptrdiff_t(m_gapStart + m_gapSize), m_items.end(),
                      m_items.begin() + ptrdiff_t(m_gapStart));
            m_items.erase(m_items.end() - ptrdiff_t(m_gapSize), m_items.end());
            m_gapStart = m_gapSize = 0;
        }
        return m_items;
    }

private:
    std::vector<T>& m_items;
    size_t m_gapStart = 0;
    size_t m_gapSize = 0;
};

}  // namespace

// Builds the lines of one paragraph. Runs are split in place (after tabs, at breaks); the places
// vector follows the run vector index for index.
class ZRParagraphLayouter {
public:
    ZRParagraphLayouter(ZRParagraph& paragraph, ZRParagraphLayout& layout)
        : m_text(paragraph.m_text),
          m_blocks(paragraph.m_blocks),
          m_layout(layout),
          m_places(layout.places),
          m_owner(paragraph.m_owner)
    {
    }

    // The paragraph's direction and the level of every run: runs are cut where the level of their
    // text changes. False when memory runs out (out-of-memory pending).
    bool ComputeLevels()
    {
        const int8_t direction = m_layout.settings.textDirection;
        const bool rightToLeft =
            direction == 1 ||
            (direction != 0 && ZRUnicodeFirstStrongIsRightToLeft(m_text.data(), uint32_t(m_text.size()), 0));
        m_layout.rightToLeft = rightToLeft;
        if (m_text.empty()) {
            for (size_t i = 0; i < m_blocks.size(); ++i)
                m_blocks[i].SetLevel(rightToLeft ? 1 : 0);
            return true;
        }
        uint8_t* levels = nullptr;
        uint32_t count = 0;
        if (!ZRBidiResolveLevelsOfChars(m_text.data(), uint32_t(m_text.size()),
                                        rightToLeft ? kZRBidiRightToLeft : kZRBidiLeftToRight, &levels, &count))
            return false;
        for (size_t i = 0; i < m_blocks.size(); ++i) {
            ZRBlock& block = m_blocks[i];
            const int32_t first = std::min(block.GetIndex(), int32_t(count) - 1);
            block.SetLevel(levels[first]);
            for (int32_t at = block.GetIndex() + 1; at < block.GetEnd(); ++at)
                if (levels[at] != levels[first]) {
                    ZRBlock tail(block);
                    tail.SetRange(at, block.GetEnd() - at);
                    block.SetRange(block.GetIndex(), at - block.GetIndex());
                    m_blocks.Insert(i + 1, std::move(tail));
                    break;
                }
        }
        ZRMemoryDeallocate(levels);
        // The paragraph joins equal runs next, on its own vector.
        m_blocks.Close();
        return true;
    }

    // Lays every line out; throws std::bad_alloc when memory runs out.
    bool Run(const std::vector<float>& oldWidths)
    {
        if (!MakePlaces() || !MakeStops())
            return false;
        SplitAfterTabs();
        const bool wrap = m_layout.settings.wrap && !m_layout.settings.vGrid;
        size_t first = 0;
        while (true) {
            const size_t lineIndex = m_layout.lines.size();
            const int32_t width = lineIndex == 0 ? m_layout.settings.firstWidth : m_layout.settings.otherWidth;
            m_layout.lines.emplace_back();
            const size_t next = LayoutLine(first, wrap, std::max(width, 1));
            ZRLine& line = m_layout.lines.back();
            // A line that replaced one of another width is redrawn over the wider of the two.
            if (lineIndex < oldWidths.size() && oldWidths[lineIndex] != line.width)
                line.changeMark = std::max(line.width, oldWidths[lineIndex]);
            if (next == SIZE_MAX)
                break;
            first = next;
        }
        if (!wrap && m_layout.settings.vGrid && m_layout.stops.size() >= 2 &&
            m_layout.stops.back() == m_layout.stops[m_layout.stops.size() - 2])
            m_layout.lines.back().width = float(m_layout.stops.back()) - 1;
        m_blocks.Close();
        m_places.Close();
        return true;
    }

private:
    char32_t CodepointAt(int32_t index) const { return ZRParagraphCodepointAt(m_text, index); }
    int32_t NextCodepoint(int32_t index) const { return ZRParagraphNextCodepoint(m_text, index); }

    bool MakePlaces()
    {
        const ZRParagraphLayoutSettings& settings = m_layout.settings;
        m_places.Close().resize(m_blocks.size());
        for (size_t i = 0; i < m_blocks.size(); ++i) {
            const ZRBlock& block = m_blocks[i];
            ZRNameRef name = settings.fontName;
            uint16_t size = settings.fontSize, style = settings.fontStyle;
            block.GetFontName(&name);
            block.GetTextSize(&size);
            block.GetTextStyle(&style);
            // An unset style is plain; style word 0 would read as condensed.
            if (style == 0)
                style = kZRTextStylePlain;
            if (name == nullptr)
                name = kZREmptyName;
            if (!ZRFontCreate(name, ZRFontStyleToFlags(style), size, &m_places[i].font))
                return false;
            // The field hears of changes to an image it shows, to lay out and draw again; an open
            // field holds it open so that it animates even where the control is hidden (opened
            // first, the image has its size before it is measured). A closed field is measured
            // only: it takes its images when it opens.
            if (ZRImage* image = ResolveRunImage(m_owner, block.GetImageSource())) {
                if (m_owner->GetOpenCount() > 0)
                    image->OpenForReferrer(m_owner, true);
                else
                    image->AddReferrer(m_owner);
                m_places[i].showsImage = true;
                ++m_layout.imageRuns;
                m_places[i].image = ZRObjectHandle(image);
                m_places[i].imageWidth = image->GetRect().width;
                m_places[i].imageHeight = image->GetRect().height;
            }
        }
        return true;
    }

    // The tab stops in force: the paragraph's own, else one at eight space widths.
    bool MakeStops()
    {
        m_layout.stops = m_layout.settings.tabStops;
        if (!m_layout.stops.empty())
            return true;
        ZRAutoRef<ZRStringRef> space;
        if (!ZRStringCreateWithCString(" ", space.Out()))
            return false;
        ZRFont* font = m_places.size() == 0 ? nullptr : m_places[0].font;
        float width = ZRFontMeasureTextFloat(font, space.Get());
        if (width <= 0)
            width = 8;
        m_layout.stops.push_back(uint16_t(std::clamp(std::lround(width * 8), 1L, long(UINT16_MAX))));
        return true;
    }

    // Splits run i at the index; the second part goes after it with the same style. Apart from
    // the splits after tabs, the first part never ends with a tab, so a segment end found before
    // only moves with the runs.
    void SplitBlock(size_t i, int32_t at)
    {
        if (m_scanValid && i < m_scanFrom) {
            ++m_scanFrom;
            ++m_scanEnd;
        } else if (m_scanValid && i <= m_scanEnd) {
            ++m_scanEnd;
        }
        ZRBlock tail(m_blocks[i]);
        tail.SetRange(at, m_blocks[i].GetEnd() - at);
        m_blocks[i].SetRange(m_blocks[i].GetIndex(), at - m_blocks[i].GetIndex());
        m_blocks.Insert(i + 1, std::move(tail));
        Place copy = m_places[i];
        ZRFontRetain(copy.font);
        copy.width = -1;
        m_places[i].width = -1;
        m_places.Insert(i + 1, std::move(copy));
    }

    // Every tab ends its run; a tab ending the paragraph is followed by an empty run, the segment
    // after it.
    void SplitAfterTabs()
    {
        for (size_t i = 0; i < m_blocks.size(); ++i) {
            const ZRBlock& block = m_blocks[i];
            for (int32_t p = block.GetIndex(); p < block.GetEnd(); ++p) {
                if (m_text[size_t(p)] != kTab)
                    continue;
                if (p + 1 < block.GetEnd()) {
                    SplitBlock(i, p + 1);
                    break;
                }
                if (i + 1 == m_blocks.size())
                    SplitBlock(i, p + 1);
                break;
            }
        }
        m_scanValid = false;
    }

    // The last run of the segment that starts with run from: the next run that ends with a tab, or
    // the paragraph's last. Lines go forward, so the end found for one line serves the next ones
    // up to it.
    size_t SegmentEnd(size_t from)
    {
        if (!m_scanValid || from < m_scanFrom || from > m_scanEnd) {
            m_scanValid = true;
            m_scanFrom = m_scanEnd = from;
            while (m_scanEnd + 1 < m_blocks.size() && !EndsWithTab(m_scanEnd))
                ++m_scanEnd;
        }
        return m_scanEnd;
    }

    bool EndsWithTab(size_t i) const
    {
        const ZRBlock& block = m_blocks[i];
        return block.GetSize() > 0 && m_text[size_t(block.GetEnd() - 1)] == kTab;
    }

    // The width of [from, to) in run i's font; a final tab, vertical tab or line separator takes
    // no room.
    float Measure(size_t i, int32_t from, int32_t to) const
    {
        if (to > from) {
            const char16_t last = m_text[size_t(to - 1)];
            if (last == kTab || last == kVerticalTab || last == kLineSeparator)
                --to;
        }
        return MeasurePart(m_places[i], m_layout.text.Get(), from, to);
    }

    float BlockWidth(size_t i)
    {
        Place& place = m_places[i];
        if (place.width < 0)
            place.width = Measure(i, m_blocks[i].GetIndex(), m_blocks[i].GetEnd());
        return place.width;
    }

    // How much of run i fits into room pixels. *breakAt is the last break opportunity that fits
    // (the first one when none does, so that an overlong word overflows), moved over the spaces
    // after it; *fitted whether any piece fitted. True when the run fits up to its end.
    bool FitBlock(size_t i, float room, bool afterTab, int32_t* breakAt, bool* fitted)
    {
        const ZRBlock& block = m_blocks[i];
        const int32_t start = block.GetIndex(), end = block.GetEnd();
        *breakAt = start;
        if (block.GetSize() == 0) {
            *fitted = i + 1 == m_blocks.size();
            return true;
        }
        if (PlaceShowsImage(m_places[i])) {
            *breakAt = end;
            *fitted = room >= m_places[i].imageWidth;
            return *fitted;
        }
        char32_t afterRun = kEndOfParagraph;
        if (i + 1 < m_blocks.size())
            afterRun = m_blocks[i + 1].GetSize() == 0 ? kNoCharacter : CodepointAt(m_blocks[i + 1].GetIndex());
        // A line may break right after a tab: an empty piece at the start fits.
        bool anyFit = afterTab;
        bool whole = false;
        float sum = 0;
        int32_t pieceStart = start;
        for (int32_t at = start; at < end;) {
            const char32_t before = CodepointAt(at);
            const int32_t next = NextCodepoint(at);
            int32_t pieceEnd;
            bool opportunity;
            if (next >= end) {
                pieceEnd = end;
                opportunity = afterRun == kEndOfParagraph || ZRTextCanBreakBetween(before, afterRun);
            } else if (ZRTextCanBreakBetween(before, CodepointAt(next))) {
                pieceEnd = next;
                opportunity = true;
            } else {
                at = next;
                continue;
            }
            sum += Measure(i, pieceStart, pieceEnd);
            if (anyFit && sum > room)
                break;
            if (sum <= room) {
                anyFit = true;
                whole = pieceEnd == end;
            }
            if (opportunity)
                *breakAt = pieceEnd;
            if (sum >= room)
                break;
            pieceStart = at = pieceEnd;
        }
        while (*breakAt < end && IsSpace(CodepointAt(*breakAt)))
            *breakAt = NextCodepoint(*breakAt);
        *fitted = anyFit;
        return whole;
    }

    enum class Fit { kWhole, kMoveSegment, kBreak };

    // Word wrap of one segment into room pixels. kBreak leaves *lineEnd as the last run that stays
    // on the line (the run holding the break is split there).
    Fit FitSegment(const ZRSegment& segment, bool firstOfLine, float room, size_t* lineEnd)
    {
        float x0 = 0;
        bool haveCandidate = false, stopped = false;
        size_t candidate = segment.lastBlock;
        int32_t breakAt = m_blocks[segment.lastBlock].GetEnd();
        for (size_t i = segment.firstBlock; i <= segment.lastBlock; ++i) {
            const bool afterTab = i == segment.firstBlock && !firstOfLine;
            int32_t at;
            bool fitted;
            const bool whole = FitBlock(i, std::max(0.0f, room - x0), afterTab, &at, &fitted);
            const int32_t start = m_blocks[i].GetIndex();
            if (whole) {
                if (at > start || (m_blocks[i].GetSize() == 0 && fitted)) {
                    haveCandidate = true;
                    candidate = i;
                    breakAt = at;
                }
                x0 += BlockWidth(i);
                continue;
            }
            if (fitted) {
                if (at > start || !haveCandidate) {
                    haveCandidate = true;
                    candidate = i;
                    breakAt = at;
                }
                stopped = true;
                break;
            }
            if (haveCandidate) {
                stopped = true;
                break;
            }
            // Nothing fits yet: the first word overflows the line rather than leave it empty.
            if (at > start) {
                haveCandidate = true;
                candidate = i;
                breakAt = at;
                stopped = true;
                break;
            }
            x0 += BlockWidth(i);
        }
        if (!stopped && !haveCandidate) {
            candidate = segment.lastBlock;
            breakAt = m_blocks[candidate].GetEnd();
        }
        // Spaces after the break stay on the line, into the next runs of the segment.
        while (true) {
            if (breakAt < m_blocks[candidate].GetEnd()) {
                if (!IsSpace(CodepointAt(breakAt)))
                    break;
                breakAt = NextCodepoint(breakAt);
            } else if (candidate < segment.lastBlock) {
                ++candidate;
                breakAt = m_blocks[candidate].GetIndex();
            } else {
                break;
            }
        }
        // A vertical tab before the break ends the line right after it.
        for (size_t i = segment.firstBlock; i <= candidate; ++i) {
            const int32_t to = i == candidate ? breakAt : m_blocks[i].GetEnd();
            const int32_t from = m_blocks[i].GetIndex();
            const auto found = std::find(m_text.begin() + from, m_text.begin() + std::max(from, to), kVerticalTab);
            if (found != m_text.begin() + std::max(from, to)) {
                candidate = i;
                breakAt = int32_t(found - m_text.begin()) + 1;
                break;
            }
        }
        if (candidate == segment.lastBlock && breakAt == m_blocks[candidate].GetEnd()) {
            float total = 0;
            for (size_t i = segment.firstBlock; i <= segment.lastBlock; ++i)
                total += BlockWidth(i);
            // A segment after a tab that runs past the room moves whole to the next line.
            if (total > room && !firstOfLine)
                return Fit::kMoveSegment;
            return Fit::kWhole;
        }
        // Break before a run's start: the run before it ends the line.
        while (breakAt == m_blocks[candidate].GetIndex() && candidate > segment.firstBlock &&
               m_blocks[candidate].GetSize() > 0)
            --candidate, breakAt = m_blocks[candidate].GetEnd();
        if (breakAt == m_blocks[candidate].GetIndex() && candidate == segment.firstBlock &&
            m_blocks[candidate].GetSize() > 0)
            return firstOfLine ? Fit::kWhole : Fit::kMoveSegment;
        if (breakAt < m_blocks[candidate].GetEnd())
            SplitBlock(candidate, breakAt);
        *lineEnd = candidate;
        return Fit::kBreak;
    }

    uint8_t TabAlignment(size_t index) const
    {
        const std::vector<uint8_t>& alignments = m_layout.settings.tabAlignments;
        if (alignments.empty())
            return m_layout.rightToLeft ? 2 : 0;
        return alignments[std::min(index, alignments.size() - 1)];
    }

    // Visual order and x of the segment's runs: runs at a level of at least each odd level are
    // reversed, from the highest level down.
    void ReorderSegment(ZRSegment& segment, size_t lineIndex, size_t segmentIndex)
    {
        segment.visualOrder.clear();
        uint8_t highest = 0, lowestOdd = UINT8_MAX;
        for (size_t i = segment.firstBlock; i <= segment.lastBlock; ++i) {
            segment.visualOrder.push_back(i);
            const uint8_t level = m_blocks[i].GetLevel();
            highest = std::max(highest, level);
            if (level & 1)
                lowestOdd = std::min(lowestOdd, level);
        }
        for (int level = highest; lowestOdd != UINT8_MAX && level >= lowestOdd; --level) {
            auto run = segment.visualOrder.begin();
            while (run != segment.visualOrder.end()) {
                if (m_blocks[*run].GetLevel() < level) {
                    ++run;
                    continue;
                }
                auto stop = std::find_if(run, segment.visualOrder.end(),
                                         [&](size_t i) { return m_blocks[i].GetLevel() < level; });
                std::reverse(run, stop);
                run = stop;
            }
        }
        float x = 0;
        for (size_t i : segment.visualOrder) {
            m_places[i].x = x;
            m_places[i].line = lineIndex;
            m_places[i].segment = segmentIndex;
            x += BlockWidth(i);
        }
    }

    // Lays out the line that starts with run first (the line just appended); the index of the run
    // the next line starts with, or SIZE_MAX after the paragraph's last.
    size_t LayoutLine(size_t first, bool wrap, int32_t room)
    {
        const ZRParagraphLayoutSettings& settings = m_layout.settings;
        const size_t lineIndex = m_layout.lines.size() - 1;
        std::vector<ZRSegment> segments;
        size_t next = SIZE_MAX;
        float x = 0, width = 0;
        for (size_t from = first; from < m_blocks.size();) {
            ZRSegment segment;
            segment.firstBlock = from;
            segment.lastBlock = SegmentEnd(from);
            const uint32_t index = uint32_t(segments.size());
            const int32_t left = ZRLineTabPosition(m_layout.stops, settings.vGrid, index, int32_t(std::ceil(x)));
            segment.left = int16_t(std::min<int32_t>(left, INT16_MAX));
            segment.alignment = TabAlignment(index);
            segment.padding = settings.vGrid ? settings.padding : 0;
            if (wrap) {
                size_t lineEnd = segment.lastBlock;
                const Fit fit = FitSegment(segment, segments.empty(), float(room - left), &lineEnd);
                if (fit == Fit::kMoveSegment) {
                    next = from;
                    break;
                }
                if (fit == Fit::kBreak) {
                    segment.lastBlock = lineEnd;
                    next = lineEnd + 1;
                }
            }
            float w = 0;
            for (size_t i = segment.firstBlock; i <= segment.lastBlock; ++i)
                w += BlockWidth(i);
            segment.width = w;
            const bool last = next != SIZE_MAX || segment.lastBlock + 1 == m_blocks.size();
            const bool trailingTabStop =
                (segment.alignment == 2 && !m_layout.rightToLeft) || (segment.alignment == 0 && m_layout.rightToLeft);
            float right;
            if (last && !settings.vGrid && !EndsWithTab(segment.lastBlock) && !trailingTabStop)
                right = float(left) + w;
            else
                right = ZRLineTabPosition(m_layout.stops, settings.vGrid, index + 1, int32_t(std::ceil(w)) + left);
            segment.right = int16_t(std::clamp<float>(std::ceil(right), INT16_MIN, INT16_MAX));
            width += right - float(left);
            x = float(left) + w;
            segments.push_back(std::move(segment));
            if (last)
                break;
            from = segments.back().lastBlock + 1;
        }
        ZRLine& line = m_layout.lines.back();
        line.width = width;
        if (m_layout.rightToLeft)
            for (ZRSegment& segment : segments) {
                const int16_t left = segment.left;
                segment.left = int16_t(width - segment.right);
                segment.right = int16_t(width - left);
            }
        line.alignOffset = 0;
        if (wrap && !settings.vGrid) {
            if (settings.textAlign == 1)
                line.alignOffset = int16_t((float(room) - width) / 2);
            else if (settings.textAlign == 2)
                line.alignOffset = int16_t(float(room) - width);
        }
        for (size_t s = 0; s < segments.size(); ++s)
            ReorderSegment(segments[s], lineIndex, s);
        line.firstBlock = first;
        line.lastBlock = segments.back().lastBlock;
        line.segments = std::move(segments);
        line.start = m_blocks[line.firstBlock].GetIndex();
        line.length = m_blocks[line.lastBlock].GetEnd() - line.start;
        for (size_t i = line.firstBlock; i <= line.lastBlock; ++i) {
            const Place& place = m_places[i];
            if (PlaceShowsImage(place)) {
                // An image stands on the baseline, or as far below it as the run is shifted.
                int16_t shift = 0;
                m_blocks[i].GetTextShift(&shift);
                line.ascent = std::max(line.ascent, std::max(0.0f, float(place.imageHeight) - float(shift) + 2));
                line.descent = std::max(line.descent, std::max(0.0f, float(shift)));
                line.leading = std::max(line.leading, 2.0f);
                continue;
            }
            line.ascent = std::max(line.ascent, ZRFontGetAscent(place.font));
            line.descent = std::max(line.descent, ZRFontGetDescent(place.font));
            line.leading = std::max(line.leading, ZRFontGetLeading(place.font));
        }
        return next;
    }

    std::u16string& m_text;
    GapSequence<ZRBlock> m_blocks;
    ZRParagraphLayout& m_layout;
    GapSequence<Place> m_places;
    ZRObject* m_owner;
    // The last segment end found: the runs from m_scanFrom up to m_scanEnd end with no tab, and
    // m_scanEnd ends with one or is the last run.
    bool m_scanValid = false;
    size_t m_scanFrom = 0;
    size_t m_scanEnd = 0;
};

bool ZRParagraph::ShowsImage(const ZRObject* image, bool* outResized) const
{
    *outResized = false;
    if (m_layout == nullptr)
        return false;
    bool shown = false;
    for (const Place& place : m_layout->places) {
        // An image that is going no longer answers to its handle.
        if (place.showsImage && !place.image.IsValid()) {
            shown = *outResized = true;
            continue;
        }
        if (!place.image.Refers(image))
            continue;
        shown = true;
        const ZRRectangle& rect = image->GetRect();
        *outResized = *outResized || rect.width != place.imageWidth || rect.height != place.imageHeight;
    }
    return shown;
}

void ZRParagraph::HoldImages(ZRObject* owner, bool hold) const
{
    if (m_layout == nullptr)
        return;
    // The owner hears of no change while it takes or lets go of an image, so the places stay.
    for (const Place& place : m_layout->places)
        if (auto* image = dynamic_cast<ZRImage*>(place.image.Get())) {
            if (hold)
                image->OpenForReferrer(owner, true);
            else
                image->ReleaseReferrer(owner);
        }
}

void ZRParagraph::ForgetLayout()
{
    m_layout.reset();
}

bool ZRParagraph::NeedsLayout() const
{
    return m_layout == nullptr || m_layout->revision != m_revision;
}

bool ZRParagraph::Layout(const ZRParagraphLayoutSettings& settings, bool force, bool* countChanged)
{
    if (countChanged != nullptr)
        *countChanged = false;
    if (!force && !NeedsLayout() && SameSettings(m_layout->settings, settings) && !m_layout->LostImage()) {
        m_layout->settings.spaceTop = settings.spaceTop;
        m_layout->settings.spaceBottom = settings.spaceBottom;
        return true;
    }
    const size_t oldCount = NeedsLayout() ? 0 : m_layout->lines.size();
    try {
        std::vector<float> oldWidths;
        if (m_layout != nullptr)
            for (const ZRLine& line : m_layout->lines)
                oldWidths.push_back(line.width);
        m_layout.reset();
        std::unique_ptr<ZRParagraphLayout, LayoutDeleter> layout(new ZRParagraphLayout);
        layout->settings = settings;
        if (settings.fontName != nullptr)
            layout->fontName.Reset(ZRRetain(settings.fontName));
        EnsureBlocks();
        ZRParagraphLayouter layouter(*this, *layout);
        if (!layouter.ComputeLevels())
            return false;
        MergeBlocks();
        if (!CopyText(layout->text.Out()) || !layouter.Run(oldWidths))
            return false;
        layout->revision = m_revision;
        m_layout = std::move(layout);
    } catch (const std::bad_alloc&) {
        m_layout.reset();
        return ZRErrorThrowOutOfMemory();
    }
    if (countChanged != nullptr)
        *countChanged = m_layout->lines.size() != oldCount;
    return true;
}

const std::vector<ZRLine>& ZRParagraph::GetLines() const
{
    return NeedsLayout() ? kNoLines : m_layout->lines;
}

int32_t ZRParagraph::GetSpaceTop() const
{
    return NeedsLayout() ? 0 : m_layout->settings.spaceTop;
}

int32_t ZRParagraph::GetSpaceBottom() const
{
    return NeedsLayout() ? 0 : m_layout->settings.spaceBottom;
}

int32_t ZRParagraph::GetHeight(uint16_t fixedLineHeight) const
{
    // A hidden paragraph takes no room.
    const std::vector<ZRLine>& lines = GetLines();
    if (lines.empty() || GetHidden())
        return 0;
    float height = 0;
    for (const ZRLine& line : lines)
        height += fixedLineHeight != 0 ? float(fixedLineHeight) : line.GetHeight();
    return int32_t(height) + GetSpaceTop() + GetSpaceBottom();
}

int32_t ZRParagraph::GetHeightThrough(int32_t index, uint16_t fixedLineHeight) const
{
    const std::vector<ZRLine>& lines = GetLines();
    if (lines.empty() || GetHidden())
        return 0;
    int32_t height = GetSpaceTop();
    for (const ZRLine& line : lines) {
        height += line.GetHeight(fixedLineHeight);
        if (line.start + line.length >= index)
            return height;
    }
    return height + GetSpaceBottom();
}

int32_t ZRParagraph::GetLineTop(size_t lineIndex, uint16_t fixedLineHeight) const
{
    const std::vector<ZRLine>& lines = GetLines();
    int32_t top = GetSpaceTop();
    for (size_t i = 0; i < lineIndex && i < lines.size(); ++i)
        top += lines[i].GetHeight(fixedLineHeight);
    return top;
}

size_t ZRParagraph::GetLineAtY(float y, uint16_t fixedLineHeight) const
{
    const std::vector<ZRLine>& lines = GetLines();
    float top = float(GetSpaceTop());
    for (size_t i = 0; i < lines.size(); ++i) {
        top += float(lines[i].GetHeight(fixedLineHeight));
        if (y < top)
            return i;
    }
    return lines.empty() ? 0 : lines.size() - 1;
}

float ZRParagraph::GetLineOffset(size_t lineIndex) const
{
    const std::vector<ZRLine>& lines = GetLines();
    if (lineIndex >= lines.size())
        return 0;
    const ZRParagraphLayoutSettings& settings = m_layout->settings;
    const ZRLine& line = lines[lineIndex];
    float offset = float(lineIndex == 0 ? settings.firstOffset : settings.otherOffset);
    if (settings.wrap && !settings.vGrid)
        return offset + line.alignOffset;
    // A line that does not wrap is aligned in the room it would have had.
    const float room = float(lineIndex == 0 ? settings.firstWidth : settings.otherWidth);
    if (line.width < room) {
        if (settings.textAlign == 1)
            offset += (room - line.width) / 2;
        else if (settings.textAlign == 2)
            offset += room - line.width;
    }
    return offset;
}

uint16_t ZRParagraph::GetWidth() const
{
    float widest = 0;
    const std::vector<ZRLine>& lines = GetLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const float indent = float(i == 0 ? m_layout->settings.firstOffset : m_layout->settings.otherOffset);
        widest = std::max(widest, std::ceil(lines[i].width) + std::max(indent, 0.0f));
    }
    return uint16_t(std::clamp(widest, 0.0f, float(UINT16_MAX)));
}

size_t ZRParagraph::GetLineAt(int32_t index) const
{
    const std::vector<ZRLine>& lines = GetLines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (index >= lines[i].start && index < lines[i].start + lines[i].length)
            return i;
    return lines.empty() ? 0 : lines.size() - 1;
}

namespace {

// The run's x of an index relative to its segment's text start.
float BlockCursorX(const ZRParagraphLayout& layout, const std::vector<ZRBlock>& blocks, const ZRLine& line, size_t i,
                   int32_t index)
{
    const ZRBlock& block = blocks[i];
    const Place& place = layout.places[i];
    const ZRSegment& segment = line.segments[place.segment];
    index = std::clamp(index, block.GetIndex(), block.GetEnd());
    if (i == segment.lastBlock && index == block.GetEnd() && block.GetSize() > 0 &&
        ZRStringGetCharAtIndex(layout.text.Get(), uint32_t(block.GetEnd() - 1)) == kTab)
        return float(segment.right) - segment.GetTextStart(layout.settings.vGrid);
    int32_t to = index;
    if (to > block.GetIndex()) {
        const char16_t last = ZRStringGetCharAtIndex(layout.text.Get(), uint32_t(to - 1));
        if (last == kTab || last == kVerticalTab || last == kLineSeparator)
            --to;
    }
    const float measured = MeasurePart(place, layout.text.Get(), block.GetIndex(), to);
    if (block.GetLevel() & 1)
        return place.x + std::max(place.width, 0.0f) - measured;
    return place.x + measured;
}

}  // namespace

float ZRParagraph::XOfIndex(size_t lineIndex, int32_t index, bool trailing) const
{
    const std::vector<ZRLine>& lines = GetLines();
    if (lineIndex >= lines.size())
        return 0;
    const ZRLine& line = lines[lineIndex];
    size_t i = line.firstBlock;
    while (i < line.lastBlock && m_blocks[i].GetEnd() < index)
        ++i;
    const ZRSegment* segment = &line.segments[m_layout->places[i].segment];
    if (i < line.lastBlock && index == m_blocks[i].GetEnd() && (trailing || segment->visualOrder.back() == i)) {
        ++i;
        segment = &line.segments[m_layout->places[i].segment];
    }
    return BlockCursorX(*m_layout, m_blocks, line, i, index) + segment->GetTextStart(m_layout->settings.vGrid);
}

int32_t ZRParagraph::IndexAtX(size_t lineIndex, float x, bool exact) const
{
    const std::vector<ZRLine>& lines = GetLines();
    if (lineIndex >= lines.size())
        return 0;
    const ZRLine& line = lines[lineIndex];
    const bool vGrid = m_layout->settings.vGrid;
    size_t chosen = line.lastBlock;
    bool found = false;
    for (size_t s = 0; s < line.segments.size() && !found; ++s) {
        const ZRSegment& segment = line.segments[s];
        const float start = segment.GetTextStart(vGrid);
        for (size_t i = segment.firstBlock; i <= segment.lastBlock; ++i) {
            const float left = start + m_layout->places[i].x;
            if (x >= left && x <= left + std::max(m_layout->places[i].width, 0.0f)) {
                chosen = i;
                found = true;
                break;
            }
        }
        if (found || !(x > segment.left && x <= segment.right))
            continue;
        // In the segment's column but beside its text: the nearer text end takes it.
        found = true;
        if (x < start) {
            chosen = segment.visualOrder.front();
            if (s > 0 && x < (line.segments[s - 1].GetTextEnd(vGrid) + start) / 2)
                chosen = line.segments[s - 1].visualOrder.back();
        } else {
            chosen = segment.visualOrder.back();
            if (s + 1 < line.segments.size() &&
                x >= (segment.GetTextEnd(vGrid) + line.segments[s + 1].GetTextStart(vGrid)) / 2)
                chosen = line.segments[s + 1].visualOrder.front();
        }
    }
    const Place& place = m_layout->places[chosen];
    const ZRSegment& segment = line.segments[place.segment];
    const ZRBlock& block = m_blocks[chosen];
    const float local = x - segment.GetTextStart(vGrid);
    // Walk the characters of the run: the first whose edge (exact) or middle lies past x ends it.
    int32_t result = block.GetEnd();
    float previousX = BlockCursorX(*m_layout, m_blocks, line, chosen, block.GetIndex());
    for (int32_t at = block.GetIndex(); at < block.GetEnd();) {
        const int32_t next =
            int32_t(ZRUnicodeNextGraphemeBoundary(m_text.data(), uint32_t(m_text.size()), uint32_t(at)));
        const int32_t bounded = std::min(next, block.GetEnd());
        const float nextX = BlockCursorX(*m_layout, m_blocks, line, chosen, bounded);
        const float threshold = exact ? nextX : (previousX + nextX) / 2;
        const bool past = (block.GetLevel() & 1) ? threshold <= local : threshold > local;
        if (past) {
            result = at;
            break;
        }
        previousX = nextX;
        at = bounded;
    }
    // A point past the end of a wrapped line lands before its break.
    if (result == block.GetEnd() && chosen == line.lastBlock && lineIndex + 1 < lines.size() && result > line.start)
        result = int32_t(ZRUnicodePreviousGraphemeBoundary(m_text.data(), uint32_t(result)));
    return result;
}

int32_t ZRParagraph::GetVisualNeighbour(int32_t index, bool right, bool* outRightToLeft) const
{
    *outRightToLeft = false;
    const std::vector<ZRLine>& lines = GetLines();
    if (lines.empty())
        return -1;
    const size_t l = GetLineAt(index);
    const ZRLine& line = lines[l];
    for (size_t i = line.firstBlock; i <= line.lastBlock; ++i)
        if (index >= m_blocks[i].GetIndex() && (index < m_blocks[i].GetEnd() || i == line.lastBlock)) {
            *outRightToLeft = (m_blocks[i].GetLevel() & 1) != 0;
            break;
        }
    // A wrapped line's end is the next line's start, where the insertion point shows.
    const int32_t last = l + 1 < lines.size() ? line.start + line.length - 1 : line.start + line.length;
    const float x = XOfIndex(l, index, false);
    int32_t best = -1;
    float bestX = 0;
    for (int32_t at = line.start; at <= last;) {
        const float atX = XOfIndex(l, at, false);
        const bool beyond = right ? atX > x + 0.5f : atX < x - 0.5f;
        const bool nearer = best < 0 || (right ? atX < bestX : atX > bestX) ||
                            (atX == bestX && std::abs(at - index) < std::abs(best - index));
        if (at != index && beyond && nearer) {
            best = at;
            bestX = atX;
        }
        if (at >= int32_t(m_text.size()))
            break;
        at = int32_t(ZRUnicodeNextGraphemeBoundary(m_text.data(), uint32_t(m_text.size()), uint32_t(at)));
    }
    return best;
}

void ZRParagraph::GetIndexPosition(int32_t index, uint16_t fixedLineHeight, float* outX, float* outY) const
{
    const std::vector<ZRLine>& lines = GetLines();
    if (lines.empty()) {
        *outX = *outY = 0;
        return;
    }
    const size_t line = GetLineAt(index);
    *outY = float(GetLineTop(line, fixedLineHeight));
    // Indent and alignment move a line under vGrid too: drawing and hit testing place it so.
    *outX = XOfIndex(line, index, false) + GetLineOffset(line);
}

bool ZRParagraph::GetRangeExtent(int32_t* start, int32_t* end, float* outLeft, float* outRight) const
{
    const std::vector<ZRLine>& lines = GetLines();
    const int32_t length = GetLength();
    const int32_t from = std::clamp(*start, 0, length), to = std::clamp(*end, from, length);
    *start -= length + 1;
    *end -= length + 1;
    *outLeft = *outRight = 0;
    if (lines.empty())
        return false;
    const size_t first = GetLineAt(from);
    const size_t last = to > from ? GetLineAt(to - 1) : first;
    float left = 0, right = 0;
    for (size_t l = first; l <= last; ++l) {
        const ZRLine& line = lines[l];
        const float offset = GetLineOffset(l);
        const float lineLeft = XOfIndex(l, l == first ? from : line.start, false) + offset;
        float lineRight;
        if (l == last) {
            lineRight = XOfIndex(l, to, false) + offset;
        } else {
            // A line the range runs past ends before its trailing spaces.
            int32_t stop = line.start + line.length;
            while (stop > line.start &&
                   IsSpace(ZRParagraphCodepointAt(m_text, ZRParagraphPreviousCodepoint(m_text, stop))))
                stop = ZRParagraphPreviousCodepoint(m_text, stop);
            lineRight = XOfIndex(l, stop, false) + offset;
        }
        left = l == first ? lineLeft : std::min(left, lineLeft);
        right = l == first ? lineRight : std::max(right, lineRight);
    }
    *outLeft = left;
    *outRight = std::max(left, right);
    return true;
}

std::vector<std::pair<float, float>> ZRParagraph::GetSelectionSpans(size_t lineIndex, int32_t from, int32_t to) const
{
    std::vector<std::pair<float, float>> spans;
    const std::vector<ZRLine>& lines = GetLines();
    if (lineIndex >= lines.size() || from >= to)
        return spans;
    const ZRLine& line = lines[lineIndex];
    const bool vGrid = m_layout->settings.vGrid;
    for (size_t i = line.firstBlock; i <= line.lastBlock; ++i) {
        const ZRBlock& block = m_blocks[i];
        const int32_t start = std::max(from, block.GetIndex()), end = std::min(to, block.GetEnd());
        if (start >= end)
            continue;
        const float origin = line.segments[m_layout->places[i].segment].GetTextStart(vGrid);
        const float a = origin + BlockCursorX(*m_layout, m_blocks, line, i, start);
        const float b = origin + BlockCursorX(*m_layout, m_blocks, line, i, end);
        spans.emplace_back(std::min(a, b), std::max(a, b));
    }
    return spans;
}

void ZRParagraph::GetLineTextEdges(size_t lineIndex, float* outLeft, float* outRight) const
{
    const std::vector<ZRLine>& lines = GetLines();
    *outLeft = *outRight = 0;
    if (lineIndex >= lines.size() || lines[lineIndex].segments.empty())
        return;
    const ZRLine& line = lines[lineIndex];
    const bool vGrid = m_layout->settings.vGrid;
    *outLeft = line.segments.front().GetTextStart(vGrid);
    *outRight = line.segments.back().GetTextEnd(vGrid);
}

namespace {

constexpr uint32_t kSlotText = 0;
constexpr uint32_t kSlotBackground = 1;
constexpr uint32_t kSlotBorder = 3;

bool Boxed(uint16_t style)
{
    return (style & (kZRTextStyleBox | kZRTextStyleThreeDBox)) != 0;
}

}  // namespace

void ZRParagraph::DrawLine(ZRContext& context, size_t lineIndex, float x, int16_t lineBaseline,
                           const ZRRunDrawing& drawing) const
{
    const std::vector<ZRLine>& lines = GetLines();
    if (lineIndex >= lines.size())
        return;
    const ZRLine& line = lines[lineIndex];
    const bool vGrid = m_layout->settings.vGrid;
    const ZRObject* field = drawing.field;
    const ZRLinkAttributes& links = drawing.links != nullptr ? *drawing.links : ZRdefaultlinkattributes;
    // The style a run draws in: its own, else the field's.
    const auto styleOf = [&](size_t i) {
        uint16_t style = m_layout->settings.fontStyle;
        m_blocks[i].GetTextStyle(&style);
        return style;
    };
    for (const ZRSegment& segment : line.segments) {
        const float start = x + segment.GetTextStart(vGrid);
        for (size_t k = 0; k < segment.visualOrder.size(); ++k) {
            const size_t i = segment.visualOrder[k];
            const ZRBlock& block = m_blocks[i];
            int32_t end = block.GetEnd();
            // A final tab, vertical tab or line separator shows nothing.
            if (end > block.GetIndex()) {
                const char16_t last = m_text[size_t(end - 1)];
                if (last == kTab || last == kVerticalTab || last == kLineSeparator)
                    --end;
            }
            if (end <= block.GetIndex())
                continue;
            const Place& place = m_layout->places[i];
            // A table cell's text stops short of the next cell, inside its padding.
            if (vGrid) {
                const int32_t left = int32_t(std::floor(start + place.x));
                const int32_t right = int32_t(std::floor(x)) + segment.right - 2 * segment.padding;
                context.Save();
                context.ClipToRect(ZRRectangle{int16_t(std::clamp(left, INT16_MIN + 0, INT16_MAX + 0)),
                                               int16_t(std::max(lineBaseline - 16384, INT16_MIN + 0)),
                                               uint16_t(std::clamp(right - left, 0, UINT16_MAX + 0)), 32767});
            }
            const ZRRange range{uint32_t(block.GetIndex()), uint32_t(end - block.GetIndex())};
            // A shifted run sits that far below the line's baseline (above it when negative).
            int16_t shift = 0;
            block.GetTextShift(&shift);
            const int16_t baseline = int16_t(std::clamp(lineBaseline + shift, INT16_MIN + 0, INT16_MAX + 0));
            if (PlaceShowsImage(place)) {
                // The image in place of the text, standing on the baseline.
                if (auto* image = dynamic_cast<ZRImage*>(place.image.Get()))
                    image->DrawCentered(
                        context,
                        int16_t(std::clamp<int64_t>(std::lround(start + place.x + float(place.imageWidth) / 2),
                                                    INT16_MIN, INT16_MAX)),
                        int16_t(std::clamp<int32_t>(baseline - place.imageHeight / 2, INT16_MIN, INT16_MAX)));
                if (vGrid)
                    context.Restore();
                continue;
            }
            const uint16_t style = styleOf(i);
            const bool link = (style & kZRTextStyleLink) != 0;
            ZRColor color;
            const bool ownColor = block.GetForeColor(&color);
            if (!ownColor && link)
                color = (block.GetFlags() & kZRBlockFlagLinkPressed) != 0   ? links.hiliteColor
                        : (block.GetFlags() & kZRBlockFlagLinkVisited) != 0 ? links.visitedColor
                                                                            : links.color;
            const bool colored = ownColor || link;
            if (colored)
                context.SetForeground(color);
            ZRColor back;
            const bool withBackground = block.GetBackColor(&back);
            if (withBackground)
                context.SetBackground(back);
            const bool underline = (style & kZRTextStyleUnderline) != 0 || (link && links.underline);
            const bool strikeout = (style & kZRTextStyleStrikeout) != 0;
            const float runX = start + place.x;
            const float ascent = ZRFontGetAscent(place.font), descent = ZRFontGetDescent(place.font);
            const bool rightToLeft = (block.GetLevel() & 1) != 0;
            const bool measured =
                underline || strikeout || Boxed(style) || (context.GetType() == kZRContextTypePrint && link);
            const float width = measured ? ZRFontMeasureTextSubstringFloat(place.font, m_layout->text.Get(), range) : 0;
            const auto drawText = [&]() {
                context.DrawTextSubstring(runX, baseline, m_layout->text.Get(), range, place.font, withBackground, true,
                                          rightToLeft);
                const int64_t thickness = int64_t(std::ceil(ascent / 16));
                const int64_t left = int64_t(std::floor(runX)), span = int64_t(std::ceil(width));
                if (underline)
                    context.FillRect(ZRRectangleClamped(left, int64_t(baseline) + thickness, span, thickness), false);
                if (strikeout) {
                    const float middle = float(baseline) - ZRFontGetXHeight(place.font) / 2 - float(thickness) / 2;
                    context.FillRect(ZRRectangleClamped(left, int64_t(std::lround(middle)), span, thickness), false);
                }
            };
            // Selected text that shows in another colour is drawn in three parts, each clipped to
            // its stretch of the run.
            const int32_t hiliteFrom = std::max(drawing.hiliteFrom, block.GetIndex());
            const int32_t hiliteTo = std::min(drawing.hiliteTo, end);
            if (drawing.selectedInBackground && field != nullptr && hiliteFrom < hiliteTo) {
                const float origin = segment.GetTextStart(vGrid) + x;
                const float a = origin + BlockCursorX(*m_layout, m_blocks, line, i, hiliteFrom);
                const float b = origin + BlockCursorX(*m_layout, m_blocks, line, i, hiliteTo);
                const int64_t from = int64_t(std::floor(std::min(a, b))), to = int64_t(std::ceil(std::max(a, b)));
                const int64_t top = int64_t(baseline) - 16384;
                for (const auto& [left, right] : {std::pair<int64_t, int64_t>{INT16_MIN, from}, {to, INT16_MAX}}) {
                    context.Save();
                    context.ClipToRect(ZRRectangleClamped(left, top, right - left, 32767));
                    drawText();
                    context.Restore();
                }
                context.Save();
                context.ClipToRect(ZRRectangleClamped(from, top, to - from, 32767));
                field->SetForeground(context, kSlotBackground, false, false);
                drawText();
                context.Restore();
                if (colored)
                    context.SetForeground(color);
                else
                    field->SetForeground(context, kSlotText, false, false);
            } else {
                drawText();
            }
            // A box is open on a side where the box goes on into the neighbouring run: there its
            // edge is pushed out of the run's clip.
            if (Boxed(style) && field != nullptr) {
                const bool openLeft = k > 0 && Boxed(styleOf(segment.visualOrder[k - 1]));
                const bool openRight = k + 1 < segment.visualOrder.size() && Boxed(styleOf(segment.visualOrder[k + 1]));
                const int64_t left = int64_t(std::floor(runX)) - 1;
                const int64_t top = int64_t(baseline) - int64_t(std::ceil(ascent));
                const int64_t height = int64_t(std::ceil(ascent + descent));
                const int64_t boxWidth = int64_t(std::ceil(width)) + (vGrid && (style & kZRTextStyleBox) != 0 ? 3 : 2);
                context.Save();
                context.ClipToRect(ZRRectangleClamped(left, top, boxWidth, height));
                const int64_t outLeft = openLeft ? left - 2 : left;
                const int64_t outRight = openRight ? left + boxWidth + 2 : left + boxWidth;
                const ZRRectangle box = ZRRectangleClamped(outLeft, top, outRight - outLeft, height);
                if ((style & kZRTextStyleBox) != 0) {
                    field->SetForeground(context, kSlotBorder, false, false);
                    const ZRRectangle edges[] = {
                        ZRRectangleClamped(box.x, box.y, box.width, 1),
                        ZRRectangleClamped(box.x, int64_t(box.y) + box.height - 1, box.width, 1),
                        ZRRectangleClamped(box.x, box.y, 1, box.height),
                        ZRRectangleClamped(int64_t(box.x) + box.width - 1, box.y, 1, box.height)};
                    context.FillRects(edges, 4);
                } else {
                    field->Draw3DBorder(context, box, 1, 1);
                }
                context.Restore();
                if (colored)
                    context.SetForeground(color);
                else
                    field->SetForeground(context, kSlotText, false, false);
            }
            if (withBackground)
                context.SetBackground(context.GetBackgroundColor());
            if (colored && field != nullptr)
                field->SetForeground(context, kSlotText, false, false);
            // A link run marks where it shows with its target, which a printed page makes a link;
            // a screen has no use for the mark, so the run is not measured for it there.
            ZRStringRef target = block.GetLinkText();
            if (context.GetType() == kZRContextTypePrint && link && target != nullptr && !ZRStringIsEmpty(target)) {
                const int32_t left = int32_t(std::floor(runX)) - 1;
                const int32_t top = int32_t(baseline) - int32_t(std::ceil(ascent));
                context.DrawLink(
                    target, ZRRectangle{int16_t(std::clamp(left, INT16_MIN + 0, INT16_MAX + 0)),
                                        int16_t(std::clamp(top, INT16_MIN + 0, INT16_MAX + 0)),
                                        uint16_t(std::clamp(int32_t(std::ceil(width)) + 3, 0, UINT16_MAX + 0)),
                                        uint16_t(std::clamp(int32_t(std::ceil(ascent + descent)), 0, UINT16_MAX + 0))});
            }
            if (vGrid)
                context.Restore();
        }
    }
}
