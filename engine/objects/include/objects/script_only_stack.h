// The text form of script-only stacks. The first line names the stack, `script "name"`, and may
// name a behavior stack, `script "name" with behavior "other"`; the script follows from the second
// line on. Files begin with a byte-order mark (UTF-8 when written) and keep the line-ending style
// they were read with: the text is normalised to line feeds for the stack and converted back on
// save. A name holding `"`, CR or LF cannot be written, since it would not read back.
#pragma once
#include <cstdint>

#include "foundation/string_mutation.h"
#include "foundation/types.h"

// What the text of a script-only stack holds; the strings are owned by the record.
struct ZRScriptOnlyStackText {
    ZRStringRef name = nullptr;
    ZRStringRef behavior = nullptr;  // null without a behavior
    ZRStringRef script = nullptr;    // line feeds only
    ZRLineEndingStyle lineEnding = kZRLineEndingStyleLineFeed;

    ZRScriptOnlyStackText() = default;
    ZRScriptOnlyStackText(const ZRScriptOnlyStackText&) = delete;
    ZRScriptOnlyStackText& operator=(const ZRScriptOnlyStackText&) = delete;
    ~ZRScriptOnlyStackText();
};

// Decodes the bytes of a script file: a UTF-8 or UTF-16 byte-order mark selects the encoding,
// well-formed UTF-8 without a mark is UTF-8, anything else is native text (the bytes of another
// mark skipped). False with out-of-memory pending.
bool ZRScriptOnlyStackDecodeBytes(const uint8_t* bytes, uint64_t length, ZRStringRef* out);
// Reads the bytes of a file as a script-only stack, decoded as above. *outIsStack is false when
// the first line is not a script-only header. False with out-of-memory pending.
bool ZRScriptOnlyStackParseBytes(const uint8_t* bytes, uint64_t length, ZRScriptOnlyStackText* out,
                                 bool* outIsStack);
// As above over decoded text (line endings of any style).
bool ZRScriptOnlyStackParseText(ZRStringRef text, ZRScriptOnlyStackText* out, bool* outIsStack);

// True when the name can stand in the header line (no `"`, CR, LF or zero character).
bool ZRScriptOnlyStackNameIsWritable(ZRStringRef name);
// The bytes of a script-only file: the UTF-8 mark, the header line for the name and behavior
// (null for none) and the script, every line feed in the given style. *out is the caller's.
// False with out-of-memory pending.
bool ZRScriptOnlyStackFormat(ZRStringRef name, ZRStringRef behavior, ZRStringRef script, ZRLineEndingStyle lineEnding,
                             ZRDataRef* out);
