// Opening the toolkit by name, starting it on the host's display, its one main-context pump, and
// the modal run every desktop dialog shares. Whether the desktop services may be used is decided
// once; the toolkit's start may be tried again, as the browser runtime relies on.
#include "gtk_runtime.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "desktop/desktop.h"

ZRGtkRuntime ZRgtk;

namespace {

void* s_library = nullptr;
bool s_started = false;
std::string s_displayName;
ZRDesktopHostPass s_hostPass = nullptr;
void* s_hostContext = nullptr;

enum class Availability : uint8_t { kUnknown, kAvailable, kUnavailable };
Availability s_availability = Availability::kUnknown;

// The most dispatches one pump makes.
constexpr int kIterationsPerPump = 64;

gboolean RunHostPass(gpointer)
{
    if (s_hostPass != nullptr)
        s_hostPass(s_hostContext);
    return G_SOURCE_CONTINUE;
}

// Without a window manager nothing gives a new window the focus; the toolkit asks the server
// itself then, which only succeeds once the window is on the screen.
gboolean FocusOnMap(GtkWidget* widget, GdkEvent*, gpointer)
{
    ZRgtk.gtk_window_present_with_time(reinterpret_cast<GtkWindow*>(widget), GDK_CURRENT_TIME);
    return FALSE;
}

// The dialog's centre on the owner's, once the dialog's size is known: its first allocation,
// before it is on the screen (a dialog may size itself from what it remembers only then).
struct Placement {
    GdkWindow* owner;
    bool placed;
};

void PlaceOver(GtkWidget* dialog, GdkRectangle* allocation, gpointer data)
{
    auto* placement = static_cast<Placement*>(data);
    if (std::exchange(placement->placed, true))
        return;
    gint x = 0, y = 0;
    ZRgtk.gdk_window_get_origin(placement->owner, &x, &y);
    const gint left = x + ZRgtk.gdk_window_get_width(placement->owner) / 2 - allocation->width / 2;
    const gint top = y + ZRgtk.gdk_window_get_height(placement->owner) / 2 - allocation->height / 2;
    ZRgtk.gtk_window_move(reinterpret_cast<GtkWindow*>(dialog), std::max(left, 0), std::max(top, 0));
}

// A program's toplevel windows carry their class; a view inside one (a browser's) does not.
bool HasClass(Display* display, Window window)
{
    XClassHint hint{};
    if (ZRgtk.XGetClassHint(display, window, &hint) == 0)
        return false;
    ZRgtk.XFree(hint.res_name);
    ZRgtk.XFree(hint.res_class);
    return true;
}

// The toplevel window the given one is in, which a dialog can be transient for; the window itself
// when it has none or is gone.
unsigned long ToplevelOf(unsigned long window)
{
    GdkDisplay* gdkDisplay = ZRgtk.gdk_display_get_default();
    Display* display = ZRgtk.gdk_x11_display_get_xdisplay(gdkDisplay);
    ZRgtk.gdk_x11_display_error_trap_push(gdkDisplay);
    Window current = window, found = window;
    // Bounded, so that a broken tree cannot hold the caller.
    for (int depth = 0; depth < 64; depth++) {
        if (HasClass(display, current)) {
            found = current;
            break;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (ZRgtk.XQueryTree(display, current, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            ZRgtk.XFree(children);
        if (parent == 0 || parent == root)
            break;
        current = parent;
    }
    ZRgtk.gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    return found;
}

}  // namespace

bool ZRGtkRuntimeLoad()
{
    if (s_library != nullptr)
        return true;
    void* library = dlopen(kZRGtkLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    // Resolved into a table of its own first, so that a failed load leaves the bound one untouched.
    ZRGtkRuntime bound{};
    bool complete = true;
#define ZR_GTK_BIND(name)                                                                                              \
    if (complete) {                                                                                                    \
        bound.name = reinterpret_cast<decltype(bound.name)>(dlsym(library, #name));                                    \
        complete = bound.name != nullptr;                                                                              \
    }
    ZR_GTK_FUNCTIONS(ZR_GTK_BIND)
#undef ZR_GTK_BIND
    if (!complete) {
        dlclose(library);
        return false;
    }
    ZRgtk = bound;
    s_library = library;
    return true;
}

void ZRDesktopAttachHost(const char* displayName, ZRDesktopHostPass pass, void* context)
{
    s_displayName = displayName != nullptr ? displayName : "";
    s_hostPass = pass;
    s_hostContext = context;
}

void ZRDesktopDetachHost()
{
    s_hostPass = nullptr;
    s_hostContext = nullptr;
}

bool ZRDesktopIsAvailable()
{
    if (s_availability == Availability::kUnknown) {
        const char* disabled = std::getenv(kZRDesktopDisableVariable);
        const bool usable = (disabled == nullptr || *disabled == 0) && !s_displayName.empty() && ZRGtkRuntimeLoad();
        s_availability = usable ? Availability::kAvailable : Availability::kUnavailable;
    }
    return s_availability == Availability::kAvailable;
}

bool ZRDesktopStart()
{
    if (!ZRDesktopIsAvailable())
        return false;
    if (!ZRDesktopToolkitStart())
        s_availability = Availability::kUnavailable;
    return s_availability == Availability::kAvailable;
}

bool ZRDesktopToolkitStart()
{
    if (s_started)
        return true;
    if (!ZRGtkRuntimeLoad())
        return false;
    // The engine's screen is X11; a toolkit on another back end could not hold its windows. The
    // display is given as the toolkit's own option, so it is the engine's whatever DISPLAY says.
    ZRgtk.gdk_set_allowed_backends("x11");
    std::string program = "wexmoral", option = "--display", name = s_displayName;
    char* arguments[] = {program.data(), option.data(), name.data(), nullptr};
    int count = name.empty() ? 1 : 3;
    char** argv = arguments;
    s_started = ZRgtk.gtk_init_check(&count, &argv) != FALSE;
    return s_started;
}

void ZRDesktopToolkitIterate()
{
    if (!s_started)
        return;
    for (int i = 0; i < kIterationsPerPump && ZRgtk.g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

gint ZRGtkRunDialog(GtkWidget* dialog, unsigned long owner)
{
    auto* window = reinterpret_cast<GtkWindow*>(dialog);
    ZRgtk.gtk_window_set_modal(window, TRUE);
    ZRgtk.gtk_widget_realize(dialog);
    GdkWindow* foreign =
        owner != 0 ? ZRgtk.gdk_x11_window_foreign_new_for_display(ZRgtk.gdk_display_get_default(), ToplevelOf(owner))
                   : nullptr;
    Placement placement{foreign, false};
    if (foreign != nullptr) {
        ZRgtk.gdk_window_set_transient_for(ZRgtk.gtk_widget_get_window(dialog), foreign);
        ZRgtk.g_signal_connect_data(dialog, "size-allocate", G_CALLBACK(PlaceOver), &placement, nullptr,
                                    GConnectFlags(0));
    }
    ZRgtk.g_signal_connect_data(dialog, "map-event", G_CALLBACK(FocusOnMap), nullptr, nullptr, GConnectFlags(0));
    const guint pass = ZRgtk.g_timeout_add(kZRDesktopHostPassMillis, RunHostPass, nullptr);
    const gint response = ZRgtk.gtk_dialog_run(reinterpret_cast<GtkDialog*>(dialog));
    ZRgtk.g_source_remove(pass);
    ZRgtk.gtk_widget_destroy(dialog);
    if (foreign != nullptr)
        ZRgtk.g_object_unref(foreign);
    // The window is taken off the screen, and what its going set off runs, before the host goes on.
    for (int i = 0; i < kIterationsPerPump && ZRgtk.g_main_context_pending(nullptr); ++i)
        ZRgtk.g_main_context_iteration(nullptr, FALSE);
    return response;
}
