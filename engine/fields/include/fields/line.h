// Laid-out lines of a paragraph and their tab segments. A line covers a stretch of the paragraph's
// runs; tab characters cut it into segments, each starting at a tab stop. Lines and segments name
// runs by their place in the paragraph's run vector, so they hold only while the runs do: any edit
// of the text or the runs drops the layout, and the next query lays the paragraph out again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/types.h"

// What a paragraph is laid out with, taken from its field (and, once paragraphs carry their own
// attributes, from those).
struct ZRParagraphLayoutSettings {
    // The field's text font: what a run without a font of its own shows.
    ZRNameRef fontName = nullptr;
    uint16_t fontSize = 0;
    uint16_t fontStyle = 0;
    // The room of the first line and of the others, each at least 1.
    int32_t firstWidth = 1;
    int32_t otherWidth = 1;
    // The x of the first line and of the others inside the paragraph (first indents).
    int32_t firstOffset = 0;
    int32_t otherOffset = 0;
    // Lines break at the width unless dontWrap or vGrid says not to.
    bool wrap = true;
    bool vGrid = false;
    // -1 from the first strong character, 0 left to right, 1 right to left.
    int8_t textDirection = -1;
    // 0 left, 1 center, 2 right, 3 justify.
    uint8_t textAlign = 0;
    uint16_t padding = 0;
    // The room above the first line and below the last: spacing, padding and border. Changing
    // only these keeps the lines.
    int32_t spaceTop = 0;
    int32_t spaceBottom = 0;
    // Tab stops (empty: one stop at eight space widths, made by the paragraph) and alignments.
    std::vector<uint16_t> tabStops;
    std::vector<uint8_t> tabAlignments;
};

// The stretch of a line between two tabs: its runs in text order and in display order, and the
// column it occupies.
struct ZRSegment {
    size_t firstBlock = 0;
    size_t lastBlock = 0;
    // Run indices in display order (left to right).
    std::vector<size_t> visualOrder;
    int16_t left = 0;
    int16_t right = 0;
    float width = 0;
    uint16_t padding = 0;
    uint8_t alignment = 0;  // 0 left, 1 center, 2 right

    // Where the segment's text begins and ends inside the line.
    float GetTextStart(bool vGrid) const;
    float GetTextEnd(bool vGrid) const;
};

class ZRLine {
public:
    size_t firstBlock = 0;
    size_t lastBlock = 0;
    std::vector<ZRSegment> segments;
    float width = 0;
    // Non-zero: the line must be redrawn over that width.
    float changeMark = 0;
    float ascent = 0;
    float descent = 0;
    float leading = 0;
    // The x shift textAlign gives the line inside the paragraph.
    int16_t alignOffset = 0;
    // The text the line covers: [start, start + length) of the paragraph.
    int32_t start = 0;
    int32_t length = 0;

    float GetHeight() const { return ascent + descent + leading; }
    // The height a line takes: the fixed line height when one is in force, else its own rounded up.
    int32_t GetHeight(uint16_t fixedLineHeight) const;
};

// The x of the column where the segment after that many tabs starts, the line's text having
// reached x. Grid stops count columns; other stops take the first one past x; past the last stop
// the last interval repeats; a result equal to x moves one pixel right.
uint16_t ZRLineTabPosition(const std::vector<uint16_t>& stops, bool grid, uint32_t tabIndex, int32_t x);

// Whether a line may break between two characters: before a run of spaces, and anywhere in scripts
// written without spaces unless a mark forbids it. A no-break space never counts as a space after.
bool ZRTextCanBreakBetween(char32_t before, char32_t after);
