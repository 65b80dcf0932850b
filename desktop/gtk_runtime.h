// The toolkit (GTK 3 with its GLib), opened by name and bound through one table of function
// pointers, so that the program runs without it. Only the toolkit's headers are used at build
// time. The functions are listed by the service that calls them; a new service (a native theme's
// style contexts and gtk_render_* calls) adds its list and names it in ZR_GTK_FUNCTIONS, and is
// bound with the rest.
#pragma once
#include <gtk/gtk.h>
#include <gtk/gtkx.h>

// Starting the toolkit, its main context, and what every dialog does with its window.
#define ZR_GTK_TOOLKIT_FUNCTIONS(X)                                                                                    \
    X(g_main_context_iteration)                                                                                        \
    X(g_main_context_pending)                                                                                          \
    X(g_timeout_add)                                                                                                   \
    X(g_source_remove)                                                                                                 \
    X(g_free)                                                                                                          \
    X(g_slist_free)                                                                                                    \
    X(g_object_ref_sink)                                                                                               \
    X(g_object_unref)                                                                                                  \
    X(g_signal_connect_data)                                                                                           \
    X(gdk_set_allowed_backends)                                                                                        \
    X(gdk_display_get_default)                                                                                         \
    X(gdk_x11_window_foreign_new_for_display)                                                                          \
    X(gdk_window_set_transient_for)                                                                                    \
    X(gdk_window_get_origin)                                                                                           \
    X(gdk_window_get_width)                                                                                            \
    X(gdk_window_get_height)                                                                                           \
    X(gtk_init_check)                                                                                                  \
    X(gtk_widget_realize)                                                                                              \
    X(gtk_widget_get_window)                                                                                           \
    X(gtk_widget_destroy)                                                                                              \
    X(gtk_widget_grab_focus)                                                                                           \
    X(gtk_window_set_title)                                                                                            \
    X(gtk_window_set_modal)                                                                                            \
    X(gtk_window_move)                                                                                                 \
    X(gtk_window_present_with_time)                                                                                    \
    X(gtk_dialog_run)                                                                                                  \
    X(gtk_dialog_add_button)                                                                                           \
    X(gtk_dialog_set_default_response)                                                                                 \
    X(gtk_dialog_get_widget_for_response)

// The file, folder and colour dialogs.
#define ZR_GTK_STANDARD_DIALOG_FUNCTIONS(X)                                                                            \
    X(gtk_file_chooser_dialog_new)                                                                                     \
    X(gtk_file_chooser_set_select_multiple)                                                                            \
    X(gtk_file_chooser_set_do_overwrite_confirmation)                                                                  \
    X(gtk_file_chooser_set_local_only)                                                                                 \
    X(gtk_file_chooser_set_current_folder)                                                                             \
    X(gtk_file_chooser_set_current_name)                                                                               \
    X(gtk_file_chooser_add_filter)                                                                                     \
    X(gtk_file_chooser_get_filter)                                                                                     \
    X(gtk_file_chooser_get_filenames)                                                                                  \
    X(gtk_file_filter_new)                                                                                             \
    X(gtk_file_filter_set_name)                                                                                        \
    X(gtk_file_filter_add_pattern)                                                                                     \
    X(gtk_color_chooser_dialog_new)                                                                                    \
    X(gtk_color_chooser_set_use_alpha)                                                                                 \
    X(gtk_color_chooser_set_rgba)                                                                                      \
    X(gtk_color_chooser_get_rgba)                                                                                      \
    X(gtk_color_chooser_add_palette)

#define ZR_GTK_FUNCTIONS(X)                                                                                            \
    ZR_GTK_TOOLKIT_FUNCTIONS(X)                                                                                        \
    ZR_GTK_STANDARD_DIALOG_FUNCTIONS(X)

struct ZRGtkRuntime {
#define ZR_GTK_SLOT(name) decltype(&::name) name;
    ZR_GTK_FUNCTIONS(ZR_GTK_SLOT)
#undef ZR_GTK_SLOT
};

// The bound functions; valid once ZRGtkRuntimeLoad has succeeded.
extern ZRGtkRuntime ZRgtk;

// The library opened.
constexpr const char* kZRGtkLibraryName = "libgtk-3.so.0";

// Opens the library and binds every function; the first name missing closes it again and fails.
// A success lasts for the run; a failure leaves the table as it was.
bool ZRGtkRuntimeLoad();

// Runs a dialog as the desktop's dialogs run: modal, transient for the owner (an X window, 0 for
// none) and centred on it, focused as it appears, with the host's pass running meanwhile; then
// the dialog is destroyed and what its going left for the toolkit to do is done. Answers the
// dialog's response.
gint ZRGtkRunDialog(GtkWidget* dialog, unsigned long owner);
