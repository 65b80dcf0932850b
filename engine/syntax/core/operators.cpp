// The operator factory and the operators' evaluation. Arithmetic keeps numbers as doubles in the
// exec value from operand to result, so a chain of arithmetic makes no value; only array results
// and text results allocate. The bodies are the script library's (engine/library).
#include "syntax/operators.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/arrays.h"
#include "library/date_time.h"
#include "library/files.h"
#include "library/global_properties.h"
#include "library/numeric.h"
#include "library/object_queries.h"
#include "library/operators.h"
#include "library/pasteboard.h"
#include "library/string_operators.h"
#include "objects/number_format.h"
#include "syntax/script_point.h"

namespace {

// The plain node of a code without a class; no keyword produces one.
class ZRPlainExpression : public ZRExpression {
public:
    void Eval(ZRExecContext& ctxt, ZRExecValue&) override { ctxt.SetStatus(kZRExecStatusError); }
};

template <typename T>
ZRExpression* New()
{
    return new (std::nothrow) T();
}

// --- Arithmetic: operands become doubles or arrays; the body is chosen by their kinds.

struct ArithmeticOperator {
    int16_t code;
    ZRScriptErrorCode leftError;
    ZRScriptErrorCode rightError;
    ZRScriptErrorCode mixedError;  // 0: commutative, a number with an array swaps them
    void (*number)(ZRExecContext&, double, double, double&);
    // The plain operation, for operators whose body takes any finite result as it is and looks
    // further only at one that is not; null for the others.
    double (*plain)(double, double);
};

constexpr ArithmeticOperator kPlus{
    kZROperatorPlus, 394, 395, 0, ZRNumericEvalAddNumbers, [](double a, double b) { return a + b; }};
constexpr ArithmeticOperator kMinus{
    kZROperatorMinus, 312, 313, 314, ZRNumericEvalSubtractNumbers, [](double a, double b) { return a - b; }};
constexpr ArithmeticOperator kTimes{
    kZROperatorTimes, 594, 595, 0, ZRNumericEvalMultiplyNumbers, [](double a, double b) { return a * b; }};
constexpr ArithmeticOperator kOver{kZROperatorOver, 375, 376, 377, ZRNumericEvalDivideNumberByNumber, nullptr};
constexpr ArithmeticOperator kDiv{kZROperatorDiv, 155, 156, 157, ZRNumericEvalDivNumberByNumber, nullptr};
constexpr ArithmeticOperator kMod{kZROperatorMod, 318, 319, 320, ZRNumericEvalModNumberByNumber, nullptr};
constexpr ArithmeticOperator kWrap{kZROperatorWrap, 643, 644, 645, ZRNumericEvalWrapNumberByNumber, nullptr};

// Whether an operand is a plain variable reference itself (not a chunk of one, no keys), which an
// operator then reads in place or without a virtual call.
ZROperandKinds::Kind ReferenceKind(ZRExpression* operand)
{
    ZRVarRef* reference = operand->GetVariableReference();
    return reference == operand && reference->IsPlain() ? ZROperandKinds::kVariable : ZROperandKinds::kOther;
}

// The kind of an arithmetic operand; a literal number goes to constant, and so does the 0 of a
// unary sign's missing left operand (0 + x, 0 - x).
[[gnu::noinline]] ZROperandKinds::Kind ArithmeticOperandKind(ZRExpression* operand, double* constant)
{
    *constant = 0;
    if (operand == nullptr || operand->GetConstantNumber(constant))
        return ZROperandKinds::kConstant;
    return ReferenceKind(operand);
}

// Evaluates an operand of the kind given, or of the kind a variable reference has when that is
// what it is.
inline void EvalOperand(ZRExecContext& ctxt, ZRExpression* operand, ZROperandKinds::Kind kind, ZRExecValue& value)
{
    if (kind == ZROperandKinds::kVariable)
        static_cast<ZRVarRef*>(operand)->ZRVarRef::Eval(ctxt, value);
    else
        operand->Eval(ctxt, value);
}

// Evaluates an operand as a double or an array; on failure throws code and leaves value empty.
[[gnu::always_inline]] inline bool EvalRealOrArray(ZRExecContext& ctxt, ZRExpression* operand,
                                                   ZROperandKinds::Kind& kind, double& constant,
                                                   ZRScriptErrorCode code, ZRExecValue& value)
{
    if (kind == ZROperandKinds::kUnknown) [[unlikely]]
        kind = ArithmeticOperandKind(operand, &constant);
    if (kind == ZROperandKinds::kConstant) {
        ZRExecValueSetDouble(value, constant);
        return true;
    }
    EvalOperand(ctxt, operand, kind, value);
    if (!ctxt.HasError()) [[likely]] {
        if (value.m_type == kZRExecValueTypeDouble || ctxt.CoerceExecValueToRealOrArray(value))
            return true;
    } else {
        ZRExecValueRelease(value);
    }
    ctxt.ThrowError(code);
    return false;
}

[[gnu::noinline]] void EvalArithmeticWithArray(ZRExecContext& ctxt, const ArithmeticOperator& op, ZRExecValue& left,
                                               ZRExecValue& right, ZRExecValue& out)
{
    ZRArrayRef result = nullptr;
    const bool leftArray = left.m_type == kZRExecValueTypeArrayRef;
    const bool rightArray = right.m_type == kZRExecValueTypeArrayRef;
    if (leftArray && rightArray)
        ZRNumericArrayOpArray(ctxt, left.m_arrayRef, op.code, right.m_arrayRef, ZRNumericArrayErrorCode(op.code),
                              &result);
    else if (leftArray)
        ZRNumericArrayOpNumber(ctxt, left.m_arrayRef, op.code, right.m_double, &result);
    else if (op.mixedError == 0)
        ZRNumericArrayOpNumber(ctxt, right.m_arrayRef, op.code, left.m_double, &result);
    else
        ctxt.ThrowError(op.mixedError);
    ZRExecValueRelease(left);
    ZRExecValueRelease(right);
    if (ctxt.HasError()) {
        ZRValueRelease(result);
        return;
    }
    out.m_arrayRef = result;
    out.m_type = kZRExecValueTypeArrayRef;
}

// A literal's number, or the real a plain variable holds read in place; false for anything else,
// which is evaluated as it comes. Nothing is evaluated, so a false answer costs no order.
[[gnu::always_inline]] inline bool PeekReal(ZRExpression* operand, ZROperandKinds::Kind kind, double constant,
                                            double* out)
{
    if (kind == ZROperandKinds::kConstant) {
        *out = constant;
        return true;
    }
    return kind == ZROperandKinds::kVariable && static_cast<ZRVarRef*>(operand)->PeekReal(out);
}

// The operator on its operands evaluated as they come. One per table row, where the row is a
// constant and the number body a direct call; out of line, so that the operator's own frame is
// the in-place path's alone.
template <const ArithmeticOperator& op>
[[gnu::noinline]] void EvalArithmeticOperands(ZRExecContext& ctxt, ZRArithmeticOperator& node, ZRExecValue& out)
{
    ZROperandKinds& kinds = node.m_operands;
    ZRExecValue left, right;
    if (!EvalRealOrArray(ctxt, node.m_left, kinds.left, kinds.leftConstant, op.leftError, left))
        return;
    if (!EvalRealOrArray(ctxt, node.m_right, kinds.right, kinds.rightConstant, op.rightError, right)) {
        ZRExecValueRelease(left);
        return;
    }
    if (left.m_type == kZRExecValueTypeDouble && right.m_type == kZRExecValueTypeDouble) [[likely]] {
        double r;
        // A finite result stands, with nothing to check and no call.
        if (op.plain != nullptr) {
            r = op.plain(left.m_double, right.m_double);
            if (std::isfinite(r)) [[likely]] {
                ZRExecValueSetDouble(out, r);
                return;
            }
        }
        op.number(ctxt, left.m_double, right.m_double, r);
        if (!ctxt.HasError())
            ZRExecValueSetDouble(out, r);
        return;
    }
    EvalArithmeticWithArray(ctxt, op, left, right, out);
}

// Inline into each operator. Reals in plain variables and literals (x + i, n - 1) need no exec
// values; a result that is not finite is left to the full path, which reports it. The right
// operand is asked first: a left one that is a plain variable is the common case either way.
template <const ArithmeticOperator& op>
[[gnu::always_inline]] inline void EvalArithmetic(ZRExecContext& ctxt, ZRArithmeticOperator& node, ZRExecValue& out)
{
    const ZROperandKinds& kinds = node.m_operands;
    double a, b;
    if (op.plain != nullptr && PeekReal(node.m_right, kinds.right, kinds.rightConstant, &b) &&
        PeekReal(node.m_left, kinds.left, kinds.leftConstant, &a)) {
        const double r = op.plain(a, b);
        if (std::isfinite(r)) [[likely]] {
            ZRExecValueSetDouble(out, r);
            return;
        }
    }
    EvalArithmeticOperands<op>(ctxt, node, out);
}

// --- Operands of the converting operators.

// An operand of a bit operator as an unsigned 32-bit integer. A number past 32 bits is refused
// rather than saturated; negatives still give 0.
bool EvalBitOperand(ZRExecContext& ctxt, ZRExpression* operand, ZRScriptErrorCode code, uint32_t* out)
{
    double real;
    if (!ctxt.EvalExprAsDouble(operand, code, &real))
        return false;
    if (real >= 4294967295.5)
        return ctxt.ThrowError(code);
    ZRExecValue value;
    ZRExecValueSetDouble(value, real);
    return ctxt.ConvertExecValue(value, kZRExecValueTypeUInt, out) || ctxt.ThrowError(code);
}

void EvalBitOperator(ZRExecContext& ctxt, const ZRExpression& node, ZRScriptErrorCode leftError,
                     ZRScriptErrorCode rightError, void (*body)(ZRExecContext&, uint32_t, uint32_t, uint32_t&),
                     ZRExecValue& out)
{
    uint32_t a, b, r;
    if (!EvalBitOperand(ctxt, node.m_left, leftError, &a) || !EvalBitOperand(ctxt, node.m_right, rightError, &b))
        return;
    body(ctxt, a, b, r);
    if (!ctxt.HasError())
        ZRExecValueSetUInt(out, r);
}

void SetBool(ZRExecContext& ctxt, bool r, ZRExecValue& out)
{
    if (!ctxt.HasError())
        ZRExecValueSetBool(out, r);
}

void SetValue(ZRExecContext& ctxt, ZRValueRef value, ZRExecValue& out)
{
    if (ctxt.HasError()) {
        ZRValueRelease(value);
        return;
    }
    ZRExecValueSetWithValueRef(out, value);
}

// --- Concatenation.

constexpr uint32_t kJoinedChars = ZRKeyText::kCapacity;

struct NativePiece {
    const char* chars;
    uint32_t length;
};

// Native text as a piece; false for UTF-16 text.
bool TextPiece(ZRStringRef string, NativePiece& out)
{
    const char* chars = ZRStringGetNativeCharPtr(string);
    if (chars == nullptr)
        return false;
    out = {chars, ZRStringGetLength(string)};
    return true;
}

bool IntegerPiece(int32_t value, char (&digits)[kZRWholeRealChars], NativePiece& out)
{
    out = {digits, uint32_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)};
    return true;
}

// A real's text as the number format shows it, when that is a whole number's digits.
bool RealPiece(ZRExecContext& ctxt, double value, char (&digits)[kZRWholeRealChars], NativePiece& out)
{
    out = {digits, ZRFormatWholeReal(value, ctxt.GetNumberFormatWidth(), ctxt.GetNumberFormatTrailing(),
                                     ctxt.GetNumberFormatForced(), digits)};
    return out.length != 0;
}

// A concatenation operand's text when it is native text, or a number whose text needs no string
// of its own (written into digits); false sends the operand the general way.
bool GetNativePiece(ZRExecContext& ctxt, const ZRExecValue& value, char (&digits)[kZRWholeRealChars],
                    NativePiece& out)
{
    if (value.m_type == kZRExecValueTypeInt)
        return IntegerPiece(value.m_int, digits, out);
    if (value.m_type == kZRExecValueTypeDouble)
        return RealPiece(ctxt, value.m_double, digits, out);
    if (!ZRExecValueTypeIsValueRef(value.m_type))
        return false;
    switch (ZRValueGetTypeCode(value.m_valueRef)) {
    case kZRValueTypeCodeString:
        return TextPiece(static_cast<ZRStringRef>(value.m_valueRef), out);
    case kZRValueTypeCodeName:
        return TextPiece(ZRNameGetString(static_cast<ZRNameRef>(value.m_valueRef)), out);
    case kZRValueTypeCodeNumber: {
        ZRNumberRef number = static_cast<ZRNumberRef>(value.m_valueRef);
        return ZRNumberIsInteger(number) ? IntegerPiece(ZRNumberFetchAsInteger(number), digits, out)
                                         : RealPiece(ctxt, ZRNumberFetchAsReal(number), digits, out);
    }
    default:
        return false;
    }
}

// Evaluates both operands as they come; false with the error thrown and nothing held.
bool EvalConcatOperands(ZRExecContext& ctxt, const ZRExpression& node, ZRExecValue& first, ZRExecValue& second)
{
    if (!ctxt.EvalExpr(node.m_left, 118, first))
        return false;
    if (!ctxt.EvalExpr(node.m_right, 119, second)) {
        ZRExecValueRelease(first);
        return false;
    }
    return true;
}

// Joins two operands that are native text or numbers (a key such as "k" & i) in one buffer of
// kJoinedChars, without a number boxed or a string made for either, and releases them; false
// leaves both.
bool JoinNative(ZRExecContext& ctxt, ZRExecValue& first, ZRExecValue& second, char* chars, uint32_t& length)
{
    char leftDigits[kZRWholeRealChars], rightDigits[kZRWholeRealChars];
    NativePiece p{}, q{};
    if (!GetNativePiece(ctxt, first, leftDigits, p) || !GetNativePiece(ctxt, second, rightDigits, q) ||
        p.length + q.length > kJoinedChars)
        return false;
    std::memcpy(chars, p.chars, p.length);
    std::memcpy(chars + p.length, q.chars, q.length);
    length = p.length + q.length;
    ZRExecValueRelease(first);
    ZRExecValueRelease(second);
    return true;
}

// Joins two operands of any kind (two data values as data, else as text), releasing them.
void JoinGeneral(ZRExecContext& ctxt, ZRExecValue& first, ZRExecValue& second, ZRExecValue& out)
{
    ZRAutoRef<ZRValueRef> a, b;
    const bool boxedLeft = ctxt.ConvertExecValue(first, kZRExecValueTypeValueRef, a.Out());
    if (!boxedLeft || !ctxt.ConvertExecValue(second, kZRExecValueTypeValueRef, b.Out())) {
        ZRExecValueRelease(first);
        ZRExecValueRelease(second);
        ctxt.ThrowError(boxedLeft ? 119 : 118);
        return;
    }
    if (ZRValueGetTypeCode(a.Get()) == kZRValueTypeCodeData && ZRValueGetTypeCode(b.Get()) == kZRValueTypeCodeData) {
        ZRDataRef r = nullptr;
        ZRStringsEvalConcatenateData(ctxt, static_cast<ZRDataRef>(a.Get()), static_cast<ZRDataRef>(b.Get()), &r);
        SetValue(ctxt, r, out);
        return;
    }
    ZRAutoRef<ZRStringRef> left, right;
    if (!ctxt.ConvertToString(a.Get(), left.Out()) || !ctxt.ConvertToString(b.Get(), right.Out()))
        return;
    ZRStringRef r = nullptr;
    ZRStringsEvalConcatenate(ctxt, left.Get(), right.Get(), &r);
    SetValue(ctxt, r, out);
}

// The text a chain of joins has gathered so far: on the stack up to its first few hundred
// characters, then in memory of its own.
class JoinedText {
public:
    JoinedText() = default;
    JoinedText(const JoinedText&) = delete;
    JoinedText& operator=(const JoinedText&) = delete;
    ~JoinedText()
    {
        if (m_chars != m_inline)
            ZRMemoryDeallocate(m_chars);
    }

    // False when there is no memory for it (with out-of-memory pending).
    bool Append(const NativePiece& piece, bool spaced)
    {
        const uint64_t needed = uint64_t(m_length) + spaced + piece.length;
        if (needed > m_capacity && !Grow(needed))
            return false;
        if (spaced)
            m_chars[m_length++] = ' ';
        std::memcpy(m_chars + m_length, piece.chars, piece.length);
        m_length += piece.length;
        return true;
    }

    void Clear() { m_length = 0; }

    // The text as a new string, emptying the buffer; false when there is no memory for it.
    bool Take(ZRStringRef* out)
    {
        const uint32_t length = std::exchange(m_length, 0);
        return ZRStringCreateWithNativeChars(m_chars, length, out);
    }

private:
    [[gnu::noinline]] bool Grow(uint64_t needed)
    {
        const uint64_t capacity = std::max<uint64_t>(needed, uint64_t(m_capacity) * 2);
        if (capacity > 0xFFFFFFFF)
            return ZRErrorThrowOutOfMemory();
        void* block = nullptr;
        if (!(m_chars == m_inline ? ZRMemoryAllocate(capacity, &block) : ZRMemoryReallocate(m_chars, capacity, &block)))
            return false;
        if (m_chars == m_inline)
            std::memcpy(block, m_inline, m_length);
        m_chars = static_cast<char*>(block);
        m_capacity = uint32_t(capacity);
        return true;
    }

    char m_inline[256];
    char* m_chars = m_inline;
    uint32_t m_length = 0;
    uint32_t m_capacity = sizeof m_inline;
};

// Where a join left its value: as text in the chain's buffer, as a value, or failed (the error
// thrown, nothing held).
enum class Joined { kText, kValue, kFailed };

// The left operand of a join when that is a join too.
ZRJoinOperator* LeftJoin(ZRJoinOperator& node)
{
    if (node.m_leftKind == ZRJoinOperator::LeftKind::kUnknown)
        node.m_leftKind = dynamic_cast<ZRJoinOperator*>(node.m_left) != nullptr ? ZRJoinOperator::LeftKind::kJoin
                                                                                : ZRJoinOperator::LeftKind::kOther;
    return node.m_leftKind == ZRJoinOperator::LeftKind::kJoin ? static_cast<ZRJoinOperator*>(node.m_left) : nullptr;
}

// Appends an operand that is native text or a number to the chain's text, releasing it; false
// leaves it (and the text) as it was.
bool AppendPiece(ZRExecContext& ctxt, ZRExecValue& value, bool spaced, JoinedText& text)
{
    char digits[kZRWholeRealChars];
    NativePiece piece{};
    if (!GetNativePiece(ctxt, value, digits, piece))
        return false;
    if (!text.Append(piece, spaced)) {
        ZRErrorReset();
        return false;
    }
    ZRExecValueRelease(value);
    return true;
}

// The chain's text so far as the value of a join's left operand; false with the status set when
// there is no memory for it.
bool TakeText(ZRExecContext& ctxt, JoinedText& text, ZRExecValue& out)
{
    ZRStringRef string = nullptr;
    if (!text.Take(&string)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    ZRExecValueSetWithValueRef(out, string);
    return true;
}

// Evaluates a join as its node alone would, operand by operand and with the same errors, except
// that while both operands are native text or numbers the result stays text in the chain's
// buffer. A "&&" converts its left operand before it evaluates the right one, a "&" after.
Joined EvalJoin(ZRExecContext& ctxt, ZRJoinOperator& node, JoinedText& text, ZRExecValue& out)
{
    const ZRScriptErrorCode leftError = node.m_spaced ? 116 : 118;
    const ZRScriptErrorCode rightError = node.m_spaced ? 117 : 119;
    ZRExecValue left;
    bool leftIsText = false;
    if (ZRJoinOperator* inner = LeftJoin(node)) {
        const Joined joined = EvalJoin(ctxt, *inner, text, left);
        if (joined == Joined::kFailed) {
            ctxt.ThrowError(leftError);
            return Joined::kFailed;
        }
        leftIsText = joined == Joined::kText;
    } else if (!ctxt.EvalExpr(node.m_left, leftError, left)) {
        return Joined::kFailed;
    }

    ZRAutoRef<ZRStringRef> leftString;
    if (node.m_spaced && !leftIsText) {
        leftIsText = AppendPiece(ctxt, left, false, text);
        if (!leftIsText && !ctxt.ConvertExecValue(left, kZRExecValueTypeStringRef, leftString.Out())) {
            ZRExecValueRelease(left);
            ctxt.ThrowError(leftError);
            return Joined::kFailed;
        }
    }

    ZRExecValue right;
    if (!ctxt.EvalExpr(node.m_right, rightError, right)) {
        ZRExecValueRelease(left);
        return Joined::kFailed;
    }

    if (node.m_spaced) {
        if (leftIsText && AppendPiece(ctxt, right, true, text))
            return Joined::kText;
        ZRAutoRef<ZRStringRef> rightString;
        if (!ctxt.ConvertExecValue(right, kZRExecValueTypeStringRef, rightString.Out())) {
            ZRExecValueRelease(right);
            ctxt.ThrowError(rightError);
            return Joined::kFailed;
        }
        if (leftIsText && !text.Take(leftString.Out())) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return Joined::kFailed;
        }
        ZRStringRef r = nullptr;
        ZRStringsEvalConcatenateWithSpace(ctxt, leftString.Get(), rightString.Get(), &r);
        SetValue(ctxt, r, out);
        return ctxt.HasError() ? Joined::kFailed : Joined::kValue;
    }

    if (leftIsText) {
        if (AppendPiece(ctxt, right, false, text))
            return Joined::kText;
        if (!TakeText(ctxt, text, left)) {
            ZRExecValueRelease(right);
            return Joined::kFailed;
        }
    } else {
        // The left operand's piece goes in only with the right one's.
        char digits[kZRWholeRealChars];
        NativePiece piece{};
        if (GetNativePiece(ctxt, left, digits, piece)) {
            if (!text.Append(piece, false)) {
                ZRErrorReset();
            } else if (AppendPiece(ctxt, right, false, text)) {
                ZRExecValueRelease(left);
                return Joined::kText;
            } else {
                text.Clear();
            }
        }
    }
    JoinGeneral(ctxt, left, right, out);
    return ctxt.HasError() ? Joined::kFailed : Joined::kValue;
}

// A join's value: the whole chain below it joined in one buffer where it can be.
void EvalJoinChain(ZRExecContext& ctxt, ZRJoinOperator& node, ZRExecValue& out)
{
    JoinedText text;
    ZRExecValue value;
    switch (EvalJoin(ctxt, node, text, value)) {
    case Joined::kText:
        TakeText(ctxt, text, out);
        return;
    case Joined::kValue:
        out = value;
        return;
    case Joined::kFailed:
        return;
    }
}

// The comparisons take both operands as they come; numbers compare without being boxed.
constexpr ZRScriptErrorCode kCompareLeftError = 198;
constexpr ZRScriptErrorCode kCompareRightError = 199;

bool EvalBothAsTheyCome(ZRExecContext& ctxt, const ZRExpression& node, ZRExecValue& left, ZRExecValue& right)
{
    if (!ctxt.EvalExpr(node.m_left, kCompareLeftError, left))
        return false;
    if (!ctxt.EvalExpr(node.m_right, kCompareRightError, right)) {
        ZRExecValueRelease(left);
        return false;
    }
    return true;
}

void EvalEquality(ZRExecContext& ctxt, const ZRExpression& node, bool negate, ZRExecValue& out)
{
    ZRExecValue left, right;
    if (!EvalBothAsTheyCome(ctxt, node, left, right))
        return;
    bool equal = false;
    ZROperatorsEvalExecValuesAreEqual(ctxt, left, right, equal);
    ZRExecValueRelease(left);
    ZRExecValueRelease(right);
    SetBool(ctxt, equal != negate, out);
}

// A number against a literal number compares without reading the literal's text again; any
// other left operand takes the general comparison.
bool UnboxedReal(const ZRExecValue& value, double* out)
{
    // Arithmetic and literals give reals: asked first.
    if (value.m_type == kZRExecValueTypeDouble) [[likely]] {
        *out = value.m_double;
        return true;
    }
    switch (value.m_type) {
    case kZRExecValueTypeInt:
        *out = value.m_int;
        return true;
    case kZRExecValueTypeUInt:
        *out = value.m_uint;
        return true;
    default:
        return false;
    }
}

// The order operators' tests: of the order of two values, and of a number against a literal's
// (with its slack, ZROperatorsEqualitySlack) directly. The number test answers from the plain
// comparison when that settles it, and asks for the tolerance only on the side where numbers
// within it would turn the answer and only closer than the slack (a NaN answers as its order
// does).
struct LessThanTest {
    static bool Order(int32_t order) { return order < 0; }
    static bool Numbers(double a, double b, double slack)
    {
        return a < b && (b - a >= slack || !ZROperatorsNumbersAreEqual(a, b));
    }
};
struct LessThanOrEqualTest {
    static bool Order(int32_t order) { return order <= 0; }
    static bool Numbers(double a, double b, double slack)
    {
        return a <= b || (a - b < slack && ZROperatorsNumbersAreEqual(a, b));
    }
};
struct GreaterThanOrEqualTest {
    static bool Order(int32_t order) { return order >= 0; }
    static bool Numbers(double a, double b, double slack)
    {
        return !(a < b) || (b - a < slack && ZROperatorsNumbersAreEqual(a, b));
    }
};
struct GreaterThanTest {
    static bool Order(int32_t order) { return order > 0; }
    static bool Numbers(double a, double b, double slack)
    {
        return !(a < b) && (a - b >= slack || !ZROperatorsNumbersAreEqual(a, b));
    }
};

// The order operator on its operands evaluated as they come; out of line, so that the operator's
// own frame is the in-place path's alone.
template <typename Test>
[[gnu::noinline]] void EvalOrderOperands(ZRExecContext& ctxt, ZROrderOperator& node, ZRExecValue& out)
{
    const auto test = Test::Order;
    ZRExecValue left;
    double number;
    ZROperandKinds& kinds = node.m_operands;
    if (kinds.right == ZROperandKinds::kUnknown) [[unlikely]] {
        // The left operand is evaluated as it comes, a literal too: only a reference is noted.
        kinds.right = ArithmeticOperandKind(node.m_right, &kinds.rightConstant) == ZROperandKinds::kConstant
                          ? ZROperandKinds::kConstant
                          : ZROperandKinds::kOther;
        kinds.left = ReferenceKind(node.m_left);
        node.m_rightSlack = ZROperatorsEqualitySlack(kinds.rightConstant);
    }
    if (kinds.right == ZROperandKinds::kConstant) {
        const double constant = kinds.rightConstant;
        const bool evaluated = kinds.left == ZROperandKinds::kVariable
                                   ? ctxt.EvalExprOf(static_cast<ZRVarRef*>(node.m_left), kCompareLeftError, left)
                                   : ctxt.EvalExpr(node.m_left, kCompareLeftError, left);
        if (!evaluated)
            return;
        if (UnboxedReal(left, &number)) {
            // The evaluation succeeded and the comparison cannot fail.
            ZRExecValueSetBool(out, Test::Numbers(number, constant, node.m_rightSlack));
            return;
        }
        ZRExecValue right;
        if (!ctxt.EvalExpr(node.m_right, kCompareRightError, right)) {
            ZRExecValueRelease(left);
            return;
        }
        int32_t order = 0;
        ZROperatorsCompareExecValues(ctxt, left, right, order);
        ZRExecValueRelease(left);
        ZRExecValueRelease(right);
        SetBool(ctxt, test(order), out);
        return;
    }
    ZRExecValue right;
    if (!EvalBothAsTheyCome(ctxt, node, left, right))
        return;
    int32_t order = 0;
    ZROperatorsCompareExecValues(ctxt, left, right, order);
    ZRExecValueRelease(left);
    ZRExecValueRelease(right);
    SetBool(ctxt, test(order), out);
}

// Inline into each order operator: a real in a plain variable against a literal number (n < 2)
// compares in place.
template <typename Test>
[[gnu::always_inline]] inline void EvalOrder(ZRExecContext& ctxt, ZROrderOperator& node, ZRExecValue& out)
{
    const ZROperandKinds& kinds = node.m_operands;
    double number;
    if (kinds.right == ZROperandKinds::kConstant && kinds.left == ZROperandKinds::kVariable &&
        static_cast<ZRVarRef*>(node.m_left)->PeekReal(&number)) {
        ZRExecValueSetBool(out, Test::Numbers(number, kinds.rightConstant, node.m_rightSlack));
        return;
    }
    EvalOrderOperands<Test>(ctxt, node, out);
}

// Both operands as strings, then a test of the two.
void EvalStringTest(ZRExecContext& ctxt, ZRExpression* first, ZRScriptErrorCode firstError, ZRExpression* second,
                    ZRScriptErrorCode secondError, void (*body)(ZRExecContext&, ZRStringRef, ZRStringRef, bool&),
                    ZRExecValue& out)
{
    ZRAutoRef<ZRStringRef> a, b;
    if (!ctxt.EvalExprAsString(first, firstError, a.Out()) || !ctxt.EvalExprAsString(second, secondError, b.Out()))
        return;
    bool r = false;
    body(ctxt, a.Get(), b.Get(), r);
    SetBool(ctxt, r, out);
}

// "x is in y" asks whether y contains x; x, written first, is evaluated first.
void IsIn(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, bool& r)
{
    ZRStringsEvalContains(ctxt, whole, part, r);
}

void IsNotIn(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, bool& r)
{
    ZRStringsEvalDoesNotContain(ctxt, whole, part, r);
}

// --- Parsing helpers.

// Reads the next token and keeps it when it is a word of the table with that type and exactly
// that code; otherwise steps back. False also at the line end.
// Whether the token just read is the table's word of that type and code.
bool TokenIsWord(const ZRScriptPoint& sp, ZRKeywordTableId table, ZRTokenType type, uint32_t code)
{
    const ZRKeywordRow* row;
    return sp.LookupKeyword(table, &row) == kZRParseNormal && row->type == type && row->code == code;
}

bool SkipWord(ZRScriptPoint& sp, ZRKeywordTableId table, ZRTokenType type, uint32_t code)
{
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return false;
    if (TokenIsWord(sp, table, type, code))
        return true;
    ZRScriptPointBackup(sp);
    return false;
}

bool SkipNot(ZRScriptPoint& sp)
{
    return SkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeUnaryOperator, kZROperatorNot);
}

// The codes of the value-type table ("a", "an" and "among" among them).
constexpr uint32_t kValueTypeA = 0;
constexpr uint32_t kValueTypeAmong = 1;
constexpr uint32_t kValueTypeColor = 2;
constexpr uint32_t kValueTypeDate = 3;
constexpr uint32_t kValueTypeInteger = 4;
constexpr uint32_t kValueTypeBoolean = 5;
constexpr uint32_t kValueTypeNumber = 6;
constexpr uint32_t kValueTypePoint = 7;
constexpr uint32_t kValueTypeRectangle = 8;
constexpr uint32_t kValueTypeArray = 9;
constexpr uint32_t kValueTypeAscii = 10;
// The strict kinds.
constexpr uint8_t kStrictNothing = 0;
constexpr uint8_t kStrictInteger = 4;
constexpr uint8_t kStrictBoolean = 5;
constexpr uint8_t kStrictArray = 9;
constexpr uint8_t kStrictString = 11;
constexpr uint8_t kStrictBinaryString = 12;
constexpr uint8_t kStrictReal = 13;
// Option-table words.
constexpr uint32_t kOptionNothing = 1;
constexpr uint32_t kOptionString = 19;
constexpr uint32_t kOptionStrictly = 38;
// Factor-table codes.
constexpr uint32_t kFunctionWithin = 258;
constexpr uint32_t kFunctionKeys = 103;
constexpr uint32_t kChunkChars = 68;
constexpr uint32_t kChunkElements = 72;
constexpr uint8_t kChunkKeys = 74;
constexpr uint32_t kRepeatWith = 7;
// The keyed data properties after "among the keys of the", in relation order (9, 11 ... 19).
constexpr uint32_t kKeyedDataProperties[] = {118, 123, 736, 737, 738, 739};

// "begins" and "ends" need "with".
ZRParseStatus ParseWith(ZRExpression& node, ZRScriptPoint& sp)
{
    node.SetPosition(sp);
    if (!SkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith))
        return ZRScriptPointThrowParseError(sp, 473);
    return kZRParseNormal;
}

ZRParseStatus ParseStrictKind(ZRScriptPoint& sp, uint8_t* kind)
{
    if (SkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionNothing)) {
        *kind = kStrictNothing;
        return kZRParseNormal;
    }
    if (!SkipWord(sp, kZRKeywordTableValueTypes, kZRTokenTypeOption, kValueTypeA))
        return ZRScriptPointThrowParseError(sp, 562);
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, 564);
    struct Kind {
        const char* word;
        uint8_t kind;
    };
    static constexpr Kind kKinds[] = {
        {"nothing", kStrictNothing}, {"boolean", kStrictBoolean}, {"logical", kStrictBoolean},
        {"array", kStrictArray},     {"string", kStrictString},   {"integer", kStrictInteger},
        {"real", kStrictReal},
    };
    if (sp.TokenIs("binary")) {
        if (!SkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionString))
            return ZRScriptPointThrowParseError(sp, 563);
        *kind = kStrictBinaryString;
        return kZRParseNormal;
    }
    for (const Kind& k : kKinds) {
        if (sp.TokenIs(k.word)) {
            *kind = k.kind;
            return kZRParseNormal;
        }
    }
    return ZRScriptPointThrowParseError(sp, 564);
}

}  // namespace

ZRExpression* ZROperatorCreateWithCode(int16_t code)
{
    switch (code) {
    case kZROperatorGrouping:
        return New<ZRGroupingOperator>();
    case kZROperatorNot:
        return New<ZRNotOperator>();
    case kZROperatorBitNot:
        return New<ZRBitNotOperator>();
    case kZROperatorPow:
        return New<ZRPowOperator>();
    case kZROperatorThereIs:
        return New<ZRThereIsOperator>();
    case kZROperatorTimes:
        return New<ZRTimesOperator>();
    case kZROperatorOver:
        return New<ZROverOperator>();
    case kZROperatorDiv:
        return New<ZRDivOperator>();
    case kZROperatorMod:
        return New<ZRModOperator>();
    case kZROperatorPlus:
        return New<ZRPlusOperator>();
    case kZROperatorMinus:
        return New<ZRMinusOperator>();
    case kZROperatorConcat:
        return New<ZRConcatOperator>();
    case kZROperatorConcatSpace:
        return New<ZRConcatSpaceOperator>();
    case kZROperatorLessThan:
        return New<ZRLessThanOperator>();
    case kZROperatorLessThanOrEqual:
        return New<ZRLessThanOrEqualOperator>();
    case kZROperatorGreaterThanOrEqual:
        return New<ZRGreaterThanOrEqualOperator>();
    case kZROperatorGreaterThan:
        return New<ZRGreaterThanOperator>();
    case kZROperatorContains:
        return New<ZRContainsOperator>();
    case kZROperatorNotEqual:
        return New<ZRNotEqualOperator>();
    case kZROperatorEqual:
        return New<ZREqualOperator>();
    case kZROperatorIs:
        return New<ZRIsOperator>();
    case kZROperatorBitAnd:
        return New<ZRBitAndOperator>();
    case kZROperatorBitXor:
        return New<ZRBitXorOperator>();
    case kZROperatorBitOr:
        return New<ZRBitOrOperator>();
    case kZROperatorAnd:
        return New<ZRAndOperator>();
    case kZROperatorOr:
        return New<ZROrOperator>();
    case kZROperatorWrap:
        return New<ZRWrapOperator>();
    case kZROperatorBeginsWith:
        return New<ZRBeginsWithOperator>();
    case kZROperatorEndsWith:
        return New<ZREndsWithOperator>();
    default:
        return New<ZRPlainExpression>();
    }
}

ZRThereIsOperator::~ZRThereIsOperator()
{
    delete m_chunk;
}

// --- Grouping and logic.

namespace {

// As the context's boolean operand ("true" in any case is true, anything else false), taking a
// boolean that arrives unboxed as it is.
bool EvalCondition(ZRExecContext& ctxt, ZRExpression* operand, ZRScriptErrorCode code, bool* out)
{
    ZRExecValue value;
    operand->Eval(ctxt, value);
    if (!ctxt.HasError() && value.m_type == kZRExecValueTypeBool) {
        *out = value.m_bool;
        return true;
    }
    if (ctxt.HasError()) {
        ZRExecValueRelease(value);
        return ctxt.ThrowError(code);
    }
    ZRAutoRef<ZRStringRef> text;
    if (!ctxt.ConvertExecValue(value, kZRExecValueTypeStringRef, text.Out()))  // consumes value
        return ctxt.ThrowError(code);
    *out = ZRStringIsEqualTo(text.Get(), kZRTrueString, kZRStringOptionFolded);
    return true;
}

}  // namespace

void ZRGroupingOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    if (m_right == nullptr) {
        ctxt.ThrowError(239);
        return;
    }
    ctxt.EvalExpr(m_right, 239, out);
}

void ZRNotOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    bool a = false, r;
    if (!EvalCondition(ctxt, m_right, 339, &a))
        return;
    ZROperatorsEvalNot(ctxt, a, r);
    SetBool(ctxt, r, out);
}

void ZRAndOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    bool a = false, b = false, r;
    if (!EvalCondition(ctxt, m_left, 14, &a))
        return;
    if (a && !EvalCondition(ctxt, m_right, 15, &b))
        return;
    ZROperatorsEvalAnd(ctxt, a, b, r);
    SetBool(ctxt, r, out);
}

void ZROrOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    bool a = false, b = false, r;
    if (!EvalCondition(ctxt, m_left, 370, &a))
        return;
    if (!a && !EvalCondition(ctxt, m_right, 371, &b))
        return;
    ZROperatorsEvalOr(ctxt, a, b, r);
    SetBool(ctxt, r, out);
}

// --- Bits and power.

void ZRBitNotOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    uint32_t a, r;
    if (!EvalBitOperand(ctxt, m_right, 340, &a))
        return;
    ZRNumericEvalBitNot(ctxt, a, r);
    if (!ctxt.HasError())
        ZRExecValueSetUInt(out, r);
}

void ZRBitAndOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalBitOperator(ctxt, *this, 16, 17, ZRNumericEvalBitAnd, out);
}

void ZRBitOrOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalBitOperator(ctxt, *this, 372, 373, ZRNumericEvalBitOr, out);
}

void ZRBitXorOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalBitOperator(ctxt, *this, 630, 631, ZRNumericEvalBitXor, out);
}

void ZRPowOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    double a, b, r;
    if (!ctxt.EvalExprAsDouble(m_left, 400, &a) || !ctxt.EvalExprAsDouble(m_right, 401, &b))
        return;
    ZRNumericEvalPower(ctxt, a, b, r);
    if (!ctxt.HasError())
        ZRExecValueSetDouble(out, r);
}

// --- Arithmetic.

void ZRTimesOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalArithmetic<kTimes>(ctxt, *this, out);
}

void ZROverOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalArithmetic<kOver>(ctxt, *this, out);
}

void ZRDivOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalArithmetic<kDiv>(ctxt, *this, out);
}

void ZRModOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalArithmetic<kMod>(ctxt, *this, out);
}

void ZRPlusOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalArithmetic<kPlus>(ctxt, *this, out);
}

void ZRMinusOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalArithmetic<kMinus>(ctxt, *this, out);
}

void ZRWrapOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalArithmetic<kWrap>(ctxt, *this, out);
}

// --- Text.

void ZRConcatOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalJoinChain(ctxt, *this, out);
}

bool ZRConcatOperator::EvalKeyName(ZRExecContext& ctxt, ZRNameRef* out)
{
    ZRKeyText key;
    EvalKeyText(ctxt, key, out);
    if (key.m_isText && !ZRNameCreateWithNativeChars(key.m_chars, key.m_length, out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        *out = nullptr;
    }
    return true;
}

bool ZRConcatOperator::EvalKeyText(ZRExecContext& ctxt, ZRKeyText& key, ZRNameRef* out)
{
    *out = nullptr;
    ZRExecValue first, second;
    if (!EvalConcatOperands(ctxt, *this, first, second))
        return true;
    if (JoinNative(ctxt, first, second, key.m_chars, key.m_length)) {
        key.m_isText = true;
        return true;
    }
    ZRExecValue result;
    JoinGeneral(ctxt, first, second, result);
    ZRAutoRef<ZRValueRef> value;
    if (ctxt.HasError() || !ctxt.ConvertExecValue(result, kZRExecValueTypeValueRef, value.Out()) ||
        !ctxt.ConvertToName(value.Get(), out)) {
        ZRExecValueRelease(result);
        *out = nullptr;
    }
    return true;
}

void ZRConcatSpaceOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalJoinChain(ctxt, *this, out);
}

void ZRContainsOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalStringTest(ctxt, m_left, 120, m_right, 121, ZRStringsEvalContains, out);
}

ZRParseStatus ZRBeginsWithOperator::Parse(ZRScriptPoint& sp, bool)
{
    return ParseWith(*this, sp);
}

void ZRBeginsWithOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalStringTest(ctxt, m_left, 649, m_right, 648, ZRStringsEvalBeginsWith, out);
}

ZRParseStatus ZREndsWithOperator::Parse(ZRScriptPoint& sp, bool)
{
    return ParseWith(*this, sp);
}

void ZREndsWithOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalStringTest(ctxt, m_left, 649, m_right, 648, ZRStringsEvalEndsWith, out);
}

// --- Comparisons.

void ZREqualOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalEquality(ctxt, *this, false, out);
}

void ZRNotEqualOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalEquality(ctxt, *this, true, out);
}

void ZRLessThanOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalOrder<LessThanTest>(ctxt, *this, out);
}

void ZRLessThanOrEqualOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalOrder<LessThanOrEqualTest>(ctxt, *this, out);
}

void ZRGreaterThanOrEqualOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalOrder<GreaterThanOrEqualTest>(ctxt, *this, out);
}

void ZRGreaterThanOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    EvalOrder<GreaterThanTest>(ctxt, *this, out);
}

// --- "is".

ZRParseStatus ZRIsOperator::Parse(ZRScriptPoint& sp, bool)
{
    SetPosition(sp);
    // The word after "is" is read once to see whether it is "not", then "strictly", then what
    // follows them. A read that found no word is made again at each of those steps, so that what
    // it reports is reported as often as before.
    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    const bool negated =
        read == kZRParseNormal && TokenIsWord(sp, kZRKeywordTableFactors, kZRTokenTypeUnaryOperator, kZROperatorNot);
    if (negated || read != kZRParseNormal)
        read = ZRScriptPointNext(sp, &symbol);
    const auto relation = [negated](uint8_t positive, uint8_t negative) { return negated ? negative : positive; };
    m_relation = relation(kRelationIs, kRelationIsNot);
    if (read == kZRParseNormal && TokenIsWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionStrictly)) {
        if (ParseStrictKind(sp, &m_valueType) != kZRParseNormal)
            return kZRParseError;
        m_relation = relation(21, 22);
        return kZRParseComplete;
    }
    if (read != kZRParseNormal)
        read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, 205);
    const ZRKeywordRow* row;
    if (sp.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal) {
        if (row->type == kZRTokenTypeIn) {
            m_precedence = kZRPrecedenceComparison;
            m_relation = relation(4, 6);
        } else if (row->type == kZRTokenTypeFunction && row->code == kFunctionWithin) {
            m_relation = relation(7, 8);
        } else {
            ZRScriptPointBackup(sp);
        }
        return kZRParseNormal;
    }
    if (sp.LookupKeyword(kZRKeywordTableValueTypes, &row) != kZRParseNormal) {
        ZRScriptPointBackup(sp);
        return kZRParseNormal;
    }
    if (row->code == kValueTypeA) {
        if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, 206);
        if (sp.LookupKeyword(kZRKeywordTableValueTypes, &row) != kZRParseNormal || row->code < kValueTypeColor ||
            row->code > kValueTypeAscii)
            return ZRScriptPointThrowParseError(sp, 204);
        if (row->code == kValueTypeAscii && !SkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionString))
            return ZRScriptPointThrowParseError(sp, 204);
        m_valueType = uint8_t(row->code);
        return kZRParseComplete;
    }
    if (row->code != kValueTypeAmong)
        return ZRScriptPointThrowParseError(sp, 206);
    SkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeThe, 0);
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, 206);
    if (sp.LookupKeyword(kZRKeywordTableFactors, &row) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, 203);
    if (row->type == kZRTokenTypePluralChunk && row->code != kChunkElements) {
        m_chunkType = uint8_t(row->code);
        m_relation = row->code == kChunkChars ? relation(4, 6) : relation(1, 2);
    } else if (row->type == kZRTokenTypeFunction && row->code == kFunctionKeys) {
        m_chunkType = kChunkKeys;
        m_relation = relation(1, 2);
    } else {
        return ZRScriptPointThrowParseError(sp, 203);
    }
    ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0);
    if (m_chunkType != kChunkKeys)
        return kZRParseNormal;
    ZRScriptPoint beforeThe(sp);
    if (!SkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeThe, 0))
        return kZRParseNormal;
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal &&
        sp.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal && row->type == kZRTokenTypeProperty) {
        for (uint8_t i = 0; i < std::size(kKeyedDataProperties); ++i) {
            if (row->code == kKeyedDataProperties[i]) {
                m_relation = relation(uint8_t(9 + 2 * i), uint8_t(10 + 2 * i));
                return kZRParseComplete;
            }
        }
    }
    sp.Assign(beforeThe);
    return kZRParseNormal;
}

namespace {

// "is a <type>" and "is not a <type>" of one operand.
void EvalIsAType(ZRExecContext& ctxt, uint8_t valueType, bool negated, ZRExpression* operand, ZRExecValue& out)
{
    ZRAutoRef<ZRValueRef> value;
    if (!ctxt.EvalExprAsValue(operand, 268, value.Out()))
        return;
    bool r = false;
    switch (valueType) {
    case kValueTypeColor:
        ZROperatorsEvalIsAColor(ctxt, value.Get(), r);
        break;
    case kValueTypeInteger:
        ZRNumericEvalIsAnInteger(ctxt, value.Get(), r);
        break;
    case kValueTypeBoolean:
        ZROperatorsEvalIsABoolean(ctxt, value.Get(), r);
        break;
    case kValueTypeNumber:
        ZRNumericEvalIsANumber(ctxt, value.Get(), r);
        break;
    case kValueTypePoint:
        ZROperatorsEvalIsAPoint(ctxt, value.Get(), r);
        break;
    case kValueTypeRectangle:
        ZROperatorsEvalIsARect(ctxt, value.Get(), r);
        break;
    case kValueTypeArray:
        ZRArraysEvalIsAnArray(ctxt, value.Get(), r);
        break;
    case kValueTypeAscii:
        ZRStringsEvalIsAscii(ctxt, value.Get(), r);
        break;
    case kValueTypeDate:
        ZROperatorsEvalIsADate(ctxt, value.Get(), r);
        break;
    default:
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    SetBool(ctxt, r != negated, out);
}

bool IsStrictly(const ZRExecValue& value, uint8_t kind)
{
    const ZRValueTypeCode code =
        ZRExecValueTypeIsValueRef(value.m_type) && value.m_valueRef != nullptr ? ZRValueGetTypeCode(value.m_valueRef)
                                                                               : kZRValueTypeCodeNull;
    switch (kind) {
    case kStrictNothing:
        return value.m_type == kZRExecValueTypeNone || (ZRExecValueTypeIsValueRef(value.m_type) &&
                                                         code == kZRValueTypeCodeNull);
    case kStrictInteger:
        if (value.m_type == kZRExecValueTypeInt || value.m_type == kZRExecValueTypeUInt)
            return true;
        return ZRExecValueTypeIsValueRef(value.m_type) && code == kZRValueTypeCodeNumber &&
               ZRNumberIsInteger(value.m_numberRef);
    case kStrictReal:
        if (value.m_type == kZRExecValueTypeDouble || value.m_type == kZRExecValueTypeFloat)
            return true;
        return ZRExecValueTypeIsValueRef(value.m_type) && code == kZRValueTypeCodeNumber &&
               ZRNumberIsReal(value.m_numberRef);
    case kStrictBoolean:
        return value.m_type == kZRExecValueTypeBool ||
               (ZRExecValueTypeIsValueRef(value.m_type) && code == kZRValueTypeCodeBoolean);
    case kStrictArray:
        return ZRExecValueTypeIsValueRef(value.m_type) && code == kZRValueTypeCodeArray;
    case kStrictString:
        return value.m_type == kZRExecValueTypeChar ||
               (ZRExecValueTypeIsValueRef(value.m_type) &&
                (code == kZRValueTypeCodeString || code == kZRValueTypeCodeName));
    case kStrictBinaryString:
        return ZRExecValueTypeIsValueRef(value.m_type) && code == kZRValueTypeCodeData;
    default:
        return false;
    }
}

}  // namespace

void ZRIsOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    switch (m_relation) {
    case 21:
    case 22: {
        ZRExecValue value;
        if (!ctxt.EvalExpr(m_right, 268, value))
            return;
        const bool r = IsStrictly(value, m_valueType);
        ZRExecValueRelease(value);
        SetBool(ctxt, r == (m_relation == 21), out);
        return;
    }
    case kRelationIs:
    case kRelationIsNot:
        if (m_valueType != 0)
            return EvalIsAType(ctxt, m_valueType, m_relation == kRelationIsNot, m_right, out);
        return EvalEquality(ctxt, *this, m_relation == kRelationIsNot, out);
    case 1:
    case 2: {
        const bool negated = m_relation == 2;
        bool r = false;
        if (m_chunkType == kChunkKeys) {
            ZRAutoRef<ZRNameRef> key;
            ZRAutoRef<ZRArrayRef> array;
            if (!ctxt.EvalExprAsName(m_left, 268, key.Out()) ||
                !ctxt.EvalExprAsArrayOrEmpty(m_right, 269, array.Out()))
                return;
            if (negated)
                ZRArraysEvalIsNotAmongTheKeysOf(ctxt, key.Get(), array.Get(), r);
            else
                ZRArraysEvalIsAmongTheKeysOf(ctxt, key.Get(), array.Get(), r);
        } else if (m_chunkType == 71) {
            ZRAutoRef<ZRDataRef> needle, data;
            if (!ctxt.EvalExprAsData(m_left, 268, needle.Out()) || !ctxt.EvalExprAsData(m_right, 269, data.Out()))
                return;
            if (negated)
                ZRStringsEvalIsNotAmongBytes(ctxt, needle.Get(), data.Get(), r);
            else
                ZRStringsEvalIsAmongBytes(ctxt, needle.Get(), data.Get(), r);
        } else {
            ZRAutoRef<ZRStringRef> needle, text;
            if (!ctxt.EvalExprAsString(m_left, 268, needle.Out()) || !ctxt.EvalExprAsString(m_right, 269, text.Out()))
                return;
            if (negated)
                ZRStringsEvalIsNotAmongChunks(ctxt, needle.Get(), text.Get(), m_chunkType, r);
            else
                ZRStringsEvalIsAmongChunks(ctxt, needle.Get(), text.Get(), m_chunkType, r);
        }
        SetBool(ctxt, r, out);
        return;
    }
    case 4:
        return EvalStringTest(ctxt, m_left, 268, m_right, 269, IsIn, out);
    case 6:
        return EvalStringTest(ctxt, m_left, 268, m_right, 269, IsNotIn, out);
    case 7:
    case 8: {
        ZRPoint point;
        ZRRectangle rectangle;
        if (!ctxt.EvalExprAsPoint(m_left, 268, &point) || !ctxt.EvalExprAsRectangle(m_right, 269, &rectangle))
            return;
        bool r = false;
        ZROperatorsEvalIsWithin(ctxt, point, rectangle, r);
        SetBool(ctxt, r == (m_relation == 7), out);
        return;
    }
    default: {
        // 9 to 20: among the keys of a board's data, in the order of kKeyedDataProperties, each
        // relation followed by its negation.
        static constexpr uint32_t kWords[] = {118, 123, 736, 737, 738, 739};
        ZRPasteboardView view = kZRPasteboardViewLegacy;
        bool dragBoard = false;
        ZRPasteboardWordView(kWords[std::min((m_relation - 9u) / 2, 5u)], &view, &dragBoard);
        ZRAutoRef<ZRNameRef> key;
        if (!ctxt.EvalExprAsName(m_right, 268, key.Out()))
            return;
        SetBool(ctxt, ZRPasteboardHasKey(view, dragBoard, key.Get()) == (m_relation % 2 == 1), out);
        return;
    }
    }
}

// --- "there is".

ZRParseStatus ZRThereIsOperator::Parse(ZRScriptPoint& sp, bool)
{
    SetPosition(sp);
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeBinaryOperator, kZROperatorIs) !=
        kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, 417);
    if (SkipNot(sp))
        m_relation = kRelationThereIsNot;
    SkipWord(sp, kZRKeywordTableValueTypes, kZRTokenTypeOption, kValueTypeA);
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, 418);
    const ZRKeywordRow* row;
    if (sp.LookupKeyword(kZRKeywordTableThereIs, &row) == kZRParseNormal) {
        m_objectKind = uint8_t(row->code);
        if (sp.ParseExpression(true, false, &m_right) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, 416);
        return kZRParseComplete;
    }
    // Anything else names an object.
    ZRScriptPointBackup(sp);
    auto* chunk = new (std::nothrow) ZRChunk(false);
    m_chunk = chunk;
    if (chunk == nullptr || chunk->Parse(sp, false) != kZRParseNormal)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointThrowParseError(sp, 418);
    // The operand slot holds a stand-in, so that the parser sees the operator complete (a ")" may
    // close a group around it); Eval reads the chunk.
    m_right = New<ZRPlainExpression>();
    if (m_right == nullptr) {
        ZRErrorThrowOutOfMemory();
        return kZRParseError;
    }
    return kZRParseComplete;
}

void ZRThereIsOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    if (m_chunk != nullptr) {
        ZRChunk& chunk = *static_cast<ZRChunk*>(m_chunk);
        ZRExecValueSetBool(out, m_relation == kRelationThereIs ? ZRInterfaceEvalThereIsAnObject(ctxt, chunk)
                                                               : ZRInterfaceEvalThereIsNotAnObject(ctxt, chunk));
        return;
    }
    // By target word: 2 a file, 3 a process, anything else (a folder or directory, a url) a folder.
    ZRAutoRef<ZRStringRef> path;
    if (!ctxt.EvalExprAsString(m_right, 591, path.Out()))
        return;
    bool there = false;
    if (m_objectKind == 3) {
        ZRAutoRef<ZRNameRef> name;
        if (!ZRNameCreate(path.Get(), name.Out())) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        ZRFilesEvalThereIsAProcess(ctxt, name.Get(), &there);
    } else if (m_objectKind == 2) {
        ZRFilesEvalThereIsAFile(ctxt, path.Get(), &there);
    } else {
        ZRFilesEvalThereIsAFolder(ctxt, path.Get(), &there);
    }
    if (!ctxt.HasError())
        ZRExecValueSetBool(out, there == (m_relation == kRelationThereIs));
}
