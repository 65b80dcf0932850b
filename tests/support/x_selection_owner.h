// A client of the tests' X server that takes a selection and then never answers for it, as a
// program that hangs would.
#pragma once
#include <string>

struct _XDisplay;

class XSilentOwner {
public:
    XSilentOwner(const std::string& display, const char* selection);
    ~XSilentOwner();
    XSilentOwner(const XSilentOwner&) = delete;
    XSilentOwner& operator=(const XSilentOwner&) = delete;

    bool Owns() const { return m_owns; }

private:
    _XDisplay* m_display = nullptr;
    bool m_owns = false;
};

// The window that owns the selection now (0: none), asked on a connection of its own.
unsigned long XSelectionOwnerOf(const std::string& display, const char* selection);
