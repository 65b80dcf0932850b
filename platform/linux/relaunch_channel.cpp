// The hand-over socket. A request is the tag, the argument count and each argument as a length and
// its bytes (32-bit little-endian numbers); the reply is one such number. The listener serves one
// peer at a time from its thread and wakes from poll on an eventfd when it is stopped.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "platform/relaunch_channel.h"

namespace {

// The tag that starts every request.
constexpr uint32_t kRequestTag = 1027;

// Lowest byte first: 1027 is 0x0403 and goes out as 03 04 00 00.
void PutWord(std::vector<uint8_t>* out, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(uint8_t(word >> shift));
}

// The caller guarantees four readable bytes. Each is widened before its shift, since a top byte of
// 128 or more would not fit a signed int.
uint32_t GetWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool MakeAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The path must be shorter than the field so that a zero from the memset still ends it. An
    // empty path is refused because a leading zero byte means an abstract name on Linux, not a
    // file.
    if (path.empty() || path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

// Asks the kernel who is at the other end, not the peer itself. Offer uses it on the listener and
// Serve on the client.
bool PeerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && length == sizeof credentials &&
           credentials.uid == geteuid();
}

int64_t NowMs()
{
    // The steady clock does not move when the system time is set, so deadlines built on it hold.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits until fd is ready for the events or the deadline passes; also ends early when stopFd
// (when given) is signalled. 1 ready, 0 timed out or stopped, -1 failed.
int WaitReady(int fd, short events, int64_t deadline, int stopFd = -1)
{
    for (;;) {
        // Recomputed on each pass, so an interrupted poll does not extend the wait.
        const int64_t left = deadline - NowMs();
        if (left <= 0)
            return 0;
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        int ready = poll(fds, stopFd >= 0 ? 2 : 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        // Tested before the socket, so a stop wins when both are ready.
        if (stopFd >= 0 && (fds[1].revents & POLLIN) != 0)
            return 0;
        // Also reached when poll reports an error or hang-up; the send or recv that follows finds
        // out which.
        if (ready > 0)
            return 1;
    }
}

bool SendAll(int fd, const uint8_t* bytes, size_t count, int64_t deadline)
{
    while (count > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE. MSG_DONTWAIT
        // keeps the call from blocking past the deadline, so waiting happens only in WaitReady.
        ssize_t sent = send(fd, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes += sent;
            count -= size_t(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitReady(fd, POLLOUT, deadline) != 1)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Succeeds only with all the bytes. A count of 0 succeeds at once without touching the socket,
// which is how empty arguments pass.
bool ReceiveAll(int fd, uint8_t* bytes, size_t count, int64_t deadline, int stopFd = -1)
{
    while (count > 0) {
        ssize_t got = recv(fd, bytes, count, MSG_DONTWAIT);
        if (got > 0) {
            bytes += got;
            count -= size_t(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitReady(fd, POLLIN, deadline, stopFd) != 1)
                return false;
        } else {
            return false;  // the peer went, or failed
        }
    }
    return true;
}

}  // namespace

bool ZRPlatformRelaunchFolderAt(const std::string& path)
{
    // An existing folder is not yet an error; the checks below decide whether it will do.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the folder's place is refused. The mode
    // must give nothing to group or others: 0700 passes, 0755 leaves 055 and fails.
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

bool ZRPlatformRelaunchFolder(std::string* out)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The user id in the fallback name keeps users apart in the shared /tmp: user 1000 gets
    // /tmp/wexmoral-1000.
    std::string path = runtime != nullptr && runtime[0] == '/' ? std::string(runtime) + "/wexmoral"
                                                               : "/tmp/wexmoral-" + std::to_string(geteuid());
    if (!ZRPlatformRelaunchFolderAt(path))
        return false;
    *out = path;
    return true;
}

bool ZRPlatformRelaunchEncode(const std::vector<std::string>& arguments, std::vector<uint8_t>* out)
{
    // Both limits are checked before out is cleared, so a refused list leaves it unchanged. They
    // are the ones Decode and Serve apply.
    if (arguments.size() > kZRRelaunchMaxArguments)
        return false;
    size_t total = 0;
    for (const std::string& argument : arguments)
        total += argument.size();
    if (total > kZRRelaunchMaxBytes)
        return false;
    out->clear();
    // For "ab" and "c" this gives tag, 2, 2, ab, 1, c: 4 + 4 + 4 + 2 + 4 + 1 = 19 bytes.
    PutWord(out, kRequestTag);
    PutWord(out, uint32_t(arguments.size()));
    for (const std::string& argument : arguments) {
        PutWord(out, uint32_t(argument.size()));
        out->insert(out->end(), argument.begin(), argument.end());
    }
    return true;
}

bool ZRPlatformRelaunchDecode(const uint8_t* bytes, size_t count, std::vector<std::string>* out)
{
    out->clear();
    if (count < 8 || GetWord(bytes) != kRequestTag)
        return false;
    const uint32_t arguments = GetWord(bytes + 4);
    if (arguments > kZRRelaunchMaxArguments)
        return false;
    size_t at = 8, total = 0;
    for (uint32_t i = 0; i < arguments; ++i) {
        // at never exceeds count, which starts at 8 or more, so the subtraction cannot wrap.
        // Comparing what is left also avoids adding an unchecked length to at.
        if (count - at < 4)
            return false;
        const uint32_t length = GetWord(bytes + at);
        at += 4;
        total += length;
        if (total > kZRRelaunchMaxBytes || count - at < length)
            return false;
        out->emplace_back(reinterpret_cast<const char*>(bytes + at), length);
        at += length;
    }
    // Bytes left over after the last argument make the request invalid. After a false return, out
    // may hold the arguments read so far.
    return at == count;
}

// True only when a whole reply arrived, and reply is written only then. False covers every other
// outcome, from no listener to a time-out after the request was sent.
bool ZRPlatformRelaunchOffer(const std::string& path, const std::vector<std::string>& arguments, uint32_t* reply)
{
    sockaddr_un address;
    std::vector<uint8_t> request;
    if (!MakeAddress(path, &address) || !ZRPlatformRelaunchEncode(arguments, &request))
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    // One deadline spans connecting, sending and waiting for the answer.
    const int64_t deadline = NowMs() + kZRRelaunchReplyTimeoutMs;
    int connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (connected != 0 && errno == EAGAIN) {
        // The listener's backlog is full: it is busy, so wait for room as for the answer.
        connected = WaitReady(fd, POLLOUT, deadline) == 1 ? 0 : -1;
        int error = 0;
        socklen_t length = sizeof error;
        if (connected == 0 && (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0))
            connected = -1;
    } else if (connected != 0 && errno == ECONNREFUSED) {
        // A socket file nobody listens at: its instance ended without removing it.
        unlink(path.c_str());
    }
    // The owner of the other end is checked before the first byte of the arguments leaves.
    if (connected == 0 && PeerIsThisUser(fd) && SendAll(fd, request.data(), request.size(), deadline)) {
        uint8_t word[4];
        if (ReceiveAll(fd, word, sizeof word, deadline)) {
            *reply = GetWord(word);
            answered = true;
        }
    }
    close(fd);
    return answered;
}

// Owns both descriptors and the thread. The order is Start, Stop, delete: the thread uses the
// descriptors until Stop has joined it, and destroying a std::thread that is still joinable ends
// the program.
class ZRRelaunchListener {
public:
    ZRRelaunchListener(std::string path, int fd, int stopFd, ZRRelaunchHandler handler)
        : m_path(std::move(path)),
          m_fd(fd),
          m_stopFd(stopFd),
          m_handler(std::move(handler))
    {
    }
    ~ZRRelaunchListener()
    {
        close(m_fd);
        close(m_stopFd);
    }

    // Kept out of the constructor so that the thread starts on a fully built object.
    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    // Must be called from a thread other than the listener's, so not from the handler, because a
    // thread cannot join itself. A request still being received is dropped, but a handler already
    // running is waited for.
    void Stop()
    {
        const uint64_t one = 1;
        // An eventfd takes exactly eight bytes. Nobody reads the counter back, so it stays
        // readable and every later poll sees the stop.
        while (write(m_stopFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        if (m_thread.joinable())
            m_thread.join();
        unlink(m_path.c_str());
    }

private:
    void Run()
    {
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Checked before accepting, so clients still queued at a stop are not served.
            if ((fds[1].revents & POLLIN) != 0)
                return;
            int peer = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (peer < 0)
                continue;
            // Serve returns early in many places; closing here covers them all.
            Serve(peer);
            close(peer);
        }
    }

    // Reads one request from a peer of this user within the time-out and answers it.
    void Serve(int peer)
    {
        if (!PeerIsThisUser(peer))
            return;
        // Covers the whole request, so a slow client cannot hold up the queue by sending a byte at
        // a time.
        const int64_t deadline = NowMs() + kZRRelaunchRequestTimeoutMs;
        uint8_t head[8];
        if (!ReceiveAll(peer, head, sizeof head, deadline, m_stopFd) || GetWord(head) != kRequestTag)
            return;
        std::vector<uint8_t> request(head, head + sizeof head);
        const uint32_t count = GetWord(head + 4);
        if (count > kZRRelaunchMaxArguments)
            return;
        size_t total = 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t word[4];
            if (!ReceiveAll(peer, word, sizeof word, deadline, m_stopFd))
                return;
            const uint32_t length = GetWord(word);
            total += length;
            // Checked before the buffer grows, so a length made up by the client cannot cause a
            // huge allocation.
            if (total > kZRRelaunchMaxBytes)
                return;
            request.insert(request.end(), word, word + sizeof word);
            // An offset, not a pointer, because resize may move the buffer.
            const size_t at = request.size();
            request.resize(at + length);
            if (!ReceiveAll(peer, request.data() + at, length, deadline, m_stopFd))
                return;
        }
        std::vector<std::string> arguments;
        // The bytes were collected in wire form so that Decode alone turns them into strings.
        if (!ZRPlatformRelaunchDecode(request.data(), request.size(), &arguments))
            return;
        // Runs on the listener's thread, so other clients wait until it returns.
        const uint32_t reply = m_handler(std::move(arguments));
        std::vector<uint8_t> answer;
        PutWord(&answer, reply);
        // A fresh deadline, since the handler may have used up the first. A failed send is
        // ignored: the request has been handled anyway.
        SendAll(peer, answer.data(), answer.size(), NowMs() + kZRRelaunchRequestTimeoutMs);
    }

    std::string m_path;
    int m_fd;
    int m_stopFd;
    ZRRelaunchHandler m_handler;
    std::thread m_thread;
};

// Returns null on failure. bind does not replace an existing socket file, so a leftover one must
// go first, which Offer sees to when its connection is refused.
ZRRelaunchListener* ZRPlatformRelaunchListen(const std::string& path, ZRRelaunchHandler handler)
{
    sockaddr_un address;
    if (!MakeAddress(path, &address))
        return nullptr;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    // Only this user may connect, whatever the umask says; the folder's own mode is the real fence.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0 ||
        listen(fd, 8) != 0) {
        close(fd);
        return nullptr;
    }
    int stopFd = eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) {
        close(fd);
        unlink(path.c_str());
        return nullptr;
    }
    // Once built, the listener closes both descriptors; until then each failure path has to do it.
    auto* listener = new (std::nothrow) ZRRelaunchListener(path, fd, stopFd, std::move(handler));
    if (listener == nullptr) {
        close(fd);
        close(stopFd);
        unlink(path.c_str());
        return nullptr;
    }
    listener->Start();
    return listener;
}

// Null is accepted. Stop comes before delete so that the thread has ended when the destructor
// closes the descriptors it polls.
void ZRPlatformRelaunchStop(ZRRelaunchListener* listener)
{
    if (listener == nullptr)
        return;
    listener->Stop();
    delete listener;
}
