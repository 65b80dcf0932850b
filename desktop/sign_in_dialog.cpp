// The sign-in prompt: the message, the realm and the security note above two labelled fields,
// the password's hidden, with "Log In" as the default button, so that Return in either field
// signs in. The user name field has the focus first.
#include "desktop/sign_in_dialog.h"

#include <new>

#include "gtk_runtime.h"

namespace {

// Alignment 0 sets the text against the starting edge, where the toolkit would centre it. The long
// texts wrap; the field captions are made without wrapping.
GtkWidget* Label(const std::string& text, bool wrap)
{
    GtkWidget* label = ZRgtk.gtk_label_new(text.c_str());
    ZRgtk.gtk_label_set_xalign(reinterpret_cast<GtkLabel*>(label), 0);
    ZRgtk.gtk_label_set_line_wrap(reinterpret_cast<GtkLabel*>(label), wrap);
    return label;
}

GtkWidget* Field(bool hidden)
{
    GtkWidget* entry = ZRgtk.gtk_entry_new();
    auto* field = reinterpret_cast<GtkEntry*>(entry);
    // The toolkit counts this limit in characters, so the UTF-8 text read back can be longer than
    // the limit in bytes.
    ZRgtk.gtk_entry_set_max_length(field, gint(kZRDesktopSignInMaxCharacters));
    ZRgtk.gtk_entry_set_visibility(field, !hidden);
    // Return in the field presses the window's default button, so this works only together with
    // the default response set on the dialog.
    ZRgtk.gtk_entry_set_activates_default(field, TRUE);
    // The fields take up the spare width, and the captions beside them keep their natural size.
    ZRgtk.gtk_widget_set_hexpand(entry, TRUE);
    return entry;
}

}  // namespace

// Both strings are outputs and must not be null. They hold text only when the outcome is
// confirmed; on cancel or failure they come back empty.
ZRDesktopOutcome ZRDesktopRunSignInDialog(const ZRDesktopSignInTexts& texts, unsigned long owner, std::string* userName,
                                          std::string* password)
{
    // Cleared before anything can fail, so that an early return doesn't leave the caller's old
    // text looking like an answer.
    userName->clear();
    password->clear();
    if (!ZRDesktopStart())
        return ZRDesktopOutcome::kUnavailable;
    try {
        GtkWidget* dialog = ZRgtk.gtk_dialog_new();
        auto* box = reinterpret_cast<GtkDialog*>(dialog);
        ZRgtk.gtk_window_set_title(reinterpret_cast<GtkWindow*>(dialog), texts.title.c_str());
        ZRgtk.gtk_window_set_resizable(reinterpret_cast<GtkWindow*>(dialog), FALSE);
        ZRgtk.gtk_dialog_add_button(box, texts.cancelButton.c_str(), GTK_RESPONSE_CANCEL);
        ZRgtk.gtk_dialog_add_button(box, texts.logInButton.c_str(), GTK_RESPONSE_OK);
        // Comes after the buttons are added, because the call looks among the existing buttons for
        // the one with this response.
        ZRgtk.gtk_dialog_set_default_response(box, GTK_RESPONSE_OK);

        GtkWidget* grid = ZRgtk.gtk_grid_new();
        auto* cells = reinterpret_cast<GtkGrid*>(grid);
        ZRgtk.gtk_grid_set_row_spacing(cells, 6);
        ZRgtk.gtk_grid_set_column_spacing(cells, 12);
        ZRgtk.gtk_container_set_border_width(reinterpret_cast<GtkContainer*>(grid), 12);
        // The numbers are column, row, width and height. The three texts span both columns in rows
        // 0 to 2; rows 3 and 4 hold a caption in column 0 and its field in column 1.
        ZRgtk.gtk_grid_attach(cells, Label(texts.message, true), 0, 0, 2, 1);
        ZRgtk.gtk_grid_attach(cells, Label(texts.realm, true), 0, 1, 2, 1);
        ZRgtk.gtk_grid_attach(cells, Label(texts.securityNote, true), 0, 2, 2, 1);
        GtkWidget* user = Field(false);
        GtkWidget* secret = Field(true);
        ZRgtk.gtk_grid_attach(cells, Label(texts.userNameLabel, false), 0, 3, 1, 1);
        ZRgtk.gtk_grid_attach(cells, user, 1, 3, 1, 1);
        ZRgtk.gtk_grid_attach(cells, Label(texts.passwordLabel, false), 0, 4, 1, 1);
        ZRgtk.gtk_grid_attach(cells, secret, 1, 4, 1, 1);
        ZRgtk.gtk_container_add(reinterpret_cast<GtkContainer*>(ZRgtk.gtk_dialog_get_content_area(box)), grid);
        // Widgets start hidden in this toolkit, so the grid and all it holds must be shown
        // explicitly.
        ZRgtk.gtk_widget_show_all(grid);
        // Follows the adding of the grid to the dialog, as a widget can take the focus only inside
        // a window.
        ZRgtk.gtk_widget_grab_focus(user);

        // Gives the handler the two fields to read and the strings to fill. The fields must be
        // read during the response, while the dialog still exists.
        struct Answer {
            GtkWidget* user;
            GtkWidget* secret;
            std::string* userName;
            std::string* password;
            bool confirmed = false;
            bool failed = false;
        } answer{user, secret, userName, password};
        auto read = [](GtkDialog*, gint response, gpointer data) {
            auto* into = static_cast<Answer*>(data);
            if (response != GTK_RESPONSE_OK)
                return;
            // The entries own the text they return, so it is copied into the caller's strings. The
            // copies can run out of memory, and that exception must not pass through the toolkit's
            // C code.
            try {
                *into->userName = ZRgtk.gtk_entry_get_text(reinterpret_cast<GtkEntry*>(into->user));
                *into->password = ZRgtk.gtk_entry_get_text(reinterpret_cast<GtkEntry*>(into->secret));
                into->confirmed = true;
            } catch (const std::bad_alloc&) {
                into->failed = true;
            }
        };
        ZRgtk.g_signal_connect_data(dialog, "response", G_CALLBACK(+read), &answer, nullptr, GConnectFlags(0));
        ZRGtkRunDialog(dialog, owner);
        // If copying the password fails, the user name has already been stored; clearing both
        // keeps half an answer from reaching the caller.
        if (!answer.confirmed) {
            userName->clear();
            password->clear();
            return answer.failed ? ZRDesktopOutcome::kUnavailable : ZRDesktopOutcome::kCancelled;
        }
        return ZRDesktopOutcome::kConfirmed;
    } catch (const std::bad_alloc&) {
        return ZRDesktopOutcome::kUnavailable;
    }
}
