// The expression parser: one left-to-right pass over the tokens of an expression that builds the
// tree by operator precedence. Each word is told apart by its token symbol first, then by its row
// in the factor table, then (for unknown words) as a constant, a variable, a user function call or
// a word standing for itself. Every node parses its own further operands. The parse stops, leaving
// the token unread, at the first token that cannot continue the expression.
//
// A failed parse always leaves an error behind: a line in the parse error list (unless errors are
// suppressed) or out-of-memory pending. The root is written to the caller as soon as it exists, so
// a partial tree is the caller's to delete.
#include "syntax/expression_parser.h"

#include <utility>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"
#include "syntax/comma_operator.h"
#include "syntax/function_factory.h"
#include "syntax/handler_call.h"
#include "syntax/literal.h"
#include "syntax/operators.h"
#include "syntax/property.h"
#include "syntax/script_point.h"

bool ZRexplicitvariables = false;

namespace {

// The chunk-term code of "url" and the property it means after "the".
constexpr uint32_t kZRChunkTermURL = 30;

// How deep expressions may nest: operands read inside operands (function parameters, chunk and
// property parts) and open parentheses together. Reading, evaluating and deleting a tree recurse
// once per level, so nesting deeper than anyone writes by hand (a damaged or hostile script) is
// refused before it could exhaust the machine stack.
constexpr uint32_t kExpressionNestingLimit = 256;
uint32_t expressionNesting = 0;
// How many operators one whole expression may hold. A chain of them ("1+1+1...", "not not ...")
// makes a tree as deep as it is long, with no nesting to count, so its size is capped instead.
constexpr uint32_t kExpressionOperatorLimit = 4096;
uint32_t expressionOperators = 0;

// A node the parser made and has not linked into the tree yet.
struct NodeHolder {
    ZRExpression* node = nullptr;
    ~NodeHolder() { delete node; }
    ZRExpression* Take() { return std::exchange(node, nullptr); }
};

class ExpressionParser {
public:
    ExpressionParser(ZRScriptPoint& sp, bool singleFactor, bool allowComma, ZRExpression** root)
        : m_sp(sp), m_root(*root), m_singleFactor(singleFactor), m_callerComma(allowComma), m_commaList(allowComma)
    {
        m_root = nullptr;
    }

    ZRParseStatus Run();

private:
    enum Step { kContinue, kFinish, kFail };

    Step OperatorPosition(ZRScriptSymbol symbol);
    Step Literal(ZRScriptSymbol symbol);
    Step Keyword(const ZRKeywordRow& row);
    Step Word(ZRScriptSymbol symbol);
    Step FunctionWord(int16_t code);
    Step ChunkWord();
    Step UnaryOrGroup(int16_t code);
    Step BinaryOperator(int16_t code);
    Step PlusOrMinus(int16_t code);
    Step CloseParenthesis();
    Step PropertyWord();
    Step PropertyReference(bool* noReference);
    Step NameAsValue(ZRNameRef name, bool fromFunctionWord, uint16_t undeclaredError = kZRParseErrorBadValue);
    Step WordItself(ZRNameRef name);
    Step Attach(ZRExpression* operand);
    // Reads the token after the current one and returns to where it was; *symbol is the token's
    // symbol when the read gives normal.
    ZRParseStatus PeekNext(ZRScriptSymbol* symbol);
    Step Error(uint16_t code)
    {
        ZRScriptPointThrowParseError(m_sp, code);
        return kFail;
    }

    ZRScriptPoint& m_sp;
    ZRExpression*& m_root;
    ZRExpression* m_current = nullptr;
    const bool m_singleFactor;
    const bool m_callerComma;
    bool m_commaList;
    bool m_expectOperand = true;
    bool m_afterThe = false;
    uint32_t m_depth = 0;
};

ZRParseStatus ExpressionParser::Run()
{
    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(m_sp, &symbol);
    if (read != kZRParseNormal)
        return ZRScriptPointThrowParseError(m_sp, kZRParseErrorNoOperand);
    for (;;) {
        Step step;
        const ZRKeywordRow* row = nullptr;
        const bool operatorPosition = !m_expectOperand && symbol != kZRScriptSymbolOperator &&
                                      symbol != kZRScriptSymbolMinus && symbol != kZRScriptSymbolCloseParenthesis;
        if (operatorPosition)
            step = OperatorPosition(symbol);
        else if (symbol == kZRScriptSymbolNumber || symbol == kZRScriptSymbolComma || symbol == kZRScriptSymbolQuote)
            step = Literal(symbol);
        else if (m_sp.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal)
            step = Keyword(*row);
        else
            step = Word(symbol);
        if (step == kFail)
            return kZRParseError;
        if (step == kFinish)
            return kZRParseNormal;

        if (m_singleFactor && !m_expectOperand && m_depth == 0)
            return kZRParseNormal;
        read = ZRScriptPointNext(m_sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;  // the reader has added its own error
        if (read != kZRParseNormal) {
            if (m_expectOperand)
                return ZRScriptPointThrowParseError(m_sp, kZRParseErrorNoOperand);
            if (m_depth > 0)
                return ZRScriptPointThrowParseError(m_sp, kZRParseErrorUnclosed);
            return kZRParseNormal;
        }
    }
}

// A complete operand stands before the token: only an operator, a comma of a comma list or a
// closing parenthesis goes on.
ExpressionParser::Step ExpressionParser::OperatorPosition(ZRScriptSymbol symbol)
{
    if (symbol == kZRScriptSymbolComma && m_commaList) {
        NodeHolder comma{new (std::nothrow) ZRCommaOperator()};
        if (comma.node == nullptr)
            return kFail;
        ZRExpression* node = comma.node;
        if (ZRScriptPointInsertOperator(m_sp, comma.Take(), &m_current, &m_root) != kZRParseNormal)
            return kFail;
        node->Parse(m_sp, false);
        m_expectOperand = true;
        return kContinue;
    }
    const ZRKeywordRow* row;
    if (symbol == kZRScriptSymbolIdentifier && m_sp.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal &&
        (row->type == kZRTokenTypeUnaryOperator || row->type == kZRTokenTypeBinaryOperator))
        return Keyword(*row);
    if (m_depth > 0)
        return Error(kZRParseErrorBadContinuation);
    ZRScriptPointBackup(m_sp);
    return kFinish;
}

ExpressionParser::Step ExpressionParser::Literal(ZRScriptSymbol symbol)
{
    if (symbol == kZRScriptSymbolComma) {
        if (m_commaList)
            return Error(kZRParseErrorOperandExpected);
        // An operand left out before a separating comma: it is empty, and the comma is the
        // caller's.
        ZRLiteral* empty = ZRLiteralCreate(kZREmptyName);
        if (empty == nullptr || Attach(empty) == kFail)
            return kFail;
        ZRScriptPointBackup(m_sp);
        return kFinish;
    }
    ZRNameRef name;
    if (!ZRScriptPointGetTokenName(m_sp, &name))
        return kFail;
    if (symbol == kZRScriptSymbolNumber) {
        // The literal keeps the text as written; its number is cached on the name's text.
        double number;
        if (!m_sp.GetKeptTokenNumber(&number)) {
            if (!ZRTypeConvertStringToReal(ZRNameGetString(name), &number, false))
                return Error(kZRParseErrorBadValue);
            m_sp.KeepTokenNumber(number);
        }
        ZRStringSetNumericValue(ZRNameGetString(name), number);
    }
    ZRLiteral* literal = ZRLiteralCreate(name);
    if (literal == nullptr || Attach(literal) == kFail)
        return kFail;
    literal->Parse(m_sp, false);
    m_expectOperand = false;
    m_afterThe = false;
    return kContinue;
}

ExpressionParser::Step ExpressionParser::Keyword(const ZRKeywordRow& row)
{
    ZRTokenType type = row.type;
    if (m_afterThe && type == kZRTokenTypeChunk && row.code == kZRChunkTermURL)
        type = kZRTokenTypeProperty;  // "the url of ..." is the property, not the chunk
    const int16_t code = int16_t(row.code);
    switch (type) {
    case kZRTokenTypeThe:
        m_afterThe = true;
        return kContinue;
    case kZRTokenTypeChunk:
        return ChunkWord();
    case kZRTokenTypeFunction:
        return FunctionWord(code);
    case kZRTokenTypeUnaryOperator:
    case kZRTokenTypeOpenParenthesis:
        return UnaryOrGroup(code);
    case kZRTokenTypeBinaryOperator:
        return BinaryOperator(code);
    case kZRTokenTypePlusMinus:
        return PlusOrMinus(code);
    case kZRTokenTypeCloseParenthesis:
        return CloseParenthesis();
    case kZRTokenTypeProperty:
        return PropertyWord();
    default:
        ZRScriptPointBackup(m_sp);
        return Error(kZRParseErrorBadFactor);
    }
}

ExpressionParser::Step ExpressionParser::FunctionWord(int16_t code)
{
    NodeHolder function;
    if (!ZRFunctionCreateWithCode(code, &function.node))
        return kFail;
    if (function.node == nullptr)
        return Error(kZRParseErrorFunction);
    ZRScriptPoint beforeWord(m_sp);
    ZRScriptPointBackup(beforeWord);
    if (function.node->Parse(m_sp, m_afterThe) == kZRParseNormal) {
        if (Attach(function.Take()) == kFail)
            return kFail;
        m_expectOperand = m_afterThe = false;
        return kContinue;
    }
    delete function.Take();
    if (ZRErrorIsPending())
        return kFail;
    if (m_afterThe || !ZRparseerrors.IsEmpty())
        return Error(kZRParseErrorFunction);
    // The word did not read as a function without saying why: read it as a name instead.
    m_sp.Assign(beforeWord);
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(m_sp, &symbol) != kZRParseNormal)
        return kFail;
    ZRNameRef name;
    if (!ZRScriptPointGetTokenName(m_sp, &name))
        return kFail;
    return NameAsValue(name, true);
}

// A chunk term, an ordinal or an object word: the chunk reads itself from that word on.
ExpressionParser::Step ExpressionParser::ChunkWord()
{
    NodeHolder chunk{new (std::nothrow) ZRChunk(false)};
    if (chunk.node == nullptr)
        return kFail;
    ZRScriptPointBackup(m_sp);
    if (chunk.node->Parse(m_sp, m_afterThe) != kZRParseNormal)
        return ZRErrorIsPending() ? kFail : Error(kZRParseErrorChunk);
    if (Attach(chunk.Take()) == kFail)
        return kFail;
    m_expectOperand = m_afterThe = false;
    return kContinue;
}

// A unary operator ("not", "bitnot", "there") or an opening parenthesis, where an operand belongs.
ExpressionParser::Step ExpressionParser::UnaryOrGroup(int16_t code)
{
    // After a complete operand an operator is needed: attaching here would replace it.
    if (!m_expectOperand)
        return Error(kZRParseErrorOperatorExpected);
    NodeHolder node{ZROperatorCreateWithCode(code)};
    if (node.node == nullptr)
        return kFail;
    const ZRParseStatus parsed = node.node->Parse(m_sp, m_afterThe);
    if (parsed == kZRParseError)
        return kFail;
    if (code == kZROperatorGrouping) {
        if (expressionNesting + m_depth >= kExpressionNestingLimit)
            return Error(kZRParseErrorBadOperand);
        ++m_depth;
        m_commaList = true;
    } else if (++expressionOperators > kExpressionOperatorLimit) {
        // A run of unary operators makes as deep a tree as a chain of binary ones.
        return Error(kZRParseErrorBadOperand);
    }
    ZRExpression* operatorNode = node.node;
    if (m_current == nullptr) {
        m_root = node.Take();
    } else {
        if (m_current->m_right != nullptr)
            return Error(kZRParseErrorOperatorExpected);
        m_current->m_right = node.Take();
        operatorNode->m_parent = m_current;
    }
    m_current = operatorNode;
    m_expectOperand = parsed != kZRParseComplete;
    return kContinue;
}

ExpressionParser::Step ExpressionParser::BinaryOperator(int16_t code)
{
    if (m_expectOperand)
        return Error(kZRParseErrorOperandExpected);
    NodeHolder node{ZROperatorCreateWithCode(code)};
    if (node.node == nullptr)
        return kFail;
    const ZRParseStatus parsed = node.node->Parse(m_sp, m_afterThe);
    if (parsed == kZRParseError)
        return kFail;
    ZRExpression* operatorNode = node.node;
    if (ZRScriptPointInsertOperator(m_sp, node.Take(), &m_current, &m_root) != kZRParseNormal)
        return kFail;
    if (parsed == kZRParseComplete) {
        // The operator read its own right operand ("is a"): what stood before is its subject, and
        // the whole test is an operand, so that an operator after it takes the test's result
        // rather than its subject (x is a number & "!").
        operatorNode->m_right = std::exchange(operatorNode->m_left, nullptr);
        operatorNode->m_precedence = kZRPrecedenceFactor;
        m_expectOperand = false;
    } else {
        m_expectOperand = true;
    }
    return kContinue;
}

ExpressionParser::Step ExpressionParser::PlusOrMinus(int16_t code)
{
    const bool unary = m_current == nullptr ||
                       (m_current->m_precedence == kZRPrecedenceOpenGroup && m_current->m_right == nullptr) ||
                       (m_current->m_left != nullptr && m_current->m_right == nullptr);
    if (!unary)
        return BinaryOperator(code);
    NodeHolder node{ZROperatorCreateWithCode(code)};
    if (node.node == nullptr)
        return kFail;
    if (node.node->Parse(m_sp, m_afterThe) == kZRParseError)
        return kFail;
    node.node->m_precedence = kZRPrecedenceUnary;
    ZRExpression* operatorNode = node.node;
    if (m_current == nullptr) {
        m_root = node.Take();
    } else {
        m_current->m_right = node.Take();
        operatorNode->m_parent = m_current;
    }
    m_current = operatorNode;
    m_expectOperand = true;
    return kContinue;
}

ExpressionParser::Step ExpressionParser::CloseParenthesis()
{
    if (m_depth == 0) {
        if (m_expectOperand)
            return Error(kZRParseErrorNoOperand);
        ZRScriptPointBackup(m_sp);  // the parenthesis closes an enclosing construct
        return kFinish;
    }
    if (m_current->m_right == nullptr)
        return Error(kZRParseErrorNoOperand);
    ZRExpression* group = m_current;
    while (group->m_precedence != kZRPrecedenceOpenGroup)
        group = group->m_parent;
    if (--m_depth == 0)
        m_commaList = m_callerComma;
    group->m_precedence = kZRPrecedenceFactor;
    if (group->m_parent != nullptr)
        m_current = group->m_parent;
    else
        m_current = group;
    return kContinue;
}

// Reads a property reference from the current word on and links it into the tree. When the word
// is no reference here, *noReference is set and the word has been read again for the caller.
ExpressionParser::Step ExpressionParser::PropertyReference(bool* noReference)
{
    NodeHolder property{new (std::nothrow) ZRProperty()};
    if (property.node == nullptr)
        return kFail;
    ZRScriptPointBackup(m_sp);
    const ZRParseStatus parsed = property.node->Parse(m_sp, m_afterThe);
    if (parsed == kZRParseError)
        return kFail;
    if (parsed == kZRParseNoMatch) {
        *noReference = true;
        ZRScriptSymbol symbol;
        return ZRScriptPointNext(m_sp, &symbol) == kZRParseNormal ? kContinue : kFail;
    }
    if (Attach(property.Take()) == kFail)
        return kFail;
    m_expectOperand = m_afterThe = false;
    return kContinue;
}

// A property word (or "effective", or "url" after "the"). A word that turns out to be no
// reference is read as a name.
ExpressionParser::Step ExpressionParser::PropertyWord()
{
    // Adjective forms ("the long date", "the english time", "the long files") are the property
    // node's: one rule decides which adjectives go with which function.
    bool noReference = false;
    const Step step = PropertyReference(&noReference);
    if (!noReference || step == kFail)
        return step;
    ZRNameRef name;
    if (!ZRScriptPointGetTokenName(m_sp, &name))
        return kFail;
    ZRAutoRef<ZRNameRef> held(ZRRetain(name));
    return NameAsValue(held.Get(), false, kZRParseErrorProperty);
}

// A token that is no keyword.
ExpressionParser::Step ExpressionParser::Word(ZRScriptSymbol symbol)
{
    if (m_afterThe) {
        // "the" and an unknown word: a custom property reference or, failing that, a call of a
        // user function in the "the" form. Only a word can name a function.
        if (symbol != kZRScriptSymbolIdentifier)
            return Error(kZRParseErrorBadFactor);
        bool noReference = false;
        const Step step = PropertyReference(&noReference);
        if (!noReference || step == kFail)
            return step;
        ZRAutoRef<ZRNameRef> name;
        ZRNameRef borrowed;
        if (!ZRScriptPointGetTokenName(m_sp, &borrowed))
            return kFail;
        name.Reset(ZRRetain(borrowed));
        ZRScriptSymbol next;
        const ZRParseStatus peek = PeekNext(&next);
        if (peek == kZRParseError)
            return kFail;
        ZRFunctionCall* call = ZRFunctionCallCreate(name.Get());
        if (call == nullptr || Attach(call) == kFail)
            return kFail;
        // Without "(" the call has no parameters, and there is no list to look for: the errors of
        // looking would stay in the list before any real error and be reported in its place. A
        // parameter list that starts and then fails fails the expression.
        if (peek != kZRParseNormal || next != kZRScriptSymbolOpenParenthesis)
            call->SetPosition(m_sp);
        else if (call->Parse(m_sp, false) != kZRParseNormal)
            return kFail;
        m_expectOperand = m_afterThe = false;
        return kContinue;
    }
    if (symbol != kZRScriptSymbolIdentifier)
        return Error(kZRParseErrorBadFactor);
    NodeHolder constant;
    const ZRParseStatus found = m_sp.FindConstant(&constant.node);
    if (found == kZRParseError)
        return kFail;
    if (found == kZRParseNormal) {
        ZRExpression* node = constant.node;
        if (Attach(constant.Take()) == kFail)
            return kFail;
        node->Parse(m_sp, false);
        m_expectOperand = false;
        return kContinue;
    }
    ZRAutoRef<ZRNameRef> name;
    ZRNameRef borrowed;
    if (!ZRScriptPointGetTokenName(m_sp, &borrowed))
        return kFail;
    name = ZRAutoRef<ZRNameRef>(ZRRetain(borrowed));
    return NameAsValue(name.Get(), false);
}

// A word that is no keyword or constant: a variable, a user function call, or the word itself.
// A function word that did not read as a function comes here too, but is never a call and never
// declares a variable.
ExpressionParser::Step ExpressionParser::NameAsValue(ZRNameRef name, bool fromFunctionWord, uint16_t undeclaredError)
{
    // The token after the word decides: "(" makes a call, "[" an array variable.
    ZRScriptSymbol next = kZRScriptSymbolEndOfLine;
    if (!fromFunctionWord && PeekNext(&next) == kZRParseError)
        return kFail;
    if (next == kZRScriptSymbolOpenParenthesis) {
        ZRFunctionCall* call = ZRFunctionCallCreate(name);
        if (call == nullptr || Attach(call) == kFail)
            return kFail;
        if (call->Parse(m_sp, false) != kZRParseNormal)
            return ZRErrorIsPending() ? kFail : Error(kZRParseErrorBadFactor);
        m_expectOperand = false;
        return kContinue;
    }
    ZRVarRef* variable = nullptr;
    ZRParseStatus found = m_sp.FindVariable(name, &variable);
    if (found == kZRParseError)
        return kFail;
    if (found == kZRParseNoMatch) {
        if (ZRexplicitvariables)
            return Error(undeclaredError);
        if (fromFunctionWord)
            return WordItself(name);
        // An undeclared name followed by "[" is an array that starts empty; any other reads as its
        // own name until something is put into it.
        found = next == kZRScriptSymbolOpenBracket ? m_sp.FindOrDeclareVariable(name, kZREmptyString, &variable)
                                                  : m_sp.FindOrDeclareImplicitVariable(name, &variable);
        if (found == kZRParseError)
            return kFail;
        if (found == kZRParseNoMatch) {
            // Text read with no handler or script: there is nowhere to declare a variable, and a word
            // stands for itself.
            if (next == kZRScriptSymbolOpenBracket)
                return Error(kZRParseErrorBadFactor);
            return WordItself(name);
        }
    }
    if (Attach(variable) == kFail)
        return kFail;
    if (variable->Parse(m_sp, false) != kZRParseNormal)
        return Error(kZRParseErrorBadFactor);
    if (variable->ParseKeys(m_sp) != kZRParseNormal)
        return kFail;
    m_expectOperand = m_afterThe = false;
    return kContinue;
}

ExpressionParser::Step ExpressionParser::WordItself(ZRNameRef name)
{
    ZRLiteral* literal = ZRLiteralCreate(name);
    if (literal == nullptr || Attach(literal) == kFail)
        return kFail;
    literal->Parse(m_sp, false);
    m_expectOperand = m_afterThe = false;
    return kContinue;
}

ZRParseStatus ExpressionParser::PeekNext(ZRScriptSymbol* symbol)
{
    // Most words are followed by something the text alone shows is no "(" or "[".
    if (ZRScriptPointPeekNextClass(m_sp, symbol)) {
        const bool endOfScript = *symbol == kZRScriptSymbolEndOfScript;
        if (endOfScript || *symbol == kZRScriptSymbolEndOfLine || *symbol == kZRScriptSymbolSemicolon) {
            *symbol = kZRScriptSymbolEndOfLine;
            return endOfScript ? kZRParseEndOfScript : kZRParseEndOfLine;
        }
        return kZRParseNormal;
    }
    ZRScriptPoint here(m_sp);
    const ZRParseStatus read = ZRScriptPointNext(m_sp, symbol);
    if (read != kZRParseError)
        m_sp.Assign(here);
    if (read != kZRParseNormal)
        *symbol = kZRScriptSymbolEndOfLine;
    return read;
}

ExpressionParser::Step ExpressionParser::Attach(ZRExpression* operand)
{
    if (m_current == nullptr) {
        m_root = m_current = operand;
        return kContinue;
    }
    m_current->m_right = operand;
    operand->m_parent = m_current;
    return kContinue;
}

}  // namespace

ZRParseStatus ZRScriptPoint::ParseExpression(bool singleFactor, bool allowComma, ZRExpression** outRoot)
{
    const uint16_t errorsBefore = ZRparseerrors.GetCount();
    if (expressionNesting >= kExpressionNestingLimit)
        return ZRScriptPointThrowParseError(*this, kZRParseErrorBadOperand);
    if (expressionNesting == 0)
        expressionOperators = 0;
    ExpressionParser parser(*this, singleFactor, allowComma, outRoot);
    ++expressionNesting;
    const ZRParseStatus parsed = parser.Run();
    --expressionNesting;
    if (parsed == kZRParseNormal)
        return kZRParseNormal;
    // A node that failed without a word of its own still leaves the expression's error.
    if (!ZRErrorIsPending() && ZRsuppresserrors == 0 && ZRparseerrors.GetCount() == errorsBefore)
        ZRScriptPointThrowParseError(*this, kZRParseErrorBadFactor);
    return kZRParseError;
}

ZRParseStatus ZRScriptPointInsertOperator(ZRScriptPoint& sp, ZRExpression* node, ZRExpression** current,
                                          ZRExpression** root)
{
    ZRExpression* c = *current;
    if (c == nullptr) {
        delete node;
        return ZRScriptPointThrowParseError(sp, kZRParseErrorNoLeftOperand);
    }
    if (++expressionOperators > kExpressionOperatorLimit) {
        delete node;
        return ZRScriptPointThrowParseError(sp, kZRParseErrorBadOperand);
    }
    if (c->m_precedence < node->m_precedence) {
        node->m_left = c->m_right;
        c->m_right = node;
        node->m_parent = c;
    } else {
        // "^" groups to the right: the climb stops below an equal "^", so that in 2 ^ 2 ^ 3 ^ 0
        // each one takes the operand of the one just before it, not of the first in the chain.
        const bool rightAssociative = node->m_precedence == kZRPrecedencePower;
        while (c->m_parent != nullptr && (c->m_parent->m_precedence > node->m_precedence ||
                                          (c->m_parent->m_precedence == node->m_precedence && !rightAssociative)))
            c = c->m_parent;
        if (c->m_precedence == kZRPrecedencePower && rightAssociative) {
            node->m_left = c->m_right;
            c->m_right = node;
            node->m_parent = c;
        } else {
            node->m_left = c;
            node->m_parent = c->m_parent;
            if (c->m_parent != nullptr)
                c->m_parent->m_right = node;
            else
                *root = node;
            c->m_parent = node;
        }
    }
    if (node->m_left != nullptr)
        node->m_left->m_parent = node;
    *current = node;
    return kZRParseNormal;
}
