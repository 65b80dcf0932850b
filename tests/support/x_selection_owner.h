// Clients of the tests' X server that own a selection and answer badly: one never answers, as a
// program that hangs would; one answers text in pieces (INCR) that are tiny and slow.
#pragma once
#include <atomic>
#include <string>
#include <thread>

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

// Owns the selection on a thread and a connection of its own and gives any form asked for (but
// the list of forms) in pieces of one byte, each a while after the reader took the last, until the
// time given has passed; only then does it end the transfer.
class XTricklingOwner {
public:
    XTricklingOwner(const std::string& display, const char* selection, double pieceSeconds, double endSeconds);
    ~XTricklingOwner();
    XTricklingOwner(const XTricklingOwner&) = delete;
    XTricklingOwner& operator=(const XTricklingOwner&) = delete;

    bool Owns() const { return m_owns; }
    // How many pieces the reader has taken so far.
    int Pieces() const { return m_pieces; }

private:
    void Run(double pieceSeconds, double endSeconds);

    _XDisplay* m_display = nullptr;
    bool m_owns = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_pieces{0};
    std::thread m_thread;
};

// The window that owns the selection now (0: none), asked on a connection of its own.
unsigned long XSelectionOwnerOf(const std::string& display, const char* selection);
