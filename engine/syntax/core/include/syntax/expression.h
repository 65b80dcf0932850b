// The base of every expression node: literals, variable references, chunks, properties,
// functions and operators. An expression owns its left and right operands; the parse link is
// the parent while the expression parser builds the tree and means nothing afterwards.
// Precedence orders operators (higher binds tighter); every complete factor has
// kZRPrecedenceFactor. Nodes come from the foundation's allocator: `new (std::nothrow)` yields
// null with out-of-memory pending.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>

#include "foundation/types.h"
#include "syntax/parse_status.h"

class ZRScriptPoint;
class ZRExecContext;
struct ZRExecValue;
class ZRChunk;
class ZRContainer;
class ZRVarRef;
class ZRParameter;

// Precedences of the node kinds; operator constructors store theirs.
constexpr int32_t kZRPrecedenceOpenGroup = 1;  // "(" while open
constexpr int32_t kZRPrecedenceOr = 2;
constexpr int32_t kZRPrecedenceAnd = 3;
constexpr int32_t kZRPrecedenceBitOr = 4;
constexpr int32_t kZRPrecedenceBitXor = 5;
constexpr int32_t kZRPrecedenceBitAnd = 6;
constexpr int32_t kZRPrecedenceEquality = 7;    // "=", "<>", "is"
constexpr int32_t kZRPrecedenceComparison = 8;  // "<", "contains", "begins with" ...
constexpr int32_t kZRPrecedenceConcat = 9;      // "&", "&&" and the comma
constexpr int32_t kZRPrecedenceAdditive = 10;
constexpr int32_t kZRPrecedenceMultiplicative = 11;
constexpr int32_t kZRPrecedencePower = 12;      // right-associative
constexpr int32_t kZRPrecedenceUnary = 13;
constexpr int32_t kZRPrecedenceFactor = 14;

// The most operands a parenthesised operand list may hold.
constexpr uint32_t kZRMaxParenthesisedOperands = 7;

// An array key as a lookup may take it: native text of at most kCapacity characters in the
// record (m_isText), when the expression gives it without making a string or a name.
struct ZRKeyText {
    static constexpr uint32_t kCapacity = 128;
    char m_chars[kCapacity];
    uint32_t m_length = 0;
    bool m_isText = false;
};

class ZRExpression {
public:
    ZRExpression() = default;
    ZRExpression(const ZRExpression&) = delete;
    ZRExpression& operator=(const ZRExpression&) = delete;
    // Deletes the left and then the right operand.
    virtual ~ZRExpression();

    // Nodes come and go by the thousand with every script read; freed ones wait for the next
    // node of their size (outside memory-checked builds).
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, size_t size) noexcept;

    // Reads the node's own operands; afterThe is true when "the" preceded its keyword. The base
    // records the position and returns normal.
    virtual ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe);
    // Evaluates into out; a failure is the context's status.
    virtual void Eval(ZRExecContext& ctxt, ZRExecValue& out) = 0;
    // True when the expression names a container (a variable, an element, a chunk of one) and it
    // was resolved into out. The base answers false.
    virtual bool EvalContainer(ZRExecContext& ctxt, ZRContainer& out);
    // The variable reference the expression stands for, or null (the base).
    virtual ZRVarRef* GetVariableReference();
    // True, with the number, when the expression always evaluates to text that reads as that one
    // number whatever the context (so arithmetic and comparisons may skip the reading). The base
    // answers false.
    virtual bool GetConstantNumber(double* out);
    // Evaluates the expression as one array key, when it can make the key's name without making
    // its value first: true, with *out the name, or null with the error thrown; false, having
    // evaluated nothing, sends the caller the general way (the base).
    virtual bool EvalKeyName(ZRExecContext& ctxt, ZRNameRef* out);
    // As EvalKeyName, except that a key the expression joins from native text may come as that
    // text in key (key.m_isText, *out null), so that a lookup need not make its name. The base
    // is EvalKeyName.
    virtual bool EvalKeyText(ZRExecContext& ctxt, ZRKeyText& key, ZRNameRef* out);

    // Records the reader's line and the column where the token before the position began.
    void SetPosition(ZRScriptPoint& sp);

    // Operand lists of function classes. Each returns normal or error; on error what was parsed
    // is deleted and the outputs are null.
    //
    // "(" operands ")" with at most seven operands, each a full expression without comma lists.
    // Errors 124 (no "("), 125 (bad read or an eighth operand), 126 (another token), 122 (an
    // operand fails). out has room for kZRMaxParenthesisedOperands.
    ZRParseStatus ParseParenthesisedList(ZRScriptPoint& sp, ZRExpression** out, uint32_t* count);
    // "of"/"on" followed by an operand: a single factor when required, else a full expression.
    // Without the word: error 123 when required, else normal with *out null.
    ZRParseStatus ParseOfOperand(ZRScriptPoint& sp, bool required, ZRExpression** out);
    // The fixed-count forms: a wrong count fails without adding an error (the function class adds
    // its own). After "the", the optional forms take an optional "of" operand, the one-operand
    // forms a required one, and no parenthesised list is read.
    ZRParseStatus ParseOperandRange(ZRScriptPoint& sp, bool afterThe, uint32_t minimum,
                                    std::initializer_list<ZRExpression**> outputs);
    ZRParseStatus ParseNoOperands(ZRScriptPoint& sp, bool afterThe);
    // A function without operands: nothing after "the" (the position is set); otherwise "()"
    // exactly, else error 141.
    ZRParseStatus ParseNoOperandCall(ZRScriptPoint& sp, bool afterThe);
    ZRParseStatus ParseOptionalOperand(ZRScriptPoint& sp, bool afterThe, ZRExpression** a);
    ZRParseStatus ParseOneOperand(ZRScriptPoint& sp, bool afterThe, ZRExpression** a);
    ZRParseStatus ParseUpToTwoOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a, ZRExpression** b);
    ZRParseStatus ParseOneOrTwoOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a, ZRExpression** b);
    ZRParseStatus ParseTwoOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a, ZRExpression** b);
    ZRParseStatus ParseTwoOrThreeOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a, ZRExpression** b,
                                          ZRExpression** c);
    ZRParseStatus ParseThreeOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a, ZRExpression** b,
                                     ZRExpression** c);
    ZRParseStatus ParseFourOrFiveOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a, ZRExpression** b,
                                          ZRExpression** c, ZRExpression** d, ZRExpression** e);
    ZRParseStatus ParseSixOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a, ZRExpression** b,
                                   ZRExpression** c, ZRExpression** d, ZRExpression** e, ZRExpression** f);
    // An object operand: "of" (or "on") and a chunk; else, when required or without "the", "("
    // a chunk ")", where an optional operand may also be "()"; else, after "the", no operand.
    // Errors 142 (the chunk fails), 124 (no "("), 125 (no ")"). *out is a new non-destination
    // chunk, or null when there is no operand.
    ZRParseStatus ParseChunkOperand(ZRScriptPoint& sp, bool afterThe, bool required, ZRChunk** out);
    // "(" parameters ")" of a user function call; a "," right before ")" adds a final empty
    // parameter. Errors 124, 122, 125, 126. On error *head is null.
    ZRParseStatus ParseParameterList(ZRScriptPoint& sp, ZRParameter** head);

    uint16_t m_line = 0;
    uint16_t m_column = 0;
    int32_t m_precedence = kZRPrecedenceFactor;
    ZRExpression* m_parent = nullptr;  // parse link
    ZRExpression* m_left = nullptr;
    ZRExpression* m_right = nullptr;
};

// Deletes count operand expressions from the last to the first; null entries are skipped.
void ZRExpressionArrayDelete(ZRExpression** array, uint32_t count);
