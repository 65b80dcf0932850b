// Loading the web runtime by name: one dlopen, every function bound through the table, and its
// toolkit started on the X display by the desktop services. The program runs the same without it;
// only browsers are then unavailable.
#include "webkit_runtime.h"

#include <dlfcn.h>

#include "desktop/desktop.h"

ZRWebKitRuntime ZRwebkit;

namespace {

void* s_library = nullptr;
bool s_started = false;

}  // namespace

namespace {

// Opens the library and resolves every name into bound; the first name missing closes it again.
void* Bind(const char* libraryName, ZRWebKitRuntime& bound)
{
    void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    bool complete = true;
#define ZR_WEBKIT_BIND(name)                                                                                           \
    if (complete) {                                                                                                    \
        bound.name = reinterpret_cast<decltype(bound.name)>(dlsym(library, #name));                                    \
        complete = bound.name != nullptr;                                                                              \
    }
    ZR_WEBKIT_FUNCTIONS(ZR_WEBKIT_BIND)
    ZR_WEBKIT_BIND(g_object_new)
#undef ZR_WEBKIT_BIND
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    return library;
}

}  // namespace

bool ZRWebKitRuntimeProbe(const char* libraryName)
{
    ZRWebKitRuntime bound{};
    void* library = Bind(libraryName, bound);
    if (library == nullptr)
        return false;
    // Balances this open; a runtime already loaded stays loaded.
    dlclose(library);
    return true;
}

bool ZRWebKitRuntimeLoad(const char* libraryName)
{
    if (s_library != nullptr)
        return true;
    // Resolved into a table of its own first, so that a failed load leaves the bound one untouched.
    ZRWebKitRuntime bound{};
    void* library = Bind(libraryName, bound);
    if (library == nullptr)
        return false;
    ZRwebkit = bound;
    s_library = library;
    return true;
}

bool ZRWebKitRuntimeStart()
{
    if (s_started)
        return true;
    if (!ZRWebKitRuntimeLoad(kZRWebKitLibraryName))
        return false;
    // The toolkit is the desktop services' own, started once on the engine's display.
    s_started = ZRDesktopToolkitStart();
    return s_started;
}
