// The walk of attribute properties over a range of a field's text: finding the paragraph that
// holds the range's start, padding the text when a setter's chunk lay beyond it, and bringing the
// field up to date after a change. Ranges count code units over the paragraphs, each paragraph
// counting one more for its line end.
#pragma once
#include <cstddef>
#include <cstdint>

#include "controls/field.h"

class ZRExecContext;
struct ZRTextRangeTarget;

// The rows of the character attributes of a range of a field's text, under those of its
// paragraphs.
extern const ZRPropertyTable kZRFieldRunPropertyTable;

struct ZRFieldRange {
    ZRParagraphList* paragraphs = nullptr;
    size_t index = 0;   // the paragraph holding the start
    int64_t start = 0;  // relative to that paragraph
    int64_t end = 0;
};

// Finds the paragraph holding the range's start; a start past the text stands at the end of the
// last paragraph. False when memory runs out (out-of-memory pending).
bool ZRFieldFindRange(ZRField& field, uint32_t part, uint32_t start, uint32_t finish, ZRFieldRange* out);
// A setter's chunk beyond the text added delimiters to the text it marked: the field's text gets
// them too, so that the chunk's paragraphs exist. False when memory runs out.
bool ZRFieldPadToRange(ZRField& field, const ZRTextRangeTarget& range);
// After attributes changed: lays the field out again when they change line breaks or fonts, then
// redraws it.
void ZRFieldFinishRangeEdit(ZRField& field, bool relayout);

// The styledText of the code units [start, end) of the card's text (the whole text: 0 to the
// largest number); formatted marks where the lines of the text on display wrap. The status is an
// error when memory runs out.
void ZRFieldGetStyledText(ZRExecContext& context, ZRField& field, uint32_t part, uint32_t start, uint32_t end,
                          bool effective, bool formatted, ZRArrayRef& out);
// Replaces the card's text with the array's paragraphs.
void ZRFieldSetStyledText(ZRExecContext& context, ZRField& field, uint32_t part, ZRArrayRef array);
// Replaces the range's text with the array's paragraphs, the first joining the text before it and
// the last the text after it; a range beyond the text is padded to it first.
void ZRFieldSetStyledTextOfRange(ZRExecContext& context, ZRField& field, const ZRTextRangeTarget& range,
                                 ZRArrayRef array);
