// The parse and run halves of lock and unlock.
#include "syntax/lock_statements.h"

#include <new>

#include "exec/exec_context.h"
#include "foundation/error.h"
#include "library/interface_locks.h"
#include "objects/rectangle.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/visual_statement.h"

namespace {

// The uint16_t codes are raised while parsing, through ZRScriptPointFail. kErrorLockArea has the
// other type because it belongs to running: Exec hands it to the evaluation of the rectangle.
constexpr uint16_t kErrorLockNothing = 222;
constexpr uint16_t kErrorLockWhat = 223;
constexpr uint16_t kErrorLockRectangle = 517;
constexpr uint16_t kErrorLockRectWord = 518;
constexpr uint16_t kErrorUnlockEffect = 434;
constexpr uint16_t kErrorUnlockNothing = 435;
constexpr uint16_t kErrorUnlockWhat = 436;
constexpr ZRScriptErrorCode kErrorLockArea = 754;

// Each code picks one row of a keyword table and means nothing without that table. The repeat
// forms supply "for" and "with", the commands table "visual", and the factors table the rectangle
// property.
constexpr uint32_t kRepeatFor = 2;
constexpr uint32_t kRepeatWith = 7;
constexpr uint32_t kCommandVisual = 134;
constexpr uint32_t kEffectWord = 1;
constexpr uint32_t kPropertyRectangle = 264;

// ["the"] and a word of the lock table: its code into *form; the parse errors for no word and
// for another word.
ZRParseStatus ParseForm(ZRScriptPoint& sp, uint32_t* form, uint16_t nothingError, uint16_t whatError)
{
    // The article is optional, so just a real parse error stops here; finding some other word is
    // fine and leaves it to be read below.
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeThe, 0) == kZRParseError)
        return kZRParseError;
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    // A read that is neither an error nor normal yielded no word, which gets the "nothing" error;
    // a word outside the lock table gets the "what" error further down.
    if (read != kZRParseNormal)
        return ZRScriptPointFail(sp, nothingError);
    const ZRKeywordRow* row;
    // A quoted string is refused before the lookup, so a literal that happens to spell a lock word
    // does not count as one.
    if (symbol == kZRScriptSymbolQuote || sp.LookupKeyword(kZRKeywordTableLock, &row) != kZRParseNormal)
        return ZRScriptPointFail(sp, whatError);
    *form = row->code;
    // "error dialogs": the second word says nothing more.
    if (*form == kZRLockErrorDialogs)
        ZRScriptPointSkipToken(sp, kZRKeywordTableLock, kZRTokenTypeOption, 0);
    // The result of the optional skip above is dropped, so an error raised while looking for the
    // second word is caught here through the pending flag.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

}  // namespace

// --- lock

ZRLockStatement::~ZRLockStatement()
{
    // Null unless a rectangle expression was parsed. The destructor also frees what a failed Parse
    // left behind.
    delete m_rectangle;
}

// Reads the form, then for the screen an optional tail that grows in steps. "lock screen" alone
// keeps kZRLockScreen; adding "for visual effect" changes the form to kZRLockScreenForEffect with
// a null m_rectangle; adding "in" and the rectangle word fills m_rectangle. Once "for" or "in" has
// been taken, the words after it are required.
ZRParseStatus ZRLockStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ParseForm(sp, &m_form, kErrorLockNothing, kErrorLockWhat) != kZRParseNormal)
        return kZRParseError;
    // ZRScriptPointSkipWord answers false both when the word is absent and when reading failed.
    // The pending error tells the two apart: without one, the statement simply ends here.
    if (m_form != kZRLockScreen ||
        !ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatFor))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableCommands, kZRTokenTypeCommand, kCommandVisual) ||
        !ZRScriptPointSkipWord(sp, kZRKeywordTableVisualEffects, kZRTokenTypeVisualEffect, kEffectWord))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorLockWhat);
    // Set after both words have matched, since Exec looks at m_rectangle for this form alone.
    m_form = kZRLockScreenForEffect;
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeIn, 0))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeProperty, kPropertyRectangle))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorLockRectWord);
    if (sp.ParseExpression(false, true, &m_rectangle) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorLockRectangle);
    return kZRParseNormal;
}

// Runs the one call that belongs to the parsed form. Just the effect form has an operand to
// evaluate first.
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
        // The result goes into the local given through area. A null m_rectangle is allowed and
        // yields the nullptr default; a failed evaluation leaves before anything is locked.
        if (!ctxt.EvalOptionalExprAsRectangle(m_rectangle, nullptr, kErrorLockArea, &area))
            return;
        ZRInterfaceExecLockScreenForEffect(ctxt, area);
        break;
    }
    case kZRLockClipboard:
        ZRPasteboardExecLockClipboard(ctxt);
        break;
    // A form without a case does nothing and raises no error.
    default:
        break;
    }
}

// --- unlock

ZRUnlockStatement::~ZRUnlockStatement()
{
    delete m_effect;
}

// Reads the same forms as lock, but the tail of "unlock screen" is "with" and a visual effect. The
// form stays kZRLockScreen either way; a non-null m_effect is what records the tail.
ZRParseStatus ZRUnlockStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ParseForm(sp, &m_form, kErrorUnlockNothing, kErrorUnlockWhat) != kZRParseNormal)
        return kZRParseError;
    if (m_form != kZRLockScreen ||
        !ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    // Optional here, unlike in lock: the effect may follow "with" directly, so the result is not
    // used.
    ZRScriptPointSkipWord(sp, kZRKeywordTableCommands, kZRTokenTypeCommand, kCommandVisual);
    // Stored in the member before it is parsed, so the destructor frees it if its Parse fails.
    m_effect = new (std::nothrow) ZRVisualStatement();
    if (m_effect == nullptr) {
        ZRErrorThrowOutOfMemory();
        return kZRParseError;
    }
    if (m_effect->Parse(sp) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorUnlockEffect);
    return kZRParseNormal;
}

// Mirrors the lock switch case by case, except that there is no separate effect form: Parse does
// not produce kZRLockScreenForEffect here.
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
        // The effect statement is handed over as parsed and stays owned by this statement, so it
        // can be used again at the next run.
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
