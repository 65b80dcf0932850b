// The parse and evaluation halves of the object, screen and file-system functions with operand
// grammars of their own. An object operand is a chunk that must name an object when evaluated;
// the other operands are plain expressions.
#include "syntax/object_functions.h"

#include <new>

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/files.h"
#include "library/font_queries.h"
#include "library/global_property_bodies.h"
#include "library/object_queries.h"
#include "library/pointer_and_screen.h"
#include "syntax/expression_parser.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorDriverNames = 91;
// The uint16_t constants go to ZRScriptPointFail while parsing, and the ZRScriptErrorCode ones to
// ThrowError or an Eval call while running. The two are separate numberings, so equal numbers in
// them do not clash.
constexpr uint16_t kErrorDrives = 92;
constexpr uint16_t kErrorFontNames = 137;
constexpr uint16_t kErrorFontStyles = 139;
constexpr uint16_t kErrorIntersect = 202;
constexpr uint16_t kErrorTheMe = 242;
constexpr uint16_t kErrorMouse = 246;
constexpr uint16_t kErrorResource = 350;
constexpr uint16_t kErrorTopStack = 421;
constexpr uint16_t kErrorWithinObject = 451;
constexpr uint16_t kErrorWithinPoint = 452;
constexpr uint16_t kErrorControlAtLoc = 522;
constexpr uint16_t kErrorFiles = 575;
constexpr uint16_t kErrorFolders = 576;
// Execution errors.
constexpr ZRScriptErrorCode kErrorFontType = 214;
constexpr ZRScriptErrorCode kErrorFontName = 216;
constexpr ZRScriptErrorCode kErrorFontSize = 217;
constexpr ZRScriptErrorCode kErrorIntersectObject = 267;
constexpr ZRScriptErrorCode kErrorMouseButton = 323;
constexpr ZRScriptErrorCode kErrorResourceOperand = 509;
constexpr ZRScriptErrorCode kErrorTopStackIndex = 598;
constexpr ZRScriptErrorCode kErrorWithinNoObject = 627;
constexpr ZRScriptErrorCode kErrorWithinBadPoint = 628;
constexpr ZRScriptErrorCode kErrorIntersectThreshold = 747;
constexpr ZRScriptErrorCode kErrorControlAtLocPoint = 777;
constexpr ZRScriptErrorCode kErrorFilesFolder = 892;
constexpr ZRScriptErrorCode kErrorFoldersFolder = 893;
constexpr ZRScriptErrorCode kErrorFilesKind = 905;
constexpr ZRScriptErrorCode kErrorFoldersKind = 906;

// These codes have classes or constructor arguments of their own and are picked by the switch in
// ZRObjectFunctionCreateWithCode; the remaining codes come from kOperandsRows.
constexpr int16_t kFunctionExists = 64;
constexpr int16_t kFunctionIntersect = 99;
constexpr int16_t kFunctionMe = 124;
constexpr int16_t kFunctionOwner = 159;
constexpr int16_t kFunctionWithin = 258;
constexpr int16_t kFunctionTextHeightSum = 236;
constexpr ZRScriptErrorCode kErrorTextHeightSumObject = 590;
constexpr int16_t kFunctionSelectedButton = 193;
constexpr int16_t kFunctionSelectedChunk = 194;
constexpr int16_t kFunctionSelectedLine = 197;
constexpr int16_t kFunctionSelectedLoc = 198;
constexpr int16_t kFunctionSelectedText = 199;
constexpr ZRScriptErrorCode kErrorSelectionObject = 525;
constexpr uint16_t kErrorFamilyExpected = 367;
constexpr uint16_t kErrorSelectedButtonObject = 368;
constexpr ZRScriptErrorCode kErrorFamily = 526;
constexpr ZRScriptErrorCode kErrorSelectedButtonNoObject = 527;
// Words of the show/hide table and the property word after them.
constexpr uint32_t kShowHideBackground = 3;
constexpr uint32_t kShowHideCard = 5;
constexpr uint32_t kPropertyFamily = 499;

using Kind = ZROperandsFunction::Kind;

struct OperandsRow {
    int16_t code;
    Kind kind;
};
// One class, ZROperandsFunction, serves all these codes, and the kind alone decides its grammar
// and its evaluation. A new kind needs a row here and a case in both Parse and Eval. A code also
// named in the creation switch would never reach this table, because the switch is tried first.
constexpr OperandsRow kOperandsRows[] = {
    {48, Kind::kCopyResource},  {53, Kind::kDeleteResource}, {54, Kind::kFolders},      {59, Kind::kDriverNames},
    {60, Kind::kDrives},        {70, Kind::kFiles},          {75, Kind::kFontNames},    {77, Kind::kFontStyles},
    {86, Kind::kGetResource},   {87, Kind::kGetResources},
    {132, Kind::kMouse},        {187, Kind::kScreenRect},    {188, Kind::kScreenRects}, {203, Kind::kSetResource},
    {242, Kind::kTopStack},     {268, Kind::kControlAtLoc},  {269, Kind::kControlAtScreenLoc},
};

// The result points into the constant table, so it stays valid for the life of the program and is
// not to be deleted. Null means the code has no row.
const OperandsRow* FindOperandsRow(int16_t code)
{
    for (const OperandsRow& row : kOperandsRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

bool SkipOpen(ZRScriptPoint& sp)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOpenParenthesis, 0);
}

bool SkipClose(ZRScriptPoint& sp)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeCloseParenthesis, 0);
}

// Skips a comma when one comes next; otherwise leaves the point where it was.
bool SkipComma(ZRScriptPoint& sp)
{
    // The copy is taken before ZRScriptPointNext moves the point, because looking for a comma
    // consumes whatever symbol is there.
    ZRScriptPoint here(sp);
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal && symbol == kZRScriptSymbolComma)
        return true;
    // Without this step the symbol just read would be lost. In intersect(a, b) the symbol after b
    // is the closing parenthesis; SkipComma reads it, goes back, and SkipClose can then find it.
    sp.Assign(here);
    return false;
}

// A new object chunk parsed from the point, or null.
ZRChunk* ParseObject(ZRScriptPoint& sp)
{
    // The caller owns the returned chunk and stores it in a member that its destructor deletes.
    ZRChunk* chunk = new (std::nothrow) ZRChunk(false);
    // A failed allocation and a failed parse both come back as null, so callers report either one
    // with their own parse error. The half-parsed chunk is deleted here since no caller ever sees
    // it.
    if (chunk != nullptr && chunk->Parse(sp, false) != kZRParseNormal) {
        delete chunk;
        return nullptr;
    }
    return chunk;
}

// The object a chunk names; false with the context's status at error when it names none.
bool ResolveTarget(ZRExecContext& ctxt, ZRChunk* chunk, ZRObjectTarget& out)
{
    ZRObject* object;
    uint32_t part;
    // The object and part are read only after GetObject succeeds; before that they hold nothing.
    if (!chunk->GetObject(ctxt, &object, &part, false))
        return false;
    // Callers keep this target instead of the raw pointer, because they test its GetObject for
    // null after running further expressions that may have deleted the object.
    out = ZRObjectTarget(object, part);
    return true;
}

// Takes over the text in every case: it is either handed to out or released here, so callers must
// not release it afterwards. The done flag is the body's own verdict; callers whose body gives
// none pass true and leave the decision to the error state and the null test.
void SetString(ZRExecContext& ctxt, bool done, ZRStringRef text, ZRExecValue& out)
{
    if (done && !ctxt.HasError() && text != nullptr) {
        ZRExecValueSetWithValueRef(out, text);
        return;
    }
    // The body may have produced a text and still failed, so the reference has to be dropped on
    // this path too.
    if (text != nullptr)
        ZRValueRelease(text);
    // Failing without an error, for example with done true and a null text, still has to stop the
    // script, so the status is set to error. An error already recorded is left as it is.
    if (!ctxt.HasError())
        ctxt.SetStatus(kZRExecStatusError);
}

}  // namespace

// This list has to match ZRObjectFunctionCreateWithCode: each code accepted here has either a case
// in that switch or a row in the table.
bool ZRObjectFunctionHandlesCode(int16_t code)
{
    return code == kFunctionExists || code == kFunctionIntersect || code == kFunctionMe || code == kFunctionOwner ||
           code == kFunctionTextHeightSum ||
           code == kFunctionWithin || code == kFunctionSelectedChunk || code == kFunctionSelectedLine ||
           code == kFunctionSelectedLoc || code == kFunctionSelectedText || code == kFunctionSelectedButton ||
           FindOperandsRow(code) != nullptr;
}

// The new expression has no operands yet; Parse has to succeed before Eval is called. Null means
// an unknown code or a failed allocation.
ZRExpression* ZRObjectFunctionCreateWithCode(int16_t code)
{
    switch (code) {
    case kFunctionExists:
        return new (std::nothrow) ZRObjectOperandFunction(ZRObjectOperandFunction::Kind::kExists);
    case kFunctionOwner:
        return new (std::nothrow) ZRObjectOperandFunction(ZRObjectOperandFunction::Kind::kOwner);
    case kFunctionTextHeightSum:
        return new (std::nothrow) ZRObjectOperandFunction(ZRObjectOperandFunction::Kind::kTextHeightSum);
    case kFunctionIntersect:
        return new (std::nothrow) ZRIntersectFunction();
    case kFunctionMe:
        return new (std::nothrow) ZRMeFunction();
    case kFunctionWithin:
        return new (std::nothrow) ZRWithinFunction();
    case kFunctionSelectedButton:
        return new (std::nothrow) ZRSelectedButtonFunction();
    case kFunctionSelectedChunk:
        // The selection part travels as a plain byte and is cast back to ZRSelectionPart in Eval.
        return new (std::nothrow) ZRSelectionFunction(uint8_t(ZRSelectionPart::kChunk));
    case kFunctionSelectedLine:
        return new (std::nothrow) ZRSelectionFunction(uint8_t(ZRSelectionPart::kLine));
    case kFunctionSelectedLoc:
        return new (std::nothrow) ZRSelectionFunction(uint8_t(ZRSelectionPart::kLoc));
    case kFunctionSelectedText:
        return new (std::nothrow) ZRSelectionFunction(uint8_t(ZRSelectionPart::kText));
    default:
        // A code without a case of its own is looked up in the table, and one that is missing
        // there as well gives null.
        const OperandsRow* row = FindOperandsRow(code);
        return row != nullptr ? new (std::nothrow) ZROperandsFunction(row->kind) : nullptr;
    }
}

// --- exists, owner

ZRObjectOperandFunction::~ZRObjectOperandFunction()
{
    delete m_object;
}

ZRParseStatus ZRObjectOperandFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    // Eval uses m_object without a null test, so the operand has to be there after a normal parse.
    // ZRSelectionFunction passes false in the same place, and its Eval accepts a null object.
    return ParseChunkOperand(sp, afterThe, true, &m_object);
}

void ZRObjectOperandFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    // The question of existence is settled before ResolveTarget is tried, because here a chunk
    // that names nothing is an answer of false and not an error.
    if (m_kind == Kind::kExists) {
        ZRExecValueSetBool(out, ZRInterfaceEvalThereIsAnObject(ctxt, *m_object));
        return;
    }
    ZRObjectTarget object;
    if (m_kind == Kind::kTextHeightSum) {
        int32_t sum;
        // This form adds its own code, 590, when the object cannot be resolved, while the owner
        // form below returns with just the status that ResolveTarget left.
        if (!ResolveTarget(ctxt, m_object, object)) {
            ctxt.ThrowError(kErrorTextHeightSumObject);
            return;
        }
        // The sum is read only when the body reports success; otherwise out keeps what it held.
        if (ZRInterfaceEvalTextHeightSum(ctxt, object, &sum))
            ZRExecValueSetInt(out, sum);
        return;
    }
    if (!ResolveTarget(ctxt, m_object, object))
        return;
    // Starting from null lets SetString tell whether the body produced a text, whichever way it
    // returned.
    ZRStringRef owner = nullptr;
    const bool done = ZRRuntimeEvalOwner(ctxt, object, &owner);
    SetString(ctxt, done, owner, out);
}

// --- intersect

ZRIntersectFunction::~ZRIntersectFunction()
{
    delete m_first;
    delete m_second;
    delete m_threshold;
}

// The grammar is an open parenthesis, an object, a comma, a second object, an optional comma with
// a threshold, and a close parenthesis. Whether the call followed "the" makes no difference, so
// that argument is unnamed.
ZRParseStatus ZRIntersectFunction::Parse(ZRScriptPoint& sp, bool)
{
    SetPosition(sp);
    if (!SkipOpen(sp))
        return ZRScriptPointFail(sp, kZRParseErrorOpenExpected);
    // Each chunk is stored in its member as soon as it is parsed, so a failure further on leaves
    // it to the destructor. The tests stop at the first failure, which keeps the second object
    // from being parsed when the first or the comma is missing.
    if ((m_first = ParseObject(sp)) == nullptr || !SkipComma(sp) || (m_second = ParseObject(sp)) == nullptr)
        return ZRScriptPointFail(sp, kErrorIntersect);
    // The comma alone decides whether a threshold is expected. Without one, m_threshold stays null
    // and the parse goes on; with one, an expression that does not parse is an error.
    if (SkipComma(sp) && sp.ParseExpression(false, false, &m_threshold) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorIntersect);
    // Anything after the last operand that is neither a comma nor a close parenthesis ends up
    // here, as a bad separator.
    if (!SkipClose(sp))
        return ZRScriptPointFail(sp, kZRParseErrorBadSeparator);
    return kZRParseNormal;
}

void ZRIntersectFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    ZRObjectTarget first, second;
    // Both objects are resolved before the threshold is evaluated, and one error code covers
    // either of them failing.
    if (!ResolveTarget(ctxt, m_first, first) || !ResolveTarget(ctxt, m_second, second)) {
        ctxt.ThrowError(kErrorIntersectObject);
        return;
    }
    bool intersects = false;
    ZRAutoRef<ZRStringRef> threshold;
    // The threshold is kept as text and handed on that way, so its meaning is left to the
    // interface body.
    if (m_threshold != nullptr && !ctxt.EvalExprAsString(m_threshold, kErrorIntersectThreshold, threshold.Out()))
        return;
    // A handler run by the second object's or the threshold's expression may have deleted an object.
    if (first.GetObject() == nullptr || second.GetObject() == nullptr) {
        ctxt.ThrowError(kErrorIntersectObject);
        return;
    }
    // The presence of the expression, not the text it gave, selects the body. Both branches are
    // negated, so a true condition means that the body which ran has failed and out stays unset.
    if (m_threshold == nullptr ? !ZRInterfaceEvalIntersect(ctxt, first, second, &intersects)
                               : !ZRInterfaceEvalIntersectWithThreshold(ctxt, first, second, threshold.Get(),
                                                                        &intersects))
        return;
    ZRExecValueSetBool(out, intersects);
}

// --- within

ZRWithinFunction::~ZRWithinFunction()
{
    delete m_object;
    delete m_point;
}

// The grammar is an object and a point between parentheses, both required. The two operands have
// separate parse errors, 451 and 452, so the script can tell which one was wrong.
ZRParseStatus ZRWithinFunction::Parse(ZRScriptPoint& sp, bool)
{
    SetPosition(sp);
    if (!SkipOpen(sp))
        return ZRScriptPointFail(sp, kZRParseErrorOpenExpected);
    if ((m_object = ParseObject(sp)) == nullptr)
        return ZRScriptPointFail(sp, kErrorWithinObject);
    // A missing comma counts as a missing point and gives the same error as a point that does not
    // parse.
    if (!SkipComma(sp) || sp.ParseExpression(true, false, &m_point) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorWithinPoint);
    if (!SkipClose(sp))
        return ZRScriptPointFail(sp, kZRParseErrorBadSeparator);
    return kZRParseNormal;
}

void ZRWithinFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    ZRObjectTarget object;
    // The object is resolved before the point is evaluated, so a missing object is reported first,
    // even if the point is bad as well.
    if (!ResolveTarget(ctxt, m_object, object)) {
        ctxt.ThrowError(kErrorWithinNoObject);
        return;
    }
    ZRPoint point;
    bool within = false;
    if (!ctxt.EvalExprAsPoint(m_point, kErrorWithinBadPoint, &point))
        return;
    // A handler run by the point's expression may have deleted the object.
    if (object.GetObject() == nullptr) {
        ctxt.ThrowError(kErrorWithinNoObject);
        return;
    }
    // The flag is used only after the body succeeds, so a failure never shows up as an answer of
    // false.
    if (!ZRInterfaceEvalWithin(ctxt, object, point, &within))
        return;
    ZRExecValueSetBool(out, within);
}

// --- selectedText, selectedChunk, selectedLine, selectedLoc

ZRSelectionFunction::~ZRSelectionFunction()
{
    delete m_object;
}

// The operand is optional here: a null m_object after parsing is the form that asks about the
// current selection.
ZRParseStatus ZRSelectionFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    return ParseChunkOperand(sp, afterThe, false, &m_object);
}

void ZRSelectionFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    const ZRSelectionPart part = ZRSelectionPart(m_part);
    ZRStringRef text = nullptr;
    // With no object given, the body works on the selection itself and there is nothing to
    // resolve.
    if (m_object == nullptr) {
        ZRInterfaceEvalSelection(ctxt, part, &text);
        // The call above gives no result that is looked at, so true is passed and SetString goes
        // by the error state and the text. A null text without an error therefore still ends in
        // error status.
        return SetString(ctxt, true, text, out);
    }
    ZRObjectTarget object;
    if (!ResolveTarget(ctxt, m_object, object)) {
        ctxt.ThrowError(kErrorSelectionObject);
        return;
    }
    // The body receives just the object; the part number held by the target is not passed on.
    ZRInterfaceEvalSelectionOf(ctxt, part, object.GetObject(), &text);
    SetString(ctxt, true, text, out);
}

// --- selectedButton

ZRSelectedButtonFunction::~ZRSelectedButtonFunction()
{
    delete m_family;
    delete m_object;
}

// The grammar is "of", an optional background or card word, the family word, a number expression,
// and then optionally "of" with an object. It has no parentheses, and the flag for a preceding
// "the" is not looked at.
ZRParseStatus ZRSelectedButtonFunction::Parse(ZRScriptPoint& sp, bool)
{
    SetPosition(sp);
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0))
        return ZRScriptPointFail(sp, kZRParseErrorOfExpected);
    // The background word is remembered, while the card word is only stepped over. Naming the card
    // and naming neither both leave m_background false, so they mean the same.
    m_background = ZRScriptPointSkipWord(sp, kZRKeywordTableShowHide, kZRTokenTypeOption, kShowHideBackground);
    if (!m_background)
        ZRScriptPointSkipWord(sp, kZRKeywordTableShowHide, kZRTokenTypeOption, kShowHideCard);
    // The family word is required even when background or card was given, since the number after
    // it has no meaning without it.
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeProperty, kPropertyFamily))
        return ZRScriptPointFail(sp, kErrorFamilyExpected);
    if (sp.ParseExpression(true, false, &m_family) != kZRParseNormal)
        return ZRScriptPointFail(sp, kZRParseErrorBadOperand);
    // The second "of" is the switch: without it m_object stays null and Eval uses the form with no
    // object, and with it an object must follow.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0) &&
        (m_object = ParseObject(sp)) == nullptr)
        return ZRScriptPointFail(sp, kErrorSelectedButtonObject);
    return kZRParseNormal;
}

void ZRSelectedButtonFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    int32_t family;
    // The number is evaluated before the object is resolved, so a handler run by that expression
    // cannot delete an object already in hand. This is why there is no second check of the target
    // here, as there is in within.
    if (!ctxt.EvalExprAsInt(m_family, kErrorFamily, &family))
        return;
    ZRStringRef text = nullptr;
    bool done;
    if (m_object == nullptr) {
        done = ZRInterfaceEvalSelectedButton(ctxt, m_background, family, &text);
    } else {
        ZRObjectTarget object;
        if (!ResolveTarget(ctxt, m_object, object)) {
            ctxt.ThrowError(kErrorSelectedButtonNoObject);
            return;
        }
        done = ZRInterfaceEvalSelectedButtonOf(ctxt, m_background, family, object.GetObject(), &text);
    }
    SetString(ctxt, done, text, out);
}

// --- me

ZRParseStatus ZRMeFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    SetPosition(sp);
    // The word stands alone: nothing more is read from the script, and only the form with "the"
    // before it is refused, with parse error 242.
    return afterThe ? ZRScriptPointFail(sp, kErrorTheMe) : kZRParseNormal;
}

void ZRMeFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    ZRStringRef text = nullptr;
    const bool done = ZRRuntimeEvalMe(ctxt, &text);
    // SetString turns a failed or empty answer into error status, so a script never goes on with
    // an unset value.
    SetString(ctxt, done, text, out);
}

// --- the operand-list functions

ZROperandsFunction::~ZROperandsFunction()
{
    // Most functions fill only some of the slots; deleting a null pointer does nothing, so the
    // unused ones need no test.
    for (ZRExpression* operand : m_operands)
        delete operand;
}

ZRParseStatus ZROperandsFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    ZRExpression** o = m_operands;
    // The forms whose "the" form takes no operand at all.
    const bool bareAfterThe = m_kind == Kind::kFiles || m_kind == Kind::kFolders || m_kind == Kind::kDrives ||
                              m_kind == Kind::kDriverNames || m_kind == Kind::kMouse || m_kind == Kind::kFontNames;
    // In these forms the script position is recorded and nothing is read, so the operand slots
    // stay empty. Eval treats them like a call whose optional operands were left out.
    if (afterThe && bareAfterThe) {
        SetPosition(sp);
        return kZRParseNormal;
    }
    ZRParseStatus parsed = kZRParseError;
    // The resource functions all share this error, so their cases leave it alone; the cases for
    // other kinds that reach the end of the method replace it.
    uint16_t error = kErrorResource;
    switch (m_kind) {
    case Kind::kCopyResource:
        // The slot order fixed here is what EvalResource relies on when it passes s[0] to s[4] by
        // position, so the two must change together.
        parsed = ParseFourOrFiveOperands(sp, afterThe, &o[0], &o[1], &o[2], &o[3], &o[4]);
        break;
    case Kind::kDeleteResource:
    case Kind::kGetResource:
        parsed = ParseThreeOperands(sp, afterThe, &o[0], &o[1], &o[2]);
        break;
    case Kind::kGetResources:
        parsed = ParseOneOrTwoOperands(sp, afterThe, &o[0], &o[1]);
        break;
    case Kind::kSetResource:
        parsed = ParseSixOperands(sp, afterThe, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
        break;
    case Kind::kFiles:
    case Kind::kFolders:
        // False can be passed in place of afterThe, because for these kinds the "the" form has
        // already returned above.
        parsed = ParseUpToTwoOperands(sp, false, &o[0], &o[1]);
        error = m_kind == Kind::kFiles ? kErrorFiles : kErrorFolders;
        break;
    case Kind::kDriverNames:
    case Kind::kDrives:
    case Kind::kMouse:
    case Kind::kFontNames:
        parsed = ParseOptionalOperand(sp, false, &o[0]);
        // Four kinds share the one-operand grammar and differ in the error alone; the last branch
        // is left for the driver names.
        error = m_kind == Kind::kMouse       ? kErrorMouse
                : m_kind == Kind::kDrives    ? kErrorDrives
                : m_kind == Kind::kFontNames ? kErrorFontNames
                                             : kErrorDriverNames;
        break;
    case Kind::kFontStyles:
        parsed = ParseTwoOperands(sp, afterThe, &o[0], &o[1]);
        error = kErrorFontStyles;
        break;
    case Kind::kScreenRect:
    case Kind::kScreenRects:
        // There is no operand to complain about, so the helper's status is returned directly and
        // the error chosen above is not used.
        return ParseNoOperandCall(sp, afterThe);
    case Kind::kTopStack:
        // Unlike the bare forms, topStack passes afterThe on, leaving the helper to read an
        // operand in either form.
        parsed = ParseOptionalOperand(sp, afterThe, &o[0]);
        error = kErrorTopStack;
        break;
    case Kind::kControlAtLoc:
    case Kind::kControlAtScreenLoc:
        parsed = ParseOneOperand(sp, afterThe, &o[0]);
        error = kErrorControlAtLoc;
        break;
    }
    return parsed == kZRParseNormal ? kZRParseNormal : ZRScriptPointFail(sp, error);
}

void ZROperandsFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    // The text starts as null so that SetString can recognise a body that produced nothing.
    ZRStringRef text = nullptr;
    switch (m_kind) {
    case Kind::kCopyResource:
    case Kind::kDeleteResource:
    case Kind::kGetResource:
    case Kind::kGetResources:
    case Kind::kSetResource:
        return EvalResource(ctxt, out);
    case Kind::kFiles:
    case Kind::kFolders:
        return EvalFolders(ctxt, out);
    case Kind::kDriverNames:
        // The result of the body is not looked at; success is judged by SetString from the error
        // state and the text.
        ZRFilesEvalDriverNames(ctxt, &text);
        return SetString(ctxt, true, text, out);
    case Kind::kDrives:
        ZRFilesEvalDrives(ctxt, &text);
        return SetString(ctxt, true, text, out);
    case Kind::kFontNames: {
        ZRAutoRef<ZRStringRef> kind;
        // A missing operand becomes the empty string, so the body gets a string for fontNames()
        // and for the "the" form alike.
        if (!ctxt.EvalOptionalExprAsString(m_operands[0], kZREmptyString, kErrorFontType, kind.Out()))
            return;
        ZRInterfaceEvalFontNames(ctxt, kind.Get(), &text);
        return SetString(ctxt, true, text, out);
    }
    case Kind::kFontStyles: {
        ZRAutoRef<ZRStringRef> font;
        uint32_t size;
        // The font name is evaluated first, and the size is read only if that worked, so a script
        // with both wrong gets error 216.
        if (!ctxt.EvalExprAsString(m_operands[0], kErrorFontName, font.Out()) ||
            !ctxt.EvalNonEmptyExprAsUInt(m_operands[1], kErrorFontSize, &size))
            return;
        ZRInterfaceEvalFontStyles(ctxt, font.Get(), size, &text);
        return SetString(ctxt, true, text, out);
    }
    case Kind::kMouse: {
        uint32_t button;
        // With no operand the button number is 0, which is what "the mouse" and mouse() both pass
        // to the body.
        if (!ctxt.EvalOptionalExprAsUInt(m_operands[0], 0, kErrorMouseButton, &button))
            return;
        const bool done = ZRInterfaceEvalMouse(ctxt, button, &text);
        return SetString(ctxt, done, text, out);
    }
    case Kind::kScreenRect:
    case Kind::kScreenRects: {
        // One body formats both functions; the second argument is true for screenRects and false
        // for screenRect.
        const bool done = ZRInterfaceFormatScreenRects(false, m_kind == Kind::kScreenRects, &text);
        return SetString(ctxt, done, text, out);
    }
    case Kind::kTopStack: {
        uint32_t n = 0;
        if (m_operands[0] != nullptr && !ctxt.EvalExprAsUInt(m_operands[0], kErrorTopStackIndex, &n))
            return;
        // The operand is tested again in place of n, because topStack(0) also gives n the value 0
        // and must still take the form with a number.
        const bool done = m_operands[0] == nullptr ? ZRInterfaceEvalTopStack(ctxt, &text)
                                                   : ZRInterfaceEvalTopStackOf(ctxt, n, &text);
        return SetString(ctxt, done, text, out);
    }
    case Kind::kControlAtLoc:
    case Kind::kControlAtScreenLoc: {
        ZRPoint point;
        if (!ctxt.EvalExprAsPoint(m_operands[0], kErrorControlAtLocPoint, &point))
            return;
        // The two kinds take the same point operand and differ only in the body called. When it
        // reports false, SetString ends the call in error status.
        const bool found = m_kind == Kind::kControlAtLoc ? ZRInterfaceEvalControlAtLoc(ctxt, point, &text)
                                                         : ZRInterfaceEvalControlAtScreenLoc(ctxt, point, &text);
        return SetString(ctxt, found, text, out);
    }
    }
}

void ZROperandsFunction::EvalFolders(ZRExecContext& ctxt, ZRExecValue& out)
{
    // This flag picks the error codes for both operands and also tells the shared body whether
    // files or folders are wanted.
    const bool files = m_kind == Kind::kFiles;
    ZRAutoRef<ZRStringRef> folder, kind;
    // A folder that was left out stays a null reference and is passed on as such, while an operand
    // that was given has to evaluate to a string.
    if (m_operands[0] != nullptr &&
        !ctxt.EvalExprAsString(m_operands[0], files ? kErrorFilesFolder : kErrorFoldersFolder, folder.Out()))
        return;
    const ZRScriptErrorCode kindError = files ? kErrorFilesKind : kErrorFoldersKind;
    if (m_operands[1] != nullptr && !ctxt.EvalExprAsString(m_operands[1], kindError, kind.Out()))
        return;
    bool detailed = false, utf8 = false;
    // An empty kind counts as no kind, so files(folder, "") gives the same plain listing as
    // files(folder).
    if (kind && ZRStringGetLength(kind.Get()) != 0) {
        // The comparison ignores case. "Detailed-UTF8" sets both flags, "DETAILED" sets detailed
        // alone, and any other word, such as "long", throws 905 for files and 906 for folders. The
        // longer word implies detailed, so utf8 is never true without it.
        utf8 = ZRStringIsEqualToCString(kind.Get(), "detailed-utf8", kZRStringOptionCaseless);
        detailed = utf8 || ZRStringIsEqualToCString(kind.Get(), "detailed", kZRStringOptionCaseless);
        if (!detailed) {
            ctxt.ThrowError(kindError);
            return;
        }
    }
    ZRStringRef text = nullptr;
    ZRFilesEvalFilesOrFolders(ctxt, folder.Get(), files, detailed, utf8, &text);
    SetString(ctxt, true, text, out);
}

void ZROperandsFunction::EvalResource(ZRExecContext& ctxt, ZRExecValue& out)
{
    // Every operand is text; copyResource's new id and getResources' type may be left out.
    ZRAutoRef<ZRStringRef> s[kMaxOperands];
    // Slots are evaluated in operand order for every kind, and a failure stops the rest. An
    // operand that was not given leaves its string null, and the positions do not shift, so the
    // calls below can index them directly.
    for (uint32_t i = 0; i < kMaxOperands; ++i)
        if (m_operands[i] != nullptr &&
            !ctxt.EvalOptionalExprAsNullableString(m_operands[i], kErrorResourceOperand, s[i].Out()))
            return;
    ZRStringRef text = nullptr;
    switch (m_kind) {
    case Kind::kCopyResource:
        ZRFilesEvalCopyResource(ctxt, s[0].Get(), s[1].Get(), s[2].Get(), s[3].Get(), s[4].Get(), &text);
        break;
    case Kind::kDeleteResource:
        ZRFilesEvalDeleteResource(ctxt, s[0].Get(), s[1].Get(), s[2].Get(), &text);
        break;
    case Kind::kGetResource:
        ZRFilesEvalGetResource(ctxt, s[0].Get(), s[1].Get(), s[2].Get(), &text);
        break;
    case Kind::kGetResources:
        ZRFilesEvalGetResources(ctxt, s[0].Get(), s[1].Get(), &text);
        break;
    // Eval sends five kinds here and the other four have cases above, so this branch is
    // setResource.
    default:
        // An empty third or fourth operand is refused before the body runs, with the same error as
        // an operand that fails to evaluate.
        if (ZRStringGetLength(s[2].Get()) == 0 || ZRStringGetLength(s[3].Get()) == 0) {
            ctxt.ThrowError(kErrorResourceOperand);
            return;
        }
        ZRFilesEvalSetResource(ctxt, s[0].Get(), s[1].Get(), s[2].Get(), s[3].Get(), s[4].Get(), s[5].Get(),
                               &text);
        break;
    }
    // The resource bodies report through the context and the text alone, so true is passed. A body
    // that leaves the text null ends in error status even without an error code.
    SetString(ctxt, true, text, out);
}
