// Lists (kind 7): builders of delimited text. Elements are appended one by one as text, with the
// list's delimiter between them, and the result is taken as a string. The first element is never
// preceded by the delimiter, even when it is empty. A list is mutable from creation until frozen;
// two lists are equal when their texts are, whatever their delimiters.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// The immutable empty list, delimited by a line feed; made at start-up and held for the whole run.
extern ZRListRef kZREmptyList;

// The appends change a mutable list. False with a generic error pending when the list is
// immutable; false with out-of-memory pending when the text cannot grow, and the list then keeps
// what it had.

// Appends the value's text: a boolean as "true" or "false", a name as its string, a string as it
// is, a list as its text, any other value as its description.
bool ZRListAppend(ZRListRef list, ZRValueRef value);
// Appends the clamped range of the string.
bool ZRListAppendSubstring(ZRListRef list, ZRStringRef string, ZRRange range);
bool ZRListAppendNativeChars(ZRListRef list, const char* chars, uint32_t count);
// Appends the string formatted as ZRStringFormat does.
bool ZRListAppendFormat(ZRListRef list, const char* format, ...);
bool ZRListAppendFormatV(ZRListRef list, const char* format, va_list arguments);

// An immutable list: an immutable list is retained; a mutable one gives a new list with the same
// delimiter and an immutable copy of the text. False means out-of-memory is pending.
bool ZRListCopy(ZRListRef list, ZRListRef* out);
// As ZRListCopy, taking over the caller's reference on success; a mutable list held only by the
// caller is frozen in place.
bool ZRListCopyAndRelease(ZRListRef list, ZRListRef* out);
// The text as an immutable string (the empty string before the first append). The AndRelease form
// releases the list on success.
bool ZRListCopyAsString(ZRListRef list, ZRStringRef* out);
bool ZRListCopyAsStringAndRelease(ZRListRef list, ZRStringRef* out);
// True while nothing has been appended; whether the list may still change.
bool ZRListIsEmpty(ZRListRef list);
bool ZRListIsMutable(ZRListRef list);

// An empty mutable list delimited by one native character, or by a string (retained). False
// means out-of-memory is pending.
bool ZRListCreateMutable(char delimiter, ZRListRef* out);
bool ZRListCreateMutableWithStringDelimiter(ZRStringRef delimiter, ZRListRef* out);

}  // extern "C"
