// Non-blocking IPv4 sockets and host-name lookups for the engine's socket layer. Addresses and
// ports are in host byte order; every call answers 0 or the host's error number (errno), so the
// socket layer can word its own texts. Linux implementation: platform/linux/socket.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

// The error numbers the socket layer acts on by name.
enum ZRPlatformSocketError : int {
    kZRPlatformSocketWouldBlock = 11,   // EAGAIN / EWOULDBLOCK
    kZRPlatformSocketInProgress = 115,  // EINPROGRESS
    kZRPlatformSocketNotConnected = 107,
    kZRPlatformSocketInterrupted = 4,
};

// A new non-blocking socket (close-on-exec) in *out: stream, or datagram.
int ZRPlatformSocketCreate(bool datagram, int* out);
int ZRPlatformSocketSetBroadcast(int socket, bool on);
int ZRPlatformSocketSetReuseAddress(int socket, bool on);
int ZRPlatformSocketBind(int socket, uint32_t address, uint16_t port);
// Listens with the system's largest backlog.
int ZRPlatformSocketListen(int socket);
// Starts a connection; kZRPlatformSocketInProgress when it completes later.
int ZRPlatformSocketConnect(int socket, uint32_t address, uint16_t port);
// Accepts one waiting connection as a new non-blocking socket, with the peer's address.
int ZRPlatformSocketAccept(int socket, int* out, uint32_t* address, uint16_t* port);
// Receives at most size bytes; *received 0 means the peer closed.
int ZRPlatformSocketReceive(int socket, void* bytes, size_t size, size_t* received);
// Receives one datagram (cut to size) with its sender.
int ZRPlatformSocketReceiveFrom(int socket, void* bytes, size_t size, size_t* received, uint32_t* address,
                                uint16_t* port);
int ZRPlatformSocketSend(int socket, const void* bytes, size_t size, size_t* sent);
int ZRPlatformSocketSendTo(int socket, const void* bytes, size_t size, uint32_t address, uint16_t port);
// The bytes waiting to be read (for a datagram socket, the size of the next datagram).
int ZRPlatformSocketPending(int socket, size_t* count);
int ZRPlatformSocketGetLocalAddress(int socket, uint32_t* address, uint16_t* port);
int ZRPlatformSocketGetPeerAddress(int socket, uint32_t* address, uint16_t* port);
// The error a non-blocking connect ended with (0 when none).
int ZRPlatformSocketTakeError(int socket);
void ZRPlatformSocketClose(int socket);

// Dotted text of an address into text (at least 16 bytes), and back; false when text is not four
// decimal numbers of 0-255 separated by dots.
void ZRPlatformSocketFormatAddress(uint32_t address, char* text);
bool ZRPlatformSocketParseAddress(const char* text, uint32_t* address);

// The IPv4 addresses of a host name, in the resolver's order, into addresses (at most capacity;
// *count says how many). Blocks: the socket layer calls it from lookup threads only. 0, or the
// resolver's own code (never errno) when the name does not resolve.
int ZRPlatformResolveHost(const char* host, uint32_t* addresses, uint32_t capacity, uint32_t* count);
// The host name of an address into name (size bytes, terminated); the dotted form when it has
// none. Blocks like ZRPlatformResolveHost.
int ZRPlatformResolveAddress(uint32_t address, char* name, size_t size);
