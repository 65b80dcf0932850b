// The standard dialogs over the desktop services. The filters, the starting folder and name, and
// the answers are made here from the scripts' texts; the desktop only shows the dialog. Paths are
// Linux paths as everywhere in the engine: a backslash of an initial path is a name byte, not a
// separator. The custom colours live here for the whole run.
#include "runtime/standard_dialogs.h"

#include <array>

#include "desktop/desktop.h"
#include "desktop/standard_dialogs.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "foundation/utf8_text.h"
#include "objects/color.h"
#include "objects/default_stack.h"
#include "objects/path.h"
#include "objects/stack.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "system/system.h"

namespace {

std::array<ZRDesktopColor, 16> s_customColors{};

// How often the mouse is looked at while the button that ended a dialog is still down.
constexpr uint64_t kButtonPollMicros = 10000;

// Cuts at each single separator character and keeps empty parts: "a,,b" gives "a", "" and "b".
// Even an empty text gives one empty part, so callers may read the first part unchecked.
std::vector<std::string> Split(const std::string& text, const char* separators)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find_first_of(separators, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Takes "*.txt; *.md;" apart into "*.txt" and "*.md"; the empty part after the last semicolon is
// dropped.
std::vector<std::string> Patterns(const std::string& list)
{
    std::vector<std::string> patterns;
    for (const std::string& part : Split(list, ";")) {
        std::string pattern = Trimmed(part);
        if (!pattern.empty())
            patterns.push_back(std::move(pattern));
    }
    return patterns;
}

// A cancelled dialog is a success with no paths and the word "Cancel" as result; false is left for
// a failure to create that string.
bool SetCancel(ZRStringRef* paths, ZRStringRef* result)
{
    if (!ZRStringCreateWithCString("Cancel", result))
        return false;
    *paths = nullptr;
    return true;
}

// The common body of the file and folder dialogs.
bool ShowFileDialog(ZRStringRef title, std::vector<ZRDesktopFileFilter> filters, ZRStringRef initial, uint32_t flags,
                    ZRStringRef* paths, ZRStringRef* result)
{
    ZRDesktopFileChooserRequest request;
    std::vector<std::string> chosen;
    uint32_t number = 0;
    try {
        // The folder flag wins over the save flag, and with neither the dialog opens files.
        request.kind = (flags & kZRFileDialogFolder) != 0 ? ZRDesktopFileChooserKind::kFolder
                       : (flags & kZRFileDialogSave) != 0 ? ZRDesktopFileChooserKind::kSave
                                                          : ZRDesktopFileChooserKind::kOpen;
        request.multiple = (flags & kZRFileDialogMultiple) != 0;
        request.title = ZRStringToUTF8StdString(title);
        if (request.kind != ZRDesktopFileChooserKind::kFolder)
            request.filters = std::move(filters);
        if (!ZRFileDialogSplitInitialPath(initial, request.kind == ZRDesktopFileChooserKind::kSave, &request.folder,
                                          &request.fileName))
            return false;
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    request.owner = ZRStandardDialogsOwner();
    const ZRDesktopOutcome outcome = ZRDesktopRunFileChooser(request, &chosen, &number);
    // Done before the outcome is looked at, so a cancelled dialog's last click is swallowed too.
    ZRStandardDialogsFlushMouse();
    if (outcome != ZRDesktopOutcome::kConfirmed)
        return SetCancel(paths, result);

    // Both are built aside and handed over at the end, so a failure on the way leaves the caller's
    // variables as they were and frees the partial text.
    ZRAutoRef<ZRStringRef> answer, label;
    if (!ZRStringCreateMutable(0, answer.Out()))
        return false;
    // The chosen paths are joined by newlines with none at the end: two files give "/a/x", a
    // newline and "/a/y".
    for (size_t index = 0; index < chosen.size(); index++) {
        ZRAutoRef<ZRStringRef> path;
        if (!ZRSFilePathCreateFromNativeBytes(chosen[index].data(), chosen[index].size(), path.Out()) ||
            (index != 0 && !ZRStringAppendChar(answer.Get(), u'\n')) || !ZRStringAppend(answer.Get(), path.Get()))
            return false;
    }
    // number counts from 1, so 2 names filters[1]; 0 or a number past the list leaves the label,
    // and so the result, null.
    if ((flags & kZRFileDialogWithTypes) != 0 && number >= 1 && number <= request.filters.size() &&
        !ZRStringCreateWithCString(request.filters[number - 1].label.c_str(), label.Out()))
        return false;
    *paths = answer.Take();
    *result = label.Take();
    return true;
}

bool ShowWithTypeString(ZRStringRef title, ZRStringRef types, ZRStringRef initial, uint32_t flags, ZRStringRef* paths,
                        ZRStringRef* result)
{
    std::vector<ZRDesktopFileFilter> filters;
    return ZRFileDialogFiltersFromTypeString(types, &filters) &&
           ShowFileDialog(title, std::move(filters), initial, flags, paths, result);
}

bool ShowWithTypeList(ZRStringRef title, const ZRStringRef* types, uint32_t count, ZRStringRef initial, uint32_t flags,
                      ZRStringRef* paths, ZRStringRef* result)
{
    std::vector<ZRDesktopFileFilter> filters;
    return ZRFileDialogFiltersFromTypeList(types, count, &filters) &&
           ShowFileDialog(title, std::move(filters), initial, flags | kZRFileDialogWithTypes, paths, result);
}

bool IsFolder(ZRStringRef path)
{
    return !ZRStringIsEmpty(path) && ZRSystemFileExists(path, false);
}

bool NativeBytes(ZRStringRef path, std::string* out)
{
    char* bytes = nullptr;
    if (!ZRSFilePathCopyNativeBytes(path, &bytes))
        return false;
    try {
        *out = bytes;
    } catch (const std::bad_alloc&) {
        ZRMemoryDeallocate(bytes);
        return ZRErrorThrowOutOfMemory();
    }
    ZRMemoryDeallocate(bytes);
    return true;
}

}  // namespace

// Tested in this order, the desktop is started only once a screen with the feature exists.
bool ZRStandardDialogsReady(uint32_t feature)
{
    return ZRscreen != nullptr && ZRscreen->HasFeature(feature) && ZRDesktopStart();
}

// Gives 0, for no owner, when there is no screen or the default stack is not open in a window.
unsigned long ZRStandardDialogsOwner()
{
    auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    if (ZRscreen == nullptr || stack == nullptr || !stack->IsOpenInWindow())
        return 0;
    return ZRscreen->GetNativeWindow(stack->GetWindow());
}

void ZRStandardDialogsFlushMouse()
{
    if (ZRscreen == nullptr)
        return;
    // The press that ended a dialog may still be down: neither its release, nor a press or release
    // queued meanwhile, may reach a stack as a click.
    bool abort = false;
    // Asks again after each wait of up to 10 ms until button 1 is up. A wait that fails ends the
    // loop, which would otherwise spin without pause.
    while (ZRscreen->GetMouseButtonState(1, &abort)) {
        ZRscreen->Expose();
        ZRPlatformWaitOutcome outcome;
        if (!ZRPlatformWait(ZRPlatformClockNow() + kButtonPollMicros, &outcome)) {
            ZRErrorReset();
            break;
        }
    }
    // Flushed only after the loop, so that the release it waited for is among the events dropped.
    ZRscreen->FlushEvents(1);
    ZRscreen->FlushEvents(2);
    // The modifier keys may have changed while the dialog had the keyboard, so they are read
    // afresh.
    ZRmodifierstate = ZRscreen->QueryModifiers();
}

bool ZRFileDialogFiltersFromTypeString(ZRStringRef types, std::vector<ZRDesktopFileFilter>* filters)
{
    try {
        filters->clear();
        const std::string text = types != nullptr ? ZRStringToUTF8StdString(types) : std::string();
        if (text.empty()) {
            filters->push_back({"All Files (*.*)", {"*.*"}});
            return true;
        }
        if (text.find_first_of("\n,") == std::string::npos) {
            // Without a separator the text serves as label and patterns both: "*.txt;*.md" becomes
            // one filter of that name with two patterns.
            filters->push_back({text, Patterns(text)});
            return true;
        }
        // Labels and pattern lists alternate; an empty part ends the list, as the end of the text does.
        std::vector<std::string> parts = Split(text, "\n,");
        // "Text,*.txt,Images,*.png;*.jpg" gives four parts, read in pairs at 0 and 2. A label left
        // without patterns, as "Rest" in "Text,*.txt,Rest", is still added and ends the list.
        for (size_t index = 0; index < parts.size() && !parts[index].empty(); index += 2) {
            const bool hasPatterns = index + 1 < parts.size() && !parts[index + 1].empty();
            filters->push_back({parts[index], hasPatterns ? Patterns(parts[index + 1]) : std::vector<std::string>()});
            if (!hasPatterns)
                break;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
}

// Each entry has the form label|extensions: "Text|txt,md" gives the label "Text" with "*.txt" and
// "*.md". Fields after the second are not read.
bool ZRFileDialogFiltersFromTypeList(const ZRStringRef* types, uint32_t count,
                                     std::vector<ZRDesktopFileFilter>* filters)
{
    try {
        filters->clear();
        for (uint32_t index = 0; index < count; index++) {
            const std::string entry = ZRStringToUTF8StdString(types[index]);
            const std::vector<std::string> fields = Split(entry, "|");
            // Skipping an empty entry moves later filters down by one against types;
            // ShowFileDialog looks the label up in the filters, so the answer still fits.
            if (fields.size() == 1 && fields[0].empty())
                continue;
            ZRDesktopFileFilter filter{fields[0], {}};
            // "Text" and "Text|" both yield one empty extension, which becomes "*.*" instead of
            // "*.".
            const std::vector<std::string> extensions =
                fields.size() >= 2 ? Split(fields[1], ",") : std::vector<std::string>{std::string()};
            if (extensions.size() == 1 && extensions[0].empty())
                filter.patterns.push_back("*.*");
            else
                for (const std::string& extension : extensions)
                    filter.patterns.push_back("*." + extension);
            filters->push_back(std::move(filter));
        }
        if (filters->empty())
            filters->push_back({"All Files", {"*.*"}});
        return true;
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
}

// Success with both outputs empty means there is no starting place to suggest; false is a failed
// call. fileName is filled only when saving.
bool ZRFileDialogSplitInitialPath(ZRStringRef initial, bool save, std::string* folder, std::string* fileName)
{
    folder->clear();
    fileName->clear();
    if (initial == nullptr || ZRStringIsEmpty(initial))
        return true;
    ZRAutoRef<ZRStringRef> path, folderPart;
    if (!ZRPathNormalize(initial, path.Out()))
        return false;
    // An existing folder is taken whole, so its last part is not mistaken for a file name.
    if (IsFolder(path.Get())) {
        folderPart = std::move(path);
    } else {
        const uint32_t length = ZRStringGetLength(path.Get());
        // Ends one past the last slash, or at 0 without one. For "/tmp/a.txt", length 10, it stops
        // at 5: the folder is the first 4 characters, "/tmp", and the name the 5 from index 5,
        // "a.txt".
        uint32_t slash = length;
        while (slash > 0 && ZRStringGetCharAtIndex(path.Get(), slash - 1) != u'/')
            slash--;
        if (slash == 0) {
            if (save)
                *fileName = ZRStringToUTF8StdString(path.Get());
        } else {
            // The slash of "/name" is the root folder itself.
            const uint32_t folderLength = slash == 1 ? 1 : slash - 1;
            if (!ZRStringCopySubstring(path.Get(), ZRRange{0, folderLength}, folderPart.Out()))
                return false;
            // A path ending in a slash has slash equal to length and so no name.
            if (save && slash < length) {
                ZRAutoRef<ZRStringRef> name;
                if (!ZRStringCopySubstring(path.Get(), ZRRange{slash, length - slash}, name.Out()))
                    return false;
                *fileName = ZRStringToUTF8StdString(name.Get());
            }
        }
    }
    // A folder that does not exist is dropped without an error, while the name found for saving
    // stays: "/none/a.txt" still suggests "a.txt".
    if (folderPart.Get() == nullptr || !IsFolder(folderPart.Get()))
        return true;
    ZRAutoRef<ZRStringRef> absolute;
    return ZRSystemResolvePath(folderPart.Get(), absolute.Out()) && NativeBytes(absolute.Get(), folder);
}

bool ZRShowOpenFileDialog(ZRStringRef, ZRStringRef title, ZRStringRef types, ZRStringRef initial, uint32_t flags,
                          ZRStringRef* paths, ZRStringRef* result)
{
    return ShowWithTypeString(title, types, initial, flags, paths, result);
}

bool ZRShowSaveFileDialog(ZRStringRef, ZRStringRef title, ZRStringRef types, ZRStringRef initial, uint32_t flags,
                          ZRStringRef* paths, ZRStringRef* result)
{
    return ShowWithTypeString(title, types, initial, flags | kZRFileDialogSave, paths, result);
}

bool ZRShowOpenFileDialogWithTypes(ZRStringRef, ZRStringRef title, const ZRStringRef* types, uint32_t count,
                                   ZRStringRef initial, uint32_t flags, ZRStringRef* paths, ZRStringRef* result)
{
    return ShowWithTypeList(title, types, count, initial, flags, paths, result);
}

bool ZRShowSaveFileDialogWithTypes(ZRStringRef, ZRStringRef title, const ZRStringRef* types, uint32_t count,
                                   ZRStringRef initial, uint32_t flags, ZRStringRef* paths, ZRStringRef* result)
{
    return ShowWithTypeList(title, types, count, initial, flags | kZRFileDialogSave, paths, result);
}

// No filters are passed. A starting path that is no folder falls back to the folder it lies in:
// "/tmp/new" starts in "/tmp" if that exists.
bool ZRShowFolderDialog(ZRStringRef, ZRStringRef title, ZRStringRef initial, uint32_t flags, ZRStringRef* paths,
                        ZRStringRef* result)
{
    return ShowFileDialog(title, {}, initial, flags | kZRFileDialogFolder, paths, result);
}

void ZRShowColorDialog(ZRStringRef title, const ZRColor& initial, bool* chosen, ZRColor* color)
{
    // Engine channels have 16 bits and the desktop's 8, so only the high byte goes over: 0x80FF
    // becomes 0x80.
    const ZRDesktopColor start{uint8_t(initial.red >> 8), uint8_t(initial.green >> 8), uint8_t(initial.blue >> 8)};
    ZRDesktopColor picked{};
    const ZRDesktopOutcome outcome =
        ZRDesktopRunColorChooser(ZRStringToUTF8StdString(title), ZRStandardDialogsOwner(), start, &s_customColors, &picked);
    ZRStandardDialogsFlushMouse();
    *chosen = outcome == ZRDesktopOutcome::kConfirmed;
    // 257 spreads a byte over the 16 bits: 255 becomes 65535 and 128 becomes 0x8080, whose high
    // byte is 128 again. On cancel color is left alone.
    if (*chosen)
        *color = ZRColor{uint16_t(picked.red * 257), uint16_t(picked.green * 257), uint16_t(picked.blue * 257)};
}

void ZRGetColorDialogColors(ZRColor (&colors)[16])
{
    for (size_t index = 0; index < s_customColors.size(); index++)
        colors[index] = ZRColor{s_customColors[index].red, s_customColors[index].green, s_customColors[index].blue};
}

void ZRSetColorDialogColors(const ZRColor (&colors)[16])
{
    // The low byte of every channel is lost here: 0x12FF and 0x1200 are both kept as 0x12.
    for (size_t index = 0; index < s_customColors.size(); index++)
        s_customColors[index] = ZRDesktopColor{uint8_t(colors[index].red >> 8), uint8_t(colors[index].green >> 8),
                                               uint8_t(colors[index].blue >> 8)};
}
