// Field text as Rich Text Format. The writer makes a header with font, colour and list tables and
// one RTF paragraph per field paragraph, with links, anchors and metadata as fields of the types
// "HYPERLINK", "QVANCHOR", "QVMETADATA" and "QVLINEMETADATA"; text outside the native character
// set travels as Unicode escapes. The reader takes that output back and the common control words
// of other word processors (fonts with their character sets, colours, character and paragraph
// formatting, list tables and older paragraph numbering, table cells, Unicode escapes, fields);
// everything else is skipped.
#pragma once
#include <cstddef>
#include <cstdint>

#include "fields/card_data.h"
#include "fields/text_export.h"
#include "foundation/types.h"

class ZRObject;

// Writes the range [start, finish) of the paragraphs as RTF with the effective styles that the
// defaults (the field's own settings) complete. On success *out holds a new native string; false
// with out-of-memory pending.
bool ZRFieldExportRTF(ZRParagraphList& paragraphs, uint32_t start, uint32_t finish,
                      const ZRFieldExportDefaults* defaults, ZRStringRef* out);

// Converts the leading part of UTF-16 text to native bytes (at most capacity): a unit maps through
// the native character set, a letter with one accent to its precomposed byte. Stops at the first
// character without a native form; when that is the first, *outUsed is its unit count and
// *outProduced 0, so that the caller writes it otherwise.
void ZRTextConvertToNative(const char16_t* units, size_t count, uint8_t* bytes, size_t capacity, size_t* outUsed,
                           size_t* outProduced);

// Why a parse stopped early.
enum ZRRtfError : uint32_t {
    kZRRtfErrorNone = 0,
    kZRRtfErrorUnmatchedGroupEnd = 2,
    kZRRtfErrorNoMemoryForGroup = 3,
    kZRRtfErrorBadHexDigit = 4,
    kZRRtfErrorBadBackslash = 5,
    kZRRtfErrorWordTooLong = 6,
    kZRRtfErrorParameterTooLong = 8,
};

// Reads RTF bytes into new paragraphs owned by owner. What was read before an error stays, and
// *error (when given) says why the parse stopped; the paragraphs are never none. False only with
// out-of-memory pending.
bool ZRFieldImportRTFBytes(ZRObject* owner, const uint8_t* bytes, size_t length, ZRParagraphList* out,
                           ZRRtfError* error = nullptr);
// The same for RTF text, read as its native characters.
bool ZRFieldImportRTF(ZRObject* owner, ZRStringRef text, ZRParagraphList* out);
