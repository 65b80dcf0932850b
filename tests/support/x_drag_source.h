// Another program that drags text over a window with XDND, on a thread and a connection of its
// own: it enters, moves to a point, then drops there (or leaves) after the target's first answer,
// and gives its text to the target's reads. Xlib's names stay out of the tests.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct _XDisplay;

class XDragSource {
public:
    explicit XDragSource(const std::string& display);
    ~XDragSource();
    XDragSource(const XDragSource&) = delete;
    XDragSource& operator=(const XDragSource&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    // Drags text over the window to (x, y) on the root, asking for the action (an XDND action
    // name such as "XdndActionMove").
    void Start(uint32_t target, int x, int y, const char* action, const std::string& text, bool drop);
    // Whether the drag is over: finished by the target after a drop, or left.
    bool Done() const { return m_done; }

    // What the target answered (read once Done): its first status and its finish.
    bool statusAccepted = false;
    std::string statusAction;
    bool finished = false;
    bool finishAccepted = false;
    std::string finishAction;
    int reads = 0;
    // Set before Start for a program that owns the data but never answers a read of it.
    bool silent = false;

private:
    void Run(uint32_t target, int x, int y, std::string action, std::string text, bool drop);

    _XDisplay* m_display = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
};
