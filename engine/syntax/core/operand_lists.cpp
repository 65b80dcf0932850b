// Operand lists: the parenthesised and "of" operands of function classes, the parameters of
// commands and user function calls, modifier keys and delays. A failing list deletes what it
// parsed, so its outputs are null after an error.
#include "syntax/operand_lists.h"

#include <new>
#include <utility>

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "objects/object.h"
#include "objects/object_target.h"
#include "exec/parameter.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "syntax/expression.h"
#include "syntax/expression_parser.h"
#include "syntax/function_factory.h"
#include "syntax/literal.h"
#include "syntax/script_point.h"

namespace {

// An object operand that is not a chunk expression.
constexpr uint16_t kErrorChunkOperand = 142;
// Raised when a function without operands is called with its parentheses missing or not empty.
constexpr uint16_t kErrorNoOperandList = 141;
// The chunk-term code of the ordinal "second", which also names the unit of a delay.
constexpr uint32_t kZRChunkTermSecond = 12;

// A parse error, unless out-of-memory is what failed.
ZRParseStatus Fail(ZRScriptPoint& sp, uint16_t code)
{
    return ZRErrorIsPending() ? kZRParseError : ZRScriptPointThrowParseError(sp, code);
}

// Tests the token last read and does not move the reading position, so callers read first, and
// back up if the word must be left for later parsing.
bool TokenIsElse(const ZRScriptPoint& sp)
{
    const ZRKeywordRow* row;
    return sp.LookupKeyword(kZRKeywordTableCommands, &row) == kZRParseNormal && row->type == kZRTokenTypeElse;
}

// Use *row only after a true result; a failed lookup gives no promise about it.
bool TokenIsFactor(const ZRScriptPoint& sp, ZRTokenType type, const ZRKeywordRow** row)
{
    return sp.LookupKeyword(kZRKeywordTableFactors, row) == kZRParseNormal && (*row)->type == type;
}

// Folds "not there" and "could not be read" into false. Code that must tell the two apart calls
// ZRScriptPointSkipToken itself.
bool SkipFactor(ZRScriptPoint& sp, ZRTokenType type)
{
    return ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, type, 0) == kZRParseNormal;
}

// A chain of parameters being built; deleted unless taken.
struct ParameterChain {
    ZRParameter* head = nullptr;
    // Points at the link the next parameter goes into: head while the chain is empty, then the
    // last node's m_next. It can point into this struct, so a chain must not be copied or moved.
    ZRParameter** tail = &head;
    ~ParameterChain() { ZRParameterListDelete(head); }
    ZRParameter* Append()
    {
        // The node is linked before it is parsed, so the destructor also frees one whose parse
        // fails. On a failed allocation the chain stays as it was.
        ZRParameter* parameter = new (std::nothrow) ZRParameter();
        if (parameter != nullptr) {
            *tail = parameter;
            tail = &parameter->m_next;
        }
        return parameter;
    }
    ZRParameter* Take()
    {
        tail = &head;
        return std::exchange(head, nullptr);
    }
};

// Operands being read into a fixed array; deleted unless taken.
struct OperandArray {
    ZRExpression* operands[kZRMaxParenthesisedOperands] = {};
    uint32_t count = 0;
    // Frees only the first count slots, so count has to cover a slot before anything that may fail
    // fills it.
    ~OperandArray() { ZRExpressionArrayDelete(operands, count); }
};

}  // namespace

// Reads "(a, b)" into out, which needs room for kZRMaxParenthesisedOperands entries. "()" succeeds
// with a count of 0. On an error the count is 0 and out is not written, because operands stay in
// the local list until the closing parenthesis is seen.
ZRParseStatus ZRExpression::ParseParenthesisedList(ZRScriptPoint& sp, ZRExpression** out, uint32_t* count)
{
    SetPosition(sp);
    *count = 0;
    if (!SkipFactor(sp, kZRTokenTypeOpenParenthesis))
        return Fail(sp, kZRParseErrorOpenExpected);
    if (SkipFactor(sp, kZRTokenTypeCloseParenthesis))
        return kZRParseNormal;
    OperandArray list;
    for (;;) {
        // Counting the slot before parsing into it lets the destructor delete whatever a failed
        // parse left there.
        ZRExpression*& operand = list.operands[list.count++];
        if (sp.ParseExpression(false, false, &operand) != kZRParseNormal)
            return Fail(sp, kZRParseErrorBadOperand);
        ZRScriptSymbol symbol;
        if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
            return Fail(sp, kZRParseErrorBadSeparator);
        if (symbol == kZRScriptSymbolCloseParenthesis)
            break;
        if (symbol != kZRScriptSymbolComma)
            return Fail(sp, kZRParseErrorCommaExpected);
        // Checked only after a comma: a full list followed by ")" is accepted, while one more
        // operand is refused before it could be stored past the end of the array.
        if (list.count == kZRMaxParenthesisedOperands)
            return Fail(sp, kZRParseErrorBadSeparator);
    }
    // Ownership moves slot by slot to the caller; the nulls and the zero count leave the
    // destructor nothing to delete.
    for (uint32_t i = 0; i < list.count; ++i)
        out[i] = std::exchange(list.operands[i], nullptr);
    *count = std::exchange(list.count, 0);
    return kZRParseNormal;
}

// Reads "of" and one expression. Without "of" the result is success with a null *out, or an error
// when the operand is required; a failed expression is deleted, so *out is null after every error.
ZRParseStatus ZRExpression::ParseOfOperand(ZRScriptPoint& sp, bool required, ZRExpression** out)
{
    SetPosition(sp);
    *out = nullptr;
    const ZRParseStatus of = ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0);
    if (of == kZRParseError)
        return kZRParseError;
    if (of != kZRParseNormal)
        return required ? Fail(sp, kZRParseErrorOfExpected) : kZRParseNormal;
    if (sp.ParseExpression(required, false, out) != kZRParseNormal) {
        delete std::exchange(*out, nullptr);
        return Fail(sp, kZRParseErrorBadOperand);
    }
    return kZRParseNormal;
}

// Accepts "of chunk" or "(chunk)". When the operand is optional, "()" succeeds with a null *out,
// and so does a missing "of" after "the".
ZRParseStatus ZRExpression::ParseChunkOperand(ZRScriptPoint& sp, bool afterThe, bool required, ZRChunk** out)
{
    SetPosition(sp);
    *out = nullptr;
    const ZRParseStatus of = ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0);
    if (of == kZRParseError)
        return kZRParseError;
    const bool parenthesised = of != kZRParseNormal;
    if (parenthesised) {
        // Returns before looking for a parenthesis, so one that follows an optional "the" form is
        // left unread for the surrounding expression.
        if (!required && afterThe)
            return kZRParseNormal;
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOpenParenthesis, 0))
            return Fail(sp, kZRParseErrorOpenExpected);
        if (!required && ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeCloseParenthesis, 0))
            return kZRParseNormal;
    }
    *out = new (std::nothrow) ZRChunk(false);
    if (*out == nullptr)
        return kZRParseError;
    if ((*out)->Parse(sp, false) != kZRParseNormal) {
        delete std::exchange(*out, nullptr);
        return Fail(sp, kErrorChunkOperand);
    }
    // The closing parenthesis is demanded only if this form opened one; after "of", a ")" belongs
    // to an outer construct and stays unread.
    if (parenthesised && !ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeCloseParenthesis, 0)) {
        delete std::exchange(*out, nullptr);
        return Fail(sp, kZRParseErrorBadSeparator);
    }
    return kZRParseNormal;
}

// Shared by the fixed-count parsers below: the number of outputs is the maximum, and minimum says
// how many must be present. Operands fill the outputs in order and the rest stay null, so four
// operands given to ParseFourOrFiveOperands leave e null. A count outside the range deletes the
// operands and returns kZRParseError without raising an error here.
ZRParseStatus ZRExpression::ParseOperandRange(ZRScriptPoint& sp, bool afterThe, uint32_t minimum,
                                              std::initializer_list<ZRExpression**> outputs)
{
    const uint32_t maximum = uint32_t(outputs.size());
    for (ZRExpression** output : outputs)
        *output = nullptr;
    OperandArray list;
    if (afterThe) {
        // The "the" form takes at most one operand, after "of".
        if (maximum >= 1 && minimum <= 1) {
            // The slot is filled while list.count is still 0; that leaks nothing, since
            // ParseOfOperand leaves null behind when it fails.
            if (ParseOfOperand(sp, minimum == 1, &list.operands[0]) != kZRParseNormal)
                return kZRParseError;
            list.count = list.operands[0] != nullptr ? 1 : 0;
        }
    } else if (ParseParenthesisedList(sp, list.operands, &list.count) != kZRParseNormal) {
        return kZRParseError;
    }
    if (list.count < minimum || list.count > maximum)
        return kZRParseError;
    uint32_t i = 0;
    for (ZRExpression** output : outputs)
        if (i < list.count)
            *output = std::exchange(list.operands[i++], nullptr);
    list.count = 0;
    return kZRParseNormal;
}

ZRParseStatus ZRExpression::ParseNoOperands(ZRScriptPoint& sp, bool afterThe)
{
    return ParseOperandRange(sp, afterThe, 0, {});
}

ZRParseStatus ZRExpression::ParseNoOperandCall(ZRScriptPoint& sp, bool afterThe)
{
    // The "the" form has nothing to read, so only the position is recorded.
    if (afterThe) {
        SetPosition(sp);
        return kZRParseNormal;
    }
    // "(a)" is parsed in full and then refused, as one operand exceeds the maximum of 0.
    if (ParseNoOperands(sp, false) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorNoOperandList);
    return kZRParseNormal;
}

ZRParseStatus ZRExpression::ParseOptionalOperand(ZRScriptPoint& sp, bool afterThe, ZRExpression** a)
{
    return ParseOperandRange(sp, afterThe, 0, {a});
}

ZRParseStatus ZRExpression::ParseOneOperand(ZRScriptPoint& sp, bool afterThe, ZRExpression** a)
{
    return ParseOperandRange(sp, afterThe, 1, {a});
}

// b is set only when a is. After "the" b stays null, because that form reads one operand at most.
ZRParseStatus ZRExpression::ParseUpToTwoOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a, ZRExpression** b)
{
    return ParseOperandRange(sp, afterThe, 0, {a, b});
}

// The minimum of 1 makes "of" compulsory after "the"; b is then null.
ZRParseStatus ZRExpression::ParseOneOrTwoOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a, ZRExpression** b)
{
    return ParseOperandRange(sp, afterThe, 1, {a, b});
}

ZRParseStatus ZRExpression::ParseTwoOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a, ZRExpression** b)
{
    return ParseOperandRange(sp, afterThe, 2, {a, b});
}

ZRParseStatus ZRExpression::ParseTwoOrThreeOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a,
                                                    ZRExpression** b, ZRExpression** c)
{
    return ParseOperandRange(sp, afterThe, 2, {a, b, c});
}

ZRParseStatus ZRExpression::ParseThreeOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a, ZRExpression** b,
                                               ZRExpression** c)
{
    return ParseOperandRange(sp, afterThe, 3, {a, b, c});
}

ZRParseStatus ZRExpression::ParseFourOrFiveOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a,
                                                    ZRExpression** b, ZRExpression** c, ZRExpression** d,
                                                    ZRExpression** e)
{
    return ParseOperandRange(sp, afterThe, 4, {a, b, c, d, e});
}

ZRParseStatus ZRExpression::ParseSixOperands(ZRScriptPoint& sp, bool afterThe, ZRExpression** a, ZRExpression** b,
                                             ZRExpression** c, ZRExpression** d, ZRExpression** e, ZRExpression** f)
{
    return ParseOperandRange(sp, afterThe, 6, {a, b, c, d, e, f});
}

// Reads the parenthesised parameters of a call into a chain the caller owns. "()" succeeds with a
// null *head, which differs from "(a,)", where two parameters result.
ZRParseStatus ZRExpression::ParseParameterList(ZRScriptPoint& sp, ZRParameter** head)
{
    SetPosition(sp);
    *head = nullptr;
    if (!SkipFactor(sp, kZRTokenTypeOpenParenthesis))
        return Fail(sp, kZRParseErrorOpenExpected);
    if (SkipFactor(sp, kZRTokenTypeCloseParenthesis))
        return kZRParseNormal;
    ParameterChain chain;
    for (;;) {
        ZRParameter* parameter = chain.Append();
        if (parameter == nullptr)
            return kZRParseError;
        if (parameter->Parse(sp) != kZRParseNormal)
            return Fail(sp, kZRParseErrorBadOperand);
        ZRScriptSymbol symbol;
        if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
            return Fail(sp, kZRParseErrorBadSeparator);
        if (symbol == kZRScriptSymbolCloseParenthesis)
            break;
        if (symbol != kZRScriptSymbolComma)
            return Fail(sp, kZRParseErrorCommaExpected);
        // Looks one token past the comma to spot a closing parenthesis or a second comma. For
        // "f(a, b)" it reads b, backs up, and the next round parses b as usual.
        ZRScriptSymbol following;
        const ZRParseStatus read = ZRScriptPointNext(sp, &following);
        if (read == kZRParseNormal &&
            ZRScriptPointTokenIsKeyword(sp, following, kZRKeywordTableFactors, kZRTokenTypeCloseParenthesis, 0)) {
            // "f(a,)": the comma ends with one more, empty, parameter.
            ZRParameter* empty = chain.Append();
            // The parameter is already in the chain, so it is freed with the others if the literal
            // cannot be created.
            if (empty == nullptr || (empty->m_expression = ZRLiteralCreate(kZREmptyName)) == nullptr)
                return kZRParseError;
            break;
        }
        // A read that found no token is made once more, so that what it reports is reported as
        // often as before; the parameter's own parse then fails.
        if (read != kZRParseNormal && ZRScriptPointNext(sp, &following) != kZRParseNormal)
            continue;
        // Only the first parameter may be left out ("f(, b)"); "f(a,,b)" is refused.
        if (following == kZRScriptSymbolComma)
            return Fail(sp, kZRParseErrorBadOperand);
        ZRScriptPointBackup(sp);
    }
    *head = chain.Take();
    return kZRParseNormal;
}

// Reads a command's comma-separated parameters up to the end of the tokens or an "else", which is
// left unread. Having none is a success with a null *head.
ZRParseStatus ZRStatementParseParameters(ZRScriptPoint& sp, ZRParameter** head)
{
    *head = nullptr;
    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return kZRParseNormal;
    // Tested before backing up, because the test looks at the token just read.
    const bool atElse = TokenIsElse(sp);
    ZRScriptPointBackup(sp);
    if (atElse)
        return kZRParseNormal;
    ParameterChain chain;
    for (;;) {
        ZRParameter* parameter = chain.Append();
        if (parameter == nullptr)
            return kZRParseError;
        if (parameter->Parse(sp) != kZRParseNormal)
            return Fail(sp, kZRParseErrorBadParameter);
        read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return Fail(sp, kZRParseErrorAfterParameter);
        if (read != kZRParseNormal)
            break;
        if (TokenIsElse(sp)) {
            ZRScriptPointBackup(sp);
            break;
        }
        if (symbol != kZRScriptSymbolComma)
            return Fail(sp, kZRParseErrorSeparatorExpected);
        // A comma promises another parameter, so running out of tokens here is an error, unlike
        // running out after a parameter.
        read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;
        if (read != kZRParseNormal)
            return Fail(sp, kZRParseErrorBadParameter);
        ZRScriptPointBackup(sp);
    }
    *head = chain.Take();
    return kZRParseNormal;
}

// Reads one or more modifier keys separated by commas and combines them as bits; naming a key
// twice changes nothing. *keys is written only on success.
ZRParseStatus ZRStatementParseModifierKeys(ZRScriptPoint& sp, uint8_t* keys)
{
    uint8_t bits = 0;
    for (;;) {
        ZRScriptSymbol symbol;
        ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;
        // Reached both when no key is given at all and when the list ends in a comma.
        if (read != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kZRParseErrorModifierKeyMissing);
        if (TokenIsElse(sp)) {
            ZRScriptPointBackup(sp);
            return ZRScriptPointThrowParseError(sp, kZRParseErrorModifierKeyMissing);
        }
        const ZRKeywordRow* row;
        if (!TokenIsFactor(sp, kZRTokenTypeFunction, &row))
            return ZRScriptPointThrowParseError(sp, kZRParseErrorNotModifierKey);
        switch (row->code) {
        case kZRFunctionShiftKey:
            bits |= kZRModifierShift;
            break;
        // Both keys set the same bit, so "command, shift" and "control, shift" give equal results.
        case kZRFunctionCommandKey:
        case kZRFunctionControlKey:
            bits |= kZRModifierControl;
            break;
        case kZRFunctionAltKey:
            bits |= kZRModifierAlt;
            break;
        default:
            return ZRScriptPointThrowParseError(sp, kZRParseErrorNotModifierKey);
        }
        read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;
        if (read != kZRParseNormal)
            break;
        if (TokenIsElse(sp)) {
            ZRScriptPointBackup(sp);
            break;
        }
        if (symbol != kZRScriptSymbolComma)
            return ZRScriptPointThrowParseError(sp, kZRParseErrorSeparatorExpected);
    }
    *keys = bits;
    return kZRParseNormal;
}

// Reads an optional "in" delay with an optional unit. Without "in" *delay is null; without a unit
// word ticks apply, so "in 30" means 30 ticks. The caller owns *delay.
ZRParseStatus ZRStatementParseTimeDelay(ZRScriptPoint& sp, ZRExpression** delay, int16_t* unit)
{
    *delay = nullptr;
    *unit = kZRFunctionTicks;
    const ZRParseStatus in = ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeIn, 0);
    if (in == kZRParseError)
        return kZRParseError;
    if (in != kZRParseNormal)
        return kZRParseNormal;
    if (sp.ParseExpression(false, true, delay) != kZRParseNormal) {
        delete std::exchange(*delay, nullptr);
        return Fail(sp, kZRParseErrorDelay);
    }
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError) {
        delete std::exchange(*delay, nullptr);
        return kZRParseError;
    }
    if (read != kZRParseNormal)
        return kZRParseNormal;
    const ZRKeywordRow* row;
    // The unit may be a function word or the ordinal "second", which is listed as a chunk term and
    // so needs its own lookup. Any other word is backed over and left for the rest of the
    // statement.
    if (TokenIsFactor(sp, kZRTokenTypeFunction, &row) &&
        (row->code == kZRFunctionMilliseconds || row->code == kZRFunctionSeconds || row->code == kZRFunctionTicks))
        *unit = int16_t(row->code);
    else if (TokenIsFactor(sp, kZRTokenTypeChunk, &row) && row->code == kZRChunkTermSecond)
        *unit = kZRFunctionSeconds;
    else
        ZRScriptPointBackup(sp);
    return kZRParseNormal;
}

ZRParseStatus ZRStatementParseTableWord(ZRScriptPoint& sp, ZRKeywordTableId table, uint32_t* code,
                                        uint16_t nothingError, uint16_t wordError)
{
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return ZRScriptPointFail(sp, nothingError);
    const ZRKeywordRow* row;
    // A quoted token is refused even if its text matches a word in the table. *code is not written
    // on failure.
    if (symbol == kZRScriptSymbolQuote || sp.LookupKeyword(table, &row) != kZRParseNormal)
        return ZRScriptPointFail(sp, wordError);
    *code = row->code;
    return kZRParseNormal;
}

// The caller owns the chunk returned; null means that allocation or parsing failed.
ZRChunk* ZRStatementParseObjectChunk(ZRScriptPoint& sp)
{
    auto* chunk = new (std::nothrow) ZRChunk(false);
    if (chunk == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    if (chunk->Parse(sp, false) != kZRParseNormal) {
        delete chunk;
        return nullptr;
    }
    return chunk;
}

// Finds the object a chunk refers to, raising missingError if there is none and typeError if it
// has another type. Null is returned in both cases with the error already raised, so callers need
// only stop. chunk must not be null.
ZRObject* ZRStatementResolveObjectOfType(ZRExecContext& ctxt, ZRChunk* chunk, ZRObjectType type,
                                         ZRScriptErrorCode missingError, ZRScriptErrorCode typeError)
{
    ZRObjectTarget target;
    if (!chunk->GetObjectAndPart(ctxt, target, true) || target.GetObject() == nullptr) {
        ctxt.ThrowError(missingError);
        return nullptr;
    }
    if (target.GetObject()->GetType() != type) {
        ctxt.ThrowError(typeError);
        return nullptr;
    }
    return target.GetObject();
}
