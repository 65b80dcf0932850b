// Child processes over posix_spawn and pipes. Pipes are made close-on-exec; the child's copies
// reach it through dup2 in its file actions, which clear the flag on the standard descriptors
// only. Forgotten children are kept in a small list and reaped when asked, never waited for.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/process.h"

extern char** environ;

namespace {

std::mutex g_forgottenLock;
std::vector<int32_t> g_forgotten;

void CloseIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

int32_t ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 0;
}

}  // namespace

bool ZRPlatformProcessStart(const char* const* argv, bool keepInput, bool keepOutput, ZRPlatformChild* out,
                            int* outError)
{
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (::pipe2(input, O_CLOEXEC) != 0 || (keepOutput && ::pipe2(output, O_CLOEXEC) != 0)) {
        *outError = errno;
        CloseIfOpen(input[0]);
        CloseIfOpen(input[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int error = posix_spawn_file_actions_init(&actions);
    if (error == 0) {
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        if (keepOutput) {
            posix_spawn_file_actions_adddup2(&actions, output[1], 1);
            posix_spawn_file_actions_adddup2(&actions, output[1], 2);
        } else {
            // Output nobody reads goes nowhere: a pipe without a reader would end the child the
            // first time it printed anything.
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        error = posix_spawnattr_init(&attributes);
        if (error == 0) {
            // The child starts with default signal dispositions, whatever the engine ignores.
            sigset_t defaults;
            sigemptyset(&defaults);
            sigaddset(&defaults, SIGPIPE);
            posix_spawnattr_setsigdefault(&attributes, &defaults);
            sigset_t none;
            sigemptyset(&none);
            posix_spawnattr_setsigmask(&attributes, &none);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
            pid_t pid = 0;
            error = posix_spawnp(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
            if (error == 0)
                out->pid = pid;
            posix_spawnattr_destroy(&attributes);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ::close(input[0]);
    CloseIfOpen(output[1]);
    if (error != 0) {
        ::close(input[1]);
        CloseIfOpen(output[0]);
        *outError = error;
        return false;
    }
    out->inputFd = keepInput ? input[1] : -1;
    out->outputFd = output[0];
    if (!keepInput)
        ::close(input[1]);
    return true;
}

bool ZRPlatformProcessHasEnded(int32_t pid)
{
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return true;
    return info.si_pid != 0;
}

bool ZRPlatformProcessReap(int32_t pid, int32_t* outExitCode)
{
    int status = 0;
    pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == 0)
        return false;
    *outExitCode = reaped == pid ? ExitCodeOf(status) : 0;
    return true;
}

void ZRPlatformProcessForget(int32_t pid)
{
    std::lock_guard<std::mutex> lock(g_forgottenLock);
    try {
        g_forgotten.push_back(pid);
    } catch (const std::bad_alloc&) {
        // Without room to remember it the child is waited for once now; at worst it stays a zombie.
    }
    std::erase_if(g_forgotten, [](int32_t child) { return ::waitpid(child, nullptr, WNOHANG) != 0; });
}

void ZRPlatformProcessReapForgotten()
{
    std::lock_guard<std::mutex> lock(g_forgottenLock);
    std::erase_if(g_forgotten, [](int32_t child) { return ::waitpid(child, nullptr, WNOHANG) != 0; });
}

bool ZRPlatformProcessSignal(int32_t pid, int signal)
{
    return pid > 0 && ::kill(pid, signal) == 0;
}

int32_t ZRPlatformProcessGetOwnId()
{
    return ::getpid();
}

void ZRPlatformProcessIgnoreBrokenPipes()
{
    ::signal(SIGPIPE, SIG_IGN);
}

void ZRPlatformDescriptorClose(int fd)
{
    CloseIfOpen(fd);
}

bool ZRPlatformProcessWaitEnded(int32_t pid, uint32_t milliseconds, int32_t* outExitCode)
{
    for (uint32_t waited = 0;; waited += 10) {
        if (ZRPlatformProcessReap(pid, outExitCode))
            return true;
        if (waited >= milliseconds)
            return false;
        ::usleep(10000);
    }
}
