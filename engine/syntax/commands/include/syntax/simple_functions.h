// The built-in functions with no operand ("the date", "date()") and with exactly one ("the abs of
// x", "abs(x)"). Each family is one class over a constant table of members: a member names its
// function code, how its operand converts, its error codes, its result type and its library
// body. A member whose body the engine does not have yet still parses; evaluating it fails with
// the status set and no error line of its own, so the statement reports its error.
#pragma once
#include <cstdint>

#include "exec/script_error.h"
#include "foundation/types.h"
#include "objects/rectangle.h"
#include "syntax/expression.h"

// How a one-operand member's operand is converted before its body sees it.
enum class ZRFunctionOperand : uint8_t { kNone, kDouble, kUInt, kInt, kString, kName, kData, kArray, kValue, kPoint };
// The type of a member's result; kOwn keeps the type of the value the body gives.
enum class ZRFunctionResult : uint8_t { kInt, kUInt, kDouble, kBool, kName, kString, kData, kArray, kColor, kPoint, kOwn };

// The library body of a member, by its shape; kNone: not built yet.
struct ZRFunctionBody {
    enum class Shape : uint8_t {
        kNone,
        kDoubleToDouble,
        kArrayToArray,
        kArrayToString,
        kDataToArray,
        kToString,
        kToInt,
        kToValue,
        kIntToValue,
        kStringToString,
        kStringToData,
        kDataToString,
        kDataToData,
        kStringToInt,
        kStringToUInt,
        kUIntToString,
        kUIntToValue,
        kValueToValue,
        kIntToData,
        kPointToPoint,
    };
    Shape shape = Shape::kNone;
    union {
        void (*doubleToDouble)(ZRExecContext&, double, double&);
        void (*arrayToArray)(ZRExecContext&, ZRArrayRef, ZRArrayRef*);
        void (*arrayToString)(ZRExecContext&, ZRArrayRef, ZRStringRef*);
        void (*dataToArray)(ZRExecContext&, ZRDataRef, ZRArrayRef*);
        // No operand; the outputs are new references.
        void (*toString)(ZRExecContext&, ZRStringRef&);
        void (*toInt)(ZRExecContext&, int32_t&);
        void (*toValue)(ZRExecContext&, ZRValueRef&);
        void (*intToValue)(ZRExecContext&, int32_t, ZRValueRef&);
        void (*stringToString)(ZRExecContext&, ZRStringRef, ZRStringRef*);
        void (*stringToData)(ZRExecContext&, ZRStringRef, ZRDataRef*);
        void (*dataToString)(ZRExecContext&, ZRDataRef, ZRStringRef*);
        void (*dataToData)(ZRExecContext&, ZRDataRef, ZRDataRef*);
        void (*stringToInt)(ZRExecContext&, ZRStringRef, int32_t&);
        void (*stringToUInt)(ZRExecContext&, ZRStringRef, uint32_t&);
        void (*uintToString)(ZRExecContext&, uint32_t, ZRStringRef*);
        void (*uintToValue)(ZRExecContext&, uint32_t, ZRValueRef*);
        void (*valueToValue)(ZRExecContext&, ZRValueRef, ZRValueRef*);
        void (*intToData)(ZRExecContext&, int32_t, ZRDataRef*);
        void (*pointToPoint)(ZRExecContext&, ZRPoint, ZRPoint&);
    };

    constexpr ZRFunctionBody() : doubleToDouble(nullptr) {}
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, double, double&))
        : shape(Shape::kDoubleToDouble), doubleToDouble(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRArrayRef, ZRArrayRef*))
        : shape(Shape::kArrayToArray), arrayToArray(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRArrayRef, ZRStringRef*))
        : shape(Shape::kArrayToString), arrayToString(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRDataRef, ZRArrayRef*))
        : shape(Shape::kDataToArray), dataToArray(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRStringRef&)) : shape(Shape::kToString), toString(f) {}
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, int32_t&)) : shape(Shape::kToInt), toInt(f) {}
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRValueRef&)) : shape(Shape::kToValue), toValue(f) {}
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, int32_t, ZRValueRef&))
        : shape(Shape::kIntToValue), intToValue(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRStringRef, ZRStringRef*))
        : shape(Shape::kStringToString), stringToString(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRStringRef, ZRDataRef*))
        : shape(Shape::kStringToData), stringToData(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRDataRef, ZRStringRef*))
        : shape(Shape::kDataToString), dataToString(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRDataRef, ZRDataRef*))
        : shape(Shape::kDataToData), dataToData(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRStringRef, int32_t&))
        : shape(Shape::kStringToInt), stringToInt(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRStringRef, uint32_t&))
        : shape(Shape::kStringToUInt), stringToUInt(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, uint32_t, ZRStringRef*))
        : shape(Shape::kUIntToString), uintToString(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, uint32_t, ZRValueRef*))
        : shape(Shape::kUIntToValue), uintToValue(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRValueRef, ZRValueRef*))
        : shape(Shape::kValueToValue), valueToValue(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, int32_t, ZRDataRef*))
        : shape(Shape::kIntToData), intToData(f)
    {
    }
    constexpr ZRFunctionBody(void (*f)(ZRExecContext&, ZRPoint, ZRPoint&))
        : shape(Shape::kPointToPoint), pointToPoint(f)
    {
    }
};

struct ZRNoOperandMember {
    int16_t code;
    ZRFunctionResult result;
    ZRFunctionBody body;
};

struct ZROneOperandMember {
    int16_t code;
    uint16_t parseError;
    ZRScriptErrorCode evalError;
    ZRFunctionOperand operand;
    ZRFunctionResult result;
    ZRFunctionBody body;
};

// The member of a function code, or null when the code belongs to neither family.
const ZRNoOperandMember* ZRNoOperandFunctionFindMember(int16_t code);
const ZROneOperandMember* ZROneOperandFunctionFindMember(int16_t code);

class ZRNoOperandFunction : public ZRExpression {
public:
    explicit ZRNoOperandFunction(const ZRNoOperandMember& member) : m_member(member) {}
    // Nothing after "the"; otherwise "()" exactly, else error 141.
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

private:
    const ZRNoOperandMember& m_member;
};

class ZROneOperandFunction : public ZRExpression {
public:
    explicit ZROneOperandFunction(const ZROneOperandMember& member) : m_member(member) {}
    ~ZROneOperandFunction() override;
    // "of" and one factor after "the"; otherwise one operand in parentheses. Error 123 at the line
    // end, else the member's parse error after the operand list's own.
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    const ZROneOperandMember& GetMember() const { return m_member; }
    ZRExpression* m_operand = nullptr;  // owned

private:
    // Converts the operand with convert, runs a body between value references and boxes its result.
    template <typename Operand, typename Result>
    void EvalReferences(ZRExecContext& ctxt, bool (ZRExecContext::*convert)(ZRExpression*, ZRScriptErrorCode, Operand*),
                        void (*body)(ZRExecContext&, Operand, Result*), ZRExecValue& out);

    const ZROneOperandMember& m_member;
};
