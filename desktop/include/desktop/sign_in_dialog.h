// The desktop's sign-in prompt: a user name and a password asked for a protected place, with the
// texts the caller gives. It runs modally, as the standard dialogs do.
#pragma once
#include <string>

#include "desktop/desktop.h"

// The prompt's texts, UTF-8.
struct ZRDesktopSignInTexts {
    std::string title;
    std::string message;
    std::string realm;
    std::string securityNote;
    std::string userNameLabel;
    std::string passwordLabel;
    std::string logInButton;
    std::string cancelButton;
};

// The longest user name and password the prompt gives back, in characters.
constexpr size_t kZRDesktopSignInMaxCharacters = 255;

// Confirmed ("Log In"): *userName and *password hold what was typed (either may be empty), each
// cut to kZRDesktopSignInMaxCharacters characters. Cancelled: both are emptied.
ZRDesktopOutcome ZRDesktopRunSignInDialog(const ZRDesktopSignInTexts& texts, unsigned long owner, std::string* userName,
                                          std::string* password);
