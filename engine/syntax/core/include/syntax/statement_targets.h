// Lists of chunk targets that commands read after their keyword ("delete line 1 of x and item 2
// of y", "select button 1 and button 2"): chunks joined by "and" up to the end of the line,
// "else" or "to".
#pragma once
#include "syntax/parse_status.h"

class ZRChunk;
class ZRScriptPoint;

constexpr uint16_t kZRParseErrorTargetList = 391;        // a target did not parse, or "and" ends the line
constexpr uint16_t kZRParseErrorTargetSeparator = 398;   // another token after a target

// Reads the targets into a chain the caller owns (delete it with ZRChunkListDelete); each chunk is
// made as a destination or not. On error *head is null and what was read is deleted.
ZRParseStatus ZRStatementParseTargetList(ZRScriptPoint& sp, ZRChunk** head, bool destination);

class ZRExpression;

// Reads a container when the text reads as one (*container set), else an expression (*expression
// set, parsed with the given switches); when neither parses, adds `error`.
ZRParseStatus ZRStatementParseContainerOrExpression(ZRScriptPoint& sp, ZRChunk** container, ZRExpression** expression,
                                                    bool singleFactor, bool allowComma, uint16_t error);
