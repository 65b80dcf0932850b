// The engine's TCP and UDP sockets as scripts see them: connections opened by name ("host:port",
// optionally "|tag"), listening sockets named by their port, accepted connections named
// "address:descriptor", datagram peers "address:port". Every socket is non-blocking and lives in
// ZRsockets; the run loop's poll entry watches them, so a script's blocking read or write is a
// wait over the same machinery. Completion messages go to the object whose script asked, through
// the screen's pending messages. Failures a script sees at once go to the result; later ones
// reach the owner as "socketError" with the text. Engine thread only.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/types.h"
#include "objects/object_handle.h"

class ZRExecContext;
class ZRObject;
struct ZRSocketSSL;

// A queued read: complete at count bytes, or at the terminator (when hasTerminator), or, with a
// terminator of byte 4, at the peer's close.
struct ZRSocketReadRequest {
    uint32_t count = 0;
    bool hasTerminator = false;
    std::string terminator;
    double deadline = 0;
    ZRObjectHandle owner;
    ZRNameRef message = nullptr;  // owned; null for a blocking read
    ~ZRSocketReadRequest();
};

// A queued write and how far it got.
struct ZRSocketWriteRequest {
    double deadline = 0;
    ZRObjectHandle owner;
    ZRNameRef message = nullptr;  // owned; null for a blocking write
    std::string bytes;
    size_t written = 0;
    bool secure = false;
    ~ZRSocketWriteRequest();
};

// How far the name resolution of a connection got.
enum ZRSocketResolveState : uint32_t {
    kZRSocketResolveNone = 0,
    kZRSocketResolving = 1,
    kZRSocketConnecting = 2,
    kZRSocketClosedWhileResolving = 3,
    kZRSocketResolveFailed = 4,
};

// Received bytes not yet delivered: the range [start, end) of one block. The block grows by
// doubling and is never zero-filled; taken bytes leave a gap at the front that is closed only
// when room is needed at the end.
class ZRSocketBuffer {
public:
    ZRSocketBuffer() = default;
    ZRSocketBuffer(const ZRSocketBuffer&) = delete;
    ZRSocketBuffer& operator=(const ZRSocketBuffer&) = delete;
    ~ZRSocketBuffer() { std::free(m_block); }

    size_t Size() const { return m_end - m_start; }
    // The bytes the block can hold: what the buffer costs.
    size_t Capacity() const { return m_capacity; }
    const char* Data() const { return m_block + m_start; }
    // Room for at least more bytes after the held ones; throws std::bad_alloc when the size
    // overflows, memory runs out or the host could not provide the grown block.
    char* Room(size_t more);
    // Keeps count bytes written into the room.
    void Commit(size_t count) { m_end += count; }
    // Removes and gives the first count bytes (count <= Size()).
    std::string Take(size_t count);
    // Drops everything; the block stays for later receives.
    void Clear() { m_start = m_end = 0; }

private:
    char* m_block = nullptr;
    size_t m_capacity = 0;
    size_t m_start = 0;
    size_t m_end = 0;
};

// The SSL state bits of a socket.
enum ZRSocketSSLFlags : uint16_t {
    kZRSocketSSLHandshakeDone = 2,
    kZRSocketSSLConnectPending = 4,
    kZRSocketSSLReadWaits = 8,
    kZRSocketSSLWriteWaits = 0x10,
};

class ZRSocket {
public:
    ~ZRSocket();

    // Queues a read. With a message it completes later through the message; without, it blocks
    // (in the wait loop, without dispatching) until done, an error, the close, the time-out or an
    // abort, and gives the data, with "eof", "timeout", "interrupted" or the error in the result.
    // A datagram socket only takes the message: later datagrams are posted with it.
    bool Read(ZRExecContext& ctxt, uint32_t count, const std::string* terminator, ZRNameRef message,
              std::string* data);
    // Sends text (native bytes): a datagram at once; on a stream queued, and with no message
    // waited for. Errors go to the result.
    void Write(ZRObject* owner, ZRNameRef message, const std::string& bytes);
    // The script's close: unread data is dropped, queued writes still go out, and then the socket
    // closes silently.
    void Close();
    // Makes the connection secure from its next read or write. A secure socket that does not
    // verify takes verification when asked: the handshake's end checks the peer, or, when it
    // ended already, the peer is checked at once and a failure closes the socket with its text.
    // False for a datagram socket or a listener, which cannot carry SSL.
    bool Secure(bool verify, const std::string& verifyName);
    // The numeric address of the local or the remote end; false (and empty) when there is none.
    bool GetLocalAddress(std::string* out) const;
    bool GetPeerAddress(std::string* out) const;

    // What the poll does on readiness; public for the lookups' completion and the tests.
    void HandleReadable(bool kickOnly);
    void HandleWritable();
    void AcceptConnection();
    void CloseAndNotify();
    // Starts the connection to address and port (the resolution is done): local binding, then a
    // non-blocking connect. False with the error text set and the socket closed with notification.
    bool ConnectTo(uint32_t address, uint16_t port);

    std::string name;
    bool closing = false;
    bool busy = false;
    bool datagram = false;
    bool accepting = false;
    bool kick = false;
    bool activity = false;
    bool connected = false;
    bool shared = false;
    uint32_t resolveState = kZRSocketResolveNone;
    ZRObjectHandle owner;
    ZRNameRef message = nullptr;  // owned
    std::vector<ZRSocketReadRequest*> reads;
    std::vector<ZRSocketWriteRequest*> writes;
    // Received bytes not yet delivered; searched says how far into them the head request's
    // terminator was looked for already.
    ZRSocketBuffer buffer;
    size_t searched = 0;
    bool hasErrorText = false;
    std::string errorText;
    // The socket failed while busy: "socketError" is posted when the wait ends.
    bool errorHeld = false;
    double connectDeadline = 0;
    // A listener whose last accept failed (no descriptor left) is not watched before this time.
    double acceptRetry = 0;
    int handle = -1;
    std::string verifyName;
    std::string localAddress;
    uint16_t sslFlags = 0;
    bool verify = false;
    bool secure = false;
    ZRSocketSSL* ssl = nullptr;

    size_t Buffered() const { return buffer.Size(); }
    void SetErrorText(const std::string& text);
    // Receives or sends through SSL when secure is set; the count, or -1 with *error (an errno
    // value: 11 try again, 32 broken).
    long ReadBytes(char* bytes, size_t size, int* error);
    long WriteBytes(const char* bytes, size_t size, bool secureWrite, int* error);
    void CloseHandle();

private:
    bool IsReadComplete(ZRSocketReadRequest* request, size_t* length);
    void ProcessReadQueue();
    // Ends a blocking read's or write's hold: the error it kept back is posted, and the reads
    // it held back go on.
    void EndBusy();
    // Posts "socketTimeout" to the owner.
    void TellTimeout();
    std::string TakeBytes(size_t length);
};

// Every open socket, in the order they were made.
extern std::vector<ZRSocket*> ZRsockets;
// "defaultnetworkinterface": the dotted address sockets bind to (empty: any), and
// "allowdatagrambroadcasts".
extern std::string ZRdefaultnetworkinterface;
extern bool ZRallowdatagrambroadcasts;

// The socket of that name (exactly as written) that the script has not closed, or null.
ZRSocket* ZRSocketFind(ZRStringRef name);
// Opens a connection (or a datagram socket) by name and adds it to ZRsockets; null with the
// result set when it fails. Without a message the name is resolved and the connect started now.
ZRSocket* ZRSocketOpen(ZRStringRef name, ZRStringRef localAddress, bool datagram, ZRObject* owner,
                       ZRNameRef message, bool secure, bool verify, ZRStringRef verifyName);
// Listens on port (0: one the system picks) and adds the socket to ZRsockets; null with the
// result set ("Error %d on socket", ...) when it fails. A secure listener that verifies passes
// the check of the peer on to every connection it accepts.
ZRSocket* ZRSocketAccept(uint16_t port, ZRObject* owner, ZRNameRef message, bool datagram, bool secure, bool verify);

// "Error %d" numbers: the Windows socket number for a host error number (10061 refused, 10054
// reset, 10060 timed out ...).
int ZRSocketErrorNumber(int hostError);

// Run-loop entries: the poll (sleeps up to timeout seconds watching the sockets; *activity when
// one had something) and the time-out sweep (posts "socketTimeout" for passed deadlines, drops
// closed idle entries, and gives the next deadline).
bool ZRSocketsPoll(double timeout, bool* activity);
bool ZRSocketsCheckTimeouts(double now, double* nextDeadline);
// Closes, as a script would, every socket whose owner is object: an object being destroyed takes
// its sockets with it.
void ZRSocketsCloseForObject(ZRObject* object);
// True while any socket is listed (the engine keeps running for it).
bool ZRSocketsAnyOpen();
// Start and close hooks: the run-loop entries are set, and every socket is destroyed.
void ZRSocketsInitialize();
void ZRSocketsFinalize();
// The names of the sockets that are not closing, one per line.
std::string ZRSocketsListOpen();
