// The outcome every parse operation of the script language returns, the reader's included. An
// error status means one parse error has already been added to the parse error list.
#pragma once
#include <cstdint>

enum ZRParseStatus : uint32_t {
    kZRParseError = 0,       // a parse error has been added
    kZRParseNormal = 1,      // a token was read, or the construct parsed
    kZRParseEndOfLine = 2,   // the line end or ";" is next and was not consumed
    kZRParseEndOfScript = 3,
    kZRParseNoMatch = 4,     // nothing was consumed
    kZRParseComplete = 5,    // an operator read its own right operand
};
