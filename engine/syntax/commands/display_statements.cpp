// The parse and run halves of hide, show, lock and unlock.
#include "syntax/display_statements.h"

#include <new>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/error.h"
#include "library/interface_display.h"
#include "objects/object_target.h"
#include "objects/rectangle.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/visual_statement.h"

namespace {

constexpr uint16_t kErrorLockNothing = 222;
constexpr uint16_t kErrorLockWhat = 223;
constexpr uint16_t kErrorLockRectangle = 517;
constexpr uint16_t kErrorLockRectWord = 518;
constexpr uint16_t kErrorUnlockEffect = 434;
constexpr uint16_t kErrorUnlockNothing = 435;
constexpr uint16_t kErrorUnlockWhat = 436;
constexpr ZRScriptErrorCode kErrorLockArea = 754;
constexpr uint16_t kErrorHideEffect = 178;
constexpr uint16_t kErrorHideNothing = 179;
constexpr uint16_t kErrorShowEffect = 379;
constexpr uint16_t kErrorShowPosition = 380;
constexpr uint16_t kErrorShowNothing = 381;
constexpr ZRScriptErrorCode kErrorHideObject = 246;
constexpr ZRScriptErrorCode kErrorShowCount = 545;
constexpr ZRScriptErrorCode kErrorShowPoint = 546;
constexpr ZRScriptErrorCode kErrorShowObject = 547;
constexpr uint32_t kPrepositionAt = 3;

constexpr uint32_t kRepeatFor = 2;
constexpr uint32_t kRepeatWith = 7;
constexpr uint32_t kCommandVisual = 134;
constexpr uint32_t kEffectWord = 1;
constexpr uint32_t kPropertyRectangle = 264;

// ["the"] and a word of the lock table: its code into *form; the parse errors for no word and
// for another word.
ZRParseStatus ParseForm(ZRScriptPoint& sp, uint32_t* form, uint16_t nothingError, uint16_t whatError)
{
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeThe, 0) == kZRParseError)
        return kZRParseError;
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return ZRScriptPointFail(sp, nothingError);
    const ZRKeywordRow* row;
    if (symbol == kZRScriptSymbolQuote || sp.LookupKeyword(kZRKeywordTableLock, &row) != kZRParseNormal)
        return ZRScriptPointFail(sp, whatError);
    *form = row->code;
    // "error dialogs": the second word says nothing more.
    if (*form == kZRLockErrorDialogs)
        ZRScriptPointSkipToken(sp, kZRKeywordTableLock, kZRTokenTypeOption, 0);
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

bool SkipShowWord(ZRScriptPoint& sp, uint32_t code)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableShowHide, kZRTokenTypeOption, code);
}

ZRParseStatus Done()
{
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

}  // namespace

// --- hide, show

ZRShowHideStatement::~ZRShowHideStatement()
{
    delete m_object;
    delete m_count;
    delete m_position;
    delete m_effect;
}

ZRParseStatus ZRShowHideStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    const ZRScriptPoint start(sp);
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return ZRScriptPointFail(sp, m_show ? kErrorShowNothing : kErrorHideNothing);
    const ZRKeywordRow* row;
    if (symbol != kZRScriptSymbolQuote && sp.LookupKeyword(kZRKeywordTableShowHide, &row) == kZRParseNormal)
        return ParseWord(sp, row->code, start);
    sp.Assign(start);
    return ParseObject(sp);
}

ZRParseStatus ZRShowHideStatement::ParseWord(ZRScriptPoint& sp, uint32_t code, const ZRScriptPoint& start)
{
    switch (code) {
    case kZRShowBackground:
    case kZRShowCards:
        if (SkipShowWord(sp, kZRShowPicture)) {
            m_form = kZRShowPicture;
            m_card = code == kZRShowCards;
            return Done();
        }
        if (SkipShowWord(sp, kZRShowWindow)) {
            m_form = kZRShowCardWindow;
            return Done();
        }
        // The start of an object: "hide card 2".
        sp.Assign(start);
        return ParseObject(sp);
    case kZRShowGroups:
        m_form = kZRShowGroups;
        return Done();
    case kZRShowWindow:
        sp.Assign(start);
        return ParseObject(sp);
    case kZRShowPicture:
        if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0) == kZRParseError)
            return kZRParseError;
        m_form = kZRShowPicture;
        m_object = new (std::nothrow) ZRChunk(false);
        if (m_object == nullptr || m_object->Parse(sp, false) != kZRParseNormal)
            return ZRScriptPointFail(sp, m_show ? kErrorShowNothing : kErrorHideNothing);
        return Done();
    case kZRShowAll:
    case kZRShowMarked:
        if (m_show) {
            if (!SkipShowWord(sp, kZRShowCards))
                return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorShowNothing);
            m_form = code;
            return Done();
        }
        break;
    default:
        break;
    }
    m_form = code;
    // Further words of the table say nothing more ("message box").
    while (ZRScriptPointSkipToken(sp, kZRKeywordTableShowHide, kZRTokenTypeOption, 0) == kZRParseNormal) {
    }
    if (m_show)
        return ParsePosition(sp);
    return Done();
}

ZRParseStatus ZRShowHideStatement::ParsePosition(ZRScriptPoint& sp)
{
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAt))
        return Done();
    if (sp.ParseExpression(false, true, &m_position) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorShowPosition);
    return kZRParseNormal;
}

ZRParseStatus ZRShowHideStatement::ParseObject(ZRScriptPoint& sp)
{
    const uint16_t nothing = m_show ? kErrorShowNothing : kErrorHideNothing;
    if (m_show) {
        // "show n cards": a count rather than an object.
        const ZRScriptPoint start(sp);
        ZRExpression* count = nullptr;
        bool counted;
        {
            ZRErrorSuppression quiet;
            counted = sp.ParseExpression(false, true, &count) == kZRParseNormal && SkipShowWord(sp, kZRShowCards);
        }
        ZRErrorReset();
        if (counted) {
            m_form = kZRShowCards;
            m_count = count;
            return Done();
        }
        delete count;
        sp.Assign(start);
    }
    m_object = new (std::nothrow) ZRChunk(false);
    if (m_object == nullptr || m_object->Parse(sp, false) != kZRParseNormal)
        return ZRScriptPointFail(sp, nothing);
    m_form = kZRShowObject;
    if (m_show && ParsePosition(sp) != kZRParseNormal)
        return kZRParseError;
    return ParseEffect(sp);
}

ZRParseStatus ZRShowHideStatement::ParseEffect(ZRScriptPoint& sp)
{
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, 0) != kZRParseNormal)
        return Done();
    ZRScriptPointSkipWord(sp, kZRKeywordTableCommands, kZRTokenTypeCommand, kCommandVisual);
    m_effect = new (std::nothrow) ZRVisualStatement();
    if (m_effect == nullptr) {
        ZRErrorThrowOutOfMemory();
        return kZRParseError;
    }
    if (m_effect->Parse(sp) != kZRParseNormal)
        return ZRScriptPointFail(sp, m_show ? kErrorShowEffect : kErrorHideEffect);
    return kZRParseNormal;
}

void ZRShowHideStatement::Exec(ZRExecContext& ctxt)
{
    switch (m_form) {
    case kZRShowObject: {
        ZRObjectTarget target;
        if (!m_object->GetObjectAndPart(ctxt, target, true) || target.GetObject() == nullptr) {
            ctxt.ThrowError(m_show ? kErrorShowObject : kErrorHideObject);
            return;
        }
        if (!m_show) {
            if (m_effect != nullptr)
                ZRInterfaceExecHideObjectWithEffect(ctxt, target, m_effect);
            else
                ZRInterfaceExecHideObject(ctxt, target);
            return;
        }
        ZRPoint given;
        ZRPoint* point = &given;  // null when none is given
        if (!ctxt.EvalOptionalExprAsPoint(m_position, nullptr, kErrorShowPoint, &point))
            return;
        if (m_effect != nullptr)
            ZRInterfaceExecShowObjectWithEffect(ctxt, target, point, m_effect);
        else
            ZRInterfaceExecShowObject(ctxt, target, point);
        return;
    }
    case kZRShowAll:
        ZRInterfaceExecShowAllCards(ctxt);
        return;
    case kZRShowMarked:
        ZRInterfaceExecShowMarkedCards(ctxt);
        return;
    case kZRShowCards: {
        if (!m_show)
            return;
        uint32_t count = 0;
        if (ctxt.EvalOptionalExprAsUInt(m_count, 0, kErrorShowCount, &count))
            ZRInterfaceExecShowCards(ctxt, count);
        return;
    }
    case kZRShowGroups:
        m_show ? ZRInterfaceExecShowGroups(ctxt) : ZRInterfaceExecHideGroups(ctxt);
        return;
    case kZRShowMenubar:
        m_show ? ZRInterfaceExecShowMenubar(ctxt) : ZRInterfaceExecHideMenubar(ctxt);
        return;
    case kZRShowMessageBox:
        m_show ? ZRInterfaceExecShowMessageBox(ctxt) : ZRInterfaceExecHideMessageBox(ctxt);
        return;
    case kZRShowTaskbar:
        m_show ? ZRInterfaceExecShowTaskbar(ctxt) : ZRInterfaceExecHideTaskbar(ctxt);
        return;
    default:
        // The card and background windows and pictures, page breaks, title bars: nothing here.
        return;
    }
}

// --- lock

ZRLockStatement::~ZRLockStatement()
{
    delete m_rectangle;
}

ZRParseStatus ZRLockStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ParseForm(sp, &m_form, kErrorLockNothing, kErrorLockWhat) != kZRParseNormal)
        return kZRParseError;
    if (m_form != kZRLockScreen ||
        !ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatFor))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableCommands, kZRTokenTypeCommand, kCommandVisual) ||
        !ZRScriptPointSkipWord(sp, kZRKeywordTableVisualEffects, kZRTokenTypeVisualEffect, kEffectWord))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorLockWhat);
    m_form = kZRLockScreenForEffect;
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeIn, 0))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeProperty, kPropertyRectangle))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorLockRectWord);
    if (sp.ParseExpression(false, true, &m_rectangle) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorLockRectangle);
    return kZRParseNormal;
}

void ZRLockStatement::Exec(ZRExecContext& ctxt)
{
    switch (m_form) {
    case kZRLockColormap:
        ZRInterfaceExecLockColormap(ctxt);
        break;
    case kZRLockCursor:
        ZRInterfaceExecLockCursor(ctxt);
        break;
    case kZRLockErrorDialogs:
        ZRRuntimeExecLockErrorDialogs(ctxt);
        break;
    case kZRLockMenus:
        ZRInterfaceExecLockMenus(ctxt);
        break;
    case kZRLockMessages:
        ZRRuntimeExecLockMessages(ctxt);
        break;
    case kZRLockMoves:
        ZRInterfaceExecLockMoves(ctxt);
        break;
    case kZRLockRecent:
        ZRInterfaceExecLockRecent(ctxt);
        break;
    case kZRLockScreen:
        ZRInterfaceExecLockScreen(ctxt);
        break;
    case kZRLockScreenForEffect: {
        ZRRectangle given;
        ZRRectangle* area = &given;  // null when none is given
        if (!ctxt.EvalOptionalExprAsRectangle(m_rectangle, nullptr, kErrorLockArea, &area))
            return;
        ZRInterfaceExecLockScreenForEffect(ctxt, area);
        break;
    }
    case kZRLockClipboard:
        ZRPasteboardExecLockClipboard(ctxt);
        break;
    default:
        break;
    }
}

// --- unlock

ZRUnlockStatement::~ZRUnlockStatement()
{
    delete m_effect;
}

ZRParseStatus ZRUnlockStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ParseForm(sp, &m_form, kErrorUnlockNothing, kErrorUnlockWhat) != kZRParseNormal)
        return kZRParseError;
    if (m_form != kZRLockScreen ||
        !ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    ZRScriptPointSkipWord(sp, kZRKeywordTableCommands, kZRTokenTypeCommand, kCommandVisual);
    m_effect = new (std::nothrow) ZRVisualStatement();
    if (m_effect == nullptr) {
        ZRErrorThrowOutOfMemory();
        return kZRParseError;
    }
    if (m_effect->Parse(sp) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorUnlockEffect);
    return kZRParseNormal;
}

void ZRUnlockStatement::Exec(ZRExecContext& ctxt)
{
    switch (m_form) {
    case kZRLockColormap:
        ZRInterfaceExecUnlockColormap(ctxt);
        break;
    case kZRLockCursor:
        ZRInterfaceExecUnlockCursor(ctxt);
        break;
    case kZRLockErrorDialogs:
        ZRRuntimeExecUnlockErrorDialogs(ctxt);
        break;
    case kZRLockMenus:
        ZRInterfaceExecUnlockMenus(ctxt);
        break;
    case kZRLockMessages:
        ZRRuntimeExecUnlockMessages(ctxt);
        break;
    case kZRLockMoves:
        ZRInterfaceExecUnlockMoves(ctxt);
        break;
    case kZRLockRecent:
        ZRInterfaceExecUnlockRecent(ctxt);
        break;
    case kZRLockScreen:
        if (m_effect != nullptr)
            ZRInterfaceExecUnlockScreenWithEffect(ctxt, m_effect);
        else
            ZRInterfaceExecUnlockScreen(ctxt);
        break;
    case kZRLockClipboard:
        ZRPasteboardExecUnlockClipboard(ctxt);
        break;
    default:
        break;
    }
}
