// The file chooser and the colour chooser of the toolkit, as the standard dialogs. Patterns come
// from systems whose file names match without regard to case, so each letter of a pattern
// matches either case, and "*.*" means every file, not only names with a dot.
#include "desktop/standard_dialogs.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "gtk_runtime.h"

namespace {

// Builds a glob in which each ASCII letter becomes a class of its two cases: "*.Tx1" gives
// "*.[tT][xX]1". Bytes of other letters pass through as they are and match exactly.
std::string CaselessPattern(const std::string& pattern)
{
    if (pattern == "*.*")
        return "*";
    std::string glob;
    for (char c : pattern) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            glob += '[';
            // The two cases of an ASCII letter differ in bit 0x20 alone: setting it turns 'T'
            // (0x54) into 't' (0x74), clearing it does the reverse. This holds for letters only,
            // hence the range test above.
            glob += char(c | 0x20);
            glob += char(c & ~0x20);
            glob += ']';
        } else if (c == '[') {
            // A bracket of the pattern is a name byte, not the start of a class.
            glob += "[[]";
        } else {
            // The wildcards * and ? come through here unchanged and keep their meaning.
            glob += c;
        }
    }
    return glob;
}

// What differs between the kinds of chooser. The pointers refer to string literals, so the struct
// can be copied and kept freely. The underscore in accept marks the button's mnemonic letter.
struct FileChooserWords {
    GtkFileChooserAction action;
    const char* title;
    const char* accept;
};

FileChooserWords WordsOf(ZRDesktopFileChooserKind kind)
{
    switch (kind) {
    case ZRDesktopFileChooserKind::kSave:
        return {GTK_FILE_CHOOSER_ACTION_SAVE, "Save", "_Save"};
    case ZRDesktopFileChooserKind::kFolder:
        return {GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Select Folder", "_Select"};
    // Leaves the switch for the return below, which thus also serves a kind outside the
    // enumeration.
    case ZRDesktopFileChooserKind::kOpen:
        break;
    }
    return {GTK_FILE_CHOOSER_ACTION_OPEN, "Open", "_Open"};
}

// Maps 0 to 255 onto 0.0 to 1.0, fully opaque. Channel undoes it exactly, which the comparison
// with the offered colours relies on.
GdkRGBA RGBAOf(ZRDesktopColor color)
{
    return GdkRGBA{color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0};
}

// The clamp comes before the rounding because a value slightly above 1 could round to 256, which a
// byte would wrap to 0. A value of 0.5 gives 127.5 and rounds to 128.
uint8_t Channel(double value)
{
    return uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// The basic colours: nine hues in columns from light to dark, then nine greys from white to black.
constexpr int kHues = 9;
constexpr int kShades = 5;
constexpr int kGreys = 9;
// 9 times 5 hues and 9 greys make 54. One array holds them all, with the greys starting at index
// 45.
constexpr size_t kBasicColors = kHues * kShades + kGreys;

// Turns hue in degrees, from 0 to below 360, and saturation and lightness from 0 to 1 into bytes.
// For 40, 0.75 and 0.85, chroma is 0.225, the middle channel 0.15 and the base 0.7375, which gives
// 245, 226 and 188.
ZRDesktopColor FromHSL(double hue, double saturation, double lightness)
{
    const double chroma = (1 - std::fabs(2 * lightness - 1)) * saturation;
    const double sector = hue / 60;
    const double second = chroma * (1 - std::fabs(std::fmod(sector, 2) - 1));
    double r = 0, g = 0, b = 0;
    // Each sixth of the colour circle has its own largest and middle channel; the third stays 0.
    // Hue 320 gives sector 5.33 and lands in the default case.
    switch (int(sector)) {
    case 0:
        r = chroma, g = second;
        break;
    case 1:
        r = second, g = chroma;
        break;
    case 2:
        g = chroma, b = second;
        break;
    case 3:
        g = second, b = chroma;
        break;
    case 4:
        r = second, b = chroma;
        break;
    default:
        r = chroma, b = second;
        break;
    }
    // The amount added to all three channels, equal to the smallest of them, so that the largest
    // and smallest lie evenly around the lightness.
    const double base = lightness - chroma / 2;
    return ZRDesktopColor{Channel(r + base), Channel(g + base), Channel(b + base)};
}

std::array<ZRDesktopColor, kBasicColors> BasicColors()
{
    std::array<ZRDesktopColor, kBasicColors> colors{};
    // The shades of one hue lie next to each other, as the palette call expects for its columns.
    // Hues step by 40 degrees, and lightness runs 0.85, 0.70, 0.55, 0.40, 0.25.
    for (int hue = 0; hue < kHues; hue++)
        for (int shade = 0; shade < kShades; shade++)
            colors[hue * kShades + shade] = FromHSL(hue * 360.0 / kHues, 0.75, 0.85 - shade * 0.15);
    for (int grey = 0; grey < kGreys; grey++) {
        // Dividing by 8, as a double, puts exact white at index 0 and exact black at index 8;
        // index 4 gives 128.
        const uint8_t level = Channel(1 - grey / double(kGreys - 1));
        colors[kHues * kShades + grey] = ZRDesktopColor{level, level, level};
    }
    return colors;
}

}  // namespace

// On confirmation paths holds the chosen files and filterNumber the filter in use, counted from 1,
// or 0 for none. filterNumber is written in that case alone.
ZRDesktopOutcome ZRDesktopRunFileChooser(const ZRDesktopFileChooserRequest& request, std::vector<std::string>* paths,
                                         uint32_t* filterNumber)
{
    if (!ZRDesktopStart())
        return ZRDesktopOutcome::kUnavailable;
    try {
        const FileChooserWords words = WordsOf(request.kind);
        const std::string title = request.title.empty() ? words.title : request.title;
        // The null after the action ends the list of buttons at once; they are added one by one
        // below.
        GtkWidget* dialog = ZRgtk.gtk_file_chooser_dialog_new(title.c_str(), nullptr, words.action, nullptr, nullptr);
        auto* chooser = reinterpret_cast<GtkFileChooser*>(dialog);
        auto* box = reinterpret_cast<GtkDialog*>(dialog);
        ZRgtk.gtk_dialog_add_button(box, "_Cancel", GTK_RESPONSE_CANCEL);
        ZRgtk.gtk_dialog_add_button(box, words.accept, GTK_RESPONSE_ACCEPT);
        ZRgtk.gtk_dialog_set_default_response(box, GTK_RESPONSE_ACCEPT);
        // Limits the choice to files with a local path, since the answer is read as file names and
        // not as URIs.
        ZRgtk.gtk_file_chooser_set_local_only(chooser, TRUE);
        // Saving names a single file, and the toolkit does not allow multiple selection in that
        // mode, so the request's flag is ignored there.
        ZRgtk.gtk_file_chooser_set_select_multiple(chooser,
                                                   request.multiple && request.kind != ZRDesktopFileChooserKind::kSave);
        ZRgtk.gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.kind == ZRDesktopFileChooserKind::kSave);
        // Keeps the filters in the order of the request so that the chosen one can be turned into
        // a number. The chooser owns them; these pointers are good only while the dialog exists.
        std::vector<GtkFileFilter*> filters;
        // A folder chooser gets no filters, so its filter number comes out as 0.
        if (request.kind != ZRDesktopFileChooserKind::kFolder) {
            for (const ZRDesktopFileFilter& entry : request.filters) {
                GtkFileFilter* filter = ZRgtk.gtk_file_filter_new();
                ZRgtk.gtk_file_filter_set_name(filter, entry.label.c_str());
                for (const std::string& pattern : entry.patterns)
                    ZRgtk.gtk_file_filter_add_pattern(filter, CaselessPattern(pattern).c_str());
                ZRgtk.gtk_file_chooser_add_filter(chooser, filter);
                filters.push_back(filter);
            }
        }
        if (!request.folder.empty())
            ZRgtk.gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
        // A suggested name applies to saving only; the toolkit's call sets the text of the name
        // field, which the opening modes don't have.
        if (request.kind == ZRDesktopFileChooserKind::kSave && !request.fileName.empty())
            ZRgtk.gtk_file_chooser_set_current_name(chooser, request.fileName.c_str());

        // The answers are read once the dialog answered, before ZRGtkRunDialog destroys it.
        struct Answer {
            std::vector<std::string>* paths;
            uint32_t number = 0;
            const std::vector<GtkFileFilter*>* filters;
            bool failed = false;
        } answer{paths, 0, &filters};
        auto read = [](GtkDialog* source, gint response, gpointer data) {
            auto* into = static_cast<Answer*>(data);
            if (response != GTK_RESPONSE_ACCEPT)
                return;
            auto* files = reinterpret_cast<GtkFileChooser*>(source);
            // The list and each name in it are handed to the caller to free.
            GSList* names = ZRgtk.gtk_file_chooser_get_filenames(files);
            // Catching here keeps the exception out of the toolkit's C code and lets the names
            // below be freed on failure too.
            try {
                into->paths->clear();
                for (GSList* item = names; item != nullptr; item = item->next)
                    into->paths->emplace_back(static_cast<const char*>(item->data));
            } catch (const std::bad_alloc&) {
                into->failed = true;
            }
            for (GSList* item = names; item != nullptr; item = item->next)
                ZRgtk.g_free(item->data);
            ZRgtk.g_slist_free(names);
            // Filters are matched by pointer, not by label, so two with the same label stay
            // distinct. The second of the request gives 2; with no match the number is 0.
            const auto found =
                std::find(into->filters->begin(), into->filters->end(), ZRgtk.gtk_file_chooser_get_filter(files));
            into->number = found != into->filters->end() ? uint32_t(found - into->filters->begin() + 1) : 0;
        };
        ZRgtk.g_signal_connect_data(dialog, "response", G_CALLBACK(+read), &answer, nullptr, GConnectFlags(0));
        const gint response = ZRGtkRunDialog(dialog, request.owner);
        if (answer.failed)
            return ZRDesktopOutcome::kUnavailable;
        // An accepted dialog that yielded no file names counts as cancelled, so a confirmed
        // outcome comes with at least one path.
        if (response != GTK_RESPONSE_ACCEPT || paths->empty())
            return ZRDesktopOutcome::kCancelled;
        *filterNumber = answer.number;
        return ZRDesktopOutcome::kConfirmed;
    } catch (const std::bad_alloc&) {
        return ZRDesktopOutcome::kUnavailable;
    }
}

// custom is read for the palette and may be changed: a confirmed colour that wasn't on offer is
// put at its front. chosen is written on confirmation only.
ZRDesktopOutcome ZRDesktopRunColorChooser(const std::string& title, unsigned long owner, ZRDesktopColor initial,
                                          std::array<ZRDesktopColor, 16>* custom, ZRDesktopColor* chosen)
{
    if (!ZRDesktopStart())
        return ZRDesktopOutcome::kUnavailable;
    GtkWidget* dialog = ZRgtk.gtk_color_chooser_dialog_new(title.empty() ? "Color" : title.c_str(), nullptr);
    auto* chooser = reinterpret_cast<GtkColorChooser*>(dialog);
    ZRgtk.gtk_color_chooser_set_use_alpha(chooser, FALSE);
    // Giving palettes takes the toolkit's own away: the basic colours stand in for it, and the
    // custom colours follow as a palette of their own.
    const auto basic = BasicColors();
    GdkRGBA basicRGBA[kBasicColors], customRGBA[16];
    for (size_t i = 0; i < kBasicColors; i++)
        basicRGBA[i] = RGBAOf(basic[i]);
    for (size_t i = 0; i < custom->size(); i++)
        customRGBA[i] = RGBAOf((*custom)[i]);
    // Vertical with five to a line makes each hue a column. The greys follow as one row of nine,
    // taken from index 45 on, and the custom colours as two rows of eight.
    ZRgtk.gtk_color_chooser_add_palette(chooser, GTK_ORIENTATION_VERTICAL, kShades, kHues * kShades, basicRGBA);
    ZRgtk.gtk_color_chooser_add_palette(chooser, GTK_ORIENTATION_HORIZONTAL, kGreys, kGreys,
                                        basicRGBA + kHues * kShades);
    ZRgtk.gtk_color_chooser_add_palette(chooser, GTK_ORIENTATION_HORIZONTAL, 8, 16, customRGBA);
    const GdkRGBA start = RGBAOf(initial);
    ZRgtk.gtk_color_chooser_set_rgba(chooser, &start);
    // Return takes the colour shown, as the dialog's default button does.
    auto* box = reinterpret_cast<GtkDialog*>(dialog);
    ZRgtk.gtk_dialog_set_default_response(box, GTK_RESPONSE_OK);
    if (GtkWidget* confirm = ZRgtk.gtk_dialog_get_widget_for_response(box, GTK_RESPONSE_OK))
        ZRgtk.gtk_widget_grab_focus(confirm);

    // Has no failure flag, unlike the file chooser's, because the handler copies a plain colour
    // and allocates nothing.
    struct Answer {
        bool confirmed = false;
        GdkRGBA color{};
    } answer;
    auto read = [](GtkDialog* source, gint response, gpointer data) {
        auto* into = static_cast<Answer*>(data);
        if (response != GTK_RESPONSE_OK)
            return;
        into->confirmed = true;
        ZRgtk.gtk_color_chooser_get_rgba(reinterpret_cast<GtkColorChooser*>(source), &into->color);
    };
    ZRgtk.g_signal_connect_data(dialog, "response", G_CALLBACK(+read), &answer, nullptr, GConnectFlags(0));
    ZRGtkRunDialog(dialog, owner);
    if (!answer.confirmed)
        return ZRDesktopOutcome::kCancelled;
    *chosen = ZRDesktopColor{Channel(answer.color.red), Channel(answer.color.green), Channel(answer.color.blue)};
    // The comparison is made on bytes after rounding, so a colour picked from a palette equals its
    // entry: 51 became 0.2 and comes back as 51.
    const bool offered = std::find(basic.begin(), basic.end(), *chosen) != basic.end() ||
                         std::find(custom->begin(), custom->end(), *chosen) != custom->end();
    if (!offered) {
        // Moves the first fifteen one place up and drops the sixteenth. Copying from the back
        // matters as the ranges overlap; forwards, the first colour would overwrite all the
        // others.
        std::copy_backward(custom->begin(), custom->end() - 1, custom->end());
        (*custom)[0] = *chosen;
    }
    return ZRDesktopOutcome::kConfirmed;
}
