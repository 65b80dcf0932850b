// Chunk kinds, and the resolution of 1-based chunk numbers (negative ones counting from the end)
// into zero-based extents for the kinds counted directly: bytes, code units, characters and
// elements. Strict resolution rejects numbers outside the value, with flags that let one side
// stand just outside it (inserting before the first or after the last); non-strict resolution
// rejects nothing and clamps nothing, leaving that to the caller. Rejection is an answer: the
// resolvers never raise an error, and leave their out parameters untouched when they reject.
// Callers that store or splice report a rejected chunk as "chunk index out of range".
#pragma once
#include <cstdint>

#include "foundation/types.h"

// What a chunk of a value is.
enum ZRChunkType : int32_t {
    kZRChunkTypeLine = 0,       // text between occurrences of the line delimiter
    kZRChunkTypeParagraph = 1,  // text between line feeds
    kZRChunkTypeSentence = 2,   // a segment of the sentence break iterator
    kZRChunkTypeItem = 3,       // text between occurrences of the item delimiter
    kZRChunkTypeTrueWord = 4,   // a segment of the word break iterator holding a word character
    kZRChunkTypeWord = 5,       // a run of non-white-space characters, or a quoted run
    kZRChunkTypeToken = 6,      // a token of the script tokenizer (the engine's own iterator)
    kZRChunkTypeChar = 7,       // a grapheme cluster
    kZRChunkTypeCodepoint = 8,  // one or two code units
    kZRChunkTypeCodeunit = 9,   // one UTF-16 code unit
    kZRChunkTypeByte = 10,      // one byte of a data value (no text iterator)
};

// The number of chunks in the whole value (range null) or in the given range of it. A count above
// 2147483647 is taken as 2147483647.
using ZRChunkCountFunction = uint32_t (*)(const void* context, const ZRRange* range);

extern "C" {

// The shared core: chunks first to last (1-based, negative from the end) of a value of count
// chunks, asked of countFunction only when a rule needs it. In strict mode false rejects the range
// (chunk 0 needs allowBefore, one past the end needs allowAfter); a backward range is an empty
// extent. *outStart and *outCount receive the zero-based extent.
bool ZRChunkResolveRange(bool strict, bool allowBefore, bool allowAfter, int32_t first, int32_t last,
                         ZRChunkCountFunction countFunction, const void* context, const ZRRange* range,
                         uint32_t* outStart, uint32_t* outCount);
// The single-index core: the extent of chunk index, {start, 1}, or {0, 0} for chunk 0.
bool ZRChunkResolveIndex(bool strict, bool allowBefore, bool allowAfter, int32_t index,
                         ZRChunkCountFunction countFunction, const void* context, const ZRRange* range,
                         uint32_t* outStart, uint32_t* outCount);

// The two cores over bytes of a data value; with a range, over the bytes inside it.
bool ZRChunkResolveByteRange(ZRDataRef data, const ZRRange* range, int32_t first, int32_t last, bool strict,
                             bool allowBefore, bool allowAfter, uint32_t* outStart, uint32_t* outCount);
bool ZRChunkResolveByteIndex(ZRDataRef data, const ZRRange* range, int32_t index, bool strict, bool allowBefore,
                             bool allowAfter, uint32_t* outStart, uint32_t* outCount);
// The two cores over code units of a string; with a range, over the units of the string inside it.
bool ZRChunkResolveCodeunitRange(ZRStringRef string, const ZRRange* range, int32_t first, int32_t last, bool strict,
                                 bool allowBefore, bool allowAfter, uint32_t* outStart, uint32_t* outCount);
bool ZRChunkResolveCodeunitIndex(ZRStringRef string, const ZRRange* range, int32_t index, bool strict,
                                 bool allowBefore, bool allowAfter, uint32_t* outStart, uint32_t* outCount);
// The two cores over characters (grapheme clusters) of a string; the extent is in characters,
// which ZRStringMapGraphemeIndices turns into code units.
bool ZRChunkResolveCharRange(ZRStringRef string, const ZRRange* range, int32_t first, int32_t last, bool strict,
                             bool allowBefore, bool allowAfter, uint32_t* outStart, uint32_t* outCount);
bool ZRChunkResolveCharIndex(ZRStringRef string, const ZRRange* range, int32_t index, bool strict, bool allowBefore,
                             bool allowAfter, uint32_t* outStart, uint32_t* outCount);

// The two cores over elements of a proper list; with a range, over the elements inside it.
bool ZRChunkResolveElementRange(ZRProperListRef list, const ZRRange* range, int32_t first, int32_t last, bool strict,
                                bool allowBefore, bool allowAfter, uint32_t* outStart, uint32_t* outCount);
bool ZRChunkResolveElementIndex(ZRProperListRef list, const ZRRange* range, int32_t index, bool strict,
                                bool allowBefore, bool allowAfter, uint32_t* outStart, uint32_t* outCount);

// The kind to walk instead: char becomes codeunit when every character of the string is one code
// unit, codepoint becomes codeunit when it holds no surrogate pair; other kinds are unchanged.
ZRChunkType ZRChunkEffectiveType(ZRStringRef string, ZRChunkType type);
// The chunk kind of a unit argument of the index mapping: 0 codeunit, 1 codepoint, else char.
ZRChunkType ZRChunkTypeFromCharUnit(uint32_t unit);

}  // extern "C"
