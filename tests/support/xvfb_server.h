// A virtual X server for the tests that need a display: one Xvfb on a free display number,
// started on first use and stopped when the test program ends, with $DISPLAY pointing at it.
// Tests call XvfbDisplay() and, when it answers nothing, leave through XVFB_SKIP_OR_FAIL: a skip on
// a developer's machine, a failure under CI (the CI variable set), where a machine without a display
// server must not pass silently.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#define XVFB_SKIP_OR_FAIL(why)                                \
    do {                                                      \
        if (std::getenv("CI") != nullptr)                     \
            GTEST_FAIL() << (why);                            \
        GTEST_SKIP() << (why);                                \
    } while (false)

// The display name ("":N") of the running server, starting it when needed; empty when Xvfb is
// not installed or would not start, with the reason in *why.
std::string XvfbDisplay(std::string* why);

// A server of a test's own beside the shared one, started with further arguments (such as
// "-extension", "RENDER", which leaves an extension out) and stopped when the object goes.
class XvfbExtraServer {
public:
    explicit XvfbExtraServer(const std::vector<std::string>& arguments);
    ~XvfbExtraServer();
    XvfbExtraServer(const XvfbExtraServer&) = delete;
    XvfbExtraServer& operator=(const XvfbExtraServer&) = delete;

    // ":N", or empty when the server did not start, with the reason in Failure().
    const std::string& Display() const { return m_display; }
    const std::string& Failure() const { return m_failure; }

private:
    int m_process = -1;
    std::string m_display;
    std::string m_failure;
};
