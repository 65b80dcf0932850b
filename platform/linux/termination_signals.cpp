// A self-pipe for the termination signals: the handler writes one byte, the only thing it may
// safely do; the reader thread, blocked on the pipe, hands the signal to the engine's callback.
#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

int s_pipe[2] = {-1, -1};
void (*s_callback)(int) = nullptr;

void Caught(int signal)
{
    const int saved = errno;
    const char number = char(signal);
    // A full pipe drops the byte: a request of that kind is already waiting.
    [[maybe_unused]] ssize_t written = ::write(s_pipe[1], &number, 1);
    errno = saved;
}

void ReadSignals()
{
    for (;;) {
        char number;
        ssize_t got = ::read(s_pipe[0], &number, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            return;
        s_callback(number);
    }
}

}  // namespace

bool ZRPlatformTerminationSignalsCatch(void (*callback)(int signal))
{
    if (s_callback != nullptr)
        return true;
    if (::pipe2(s_pipe, O_CLOEXEC) != 0)
        return false;
    ::fcntl(s_pipe[1], F_SETFL, ::fcntl(s_pipe[1], F_GETFL) | O_NONBLOCK);
    s_callback = callback;
    try {
        std::thread(ReadSignals).detach();
    } catch (...) {
        ::close(s_pipe[0]);
        ::close(s_pipe[1]);
        s_pipe[0] = s_pipe[1] = -1;
        s_callback = nullptr;
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = Caught;
    // Once caught the signal's own action comes back: a second one ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    bool installed = true;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal the program was started ignoring (a background job's SIGINT, nohup's SIGHUP)
        // stays ignored.
        struct sigaction previous;
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
    }
    return installed;
}
