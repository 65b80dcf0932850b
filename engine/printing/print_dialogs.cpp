// The system printer's print and page-setup dialogs: the desktop's, shown with the printer's
// settings and writing back what the user chose. The "pdf" device is the desktop's printer for
// files; other printers are the CUPS destinations by name.
#include <algorithm>
#include <new>
#include <utility>

#include "desktop/print_dialogs.h"
#include "printing/cairo_printer.h"
#include "runtime/standard_dialogs.h"

namespace {

constexpr uint32_t kDialogConfirmed = 0;
constexpr uint32_t kDialogCancelled = 1;
constexpr uint32_t kDialogUnavailable = 2;

// The dialog's ranges sorted, with those that overlap or touch made one; a range whose first page
// is after its last, or that ends at page 0, is left out.
std::vector<int32_t> MergedRanges(const std::vector<int32_t>& ranges)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (size_t index = 0; index + 1 < ranges.size(); index += 2)
        if (ranges[index] <= ranges[index + 1] && ranges[index + 1] != 0)
            pairs.emplace_back(ranges[index], ranges[index + 1]);
    std::sort(pairs.begin(), pairs.end());
    std::vector<int32_t> merged;
    for (const auto& [first, last] : pairs) {
        if (!merged.empty() && int64_t(first) <= int64_t(merged.back()) + 1) {
            merged.back() = std::max(merged.back(), last);
            continue;
        }
        merged.push_back(first);
        merged.push_back(last);
    }
    return merged;
}

uint32_t DialogResult(ZRDesktopOutcome outcome)
{
    ZRStandardDialogsFlushMouse();
    switch (outcome) {
    case ZRDesktopOutcome::kConfirmed:
        return kDialogConfirmed;
    case ZRDesktopOutcome::kCancelled:
        return kDialogCancelled;
    case ZRDesktopOutcome::kUnavailable:
        break;
    }
    return kDialogUnavailable;
}

// The settings as the dialogs show them.
ZRDesktopPrintSettings DialogSettings(const ZRCairoPrinter& printer, const std::string& name)
{
    ZRDesktopPrintSettings settings;
    settings.toFile = name == "pdf" || printer.m_outputKind == kZRPrinterOutputFile;
    settings.printer = settings.toFile ? std::string() : name;
    settings.outputPath = printer.m_outputKind == kZRPrinterOutputFile ? printer.m_outputFile : std::string();
    settings.paperWidth = printer.m_paperWidth;
    settings.paperHeight = printer.m_paperHeight;
    settings.orientation = printer.m_orientation;
    settings.copies = printer.m_copies;
    settings.collate = printer.m_collate;
    settings.duplex = printer.m_duplex;
    settings.colors = printer.m_colors;
    settings.rangeCount = printer.m_rangeCount;
    settings.ranges = printer.m_ranges;
    return settings;
}

}  // namespace

uint32_t ZRCairoPrinter::DoPrinterSetup(bool)
{
    ZRDesktopPrintSettings settings;
    try {
        settings = DialogSettings(*this, m_name);
    } catch (const std::bad_alloc&) {
        return kDialogUnavailable;
    }
    const uint32_t result = DialogResult(ZRDesktopRunPrintDialog(std::string(), ZRStandardDialogsOwner(), &settings));
    if (result != kDialogConfirmed)
        return result;
    try {
        if (settings.toFile) {
            DoReset("pdf");
            SetPrinterOutput(kZRPrinterOutputFile, &settings.outputPath);
        } else {
            // A printer the toolkit lists but CUPS does not know keeps the one in use.
            DoReset(settings.printer);
            SetPrinterOutput(kZRPrinterOutputDevice, nullptr);
        }
        if (settings.rangeCount > 0) {
            const std::vector<int32_t> ranges = MergedRanges(settings.ranges);
            SetPrintRanges(int32_t(ranges.size() / 2), ranges.data());
        } else {
            SetPrintRanges(settings.rangeCount, nullptr);
        }
    } catch (const std::bad_alloc&) {
        return kDialogUnavailable;
    }
    SetPrintPaperSize(settings.paperWidth, settings.paperHeight);
    SetPrintPaperOrientation(settings.orientation);
    SetPrintCopies(settings.copies);
    SetPrintCollate(settings.collate);
    SetPrintDuplex(settings.duplex);
    SetPrintColors(settings.colors);
    DoResync();
    return kDialogConfirmed;
}

uint32_t ZRCairoPrinter::DoPageSetup(bool)
{
    ZRDesktopPrintSettings settings;
    try {
        settings = DialogSettings(*this, m_name);
    } catch (const std::bad_alloc&) {
        return kDialogUnavailable;
    }
    const uint32_t result =
        DialogResult(ZRDesktopRunPageSetupDialog(std::string(), ZRStandardDialogsOwner(), &settings));
    if (result != kDialogConfirmed)
        return result;
    SetPrintPaperSize(settings.paperWidth, settings.paperHeight);
    SetPrintPaperOrientation(settings.orientation);
    DoResync();
    return kDialogConfirmed;
}
