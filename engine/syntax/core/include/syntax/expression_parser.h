// The pieces of the expression parser other parsers share: the explicitVariables setting it obeys,
// the parse error codes of expressions, and the insertion of a binary operator into a tree being
// built (ZRScriptPoint::ParseExpression itself is declared with the reader).
#pragma once
#include <cstdint>

#include "syntax/parse_status.h"

class ZRExpression;
class ZRScriptPoint;

// The explicitVariables global property: while true, an undeclared variable is a parse error.
extern bool ZRexplicitvariables;

// Parse errors of expressions and operand lists.
constexpr uint16_t kZRParseErrorBadOperand = 122;        // an operand of a function failed
constexpr uint16_t kZRParseErrorOfExpected = 123;        // "of" missing after "the" form
constexpr uint16_t kZRParseErrorOpenExpected = 124;      // "(" missing
constexpr uint16_t kZRParseErrorBadSeparator = 125;      // bad read after an operand, or too many
constexpr uint16_t kZRParseErrorCommaExpected = 126;     // another token between operands
constexpr uint16_t kZRParseErrorChunk = 109;             // a chunk expression failed
constexpr uint16_t kZRParseErrorFunction = 110;          // a built-in function failed
constexpr uint16_t kZRParseErrorOperandExpected = 112;   // an operator or comma where an operand belongs
constexpr uint16_t kZRParseErrorOperatorExpected = 113;  // a unary operator or "(" after an operand
constexpr uint16_t kZRParseErrorNoOperand = 114;         // nothing, ")" or the line end for an operand
constexpr uint16_t kZRParseErrorNoLeftOperand = 115;     // a binary operator with no left operand
constexpr uint16_t kZRParseErrorUnclosed = 116;          // the line ends inside parentheses
constexpr uint16_t kZRParseErrorBadFactor = 117;         // a word that cannot start a factor
constexpr uint16_t kZRParseErrorBadValue = 118;          // a number that does not convert, an undeclared variable
constexpr uint16_t kZRParseErrorBadContinuation = 119;   // a token that cannot go on inside parentheses
constexpr uint16_t kZRParseErrorFunctionCall = 143;      // the parameters of a user function call
constexpr uint16_t kZRParseErrorProperty = 297;          // a property reference failed

// Inserts binary operator node into the tree whose most recent operator (or first operand) is
// *current, by precedence ("^" associating to the right, the others to the left); node becomes
// *current and may become *root. With no current node, node is deleted and error 115 added.
ZRParseStatus ZRScriptPointInsertOperator(ZRScriptPoint& sp, ZRExpression* node, ZRExpression** current,
                                          ZRExpression** root);
