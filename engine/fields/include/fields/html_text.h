// Field text as HTML: the engine's own dialect, whose "p" element carries the paragraph attributes
// and whose inline elements carry the character styles, links, metadata and images. The writer
// gives ASCII text (every other character as an entity); the reader also takes enough ordinary
// HTML (headings, lists, line breaks, inline styles, entities, a UTF-8 charset) to import text from
// other programs.
#pragma once
#include <cstdint>

#include "fields/card_data.h"
#include "fields/text_export.h"
#include "foundation/types.h"

class ZRObject;

// Writes the range [start, finish) of the paragraphs as HTML. With defaults (the field's own
// settings) the export is effective: every run states its whole style. On success *out holds a new
// native string; false with out-of-memory pending.
bool ZRFieldExportHTML(ZRParagraphList& paragraphs, uint32_t start, uint32_t finish,
                       const ZRFieldExportDefaults* defaults, ZRStringRef* out);

// Reads HTML into new paragraphs owned by owner (never none). The value may be a string (native
// text read byte by byte, other text as UTF-8), a name, or data (bytes, native until a charset
// declaration says UTF-8); anything else reads as the empty text. Malformed input never fails:
// what is not understood is kept as text or skipped. False only with out-of-memory pending.
bool ZRFieldImportHTML(ZRObject* owner, ZRValueRef value, ZRParagraphList* out);
