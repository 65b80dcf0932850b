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
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"
#include "syntax/visual_statement.h"

namespace {

// Turns the four commands into statement fields at parse time and runs them by calling library
// bodies. Parse settles on a form code in m_form and stores whichever operands the wording gave;
// Exec works from those fields, so a successful Parse has to come first. Hide and show share one
// class and are told apart by m_show, while lock and unlock share a word parser and a table of
// paired bodies indexed by the form. The statements own their operands and delete them. An
// optional clause that is left out leaves its pointer null, which Exec turns into a null argument
// or a default.
constexpr uint16_t kErrorLockNothing = 222;
constexpr uint16_t kErrorLockWhat = 223;
constexpr uint16_t kErrorLockRectangle = 517;
constexpr uint16_t kErrorLockRectWord = 518;
constexpr uint16_t kErrorUnlockEffect = 434;
constexpr uint16_t kErrorUnlockNothing = 435;
constexpr uint16_t kErrorUnlockWhat = 436;
// The codes typed ZRScriptErrorCode are raised while the statement runs, through ThrowError or an
// Eval call. The uint16_t codes are parse errors and go through the script point, so the two sorts
// are not interchangeable.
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

// These codes have a meaning only with the table and token type passed beside them: kRepeatFor
// belongs to the repeat forms and kCommandVisual to the commands.
constexpr uint32_t kRepeatFor = 2;
constexpr uint32_t kCommandVisual = 134;
constexpr uint32_t kEffectWord = 1;
constexpr uint32_t kPropertyRectangle = 264;

// ["the"] and a word of the lock table: its code into *form; the parse errors for no word and
// for another word.
ZRParseStatus ParseForm(ZRScriptPoint& sp, uint32_t* form, uint16_t nothingError, uint16_t whatError)
{
    // The leading word is optional, so only a read error stops here. The order of the two calls
    // matters, because the table word is looked for after the optional one has been skipped.
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeThe, 0) == kZRParseError ||
        ZRStatementParseTableWord(sp, kZRKeywordTableLock, form, nothingError, whatError) != kZRParseNormal)
        return kZRParseError;
    // "error dialogs": the second word says nothing more.
    if (*form == kZRLockErrorDialogs)
        ZRScriptPointSkipToken(sp, kZRKeywordTableLock, kZRTokenTypeOption, 0);
    // The skip above ignores its result, so an error raised while it looked ahead shows up only
    // through this test.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

// A visual effect clause: "with" (or another word of the repeat forms) ["visual"] and the effect,
// when one follows; parse error `error` when the effect does not read.
ZRParseStatus ParseEffectClause(ZRScriptPoint& sp, ZRVisualStatement** effect, uint16_t error)
{
    // An absent clause is no failure: *effect stays as the caller had it and the status is normal,
    // unless reading ahead raised an error.
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, 0) != kZRParseNormal)
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    ZRScriptPointSkipWord(sp, kZRKeywordTableCommands, kZRTokenTypeCommand, kCommandVisual);
    *effect = new (std::nothrow) ZRVisualStatement();
    // The nothrow form of new reports exhaustion as null, so it has to be turned into a script
    // error by hand.
    if (*effect == nullptr) {
        ZRErrorThrowOutOfMemory();
        return kZRParseError;
    }
    // The new statement is already stored through *effect, so after a failed parse the owning
    // statement's destructor deletes it. Deleting it here too would free it twice.
    if ((*effect)->Parse(sp) != kZRParseNormal)
        return ZRScriptPointFail(sp, error);
    return kZRParseNormal;
}

// The bodies of lock and unlock by form; the screen's forms with an effect are not here.
struct LockBodies {
    // Either pointer may be null in a row, so Exec tests it before the call.
    void (*lock)(ZRExecContext& ctxt);
    void (*unlock)(ZRExecContext& ctxt);
};

// The row number is the form code, so the rows must keep the order of the codes, and a form
// without a plain body still needs its null row. Form 8 reaches the screen pair and form 10 the
// clipboard pair; without the null row at 9, form 10 would fall outside the table.
constexpr LockBodies kLockBodies[] = {
    {nullptr, nullptr},
    {ZRInterfaceExecLockColormap, ZRInterfaceExecUnlockColormap},
    {ZRInterfaceExecLockCursor, ZRInterfaceExecUnlockCursor},
    {ZRRuntimeExecLockErrorDialogs, ZRRuntimeExecUnlockErrorDialogs},
    {ZRInterfaceExecLockMenus, ZRInterfaceExecUnlockMenus},
    {ZRRuntimeExecLockMessages, ZRRuntimeExecUnlockMessages},
    {ZRInterfaceExecLockMoves, ZRInterfaceExecUnlockMoves},
    {ZRInterfaceExecLockRecent, ZRInterfaceExecUnlockRecent},
    {ZRInterfaceExecLockScreen, ZRInterfaceExecUnlockScreen},
    {nullptr, nullptr},
    {ZRPasteboardExecLockClipboard, ZRPasteboardExecUnlockClipboard},
};

const LockBodies* BodiesOf(uint32_t form)
{
    // The table has 11 rows, so form 10 gives the last row and form 11 or above gives null. The
    // form is unsigned and needs no lower bound.
    return form < sizeof kLockBodies / sizeof kLockBodies[0] ? &kLockBodies[form] : nullptr;
}

bool SkipShowWord(ZRScriptPoint& sp, uint32_t code)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableShowHide, kZRTokenTypeOption, code);
}

// Ends a parse whose last step was an optional skip. Such a skip returns false for a missing word,
// which is fine, so a real failure has to be found through the pending error.
ZRParseStatus Done()
{
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

}  // namespace

// --- hide, show

ZRShowHideStatement::~ZRShowHideStatement()
{
    // Which of these are set depends on the form and on how far Parse got; deleting a null pointer
    // does nothing, so no tests are needed.
    delete m_object;
    delete m_count;
    delete m_position;
    delete m_effect;
}

// Reads one token to decide between a word of the show/hide table and an object. The copy in start
// is taken before that token, so both routes can rewind and read the same text again.
ZRParseStatus ZRShowHideStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    const ZRScriptPoint start(sp);
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    // Neither normal nor an error means that no token was left after the command word, so the
    // error reports the missing operand.
    if (read != kZRParseNormal)
        return ZRScriptPointFail(sp, m_show ? kErrorShowNothing : kErrorHideNothing);
    const ZRKeywordRow* row;
    // A quoted token is kept away from the table, so a string literal spelled like one of its
    // words goes on to ParseObject.
    if (symbol != kZRScriptSymbolQuote && sp.LookupKeyword(kZRKeywordTableShowHide, &row) == kZRParseNormal)
        return ParseWord(sp, row->code, start);
    sp.Assign(start);
    return ParseObject(sp);
}

// Some table words can also begin an object reference. Those cases put sp back to start and let
// ParseObject choose the form; the others set m_form here.
ZRParseStatus ZRShowHideStatement::ParseWord(ZRScriptPoint& sp, uint32_t code, const ZRScriptPoint& start)
{
    switch (code) {
    case kZRShowBackground:
    case kZRShowCards:
        if (SkipShowWord(sp, kZRShowPicture)) {
            m_form = kZRShowPicture;
            // Two wordings share this form, and m_card keeps them apart: true when the first word
            // had the kZRShowCards code, false for kZRShowBackground.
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
        if ((m_object = ZRStatementParseObjectChunk(sp)) == nullptr)
            return ZRScriptPointFail(sp, m_show ? kErrorShowNothing : kErrorHideNothing);
        return Done();
    case kZRShowAll:
    case kZRShowMarked:
        // Only show insists on the cards word after these two. For hide the switch is left, the
        // code is still stored as the form, and Exec does nothing with it.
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
    // Reached by table words without a case of their own and by hide with the all or marked code.
    // The word's code becomes the form that Exec switches on.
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
    // Without the preposition m_position stays null, and Exec then passes no point. Once it has
    // been taken, an expression must follow.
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
            // The trial may run over text that is an object reference, so its errors are kept
            // quiet. "show 5 cards" reads 5 and then finds the cards word; "show button 1" fails
            // one of the two tests.
            ZRErrorSuppression quiet;
            counted = sp.ParseExpression(false, true, &count) == kZRParseNormal && SkipShowWord(sp, kZRShowCards);
        }
        // An error left over from the trial would still be pending, and Done would then report
        // failure for a well-formed statement.
        ZRErrorReset();
        if (counted) {
            m_form = kZRShowCards;
            m_count = count;
            return Done();
        }
        // The trial may have built an expression with no cards word behind it. It was never stored
        // in m_count, so the destructor would not free it.
        delete count;
        sp.Assign(start);
    }
    if ((m_object = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, nothing);
    m_form = kZRShowObject;
    // The position is read before the effect clause, so that is the order a script must use. Hide
    // goes straight to the effect.
    if (m_show && ParsePosition(sp) != kZRParseNormal)
        return kZRParseError;
    return ParseEffect(sp);
}

ZRParseStatus ZRShowHideStatement::ParseEffect(ZRScriptPoint& sp)
{
    return ParseEffectClause(sp, &m_effect, m_show ? kErrorShowEffect : kErrorHideEffect);
}

void ZRShowHideStatement::Exec(ZRExecContext& ctxt)
{
    switch (m_form) {
    case kZRShowObject: {
        ZRObjectTarget target;
        // Both tests are needed, since the lookup can succeed and still leave the target without
        // an object.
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
        // This is the storage for an evaluated position. It has to stay in scope until the show
        // call returns, because point may still refer to it.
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
        // Hiding cards does nothing: only showing steps through them.
        if (m_show)
            ZRInterfaceExecShowAllCards(ctxt);
        return;
    case kZRShowMarked:
        if (m_show)
            ZRInterfaceExecShowMarkedCards(ctxt);
        return;
    case kZRShowCards: {
        if (!m_show)
            return;
        uint32_t count = 0;
        // With m_count null the default of 0 is used. A count that does not evaluate fails with
        // kErrorShowCount and no card is shown.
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
    // The order of the two tests keeps "for" from being consumed after any form but the screen.
    // When it is absent the plain screen form stands.
    if (m_form != kZRLockScreen ||
        !ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatFor))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableCommands, kZRTokenTypeCommand, kCommandVisual) ||
        !ZRScriptPointSkipWord(sp, kZRKeywordTableVisualEffects, kZRTokenTypeVisualEffect, kEffectWord))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorLockWhat);
    // The form changes only after both words have been read, so Exec takes the effect route only
    // for the full wording. What follows is optional, and m_rectangle stays null without it.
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
    if (m_form == kZRLockScreenForEffect) {
        // As with the point of show, this storage must outlive the library call, since area may
        // refer to it.
        ZRRectangle given;
        ZRRectangle* area = &given;  // null when none is given
        if (ctxt.EvalOptionalExprAsRectangle(m_rectangle, nullptr, kErrorLockArea, &area))
            ZRInterfaceExecLockScreenForEffect(ctxt, area);
        return;
    }
    // A form outside the table, or one with a null body, is passed over without an error.
    if (const LockBodies* bodies = BodiesOf(m_form); bodies != nullptr && bodies->lock != nullptr)
        bodies->lock(ctxt);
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
    // Only the screen form takes an effect clause; after another form, any further text is left
    // unread in sp.
    if (m_form != kZRLockScreen)
        return kZRParseNormal;
    return ParseEffectClause(sp, &m_effect, kErrorUnlockEffect);
}

void ZRUnlockStatement::Exec(ZRExecContext& ctxt)
{
    // Parse sets m_effect on the screen form alone, so a non-null effect is enough to choose this
    // body without testing m_form.
    if (m_effect != nullptr) {
        ZRInterfaceExecUnlockScreenWithEffect(ctxt, m_effect);
        return;
    }
    if (const LockBodies* bodies = BodiesOf(m_form); bodies != nullptr && bodies->unlock != nullptr)
        bodies->unlock(ctxt);
}
