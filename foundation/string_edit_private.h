// The steps the changes of mutable strings share: making a string's storage fit a text about to
// be written into it, writing it into a gap, and keeping the claim bits true afterwards. The
// caller resolves the string (ZRStringWillChange) before the first step.
#pragma once
#include <cstring>

#include "native_charset_private.h"
#include "string_private.h"

// What the claim bits of a string may keep after a write.
struct ZRStringWriteClaims {
    bool m_newNative;      // every unit written has a native form
    bool m_couldBeNative;  // the string was native or claimed to be able to be
};

// Whether every unit of the text has a native form.
bool ZRStringTextIsNative(const ZRStringText& text);
// Widens a native string when the text has a unit without a native form, and records what the
// claims may keep. False with out-of-memory pending (the string keeps its storage).
bool ZRStringPrepareToWrite(ZRStringRecord* string, const ZRStringText& text, ZRStringWriteClaims* outClaims);
// Writes the text at index, over units the caller has made room for, in the string's storage
// (which ZRStringPrepareToWrite made able to hold it).
void ZRStringWriteText(ZRStringRecord* string, uint32_t index, const ZRStringText& text);
// The flags after units were written.
void ZRStringDidWrite(ZRStringRecord* string, const ZRStringWriteClaims& claims);
// The flags after units were removed.
void ZRStringDidRemove(ZRStringRecord* string);
