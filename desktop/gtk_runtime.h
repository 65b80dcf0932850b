// The toolkit (GTK 3 with its GLib), opened by name and bound through one table of function
// pointers, so that the program runs without it. Only the toolkit's headers are used at build
// time. The functions are listed by the service that calls them; a new service (a native theme's
// style contexts and gtk_render_* calls) adds its list and names it in ZR_GTK_FUNCTIONS, and is
// bound with the rest.
#pragma once
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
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
    X(gdk_x11_display_get_xdisplay)                                                                                    \
    X(gdk_x11_display_error_trap_push)                                                                                 \
    X(gdk_x11_display_error_trap_pop_ignored)                                                                          \
    X(XQueryTree)                                                                                                      \
    X(XGetClassHint)                                                                                                   \
    X(XFree)                                                                                                           \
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

// The print and page-setup dialogs.
#define ZR_GTK_PRINT_DIALOG_FUNCTIONS(X)                                                                               \
    X(g_dgettext)                                                                                                      \
    X(g_filename_to_uri)                                                                                               \
    X(g_filename_from_uri)                                                                                             \
    X(g_list_free)                                                                                                     \
    X(gtk_paper_size_get_paper_sizes)                                                                                  \
    X(gtk_paper_size_get_width)                                                                                        \
    X(gtk_paper_size_get_height)                                                                                       \
    X(gtk_paper_size_copy)                                                                                             \
    X(gtk_paper_size_free)                                                                                             \
    X(gtk_paper_size_new_custom)                                                                                       \
    X(gtk_page_setup_new)                                                                                              \
    X(gtk_page_setup_set_paper_size)                                                                                   \
    X(gtk_page_setup_set_orientation)                                                                                  \
    X(gtk_page_setup_get_paper_size)                                                                                   \
    X(gtk_page_setup_get_orientation)                                                                                  \
    X(gtk_print_settings_new)                                                                                          \
    X(gtk_print_settings_set_printer)                                                                                  \
    X(gtk_print_settings_set)                                                                                          \
    X(gtk_print_settings_get)                                                                                          \
    X(gtk_print_settings_set_n_copies)                                                                                 \
    X(gtk_print_settings_get_n_copies)                                                                                 \
    X(gtk_print_settings_set_collate)                                                                                  \
    X(gtk_print_settings_get_collate)                                                                                  \
    X(gtk_print_settings_set_duplex)                                                                                   \
    X(gtk_print_settings_get_duplex)                                                                                   \
    X(gtk_print_settings_set_use_color)                                                                                \
    X(gtk_print_settings_get_use_color)                                                                                \
    X(gtk_print_settings_set_orientation)                                                                              \
    X(gtk_print_settings_set_page_ranges)                                                                              \
    X(gtk_print_settings_get_page_ranges)                                                                              \
    X(gtk_print_settings_set_print_pages)                                                                              \
    X(gtk_print_settings_get_print_pages)                                                                              \
    X(gtk_printer_is_virtual)                                                                                          \
    X(gtk_printer_get_name)                                                                                            \
    X(gtk_print_unix_dialog_new)                                                                                       \
    X(gtk_print_unix_dialog_set_manual_capabilities)                                                                   \
    X(gtk_print_unix_dialog_set_embed_page_setup)                                                                      \
    X(gtk_print_unix_dialog_set_current_page)                                                                          \
    X(gtk_print_unix_dialog_set_support_selection)                                                                     \
    X(gtk_print_unix_dialog_set_has_selection)                                                                         \
    X(gtk_print_unix_dialog_set_settings)                                                                              \
    X(gtk_print_unix_dialog_set_page_setup)                                                                            \
    X(gtk_print_unix_dialog_get_selected_printer)                                                                      \
    X(gtk_print_unix_dialog_get_settings)                                                                              \
    X(gtk_print_unix_dialog_get_page_setup)                                                                            \
    X(gtk_page_setup_unix_dialog_new)                                                                                  \
    X(gtk_page_setup_unix_dialog_set_print_settings)                                                                   \
    X(gtk_page_setup_unix_dialog_set_page_setup)                                                                       \
    X(gtk_page_setup_unix_dialog_get_page_setup)

// The sign-in prompt.
#define ZR_GTK_SIGN_IN_FUNCTIONS(X)                                                                                    \
    X(gtk_dialog_new)                                                                                                  \
    X(gtk_dialog_get_content_area)                                                                                     \
    X(gtk_window_set_resizable)                                                                                        \
    X(gtk_widget_show_all)                                                                                             \
    X(gtk_widget_set_hexpand)                                                                                          \
    X(gtk_container_add)                                                                                               \
    X(gtk_container_set_border_width)                                                                                  \
    X(gtk_grid_new)                                                                                                    \
    X(gtk_grid_attach)                                                                                                 \
    X(gtk_grid_set_row_spacing)                                                                                        \
    X(gtk_grid_set_column_spacing)                                                                                     \
    X(gtk_label_new)                                                                                                   \
    X(gtk_label_set_xalign)                                                                                            \
    X(gtk_label_set_line_wrap)                                                                                         \
    X(gtk_entry_new)                                                                                                   \
    X(gtk_entry_set_max_length)                                                                                        \
    X(gtk_entry_set_visibility)                                                                                        \
    X(gtk_entry_set_activates_default)                                                                                 \
    X(gtk_entry_get_text)

// The one list both the table's members and the binding in ZRGtkRuntimeLoad are made from, so a
// function added to a list above is declared and looked up with no other change. A name may stand
// in only one of the lists: twice would declare the same member twice and not compile. Every name
// is required, whichever service calls it: if the installed library lacks one print function, the
// whole load fails, and the file dialogs and the sign-in prompt are gone with it. The GLib, GDK
// and Xlib names resolve through the same handle, since dlsym also searches the libraries that the
// opened one depends on.
#define ZR_GTK_FUNCTIONS(X)                                                                                            \
    ZR_GTK_TOOLKIT_FUNCTIONS(X)                                                                                        \
    ZR_GTK_STANDARD_DIALOG_FUNCTIONS(X)                                                                                \
    ZR_GTK_PRINT_DIALOG_FUNCTIONS(X)                                                                                   \
    ZR_GTK_SIGN_IN_FUNCTIONS(X)

// One function pointer for each listed name, called as ZRgtk.gtk_window_move(...). The global
// table has static storage, so its pointers are null until ZRGtkRuntimeLoad succeeds, and a call
// through it before then jumps to null. The load fills a local table and assigns it whole only
// when no lookup came back null, so the global one is either entirely null or entirely bound. The
// members must stay plain pointers for that assignment to be a simple copy.
struct ZRGtkRuntime {
// The member takes the function's name and its exact type from the toolkit's header:
// gtk_window_move becomes a void (*)(GtkWindow*, gint, gint) called gtk_window_move, and a call
// with wrong arguments fails to compile as a direct call would. The leading :: is needed because
// the member has the same name as the function, and the type must come from the global one. The
// operand of decltype is not evaluated, so naming the function here makes no reference for the
// linker, and the program needs no toolkit library to link or start.
#define ZR_GTK_SLOT(name) decltype(&::name) name;
    // Expands to one member per name, in the order of the lists. The order carries no meaning,
    // because ZRGtkRuntimeLoad assigns each member by name from dlsym with that same name as text.
    // Adding or removing a name moves the members after it, so everything that includes this
    // header has to be built again together.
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
// none; a window inside a toplevel stands for that toplevel) and centred on it, focused as it appears, with the host's
// pass running meanwhile; then the dialog is destroyed and what its going left for the toolkit to do is done. Answers
// the dialog's response.
gint ZRGtkRunDialog(GtkWidget* dialog, unsigned long owner);
