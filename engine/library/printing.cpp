// The print commands and the printer and page-setup dialogs (the system's, or dialog stacks).
#include "library/printing.h"

#include <string>

#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/memory.h"
#include "foundation/utf8_text.h"
#include "library/dialogs.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/stack.h"
#include "printing/cairo_printer.h"
#include "printing/printer.h"
#include "runtime/globals.h"
#include "runtime/standard_dialogs.h"
#include "runtime/ui_context.h"

namespace {

// The first code is for a page command whose stack is missing or not open, the second for a print
// destination that yields no printer.
constexpr ZRScriptErrorCode kErrorStackNotOpen = 411;
constexpr ZRScriptErrorCode kErrorNoDevice = 709;

// A missing printer sets the error status here, so callers need only test for null and do nothing
// more.
ZRPrinter* Printer(ZRExecContext& ctxt)
{
    ZRPrinter* printer = ZRPrinterGetCurrent();
    if (printer == nullptr)
        ctxt.SetStatus(kZRExecStatusError);
    return printer;
}

// The printer's dialog: the system's where the screen has it and the print selector lets it, else
// the dialog stack. Either answers empty when the user confirmed.
void RunPrintDialog(ZRExecContext& ctxt, bool (ZRPrinter::*choose)(bool, std::string*), const char* stackName,
                    const char* kindWord, bool sheet)
{
    // Permission is asked before either kind of dialog is shown. A refusal leaves "it" and the
    // result as they were.
    if (!ZRSecurityEnsureCanPrint(&ctxt))
        return;
    ZRAutoRef<ZRStringRef> answer;
    // All three conditions must hold for the system's dialog; if one fails, the dialog stack named
    // by the caller is run.
    if (ZRsystemprintselector && ZRscreen != nullptr && ZRscreen->HasFeature(kZRFeaturePrintDialogs)) {
        ZRPrinter* printer = Printer(ctxt);
        std::string text;
        // The member pointer picks the printer or the paper dialog. When the call fails, the
        // return comes before "it" and the result are touched.
        if (printer == nullptr || !(printer->*choose)(sheet, &text))
            return;
        if (!ZRStringCreateWithCString(text.c_str(), answer.Out())) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
    } else if (!ZRDialogsRunStackDialog(ctxt, stackName, kindWord, sheet, nullptr, 0, answer.Out())) {
        return;
    }
    // The answer goes into "it" whichever dialog gave it. The result then tells the script how it
    // ended: cleared for an empty answer, "Cancel" for any other text.
    ctxt.SetIt(answer.Get());
    // These dialog stacks answer empty when the user confirmed.
    if (ZRStringIsEmpty(answer.Get()))
        ZRExecContextClearResult(&ctxt);
    else
        ZRExecContextSetResultToCString(&ctxt, "Cancel");
}

// Null when there is no default stack or the object is not a ZRStack; PageCheck turns that null
// into the error for a stack that is not open.
ZRStack* DefaultStack()
{
    return dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
}

// The printing permission and an open stack; then the busy cursor for the print.
bool PageCheck(ZRExecContext& ctxt, ZRStack* stack)
{
    if (!ZRSecurityEnsureCanPrint(&ctxt))
        return false;
    if (stack == nullptr || stack->GetOpenCount() == 0) {
        ctxt.ThrowError(kErrorStackNotOpen);
        return false;
    }
    // Reached only when both checks have passed. The busy cursor is set last, so a caller that
    // gets false has nothing to undo, while one that gets true must call ZRClearBusyCursor when it
    // is done.
    ZRExecContextClearResult(&ctxt);
    ZRSetBusyCursor();
    return true;
}

}  // namespace

void ZRPrintingExecAnswerPrinter(ZRExecContext& ctxt, bool sheet)
{
    RunPrintDialog(ctxt, &ZRPrinter::ChoosePrinter, "Print Dialog", "printer", sheet);
}

void ZRPrintingExecAnswerPageSetup(ZRExecContext& ctxt, bool sheet)
{
    RunPrintDialog(ctxt, &ZRPrinter::ChoosePaper, "Page Setup Dialog", "pagesetup", sheet);
}

void ZRPrintingExecOpenPrinting(ZRExecContext& ctxt)
{
    if (!ZRSecurityEnsureCanPrint(&ctxt))
        return;
    if (ZRPrinter* printer = Printer(ctxt))
        printer->Open();
}

void ZRPrintingExecOpenPrintingWithDialog(ZRExecContext& ctxt, bool sheet)
{
    ZRPrinter* printer = Printer(ctxt);
    std::string answer;
    // A dialog that could not be run ends the command with the result unchanged. A non-empty
    // answer means the user cancelled: the result becomes "Cancel" and no job is opened.
    if (printer == nullptr || !printer->ChoosePrinter(sheet, &answer))
        return;
    if (!answer.empty()) {
        ZRExecContextSetResultToCString(&ctxt, "Cancel");
        return;
    }
    ZRExecContextClearResult(&ctxt);
    if (ZRSecurityEnsureCanPrint(&ctxt))
        printer->Open();
}

void ZRPrintingExecOpenPrintingToDestination(ZRExecContext& ctxt, ZRStringRef device, ZRStringRef file,
                                             ZRArrayRef options)
{
    // Printer is called for its null check, so the command ends here before ZRprinter is read
    // below.
    if (!ZRSecurityEnsureCanPrint(&ctxt) || Printer(ctxt) == nullptr)
        return;
    // A job already running keeps its printer; the device printer waits for no one.
    ZRPrinter* printer = ZRprinter->m_openCount == 0 ? ZRCustomPrinterLoad(ZRStringToUTF8StdString(device), ZRStringToUTF8StdString(file), options) : nullptr;
    // Null has two causes, a job still open or a printer that could not be loaded, and both throw
    // the same error. ZRprinter is replaced only after this test, so on failure this function
    // leaves it as it was.
    if (printer == nullptr) {
        ctxt.ThrowError(kErrorNoDevice);
        return;
    }
    ZRprinter = printer;
    printer->Open();
}

void ZRPrintingExecClosePrinting(ZRExecContext& ctxt)
{
    if (ZRPrinter* printer = Printer(ctxt)) {
        printer->Close();
        // Opens can be nested. The system's printer comes back only when the count reaches zero;
        // with a count of 1 left after the close, the current printer stays for the rest of the
        // job.
        if (printer->m_openCount == 0)
            ZRPrinterRestoreSystem();
    }
}

void ZRPrintingExecCancelPrinting(ZRExecContext& ctxt)
{
    if (ZRPrinter* printer = Printer(ctxt)) {
        printer->Cancel();
        // A cancelled job still ends with its closes; a device printer goes with it.
        if (printer->m_openCount == 0)
            ZRPrinterRestoreSystem();
    }
}

void ZRPrintingExecResetPrinting(ZRExecContext& ctxt)
{
    if (ZRPrinter* printer = Printer(ctxt)) {
        // Unlike closing and cancelling, a reset restores the system's printer whatever the open
        // count is.
        printer->Reset();
        ZRPrinterRestoreSystem();
    }
}

void ZRPrintingExecPrintBreak(ZRExecContext& ctxt)
{
    if (!PageCheck(ctxt, DefaultStack()))
        return;
    // The page commands share this shape: PageCheck, the print call if there is a printer, then
    // the cursor. The cursor is cleared outside the test, so a missing printer does not leave it
    // busy.
    if (ZRPrinter* printer = Printer(ctxt))
        printer->PrintBreak();
    ZRClearBusyCursor();
}

void ZRPrintingExecPrintAllCards(ZRExecContext& ctxt, ZRStack* stack, bool marked, const ZRRectangle* area)
{
    // The default stack stands in when none is given. PageCheck then applies to either, so a stack
    // passed in must be open too.
    if (stack == nullptr)
        stack = DefaultStack();
    if (!PageCheck(ctxt, stack))
        return;
    if (ZRPrinter* printer = Printer(ctxt))
        printer->PrintCards(stack, marked, area);
    ZRClearBusyCursor();
}

void ZRPrintingExecPrintCard(ZRExecContext& ctxt, ZRCard* card, const ZRRectangle* area)
{
    if (card == nullptr && DefaultStack() != nullptr)
        card = DefaultStack()->GetCurrentCard();
    // The stack checked is the one that owns the card, which need not be the default stack. With
    // no card it is null and PageCheck refuses, so past that check the card is not null.
    ZRStack* stack = card != nullptr ? dynamic_cast<ZRStack*>(card->GetParent()) : nullptr;
    if (!PageCheck(ctxt, stack))
        return;
    if (ZRPrinter* printer = Printer(ctxt))
        printer->PrintCard(card, area);
    ZRClearBusyCursor();
}

void ZRPrintingExecPrintSomeCards(ZRExecContext& ctxt, int32_t count, const ZRRectangle* area)
{
    if (!PageCheck(ctxt, DefaultStack()))
        return;
    // A count of zero or less prints nothing and is no error. The test has to come before the
    // cast, which would turn -1 into 4294967295.
    if (ZRPrinter* printer = Printer(ctxt); printer != nullptr && count > 0)
        printer->PrintCardCount(DefaultStack(), uint32_t(count), area);
    ZRClearBusyCursor();
}

void ZRPrintingExecPrintCardIntoRect(ZRExecContext& ctxt, ZRCard* card, const ZRRectangle* area,
                                     const ZRRectangle& into)
{
    if (card == nullptr && DefaultStack() != nullptr)
        card = DefaultStack()->GetCurrentCard();
    ZRStack* stack = card != nullptr ? dynamic_cast<ZRStack*>(card->GetParent()) : nullptr;
    if (!PageCheck(ctxt, stack))
        return;
    // Without an area the card's whole drawing rectangle is the source. The card can be used here
    // because PageCheck passed only for a stack found through it.
    if (ZRPrinter* printer = Printer(ctxt))
        printer->PrintRectIntoRect(card, area != nullptr ? *area : card->GetDrawingRect(), into);
    ZRClearBusyCursor();
}

void ZRPrintingExecPrintAnchor(ZRExecContext& ctxt, ZRStringRef name, ZRPoint at)
{
    // Anchors, links and bookmarks need the permission and a printer but no open stack, so they
    // skip PageCheck and leave the result and the cursor alone.
    if (!ZRSecurityEnsureCanPrint(&ctxt))
        return;
    if (ZRPrinter* printer = Printer(ctxt))
        printer->PrintAnchor(ZRStringToUTF8StdString(name).c_str(), at.x, at.y);
}

void ZRPrintingExecPrintLink(ZRExecContext& ctxt, uint32_t kind, ZRStringRef target, const ZRRectangle& area)
{
    if (!ZRSecurityEnsureCanPrint(&ctxt))
        return;
    // The UTF-8 copy is a temporary that lives until the end of this statement, so the pointer is
    // good only during the call.
    if (ZRPrinter* printer = Printer(ctxt))
        printer->PrintLink(ZRStringToUTF8StdString(target).c_str(), area, kind);
}

void ZRPrintingExecPrintBookmark(ZRExecContext& ctxt, ZRStringRef title, ZRPoint at, uint32_t level, bool closed)
{
    if (!ZRSecurityEnsureCanPrint(&ctxt))
        return;
    if (ZRPrinter* printer = Printer(ctxt))
        printer->PrintBookmark(ZRStringToUTF8StdString(title).c_str(), at.x, at.y, level, closed);
}
