// BSD sockets for the engine's socket layer: IPv4 only, every socket non-blocking and closed on
// exec, answers as errno values.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/socket.h"

namespace {

sockaddr_in MakeAddress(uint32_t address, uint16_t port)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(address);
    in.sin_port = htons(port);
    return in;
}

// Reads errno, so it must run straight after the failed call, before another call can overwrite
// it.
int Fail()
{
    return errno == EWOULDBLOCK ? kZRPlatformSocketWouldBlock : errno;
}

int SetFlag(int socket, int option, bool on)
{
    int value = on ? 1 : 0;
    return setsockopt(socket, SOL_SOCKET, option, &value, sizeof value) == 0 ? 0 : Fail();
}

}  // namespace

int ZRPlatformSocketCreate(bool datagram, int* out)
{
    // Setting both flags in the call itself leaves no moment in which another thread's fork and
    // exec could inherit the socket.
    int made = socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (made < 0)
        return Fail();
    *out = made;
    return 0;
}

int ZRPlatformSocketSetBroadcast(int socket, bool on)
{
    return SetFlag(socket, SO_BROADCAST, on);
}

int ZRPlatformSocketSetReuseAddress(int socket, bool on)
{
    return SetFlag(socket, SO_REUSEADDR, on);
}

int ZRPlatformSocketBind(int socket, uint32_t address, uint16_t port)
{
    sockaddr_in in = MakeAddress(address, port);
    return bind(socket, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0 ? 0 : Fail();
}

int ZRPlatformSocketListen(int socket)
{
    return listen(socket, SOMAXCONN) == 0 ? 0 : Fail();
}

// A stream connect that cannot finish at once comes back as EINPROGRESS, not as
// kZRPlatformSocketWouldBlock; once the socket is writable, ZRPlatformSocketTakeError tells how it
// ended.
int ZRPlatformSocketConnect(int socket, uint32_t address, uint16_t port)
{
    sockaddr_in in = MakeAddress(address, port);
    return connect(socket, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0 ? 0 : Fail();
}

int ZRPlatformSocketAccept(int socket, int* out, uint32_t* address, uint16_t* port)
{
    sockaddr_in in{};
    socklen_t length = sizeof in;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given again.
    int made = accept4(socket, reinterpret_cast<sockaddr*>(&in), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (made < 0)
        return Fail();
    *out = made;
    *address = ntohl(in.sin_addr.s_addr);
    *port = ntohs(in.sin_port);
    return 0;
}

// Success with zero bytes received on a stream, for a size above zero, means that the peer has
// closed its side.
int ZRPlatformSocketReceive(int socket, void* bytes, size_t size, size_t* received)
{
    ssize_t count = recv(socket, bytes, size, 0);
    if (count < 0)
        return Fail();
    *received = size_t(count);
    return 0;
}

// A datagram longer than size is cut to fit and its tail is lost, with nothing in the answer to
// show it.
int ZRPlatformSocketReceiveFrom(int socket, void* bytes, size_t size, size_t* received, uint32_t* address,
                                uint16_t* port)
{
    sockaddr_in in{};
    socklen_t length = sizeof in;
    ssize_t count = recvfrom(socket, bytes, size, 0, reinterpret_cast<sockaddr*>(&in), &length);
    if (count < 0)
        return Fail();
    *received = size_t(count);
    *address = ntohl(in.sin_addr.s_addr);
    *port = ntohs(in.sin_port);
    return 0;
}

// A stream may take only part of the bytes: the caller goes on from *sent. MSG_NOSIGNAL turns a
// closed peer into EPIPE instead of a SIGPIPE that would end the process.
int ZRPlatformSocketSend(int socket, const void* bytes, size_t size, size_t* sent)
{
    ssize_t count = send(socket, bytes, size, MSG_NOSIGNAL);
    if (count < 0)
        return Fail();
    *sent = size_t(count);
    return 0;
}

// Gives no count back, since a datagram goes out whole or not at all.
int ZRPlatformSocketSendTo(int socket, const void* bytes, size_t size, uint32_t address, uint16_t port)
{
    sockaddr_in in = MakeAddress(address, port);
    return sendto(socket, bytes, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&in), sizeof in) < 0 ? Fail() : 0;
}

int ZRPlatformSocketPending(int socket, size_t* count)
{
    int value = 0;
    if (ioctl(socket, FIONREAD, &value) != 0)
        return Fail();
    *count = value < 0 ? 0 : size_t(value);
    return 0;
}

// After a bind to port 0 this tells which port the kernel chose.
int ZRPlatformSocketGetLocalAddress(int socket, uint32_t* address, uint16_t* port)
{
    sockaddr_in in{};
    socklen_t length = sizeof in;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&in), &length) != 0)
        return Fail();
    *address = ntohl(in.sin_addr.s_addr);
    *port = ntohs(in.sin_port);
    return 0;
}

int ZRPlatformSocketGetPeerAddress(int socket, uint32_t* address, uint16_t* port)
{
    sockaddr_in in{};
    socklen_t length = sizeof in;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&in), &length) != 0)
        return Fail();
    *address = ntohl(in.sin_addr.s_addr);
    *port = ntohs(in.sin_port);
    return 0;
}

// Reading SO_ERROR also clears it, so a second call no longer reports the same error; 0 means that
// none was pending.
int ZRPlatformSocketTakeError(int socket)
{
    int value = 0;
    socklen_t length = sizeof value;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &value, &length) != 0)
        return Fail();
    return value;
}

void ZRPlatformSocketClose(int socket)
{
    if (socket >= 0)
        close(socket);
}

void ZRPlatformSocketFormatAddress(uint32_t address, char* text)
{
    snprintf(text, 16, "%u.%u.%u.%u", (address >> 24) & 255u, (address >> 16) & 255u, (address >> 8) & 255u,
             address & 255u);
}

// Takes exactly four decimal parts with nothing before, between or after them but the dots;
// *address is written only on success. A leading zero does not mean octal: "010" is 10.
bool ZRPlatformSocketParseAddress(const char* text, uint32_t* address)
{
    uint32_t value = 0;
    const char* at = text;
    for (int part = 0; part < 4; part++) {
        if (part > 0 && *at++ != '.')
            return false;
        uint32_t number = 0;
        int digits = 0;
        // A fourth digit is let in just to be refused below; stopping there keeps number at 9999
        // or less, so a long run of digits cannot overflow it.
        while (*at >= '0' && *at <= '9' && digits < 4) {
            number = number * 10 + uint32_t(*at++ - '0');
            digits++;
        }
        if (digits == 0 || digits > 3 || number > 255)
            return false;
        value = (value << 8) | number;
    }
    if (*at != 0)
        return false;
    *address = value;
    return true;
}

// Answers with getaddrinfo's EAI codes, not errno values, and blocks while the lookup runs.
// Addresses beyond capacity are dropped.
int ZRPlatformResolveHost(const char* host, uint32_t* addresses, uint32_t capacity, uint32_t* count)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // With one socket type named, an address is not listed again for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int code = getaddrinfo(host, nullptr, &hints, &list);
    *count = 0;
    if (code != 0)
        return code;
    for (addrinfo* at = list; at != nullptr && *count < capacity; at = at->ai_next) {
        if (at->ai_family == AF_INET && at->ai_addrlen >= sizeof(sockaddr_in))
            addresses[(*count)++] = ntohl(reinterpret_cast<sockaddr_in*>(at->ai_addr)->sin_addr.s_addr);
    }
    freeaddrinfo(list);
    return *count > 0 ? 0 : EAI_NONAME;
}

// Also answers with EAI codes. As NI_NAMEREQD is not among the flags, an address without a known
// name yields its numeric text instead of an error.
int ZRPlatformResolveAddress(uint32_t address, char* name, size_t size)
{
    sockaddr_in in = MakeAddress(address, 0);
    return getnameinfo(reinterpret_cast<sockaddr*>(&in), sizeof in, name, socklen_t(size), nullptr, 0, 0);
}
