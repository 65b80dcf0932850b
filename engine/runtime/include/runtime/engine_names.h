// The engine's fixed names: message names, keywords and type names, made into name values once at
// start-up so that the rest of the engine compares them by identity. Code names one by its text,
// which the compiler checks against the table: ZREngineName<"idle">() fails to compile for a text
// the table does not hold. The table's order is fixed; a text may appear twice ("Win32"), and
// both rows then hold the same name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "foundation/types.h"

inline constexpr std::string_view kZREngineNameTexts[] = {
    "msg", "each", "it", "Cancel", "Helvetica", "Win32", "9.6.8", "metadata", "runs", "style", "down", "up",
    "empty", "files", "image", "objects", "private", "text", "styles", "styledtext", "rtftext", "htmltext",
    "png", "gif", "jpeg", "windows bitmap", "windows metafile", "windows enhanced metafile", "rtf", "html",
    "browser", "command line", "development", "development command line", "helper application", "installer",
    "installer command line", "mobile", "player", "server", "standalone application", "all", "autokey", "disk",
    "activate", "highlevel", "system", "ansi", "arabic", "bulgarian", "chinese", "english", "greek", "hebrew",
    "japanese", "korean", "lithuanian", "polish", "roman", "russian", "simpleChinese", "thai", "turkish",
    "ukrainian", "unicode", "utf8", "vietnamese", "w", "*", "plain", "bold", "italic", "bold-italic",
    "unknown", "local Mac", "local Win32", "android", "iphone", "wince", "Mac OS", "Win32", "done",
    "StaticGray", "GrayScale", "StaticColor", "PseudoColor", "TrueColor", "DirectColor", "bounds", "pixels",
    "opaque pixels", "desktop", "documents", "engine", "resources", "fonts", "home", "start", "temporary",
    "support", "Apple", "Control", "Extension", "Preferences", "unhandled", "handled", "passed",
    "Page Setup Dialog", "pagesetup", "Print Dialog", "printer", "Color Chooser", "color", "File Selector",
    "file", "folder", "folders", "Answer Dialog", "Ask Dialog", "clear", "effect", "error", "information",
    "password", "program", "question", "record", "titled", "warning", "Message Box", "msgchanged",
    "HyperCard Import Status", "appleEvent", "arrowKey", "assertError", "backspaceKey", "closeBackground",
    "closeCard", "closeControl", "closeField", "closeStack", "closeStackRequest", "colorChanged",
    "commandKeyDown", "controlKeyDown", "copyKey", "currentTimeChanged", "cutKey", "debugStr",
    "deleteBackground", "deleteButton", "deleteCard", "deleteEPS", "deleteField", "deleteGraphic",
    "deleteGroup", "deleteImage", "deleteKey", "deleteScrollbar", "deletePlayer", "deleteStack",
    "deleteWidget", "deleteURL", "desktopChanged", "dragDrop", "dragEnd", "dragEnter", "dragLeave", "dragMove",
    "dragStart", "editScript", "enterInField", "enterKey", "errorDialog", "escapeKey", "eval", "exitField",
    "focusIn", "focusOut", "functionKey", "getCachedURLs", "getURL", "getURLStatus", "gradientEditEnded",
    "gradientEditStarted", "help", "hotSpotClicked", "iconMenuPick", "iconMenuOpening", "statusIconMenuPick",
    "statusIconMenuOpening", "statusIconClick", "statusIconDoubleClick", "iconifyStack", "idChanged", "idle",
    "internal", "internal2", "internal3", "keyDown", "keyUp", "keyboardActivated", "keyboardDeactivated",
    "libraryStack", "linkClicked", "loadURL", "mainStackChanged", "_mainStacksChanged", "menuPick", "message",
    "messageHandled", "messageNotHandled", "mouseDoubleDown", "mouseDoubleUp", "mouseDown",
    "mouseDownInBackdrop", "mouseEnter", "mouseLeave", "mouseMove", "mouseRelease", "mouseStillDown",
    "mouseUp", "mouseUpInBackdrop", "mouseWithin", "moveControl", "moveStack", "moveStopped", "movieTouched",
    "nameChanged", "newBackground", "newCard", "newStack", "newTool", "nodeChanged", "objectSelectionEnded",
    "objectSelectionStarted", "openBackground", "openCard", "openControl", "openField", "openStack",
    "optionKeyDown", "pasteKey", "playPaused", "playRateChanged", "playStarted", "playStopped", "postURL",
    "preOpenBackground", "preOpenCard", "preOpenControl", "preOpenStack", "propertyChanged", "putURL",
    "QTDebugStr", "rawKeyDown", "rawKeyUp", "relaunch", "releaseStack", "reloadStack", "resizeControl",
    "resizeControlEnded", "resizeControlStarted", "resizeStack", "resolutionError", "resume", "resumeStack",
    "returnInField", "returnKey", "saveStackRequest", "scriptParsingError", "scriptExecutionError",
    "scrollbarBeginning", "scrollbarDrag", "scrollbarEnd", "scrollbarLineDec", "scrollbarLineInc",
    "scrollbarPageDec", "scrollbarPageInc", "selectedObjectChanged", "selectionChanged", "shell", "signal",
    "shutDown", "shutDownRequest", "socketError", "socketClosed", "socketTimeout", "startUp", "suspend",
    "suspendStack", "tabKey", "textChanged", "trace", "traceBreak", "traceDone", "traceError", "undoChanged",
    "undoKey", "uniconifyStack", "unloadURL", "updateScreen", "updateVariable", "systemAppearanceChanged",
    "deleteAudioclip", "deleteVideoclip", "newAudioclip", "newVideoclip", "(Default)", "(Styled Text)",
    "(Menu)", "(Text)", "(Message)", "(Tooltip)", "(System)",
};

inline constexpr uint32_t kZREngineNameCount = uint32_t(std::size(kZREngineNameTexts));

// The name values in table order, each holding one reference; null outside the time between
// ZREngineCreateNames and ZREngineReleaseNames.
extern ZRNameRef ZRenginenames[kZREngineNameCount];

// Makes the name of every row. False, with out-of-memory pending, when one cannot be made; the
// names made before are released again.
bool ZREngineCreateNames();
// Releases every name of the table once.
void ZREngineReleaseNames();

// The row of the first text equal to text; not a constant (so a compile error) when none is.
consteval uint32_t ZREngineNameIndex(std::string_view text)
{
    for (uint32_t index = 0; index < kZREngineNameCount; ++index)
        if (kZREngineNameTexts[index] == text)
            return index;
    throw "not a text of the engine's name table";
}

// A text literal usable as a template argument, with its row found as it is made (reading the
// row back is a constant expression for every compiler we build with, the text itself is not).
template <size_t N>
struct ZREngineNameText {
    char text[N];
    uint32_t index;
    consteval ZREngineNameText(const char (&literal)[N])
        : index(ZREngineNameIndex(std::string_view(literal, N - 1)))
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = literal[i];
    }
};

// The name value of a text of the table, borrowed: it lives until ZREngineReleaseNames.
template <ZREngineNameText text>
inline ZRNameRef ZREngineName()
{
    return ZRenginenames[text.index];
}
