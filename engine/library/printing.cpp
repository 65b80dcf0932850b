// The printer and page-setup dialogs, run as dialog stacks.
#include "library/printing.h"

#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "library/dialogs.h"

namespace {

void RunPrintDialog(ZRExecContext& ctxt, const char* stackName, const char* kindWord, bool sheet)
{
    if (!ZRSecurityEnsureCanPrint(&ctxt))
        return;
    ZRAutoRef<ZRStringRef> answer;
    if (!ZRDialogsRunStackDialog(ctxt, stackName, kindWord, sheet, nullptr, 0, answer.Out()))
        return;
    ctxt.SetIt(answer.Get());
    // These dialog stacks answer empty when the user confirmed.
    if (ZRStringIsEmpty(answer.Get()))
        ZRExecContextClearResult(&ctxt);
    else
        ZRExecContextSetResultToCString(&ctxt, "Cancel");
}

}  // namespace

void ZRPrintingExecAnswerPrinter(ZRExecContext& ctxt, bool sheet)
{
    RunPrintDialog(ctxt, "Print Dialog", "printer", sheet);
}

void ZRPrintingExecAnswerPageSetup(ZRExecContext& ctxt, bool sheet)
{
    RunPrintDialog(ctxt, "Page Setup Dialog", "pagesetup", sheet);
}
