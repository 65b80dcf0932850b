// Other programs for the engine's drags and selections, each on a thread and a connection of its
// own: a window that takes drops (XDND), and a reader of a selection's text. Xlib's names stay
// out of the tests.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct _XDisplay;

class XDropTarget {
public:
    explicit XDropTarget(const std::string& display);
    ~XDropTarget();
    XDropTarget(const XDropTarget&) = delete;
    XDropTarget& operator=(const XDropTarget&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    // How the window says it takes drops: by itself, through a proxy window (which then alone
    // carries XdndAware, and is where the messages go), or naming a proxy that does not name
    // itself (left over, so the window's own XdndAware counts).
    enum class Proxy { kNone, kWorking, kStale };
    // Shows a window that takes drops at x, y on the root, of that XDND version; it answers every
    // position with the action (an XDND action name, or "" to refuse the drop), and on a drop
    // reads the text through XdndSelection and finishes with that action. False when the window
    // did not show.
    bool Start(int x, int y, int width, int height, const std::string& action, long version = 5,
               Proxy proxy = Proxy::kNone);
    // What it was told, in order: "enter", "position", "leave" and "drop", separated by ";"
    // (positions after the first in a row are left out).
    std::string Log();
    // The forms the source listed at its enter (";" after each), and the text it read on the drop.
    std::string Types();
    std::string Text();
    // The drop was finished, or the source left.
    bool Done() const { return m_done; }
    // The version the source's enter named (0 before one), and whether every message named the
    // window itself, whichever window it was sent to.
    long EnterVersion() const { return m_enterVersion; }
    bool AllAimedAtWindow() const { return m_aimed; }

private:
    void Run(std::string action);

    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    unsigned long m_proxy = 0;
    std::atomic<long> m_enterVersion{0};
    std::atomic<bool> m_aimed{true};
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::string m_log, m_types, m_text;
};

// Reads the text of a selection ("PRIMARY", "CLIPBOARD") as UTF8_STRING, on a thread, so that the
// owner can answer meanwhile.
class XSelectionReader {
public:
    XSelectionReader(const std::string& display, const char* selection);
    ~XSelectionReader();
    XSelectionReader(const XSelectionReader&) = delete;
    XSelectionReader& operator=(const XSelectionReader&) = delete;

    bool Done() const { return m_done; }
    // The text read (read once Done), "(none)" when the owner refused or there was none.
    std::string text;

private:
    _XDisplay* m_display = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
};
