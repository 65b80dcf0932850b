// The codec function nodes. Each parses its own operands and hands their values to one body of the
// library; the list-taking ones evaluate every parameter as a value first, so a body sees values
// as the script gave them (numbers stay numbers, data stays data).
#include "syntax/codec_functions.h"

#include <utility>
#include <vector>

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/binary_coding.h"
#include "library/digests.h"
#include "library/filters.h"
#include "library/format_and_merge.h"
#include "library/runtime_types.h"
#include "library/uuid.h"
#include "syntax/expression.h"
#include "syntax/script_point.h"

namespace {

// Each code picks one node class. ZRCodecFunctionHandlesCode tells whether a code belongs here and
// ZRCodecFunctionCreateWithCode builds its node, so a code added to this list needs a case in both
// switches. A node parses its operands once into members it owns; Eval then evaluates them, hands
// the values to a library body and sets out only while the context holds no error.
enum : int16_t {
    kCodeBinaryDecode = 16,
    kCodeBinaryEncode = 17,
    kCodeFormat = 78,
    kCodeUniDecode = 247,
    kCodeUniEncode = 248,
    kCodeMessageDigest = 267,
    kCodeUuid = 270,
};

// Parse errors.
constexpr uint16_t kParseErrorBinaryDecode = 28;
constexpr uint16_t kParseErrorBinaryEncode = 29;
constexpr uint16_t kParseErrorFormat = 140;
constexpr uint16_t kParseErrorUniCoding = 432;
constexpr uint16_t kParseErrorUuid = 524;
constexpr uint16_t kParseErrorMessageDigest = 578;

// Evaluation errors.
constexpr ZRScriptErrorCode kErrorDecodeNoContainer = 45;
constexpr ZRScriptErrorCode kErrorDecodeData = 47;
constexpr ZRScriptErrorCode kErrorDecodeFormat = 48;
constexpr ZRScriptErrorCode kErrorEncodeValue = 50;
constexpr ZRScriptErrorCode kErrorEncodeFormat = 51;
constexpr ZRScriptErrorCode kErrorFormat = 218;
constexpr ZRScriptErrorCode kErrorUniDecodeLanguage = 608;
constexpr ZRScriptErrorCode kErrorUniDecodeData = 609;
constexpr ZRScriptErrorCode kErrorUniEncodeLanguage = 610;
constexpr ZRScriptErrorCode kErrorUniEncodeValue = 611;
constexpr ZRScriptErrorCode kErrorUuidKind = 783;
constexpr ZRScriptErrorCode kErrorUuidOperands = 784;
constexpr ZRScriptErrorCode kErrorUuidUnknownKind = 785;
constexpr ZRScriptErrorCode kErrorUuidNamespace = 786;
constexpr ZRScriptErrorCode kErrorUuidName = 788;
constexpr ZRScriptErrorCode kErrorDigestAlgorithm = 901;
constexpr ZRScriptErrorCode kErrorDigestData = 902;

// Values held for one call, released together.
class ValueList {
public:
    ValueList() = default;
    // Copying is barred because the destructor releases the references held; a copy would release
    // the same ones a second time.
    ValueList(const ValueList&) = delete;
    ValueList& operator=(const ValueList&) = delete;
    ~ValueList()
    {
        for (ZRValueRef value : m_values)
            ZRValueRelease(value);
    }
    // Evaluates every parameter from first on as a value, each failure adding code.
    bool EvalAll(ZRExecContext& ctxt, ZRParameter* first, ZRScriptErrorCode code)
    {
        // Stops at the first failure, leaving the values gathered so far in the list, where the
        // destructor releases them. A null first, as when only a format string was given, adds
        // nothing and returns true.
        for (ZRParameter* parameter = first; parameter != nullptr; parameter = parameter->m_next) {
            ZRValueRef value;
            if (!ctxt.EvalExprAsValue(parameter->m_expression, code, &value))
                return false;
            m_values.push_back(value);
        }
        return true;
    }
    // Appends null slots for a body to fill through Data(). Add them before taking that pointer,
    // since growing the vector may move its array.
    void AddEmpty(size_t count) { m_values.resize(m_values.size() + count, nullptr); }
    ZRValueRef* Data() { return m_values.data(); }
    uint32_t Count() const { return uint32_t(m_values.size()); }

private:
    std::vector<ZRValueRef> m_values;
};

// A parameter's value converted to text; false with code added.
bool EvalParameterAsText(ZRExecContext& ctxt, ZRParameter* parameter, ZRScriptErrorCode code, ZRStringRef* out)
{
    ZRAutoRef<ZRValueRef> value;
    if (!ctxt.EvalExprAsValue(parameter->m_expression, code, value.Out()))
        return false;
    // EvalExprAsValue is handed the code to add itself, but ConvertToString is not, so a failed
    // conversion has to add it here.
    if (!ctxt.ConvertToString(value.Get(), out))
        return ctxt.ThrowError(code);
    return true;
}

void DeleteParameters(ZRParameter*& first)
{
    // The exchange moves first on to the next node before the old one is deleted, so m_next is not
    // read from freed memory and first ends as null.
    while (first != nullptr)
        delete std::exchange(first, first->m_next);
}

// The list-taking functions: a parameter list in parentheses.
class ParameterListFunction : public ZRExpression {
public:
    explicit ParameterListFunction(uint16_t parseError, bool escapes = false)
        : m_parseError(parseError), m_escapes(escapes)
    {
    }
    ~ParameterListFunction() override { DeleteParameters(m_parameters); }
    // An empty list is refused along with a malformed one, so m_parameters is not null after a
    // normal parse. The Eval methods of the subclasses depend on this: they read the first
    // parameter without a check.
    ZRParseStatus Parse(ZRScriptPoint& sp, bool) override
    {
        SetPosition(sp);
        // Backslashes in quoted strings escape the next character only inside the list (and inside
        // any list around it, as before).
        const bool outerEscapes = sp.GetEscapes();
        if (m_escapes)
            sp.SetEscapes(true);
        const ZRParseStatus status = ParseParameterList(sp, &m_parameters);
        // Restored before the status is examined, so a failed parse also leaves the outer setting
        // in force.
        sp.SetEscapes(outerEscapes);
        if (status != kZRParseNormal || m_parameters == nullptr)
            return ZRScriptPointThrowParseErrorAtNode(sp, m_parseError, *this);
        return kZRParseNormal;
    }

protected:
    ZRParameter* m_parameters = nullptr;

private:
    uint16_t m_parseError;
    bool m_escapes;
};

class ZRFormatFunction final : public ParameterListFunction {
public:
    ZRFormatFunction() : ParameterListFunction(kParseErrorFormat, true) {}
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override
    {
        ZRAutoRef<ZRStringRef> format, r;
        ValueList values;
        // The format is evaluated before the values, so side effects run in the order written, and
        // a failing format leaves the values unevaluated.
        if (!EvalParameterAsText(ctxt, m_parameters, kErrorFormat, format.Out()) ||
            !values.EvalAll(ctxt, m_parameters->m_next, kErrorFormat))
            return;
        ZRStringsEvalFormat(ctxt, format.Get(), values.Data(), values.Count(), r.Out());
        // Take gives the reference up to out; after an error r still holds it and releases it on
        // return.
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
    }
};

class ZRBinaryEncodeFunction final : public ParameterListFunction {
public:
    ZRBinaryEncodeFunction() : ParameterListFunction(kParseErrorBinaryEncode) {}
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override
    {
        ZRAutoRef<ZRStringRef> format;
        ZRAutoRef<ZRDataRef> r;
        ValueList values;
        if (!EvalParameterAsText(ctxt, m_parameters, kErrorEncodeFormat, format.Out()) ||
            !values.EvalAll(ctxt, m_parameters->m_next, kErrorEncodeValue))
            return;
        ZRFiltersEvalBinaryEncode(ctxt, format.Get(), values.Data(), values.Count(), r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
    }
};

// Works in two passes: the body decodes into a list of null slots, one for each receiver
// parameter, and the filled slots are then stored into the receivers' containers. With three
// receivers of which the body fills the first and the third, the second container keeps its value
// and the answer is 2.
class ZRBinaryDecodeFunction final : public ParameterListFunction {
public:
    ZRBinaryDecodeFunction() : ParameterListFunction(kParseErrorBinaryDecode) {}
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override
    {
        ZRAutoRef<ZRStringRef> format;
        ZRAutoRef<ZRDataRef> data;
        if (!EvalParameterAsText(ctxt, m_parameters, kErrorDecodeFormat, format.Out()))
            return;
        ZRParameter* receivers = nullptr;
        // The data may be left out: with a format alone, data stays null, there are no receivers,
        // and the body is still called with zero slots.
        if (ZRParameter* second = m_parameters->m_next) {
            ZRAutoRef<ZRValueRef> value;
            if (!ctxt.EvalExprAsValue(second->m_expression, kErrorDecodeData, value.Out()))
                return;
            if (!ctxt.ConvertToData(value.Get(), data.Out())) {
                ctxt.ThrowError(kErrorDecodeData);
                return;
            }
            receivers = second->m_next;
        }
        uint32_t variables = 0;
        for (ZRParameter* p = receivers; p != nullptr; p = p->m_next)
            ++variables;
        ValueList slots;
        slots.AddEmpty(variables);
        uint32_t converted = 0;
        ZRFiltersEvalBinaryDecode(ctxt, format.Get(), data.Get(), slots.Data(), variables, &converted);
        if (ctxt.HasError())
            return;
        // Every decoded value is stored, also those after an item that stored nothing; the answer
        // is the number stored.
        int32_t stored = 0;
        uint32_t index = 0;
        // index advances in the loop header, so the continue for a null slot still keeps receivers
        // and slots in step.
        for (ZRParameter* p = receivers; p != nullptr; p = p->m_next, ++index) {
            ZRValueRef value = slots.Data()[index];
            if (value == nullptr)
                continue;
            ZRContainer container;
            // A container is resolved only after the decoding succeeded, and only for a receiver
            // that got a value. A failure here or in the store ends the call, but containers
            // already stored keep their new values.
            if (!p->EvalContainer(ctxt, container)) {
                ctxt.ThrowError(kErrorDecodeNoContainer);
                return;
            }
            if (!container.StoreRaw(value)) {
                ZRErrorReset();
                ctxt.SetStatus(kZRExecStatusError);
                return;
            }
            ++stored;
        }
        ZRExecValueSetInt(out, stored);
    }
};

// The functions over a parenthesised list of a fixed set of counts.
class ListFunction : public ZRExpression {
public:
    ~ListFunction() override { ZRExpressionArrayDelete(m_operands, m_count); }

protected:
    // The permitted counts come as a predicate, so a list that parses but has the wrong length
    // ends in the same parse error as a malformed one. The lambdas passed in must stay without
    // captures to convert to this plain function pointer.
    ZRParseStatus ParseList(ZRScriptPoint& sp, uint16_t parseError, bool (*countAllowed)(uint32_t))
    {
        SetPosition(sp);
        if (ParseParenthesisedList(sp, m_operands, &m_count) == kZRParseNormal && countAllowed(m_count))
            return kZRParseNormal;
        ZRExpressionArrayDelete(m_operands, m_count);
        // With the count at zero the destructor has no operands left to delete a second time.
        m_count = 0;
        return ZRScriptPointThrowParseError(sp, parseError);
    }

    ZRExpression* m_operands[kZRMaxParenthesisedOperands] = {};
    uint32_t m_count = 0;
};

class ZRMessageDigestFunction final : public ListFunction {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp, bool) override
    {
        return ParseList(sp, kParseErrorMessageDigest, [](uint32_t count) { return count == 2; });
    }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override
    {
        ZRAutoRef<ZRNameRef> algorithm;
        ZRAutoRef<ZRDataRef> data, r;
        // The algorithm is the second operand but is evaluated first: its side effects come first,
        // and if both operands would fail, the error added is kErrorDigestAlgorithm.
        if (!ctxt.EvalExprAsName(m_operands[1], kErrorDigestAlgorithm, algorithm.Out()) ||
            !ctxt.EvalExprAsData(m_operands[0], kErrorDigestData, data.Out()))
            return;
        ZRDigestEvalMessageDigest(ctxt, data.Get(), algorithm.Get(), r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
    }
};

class ZRUuidFunction final : public ListFunction {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp, bool) override
    {
        // Two operands are refused here because no kind takes a namespace without a name. Whether
        // one or three suit the kind can only be told in Eval, since the kind is itself an
        // expression.
        return ParseList(sp, kParseErrorUuid, [](uint32_t count) { return count <= 1 || count == 3; });
    }
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override
    {
        enum class Kind { kRandom, kMD5, kSHA1 } kind = Kind::kRandom;
        // Without operands the kind stays random, so uuid() and uuid("random") take the same path.
        if (m_count > 0) {
            ZRAutoRef<ZRStringRef> word;
            if (!ctxt.EvalExprAsString(m_operands[0], kErrorUuidKind, word.Out()))
                return;
            if (ZRStringIsEqualToCString(word.Get(), "random", kZRStringOptionCaseless))
                kind = Kind::kRandom;
            else if (ZRStringIsEqualToCString(word.Get(), "md5", kZRStringOptionCaseless))
                kind = Kind::kMD5;
            else if (ZRStringIsEqualToCString(word.Get(), "sha1", kZRStringOptionCaseless))
                kind = Kind::kSHA1;
            else {
                ctxt.ThrowError(kErrorUuidUnknownKind, word.Get());
                return;
            }
        }
        // Both bodies fill r by reference, so it is a raw reference and not a ZRAutoRef. It must
        // therefore be handed to out or released by hand at the end, and no return may come
        // between a body's call and that point.
        ZRStringRef r = nullptr;
        if (kind == Kind::kRandom) {
            if (m_count > 1) {
                ctxt.ThrowError(kErrorUuidOperands);
                return;
            }
            ZRRuntimeEvalRandomUuid(ctxt, r);
        } else {
            // Parse lets through 0, 1 or 3 operands, and 0 means random, so this catches a
            // name-based kind given alone, as in uuid("md5").
            if (m_count < 3) {
                ctxt.ThrowError(kErrorUuidOperands);
                return;
            }
            ZRAutoRef<ZRStringRef> space, name;
            if (!ctxt.EvalExprAsString(m_operands[1], kErrorUuidNamespace, space.Out()) ||
                !ctxt.EvalExprAsString(m_operands[2], kErrorUuidName, name.Out()))
                return;
            ZRRuntimeMakeNameBasedUuid(ctxt, space.Get(), name.Get(), kind == Kind::kMD5, r);
        }
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r);
        else
            ZRValueRelease(r);
    }
};

// uniEncode and uniDecode: an operand and an optional language.
class UniCodingFunction : public ZRExpression {
public:
    ~UniCodingFunction() override
    {
        delete m_operand;
        delete m_language;
    }
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override
    {
        SetPosition(sp);
        if (ParseOneOrTwoOperands(sp, afterThe, &m_operand, &m_language) == kZRParseNormal)
            return kZRParseNormal;
        return ZRScriptPointThrowParseError(sp, kParseErrorUniCoding);
    }

protected:
    ZRExpression* m_operand = nullptr;
    ZRExpression* m_language = nullptr;
};

// The type of the answer depends on the language: data when one is given, text when not, which is
// why r holds a general value reference. The language is evaluated before the operand, although it
// is the second of the two.
class ZRUniDecodeFunction final : public UniCodingFunction {
public:
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override
    {
        ZRAutoRef<ZRNameRef> language;
        ZRAutoRef<ZRDataRef> data;
        if (!ctxt.EvalOptionalExprAsNullableName(m_language, kErrorUniDecodeLanguage, language.Out()) ||
            !ctxt.EvalExprAsData(m_operand, kErrorUniDecodeData, data.Out()))
            return;
        ZRAutoRef<ZRValueRef> r;
        if (language) {
            ZRDataRef bytes = nullptr;
            ZRFiltersEvalUniDecodeLanguage(ctxt, data.Get(), language.Get(), &bytes);
            r.Reset(bytes);
        } else {
            ZRStringRef text = nullptr;
            ZRFiltersEvalUniDecode(ctxt, data.Get(), &text);
            r.Reset(text);
        }
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
    }
};

// The answer is data either way; here the language decides how the operand is evaluated, as data
// with a language and as a string without. The language must therefore be known first.
class ZRUniEncodeFunction final : public UniCodingFunction {
public:
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override
    {
        ZRAutoRef<ZRNameRef> language;
        ZRAutoRef<ZRDataRef> r;
        if (!ctxt.EvalOptionalExprAsNullableName(m_language, kErrorUniEncodeLanguage, language.Out()))
            return;
        if (language) {
            ZRAutoRef<ZRDataRef> data;
            if (!ctxt.EvalExprAsData(m_operand, kErrorUniEncodeValue, data.Out()))
                return;
            ZRFiltersEvalUniEncodeLanguage(ctxt, data.Get(), language.Get(), r.Out());
        } else {
            ZRAutoRef<ZRStringRef> text;
            if (!ctxt.EvalExprAsString(m_operand, kErrorUniEncodeValue, text.Out()))
                return;
            ZRFiltersEvalUniEncode(ctxt, text.Get(), r.Out());
        }
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
    }
};

}  // namespace

bool ZRCodecFunctionHandlesCode(int16_t code)
{
    switch (code) {
    case kCodeBinaryDecode:
    case kCodeBinaryEncode:
    case kCodeFormat:
    case kCodeUniDecode:
    case kCodeUniEncode:
    case kCodeMessageDigest:
    case kCodeUuid:
        return true;
    default:
        return false;
    }
}

// Null comes back both for an unknown code and for a failed allocation, so the result needs a
// check even when ZRCodecFunctionHandlesCode accepted the code.
ZRExpression* ZRCodecFunctionCreateWithCode(int16_t code)
{
    switch (code) {
    case kCodeBinaryDecode:
        return new (std::nothrow) ZRBinaryDecodeFunction;
    case kCodeBinaryEncode:
        return new (std::nothrow) ZRBinaryEncodeFunction;
    case kCodeFormat:
        return new (std::nothrow) ZRFormatFunction;
    case kCodeUniDecode:
        return new (std::nothrow) ZRUniDecodeFunction;
    case kCodeUniEncode:
        return new (std::nothrow) ZRUniEncodeFunction;
    case kCodeMessageDigest:
        return new (std::nothrow) ZRMessageDigestFunction;
    case kCodeUuid:
        return new (std::nothrow) ZRUuidFunction;
    default:
        return nullptr;
    }
}
