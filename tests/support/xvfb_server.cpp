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

void StopServer(pid_t* process)
{
    if (*process > 0) {
        kill(*process, SIGTERM);
        int status = 0;
        waitpid(*process, &status, 0);
        *process = -1;
    }
}

class XvfbEnvironment : public testing::Environment {
public:
    void TearDown() override { StopServer(&s_server); }
};

[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// Starts a server with the arguments after the standard ones; on success *process and *display
// name it, else *failure says why.
void StartServer(const std::vector<std::string>& extra, pid_t* process, std::string* display, std::string* failure)
{
    const char* program = "/usr/bin/Xvfb";
    if (!Exists(program)) {
        *failure = "Xvfb is not installed (tools/setup.sh installs it)";
        return;
    }
    int channel[2];
    if (pipe(channel) != 0) {
        *failure = "no pipe for Xvfb";
        return;
    }
    // Kept as it is when the last client of one test goes, for the next.
    std::vector<std::string> arguments = {program,       "-displayfd", "3",   "-screen", "0",
                                          "1280x800x24", "-nolisten",  "tcp", "-noreset"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The read end is closed first: it may be descriptor 3 itself.
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 3);
    pid_t child = -1;
    const int failed = posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    if (failed != 0) {
        close(channel[0]);
        *failure = "Xvfb could not be started";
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
        *failure = "Xvfb did not start";
        return;
    }
    *process = child;
    *display = ":" + number;
}

}  // namespace

std::string XvfbDisplay(std::string* why)
{
    if (s_display.empty() && s_failure.empty()) {
        StartServer({}, &s_server, &s_display, &s_failure);
        if (!s_display.empty())
            setenv("DISPLAY", s_display.c_str(), 1);
    }
    *why = s_failure;
    return s_display;
}

XvfbExtraServer::XvfbExtraServer(const std::vector<std::string>& arguments)
{
    pid_t process = -1;
    StartServer(arguments, &process, &m_display, &m_failure);
    m_process = process;
}

XvfbExtraServer::~XvfbExtraServer()
{
    pid_t process = m_process;
    StopServer(&process);
}
