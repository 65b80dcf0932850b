// The registry of module extensions and the statements that load and unload them. The registry is
// a list with the most recently registered entry first; an entry holds its module (and a library
// module's shared instance) for as long as it lives, so unloading is refused while anything else
// still holds the module or that instance (as a module that uses the library does). Support
// modules read together with a main module stay loaded only while the main module links to them.
#include "widgets/extension.h"

#include <new>

#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "modules/script_foreign.h"
#include "modules/script_instance.h"
#include "objects/dispatcher.h"
#include "objects/library_load.h"
#include "system/system.h"
#include "system/whole_files.h"
#include "extension_private.h"

ZRExtension* ZRextensions = nullptr;
ZRArrayRef ZRextensionhandlers = nullptr;
bool ZRextensionhandlersdirty = false;

namespace {

void SetResult(const char* text)
{
    ZRExecContextSetResultToCString(nullptr, text);
}

// "the result" takes the pending error's message, or the fallback when none is pending.
void SetResultFromError(const char* fallback)
{
    ZRErrorRef caught;
    if (!ZRErrorCatch(&caught)) {
        SetResult(fallback);
        return;
    }
    ZRAutoRef<ZRErrorRef> error(caught);
    ZRExecContextSetResult(nullptr, ZRErrorGetMessage(error.Get()));
}

void DeleteEntry(ZRExtension* entry)
{
    // A library that keeps a handler of its own in a variable holds its instance, and so its
    // module, for good; when nothing else holds the instance, its variables go first.
    if (entry->instance != nullptr && ZRScriptIsInstanceHeldOnlyByItself(entry->instance, 1))
        ZRScriptResetInstanceVariables(entry->instance);
    ZRScriptReleaseInstance(entry->instance);
    ZRScriptReleaseModule(entry->module);
    ZRValueRelease(entry->name);
    if (entry->resourcePath != nullptr)
        ZRValueRelease(entry->resourcePath);
    delete entry;
}

ZRExtension* FindEntry(ZRScriptModuleRef module)
{
    for (ZRExtension* entry = ZRextensions; entry != nullptr; entry = entry->next)
        if (entry->module == module)
            return entry;
    return nullptr;
}

// The main module alone is registered; the others must be named under it ("main.part").
bool LoadModules(ZRScriptModuleRef* modules, uint32_t count, ZRStringRef resourcePath, ZRStringRef* error)
{
    ZRStringRef mainName = ZRNameGetString(ZRScriptGetNameOfModule(modules[0]));
    ZRAutoRef<ZRStringRef> prefix;
    if (!ZRStringFormat(prefix.Out(), "%@.", mainName))
        return false;
    for (uint32_t i = 1; i < count; ++i) {
        if (!ZRStringBeginsWith(ZRNameGetString(ZRScriptGetNameOfModule(modules[i])), prefix.Get(),
                                kZRStringOptionFolded, nullptr))
            return ZRStringFormat(error, "failed to load modules: support modules' names did not begin with '%@'",
                                  mainName);
    }
    if (ZRExtensionRegister(modules[0]) && resourcePath != nullptr &&
        !ZRExtensionSetResourcePath(modules[0], resourcePath))
        ZRErrorReset();  // the extension stays loaded without its folder
    return true;
}

}  // namespace

bool ZRExtensionsInitialize()
{
    ZRExtensionsFinalize();
    ZRScriptSetLoadLibraryCallback(ZRExtensionResolveLibraryPath);
    return ZRScriptForEachBuiltinModule(
        [](void*, ZRScriptModuleRef module) {
            if (!ZRScriptIsModuleALibrary(module) && !ZRScriptIsModuleAWidget(module))
                return true;
            return ZRExtensionRegister(module);
        },
        nullptr);
}

void ZRExtensionsFinalize()
{
    while (ZRextensions != nullptr) {
        ZRExtension* entry = ZRextensions;
        ZRextensions = entry->next;
        DeleteEntry(entry);
    }
    if (ZRextensionhandlers != nullptr)
        ZRValueRelease(ZRextensionhandlers);
    ZRextensionhandlers = nullptr;
    ZRextensionhandlersdirty = false;
    ZRScriptSetLoadLibraryCallback(nullptr);
}

bool ZRExtensionRegister(ZRScriptModuleRef module)
{
    if (!ZRScriptEnsureModuleIsUsable(module)) {
        SetResultFromError("module is not usable");
        return false;
    }
    ZRScriptInstanceRef instance = nullptr;
    if (ZRScriptIsModuleALibrary(module) && !ZRScriptCreateInstanceOfModule(module, &instance)) {
        ZRErrorReset();
        SetResult("could not instantiate module");
        return false;
    }
    auto* entry = new (std::nothrow) ZRExtension();
    if (entry == nullptr) {
        ZRScriptReleaseInstance(instance);
        SetResult("could not instantiate module");
        return false;
    }
    entry->name = ZRRetain(ZRScriptGetNameOfModule(module));
    entry->module = ZRScriptRetainModule(module);
    entry->instance = instance;
    entry->next = ZRextensions;
    ZRextensions = entry;
    ZRextensionhandlersdirty = true;
    return true;
}

void ZRExtensionLoadFromData(ZRExecContext& ctxt, ZRDataRef data, ZRStringRef resourcePath)
{
    // A load that succeeds leaves "the result" empty, not holding an earlier command's failure.
    ZRExecContextClearResult(&ctxt);
    if (!ZRSecurityCanLoadExtension()) {
        SetResult("no permission to load module");
        return;
    }
    ZRScriptModuleRef* modules = nullptr;
    uint32_t count = 0;
    if (!ZRScriptCreateModulesFromData(data, &modules, &count) || count == 0) {
        SetResultFromError("failed to load module");
    } else {
        ZRAutoRef<ZRStringRef> error;
        if (!LoadModules(modules, count, resourcePath, error.Out()))
            SetResultFromError("failed to load module");
        else if (error)
            ZRExecContextSetResult(&ctxt, error.Get());
    }
    for (uint32_t i = 0; i < count; ++i)
        ZRScriptReleaseModule(modules[i]);
    ZRMemoryDelete(modules);
}

void ZRExtensionLoadFromFile(ZRExecContext& ctxt, ZRStringRef path, ZRStringRef resourcePath)
{
    ZRExecContextClearResult(&ctxt);
    ZRAutoRef<ZRStringRef> absolute;
    ZRAutoRef<ZRDataRef> data;
    if (!ZRSystemResolvePath(path, absolute.Out()) || !ZRSystemLoadBinaryFile(absolute.Get(), data.Out())) {
        if (ZRErrorIsPending())
            ctxt.SetStatus(kZRExecStatusError);
        return;  // the reader's failure text is in "the result"
    }
    ZRExtensionLoadFromData(ctxt, data.Get(), resourcePath);
}

void ZRExtensionUnload(ZRExecContext& ctxt, ZRStringRef name)
{
    ZRAutoRef<ZRNameRef> key;
    if (!ZRNameCreate(name, key.Out())) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRExtension** link = &ZRextensions;
    while (*link != nullptr && !ZRNameIsEqualToCaseless((*link)->name, key.Get()))
        link = &(*link)->next;
    ZRExtension* entry = *link;
    if (entry == nullptr) {
        SetResult("module not loaded");
        return;
    }
    // A module that uses a library holds the library's instance, not its module: unloaded under
    // it, the library could not be loaded again while that module kept it.
    uint32_t holders = ZRScriptIsModuleALibrary(entry->module) ? 2 : 1;
    if (ZRScriptGetRetainCountOfModule(entry->module) != holders ||
        (entry->instance != nullptr && !ZRScriptIsInstanceHeldOnlyByItself(entry->instance, 1))) {
        SetResult("module in use");
        return;
    }
    *link = entry->next;
    ZRextensionhandlersdirty = true;
    DeleteEntry(entry);
}

bool ZRExtensionGetLoadedExtensions(ZRExecContext& ctxt, ZRProperListRef* out)
{
    ZRAutoRef<ZRProperListRef> list;
    bool made = ZRProperListCreateMutable(list.Out());
    for (ZRExtension* entry = ZRextensions; made && entry != nullptr; entry = entry->next)
        made = ZRProperListPushElementOntoBack(list.Get(), ZRNameGetString(entry->name));
    if (!made || !ZRProperListCopy(list.Get(), out)) {
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    return true;
}

bool ZRExtensionSetResourcePath(ZRScriptModuleRef module, ZRStringRef path)
{
    ZRExtension* entry = FindEntry(module);
    ZRStringRef absolute;
    if (entry == nullptr || !ZRSystemResolvePath(path, &absolute))
        return false;
    if (entry->resourcePath != nullptr)
        ZRValueRelease(entry->resourcePath);
    entry->resourcePath = absolute;
    return true;
}

bool ZRExtensionGetResourcePath(ZRScriptModuleRef module, ZRStringRef* out)
{
    ZRExtension* entry = FindEntry(module);
    if (entry == nullptr)
        return false;
    *out = ZRRetain(entry->resourcePath != nullptr ? entry->resourcePath : kZREmptyString);
    return true;
}

bool ZRExtensionResolveLibraryPath(ZRScriptModuleRef module, ZRStringRef name, ZRSLibraryRef* out)
{
    // A mapped name, the module's own first, is loaded from where it is mapped.
    ZRAutoRef<ZRStringRef> candidate, path;
    if (!ZRStringFormat(candidate.Out(), "%@/%@", ZRNameGetString(ZRScriptGetNameOfModule(module)), name))
        return false;
    bool mapped = ZRdispatcher != nullptr;
    if (mapped && ZRdispatcher->HasLibraryMapping(candidate.Get())) {
        if (!ZRStringFormat(path.Out(), "./%@", candidate.Get()))
            return false;
    } else if (mapped && ZRdispatcher->HasLibraryMapping(name)) {
        if (!ZRStringFormat(path.Out(), "./%@", name))
            return false;
    } else {
        path.Reset(ZRRetain(name));
    }
    return ZRLibraryLoad(path.Get(), out);
}
