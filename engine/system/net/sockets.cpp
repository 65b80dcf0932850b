// The sockets: opening, accepting, the read and write queues, closing, and the poll and time-out
// sweep the run loop calls. The poll watches each socket for what it waits for; readiness then
// receives into the socket's buffer, completes queued reads in order, sends queued writes and
// accepts connections. Blocking reads and writes wait in the wait loop without dispatching,
// marked busy so that nothing about their socket is posted meanwhile.
#include "system/sockets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system.h"
#include "foundation/value.h"
#include "objects/object.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "platform/wait.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/message_parameters.h"
#include "runtime/notification.h"
#include "runtime/runloop_services.h"
#include "runtime/ui_context.h"
#include "system/host_lookup.h"
#include "system/native_text.h"
#include "system/socket_ssl.h"

std::vector<ZRSocket*> ZRsockets;
std::string ZRdefaultnetworkinterface;
bool ZRallowdatagrambroadcasts = false;

namespace {

constexpr double kBlockingStep = 0.25;
constexpr size_t kSecureReceiveSize = 65536;
constexpr size_t kBufferSlack = 4096;
// The most one plain receive takes: a count read takes no more than it lacks, and other reads no
// more than this, so bytes nobody asked for yet stay with the system.
constexpr size_t kReceiveLimit = 1u << 20;
// How long a listener whose accept failed for want of descriptors or memory is not watched: the
// waiting connection keeps it readable, and looking again at once would only spin.
constexpr double kAcceptRetryDelay = 0.1;

double Now()
{
    return ZRRunloopGetTime();
}

double Interval()
{
    return ZRsockettimeoutinterval;
}

void SetResult(const char* text)
{
    ZRExecContextSetResultToCString(nullptr, text);
}

void SetResult(const std::string& text)
{
    ZRExecContextSetResultToCString(nullptr, text.c_str());
}

std::string ErrorOnSocket(int hostError)
{
    return "Error " + std::to_string(ZRSocketErrorNumber(hostError)) + " on socket";
}

// A value of native bytes, or null when memory runs out (the error is dropped: a message that
// cannot be made is not posted).
ZRStringRef MakeString(const std::string& bytes)
{
    ZRStringRef string = nullptr;
    if (!ZRStringCreateWithNativeChars(bytes.data(), uint32_t(bytes.size()), &string)) {
        ZRErrorReset();
        return nullptr;
    }
    return string;
}

// Posts message to the living owner with the texts as parameters.
void Post(const ZRObjectHandle& owner, ZRNameRef message, std::initializer_list<const std::string*> texts)
{
    ZRObject* target = owner.Get();
    if (target == nullptr || message == nullptr || ZRscreen == nullptr)
        return;
    std::vector<ZRValueRef> values;
    for (const std::string* text : texts) {
        ZRStringRef value = MakeString(*text);
        if (value == nullptr)
            break;
        values.push_back(value);
    }
    ZRMessageParameters* parameters = nullptr;
    bool made = values.size() == texts.size() && ZRMessageParameters::Create(values, &parameters);
    for (ZRValueRef value : values)
        ZRValueRelease(value);
    uint32_t id;
    if (!made || !ZRscreen->AddMessageThreadSafe(target, message, Now(), parameters, &id))
        ZRErrorReset();
}

bool IsListed(const ZRSocket* socket)
{
    return std::find(ZRsockets.begin(), ZRsockets.end(), socket) != ZRsockets.end();
}

std::string AddressText(uint32_t address)
{
    char text[16];
    ZRPlatformSocketFormatAddress(address, text);
    return text;
}

// The error numbers that end a read or write attempt without ending the socket.
bool IsTransient(int error)
{
    return error == kZRPlatformSocketWouldBlock || error == kZRPlatformSocketNotConnected ||
           error == kZRPlatformSocketInterrupted;
}

// Blocks without dispatching for one step; true when the user aborted.
bool WaitStep()
{
    return ZRscreen != nullptr && ZRscreen->Wait(kBlockingStep, false, true);
}

}  // namespace

// --- Error numbers

int ZRSocketErrorNumber(int hostError)
{
    // Linux error numbers and the BSD numbers behind the Windows socket codes.
    struct Row {
        int host;
        int bsd;
    };
    static constexpr Row kRows[] = {
        {11, 35},  {115, 36}, {114, 37}, {88, 38},  {89, 39},  {90, 40},  {91, 41},  {92, 42},
        {93, 43},  {95, 45},  {97, 47},  {98, 48},  {99, 49},  {100, 50}, {101, 51}, {102, 52},
        {103, 53}, {104, 54}, {105, 55}, {106, 56}, {107, 57}, {108, 58}, {32, 58},  {110, 60},
        {111, 61}, {112, 64}, {113, 65},
    };
    for (const Row& row : kRows) {
        if (row.host == hostError)
            return 10000 + row.bsd;
    }
    return 10000 + hostError;
}

// --- Requests

ZRSocketReadRequest::~ZRSocketReadRequest()
{
    ZRValueRelease(message);
}

ZRSocketWriteRequest::~ZRSocketWriteRequest()
{
    ZRValueRelease(message);
}

// --- The receive buffer

char* ZRSocketBuffer::Room(size_t more)
{
    const size_t held = Size();
    if (more > SIZE_MAX - held - kBufferSlack)
        throw std::bad_alloc();
    if (m_capacity - m_end >= more)
        return m_block + m_end;
    if (m_start != 0)
        std::memmove(m_block, m_block + m_start, held);
    m_start = 0;
    m_end = held;
    if (m_capacity - held < more) {
        // A quarter more than is needed, not double: a line that never ends (a peer that never
        // sends the terminator a read waits for) holds its bytes about once, not twice. The block
        // grows in place where the host can (large blocks are remapped, not copied), so growing
        // by less costs little, and no old and new block are held at once.
        const size_t needed = held + more + kBufferSlack;
        size_t capacity = needed + std::min(needed / 4, SIZE_MAX - needed);
        // What the host cannot hold fails the socket rather than getting the engine ended when
        // touched; the quarter more is only taken where it fits.
        if (!ZRSMemoryCanProvide(capacity - m_capacity))
            capacity = needed;
        if (!ZRSMemoryCanProvide(capacity - m_capacity))
            throw std::bad_alloc();
        char* block = static_cast<char*>(std::realloc(m_block, capacity));
        if (block == nullptr)
            throw std::bad_alloc();
        m_block = block;
        m_capacity = capacity;
    }
    return m_block + m_end;
}

std::string ZRSocketBuffer::Take(size_t count)
{
    std::string taken(m_block + m_start, count);
    m_start += count;
    if (m_start == m_end)
        m_start = m_end = 0;
    return taken;
}

// --- The socket

ZRSocket::~ZRSocket()
{
    for (ZRSocketReadRequest* request : reads)
        delete request;
    for (ZRSocketWriteRequest* request : writes)
        delete request;
    ZRSocketSSLClose(this);
    if (handle >= 0 && !shared)
        ZRPlatformSocketClose(handle);
    ZRValueRelease(message);
}

void ZRSocket::SetErrorText(const std::string& text)
{
    hasErrorText = true;
    errorText = text;
}

void ZRSocket::CloseHandle()
{
    if (handle < 0)
        return;
    if (secure)
        ZRSocketSSLClose(this);
    if (!shared) {
        ZRPlatformSocketClose(handle);
        // The reply entries of a datagram listener send through its descriptor; once closed, the
        // number may be given to the next socket opened, so they lose it too.
        for (ZRSocket* other : ZRsockets) {
            if (other->shared && other->handle == handle)
                other->handle = -1;
        }
    }
    handle = -1;
}

long ZRSocket::ReadBytes(char* bytes, size_t size, int* error)
{
    if (secure)
        return ZRSocketSSLRead(this, bytes, size, error);
    size_t received = 0;
    int code = ZRPlatformSocketReceive(handle, bytes, size, &received);
    if (code != 0) {
        *error = code;
        return -1;
    }
    return long(received);
}

long ZRSocket::WriteBytes(const char* bytes, size_t size, bool secureWrite, int* error)
{
    if (secureWrite)
        return ZRSocketSSLWrite(this, bytes, size, error);
    size_t sent = 0;
    int code = ZRPlatformSocketSend(handle, bytes, size, &sent);
    if (code != 0) {
        *error = code;
        return -1;
    }
    return long(sent);
}

std::string ZRSocket::TakeBytes(size_t length)
{
    searched = 0;
    return buffer.Take(length);
}

bool ZRSocket::IsReadComplete(ZRSocketReadRequest* request, size_t* length)
{
    const size_t buffered = Buffered();
    const bool closedCleanly = handle < 0 && !hasErrorText;
    if (request->hasTerminator && request->terminator.empty()) {
        *length = buffered;
        return true;
    }
    if (request->hasTerminator && request->terminator[0] == 4) {
        *length = buffered;
        return closedCleanly;
    }
    if (request->hasTerminator) {
        // The search resumes where the last one stopped, less the terminator's length, so a
        // terminator split between two receives is still found.
        const std::string& term = request->terminator;
        size_t at = std::string_view(buffer.Data(), buffered).find(term, searched);
        if (at != std::string_view::npos) {
            *length = at + term.size();
            return true;
        }
        searched = buffered >= term.size() ? buffered - term.size() + 1 : 0;
    } else if (request->count > 0 && buffered >= request->count) {
        *length = request->count;
        return true;
    } else if (request->count == 0 && buffered > 0) {
        *length = buffered;
        return true;
    }
    *length = buffered;
    return closedCleanly;
}

void ZRSocket::ProcessReadQueue()
{
    if (busy)
        return;
    while (!reads.empty()) {
        ZRSocketReadRequest* request = reads.front();
        size_t length;
        // A connection that failed brings nothing more: a read the bytes held cannot complete
        // ends empty, as a blocking read there does, with the error in the result, rather than
        // wait for ever.
        const bool complete = IsReadComplete(request, &length);
        const bool failed = !complete && handle < 0 && hasErrorText;
        if (!complete && !failed)
            break;
        if (handle < 0)
            SetResult(failed ? errorText : std::string("eof"));
        std::string data = failed ? std::string() : TakeBytes(length);
        reads.erase(reads.begin());
        Post(request->owner, request->message, {&name, &data});
        delete request;
        activity = true;
        // The close was told already (by "socketError", or by "socketClosed" when nothing was
        // held) unless this delivery took the last bytes held past a clean close.
        if (!hasErrorText && length > 0 && Buffered() == 0 && handle < 0) {
            std::string copy = name;
            Post(owner, ZREngineName<"socketClosed">(), {&copy});
        }
    }
}

void ZRSocket::HandleReadable(bool kickOnly)
{
    if (datagram) {
        if (handle < 0)
            return;
        size_t pending = 0;
        ZRPlatformSocketPending(handle, &pending);
        std::string data(pending + 1, '\0');
        size_t received = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        int code = ZRPlatformSocketReceiveFrom(handle, data.data(), data.size(), &received, &address, &port);
        if (code != 0) {
            if (!IsTransient(code)) {
                SetErrorText(ErrorOnSocket(code));
                CloseAndNotify();
            }
            kick = false;
            return;
        }
        data.resize(received);
        if (message != nullptr && owner.IsValid()) {
            std::string sender = AddressText(address) + ":" + std::to_string(port);
            if (accepting) {
                bool listed = false;
                for (ZRSocket* other : ZRsockets)
                    listed = listed || (other->name == sender && !other->closing);
                if (!listed) {
                    ZRSocket* peer = new (std::nothrow) ZRSocket;
                    if (peer != nullptr) {
                        peer->name = sender;
                        peer->datagram = peer->connected = peer->shared = true;
                        peer->owner = owner;
                        peer->handle = handle;
                        ZRsockets.push_back(peer);
                    }
                }
            }
            Post(owner, message, {&sender, &data, &name});
        }
        kick = false;
        activity = true;
        return;
    }
    if (accepting) {
        AcceptConnection();
        return;
    }
    // Nothing arrives before the connection is made, and a secure socket would start its handshake
    // on a descriptor not yet connected, which fails it for good.
    if (handle >= 0 && connected) {
        size_t size = kSecureReceiveSize;
        if (!secure) {
            size_t pending = 0;
            ZRPlatformSocketPending(handle, &pending);
            size_t limit = kReceiveLimit;
            if (!reads.empty() && !reads.front()->hasTerminator && reads.front()->count > 0)
                limit = reads.front()->count > Buffered() ? reads.front()->count - Buffered() : 1;
            size = std::clamp<size_t>(pending, 1, limit);
        }
        try {
            long count;
            int error = 0;
            // A secure socket reads on while the library holds bytes of records already received,
            // since the descriptor will not say so again.
            do {
                count = ReadBytes(buffer.Room(size), size, &error);
                if (count > 0)
                    buffer.Commit(size_t(count));
            } while (count > 0 && secure && ZRSocketSSLPending(this));
            if (count > 0) {
                if (!reads.empty())
                    reads.front()->deadline = Now() + Interval();
            } else if (!(kickOnly && count < 0 && !secure) && !(count < 0 && IsTransient(error))) {
                // A kick passes over a failed receive, which the descriptor reports again; a failed
                // handshake step is not reported again (its bytes are taken), so it ends the socket.
                if (secure) {
                    std::string text;
                    if (ZRSocketSSLErrorText(&text))
                        SetErrorText(text);
                } else if (count < 0) {
                    SetErrorText("Error " + std::to_string(ZRSocketErrorNumber(error)) + " reading socket");
                }
                CloseAndNotify();
            }
        } catch (const std::bad_alloc&) {
            SetErrorText("Out of memory");
            CloseAndNotify();
        }
    }
    kick = false;
    // A write that waited for the other direction can go on now.
    if (secure && handle >= 0 && (sslFlags & kZRSocketSSLWriteWaits) != 0 && !writes.empty()) {
        sslFlags &= uint16_t(~kZRSocketSSLWriteWaits);
        HandleWritable();
    }
    ProcessReadQueue();
}

void ZRSocket::HandleWritable()
{
    if (!connected) {
        if (handle >= 0 && !datagram) {
            int error = ZRPlatformSocketTakeError(handle);
            if (error != 0) {
                SetErrorText(ErrorOnSocket(error));
                CloseAndNotify();
                return;
            }
        }
        if (message != nullptr) {
            std::string copy = name;
            Post(owner, message, {&copy});
            ZRValueRelease(message);
            message = nullptr;
            activity = true;
        }
        connected = true;
    }
    size_t index = 0;
    while (index < writes.size() && handle >= 0) {
        ZRSocketWriteRequest* request = writes[index];
        if (request->written < request->bytes.size()) {
            int error = 0;
            long sent = WriteBytes(request->bytes.data() + request->written, request->bytes.size() - request->written,
                                   request->secure, &error);
            if (sent < 0) {
                if (IsTransient(error))
                    break;
                std::string text;
                if (request->secure && ZRSocketSSLErrorText(&text))
                    SetErrorText(text);
                else if (!request->secure)
                    SetErrorText(ErrorOnSocket(error));
                CloseAndNotify();
                return;
            }
            request->written += size_t(sent);
            request->deadline = Now() + Interval();
        }
        if (request->written < request->bytes.size())
            break;
        if (request->message != nullptr) {
            writes.erase(writes.begin() + long(index));
            Post(request->owner, request->message, {&name});
            delete request;
            activity = true;
            continue;
        }
        index++;
    }
    if (closing && writes.empty() && handle >= 0) {
        // The script closed it: the last write went out, and nothing is posted.
        busy = true;
        CloseAndNotify();
        busy = false;
        errorHeld = false;
    }
}

void ZRSocket::AcceptConnection()
{
    int made = -1;
    uint32_t address = 0;
    uint16_t port = 0;
    if (int code = ZRPlatformSocketAccept(handle, &made, &address, &port); code != 0) {
        if (code != kZRPlatformSocketWouldBlock && code != kZRPlatformSocketInterrupted)
            acceptRetry = Now() + kAcceptRetryDelay;
        return;
    }
    if (!owner.IsValid()) {
        ZRPlatformSocketClose(made);
        return;
    }
    ZRSocket* connection = new (std::nothrow) ZRSocket;
    if (connection == nullptr) {
        ZRPlatformSocketClose(made);
        return;
    }
    connection->name = AddressText(address) + ":" + std::to_string(made);
    // An entry of that name can still be listed for an earlier connection that was given the same
    // descriptor: the system took it back when that peer went away, while bytes it sent wait
    // unread. The name now means the new connection, so the old entry goes as a script's close
    // (unless a blocking read or write still holds it; that one ends at once on the closed entry).
    for (ZRSocket* other : ZRsockets) {
        if (!other->closing && !other->busy && other->handle < 0 && other->name == connection->name)
            other->Close();
    }
    connection->owner = owner;
    connection->connected = true;
    connection->handle = made;
    connection->verify = verify;
    ZRsockets.push_back(connection);
    std::string accepted = connection->name;
    Post(owner, message, {&accepted, &name});
    activity = true;
}

void ZRSocket::CloseAndNotify()
{
    for (ZRSocketWriteRequest* request : writes)
        delete request;
    writes.clear();
    CloseHandle();
    activity = true;
    if (busy) {
        // The blocking read or write that holds the socket ends with the error in its result;
        // the owner hears of it once that wait is over.
        errorHeld = hasErrorText;
        return;
    }
    std::string copy = name;
    if (hasErrorText)
        Post(owner, ZREngineName<"socketError">(), {&copy, &errorText});
    else if (Buffered() == 0)
        Post(owner, ZREngineName<"socketClosed">(), {&copy});
    // Nothing more comes for the reads that wait: they end now (the queue tells of a clean
    // close once the bytes held are delivered).
    ProcessReadQueue();
}

void ZRSocket::EndBusy()
{
    busy = false;
    if (errorHeld) {
        errorHeld = false;
        std::string copy = name;
        Post(owner, ZREngineName<"socketError">(), {&copy, &errorText});
    }
    // Reads with messages that bytes completed meanwhile were held back, and nothing else would
    // set them off unless more bytes came.
    ProcessReadQueue();
}

bool ZRSocket::ConnectTo(uint32_t address, uint16_t port)
{
    resolveState = kZRSocketConnecting;
    if (handle < 0)
        return true;
    const char* failure = nullptr;
    if (!localAddress.empty() || !ZRdefaultnetworkinterface.empty()) {
        // A local host given by name is looked up in a wait whose poll must leave this socket
        // alone: not yet connecting, it reads as hung up, which would pass for its connect's end.
        resolveState = kZRSocketResolving;
        std::string host;
        bool hasPort = false;
        uint16_t localPort = 0;
        if (!localAddress.empty() && !ZRSplitHostAndPort(localAddress, &host, &hasPort, &localPort))
            failure = "error parsing the local host and port";
        if (failure == nullptr && host.empty())
            host = ZRdefaultnetworkinterface;
        if (failure == nullptr && (!host.empty() || hasPort)) {
            if (host.empty())
                host = "0.0.0.0";
            uint32_t localHost = 0;
            if (!ZRSocketResolveHost(host, &localHost))
                failure = "can't resolve local host and port";
            else if (ZRPlatformSocketSetReuseAddress(handle, true) != 0)
                failure = "can't use the local port";
            else if (ZRPlatformSocketBind(handle, localHost, localPort) != 0)
                failure = "can't bind to local host and port";
        }
        resolveState = kZRSocketConnecting;
    }
    if (failure == nullptr) {
        int code = ZRPlatformSocketConnect(handle, address, port);
        if (code != 0 && code != kZRPlatformSocketInProgress && code != kZRPlatformSocketWouldBlock)
            failure = "can't connect to host";
    }
    if (failure == nullptr)
        return true;
    SetErrorText(failure);
    CloseAndNotify();
    return false;
}

bool ZRSocket::Read(ZRExecContext& ctxt, uint32_t count, const std::string* terminator, ZRNameRef requestMessage,
                    std::string* data)
{
    data->clear();
    if (datagram) {
        ZRValueRelease(message);
        message = requestMessage != nullptr ? ZRRetain(requestMessage) : nullptr;
        owner.Assign(ctxt.GetObject());
        return true;
    }
    if (accepting) {
        SetResult("can't read from this socket");
        return true;
    }
    ZRSocketReadRequest* request = new (std::nothrow) ZRSocketReadRequest;
    if (request == nullptr)
        return false;
    request->count = count;
    if (terminator != nullptr) {
        request->hasTerminator = true;
        request->terminator = *terminator;
    }
    request->deadline = Now() + Interval();
    request->owner.Assign(ctxt.GetObject());
    request->message = requestMessage != nullptr ? ZRRetain(requestMessage) : nullptr;
    reads.push_back(request);
    if (requestMessage != nullptr) {
        kick = true;
        ZRNotifyWake();
        ProcessReadQueue();
        ZRExecContextClearResult(nullptr);
        return true;
    }

    busy = true;
    HandleReadable(true);
    std::string outcome;  // the result's text; none for a read that completed while open
    bool hasOutcome = true;
    bool timedOut = false;
    for (;;) {
        size_t length;
        if (reads.front() == request && IsReadComplete(request, &length)) {
            hasOutcome = handle < 0;
            if (hasOutcome)
                outcome = "eof";
            *data = TakeBytes(length);
            break;
        }
        if (hasErrorText) {
            outcome = errorText;
            break;
        }
        if (handle < 0) {
            outcome = "eof";
            break;
        }
        if (Now() >= request->deadline) {
            outcome = "timeout";
            timedOut = true;
            break;
        }
        if (WaitStep()) {
            outcome = "interrupted";
            break;
        }
    }
    reads.erase(std::find(reads.begin(), reads.end(), request));
    delete request;
    // How far the search got held for this request's terminator; the next one looks afresh.
    searched = 0;
    // The reads with messages held back meanwhile set a result of their own: this read's is set
    // after them.
    EndBusy();
    if (timedOut)
        TellTimeout();
    if (hasOutcome)
        SetResult(outcome);
    else
        ZRExecContextClearResult(nullptr);
    return true;
}

void ZRSocket::Write(ZRObject* writer, ZRNameRef writeMessage, const std::string& bytes)
{
    if (datagram) {
        if (!shared && resolveState == kZRSocketResolving) {
            // Opened with a message, the socket looks its name up in the background, and nothing
            // tells the script when that is done: a datagram written meanwhile waits for the
            // lookup's answer, as a blocking lookup would, rather than going nowhere.
            busy = true;
            while (resolveState == kZRSocketResolving && ZRscreen != nullptr && !WaitStep()) {
            }
            // A failed lookup ended the socket while the wait held its message back.
            EndBusy();
        }
        int code;
        if (shared) {
            std::string host = name.substr(0, name.find(':'));
            size_t colon = name.find(':');
            uint32_t address = 0;
            int port = colon == std::string::npos ? -1 : atoi(name.c_str() + colon + 1);
            code = ZRPlatformSocketParseAddress(host.c_str(), &address) && port >= 0 && port <= 65535
                       ? ZRPlatformSocketSendTo(handle, bytes.data(), bytes.size(), address, uint16_t(port))
                       : 22;
        } else {
            size_t sent = 0;
            code = handle < 0 ? 9 : ZRPlatformSocketSend(handle, bytes.data(), bytes.size(), &sent);
        }
        if (code != 0) {
            SetResult("error sending datagram");
            return;
        }
        if (writeMessage != nullptr) {
            Post(ZRObjectHandle(writer), writeMessage, {&name});
            activity = true;
        }
        return;
    }
    if (handle < 0) {
        // The connection ended already and nothing would ever send this: the writer hears so now,
        // with or without a message.
        SetResult(hasErrorText ? errorText : std::string("socket closed"));
        return;
    }
    ZRSocketWriteRequest* request = new (std::nothrow) ZRSocketWriteRequest;
    if (request == nullptr)
        return;
    try {
        request->bytes = bytes;
    } catch (const std::bad_alloc&) {
        delete request;
        SetResult("Out of memory");
        return;
    }
    request->deadline = Now() + Interval();
    request->owner.Assign(writer);
    request->message = writeMessage != nullptr ? ZRRetain(writeMessage) : nullptr;
    request->secure = secure;
    writes.push_back(request);
    if (writeMessage != nullptr) {
        if (connected)
            HandleWritable();
        return;
    }

    busy = true;
    if (connected)
        HandleWritable();
    std::string outcome;  // the result's text; none when all was sent
    bool hasOutcome = true;
    bool timedOut = false;
    for (;;) {
        if (hasErrorText) {
            outcome = errorText;
            break;
        }
        if (handle < 0) {
            outcome = "socket closed";
            break;
        }
        if (!writes.empty() && writes.front() == request && request->written >= request->bytes.size()) {
            hasOutcome = false;
            break;
        }
        if (Now() >= request->deadline) {
            outcome = "timeout";
            timedOut = true;
            break;
        }
        if (WaitStep()) {
            outcome = "interrupted";
            break;
        }
    }
    auto at = std::find(writes.begin(), writes.end(), request);
    if (at != writes.end()) {
        writes.erase(at);
        delete request;
    }
    EndBusy();
    if (timedOut)
        TellTimeout();
    if (hasOutcome)
        SetResult(outcome);
}

void ZRSocket::TellTimeout()
{
    // A blocking read or write that gave up is a time-out as the sweep finds one for queued
    // requests: the owner hears of it too, not only the statement's result.
    std::string copy = name;
    Post(owner, ZREngineName<"socketTimeout">(), {&copy});
}

void ZRSocket::Close()
{
    for (ZRSocketReadRequest* request : reads)
        delete request;
    reads.clear();
    buffer.Clear();
    searched = 0;
    if (writes.empty())
        CloseHandle();
    closing = true;
}

bool ZRSocket::Secure(bool verifyPeer, const std::string& hostName)
{
    // SSL runs over a stream connection only: anything else would go on in plain text.
    if (datagram || accepting)
        return false;
    if (secure) {
        // A script that asks for verification must never be answered by a connection that went
        // unchecked, whatever an earlier statement asked for.
        if (!verifyPeer || verify)
            return true;
        verify = true;
        verifyName = hostName;
        if (handle >= 0 && !ZRSocketSSLVerifyEstablished(this)) {
            std::string text;
            SetErrorText(ZRSocketSSLErrorText(&text) ? text : std::string("error: SSL operation failed"));
            CloseAndNotify();
        }
        return true;
    }
    secure = true;
    sslFlags |= kZRSocketSSLConnectPending;
    verify = verifyPeer;
    if (verifyPeer)
        verifyName = hostName;
    return true;
}

bool ZRSocket::GetLocalAddress(std::string* out) const
{
    uint32_t address;
    uint16_t port;
    out->clear();
    if (handle < 0 || ZRPlatformSocketGetLocalAddress(handle, &address, &port) != 0)
        return false;
    *out = AddressText(address);
    return true;
}

bool ZRSocket::GetPeerAddress(std::string* out) const
{
    uint32_t address;
    uint16_t port;
    out->clear();
    if (handle < 0 || ZRPlatformSocketGetPeerAddress(handle, &address, &port) != 0)
        return false;
    *out = AddressText(address);
    return true;
}

// --- Opening and accepting

namespace {

struct OpenLookup {
    ZRSocket* socket;
    uint16_t port;
};

void OpenResolved(void* context, bool success, const uint32_t* addresses, uint32_t count)
{
    OpenLookup* lookup = static_cast<OpenLookup*>(context);
    ZRSocket* socket = lookup->socket;
    uint16_t port = lookup->port;
    delete lookup;
    if (!IsListed(socket))
        return;
    if (socket->closing || socket->handle < 0) {
        socket->resolveState = kZRSocketClosedWhileResolving;
        return;
    }
    if (success && count > 0) {
        socket->ConnectTo(addresses[0], port);
        return;
    }
    socket->resolveState = kZRSocketResolveFailed;
    socket->SetErrorText("can't resolve hostname");
    socket->CloseAndNotify();
}

}  // namespace

ZRSocket* ZRSocketFind(ZRStringRef name)
{
    // A socket the script closed is gone for scripts, though it stays listed while its last
    // writes go out; the name can be opened again at once. Names match caselessly, as host
    // names do.
    std::string text = ZRNativeText(name);
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    auto sameName = [&](const std::string& other) {
        return std::equal(text.begin(), text.end(), other.begin(), other.end(),
                          [&](char a, char b) { return fold(a) == fold(b); });
    };
    for (ZRSocket* socket : ZRsockets) {
        if (!socket->closing && sameName(socket->name))
            return socket;
    }
    return nullptr;
}

ZRSocket* ZRSocketOpen(ZRStringRef name, ZRStringRef localAddress, bool datagram, ZRObject* owner,
                       ZRNameRef message, bool secure, bool verify, ZRStringRef verifyName)
{
    ZRExecContextClearResult(nullptr);
    std::string text = ZRNativeText(name);
    std::string host;
    uint16_t port = 0;
    uint32_t address = 0;
    if (!ZRSocketSplitName(text, &host, &port))
        return nullptr;
    if (message == nullptr && !ZRSocketResolveHost(host, &address)) {
        SetResult("can't resolve hostname");
        return nullptr;
    }
    int handle = -1;
    if (ZRPlatformSocketCreate(datagram, &handle) != 0) {
        SetResult("can't create socket");
        return nullptr;
    }
    if (datagram)
        ZRPlatformSocketSetBroadcast(handle, ZRallowdatagrambroadcasts);
    ZRSocket* socket = new (std::nothrow) ZRSocket;
    if (socket == nullptr) {
        ZRPlatformSocketClose(handle);
        return nullptr;
    }
    socket->name = text;
    socket->handle = handle;
    socket->datagram = datagram;
    socket->connected = datagram;
    socket->connectDeadline = Now() + Interval();
    socket->localAddress = ZRNativeText(localAddress);
    socket->owner.Assign(owner);
    socket->message = message != nullptr && !ZRNameIsEmpty(message) ? ZRRetain(message) : nullptr;
    if (secure) {
        socket->secure = true;
        socket->sslFlags |= kZRSocketSSLConnectPending;
    }
    socket->verify = verify;
    if (verify)
        socket->verifyName = ZRNativeText(verifyName);
    ZRsockets.push_back(socket);

    if (message == nullptr) {
        if (!socket->ConnectTo(address, port)) {
            std::string failure = socket->hasErrorText ? socket->errorText : "can't connect to host";
            ZRsockets.erase(std::find(ZRsockets.begin(), ZRsockets.end(), socket));
            delete socket;
            SetResult(failure);
            return nullptr;
        }
        return socket;
    }
    socket->resolveState = kZRSocketResolving;
    OpenLookup* lookup = new (std::nothrow) OpenLookup{socket, port};
    if (lookup == nullptr || !ZRHostLookupStart(host, false, OpenResolved, lookup)) {
        delete lookup;
        ZRsockets.erase(std::find(ZRsockets.begin(), ZRsockets.end(), socket));
        delete socket;
        SetResult("can't resolve hostname");
        return nullptr;
    }
    return socket;
}

ZRSocket* ZRSocketAccept(uint16_t port, ZRObject* owner, ZRNameRef message, bool datagram, bool secure, bool verify)
{
    ZRExecContextClearResult(nullptr);
    int handle = -1;
    if (ZRPlatformSocketCreate(datagram, &handle) != 0) {
        SetResult("can't create socket");
        return nullptr;
    }
    ZRPlatformSocketSetReuseAddress(handle, true);
    uint32_t address = 0;
    if (!ZRdefaultnetworkinterface.empty() && !ZRSocketResolveHost(ZRdefaultnetworkinterface, &address)) {
        ZRPlatformSocketClose(handle);
        SetResult("can't resolve network interface");
        return nullptr;
    }
    int code = ZRPlatformSocketBind(handle, address, port);
    if (code == 0 && !datagram)
        code = ZRPlatformSocketListen(handle);
    if (code != 0) {
        ZRPlatformSocketClose(handle);
        SetResult(ErrorOnSocket(code));
        return nullptr;
    }
    if (port == 0) {
        uint32_t bound;
        if (ZRPlatformSocketGetLocalAddress(handle, &bound, &port) != 0) {
            ZRPlatformSocketClose(handle);
            SetResult("can't get bound port");
            return nullptr;
        }
    }
    ZRSocket* socket = new (std::nothrow) ZRSocket;
    if (socket == nullptr) {
        ZRPlatformSocketClose(handle);
        return nullptr;
    }
    socket->name = std::to_string(port);
    socket->handle = handle;
    socket->accepting = true;
    socket->datagram = datagram;
    socket->connected = datagram;
    socket->owner.Assign(owner);
    socket->message = message != nullptr ? ZRRetain(message) : nullptr;
    socket->secure = secure;
    socket->verify = secure && verify;
    ZRsockets.push_back(socket);
    return socket;
}

// --- The run loop's entries

bool ZRSocketsPoll(double timeout, bool* activity)
{
    *activity = false;
    // Sockets asked to serve a read without an event first.
    for (size_t index = 0; index < ZRsockets.size(); index++) {
        if (ZRsockets[index]->kick)
            ZRsockets[index]->HandleReadable(true);
    }

    std::vector<ZRPlatformWaitDescriptor> watched;
    std::vector<ZRSocket*> owners;
    const double now = Now();
    for (ZRSocket* socket : ZRsockets) {
        if (socket->activity) {
            *activity = true;
            socket->activity = false;
        }
        if (socket->handle < 0 || socket->shared || socket->resolveState == kZRSocketResolving ||
            socket->resolveState == kZRSocketResolveFailed)
            continue;
        // A connection reads while reads wait; otherwise only while nothing is held, enough to
        // learn of a close or an error without taking in bytes nobody asked for. A secure write
        // that must first receive waits for readability, and a secure read that must first send
        // for writability.
        const bool writeWaits = socket->secure && (socket->sslFlags & kZRSocketSSLWriteWaits) != 0;
        const bool readWaits = socket->secure && (socket->sslFlags & kZRSocketSSLReadWaits) != 0;
        // A listener that could not accept for want of descriptors looks again after a pause.
        const bool acceptWaits = socket->accepting && !socket->datagram && now < socket->acceptRetry;
        if (acceptWaits)
            timeout = std::min(timeout, socket->acceptRetry - now);
        bool wantRead = (socket->connected && !socket->closing &&
                         (!socket->reads.empty() || socket->Buffered() == 0 || socket->datagram || writeWaits)) ||
                        (socket->accepting && !acceptWaits);
        bool wantWrite = ((!socket->connected || !socket->writes.empty()) && !writeWaits) || readWaits;
        watched.push_back(ZRPlatformWaitDescriptor{socket->handle, wantRead, wantWrite, false, false, false});
        owners.push_back(socket);
    }
    if (*activity)
        timeout = 0;
    double micros = std::ceil(std::max(timeout, 0.0) * 1e6);
    uint64_t clock = ZRPlatformClockNow();
    uint64_t deadline = micros >= 1.8e19 || !std::isfinite(micros) ? kZRPlatformWaitForever : clock + uint64_t(micros);
    ZRPlatformWaitOutcome outcome;
    if (!ZRPlatformWaitWithDescriptors(deadline, watched.data(), uint32_t(watched.size()), &outcome))
        return false;
    for (size_t index = 0; index < watched.size(); index++) {
        ZRSocket* socket = owners[index];
        const ZRPlatformWaitDescriptor& entry = watched[index];
        if (!IsListed(socket) || socket->handle != entry.descriptor)
            continue;
        if (entry.readable || entry.writable || entry.broken)
            *activity = true;
        if (entry.broken && !socket->connected) {
            socket->HandleWritable();
            continue;
        }
        if ((entry.readable && entry.wantRead) || entry.broken)
            socket->HandleReadable(false);
        if (IsListed(socket) && socket->handle >= 0 && entry.writable && entry.wantWrite) {
            const bool readWaited = socket->secure && (socket->sslFlags & kZRSocketSSLReadWaits) != 0;
            // A secure connection starts its handshake as it connects: with nothing written yet,
            // a read would otherwise wait for a server that waits for the handshake.
            const bool connects = socket->secure && !socket->connected;
            socket->HandleWritable();
            if ((readWaited || connects) && IsListed(socket) && socket->handle >= 0 && socket->connected)
                socket->HandleReadable(false);
        }
    }
    return true;
}

namespace {

// Closed, with nothing left to read and no wait on it: the next time-out sweep removes it.
bool IsFinished(const ZRSocket* socket)
{
    return !socket->busy && socket->handle < 0 && socket->Buffered() == 0 && socket->resolveState != kZRSocketResolving;
}

}  // namespace

bool ZRSocketsCheckTimeouts(double now, double* nextDeadline)
{
    bool any = false;
    double next = INFINITY;
    for (size_t index = 0; index < ZRsockets.size();) {
        ZRSocket* socket = ZRsockets[index];
        if (IsFinished(socket)) {
            ZRsockets.erase(ZRsockets.begin() + long(index));
            delete socket;
            continue;
        }
        index++;
        if (socket->busy || socket->handle < 0)
            continue;
        double* deadline = nullptr;
        if (!socket->connected && socket->resolveState == kZRSocketConnecting)
            deadline = &socket->connectDeadline;
        else if (!socket->reads.empty())
            deadline = &socket->reads.front()->deadline;
        else if (!socket->writes.empty())
            deadline = &socket->writes.front()->deadline;
        if (deadline == nullptr)
            continue;
        if (*deadline <= now) {
            std::string copy = socket->name;
            Post(socket->owner, ZREngineName<"socketTimeout">(), {&copy});
            *deadline = now + Interval();
        }
        any = true;
        next = std::min(next, *deadline);
    }
    *nextDeadline = next;
    return any;
}

bool ZRSocketsAnyOpen()
{
    // A finished socket waits only for the next sweep to remove it: it keeps nothing running.
    return std::any_of(ZRsockets.begin(), ZRsockets.end(), [](const ZRSocket* socket) { return !IsFinished(socket); });
}

void ZRSocketsCloseForObject(ZRObject* object)
{
    for (ZRSocket* socket : ZRsockets) {
        // A socket a blocking read or write waits on is left to it; that wait dispatches nothing
        // that could delete an object.
        if (socket->busy || socket->closing)
            continue;
        if (socket->owner.Get() == object)
            socket->Close();
    }
}

void ZRSocketsInitialize()
{
    ZRrunloopservices.poll = ZRSocketsPoll;
    ZRrunloopservices.checkSocketTimeouts = ZRSocketsCheckTimeouts;
}

void ZRSocketsFinalize()
{
    for (ZRSocket* socket : ZRsockets)
        delete socket;
    ZRsockets.clear();
    if (ZRrunloopservices.poll == ZRSocketsPoll)
        ZRrunloopservices.poll = nullptr;
    if (ZRrunloopservices.checkSocketTimeouts == ZRSocketsCheckTimeouts)
        ZRrunloopservices.checkSocketTimeouts = nullptr;
}

std::string ZRSocketsListOpen()
{
    std::string list;
    for (ZRSocket* socket : ZRsockets) {
        if (socket->closing)
            continue;
        if (!list.empty())
            list += '\n';
        list += socket->name;
    }
    return list;
}
