// A virtual X server for the tests that need a display: one Xvfb on a free display number,
// started on first use and stopped when the test program ends, with $DISPLAY pointing at it.
// Tests call XvfbDisplay() and skip with its message when it answers nothing.
#pragma once
#include <string>

// The display name ("":N") of the running server, starting it when needed; empty when Xvfb is
// not installed or would not start, with the reason in *why.
std::string XvfbDisplay(std::string* why);
