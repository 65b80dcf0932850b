// The printing family of the script library: the bodies of the print commands and the dialogs,
// each a thin layer over the engine's printer (printing/printer.h). The bodies check that the
// secure mode allows printing (error 684); the card forms check that the stack to print is open
// (error 411). None means the default stack or its current card.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/rectangle.h"

class ZRExecContext;
class ZRCard;
class ZRStack;

// answer printer and answer page setup [as sheet]: the dialog stacks "Print Dialog" and "Page Setup
// Dialog" (no screen offers the system's own); their answer goes into "it", and an answer that is
// not empty sets the result to "Cancel" (an empty one clears it). Error 684 when the secure mode
// forbids printing; a dialog stack that is missing or does not open leaves everything as it was.
void ZRPrintingExecAnswerPrinter(ZRExecContext& ctxt, bool sheet);
void ZRPrintingExecAnswerPageSetup(ZRExecContext& ctxt, bool sheet);

// open printing [with dialog [as sheet]]; open printing to <device> <file> (error 709 when no
// such device can be made); close, cancel and reset printing (after which a device printer goes).
void ZRPrintingExecOpenPrinting(ZRExecContext& ctxt);
void ZRPrintingExecOpenPrintingWithDialog(ZRExecContext& ctxt, bool sheet);
void ZRPrintingExecOpenPrintingToDestination(ZRExecContext& ctxt, ZRStringRef device, ZRStringRef file,
                                             ZRArrayRef options = nullptr);
void ZRPrintingExecClosePrinting(ZRExecContext& ctxt);
void ZRPrintingExecCancelPrinting(ZRExecContext& ctxt);
void ZRPrintingExecResetPrinting(ZRExecContext& ctxt);

// The print forms. An area is null for the whole card.
void ZRPrintingExecPrintBreak(ZRExecContext& ctxt);
void ZRPrintingExecPrintAllCards(ZRExecContext& ctxt, ZRStack* stack, bool marked, const ZRRectangle* area);
void ZRPrintingExecPrintCard(ZRExecContext& ctxt, ZRCard* card, const ZRRectangle* area);
void ZRPrintingExecPrintSomeCards(ZRExecContext& ctxt, int32_t count, const ZRRectangle* area);
void ZRPrintingExecPrintCardIntoRect(ZRExecContext& ctxt, ZRCard* card, const ZRRectangle* area,
                                     const ZRRectangle& into);
void ZRPrintingExecPrintAnchor(ZRExecContext& ctxt, ZRStringRef name, ZRPoint at);
// Link kinds: 0 plain, 1 to an anchor, 2 to a URL.
void ZRPrintingExecPrintLink(ZRExecContext& ctxt, uint32_t kind, ZRStringRef target, const ZRRectangle& area);
void ZRPrintingExecPrintBookmark(ZRExecContext& ctxt, ZRStringRef title, ZRPoint at, uint32_t level, bool closed);
