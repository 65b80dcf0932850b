// The list, two-operand and rounding functions.
#include "syntax/statistical_functions.h"

#include <algorithm>
#include <span>

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/value.h"
#include "library/arrays.h"
#include "library/numeric.h"
#include "syntax/script_point.h"

namespace {

// Parses and evaluates numeric script functions of two families: those that reduce a list of
// numbers to one result, and those that take one or two operands. A function code is looked up in
// two static tables to create the matching expression node, whose Parse stores the operand
// expressions and whose Eval computes them and calls a numeric or array library body. The list
// family gathers its numbers in a growing buffer that passes to Eval, which frees it after the
// call. Results are written to the output only when the context holds no error.
constexpr ZRScriptErrorCode kErrorListOperand = 220;

// Rows must stay in strictly ascending order of code, because lookup is a binary search. A new
// function goes in at its sorted place, not at the end.
constexpr ZRStatisticalMember kMembers[] = {
    {6, 24, 36, ZRNumericEvalArithmeticMean},
    {10, 24, 36, ZRNumericEvalAverageDeviation},
    {88, 526, 791, ZRNumericEvalGeometricMean},
    {91, 527, 792, ZRNumericEvalHarmonicMean},
    {121, 239, 306, ZRNumericEvalMax},
    {125, 243, 309, ZRNumericEvalMedian},
    {130, 245, 316, ZRNumericEvalMin},
    {167, 528, 793, ZRNumericEvalPopulationStandardDeviation},
    {168, 529, 794, ZRNumericEvalPopulationVariance},
    {208, 400, 574, ZRNumericEvalSampleStandardDeviation},
    {209, 530, 795, ZRNumericEvalSampleVariance},
    {216, 408, 584, ZRNumericEvalSum},
};

// The comparison is >= rather than >, so a duplicate code is refused as well as a wrong order.
constexpr bool IsSortedByCode()
{
    for (size_t i = 1; i < std::size(kMembers); ++i)
        if (kMembers[i - 1].code >= kMembers[i].code)
            return false;
    return true;
}
// Makes a misplaced row a build failure instead of a lookup that misses at run time.
static_assert(IsSortedByCode());

// The two-operand functions: code, kind, parse error (at the node unless noted), operand errors.
struct TwoOperandRow {
    int16_t code;
    ZRTwoOperandFunction::Kind kind;
    uint16_t parseError;
    // True reports the parse error at the position of the function node, false at the point the
    // script parser has reached.
    bool errorAtNode;
    ZRScriptErrorCode firstError;
    ZRScriptErrorCode secondError;
};

// The position of a row must equal the numeric value of its Kind, since RowOf indexes the table
// directly. A new Kind needs its row at that same index.
constexpr TwoOperandRow kTwoOperandRows[] = {
    {5, ZRTwoOperandFunction::Kind::kAnnuity, 10, true, 19, 18},
    {9, ZRTwoOperandFunction::Kind::kAtan2, 22, true, 31, 32},
    {44, ZRTwoOperandFunction::Kind::kCompound, 55, true, 113, 113},
    {120, ZRTwoOperandFunction::Kind::kMatrixMultiply, 238, false, 304, 304},
    {181, ZRTwoOperandFunction::Kind::kRound, 354, true, 469, 469},
    {215, ZRTwoOperandFunction::Kind::kStatRound, 354, true, 469, 469},
    {275, ZRTwoOperandFunction::Kind::kVectorDotProduct, 572, false, 889, 890},
};

// Compares each row's kind with its index, so swapping two rows or inserting one in the middle is
// caught while compiling.
constexpr bool RowsFollowKinds()
{
    for (size_t i = 0; i < std::size(kTwoOperandRows); ++i)
        if (static_cast<size_t>(kTwoOperandRows[i].kind) != i)
            return false;
    return true;
}
static_assert(RowsFollowKinds());

const TwoOperandRow& RowOf(ZRTwoOperandFunction::Kind kind)
{
    return kTwoOperandRows[static_cast<size_t>(kind)];
}

// A list of doubles grown by doubling; freed unless taken.
class NumberList {
public:
    NumberList() = default;
    // The list owns a raw block; a copy would make two destructors free the same memory.
    NumberList(const NumberList&) = delete;
    NumberList& operator=(const NumberList&) = delete;
    ~NumberList() { ZRMemoryDeallocate(m_values); }

    // Grows to exactly the capacity asked for and does not shrink. A request for 0 on a new list
    // succeeds without allocating.
    bool Reserve(uint32_t capacity)
    {
        if (capacity <= m_capacity)
            return true;
        // The new block goes to a local first, so m_values and m_capacity change only after the
        // reallocation has succeeded.
        void* grown;
        if (!ZRMemoryReallocate(m_values, size_t(capacity) * sizeof(double), &grown))
            return false;
        m_values = static_cast<double*>(grown);
        m_capacity = capacity;
        return true;
    }
    bool Append(double value)
    {
        // Capacity goes 0, 8, 16, 32 as values arrive. A list reserved at 5 grows to 8 on the
        // sixth value, and one reserved at 10 grows to 20 on the eleventh.
        if (m_count == m_capacity && !Reserve(m_capacity < 8 ? 8 : m_capacity * 2))
            return false;
        m_values[m_count++] = value;
        return true;
    }
    // Hands the block to the caller, who must free it with ZRMemoryDeallocate. An empty list that
    // reserved nothing gives a null pointer and a count of 0.
    void Take(double** values, uint32_t* count)
    {
        *values = std::exchange(m_values, nullptr);
        *count = std::exchange(m_count, 0);
        // Without this a later Append would believe there was still room and write through the
        // null pointer.
        m_capacity = 0;
    }

private:
    double* m_values = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

// Drops the pending library error and raises the script error in its place. Callers return the
// result as their own failure, so it has to be false.
bool ThrowListError(ZRExecContext& ctxt)
{
    ZRErrorReset();
    return ctxt.ThrowError(kErrorListOperand);
}

// The elements of an array, in its iteration order.
bool AppendArray(ZRExecContext& ctxt, ZRArrayRef array, NumberList& list)
{
    // Reserving the full count up front spares the loop repeated growth.
    if (!list.Reserve(ZRArrayGetCount(array)))
        return ThrowListError(ctxt);
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef element;
    while (ZRArrayIterate(array, &iterator, &key, &element)) {
        double number;
        // One element that does not convert fails the whole list; the numbers gathered so far are
        // freed with the caller's NumberList.
        if (!ctxt.ConvertToReal(element, &number) || !list.Append(number))
            return ThrowListError(ctxt);
    }
    return true;
}

// The comma-separated items of a value's text.
bool AppendItems(ZRExecContext& ctxt, ZRValueRef value, NumberList& list)
{
    ZRAutoRef<ZRStringRef> text, comma;
    ZRAutoRef<ZRProperListRef> items;
    // The text "1,2,3" is split at each comma into three items, and every item must then convert
    // to a number by itself.
    if (!ctxt.ConvertToString(value, text.Out()) || !ZRStringCreateWithCString(",", comma.Out()) ||
        !ZRStringSplitByDelimiter(text.Get(), comma.Get(), kZRStringOptionExact, items.Out()))
        return ThrowListError(ctxt);
    const uint32_t length = ZRProperListGetLength(items.Get());
    if (!list.Reserve(length))
        return ThrowListError(ctxt);
    for (uint32_t i = 0; i < length; ++i) {
        double number;
        if (!ctxt.ConvertToReal(ZRProperListFetchElementAtIndex(items.Get(), i), &number) || !list.Append(number))
            return ThrowListError(ctxt);
    }
    return true;
}

}  // namespace

const ZRStatisticalMember* ZRStatisticalFunctionFindMember(int16_t code)
{
    // lower_bound stops at the first row whose code is not less than the wanted one, so equality
    // still has to be checked: 7 stops at the row for 10 and yields null. The pointer returned
    // refers to the static table and must not be freed.
    auto found = std::lower_bound(std::begin(kMembers), std::end(kMembers), code,
                                  [](const ZRStatisticalMember& member, int16_t wanted) { return member.code < wanted; });
    return found != std::end(kMembers) && found->code == code ? found : nullptr;
}

ZRStatisticalFunction::~ZRStatisticalFunction()
{
    // The head moves to the next parameter before the old head is deleted, so m_next is read while
    // its node still exists.
    while (m_parameters != nullptr)
        delete std::exchange(m_parameters, m_parameters->m_next);
}

ZRParseStatus ZRStatisticalFunction::Parse(ZRScriptPoint& sp, bool)
{
    if (ParseParameterList(sp, &m_parameters) == kZRParseNormal)
        return kZRParseNormal;
    return ZRScriptPointThrowParseErrorAtNode(sp, m_member.parseError, *this);
}

// Fills the outputs only when it returns true; the caller then owns the block. With no parameters
// it succeeds with a null pointer and a count of 0.
bool ZRStatisticalFunction::EvalNumberList(ZRExecContext& ctxt, double** values, uint32_t* count)
{
    NumberList list;
    // A lone parameter may be an array, a number or comma-separated text. With two or more, each
    // must be a number by itself, so a text such as "1,2" is not split there.
    if (m_parameters != nullptr && m_parameters->m_next == nullptr) {
        ZRExecValue value;
        ZRAutoRef<ZRValueRef> boxed;
        if (!ctxt.EvalExpr(m_parameters->m_expression, kErrorListOperand, value) ||
            !ctxt.ExecValueToValueRef(value, boxed.Out()))
            return ctxt.HasError() ? false : ThrowListError(ctxt);
        // A number is taken as it is: its text would be cut to the number format's places.
        const ZRValueTypeCode type = ZRValueGetTypeCode(boxed.Get());
        const bool appended =
            type == kZRValueTypeCodeArray    ? AppendArray(ctxt, static_cast<ZRArrayRef>(boxed.Get()), list)
            : type == kZRValueTypeCodeNumber ? list.Append(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(boxed.Get())))
                                                   || ThrowListError(ctxt)
                                             : AppendItems(ctxt, boxed.Get(), list);
        if (!appended)
            return false;
    } else {
        for (ZRParameter* parameter = m_parameters; parameter != nullptr; parameter = parameter->m_next) {
            double number;
            if (!ctxt.EvalExprAsDouble(parameter->m_expression, kErrorListOperand, &number))
                return false;
            // EvalExprAsDouble is given the list error code itself, so only a failed Append needs
            // it raised here.
            if (!list.Append(number))
                return ThrowListError(ctxt);
        }
    }
    list.Take(values, count);
    return true;
}

void ZRStatisticalFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    double* values;
    uint32_t count;
    // On failure values was not set, so there is nothing to free. The function's own error is
    // raised in addition to the one from the operands.
    if (!EvalNumberList(ctxt, &values, &count)) {
        ctxt.ThrowError(m_member.evalError);
        return;
    }
    double r;
    m_member.body(ctxt, values, count, r);
    // Freed before the error test so that a failing body does not leak the buffer.
    ZRMemoryDeallocate(values);
    if (!ctxt.HasError())
        ZRExecValueSetDouble(out, r);
}

ZRTwoOperandFunction::~ZRTwoOperandFunction()
{
    delete m_first;
    delete m_second;
}

ZRParseStatus ZRTwoOperandFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    const TwoOperandRow& row = RowOf(m_kind);
    // The two rounding kinds accept a single operand; m_second then stays null, and Eval relies on
    // that to choose the body.
    const bool optionalSecond = m_kind == Kind::kRound || m_kind == Kind::kStatRound;
    const ZRParseStatus parsed = optionalSecond ? ParseOneOrTwoOperands(sp, afterThe, &m_first, &m_second)
                                                : ParseTwoOperands(sp, afterThe, &m_first, &m_second);
    if (parsed == kZRParseNormal)
        return kZRParseNormal;
    if (row.errorAtNode)
        return ZRScriptPointThrowParseErrorAtNode(sp, row.parseError, *this);
    return ZRScriptPointThrowParseError(sp, row.parseError);
}

void ZRTwoOperandFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    const TwoOperandRow& row = RowOf(m_kind);
    // The array kinds are finished entirely inside this block, so the code after it deals with
    // doubles alone.
    if (m_kind == Kind::kMatrixMultiply || m_kind == Kind::kVectorDotProduct) {
        ZRAutoRef<ZRArrayRef> a, b;
        if (!ctxt.EvalExprAsArray(m_first, row.firstError, a.Out()) ||
            !ctxt.EvalExprAsArray(m_second, row.secondError, b.Out()))
            return;
        if (m_kind == Kind::kVectorDotProduct) {
            double r;
            ZRArraysEvalVectorDotProduct(ctxt, a.Get(), b.Get(), r);
            if (!ctxt.HasError())
                ZRExecValueSetDouble(out, r);
            return;
        }
        ZRAutoRef<ZRArrayRef> r;
        ZRArraysEvalMatrixMultiply(ctxt, a.Get(), b.Get(), r.Out());
        // Take gives up the reference so that the output holds it and r does not release it on
        // leaving.
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    double a, b, r;
    if (!ctxt.EvalExprAsDouble(m_first, row.firstError, &a))
        return;
    if (m_kind == Kind::kRound || m_kind == Kind::kStatRound) {
        // The 0 only fills b. The choice below tests m_second, so an explicit precision of 0 goes
        // to the precision body, while an omitted one goes to the plain rounding body.
        if (!ctxt.EvalOptionalExprAsDouble(m_second, 0, row.secondError, &b))
            return;
        if (m_kind == Kind::kRound)
            m_second != nullptr ? ZRNumericEvalRoundToPrecision(ctxt, a, b, r) : ZRNumericEvalRound(ctxt, a, r);
        else
            m_second != nullptr ? ZRNumericEvalStatRoundToPrecision(ctxt, a, b, r) : ZRNumericEvalStatRound(ctxt, a, r);
    } else {
        if (!ctxt.EvalExprAsDouble(m_second, row.secondError, &b))
            return;
        switch (m_kind) {
        case Kind::kAnnuity:
            ZRNumericEvalAnnuity(ctxt, a, b, r);
            break;
        case Kind::kAtan2:
            ZRNumericEvalAtan2(ctxt, a, b, r);
            break;
        // Only kCompound can get here, as the array and rounding kinds were handled above. A new
        // two-number kind needs its own case or it would be computed as compound.
        default:
            ZRNumericEvalCompound(ctxt, a, b, r);
            break;
        }
    }
    if (!ctxt.HasError())
        ZRExecValueSetDouble(out, r);
}

// Looks through the same two tables as the create function below, so a row added to either table
// is picked up by both.
bool ZRNumericFunctionHandlesCode(int16_t code)
{
    return ZRStatisticalFunctionFindMember(code) != nullptr ||
           std::any_of(std::begin(kTwoOperandRows), std::end(kTwoOperandRows),
                       [code](const TwoOperandRow& row) { return row.code == code; });
}

// Returns null both for an unknown code and when memory runs out. Otherwise the caller owns the
// new node.
ZRExpression* ZRNumericFunctionCreateWithCode(int16_t code)
{
    if (const ZRStatisticalMember* member = ZRStatisticalFunctionFindMember(code))
        return new (std::nothrow) ZRStatisticalFunction(*member);
    for (const TwoOperandRow& row : kTwoOperandRows)
        if (row.code == code)
            return new (std::nothrow) ZRTwoOperandFunction(row.kind);
    return nullptr;
}
