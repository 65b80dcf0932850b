// Text function nodes: parsing their operands, evaluating them with their error codes, and
// calling the library's text bodies.
#include "syntax/text_functions.h"

#include <utility>
#include <vector>

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "library/string_encodings.h"
#include "library/string_matching.h"
#include "library/string_offsets.h"
#include "syntax/script_point.h"

namespace {

// Links a function code to the unit code that the node keeps. Code 161, for example, finds the row
// {161, 62}, so ZRTextFunctionCreateWithCode builds a ZRByteOffsetFunction with 62, and
// OffsetBodyOf turns 62 into ZRStringsEvalParagraphOffset at run time.
struct OffsetRow {
    int16_t code;
    uint32_t chunkCode;
};
// Function codes of the offset family and their units.
constexpr OffsetRow kOffsetRows[] = {
    {19, 71},   // byteoffset
    {37, 69},   // codepointoffset
    {38, 70},   // codeunitoffset
    {102, 64},  // itemoffset
    {107, 61},  // lineoffset
    {152, 68},  // offset
    {161, 62},  // paragraphoffset
    {201, 63},  // sentenceoffset
    {241, 67},  // tokenoffset
    {244, 66},  // truewordoffset
    {259, 65},  // segmentoffset, wordoffset
};

// Links a function code to the Kind that steers both switches of ZRTextOperandsFunction. A new row
// needs a case in Parse and another in Eval: without the first, the initial kZRParseError stands
// and the function never parses.
struct OperandsRow {
    int16_t code;
    ZRTextOperandsFunction::Kind kind;
};
constexpr OperandsRow kOperandsRows[] = {
    {179, ZRTextOperandsFunction::Kind::kReplaceText},
    {234, ZRTextOperandsFunction::Kind::kTextDecode},
    {235, ZRTextOperandsFunction::Kind::kTextEncode},
    {273, ZRTextOperandsFunction::Kind::kNormalizeText},
    {274, ZRTextOperandsFunction::Kind::kCodepointProperty},
};

// The two match functions stay out of the tables because they share one class and differ by a
// bool: 118 builds the chunk form, 119 the text form.
constexpr int16_t kFunctionMatchChunk = 118;
constexpr int16_t kFunctionMatchText = 119;

constexpr uint16_t kParseErrorOffset = 258;
constexpr uint16_t kParseErrorMatch = 237;
constexpr uint16_t kParseErrorReplaceText = 342;
constexpr uint16_t kParseErrorTextDecode = 542;
constexpr uint16_t kParseErrorTextEncode = 543;
constexpr uint16_t kParseErrorNormalizeText = 544;
constexpr uint16_t kParseErrorCodepointProperty = 545;

constexpr ZRScriptErrorCode kErrorOffsetSkip = 364;
constexpr ZRScriptErrorCode kErrorOffsetPart = 365;
constexpr ZRScriptErrorCode kErrorOffsetWhole = 366;
constexpr ZRScriptErrorCode kErrorMatchVariable = 299;
constexpr ZRScriptErrorCode kErrorMatchText = 300;
constexpr ZRScriptErrorCode kErrorMatchPattern = 301;
constexpr ZRScriptErrorCode kErrorReplacePattern = 501;
constexpr ZRScriptErrorCode kErrorReplaceText = 502;
constexpr ZRScriptErrorCode kErrorDecodeData = 832;
constexpr ZRScriptErrorCode kErrorDecodeEncoding = 833;
constexpr ZRScriptErrorCode kErrorEncodeText = 835;
constexpr ZRScriptErrorCode kErrorEncodeEncoding = 836;
constexpr ZRScriptErrorCode kErrorNormalForm = 838;
constexpr ZRScriptErrorCode kErrorNormalText = 839;
constexpr ZRScriptErrorCode kErrorCodepoint = 840;
constexpr ZRScriptErrorCode kErrorPropertyName = 841;

using OffsetBody = void (*)(ZRExecContext&, ZRStringRef, ZRStringRef, uint32_t, uint32_t&);

// Picks the text body for a unit. Unit 68 has no case and is served by the default. Unit 71 must
// not come here: its body takes data instead of strings and does not fit the OffsetBody signature,
// so Eval branches on 71 first.
OffsetBody OffsetBodyOf(uint32_t chunkCode)
{
    switch (chunkCode) {
    case 61:
        return ZRStringsEvalLineOffset;
    case 62:
        return ZRStringsEvalParagraphOffset;
    case 63:
        return ZRStringsEvalSentenceOffset;
    case 64:
        return ZRStringsEvalItemOffset;
    case 65:
        return ZRStringsEvalWordOffset;
    case 66:
        return ZRStringsEvalTruewordOffset;
    case 67:
        return ZRStringsEvalTokenOffset;
    case 69:
        return ZRStringsEvalCodepointOffset;
    case 70:
        return ZRStringsEvalCodeunitOffset;
    default:
        return ZRStringsEvalOffset;
    }
}

// A match operand: data is read as UTF-16 text, anything else converted to text.
bool EvalMatchOperand(ZRExecContext& ctxt, ZRParameter* parameter, ZRScriptErrorCode code, ZRStringRef* out)
{
    ZRAutoRef<ZRValueRef> value;
    // Evaluated as a raw value, not as a string, so that the type can still be seen and data told
    // apart from the rest.
    if (!ctxt.EvalExprAsValue(parameter->m_expression, code, value.Out()))
        return false;
    if (ZRValueGetTypeCode(value.Get()) == kZRValueTypeCodeData) {
        // The cast holds because the type code has just been checked to be data.
        if (ZRStringDecode(reinterpret_cast<ZRDataRef>(value.Get()), kZRStringEncodingUTF16, false, out))
            return true;
        // The failed decode is reported under the caller's operand code, so the lower-level error
        // is cleared before that code is thrown.
        ZRErrorReset();
        return ctxt.ThrowError(code);
    }
    if (!ctxt.ConvertToString(value.Get(), out))
        return ctxt.ThrowError(code);
    return true;
}

// Reads the optional encoding operand of textDecode and textEncode. A null expression means the
// script left it out, and the name "native" is used instead. The caller receives a reference in
// out either way and holds it in a ZRAutoRef.
bool EvalEncodingName(ZRExecContext& ctxt, ZRExpression* expr, ZRScriptErrorCode code, ZRStringRef* out)
{
    if (expr != nullptr)
        return ctxt.EvalExprAsString(expr, code, out);
    if (ZRStringCreateWithCString("native", out))
        return true;
    ZRErrorReset();
    return ctxt.ThrowError(code);
}

}  // namespace

// Answers from the same constants and tables that ZRTextFunctionCreateWithCode searches, so a code
// accepted here has a node to build. Keep the two in step when adding a function that is outside
// the tables.
bool ZRTextFunctionHandlesCode(int16_t code)
{
    if (code == kFunctionMatchChunk || code == kFunctionMatchText)
        return true;
    for (const OffsetRow& row : kOffsetRows)
        if (row.code == code)
            return true;
    for (const OperandsRow& row : kOperandsRows)
        if (row.code == code)
            return true;
    return false;
}

// Returns a new node that the caller owns. Null has two meanings: the code belongs to no text
// function, or the allocation failed, since the nothrow form of new returns null instead of
// throwing. ZRTextFunctionHandlesCode tells the two apart.
ZRExpression* ZRTextFunctionCreateWithCode(int16_t code)
{
    if (code == kFunctionMatchChunk || code == kFunctionMatchText)
        return new (std::nothrow) ZRMatchChunkFunction(code == kFunctionMatchChunk);
    for (const OffsetRow& row : kOffsetRows)
        if (row.code == code)
            return new (std::nothrow) ZRByteOffsetFunction(row.chunkCode);
    for (const OperandsRow& row : kOperandsRows)
        if (row.code == code)
            return new (std::nothrow) ZRTextOperandsFunction(row.kind);
    return nullptr;
}

// --- Offsets.

ZRByteOffsetFunction::~ZRByteOffsetFunction()
{
    // The node owns its operands. m_skip may be null when the script gave two operands, and
    // deleting null does nothing.
    delete m_skip;
    delete m_whole;
    delete m_part;
}

ZRParseStatus ZRByteOffsetFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    // The operands are filled in written order: the part sought, the whole searched, then the
    // optional skip.
    if (ParseTwoOrThreeOperands(sp, afterThe, &m_part, &m_whole, &m_skip) == kZRParseNormal)
        return kZRParseNormal;
    return ZRScriptPointThrowParseError(sp, kParseErrorOffset);
}

// Evaluates the skip first, although it is written last, so a bad skip is reported before the
// other operands run. Each failed operand returns at once and leaves out untouched.
void ZRByteOffsetFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    uint32_t skip;
    // A missing skip counts as 0.
    if (!ctxt.EvalOptionalExprAsUInt(m_skip, 0, kErrorOffsetSkip, &skip))
        return;
    uint32_t r = 0;
    // Unit 71 counts bytes, so both operands are read as data. The other units read strings and go
    // through OffsetBodyOf.
    if (m_chunkCode == 71) {
        ZRAutoRef<ZRDataRef> part, whole;
        if (!ctxt.EvalExprAsData(m_part, kErrorOffsetPart, part.Out()) ||
            !ctxt.EvalExprAsData(m_whole, kErrorOffsetWhole, whole.Out()))
            return;
        ZRStringsEvalByteOffset(ctxt, part.Get(), whole.Get(), skip, r);
    } else {
        ZRAutoRef<ZRStringRef> part, whole;
        if (!ctxt.EvalExprAsString(m_part, kErrorOffsetPart, part.Out()) ||
            !ctxt.EvalExprAsString(m_whole, kErrorOffsetWhole, whole.Out()))
            return;
        OffsetBodyOf(m_chunkCode)(ctxt, part.Get(), whole.Get(), skip, r);
    }
    // The bodies return nothing and signal failure through the context, so r is meaningful only
    // after this check.
    if (!ctxt.HasError())
        ZRExecValueSetUInt(out, r);
}

// --- matchText and matchChunk.

ZRMatchChunkFunction::~ZRMatchChunkFunction()
{
    ZRParameterListDelete(m_parameters);
}

ZRParseStatus ZRMatchChunkFunction::Parse(ZRScriptPoint& sp, bool)
{
    SetPosition(sp);
    // Backslashes in the pattern's quoted text belong to the pattern; a list around this one keeps
    // its own setting afterwards.
    const bool outerEscapes = sp.GetEscapes();
    // Must be set before the list is parsed, because the setting affects how its quoted text is
    // read.
    sp.SetEscapes(true);
    const ZRParseStatus status = ParseParameterList(sp, &m_parameters);
    // Restored before the status is looked at, so a failed parse puts the outer setting back too.
    sp.SetEscapes(outerEscapes);
    // Text and pattern are both required, so a well-formed list of one parameter is still an
    // error. Eval relies on this when it follows m_parameters->m_next without a null check.
    if (status != kZRParseNormal || m_parameters == nullptr || m_parameters->m_next == nullptr)
        return ZRScriptPointThrowParseErrorAtNode(sp, kParseErrorMatch, *this);
    return kZRParseNormal;
}

// Runs in three steps: evaluate text and pattern, let the library fill one slot per capture
// variable, then store the slots in the variables. No match is not an error: the result is false
// and the variables keep their old values.
void ZRMatchChunkFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    ZRAutoRef<ZRStringRef> text, pattern;
    if (!EvalMatchOperand(ctxt, m_parameters, kErrorMatchText, text.Out()) ||
        !EvalMatchOperand(ctxt, m_parameters->m_next, kErrorMatchPattern, pattern.Out()))
        return;
    // Counts the parameters after the first two. With matchText(t, p, a, b) the count is 2, slot 0
    // goes to a and slot 1 to b.
    uint32_t count = 0;
    for (ZRParameter* p = m_parameters->m_next->m_next; p != nullptr; p = p->m_next)
        ++count;
    // Sized before the call, as the body gets a bare pointer and a count. With no variables the
    // count is 0 and data() may be null.
    std::vector<ZRValueRef> results(count, nullptr);
    bool r = false;
    if (m_chunk)
        ZRStringsEvalMatchChunk(ctxt, text.Get(), pattern.Get(), results.data(), count, r);
    else
        ZRStringsEvalMatchText(ctxt, text.Get(), pattern.Get(), results.data(), count, r);
    if (r && !ctxt.HasError()) {
        uint32_t i = 0;
        // p and i must advance together, since the slot number is the variable's position in the
        // list.
        for (ZRParameter* p = m_parameters->m_next->m_next; p != nullptr; p = p->m_next, ++i) {
            ZRContainer container;
            if (!p->EvalContainer(ctxt, container)) {
                ctxt.ThrowError(kErrorMatchVariable);
                // Leaves the loop instead of returning, so that the release loop below still runs.
                // Variables stored before the failure keep their new values.
                break;
            }
            if (!container.StoreRaw(results[i])) {
                ZRErrorReset();
                ctxt.ThrowError(kErrorMatchVariable);
                break;
            }
        }
    }
    // The vector holds plain references that no ZRAutoRef guards, so they are released by hand
    // here, after a match, a miss or an error.
    for (ZRValueRef value : results)
        ZRValueRelease(value);
    if (!ctxt.HasError())
        ZRExecValueSetBool(out, r);
}

// --- The fixed-operand functions.

ZRTextOperandsFunction::~ZRTextOperandsFunction()
{
    delete m_third;
    delete m_second;
    delete m_first;
}

// Each case sets both a status and the parse error for its kind, and the shared tail reports it.
// Starting from kZRParseError makes an unlisted kind fail instead of passing with no operands.
ZRParseStatus ZRTextOperandsFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    ZRParseStatus status = kZRParseError;
    uint16_t error = 0;
    switch (m_kind) {
    case Kind::kReplaceText:
        status = ParseTwoOrThreeOperands(sp, afterThe, &m_first, &m_second, &m_third);
        // The shared parser accepts two operands, but replaceText needs its replacement, so a
        // missing third becomes an error. Eval then uses m_third without checking it.
        if (status == kZRParseNormal && m_third == nullptr)
            status = kZRParseError;
        error = kParseErrorReplaceText;
        break;
    case Kind::kTextDecode:
        // The encoding may be left out. m_second then stays null and EvalEncodingName supplies the
        // default.
        status = ParseOneOrTwoOperands(sp, afterThe, &m_first, &m_second);
        error = kParseErrorTextDecode;
        break;
    case Kind::kTextEncode:
        status = ParseOneOrTwoOperands(sp, afterThe, &m_first, &m_second);
        error = kParseErrorTextEncode;
        break;
    case Kind::kNormalizeText:
        status = ParseTwoOperands(sp, afterThe, &m_first, &m_second);
        error = kParseErrorNormalizeText;
        break;
    case Kind::kCodepointProperty:
        status = ParseTwoOperands(sp, afterThe, &m_first, &m_second);
        error = kParseErrorCodepointProperty;
        break;
    }
    if (status == kZRParseNormal)
        return kZRParseNormal;
    return ZRScriptPointThrowParseError(sp, error);
}

// Every kind follows one pattern: evaluate the operands left to right, stopping at the first
// failure, call the library body, and set out only when the context has no error. Take() passes
// the reference on to out, so the ZRAutoRef no longer releases it.
void ZRTextOperandsFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    switch (m_kind) {
    case Kind::kReplaceText: {
        ZRAutoRef<ZRStringRef> text, pattern, replacement, r;
        if (!ctxt.EvalExprAsString(m_first, kErrorReplaceText, text.Out()) ||
            !ctxt.EvalExprAsString(m_second, kErrorReplacePattern, pattern.Out()) ||
            !ctxt.EvalExprAsString(m_third, kErrorReplaceText, replacement.Out()))
            return;
        ZRStringsEvalReplaceText(ctxt, text.Get(), pattern.Get(), replacement.Get(), r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    case Kind::kTextDecode: {
        ZRAutoRef<ZRDataRef> data;
        ZRAutoRef<ZRStringRef> encoding, r;
        if (!ctxt.EvalExprAsData(m_first, kErrorDecodeData, data.Out()) ||
            !EvalEncodingName(ctxt, m_second, kErrorDecodeEncoding, encoding.Out()))
            return;
        // The body takes the encoding before the data, the reverse of the operand order in the
        // script. The encode call below does the same.
        ZRStringsEvalTextDecode(ctxt, encoding.Get(), data.Get(), r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    case Kind::kTextEncode: {
        ZRAutoRef<ZRStringRef> text, encoding;
        ZRAutoRef<ZRDataRef> r;
        if (!ctxt.EvalExprAsString(m_first, kErrorEncodeText, text.Out()) ||
            !EvalEncodingName(ctxt, m_second, kErrorEncodeEncoding, encoding.Out()))
            return;
        ZRStringsEvalTextEncode(ctxt, encoding.Get(), text.Get(), r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    case Kind::kNormalizeText: {
        ZRAutoRef<ZRStringRef> text, form, r;
        if (!ctxt.EvalExprAsString(m_first, kErrorNormalText, text.Out()) ||
            !ctxt.EvalExprAsString(m_second, kErrorNormalForm, form.Out()))
            return;
        ZRStringsEvalNormalizeText(ctxt, text.Get(), form.Get(), r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    case Kind::kCodepointProperty: {
        ZRAutoRef<ZRStringRef> text, property;
        // The result is held as a general value, unlike the string or data results of the other
        // kinds.
        ZRAutoRef<ZRValueRef> r;
        if (!ctxt.EvalExprAsString(m_first, kErrorCodepoint, text.Out()) ||
            !ctxt.EvalExprAsString(m_second, kErrorPropertyName, property.Out()))
            return;
        ZRStringsEvalCodepointProperty(ctxt, text.Get(), property.Get(), r.Out());
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, r.Take());
        return;
    }
    }
}
