// The parse and run halves of "_internal".
#include "syntax/internal_statement.h"

#include "exec/exec_context.h"
#include "foundation/error.h"
#include "mode/installer_commands.h"
#include "syntax/script_point.h"

namespace {

constexpr uint16_t kErrorVerb = 494;
constexpr uint16_t kErrorAfterStatement = 496;

}  // namespace

ZRInternalStatement::~ZRInternalStatement()
{
    delete m_inner;
}

ZRParseStatus ZRInternalStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    const ZRScriptPoint start(sp);
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal || symbol != kZRScriptSymbolIdentifier)
        return ZRScriptPointFail(sp, kErrorVerb);
    sp.Assign(start);
    // The installer's verbs are the only table: the engine's own ("vectorpath") need the drawing
    // layer, which is not built.
    const ZRParseStatus parsed = ZRInstallerVerbParse(sp, &m_inner);
    if (parsed == kZRParseNoMatch) {
        ZRScriptPointNext(sp, &symbol);
        return ZRScriptPointFail(sp, kErrorVerb);
    }
    if (parsed != kZRParseNormal)
        return kZRParseError;
    const ZRParseStatus after = ZRScriptPointNext(sp, &symbol);
    if (after == kZRParseError)
        return kZRParseError;
    if (after == kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorAfterStatement);
    return kZRParseNormal;
}

void ZRInternalStatement::Exec(ZRExecContext& ctxt)
{
    m_inner->Exec(ctxt);
    // An inner exit, pass or not-handled status must not end the handler that ran it.
    if (ctxt.GetStatus() != kZRExecStatusNormal)
        ctxt.SetStatus(kZRExecStatusError);
}
