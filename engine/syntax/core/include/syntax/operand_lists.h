// Operand lists that command classes read after their keyword: actual parameters, modifier keys
// and a delay. (The operand lists of function classes are members of ZRExpression.) Each returns
// normal or error; on error what was parsed is deleted and the outputs are null.
#pragma once
#include <cstdint>

#include "exec/script_error.h"
#include "objects/object_type.h"
#include "syntax/keyword_table.h"
#include "syntax/parse_status.h"

class ZRChunk;
class ZRExecContext;
class ZRExpression;
class ZRObject;
class ZRParameter;
class ZRScriptPoint;

constexpr uint16_t kZRParseErrorDelay = 392;
constexpr uint16_t kZRParseErrorNotModifierKey = 393;
constexpr uint16_t kZRParseErrorBadParameter = 394;
constexpr uint16_t kZRParseErrorSeparatorExpected = 396;
constexpr uint16_t kZRParseErrorModifierKeyMissing = 397;
constexpr uint16_t kZRParseErrorAfterParameter = 399;

// Modifier key bits.
constexpr uint8_t kZRModifierShift = 0x1;
constexpr uint8_t kZRModifierControl = 0x2;  // also "commandkey"
constexpr uint8_t kZRModifierAlt = 0x4;

// Expressions separated by commas up to the end of the line or "else" (left unread); the list may
// be empty. Errors 394 (a parameter fails, or a comma ends the line), 396 (another token between
// parameters), 399 (a failing read after a parameter).
ZRParseStatus ZRStatementParseParameters(ZRScriptPoint& sp, ZRParameter** head);
// Modifier-key words ("shiftKey", "commandKey", "controlKey", "optionKey" ...) separated by
// commas, up to the end of the line or "else"; *keys gets their bits. Errors 393, 396, 397.
ZRParseStatus ZRStatementParseModifierKeys(ZRScriptPoint& sp, uint8_t* keys);
// An optional "in" delay: an expression (comma lists allowed; error 392) and a unit word, stored
// as the function code of milliseconds, seconds or ticks (ticks when none is given). Without "in"
// nothing is read and *delay stays null.
ZRParseStatus ZRStatementParseTimeDelay(ZRScriptPoint& sp, ZRExpression** delay, int16_t* unit);
// A word of the table (not a quoted string): its code into *code. Parse error nothingError at the
// end of the line, wordError for any other token.
ZRParseStatus ZRStatementParseTableWord(ZRScriptPoint& sp, ZRKeywordTableId table, uint32_t* code,
                                        uint16_t nothingError, uint16_t wordError);

// An object chunk (not a destination); null when it does not parse (its errors are in the parse
// error list) or memory runs out (pending).
ZRChunk* ZRStatementParseObjectChunk(ZRScriptPoint& sp);

// The object the chunk names, when it is of the type; null with missingError raised when it names
// none, typeError when it names another kind.
ZRObject* ZRStatementResolveObjectOfType(ZRExecContext& ctxt, ZRChunk* chunk, ZRObjectType type,
                                         ZRScriptErrorCode missingError, ZRScriptErrorCode typeError);
