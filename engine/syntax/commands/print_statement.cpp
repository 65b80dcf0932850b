// The print command's parse and exec.
#include "syntax/print_statement.h"

#include <algorithm>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "library/printing.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/object_handle.h"
#include "objects/stack.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"

namespace {

// Parse stores one of these in m_form and Exec switches on it. Parse never assigns kFormObject, so
// a card or stack reference relies on m_form holding that value already.
constexpr uint32_t kFormAll = 1, kFormBreak = 2, kFormObject = 3, kFormMarked = 4, kFormCount = 5, kFormAnchor = 6,
                   kFormLink = 7, kFormBookmark = 8, kFormUnicodeBookmark = 9, kFormLinkAnchor = 10, kFormLinkURL = 11;

// Option words (keyword table 27), show-and-hide words (23) and the rest.
constexpr uint32_t kOptionAnchor = 6, kOptionLink = 7, kOptionBookmark = 10, kOptionLevel = 11, kOptionUnicode = 13,
                   kOptionURL = 14, kOptionInitially = 15, kOptionOpen = 16, kOptionClosed = 17;
constexpr uint32_t kShowAll = 1, kShowBreak = 4, kShowCards = 5, kShowMarked = 7;
// Keyword codes count only within their own table, so equal numbers do not clash: kPrepositionInto
// and kFormWith are both 7. Despite its name, kFormWith is the word "with" and never a value of
// m_form.
constexpr uint32_t kPrepositionAt = 3, kPrepositionInto = 7, kFormWith = 7, kValueRect = 8;

// Codes for failures in Parse; the ZRScriptErrorCode group after them is for failures while the
// statement runs.
constexpr uint16_t kErrorBadObject = 285, kErrorBadFrom = 286, kErrorBadRect = 287, kErrorNoTo = 288, kErrorBadTo = 289,
                   kErrorBadAnchorName = 486, kErrorNoAt = 487, kErrorBadAnchorAt = 488, kErrorNoLinkTo = 489,
                   kErrorBadLinkTarget = 490, kErrorNoWithRect = 491, kErrorBadLinkRect = 492, kErrorBadTitle = 499,
                   kErrorNoLevel = 500, kErrorBadLevel = 501, kErrorBadBookmarkAt = 502, kErrorUnicode = 503,
                   kErrorBadInitially = 504;

constexpr ZRScriptErrorCode kErrorPoint = 403, kErrorCount = 404, kErrorRect = 405, kErrorNotCardOrStack = 410,
                            kErrorNoObject = 412, kErrorAnchorName = 163, kErrorAnchorAt = 712, kErrorLinkTarget = 714,
                            kErrorLinkRect = 715, kErrorTitle = 724, kErrorLevel = 725, kErrorBookmarkAt = 726,
                            kErrorInitially = 727;

bool Skip(ZRScriptPoint& sp, ZRKeywordTableId table, ZRTokenType type, uint32_t code)
{
    return ZRScriptPointSkipWord(sp, table, type, code);
}

bool Option(ZRScriptPoint& sp, uint32_t code)
{
    return Skip(sp, kZRKeywordTableOptions, kZRTokenTypeOption, code);
}

bool ShowWord(ZRScriptPoint& sp, uint32_t code)
{
    return Skip(sp, kZRKeywordTableShowHide, kZRTokenTypeOption, code);
}

// Reads one expression into a field of the node and reports a failure under the caller's code, so
// each operand has its own parse error. The destructor frees what is stored through out.
ZRParseStatus Operand(ZRScriptPoint& sp, ZRExpression** out, uint16_t error)
{
    if (sp.ParseExpression(false, true, out) != kZRParseNormal)
        return ZRScriptPointFail(sp, error);
    return kZRParseNormal;
}

// An object chunk tried with parse errors kept quiet; the point is put back when it fails.
ZRChunk* TryObjectChunk(ZRScriptPoint& sp)
{
    ZRScriptPoint saved(sp);
    // A counter rather than a flag, so quiet attempts can nest. The decrement must follow
    // directly, before any return, or later parse errors would stay hidden.
    ZRsuppresserrors++;
    ZRChunk* chunk = ZRStatementParseObjectChunk(sp);
    ZRsuppresserrors--;
    if (chunk == nullptr) {
        // Without the reset, the ZRErrorIsPending checks at the end of Parse would take this
        // abandoned attempt for a real failure. The assignment then returns the words it had
        // consumed.
        ZRErrorReset();
        sp.Assign(saved);
    }
    return chunk;
}

}  // namespace

ZRPrintStatement::~ZRPrintStatement()
{
    delete m_object;
    delete m_count;
    delete m_first;
    delete m_second;
    delete m_third;
    delete m_fourth;
}

// The first words choose the form, and the operand fields change meaning with it. m_first is an
// anchor name, a bookmark title or the from point; m_second a link target, a bookmark level or the
// to point; m_third an anchor or bookmark point, a link rectangle or the into rectangle. Exec must
// read them by the same scheme, so a change to a form has to be made in both methods.
ZRParseStatus ZRPrintStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (Option(sp, kOptionAnchor)) {
        m_form = kFormAnchor;
        if (Operand(sp, &m_first, kErrorBadAnchorName) != kZRParseNormal)
            return kZRParseError;
        if (!Skip(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAt))
            return ZRScriptPointFail(sp, kErrorNoAt);
        return Operand(sp, &m_third, kErrorBadAnchorAt);
    }
    if (Option(sp, kOptionLink)) {
        m_form = kFormLink;
        if (!Skip(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0))
            return ZRScriptPointFail(sp, kErrorNoLinkTo);
        // The word after "to" refines the form: "print link to url" moves m_form from 7 to 11, and
        // "anchor" there moves it to 10. With neither word it stays 7 and the target expression
        // follows at once.
        if (Option(sp, kOptionAnchor))
            m_form = kFormLinkAnchor;
        else if (Option(sp, kOptionURL))
            m_form = kFormLinkURL;
        if (Operand(sp, &m_second, kErrorBadLinkTarget) != kZRParseNormal)
            return kZRParseError;
        // Both words are required and share one error code; the second is not looked for when the
        // first is missing.
        if (!Skip(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith) ||
            !Skip(sp, kZRKeywordTableValueTypes, kZRTokenTypeOption, kValueRect))
            return ZRScriptPointFail(sp, kErrorNoWithRect);
        return Operand(sp, &m_third, kErrorBadLinkRect);
    }
    // Read before it is known whether a bookmark follows. The check after the bookmark branch
    // rejects the word elsewhere, since it is already consumed and "print unicode card" would
    // otherwise pass as "print card".
    const bool unicode = Option(sp, kOptionUnicode);
    if (Option(sp, kOptionBookmark)) {
        m_form = unicode ? kFormUnicodeBookmark : kFormBookmark;
        if (Operand(sp, &m_first, kErrorBadTitle) != kZRParseNormal)
            return kZRParseError;
        // The level, the place and the initial state are each optional, but must come in this
        // order. Fields left null make Exec use level 0 and the point 0,0.
        if (Skip(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith)) {
            if (!Option(sp, kOptionLevel))
                return ZRScriptPointFail(sp, kErrorNoLevel);
            if (Operand(sp, &m_second, kErrorBadLevel) != kZRParseNormal)
                return kZRParseError;
        }
        if (Skip(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAt) &&
            Operand(sp, &m_third, kErrorBadBookmarkAt) != kZRParseNormal)
            return kZRParseError;
        // The literal words settle m_closed now. Anything else is an expression kept in m_fourth,
        // whose value is known only when the statement runs and then overrides m_closed.
        if (Option(sp, kOptionInitially)) {
            if (Option(sp, kOptionOpen))
                m_closed = false;
            else if (Option(sp, kOptionClosed))
                m_closed = true;
            else if (Operand(sp, &m_fourth, kErrorBadInitially) != kZRParseNormal)
                return kZRParseError;
        }
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    }
    if (unicode)
        return ZRScriptPointFail(sp, kErrorUnicode);

    const bool all = ShowWord(sp, kShowAll);
    // Marked is tried only when "all" was absent, so at most one of the two is set; either must be
    // followed by the cards word.
    const bool marked = !all && ShowWord(sp, kShowMarked);
    if (all || marked) {
        m_form = marked ? kFormMarked : kFormAll;
        if (!ShowWord(sp, kShowCards))
            return ZRScriptPointFail(sp, kErrorBadObject);
        // The stack is optional. Without "of" m_object stays null, and Exec passes a null stack
        // on.
        if (Skip(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0) &&
            (m_object = ZRStatementParseObjectChunk(sp)) == nullptr)
            return ZRScriptPointFail(sp, kErrorBadObject);
    } else if (ShowWord(sp, kShowBreak)) {
        // "page break" as well as "break".
        m_form = kFormBreak;
        ShowWord(sp, kShowBreak);
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    } else {
        // A card or stack reference; "card" alone is the current card; otherwise a count of cards.
        ZRScriptPoint start(sp);
        m_object = TryObjectChunk(sp);
        if (m_object != nullptr && ShowWord(sp, kShowCards)) {
            // What read as a reference was the number of cards.
            m_count = m_object;
            // Ownership has moved to m_count. Left in both fields, the chunk would be deleted
            // twice by the destructor.
            m_object = nullptr;
            m_form = kFormCount;
        } else if (m_object == nullptr) {
            // m_object and m_count both stay null here, which Exec takes as the current card of
            // the default stack.
            if (ShowWord(sp, kShowCards)) {
                // "card" alone (the word of one card or of cards both read so).
            } else {
                // Starts again from the first word, now reading a plain expression. If the 10 in
                // "print 10 cards" does not parse as a reference, it becomes m_count here, and the
                // cards word after it is required.
                sp.Assign(start);
                if (Operand(sp, &m_count, kErrorBadObject) != kZRParseNormal)
                    return kZRParseError;
                if (!ShowWord(sp, kShowCards))
                    return ZRScriptPointFail(sp, kErrorBadObject);
                m_form = kFormCount;
            }
        }
    }
    // From and to come as a pair: once "from" is read, a missing "to" is a parse error. EvalArea
    // depends on this, as it tests only the from expression for null.
    if (Skip(sp, kZRKeywordTableFactors, kZRTokenTypeFrom, 0)) {
        if (Operand(sp, &m_first, kErrorBadFrom) != kZRParseNormal)
            return kZRParseError;
        if (!Skip(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0))
            return ZRScriptPointFail(sp, kErrorNoTo);
        if (Operand(sp, &m_second, kErrorBadTo) != kZRParseNormal)
            return kZRParseError;
    }
    if (Skip(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionInto)) {
        // The rect word may be left out; the expression after "into" is read the same way with or
        // without it.
        Skip(sp, kZRKeywordTableValueTypes, kZRTokenTypeOption, kValueRect);
        if (Operand(sp, &m_third, kErrorBadRect) != kZRParseNormal)
            return kZRParseError;
    }
    // Catches an error raised by one of the word skips, whose results do not tell an error from an
    // absent word.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

namespace {

// The area of the from and to points, or none when the statement has none.
bool EvalArea(ZRExecContext& ctxt, ZRExpression* from, ZRExpression* to, ZRRectangle* area, bool* has)
{
    *has = from != nullptr;
    // No area is a success too: the caller sees has as false and passes a null area to the
    // printing call.
    if (from == nullptr)
        return true;
    // The corners become an origin and a size: from 10,20 to 110,70 gives x 10, y 20, width 100
    // and height 50. A to point left of or above the from point gives 0 for that side, not a
    // negative number forced into an unsigned field.
    ZRPoint topLeft, bottomRight;
    if (!ctxt.EvalExprAsPoint(from, kErrorPoint, &topLeft) || !ctxt.EvalExprAsPoint(to, kErrorPoint, &bottomRight))
        return false;
    *area = ZRRectangle{topLeft.x, topLeft.y, uint16_t(std::max(bottomRight.x - topLeft.x, 0)),
                        uint16_t(std::max(bottomRight.y - topLeft.y, 0))};
    return true;
}

}  // namespace

// Each form evaluates its operands first and calls the printing library last, so a failed operand
// returns with nothing handed over to print.
void ZRPrintStatement::Exec(ZRExecContext& ctxt)
{
    ZRRectangle area{};
    bool hasArea = false;
    switch (m_form) {
    case kFormAll:
    case kFormMarked: {
        ZRStack* stack = nullptr;
        if (m_object != nullptr) {
            ZRObject* object = nullptr;
            uint32_t part = 0;
            // dynamic_cast turns a null object into null as well, so a failed lookup, an empty
            // result and an object that is not a stack all end in the same error.
            if (!m_object->GetObject(ctxt, &object, &part, false) ||
                (stack = dynamic_cast<ZRStack*>(object)) == nullptr) {
                ctxt.ThrowError(kErrorNoObject);
                return;
            }
        }
        // The area may run a handler that deletes the stack.
        const ZRObjectHandle held(stack);
        if (!EvalArea(ctxt, m_first, m_second, &area, &hasArea))
            return;
        // Checked only when a stack was named; a null stack is a legitimate value here and has
        // nothing that could be deleted.
        if (stack != nullptr && !held.IsValid()) {
            ctxt.ThrowError(kErrorNoObject);
            return;
        }
        ZRPrintingExecPrintAllCards(ctxt, stack, m_form == kFormMarked, hasArea ? &area : nullptr);
        return;
    }
    case kFormBreak:
        ZRPrintingExecPrintBreak(ctxt);
        return;
    case kFormObject: {
        ZRObject* object = nullptr;
        uint32_t part = 0;
        if (m_object != nullptr) {
            if (!m_object->GetObject(ctxt, &object, &part, false) || object == nullptr) {
                // Drops whatever the lookup left pending, so the error raised is the one for a
                // missing object.
                ZRErrorReset();
                ctxt.ThrowError(kErrorNoObject);
                return;
            }
        } else if (auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get())) {
            // Without a default stack this line is not reached, object stays null, and the card
            // test further down reports kErrorNoObject.
            object = stack->GetCurrentCard();
        }
        // The area and the rectangle may run a handler that deletes the card or stack.
        const ZRObjectHandle held(object);
        if (!EvalArea(ctxt, m_first, m_second, &area, &hasArea))
            return;
        if (object != nullptr && !held.IsValid()) {
            ctxt.ThrowError(kErrorNoObject);
            return;
        }
        // A stack reference prints its cards just as the "all cards of" form does, with marked as
        // false.
        if (auto* stack = dynamic_cast<ZRStack*>(object)) {
            ZRPrintingExecPrintAllCards(ctxt, stack, false, hasArea ? &area : nullptr);
            return;
        }
        auto* card = dynamic_cast<ZRCard*>(object);
        if (card == nullptr) {
            // The cast gives null in two cases, told apart here: no object at all is 412, an
            // object that is neither card nor stack is 410.
            ctxt.ThrowError(object == nullptr ? kErrorNoObject : kErrorNotCardOrStack);
            return;
        }
        if (m_third != nullptr) {
            ZRRectangle into;
            if (!ctxt.EvalExprAsRectangle(m_third, kErrorRect, &into))
                return;
            // The earlier check came before this rectangle was evaluated. The card is a plain
            // pointer, so it has to be checked again before use.
            if (!held.IsValid()) {
                ctxt.ThrowError(kErrorNoObject);
                return;
            }
            ZRPrintingExecPrintCardIntoRect(ctxt, card, hasArea ? &area : nullptr, into);
            return;
        }
        ZRPrintingExecPrintCard(ctxt, card, hasArea ? &area : nullptr);
        return;
    }
    case kFormCount: {
        int32_t count;
        // The count is evaluated before the area, and if either fails nothing is printed.
        if (ctxt.EvalExprAsInt(m_count, kErrorCount, &count) && EvalArea(ctxt, m_first, m_second, &area, &hasArea))
            ZRPrintingExecPrintSomeCards(ctxt, count, hasArea ? &area : nullptr);
        return;
    }
    case kFormAnchor: {
        ZRAutoRef<ZRStringRef> name;
        ZRPoint at;
        if (ctxt.EvalExprAsString(m_first, kErrorAnchorName, name.Out()) &&
            ctxt.EvalExprAsPoint(m_third, kErrorAnchorAt, &at))
            ZRPrintingExecPrintAnchor(ctxt, name.Get(), at);
        return;
    }
    case kFormLink:
    case kFormLinkAnchor:
    case kFormLinkURL: {
        ZRAutoRef<ZRStringRef> target;
        ZRRectangle rect;
        // The second argument of the print call is the kind of target, taken from m_form: 0 for a
        // plain link, 1 for an anchor, 2 for a URL.
        if (ctxt.EvalExprAsString(m_second, kErrorLinkTarget, target.Out()) &&
            ctxt.EvalExprAsRectangle(m_third, kErrorLinkRect, &rect))
            ZRPrintingExecPrintLink(ctxt,
                                    m_form == kFormLinkAnchor ? 1
                                    : m_form == kFormLinkURL  ? 2
                                                              : 0,
                                    target.Get(), rect);
        return;
    }
    case kFormBookmark:
    case kFormUnicodeBookmark: {
        ZRAutoRef<ZRStringRef> title;
        if (m_form == kFormBookmark) {
            if (!ctxt.EvalExprAsString(m_first, kErrorTitle, title.Out()))
                return;
        } else {
            // The unicode form takes its title as raw bytes and decodes them, where the plain form
            // asks for a string. Both end up in title, so the rest is shared.
            ZRAutoRef<ZRDataRef> data;
            if (!ctxt.EvalExprAsData(m_first, kErrorTitle, data.Out()))
                return;
            // UTF-16 in the machine's order; a title that does not decode prints nothing.
            if (!ZRStringCreateWithBytes(ZRDataGetBytePtr(data.Get()), ZRDataGetLength(data.Get()),
                                         kZRStringEncodingUTF16, false, title.Out())) {
                // Clears the decoding error so that it does not stay pending as a failure of the
                // script.
                ZRErrorReset();
                return;
            }
        }
        uint32_t level = 0;
        ZRPoint at{0, 0};
        // An absent level evaluates to 0. The point has no such optional call here, so it is
        // guarded by the null test and keeps 0,0.
        if (!ctxt.EvalOptionalExprAsUInt(m_second, 0, kErrorLevel, &level) ||
            (m_third != nullptr && !ctxt.EvalExprAsPoint(m_third, kErrorBookmarkAt, &at)))
            return;
        // A local copy, because the node can run many times: an expression that gives "closed"
        // once must not change the default for the next run.
        bool closed = m_closed;
        if (m_fourth != nullptr) {
            ZRAutoRef<ZRStringRef> initially;
            if (!ctxt.EvalExprAsString(m_fourth, kErrorInitially, initially.Out()))
                return;
            if (ZRStringIsEqualToCString(initially.Get(), "closed", kZRStringOptionExact))
                closed = true;
            else if (ZRStringIsEqualToCString(initially.Get(), "open", kZRStringOptionExact))
                closed = false;
            else {
                // Text other than the two words is an error, not a fallback to m_closed.
                ctxt.ThrowError(kErrorInitially);
                return;
            }
        }
        ZRPrintingExecPrintBookmark(ctxt, title.Get(), at, level, closed);
        return;
    }
    default:
        return;
    }
}
