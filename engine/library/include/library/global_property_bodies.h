// Global property bodies of several families that have no file of their own yet: the library
// mapping, the run-time queries "address" and "libraries", the default stack, the lock of moves,
// the special folders, and the text forms of the printer's output and page ranges.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/property_table.h"

class ZRExecContext;
struct ZRKeyedObjectTarget;

// "wexlibrarymapping[name]": the path a library name maps to (case-sensitive); a missing or empty
// entry, or a failed store, is error 907.
void ZRRuntimeGetWexLibraryMapping(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRRuntimeSetWexLibraryMapping(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);

// "address": the host name, a colon and the program's path ("unknown" without a network).
void ZRRuntimeGetAddress(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
// "libraries": the short names of the stacks in use, the last one put in use first.
void ZRRuntimeGetLibraries(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);

// "defaultstack": the default stack's short name; setting names a stack (454 when none).
void ZRInterfaceGetDefaultStack(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRInterfaceSetDefaultStack(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
// "defaultMenubar": the long name of the group in use when no stack names a menubar, empty for
// none. Set: a group of the default stack (or its family, or any stack) by name or number, else
// an object reference written as text; 455 when neither is a group.
void ZRInterfaceGetDefaultMenubar(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRNameRef& value);
void ZRInterfaceSetDefaultMenubar(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRNameRef value);
// "lockmoves": the screen's lock of moves (false without a screen).
void ZRInterfaceGetLockMoves(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRInterfaceSetLockMoves(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);

// The special-folder properties ("the engine folder", "the home folder" ...): disk access needed.
void ZRFilesGetEngineFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFilesGetHomeFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFilesGetDocumentsFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFilesGetDesktopFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFilesGetTemporaryFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);

// "printeroutput": "preview", "device", "file:<path>" (reads also "system"); other text is 438.
struct ZRPrintDeviceOutput {
    uint32_t kind = 1;  // 0 preview, 1 device, 2 file, 4 system
    ZRStringRef path = nullptr;
};
extern const ZRPropertyCustomDescriptor kZRPropertyCustomPrinterOutput;
void ZRPrintingGetPrinterOutput(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, void* value);
void ZRPrintingSetPrinterOutput(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, const void* value);
// "printranges": "all" (or empty), "current", "selection", or pages and ranges "1-3,5", merged.
struct ZRPrinterPageRange {
    int32_t count = 0;  // 0 all, -1 current, -2 selection, else the ranges
    int32_t* ranges = nullptr;  // count pairs of from and to, owned
};
extern const ZRPropertyCustomDescriptor kZRPropertyCustomPrintRanges;
void ZRPrintingGetPrintRanges(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, void* value);
void ZRPrintingSetPrintRanges(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, const void* value);

// "the screenRect", "the working screenRect", "the long screenRects": the first display's whole
// rectangle or working area (all zero without a display), or one line per display; as
// "left,top,right,bottom". False with nothing pending when the text cannot be made.
bool ZRInterfaceFormatScreenRects(bool working, bool everyDisplay, ZRStringRef* out);

// --- "reset".
// Rebuilds the screen's cursors (nothing without a screen).
void ZRInterfaceExecResetCursors(ZRExecContext& ctxt);
// The paint tools' defaults: brush 8, spray 34, eraser 2, line size 1, multispace 1, polysides 4,
// slices 16, gridsize 8, centered, filled, grid, multiple and roundends off, a black pen and a
// white brush (the pattern numbers stay).
void ZRInterfaceExecResetPaint(ZRExecContext& ctxt);
// Re-creates the template object of the kind (reset word code 4 to 15) with default properties;
// only the card has a template object yet, the other kinds are left alone.
void ZRInterfaceExecResetTemplate(ZRExecContext& ctxt, uint32_t code);
