// Styled-text arrays: a field's text as nested arrays, one element per paragraph numbered from 1,
// each with its "style", "metadata" and numbered "runs" of "text", "metadata" and "style". Reading
// an array back is forgiving: malformed elements are skipped, values that do not convert are
// ignored, and an older flat form of bare runs separated by line feeds is accepted.
#pragma once
#include <cstdint>

#include "fields/card_data.h"
#include "foundation/types.h"

class ZRObject;

// The array of the code units [start, end) of the paragraphs (each paragraph counting one more for
// its line end); the paragraphs the range touches each give an element. Effective adds the
// owning field's settings as the paragraphs' and runs' own. Formatted cuts runs where the
// paragraphs' laid-out lines end and marks each such end with a vertical tab (paragraphs without
// lines count as one line). False with out-of-memory pending.
bool ZRStyledTextExport(const ZRParagraphList& paragraphs, uint32_t start, uint32_t end, bool effective, bool formatted,
                        ZRArrayRef* out);
// Paragraphs made from an array, owned by owner. An array whose keys are not 1 to its count gives
// no paragraphs. False with out-of-memory pending.
bool ZRStyledTextImport(ZRArrayRef array, ZRObject* owner, ZRParagraphList* out);
