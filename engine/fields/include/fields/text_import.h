// Building paragraphs from imported text: the operations the HTML and RTF readers use to add a
// paragraph with its attributes and to add a styled run to the last paragraph.
#pragma once
#include <cstddef>

#include "fields/card_data.h"
#include "fields/paragraph_style.h"
#include "fields/text_export.h"

class ZRObject;

// Appends a new paragraph owned by owner, with the style's attributes when a style is given; the
// paragraph before it has its equal runs joined first. False with out-of-memory pending.
bool ZRTextImportAppendParagraph(ZRParagraphList& paragraphs, ZRObject* owner, const ZRTextParagraphStyle* style);
// Appends the text to the paragraph as one run with the attributes the style marks present
// (colours with red in bits 16-23, widened to 16-bit channels). Nothing for no text. False with
// out-of-memory pending.
bool ZRTextImportAppendRun(ZRParagraph& paragraph, const char16_t* units, size_t count, const ZRRunStyleRecord& style);
