// The desktop's standard dialogs: choosing files to open, a file to save, folders, and a colour.
// Each runs modally, transient for the host's window that asked and centred on it, until the user
// answers; the host's own timers wait meanwhile.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/desktop.h"

enum class ZRDesktopFileChooserKind : uint8_t { kOpen, kSave, kFolder };

// A file type the user may pick: its label and its patterns ("*.txt"). Patterns match without
// regard to case, and "*.*" matches every file.
struct ZRDesktopFileFilter {
    std::string label;
    std::vector<std::string> patterns;
};

struct ZRDesktopFileChooserRequest {
    ZRDesktopFileChooserKind kind = ZRDesktopFileChooserKind::kOpen;
    bool multiple = false;
    std::string title;  // UTF-8; empty gives the dialog's own word
    std::vector<ZRDesktopFileFilter> filters;
    std::string folder;       // the file system's bytes of the folder shown first; empty: the toolkit's
    std::string fileName;     // UTF-8, the name a save dialog proposes
    unsigned long owner = 0;  // the X window the dialog belongs to; 0 for none
};

// Confirmed: paths holds the chosen paths (the file system's bytes, in the order chosen) and
// filterNumber the 1-based number of the filter shown when the user chose (0 without filters).
// A save dialog asks before a file is replaced.
ZRDesktopOutcome ZRDesktopRunFileChooser(const ZRDesktopFileChooserRequest& request, std::vector<std::string>* paths,
                                         uint32_t* filterNumber);

struct ZRDesktopColor {
    uint8_t red, green, blue;

    friend bool operator==(const ZRDesktopColor&, const ZRDesktopColor&) = default;
};

// The colour dialog, starting at initial, offering a palette of basic colours and the 16 custom
// colours. Confirmed: *chosen is the colour picked; a colour made in the dialog, not among those
// offered, becomes the first custom colour (the others move one along, the last drops out), so
// that it is offered again next time.
ZRDesktopOutcome ZRDesktopRunColorChooser(const std::string& title, unsigned long owner, ZRDesktopColor initial,
                                          std::array<ZRDesktopColor, 16>* custom, ZRDesktopColor* chosen);
