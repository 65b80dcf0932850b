// The printing family of the script library: what the engine has of it without a printer.
#pragma once

class ZRExecContext;

// answer printer and answer page setup [as sheet]: the dialog stacks "Print Dialog" and "Page Setup
// Dialog" (no screen offers the system's own); their answer goes into "it", and an answer that is
// not empty sets the result to "Cancel" (an empty one clears it). Error 684 when the secure mode
// forbids printing; a dialog stack that is missing or does not open leaves everything as it was.
void ZRPrintingExecAnswerPrinter(ZRExecContext& ctxt, bool sheet);
void ZRPrintingExecAnswerPageSetup(ZRExecContext& ctxt, bool sheet);
