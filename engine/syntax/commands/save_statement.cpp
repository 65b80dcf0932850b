// The parse and run halves of save, compact and revert.
#include "syntax/save_statement.h"

#include <new>

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "library/card_navigation.h"
#include "objects/object_target.h"
#include "objects/stack.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"

namespace {

// Parses and runs the statements that save, compact and revert a stack. Parse stores the operands
// as unevaluated expressions, and Exec resolves the stack anew on each run before handing it to
// the library. Save alone takes more operands, a file and a format, and evaluates them after the
// stack. Revert may go without a stack, so a null m_stack is a valid state there, while the other
// two fail to parse without one. The destructors free what Parse stored, even when it stopped
// halfway.
constexpr uint16_t kErrorStack = 355;
constexpr uint16_t kErrorFile = 356;
// Shared by the failures after "with": no format word, with or without "newest" before it, and a
// format expression that does not parse.
constexpr uint16_t kErrorWith = 569;
constexpr ZRScriptErrorCode kErrorFileName = 517;
// Save and revert both use this code for a stack that cannot be resolved; compact has its own.
constexpr ZRScriptErrorCode kErrorObject = 519;
constexpr ZRScriptErrorCode kErrorNotStack = 520;
constexpr ZRScriptErrorCode kErrorFormat = 883;
constexpr uint16_t kErrorCompactStack = 53;
constexpr ZRScriptErrorCode kErrorCompactObject = 110;
constexpr ZRScriptErrorCode kErrorCompactNotStack = 111;
constexpr uint16_t kErrorRevertStack = 571;
constexpr ZRScriptErrorCode kErrorRevertNotStack = 888;

// These numbers must match the keyword tables they are looked up in. Note that "with" is found in
// the repeat-forms table, the other words among the factors.
constexpr uint32_t kPrepositionAs = 2;
constexpr uint32_t kPrepositionNewest = 21;
constexpr uint32_t kRepeatWith = 7;
constexpr uint32_t kFunctionFormat = 78;

bool SkipFormatWord(ZRScriptPoint& sp)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeFunction, kFunctionFormat);
}

}  // namespace

ZRSaveStatement::~ZRSaveStatement()
{
    delete m_stack;
    delete m_file;
    delete m_format;
}

ZRParseStatus ZRSaveStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if ((m_stack = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, kErrorStack);
    // The file expression is parsed only once "as" has been consumed; without that word m_file
    // stays null.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAs) &&
        sp.ParseExpression(false, true, &m_file) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorFile);
    // A missing "with" normally ends the statement, but the lookup can also fail because of an
    // error, and the pending-error test keeps that from passing as success.
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionNewest)) {
        if (!SkipFormatWord(sp))
            return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorWith);
        // Returning here means m_newest and m_format are never both set by one parse.
        m_newest = true;
        return kZRParseNormal;
    }
    if (!SkipFormatWord(sp))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorWith);
    if (sp.ParseExpression(false, true, &m_format) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorWith);
    return kZRParseNormal;
}

void ZRSaveStatement::Exec(ZRExecContext& ctxt)
{
    auto* stack = static_cast<ZRStack*>(
        ZRStatementResolveObjectOfType(ctxt, m_stack, kZRObjectTypeStack, kErrorObject, kErrorNotStack));
    if (stack == nullptr)
        return;
    // The file and format are read after the stack: a handler they run may delete it.
    ZRObjectHandle held(stack);
    // An absent clause leaves its holder empty, which is what the choice of library call below
    // tests.
    ZRAutoRef<ZRStringRef> file, format;
    if ((m_file != nullptr && !ctxt.EvalExprAsString(m_file, kErrorFileName, file.Out())) ||
        (m_format != nullptr && !ctxt.EvalExprAsString(m_format, kErrorFormat, format.Out())))
        return;
    // The raw stack pointer may be used again only after this check, since evaluating the operands
    // can have deleted the object.
    if (!held.IsValid()) {
        ctxt.ThrowError(kErrorObject);
        return;
    }
    // The combined tests must precede the single ones: with a file and m_newest both present,
    // testing the file alone first would drop the version request.
    if (file && format)
        ZRInterfaceExecSaveStackAsWithVersion(ctxt, stack, file.Get(), format.Get());
    else if (file && m_newest)
        ZRInterfaceExecSaveStackAsWithNewestVersion(ctxt, stack, file.Get());
    else if (file)
        ZRInterfaceExecSaveStackAs(ctxt, stack, file.Get());
    else if (format)
        ZRInterfaceExecSaveStackWithVersion(ctxt, stack, format.Get());
    else if (m_newest)
        ZRInterfaceExecSaveStackWithNewestVersion(ctxt, stack);
    else
        ZRInterfaceExecSaveStack(ctxt, stack);
}

ZRCompactStatement::~ZRCompactStatement()
{
    delete m_stack;
}

ZRParseStatus ZRCompactStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if ((m_stack = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, kErrorCompactStack);
    return kZRParseNormal;
}

void ZRCompactStatement::Exec(ZRExecContext& ctxt)
{
    // A null result skips the library call. The two codes tell an unresolved object from one that
    // is not a stack.
    if (ZRObject* stack = ZRStatementResolveObjectOfType(ctxt, m_stack, kZRObjectTypeStack, kErrorCompactObject,
                                                         kErrorCompactNotStack))
        ZRInterfaceExecCompact(ctxt, static_cast<ZRStack*>(stack));
}

ZRRevertStatement::~ZRRevertStatement()
{
    delete m_stack;
}

ZRParseStatus ZRRevertStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    // An error is sorted out first, because the next test treats any other status without a symbol
    // as the end of the statement.
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return kZRParseNormal;
    // The symbol was read only to see whether an operand follows; it is put back so that the chunk
    // parser starts on it.
    ZRScriptPointBackup(sp);
    if ((m_stack = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, kErrorRevertStack);
    return kZRParseNormal;
}

void ZRRevertStatement::Exec(ZRExecContext& ctxt)
{
    // No operand was parsed, so the library is called without a stack and chooses what to revert.
    if (m_stack == nullptr) {
        ZRInterfaceExecRevert(ctxt);
        return;
    }
    if (ZRObject* stack =
            ZRStatementResolveObjectOfType(ctxt, m_stack, kZRObjectTypeStack, kErrorObject, kErrorRevertNotStack))
        ZRInterfaceExecRevertStack(ctxt, static_cast<ZRStack*>(stack));
}
