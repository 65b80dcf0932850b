// The toolkit's print and page-setup dialogs over the caller's printer settings. A file printed to
// is the toolkit's own printer for files, which it names in the user's language; the paper is one
// of the toolkit's named papers when its size is one of theirs, so that the dialog shows its name.
#include "desktop/print_dialogs.h"

#include <algorithm>
#include <new>

#include "gtk_runtime.h"

namespace {

// The position in this table is the orientation number the caller's settings hold: 0 portrait, 1
// reverse portrait, 2 landscape, 3 reverse landscape. Both directions go through it, so a change
// in the order changes what stored settings mean.
constexpr GtkPageOrientation kOrientations[] = {GTK_PAGE_ORIENTATION_PORTRAIT, GTK_PAGE_ORIENTATION_REVERSE_PORTRAIT,
                                                GTK_PAGE_ORIENTATION_LANDSCAPE, GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE};

// The sides of a duplex setting: none, short edge, long edge. The toolkit's horizontal duplex
// turns the sheet about its long edge.
constexpr GtkPrintDuplex kDuplexes[] = {GTK_PRINT_DUPLEX_SIMPLEX, GTK_PRINT_DUPLEX_VERTICAL,
                                        GTK_PRINT_DUPLEX_HORIZONTAL};

// The string belongs to the message catalogue, or is the literal itself when there is no
// translation, so callers must not free it. The lookup names the toolkit's own domain because the
// result has to equal the name its file printer bears in the dialog.
const char* FilePrinterName()
{
    return ZRgtk.g_dgettext("gtk30", "Print to File");
}

// Rounds to the nearest whole point, with zero and below giving 0. A4 measures about 595.28 by
// 841.89 points and becomes 595 by 842.
uint32_t Points(double value)
{
    return value <= 0 ? 0 : uint32_t(value + 0.5);
}

// True when the two differ by less than one point. The stored sizes are whole points, so an exact
// comparison would miss papers defined in millimetres: 595.28 against a stored 595 has to match.
bool Near(double a, double b)
{
    return a > b - 1 && a < b + 1;
}

// A page setup of the settings' paper and orientation; the caller unrefs it.
GtkPageSetup* PageSetupOf(const ZRDesktopPrintSettings& settings)
{
    GtkPageSetup* setup = ZRgtk.gtk_page_setup_new();
    const double width = settings.paperWidth, height = settings.paperHeight;
    GtkPaperSize* paper = nullptr;
    // The list and every paper in it belong to this function. The loop therefore runs to the end
    // even after a match, freeing each entry, and keeps a copy of the first match alone.
    GList* papers = ZRgtk.gtk_paper_size_get_paper_sizes(FALSE);
    for (GList* item = papers; item != nullptr; item = item->next) {
        auto* named = static_cast<GtkPaperSize*>(item->data);
        if (paper == nullptr && Near(ZRgtk.gtk_paper_size_get_width(named, GTK_UNIT_POINTS), width) &&
            Near(ZRgtk.gtk_paper_size_get_height(named, GTK_UNIT_POINTS), height))
            paper = ZRgtk.gtk_paper_size_copy(named);
        ZRgtk.gtk_paper_size_free(named);
    }
    ZRgtk.g_list_free(papers);
    // A size that fits no named paper becomes a custom one. If either side is 0 no paper is set at
    // all, and the new page setup keeps its default paper.
    if (paper == nullptr && width > 0 && height > 0)
        paper = ZRgtk.gtk_paper_size_new_custom("custom", "Custom", width, height, GTK_UNIT_POINTS);
    if (paper != nullptr) {
        // The page setup takes its own copy, so ours is freed straight after.
        ZRgtk.gtk_page_setup_set_paper_size(setup, paper);
        ZRgtk.gtk_paper_size_free(paper);
    }
    // The mask keeps the index inside the four entries whatever number the settings hold; 5, for
    // example, reads entry 1.
    ZRgtk.gtk_page_setup_set_orientation(setup, kOrientations[settings.orientation & 3]);
    return setup;
}

// Writes only the paper size and the orientation, the two things PageSetupOf reads, and leaves the
// other settings alone. The paper belongs to the page setup and is not freed here.
void TakePageSetup(GtkPageSetup* setup, ZRDesktopPrintSettings* settings)
{
    // The paper's own size: the page setup's would be turned with the orientation.
    GtkPaperSize* paper = ZRgtk.gtk_page_setup_get_paper_size(setup);
    settings->paperWidth = Points(ZRgtk.gtk_paper_size_get_width(paper, GTK_UNIT_POINTS));
    settings->paperHeight = Points(ZRgtk.gtk_paper_size_get_height(paper, GTK_UNIT_POINTS));
    const GtkPageOrientation orientation = ZRgtk.gtk_page_setup_get_orientation(setup);
    // Turns the toolkit's value back into its table position; a value outside the table would
    // leave the old orientation standing.
    for (uint32_t index = 0; index < 4; index++)
        if (kOrientations[index] == orientation)
            settings->orientation = index;
}

// The toolkit's settings of ours; the caller unrefs them.
GtkPrintSettings* PrintSettingsOf(const ZRDesktopPrintSettings& settings)
{
    GtkPrintSettings* print = ZRgtk.gtk_print_settings_new();
    const std::string printer = settings.toFile ? FilePrinterName() : settings.printer;
    // With no name set, the choice of printer is left to the dialog.
    if (!printer.empty())
        ZRgtk.gtk_print_settings_set_printer(print, printer.c_str());
    if (settings.toFile && !settings.outputPath.empty()) {
        // The conversion gives null for a path it can't express as a URI, such as a relative one.
        // The output location is then left unset, while the format below is still chosen.
        if (gchar* uri = ZRgtk.g_filename_to_uri(settings.outputPath.c_str(), nullptr, nullptr)) {
            ZRgtk.gtk_print_settings_set(print, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
            ZRgtk.g_free(uri);
        }
        // The format follows what stands after the last dot: "report.final.ps" gives "ps", while a
        // path with no dot gives an empty extension and so PDF.
        const size_t dot = settings.outputPath.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : settings.outputPath.substr(dot + 1);
        const bool postScript = extension == "ps" || extension == "PS" || extension == "eps" || extension == "EPS";
        ZRgtk.gtk_print_settings_set(print, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, postScript ? "ps" : "pdf");
    }
    // A count of 0 is raised to 1, since a print job needs at least one copy.
    ZRgtk.gtk_print_settings_set_n_copies(print, gint(std::max<uint32_t>(settings.copies, 1)));
    ZRgtk.gtk_print_settings_set_collate(print, settings.collate);
    // Values above 2 are held to the last entry, long edge, so the index can't leave the table.
    ZRgtk.gtk_print_settings_set_duplex(print, kDuplexes[std::min<uint32_t>(settings.duplex, 2)]);
    ZRgtk.gtk_print_settings_set_use_color(print, settings.colors);
    ZRgtk.gtk_print_settings_set_orientation(print, kOrientations[settings.orientation & 3]);
    // rangeCount is a count and a code at once: above 0 it counts the page ranges, 0 means all
    // pages, -1 the current page and -2 the selection. TakePrintSettings writes the same codes
    // back.
    if (settings.rangeCount > 0) {
        std::vector<GtkPageRange> ranges;
        // The ranges lie flat as first and last pages counted from 1, and the toolkit counts from
        // 0, so 3 and 5 become 2 and 4. The second condition stops before a pair that isn't
        // complete: a count of 3 over four numbers yields two ranges.
        for (int32_t index = 0; index < settings.rangeCount && size_t(2 * index + 1) < settings.ranges.size(); index++)
            ranges.push_back(GtkPageRange{settings.ranges[2 * index] - 1, settings.ranges[2 * index + 1] - 1});
        ZRgtk.gtk_print_settings_set_page_ranges(print, ranges.data(), gint(ranges.size()));
        ZRgtk.gtk_print_settings_set_print_pages(print, GTK_PRINT_PAGES_RANGES);
    } else {
        ZRgtk.gtk_print_settings_set_print_pages(print, settings.rangeCount == -1   ? GTK_PRINT_PAGES_CURRENT
                                                        : settings.rangeCount == -2 ? GTK_PRINT_PAGES_SELECTION
                                                                                    : GTK_PRINT_PAGES_ALL);
    }
    return print;
}

// The reverse of PrintSettingsOf, except that it takes neither printer nor orientation. toFile
// must already hold the new choice when this is called, because it decides whether the output path
// is read.
void TakePrintSettings(GtkPrintSettings* print, ZRDesktopPrintSettings* settings)
{
    settings->copies = uint32_t(std::max(ZRgtk.gtk_print_settings_get_n_copies(print), 1));
    settings->collate = ZRgtk.gtk_print_settings_get_collate(print) != FALSE;
    const GtkPrintDuplex duplex = ZRgtk.gtk_print_settings_get_duplex(print);
    for (uint32_t index = 0; index < 3; index++)
        if (kDuplexes[index] == duplex)
            settings->duplex = index;
    settings->colors = ZRgtk.gtk_print_settings_get_use_color(print) != FALSE;
    // The old ranges go first, so that a choice other than ranges leaves the list empty to match
    // its code.
    settings->ranges.clear();
    switch (ZRgtk.gtk_print_settings_get_print_pages(print)) {
    case GTK_PRINT_PAGES_CURRENT:
        settings->rangeCount = -1;
        break;
    case GTK_PRINT_PAGES_SELECTION:
        settings->rangeCount = -2;
        break;
    case GTK_PRINT_PAGES_RANGES: {
        gint count = 0;
        // The array is allocated for the caller, hence the g_free after the loop.
        GtkPageRange* ranges = ZRgtk.gtk_print_settings_get_page_ranges(print, &count);
        for (gint index = 0; index < count; index++) {
            // The toolkit counts pages from 0, and leaves the end of an open range at -1.
            const int32_t first = ranges[index].start + 1;
            // An end before the start is taken as the single first page: start 4 with end -1 gives
            // 5 and 5, while start 2 with end 4 gives 3 and 5.
            const int32_t last = ranges[index].end < ranges[index].start ? first : ranges[index].end + 1;
            settings->ranges.push_back(first);
            settings->ranges.push_back(last);
        }
        ZRgtk.g_free(ranges);
        // Two numbers were stored for each range, so half the length is the count.
        settings->rangeCount = int32_t(settings->ranges.size() / 2);
        break;
    }
    default:
        settings->rangeCount = 0;
        break;
    }
    // For a real printer the earlier output path stays as it was.
    if (!settings->toFile)
        return;
    // Cleared first, so that a missing URI, or one that is no local file, leaves an empty path and
    // not the previous one.
    settings->outputPath.clear();
    if (const gchar* uri = ZRgtk.gtk_print_settings_get(print, GTK_PRINT_SETTINGS_OUTPUT_URI)) {
        if (gchar* path = ZRgtk.g_filename_from_uri(uri, nullptr, nullptr)) {
            settings->outputPath = path;
            ZRgtk.g_free(path);
        }
    }
}

}  // namespace

// Fills the dialog from the settings, runs it, and lets the response handler write the user's
// choices back into the same settings. They stay untouched on cancel; after a failure for want of
// memory they may be partly replaced.
ZRDesktopOutcome ZRDesktopRunPrintDialog(const std::string& title, unsigned long owner,
                                         ZRDesktopPrintSettings* settings)
{
    if (!ZRDesktopStart())
        return ZRDesktopOutcome::kUnavailable;
    try {
        GtkWidget* dialog = ZRgtk.gtk_print_unix_dialog_new(title.empty() ? "Print" : title.c_str(), nullptr);
        auto* print = reinterpret_cast<GtkPrintUnixDialog*>(dialog);
        // The engine writes PDF or PostScript itself, and makes the copies a file needs.
        ZRgtk.gtk_print_unix_dialog_set_manual_capabilities(
            print, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_GENERATE_PS |
                                        GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE));
        // Puts paper and orientation into this dialog, which is why the handler can read a page
        // setup from it.
        ZRgtk.gtk_print_unix_dialog_set_embed_page_setup(print, TRUE);
        // A page number of 0 or more makes the "current page" choice available. The number itself
        // isn't used for the answer, which is just the code -1.
        ZRgtk.gtk_print_unix_dialog_set_current_page(print, 0);
        // Both calls are needed: one shows the selection choice, the other makes it selectable.
        ZRgtk.gtk_print_unix_dialog_set_support_selection(print, TRUE);
        ZRgtk.gtk_print_unix_dialog_set_has_selection(print, TRUE);
        GtkPrintSettings* given = PrintSettingsOf(*settings);
        GtkPageSetup* setup = PageSetupOf(*settings);
        ZRgtk.gtk_print_unix_dialog_set_settings(print, given);
        ZRgtk.gtk_print_unix_dialog_set_page_setup(print, setup);
        // The dialog holds on to what it needs, so the references made here are dropped at once.
        ZRgtk.g_object_unref(given);
        ZRgtk.g_object_unref(setup);

        // Carries the result out of the signal handler, which is a plain C callback and gets this
        // struct by address. It lives on the stack and so must outlast the run of the dialog.
        struct Answer {
            ZRDesktopPrintSettings* settings;
            bool confirmed = false;
            bool failed = false;
        } answer{settings};
        auto read = [](GtkDialog* source, gint response, gpointer data) {
            auto* into = static_cast<Answer*>(data);
            if (response != GTK_RESPONSE_OK)
                return;
            auto* dialog = reinterpret_cast<GtkPrintUnixDialog*>(source);
            GtkPrinter* printer = ZRgtk.gtk_print_unix_dialog_get_selected_printer(dialog);
            // OK with no printer selected counts as cancelled, because confirmed stays false.
            if (printer == nullptr)
                return;
            // The toolkit's C code calls this handler, and an exception must not unwind through
            // it. Running out of memory is therefore caught here and handed on as a flag.
            try {
                // Set before TakePrintSettings, which reads it to decide about the output path. A
                // virtual printer is one that prints to a file, and its name is dropped since
                // FilePrinterName supplies it next time.
                into->settings->toFile = ZRgtk.gtk_printer_is_virtual(printer) != FALSE;
                into->settings->printer = into->settings->toFile ? std::string() : ZRgtk.gtk_printer_get_name(printer);
                // This call hands over a reference that has to be released, whereas the page setup
                // read below stays the dialog's own.
                GtkPrintSettings* chosen = ZRgtk.gtk_print_unix_dialog_get_settings(dialog);
                TakePrintSettings(chosen, into->settings);
                ZRgtk.g_object_unref(chosen);
                TakePageSetup(ZRgtk.gtk_print_unix_dialog_get_page_setup(dialog), into->settings);
                // Set last, so that a failure in any step above can't be reported as confirmed.
                into->confirmed = true;
            } catch (const std::bad_alloc&) {
                into->failed = true;
            }
        };
        ZRgtk.g_signal_connect_data(dialog, "response", G_CALLBACK(+read), &answer, nullptr, GConnectFlags(0));
        ZRGtkRunDialog(dialog, owner);
        // Tested before confirmed, since a failed read would otherwise look like the user
        // cancelling.
        if (answer.failed)
            return ZRDesktopOutcome::kUnavailable;
        return answer.confirmed ? ZRDesktopOutcome::kConfirmed : ZRDesktopOutcome::kCancelled;
    } catch (const std::bad_alloc&) {
        return ZRDesktopOutcome::kUnavailable;
    }
}

// Works like the print dialog but takes back only paper size and orientation; printer, copies and
// ranges in the settings are passed in and not changed.
ZRDesktopOutcome ZRDesktopRunPageSetupDialog(const std::string& title, unsigned long owner,
                                             ZRDesktopPrintSettings* settings)
{
    if (!ZRDesktopStart())
        return ZRDesktopOutcome::kUnavailable;
    try {
        GtkWidget* dialog = ZRgtk.gtk_page_setup_unix_dialog_new(title.empty() ? "Page Setup" : title.c_str(), nullptr);
        auto* pageSetup = reinterpret_cast<GtkPageSetupUnixDialog*>(dialog);
        GtkPrintSettings* given = PrintSettingsOf(*settings);
        GtkPageSetup* setup = PageSetupOf(*settings);
        ZRgtk.gtk_page_setup_unix_dialog_set_print_settings(pageSetup, given);
        ZRgtk.gtk_page_setup_unix_dialog_set_page_setup(pageSetup, setup);
        ZRgtk.g_object_unref(given);
        ZRgtk.g_object_unref(setup);
        // Return confirms what the dialog shows, as its default button does.
        auto* box = reinterpret_cast<GtkDialog*>(dialog);
        ZRgtk.gtk_dialog_set_default_response(box, GTK_RESPONSE_OK);
        // The lookup gives null if the dialog has no such button, and the focus then stays where
        // the toolkit puts it.
        if (GtkWidget* confirm = ZRgtk.gtk_dialog_get_widget_for_response(box, GTK_RESPONSE_OK))
            ZRgtk.gtk_widget_grab_focus(confirm);

        struct Answer {
            ZRDesktopPrintSettings* settings;
            bool confirmed = false;
        } answer{settings};
        // No try block is needed here as in the print dialog's handler: TakePageSetup stores
        // numbers and allocates no strings.
        auto read = [](GtkDialog* source, gint response, gpointer data) {
            auto* into = static_cast<Answer*>(data);
            if (response != GTK_RESPONSE_OK)
                return;
            TakePageSetup(
                ZRgtk.gtk_page_setup_unix_dialog_get_page_setup(reinterpret_cast<GtkPageSetupUnixDialog*>(source)),
                into->settings);
            into->confirmed = true;
        };
        ZRgtk.g_signal_connect_data(dialog, "response", G_CALLBACK(+read), &answer, nullptr, GConnectFlags(0));
        ZRGtkRunDialog(dialog, owner);
        return answer.confirmed ? ZRDesktopOutcome::kConfirmed : ZRDesktopOutcome::kCancelled;
    } catch (const std::bad_alloc&) {
        return ZRDesktopOutcome::kUnavailable;
    }
}
