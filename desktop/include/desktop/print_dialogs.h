// The desktop's print and page-setup dialogs. They show the printer settings given and, when the
// user confirms, give back what was chosen; the printing itself stays the caller's. Each runs
// modally, as the standard dialogs do.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/desktop.h"

// Printer settings as the dialogs show them. Lengths are points; the paper's width and height are
// its own, whatever the orientation.
struct ZRDesktopPrintSettings {
    std::string printer;     // the printer's name as the toolkit knows it; empty for its default
    bool toFile = false;     // printing to a file (the toolkit's own printer for that) ...
    std::string outputPath;  // ... this one, the file system's bytes
    uint32_t paperWidth = 612, paperHeight = 792;
    uint32_t orientation = 0;  // 0 portrait, 1 reverse portrait, 2 landscape, 3 reverse landscape
    uint32_t copies = 1;
    bool collate = false;
    uint32_t duplex = 0;  // 0 none, 1 short edge, 2 long edge
    bool colors = true;
    // 0 all pages, -1 the current page, -2 the selection, n > 0 the ranges: n {first, last}
    // pairs, 1-based and inclusive.
    int32_t rangeCount = 0;
    std::vector<int32_t> ranges;
};

// The print dialog: the printer, the file printed to, paper, orientation, copies, collation,
// sides, colour and pages. Confirmed: *settings holds what the user chose.
ZRDesktopOutcome ZRDesktopRunPrintDialog(const std::string& title, unsigned long owner,
                                         ZRDesktopPrintSettings* settings);
// The page-setup dialog: paper and orientation for the printer of the settings. Confirmed: the
// paper's size and the orientation in *settings are what the user chose.
ZRDesktopOutcome ZRDesktopRunPageSetupDialog(const std::string& title, unsigned long owner,
                                             ZRDesktopPrintSettings* settings);
