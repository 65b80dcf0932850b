// The outcome of reading a token and of every parse operation of a syntax node. Error means a
// parse error has been added (or out-of-memory is pending); the other values say how reading
// stopped. The reader and every node class share these values.
#pragma once
#include <cstdint>

enum ZRParseStatus : uint32_t {
    kZRParseStatusError = 0,
    kZRParseStatusNormal = 1,
    kZRParseStatusEndOfLine = 2,    // the line end or ";" is left unread
    kZRParseStatusEndOfScript = 3,
    kZRParseStatusNoMatch = 4,      // nothing was consumed
    kZRParseStatusComplete = 5,     // an operator read its own right operand
};
