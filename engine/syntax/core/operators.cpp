// The operator factory and the operator classes' evaluation until their bodies are built.
#include "syntax/operators.h"

#include "exec/exec_context.h"

namespace {

// The plain node of a code without a class; no keyword produces one.
class ZRPlainExpression : public ZRExpression {
public:
    void Eval(ZRExecContext& ctxt, ZRExecValue&) override { ctxt.SetStatus(kZRExecStatusError); }
};

// An operator whose body is not built yet fails; the caller adds its own error.
void EvalUnbuilt(ZRExecContext& ctxt)
{
    ctxt.SetStatus(kZRExecStatusError);
}

template <typename T>
ZRExpression* New()
{
    return new (std::nothrow) T();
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

void ZRGroupingOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRNotOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRBitNotOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRPowOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRThereIsOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRTimesOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZROverOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRDivOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRModOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRPlusOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRMinusOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRConcatOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRConcatSpaceOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRLessThanOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRLessThanOrEqualOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRGreaterThanOrEqualOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRGreaterThanOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRContainsOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRNotEqualOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZREqualOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRIsOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRBitAndOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRBitXorOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRBitOrOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRAndOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZROrOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRWrapOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZRBeginsWithOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}

void ZREndsWithOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    EvalUnbuilt(ctxt);
}
