// The web runtime (WebKitGTK with its GTK), opened by name when the first browser factory is made
// and bound through a table of function pointers, so that the program runs without it. Only the
// runtime's headers are used at build time; no part of the program links against it.
#pragma once
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

// Every function of the runtime the browser calls, under its own name.
#define ZR_WEBKIT_FUNCTIONS(X)                                                                                         \
    X(g_main_context_iteration)                                                                                        \
    X(g_object_unref)                                                                                                  \
    X(g_object_ref)                                                                                                    \
    X(g_signal_connect_data)                                                                                           \
    X(g_signal_handlers_disconnect_matched)                                                                            \
    X(g_error_free)                                                                                                    \
    X(g_free)                                                                                                          \
    X(g_strfreev)                                                                                                      \
    X(g_timeout_add)                                                                                                   \
    X(g_source_remove)                                                                                                 \
    X(gdk_display_get_default)                                                                                         \
    X(gdk_x11_window_foreign_new_for_display)                                                                          \
    X(gdk_x11_window_get_xid)                                                                                          \
    X(gdk_window_reparent)                                                                                             \
    X(gtk_window_new)                                                                                                  \
    X(gtk_window_move)                                                                                                 \
    X(gtk_window_resize)                                                                                               \
    X(gtk_container_add)                                                                                               \
    X(gtk_widget_realize)                                                                                              \
    X(gtk_widget_show_all)                                                                                             \
    X(gtk_widget_destroy)                                                                                              \
    X(gtk_widget_get_window)                                                                                           \
    X(gtk_widget_set_sensitive)                                                                                        \
    X(gtk_widget_get_sensitive)                                                                                        \
    X(jsc_value_is_string)                                                                                             \
    X(jsc_value_is_number)                                                                                             \
    X(jsc_value_is_boolean)                                                                                            \
    X(jsc_value_is_array)                                                                                              \
    X(jsc_value_is_object)                                                                                             \
    X(jsc_value_to_string)                                                                                             \
    X(jsc_value_to_double)                                                                                             \
    X(jsc_value_to_boolean)                                                                                            \
    X(jsc_value_object_get_property)                                                                                   \
    X(jsc_value_object_get_property_at_index)                                                                          \
    X(jsc_value_object_enumerate_properties)                                                                           \
    X(webkit_web_context_new_ephemeral)                                                                                \
    X(webkit_web_view_get_type)                                                                                        \
    X(webkit_user_content_manager_new)                                                                                 \
    X(webkit_user_content_manager_register_script_message_handler)                                                     \
    X(webkit_user_content_manager_unregister_script_message_handler)                                                   \
    X(webkit_user_content_manager_add_script)                                                                          \
    X(webkit_user_content_manager_remove_all_scripts)                                                                  \
    X(webkit_user_script_new)                                                                                          \
    X(webkit_user_script_unref)                                                                                        \
    X(webkit_javascript_result_get_js_value)                                                                           \
    X(webkit_web_view_get_settings)                                                                                    \
    X(webkit_settings_set_user_agent)                                                                                  \
    X(webkit_settings_set_allow_file_access_from_file_urls)                                                            \
    X(webkit_settings_set_allow_universal_access_from_file_urls)                                                       \
    X(webkit_settings_set_javascript_can_open_windows_automatically)                                                   \
    X(webkit_web_view_load_uri)                                                                                        \
    X(webkit_web_view_load_html)                                                                                       \
    X(webkit_web_view_get_uri)                                                                                         \
    X(webkit_web_view_go_back)                                                                                         \
    X(webkit_web_view_go_forward)                                                                                      \
    X(webkit_web_view_reload)                                                                                          \
    X(webkit_web_view_stop_loading)                                                                                    \
    X(webkit_web_view_can_go_back)                                                                                     \
    X(webkit_web_view_can_go_forward)                                                                                  \
    X(webkit_web_view_get_tls_info)                                                                                    \
    X(webkit_web_view_get_estimated_load_progress)                                                                     \
    X(webkit_web_view_evaluate_javascript)                                                                             \
    X(webkit_web_view_evaluate_javascript_finish)                                                                      \
    X(webkit_web_view_get_main_resource)                                                                               \
    X(webkit_web_resource_get_data)                                                                                    \
    X(webkit_web_resource_get_data_finish)                                                                             \
    X(webkit_policy_decision_use)                                                                                      \
    X(webkit_policy_decision_ignore)                                                                                   \
    X(webkit_navigation_policy_decision_get_navigation_action)                                                         \
    X(webkit_navigation_action_get_request)                                                                            \
    X(webkit_navigation_action_get_navigation_type)                                                                    \
    X(webkit_navigation_action_is_user_gesture)                                                                        \
    X(webkit_uri_request_get_uri)                                                                                      \
    X(webkit_context_menu_get_n_items)                                                                                 \
    X(webkit_context_menu_get_item_at_position)                                                                        \
    X(webkit_context_menu_remove)                                                                                      \
    X(webkit_context_menu_item_get_stock_action)                                                                       \
    X(webkit_context_menu_item_is_separator)                                                                           \
    X(webkit_authentication_request_cancel)                                                                            \
    X(webkit_authentication_request_authenticate)                                                                      \
    X(webkit_authentication_request_get_security_origin)                                                               \
    X(webkit_authentication_request_get_realm)                                                                         \
    X(webkit_authentication_request_get_scheme)                                                                        \
    X(webkit_security_origin_get_protocol)                                                                             \
    X(webkit_security_origin_get_host)                                                                                 \
    X(webkit_security_origin_get_port)                                                                                 \
    X(webkit_security_origin_unref)                                                                                    \
    X(webkit_credential_new)                                                                                           \
    X(webkit_credential_free)

// Holds one function pointer per runtime function, filled by name at run time. Bind resolves each
// slot with dlsym into a zeroed local table, and ZRWebKitRuntimeLoad copies that table whole into
// ZRwebkit only when no slot is null, so the shared table is either entirely null or entirely
// bound. Callers must therefore load successfully before calling through it. A failed toolkit
// start does not undo the binding: the next ZRWebKitRuntimeStart finds the library already open
// and retries only the toolkit. Probing fills a table that is dropped when its library handle is
// closed, so ZRwebkit never sees those pointers.
struct ZRWebKitRuntime {
// Turns one listed name into one member: gtk_window_move becomes a pointer of type void
// (*)(GtkWindow*, gint, gint), itself called gtk_window_move. The operand of decltype is never
// evaluated, so taking the address here needs the header's declaration but leaves no symbol for
// the linker to find. The leading :: is required because the member has the same name as the
// function; without it the name would change meaning inside the struct. The type comes from the
// build headers alone, and Bind casts whatever dlsym returns to it, so a differing signature in
// the loaded library would go unnoticed.
#define ZR_WEBKIT_SLOT(name) decltype(&::name) name;
    // Expands the list into members, the same list Bind walks to fill them, so a name added there
    // gains both its slot and its lookup. The spelling must be the exported symbol, since Bind
    // turns it into the dlsym string, and a macro such as g_signal_connect cannot be listed, only
    // the g_signal_connect_data function beneath it. Each added name also becomes a condition for
    // loading: if one is absent, Bind closes the library and no browser function is bound. GLib
    // and GTK names resolve through the same handle because dlsym also searches the library's
    // dependencies.
    ZR_WEBKIT_FUNCTIONS(ZR_WEBKIT_SLOT)
#undef ZR_WEBKIT_SLOT
    // g_object_new is variadic; it is reached through a plain pointer of its own type.
    decltype(&::g_object_new) g_object_new;
};

// The bound functions; valid once ZRWebKitRuntimeLoad has succeeded.
extern ZRWebKitRuntime ZRwebkit;

// The library the loader opens by default.
constexpr const char* kZRWebKitLibraryName = "libwebkit2gtk-4.1.so.0";

// Opens the library and binds every function; the first name missing releases the library and
// fails. A success lasts for the run (nothing unloads it); a failure leaves things as before.
bool ZRWebKitRuntimeLoad(const char* libraryName);
// Loads the runtime (once) and starts its toolkit on the X display; false when either fails, in
// which case a later call tries again.
bool ZRWebKitRuntimeStart();
