// Lists of chunk targets that commands read after their keyword ("delete line 1 of x and item 2
// of y", "select button 1 and button 2"): chunks joined by "and" up to the end of the line,
// "else" or "to"; and the containers that commands read and store back.
#pragma once
#include "exec/chunk.h"
#include "exec/script_error.h"
#include "exec/variable.h"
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

// The container of a command that reads a value, changes it and stores it back ("convert",
// "sort", "filter"). A variable, an element of one, or a text chunk of one is found once, so that
// its keys and chunk expressions run once and the store goes where the value was read from; any
// other container is evaluated again by the store.
class ZRStatementContainer {
public:
    explicit ZRStatementContainer(ZRChunk* chunk) : m_chunk(chunk) {}

    // The container's value (a variable's element keeps its kind; a text chunk gives its text, a
    // byte chunk of data its bytes). False with `code` thrown.
    bool Read(ZRExecContext& ctxt, ZRScriptErrorCode code, ZRValueRef* out);
    // Stores value (borrowed) into what Read read; true when the context holds no error after.
    bool Store(ZRExecContext& ctxt, ZRValueRef value);

private:
    enum class Kind : uint8_t { kOther, kVariable, kVariableText };

    ZRChunk* m_chunk;
    Kind m_kind = Kind::kOther;
    ZRContainer m_whole;
    ZRVariableChunkTarget m_text;
};
