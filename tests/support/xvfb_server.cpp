// The tests' Xvfb: a child process that picks a free display number itself and writes it to a pipe
// once it takes connections, so that programs running side by side never share a server.
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace {

pid_t s_server = -1;
std::string s_display;
std::string s_failure;

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void Stop()
{
    if (s_server > 0) {
        kill(s_server, SIGTERM);
        int status = 0;
        waitpid(s_server, &status, 0);
        s_server = -1;
    }
}

class XvfbEnvironment : public testing::Environment {
public:
    void TearDown() override { Stop(); }
};

[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new XvfbEnvironment);

void Start()
{
    const char* program = "/usr/bin/Xvfb";
    if (!Exists(program)) {
        s_failure = "Xvfb is not installed (tools/setup.sh installs it)";
        return;
    }
    int channel[2];
    if (pipe(channel) != 0) {
        s_failure = "no pipe for Xvfb";
        return;
    }
    std::string screen = "1280x800x24";
    char* argv[] = {const_cast<char*>(program), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                    const_cast<char*>("-screen"), const_cast<char*>("0"), screen.data(), const_cast<char*>("-nolisten"),
                    const_cast<char*>("tcp"),
                    // Kept as it is when the last client of one test goes, for the next.
                    const_cast<char*>("-noreset"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The read end is closed first: it may be descriptor 3 itself.
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 3);
    pid_t child = -1;
    const int failed = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    if (failed != 0) {
        close(channel[0]);
        s_failure = "Xvfb could not be started";
        return;
    }
    // The server writes its display number once it takes connections.
    std::string number;
    pollfd ready{channel[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) == 1 && read(channel[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(channel[0]);
    if (number.empty()) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        s_failure = "Xvfb did not start";
        return;
    }
    s_server = child;
    s_display = ":" + number;
    setenv("DISPLAY", s_display.c_str(), 1);
}

}  // namespace

std::string XvfbDisplay(std::string* why)
{
    if (s_display.empty() && s_failure.empty())
        Start();
    *why = s_failure;
    return s_display;
}
