// The system's standard dialogs for the script commands that ask for files, a folder or a colour:
// the desktop services' dialogs (desktop/), shown where the screen has them. The dialogs belong to
// the default stack's window; the mouse release that ends one never reaches a stack as a click.
// The choosing commands ask ZRStandardDialogsReady first and run their dialog stacks where it is
// false. Engine thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/types.h"

struct ZRColor;
struct ZRDesktopFileFilter;

// Screen features (ZRUIContext::HasFeature) of the system dialogs.
constexpr uint32_t kZRFeatureFileDialogs = 1;
constexpr uint32_t kZRFeatureColorDialog = 2;
constexpr uint32_t kZRFeaturePrintDialogs = 3;

// Flags of the file dialogs. The callers give the sheet and multiple bits; the operations add the
// others. A sheet is shown as any dialog is.
constexpr uint32_t kZRFileDialogSheet = 1u << 0;
constexpr uint32_t kZRFileDialogMultiple = 1u << 1;
constexpr uint32_t kZRFileDialogWithTypes = 1u << 2;
constexpr uint32_t kZRFileDialogSave = 1u << 3;
constexpr uint32_t kZRFileDialogFolder = 1u << 4;

// Whether the screen has the feature's system dialogs and the desktop services start; once they
// fail to start, false for the rest of the run.
bool ZRStandardDialogsReady(uint32_t feature);
// The X window a system dialog belongs to: the default stack's while it is open, else 0.
unsigned long ZRStandardDialogsOwner();
// After a system dialog: waits for the mouse button that ended it to be released, drops the
// presses and releases queued meanwhile, and reads the modifier keys afresh.
void ZRStandardDialogsFlushMouse();

// The file and folder dialogs. Each sets *paths to the chosen paths, one a line, and *result to
// the result text: null after a choice (the chosen type's label with types), "Cancel" and no
// paths when the user cancelled or no dialog could be shown. The prompt is not shown. Both are
// references for the caller; false, with out-of-memory pending and nothing set, when memory ran
// out.
bool ZRShowOpenFileDialog(ZRStringRef prompt, ZRStringRef title, ZRStringRef types, ZRStringRef initial, uint32_t flags,
                          ZRStringRef* paths, ZRStringRef* result);
bool ZRShowSaveFileDialog(ZRStringRef prompt, ZRStringRef title, ZRStringRef types, ZRStringRef initial, uint32_t flags,
                          ZRStringRef* paths, ZRStringRef* result);
bool ZRShowOpenFileDialogWithTypes(ZRStringRef prompt, ZRStringRef title, const ZRStringRef* types, uint32_t count,
                                   ZRStringRef initial, uint32_t flags, ZRStringRef* paths, ZRStringRef* result);
bool ZRShowSaveFileDialogWithTypes(ZRStringRef prompt, ZRStringRef title, const ZRStringRef* types, uint32_t count,
                                   ZRStringRef initial, uint32_t flags, ZRStringRef* paths, ZRStringRef* result);
bool ZRShowFolderDialog(ZRStringRef prompt, ZRStringRef title, ZRStringRef initial, uint32_t flags, ZRStringRef* paths,
                        ZRStringRef* result);

// The colour dialog, starting at initial (each channel's high byte), offering the custom colours
// and keeping the ones made in it. *chosen says whether the user picked a colour, *color the
// colour with each 8-bit channel widened (c x 257).
void ZRShowColorDialog(ZRStringRef title, const ZRColor& initial, bool* chosen, ZRColor* color);
// The 16 custom colours, each channel as its 8-bit value; all black at the start of the run.
void ZRGetColorDialogColors(ZRColor (&colors)[16]);
// Each custom colour becomes the high bytes of the given channels.
void ZRSetColorDialogColors(const ZRColor (&colors)[16]);

// The file types of a type string: none or empty gives "All Files (*.*)" with "*.*"; a text
// without line feeds or commas is one type whose label and patterns are the text; otherwise the
// text splits at line feeds and commas into labels and pattern lists in turn. Pattern lists split
// at ";". The texts are UTF-8.
bool ZRFileDialogFiltersFromTypeString(ZRStringRef types, std::vector<ZRDesktopFileFilter>* filters);
// The file types of a type list, each entry "label|ext,ext|...": the label with "*.ext" for each
// extension, or "*.*" when the extensions are empty or missing; an entry that is empty or one
// empty field gives nothing. No type at all gives "All Files" with "*.*".
bool ZRFileDialogFiltersFromTypeList(const ZRStringRef* types, uint32_t count,
                                     std::vector<ZRDesktopFileFilter>* filters);
// The folder a dialog starts in and the file name it proposes, from its initial path: normalised;
// an existing folder is the folder; otherwise the part before the last "/" when it is an existing
// folder, and for a save dialog the part after it (the whole path without a "/") as the name.
// The folder is absolute; each is empty when there is none.
bool ZRFileDialogSplitInitialPath(ZRStringRef initial, bool save, std::string* folder, std::string* fileName);
