// Engine open and close. Open makes the standing objects in a fixed order and ends with the build
// mode's start-up; close releases them in an order of its own that keeps alive what others still
// use. Both sequences keep their steps' order; a step whose room is not built yet is a comment
// naming the issue that adds it.
#include <new>

#include "engine_private.h"
#include "controls/control_templates.h"
#include "controls/group.h"
#include "controls/image_cursor.h"
#include "controls/image_pattern_cache.h"
#include "exec/debugger.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "exec/variable.h"
#include "exec/visual_effects.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "graphics/graphics.h"
#include "images/image_rep_cache.h"
#include "library/camera_control.h"
#include "library/interface_display.h"
#include "media/audio_clip.h"
#include "library/regex.h"
#include "library/string_offsets.h"
#include "mode/installer_commands.h"
#include "mode/installer_startup.h"
#include "mode/stack_factory.h"
#include "objects/card.h"
#include "objects/card_history.h"
#include "objects/deletion_pool.h"
#include "objects/dispatcher.h"
#include "objects/random.h"
#include "objects/selected_list.h"
#include "objects/stack_cursor.h"
#include "objects/stack_list.h"
#include "objects/stack_view.h"
#include "runtime/runloop_services.h"
#include "objects/tooltip.h"
#include "objects/undo_list.h"
#include "printing/printer.h"
#include "runtime/clipboard.h"
#include "runtime/engine.h"
#include "runtime/engine_names.h"
#include "runtime/event_queue.h"
#include "runtime/font.h"
#include "runtime/font_files.h"
#include "runtime/globals.h"
#include "runtime/pixel_scale.h"
#include "runtime/relaunch.h"
#include "runtime/ui_context.h"
#include "runtime/x11_screen.h"
#include "storage/open_files.h"
#include "syntax/script_point.h"
#include "system/crypto.h"
#include "system/externals.h"
#include "system/system.h"
#include "widget/widget_event_manager.h"
#include "widgets/extension.h"

ZRArrayRef ZRenvironment = nullptr;
ZRStringRef ZRcommandname = nullptr;
ZRArrayRef ZRcommandarguments = nullptr;
ZRStringRef ZRfiletype = nullptr;
ZRStringRef ZRstackfiletype = nullptr;
ZRStringRef ZRserialcontrolsettings = nullptr;
ZRStringRef ZRvideoclipplayer = nullptr;

namespace {

ZREngineStartupHook s_startupHook = nullptr;

bool CreateName(ZRStringRef string, ZRRange range, ZRNameRef* out)
{
    ZRAutoRef<ZRStringRef> part;
    return ZRStringCopySubstring(string, range, part.Out()) && ZRNameCreate(part.Get(), out);
}

// Stores value under key unless the key is there already (exact case): the first entry wins.
bool StoreFirst(ZRArrayRef array, ZRNameRef key, ZRValueRef value)
{
    ZRValueRef existing;
    if (ZRArrayFetchValue(array, true, key, &existing))
        return true;
    return ZRArrayStoreValue(array, true, key, value);
}

// The offset of the first '=' in the entry, or its length when it has none.
uint32_t FindEquals(ZRStringRef entry)
{
    uint32_t length = ZRStringGetLength(entry), at = 0;
    while (at < length && ZRStringGetCharAtIndex(entry, at) != '=')
        ++at;
    return at;
}

// Whether the key reads as one script identifier: only then do "$" and the key name a global
// that scripts can write, and only then may the name stand as one item of the globals' list.
bool IsIdentifier(ZRStringRef key)
{
    uint32_t length = ZRStringGetLength(key);
    for (uint32_t at = 0; at < length;) {
        uint32_t codepoint = ZRStringGetCodepointAtIndex(key, at);
        if (!ZRScriptPointIsIdentifierChar(codepoint, at == 0))
            return false;
        at += codepoint > 0xFFFF ? 2 : 1;
    }
    return length > 0;
}

// The environment as an array keyed by variable name: an entry splits at its first '='; entries
// without one become keys with the empty value after all the others.
bool CreateEnvironment(const ZRStringRef* envp)
{
    ZRAutoRef<ZRArrayRef> environment;
    if (!ZRArrayCreateMutable(environment.Out()))
        return false;
    for (const ZRStringRef* entry = envp; entry != nullptr && *entry != nullptr; ++entry) {
        uint32_t length = ZRStringGetLength(*entry), equals = FindEquals(*entry);
        if (equals == length)
            continue;
        ZRAutoRef<ZRNameRef> key;
        ZRAutoRef<ZRStringRef> value;
        if (!CreateName(*entry, ZRRange{0, equals}, key.Out()) ||
            !ZRStringCopySubstring(*entry, ZRRange{equals + 1, length - equals - 1}, value.Out()) ||
            !StoreFirst(environment.Get(), key.Get(), value.Get()))
            return false;
        // The global "$<key>" mirrors the variable; "$" with a digit or "#" is a script argument.
        const char16_t first = ZRStringGetCharAtIndex(*entry, 0);
        if (first != u'#' && !(first >= u'0' && first <= u'9') && IsIdentifier(ZRNameGetString(key.Get()))) {
            ZRAutoRef<ZRStringRef> globalName;
            ZRAutoRef<ZRNameRef> global;
            ZRVariable* variable;
            if (!ZRStringFormat(globalName.Out(), "$%@", key.Get()) || !ZRNameCreate(globalName.Get(), global.Out()) ||
                !ZRVariableEnsureGlobal(global.Get(), &variable))
                return false;
        }
    }
    for (const ZRStringRef* entry = envp; entry != nullptr && *entry != nullptr; ++entry) {
        if (FindEquals(*entry) != ZRStringGetLength(*entry))
            continue;
        ZRAutoRef<ZRNameRef> key;
        if (!ZRNameCreate(*entry, key.Out()) || !StoreFirst(environment.Get(), key.Get(), kZREmptyString))
            return false;
    }
    return ZRArrayCopy(environment.Get(), &ZRenvironment);
}

// The command name and the arguments keyed 1, 2, ...
bool CreateCommandArguments(int argc, const ZRStringRef* argv)
{
    ZRcommandname = ZRRetain(argv[0]);
    ZRAutoRef<ZRArrayRef> arguments;
    if (!ZRArrayCreateMutable(arguments.Out()))
        return false;
    for (int i = 1; i < argc; ++i)
        if (!ZRArrayStoreValueAtIndex(arguments.Get(), i, argv[i]))
            return false;
    return ZRArrayCopy(arguments.Get(), &ZRcommandarguments);
}

bool CreateEngineStrings()
{
    return ZRStringCopy(kZREmptyString, &ZRvideoclipplayer) && ZRStringCreateWithCString("ttxtTEXT", &ZRfiletype) &&
           ZRStringCreateWithCString(ZREngineStackFileTypeFor(ZRenginepath), &ZRstackfiletype) &&
           ZRStringCreateWithCString("baud=9600 parity=N data=8 stop=1", &ZRserialcontrolsettings);
}

// The card, stack and controls every new one of its kind copies, the window list, the stacks awaiting deletion and the
// two card histories; at close also the groups that ungrouping kept for reuse.
bool CreateStackLists()
{
    ZRtemplatecard = new (std::nothrow) ZRCard();
    if (!ZRModeCreateStack(&ZRtemplatestack) || !ZRControlTemplatesCreate() || !ZRAudioClipTemplateCreate())
        return false;
    ZRstacks = new (std::nothrow) ZRStackList(true);
    ZRtodestroy = new (std::nothrow) ZRStackList(false);
    ZRrecentcards = new (std::nothrow) ZRCardHistory();
    ZRpushedcards = new (std::nothrow) ZRCardHistory();
    if (ZRtemplatecard != nullptr && ZRstacks != nullptr && ZRtodestroy != nullptr && ZRrecentcards != nullptr &&
        ZRpushedcards != nullptr)
        return true;
    return ZRErrorThrowOutOfMemory();
}

void ReleaseStackLists()
{
    // First: a stack going leaves the lists and histories below.
    delete ZRtemplatestack;
    ZRtemplatestack = nullptr;
    ZRControlTemplatesRelease();
    ZRAudioClipTemplateRelease();
    while (ZRsavedgroups != nullptr)
        delete ZRsavedgroups->RemoveFrom(ZRsavedgroups);
    delete ZRrecentcards;
    delete ZRpushedcards;
    delete ZRstacks;
    delete ZRtodestroy;
    delete ZRtemplatecard;
    ZRrecentcards = ZRpushedcards = nullptr;
    ZRstacks = ZRtodestroy = nullptr;
    ZRtemplatecard = nullptr;
}

}  // namespace

void ZREngineSetStartupHook(ZREngineStartupHook hook)
{
    s_startupHook = hook;
}

bool ZREngineOpen(int argc, const ZRStringRef* argv, const ZRStringRef* envp)
{
    // The result variables "ZRresult", "ZRurlresult" and "ZRdialogdata" and the globals "msg" and
    // "each" come first (the error lists need no making); then the sine table, the graphics
    // layer, the crypto flag and the image pattern cache, as their rooms arrive.
    if (!ZRExecVariablesInitialize())
        return false;
    // Each run draws its own sequence until a script sets the seed.
    ZRRandomSeedFromSystem();
    // The graphics layer, with platform text and its measure table.
    if (!ZRGInitialize())
        return false;
    ZRImageRepCacheInitialize();
    // Open objects share the pattern of each image they fill with through the image pattern cache.
    ZRImagePatternCacheInitialize(&ZRimagepatterncache);
    ZRImageCursorsInitialize();
    if (!CreateEnvironment(envp))
        return false;
    ZRSecurityApplyStartupRule(ZRnofiles);
    if (!CreateCommandArguments(argc, argv))
        return false;
    if (!ZRDeletionPoolsInitialize())
        return false;
    // The templates of the other object kinds, the tooltip stack and the three clipboards join here
    // as their rooms arrive; the undo list and the selection start empty.
    if (!CreateStackLists())
        return false;
    if (!CreateEngineStrings())
        return false;
    ZRdispatcher = new (std::nothrow) ZRDispatcher();
    if (ZRdispatcher == nullptr)
        return ZRErrorThrowOutOfMemory();
    if (!ZRTooltipCreate())
        return false;
    ZRInitPixelScale();
    ZRStackViewInstallConversions();
    ZRrunloopservices.updateMenubar = ZRInterfaceRebuildMenubar;

    // With a user interface and a display that can be reached, the X screen; otherwise the screen
    // without windows, and a run without a display is one without a user interface: its errors go
    // to standard error and its end does not wait for windows.
    ZRscreen = ZRnoui ? nullptr : ZRX11ScreenCreate();
    if (ZRscreen == nullptr) {
        ZRnoui = true;
        ZRscreen = new (std::nothrow) ZRUIContext();
    }
    if (ZRscreen == nullptr)
        return ZRErrorThrowOutOfMemory();
    if (!ZRscreen->Open())
        return false;
    ZRscreen->ResetCursors();
    // The interface module's state (script library) and the dispatcher's open come here.
    ZRsystemfileselector = ZRscreen->HasFeature(1);
    ZRsystemcolorselector = ZRscreen->HasFeature(2);
    ZRsystemprintselector = ZRscreen->HasFeature(3);
    // The native theme, the printer and the widget event manager come here, before the module
    // extensions; then the result is cleared before the build mode's start-up.
    ZRWidgetEventManagerGet();
    if (!ZRExtensionsInitialize())
        return false;
    ZRexternalhandlerlistfactory = ZRExternalHandlerListCreate;
    if (!ZRCameraControlRegister())
        return false;
    ZRExecContextClearResult(nullptr);
    uint32_t status = s_startupHook != nullptr ? s_startupHook() : ZRModeStartup(ZRdispatcher);
    return status == 0;
}

int32_t ZREngineClose()
{
    // A "quit" ended the running handlers; the messages of the close are sent all the same.
    ZRexittotop = false;
    ZRRelaunchFinalize();
    // Disabling the backdrops (with a window system) and releasing the interface module's state
    // come first; then every open stack closes.
    ZRCameraControlDeleteAll();
    if (ZRstacks != nullptr)
        ZRstacks->CloseAll();
    ZRTooltipDestroy();
    if (ZRscreen != nullptr)
        ZRscreen->RunRunloopActions();
    ZRselected.Clear(false);
    ZRundos.Clear();
    ZRWidgetEventManagerDestroy();
    ZRExtensionsFinalize();
    ZRPrintingFinalize();
    // The audio clip, processes, clipboards, tooltip, colour names, files, sockets and engine-made
    // stacks are released here as their rooms arrive.
    delete ZRdispatcher;
    ZRdispatcher = nullptr;
    // Every stack is gone, and with it every use of an external.
    ZRexternalhandlerlistfactory = nullptr;
    ZRExternalUnloadAll();
    ZROpenFilesCloseAll();
    ZRPayloadClose();
    ZRSystemFinalize();
    ReleaseStackLists();
    // The font files scripts loaded are given back while the screen that loaded them is there, and
    // so are the cursors.
    ZRFontFinalize();
    ZRCursorReleaseSettings();
    if (ZRscreen != nullptr) {
        ZRscreen->FreeStandardCursors();
        ZRscreen->Close(true);
    }
    ZRDeletionPoolsFinalize();
    ZRImagePatternCacheFinalize(&ZRimagepatterncache);
    ZRImageCursorsFinalize();
    // The debugger's breakpoints and watches own names and texts.
    ZRDebugReset();
    ZRExecVariablesFinalize();
    ZRRegexCacheClear();
    ZRStringsClearOffsetMark();
    ZRVisualEffectQueueClear();
    // The clipboards let the platform keep their data, then go.
    ZRClipboardsFinalize();
    ZREngineReleaseGlobal(ZRvideoclipplayer);
    ZREngineReleaseGlobal(ZRfiletype);
    ZREngineReleaseGlobal(ZRstackfiletype);
    ZREngineReleaseGlobal(ZRserialcontrolsettings);
    ZREngineReleaseGlobal(ZRsslcertificates);
    ZREngineReleaseGlobal(ZRenvironment);
    ZREngineReleaseGlobal(ZRcommandname);
    ZREngineReleaseGlobal(ZRcommandarguments);
    // The standard cursors and the font cache are freed before the screen goes.
    delete ZRscreen;
    ZRscreen = nullptr;
    ZRFontFreePlatformFonts();
    ZRGFinalize();

    for (uint32_t i = 0; i < ZRargumentstackcount; ++i)
        ZRValueRelease(ZRargumentstacks[i]);
    ZRMemoryDeallocate(ZRargumentstacks);
    ZRargumentstacks = nullptr;
    ZRargumentstackcount = 0;
    ZRargumentcount = 0;

    ZREventQueueFinalize();
    ZREngineReleaseNames();

    ZRLocaleRelease(ZRsystemlocale);
    ZRLocaleRelease(ZRbasiclocale);
    ZRsystemlocale = ZRbasiclocale = nullptr;
    ZREngineReleaseGlobal(ZRdisplayname);
    ZREngineReleaseGlobal(ZRenginefolder);
    ZREngineReleaseGlobal(ZRenginepath);
    int32_t exitCode = ZRexitcode;
    ZREngineReleaseGlobals();
    return exitCode;
}
