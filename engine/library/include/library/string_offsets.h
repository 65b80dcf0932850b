// The bodies of the offset functions: each finds part in whole after skipping skip chunks and
// answers the chunk's number counted from the first chunk after the skipped ones (1 for the
// first), or 0 when part is not found. Text comparisons follow the context's string options;
// "wholeMatches" asks for a whole chunk (lines, items and the iterator kinds, not characters or
// bytes).
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

// Lets go of the text that offset searches remember between calls (at the engine's close).
void ZRStringsClearOffsetMark();
// Characters (grapheme clusters).
void ZRStringsEvalOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip, uint32_t& r);
void ZRStringsEvalByteOffset(ZRExecContext& ctxt, ZRDataRef part, ZRDataRef whole, uint32_t skip, uint32_t& r);
// Delimited chunks: lines at the line delimiter, items at the item delimiter.
void ZRStringsEvalLineOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip, uint32_t& r);
void ZRStringsEvalItemOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip, uint32_t& r);
// The kinds a text chunk iterator walks.
void ZRStringsEvalParagraphOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip,
                                  uint32_t& r);
void ZRStringsEvalSentenceOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip,
                                 uint32_t& r);
void ZRStringsEvalWordOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip, uint32_t& r);
void ZRStringsEvalTruewordOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip,
                                 uint32_t& r);
void ZRStringsEvalTokenOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip, uint32_t& r);
void ZRStringsEvalCodepointOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip,
                                  uint32_t& r);
void ZRStringsEvalCodeunitOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip,
                                 uint32_t& r);
