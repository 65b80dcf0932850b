// The operator nodes, one class per operator code. An operator keeps its operands in the base's
// left and right fields (a unary operator, and an operator that read its own operand, in the
// right one); its constructor sets its precedence. The parser makes them only through
// ZROperatorCreateWithCode. Eval evaluates the left operand completely before the right one and
// leaves out untouched when it fails.
#pragma once
#include <cstdint>

#include "syntax/expression.h"

// Operator codes: the codes of the factor table's operator words.
enum ZROperatorCode : int16_t {
    kZROperatorGrouping = 1,
    kZROperatorNot = 2,
    kZROperatorBitNot = 3,
    kZROperatorPow = 4,
    kZROperatorThereIs = 5,
    kZROperatorTimes = 6,
    kZROperatorOver = 7,
    kZROperatorDiv = 8,
    kZROperatorMod = 9,
    kZROperatorPlus = 10,
    kZROperatorMinus = 11,
    kZROperatorConcat = 12,
    kZROperatorConcatSpace = 13,
    kZROperatorLessThan = 14,
    kZROperatorLessThanOrEqual = 15,
    kZROperatorGreaterThanOrEqual = 16,
    kZROperatorGreaterThan = 17,
    kZROperatorContains = 18,
    kZROperatorNotEqual = 19,
    kZROperatorEqual = 20,
    kZROperatorIs = 21,
    kZROperatorBitAnd = 22,
    kZROperatorBitXor = 23,
    kZROperatorBitOr = 24,
    kZROperatorAnd = 25,
    kZROperatorOr = 26,
    kZROperatorWrap = 27,
    kZROperatorBeginsWith = 28,
    kZROperatorEndsWith = 29,
};
constexpr int16_t kZROperatorCodeLast = kZROperatorEndsWith;

// A new operator node for code with its class's precedence and defaults; any other code gives a
// plain expression node. Null with out-of-memory pending.
ZRExpression* ZROperatorCreateWithCode(int16_t code);

// The arithmetic operators ("+", "-", "*", "/", "div", "mod", "wrap").
// What a number operator learns of an operand at its first evaluation, since operands do not
// change once parsed: a literal number is kept, a plain variable reference is read without a
// virtual call, anything else is evaluated as it comes.
struct ZROperandKinds {
    enum Kind : uint8_t { kUnknown, kConstant, kVariable, kOther };
    Kind left = kUnknown;
    Kind right = kUnknown;
    double leftConstant = 0;
    double rightConstant = 0;
};

class ZRArithmeticOperator : public ZRExpression {
public:
    explicit ZRArithmeticOperator(int32_t precedence) { m_precedence = precedence; }
    // True for "+" and "-".
    virtual bool IsAdditive() const { return false; }

    ZROperandKinds m_operands;
};

// "<", "<=", ">=" and ">".
class ZROrderOperator : public ZRExpression {
public:
    ZROrderOperator() { m_precedence = kZRPrecedenceComparison; }

    ZROperandKinds m_operands;
    double m_rightSlack = 0;  // ZROperatorsEqualitySlack of a literal right operand
};

class ZRGroupingOperator : public ZRExpression {
public:
    ZRGroupingOperator() { m_precedence = kZRPrecedenceOpenGroup; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRNotOperator : public ZRExpression {
public:
    ZRNotOperator() { m_precedence = kZRPrecedenceUnary; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRBitNotOperator : public ZRExpression {
public:
    ZRBitNotOperator() { m_precedence = kZRPrecedenceUnary; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRPowOperator : public ZRExpression {
public:
    ZRPowOperator() { m_precedence = kZRPrecedencePower; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

// "there is" and "there is not"; the object kind and its chunk are set by Parse.
class ZRThereIsOperator : public ZRExpression {
public:
    ZRThereIsOperator() { m_precedence = kZRPrecedenceUnary; }
    ~ZRThereIsOperator() override;
    // "is", an optional "not" and "a", then a file, folder, process or url word and its operand
    // (complete), or an object reference. Errors 417, 418, 416.
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    uint8_t m_relation = kRelationThereIs;
    uint8_t m_objectKind = 0;
    ZRExpression* m_chunk = nullptr;  // owned

    static constexpr uint8_t kRelationThereIs = 3;
    static constexpr uint8_t kRelationThereIsNot = 5;
};

class ZRTimesOperator : public ZRArithmeticOperator {
public:
    ZRTimesOperator() : ZRArithmeticOperator(kZRPrecedenceMultiplicative) {}
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZROverOperator : public ZRArithmeticOperator {
public:
    ZROverOperator() : ZRArithmeticOperator(kZRPrecedenceMultiplicative) {}
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRDivOperator : public ZRArithmeticOperator {
public:
    ZRDivOperator() : ZRArithmeticOperator(kZRPrecedenceMultiplicative) {}
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRModOperator : public ZRArithmeticOperator {
public:
    ZRModOperator() : ZRArithmeticOperator(kZRPrecedenceMultiplicative) {}
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRPlusOperator : public ZRArithmeticOperator {
public:
    ZRPlusOperator() : ZRArithmeticOperator(kZRPrecedenceAdditive) {}
    bool IsAdditive() const override { return true; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRMinusOperator : public ZRArithmeticOperator {
public:
    ZRMinusOperator() : ZRArithmeticOperator(kZRPrecedenceAdditive) {}
    bool IsAdditive() const override { return true; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

// "&" and "&&". A chain of them down their left operands ("line" && i && "end" & return) joins
// its native text and numbers in one buffer, making one string instead of one a join.
class ZRJoinOperator : public ZRExpression {
public:
    explicit ZRJoinOperator(bool spaced) : m_spaced(spaced) { m_precedence = kZRPrecedenceConcat; }

    const bool m_spaced;  // "&&"
    // Whether the left operand is itself a join, noted at the first run.
    enum class LeftKind : uint8_t { kUnknown, kJoin, kOther } m_leftKind = LeftKind::kUnknown;
};

class ZRConcatOperator : public ZRJoinOperator {
public:
    ZRConcatOperator() : ZRJoinOperator(false) {}
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
    // A key joined from native text and numbers is looked up from the joined characters, without
    // a string made for it unless the name is new, or is handed over as those characters.
    bool EvalKeyName(ZRExecContext& ctxt, ZRNameRef* out) override;
    bool EvalKeyText(ZRExecContext& ctxt, ZRKeyText& key, ZRNameRef* out) override;
};

class ZRConcatSpaceOperator : public ZRJoinOperator {
public:
    ZRConcatSpaceOperator() : ZRJoinOperator(true) {}
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRLessThanOperator : public ZROrderOperator {
public:
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRLessThanOrEqualOperator : public ZROrderOperator {
public:
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRGreaterThanOrEqualOperator : public ZROrderOperator {
public:
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRGreaterThanOperator : public ZROrderOperator {
public:
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRContainsOperator : public ZRExpression {
public:
    ZRContainsOperator() { m_precedence = kZRPrecedenceComparison; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRNotEqualOperator : public ZRExpression {
public:
    ZRNotEqualOperator() { m_precedence = kZRPrecedenceEquality; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZREqualOperator : public ZRExpression {
public:
    ZREqualOperator() { m_precedence = kZRPrecedenceEquality; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

// "is" and its forms; Parse turns the plain relation into the others. Relations: 1/2 among the
// chunks (or keys) of, 3/5 equality or "is a <type>", 4/6 "is in" and among the chars of, 7/8
// within, 9-20 among the keys of the drag and clipboard data (odd: positive), 21/22 strictly.
class ZRIsOperator : public ZRExpression {
public:
    ZRIsOperator() { m_precedence = kZRPrecedenceEquality; }
    // Errors 203-206 and 562-564; "is a <type>", "is strictly" and "among the keys of the
    // <clipboard or drag data>" read their whole form and answer complete.
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    uint8_t m_relation = kRelationIs;
    uint8_t m_valueType = 0;
    uint8_t m_chunkType = 0;

    static constexpr uint8_t kRelationIs = 3;
    static constexpr uint8_t kRelationIsNot = 5;
};

class ZRBitAndOperator : public ZRExpression {
public:
    ZRBitAndOperator() { m_precedence = kZRPrecedenceBitAnd; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRBitXorOperator : public ZRExpression {
public:
    ZRBitXorOperator() { m_precedence = kZRPrecedenceBitXor; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRBitOrOperator : public ZRExpression {
public:
    ZRBitOrOperator() { m_precedence = kZRPrecedenceBitOr; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRAndOperator : public ZRExpression {
public:
    ZRAndOperator() { m_precedence = kZRPrecedenceAnd; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZROrOperator : public ZRExpression {
public:
    ZROrOperator() { m_precedence = kZRPrecedenceOr; }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRWrapOperator : public ZRArithmeticOperator {
public:
    ZRWrapOperator() : ZRArithmeticOperator(kZRPrecedenceMultiplicative) {}
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZRBeginsWithOperator : public ZRExpression {
public:
    ZRBeginsWithOperator() { m_precedence = kZRPrecedenceComparison; }
    // "with" must follow (error 473).
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

class ZREndsWithOperator : public ZRExpression {
public:
    ZREndsWithOperator() { m_precedence = kZRPrecedenceComparison; }
    // "with" must follow (error 473).
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};
