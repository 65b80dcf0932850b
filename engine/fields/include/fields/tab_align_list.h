// The list of tab alignments that the field's and the paragraphs' "tabAlign" take.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"

// Reads a comma list of "left", "center" and "right" (caseless, blanks around each word allowed)
// into out. Bad word: a word is none of them; no memory: out-of-memory pending.
enum class ZRTabAlignListStatus { kOk, kBadWord, kNoMemory };
ZRTabAlignListStatus ZRTabAlignListFromText(ZRStringRef text, std::vector<uint32_t>& out);
