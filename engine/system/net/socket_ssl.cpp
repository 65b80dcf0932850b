// SSL on the sockets: each secure socket owns a context and a connection of the SSL library. The
// client handshake runs one step per read or write event of the socket; afterwards every byte
// goes through the library. Verifying sockets check the chain against the certification
// authorities and the certificate's names against the host: DNS names first, the common name
// only when there are none, without regard to case, with "*" only as a whole leftmost label; a
// host given as an address against the addresses the certificate names.
#include "system/socket_ssl.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "openssl_library.h"
#include "platform/socket.h"
#include "system/crypto.h"
#include "system/sockets.h"

using wexnet::ssl;

struct ZRSocketSSL {
    void* context = nullptr;
    void* connection = nullptr;
};

namespace {

constexpr int kErrorTryAgain = 11;
constexpr int kErrorBroken = 32;
constexpr long kHostMismatch = 50;

// The text of the last failure, for ZRSocketSSLErrorText.
std::string s_pendingError;
bool s_hasPendingError = false;
bool s_ready = false;

void SetPending(const std::string& text)
{
    s_pendingError = text;
    s_hasPendingError = true;
}

// The text of a failure of the connection under the library (a reset), as a plain socket gives.
std::string HostErrorText(int hostError, const char* where)
{
    return "Error " + std::to_string(ZRSocketErrorNumber(hostError)) + where;
}

std::string Lower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lower;
}

std::string NameLine(void* name)
{
    char buffer[256] = {};
    if (name != nullptr)
        ssl.X509_NAME_oneline(name, buffer, sizeof buffer);
    return buffer;
}

// The chain check's report of a rejected certificate.
int VerifyCallback(int ok, void* storeContext)
{
    if (ok)
        return ok;
    void* certificate = ssl.X509_STORE_CTX_get_current_cert(storeContext);
    int depth = ssl.X509_STORE_CTX_get_error_depth(storeContext);
    int error = ssl.X509_STORE_CTX_get_error(storeContext);
    std::string report = "-Error with certificate at depth: " + std::to_string(depth) + "\n";
    report += "  issuer   = " + NameLine(certificate != nullptr ? ssl.X509_get_issuer_name(certificate) : nullptr) + "\n";
    report += "  subject  = " + NameLine(certificate != nullptr ? ssl.X509_get_subject_name(certificate) : nullptr) +
              "\n";
    const char* text = ssl.X509_verify_cert_error_string(error);
    report += "  err " + std::to_string(error) + ":" + (text != nullptr ? text : "") + "\n";
    SetPending(report);
    return 0;
}

bool EnsureContext(ZRSocket* socket)
{
    if (!ZRCryptoInitialize()) {
        s_ready = false;
        return false;
    }
    s_ready = true;
    if (socket->ssl == nullptr) {
        socket->ssl = new (std::nothrow) ZRSocketSSL;
        if (socket->ssl == nullptr)
            return false;
    }
    if (socket->ssl->context != nullptr)
        return true;
    void* context = ssl.SSL_CTX_new(ssl.TLS_method());
    if (context == nullptr)
        return false;
    std::string error;
    if (!ZRCryptoLoadCAs(context, &error)) {
        SetPending(error);
        ssl.SSL_CTX_free(context);
        return false;
    }
    if (socket->verify)
        ssl.SSL_CTX_set_verify(context, wexnet::kSSLVerifyPeer, VerifyCallback);
    else
        ssl.SSL_CTX_set_verify(context, wexnet::kSSLVerifyNone, nullptr);
    ssl.SSL_CTX_set_verify_depth(context, 9);
    // A peer that closes without the closing alert ends the stream as a plain close does, so the
    // bytes received before it are delivered; the library would otherwise make it a failure.
    ssl.SSL_CTX_set_options(context, wexnet::kSSLOptionIgnoreUnexpectedEOF);
    socket->ssl->context = context;
    return true;
}

// The host a secure socket expects: the verify name, else its own name, up to the first colon
// (or, without one, the first bar).
std::string ExpectedHost(const ZRSocket* socket)
{
    std::string host = socket->verifyName.empty() ? socket->name : socket->verifyName;
    size_t colon = host.find(':');
    return host.substr(0, colon != std::string::npos ? colon : host.find('|'));
}

// 0 (or the chain's own verification result) when the certificate names the host; 50 when not.
// A host given as an address matches only the addresses the certificate names, never a DNS
// name or the common name written like it.
long CheckHostName(void* connection, const std::string& host)
{
    void* certificate = ssl.SSL_get_peer_certificate(connection);
    if (certificate == nullptr || host.empty()) {
        if (certificate != nullptr)
            ssl.X509_free(certificate);
        return kHostMismatch;
    }
    uint32_t address = 0;
    const bool isAddress = ZRPlatformSocketParseAddress(host.c_str(), &address);
    const unsigned char addressBytes[4] = {uint8_t(address >> 24), uint8_t(address >> 16), uint8_t(address >> 8),
                                           uint8_t(address)};
    bool hasDNSNames = false;
    bool matched = false;
    if (void* names = ssl.X509_get_ext_d2i(certificate, wexnet::kNidSubjectAltName, nullptr, nullptr)) {
        int count = ssl.OPENSSL_sk_num(names);
        for (int index = 0; index < count && !matched; index++) {
            auto* name = static_cast<const wexnet::GeneralName*>(ssl.OPENSSL_sk_value(names, index));
            if (name == nullptr || name->value == nullptr)
                continue;
            if (isAddress) {
                matched = name->type == wexnet::kGeneralNameAddress && name->value->length == 4 &&
                          memcmp(name->value->data, addressBytes, 4) == 0;
                continue;
            }
            if (name->type != wexnet::kGeneralNameDNS)
                continue;
            hasDNSNames = true;
            // The length comes with the string, so a name with a zero byte inside is compared
            // whole and cannot pass for its first part.
            std::string dns(reinterpret_cast<const char*>(name->value->data), size_t(name->value->length));
            matched = ZRHostNameMatch(dns, host);
        }
        ssl.GENERAL_NAMES_free(names);
    }
    if (!matched && !hasDNSNames && !isAddress) {
        char common[256] = {};
        int length = ssl.X509_NAME_get_text_by_NID(ssl.X509_get_subject_name(certificate), wexnet::kNidCommonName,
                                                   common, sizeof common);
        common[sizeof common - 1] = 0;
        matched = length > 0 && size_t(length) == strlen(common) && ZRHostNameMatch(common, host);
    }
    ssl.X509_free(certificate);
    return matched ? ssl.SSL_get_verify_result(connection) : kHostMismatch;
}

// One step of the client handshake; false with *error when it failed.
bool StartConnect(ZRSocket* socket, int* error)
{
    socket->sslFlags &= uint16_t(~kZRSocketSSLConnectPending);
    if (!EnsureContext(socket)) {
        *error = kErrorBroken;
        return false;
    }
    ZRSocketSSL* state = socket->ssl;
    if (state->connection == nullptr) {
        state->connection = ssl.SSL_new(state->context);
        if (state->connection == nullptr) {
            *error = kErrorBroken;
            return false;
        }
        ssl.SSL_set_connect_state(state->connection);
        ssl.SSL_set_fd(state->connection, socket->handle);
        std::string host = ExpectedHost(socket);
        ssl.SSL_ctrl(state->connection, wexnet::kSSLCtrlSetHostName, wexnet::kNameTypeHostName, host.data());
    }
    wexnet::ClearErrors();
    errno = 0;
    int done = ssl.SSL_connect(state->connection);
    const int hostError = errno;
    if (done == 1) {
        if (socket->verify) {
            long check = CheckHostName(state->connection, ExpectedHost(socket));
            if (check != 0) {
                const char* text = ssl.X509_verify_cert_error_string(check);
                SetPending(text != nullptr ? text : "");
                *error = kErrorBroken;
                return false;
            }
        }
        socket->sslFlags |= kZRSocketSSLHandshakeDone;
        socket->sslFlags &= uint16_t(~kZRSocketSSLWriteWaits);
        return true;
    }
    int code = ssl.SSL_get_error(state->connection, done);
    if (code != wexnet::kSSLErrorWantRead && code != wexnet::kSSLErrorWantWrite) {
        if (code == wexnet::kSSLErrorSyscall && hostError != 0 && hostError != kZRPlatformSocketWouldBlock)
            SetPending(HostErrorText(hostError, " on socket"));
        *error = code;
        return false;
    }
    if (code == wexnet::kSSLErrorWantRead)
        socket->sslFlags |= kZRSocketSSLWriteWaits;
    else
        socket->sslFlags &= uint16_t(~kZRSocketSSLWriteWaits);
    socket->sslFlags |= kZRSocketSSLConnectPending;
    return true;
}

// Runs a pending handshake step; true when the connection is ready for data.
bool Handshake(ZRSocket* socket, int* error)
{
    if ((socket->sslFlags & kZRSocketSSLHandshakeDone) != 0)
        return true;
    if (!StartConnect(socket, error))
        return false;
    if ((socket->sslFlags & kZRSocketSSLHandshakeDone) != 0)
        return true;
    *error = kErrorTryAgain;
    return false;
}

}  // namespace

long ZRSocketSSLRead(ZRSocket* socket, char* bytes, size_t size, int* error)
{
    socket->sslFlags &= uint16_t(~kZRSocketSSLReadWaits);
    if (!Handshake(socket, error))
        return -1;
    void* connection = socket->ssl != nullptr ? socket->ssl->connection : nullptr;
    if (connection == nullptr)
        return 0;
    wexnet::ClearErrors();
    errno = 0;
    int count = ssl.SSL_read(connection, bytes, size > 0x7FFFFFFF ? 0x7FFFFFFF : int(size));
    const int hostError = errno;
    if (count >= 0)
        return count;
    int code = ssl.SSL_get_error(connection, count);
    if (code == wexnet::kSSLErrorSyscall && hostError != 0 && hostError != kZRPlatformSocketWouldBlock) {
        // The connection itself failed (a reset): that is the error, as on a plain socket, and
        // not the end of the data the library would otherwise report it as.
        SetPending(HostErrorText(hostError, " reading socket"));
    }
    if (code == wexnet::kSSLErrorWantRead || code == wexnet::kSSLErrorWantWrite) {
        // A read that must first send goes on once the descriptor is writable.
        if (code == wexnet::kSSLErrorWantWrite)
            socket->sslFlags |= kZRSocketSSLReadWaits;
        *error = kErrorTryAgain;
        return -1;
    }
    *error = code;
    return -1;
}

long ZRSocketSSLWrite(ZRSocket* socket, const char* bytes, size_t size, int* error)
{
    if (!Handshake(socket, error)) {
        if (*error != kErrorTryAgain)
            *error = kErrorBroken;
        return -1;
    }
    void* connection = socket->ssl != nullptr ? socket->ssl->connection : nullptr;
    if (connection == nullptr)
        return 0;
    wexnet::ClearErrors();
    errno = 0;
    int count = ssl.SSL_write(connection, bytes, size > 0x7FFFFFFF ? 0x7FFFFFFF : int(size));
    const int hostError = errno;
    if (count >= 0) {
        socket->sslFlags &= uint16_t(~kZRSocketSSLWriteWaits);
        return count;
    }
    int code = ssl.SSL_get_error(connection, count);
    if (code == wexnet::kSSLErrorSyscall && hostError != 0 && hostError != kZRPlatformSocketWouldBlock)
        SetPending(HostErrorText(hostError, " on socket"));
    if (code == wexnet::kSSLErrorWantRead || code == wexnet::kSSLErrorWantWrite) {
        if (code == wexnet::kSSLErrorWantRead)
            socket->sslFlags |= kZRSocketSSLWriteWaits;
        *error = kErrorTryAgain;
        return -1;
    }
    *error = kErrorBroken;
    return -1;
}

bool ZRSocketSSLVerifyEstablished(ZRSocket* socket)
{
    if ((socket->sslFlags & kZRSocketSSLHandshakeDone) == 0 || socket->ssl == nullptr ||
        socket->ssl->connection == nullptr)
        return true;
    // The chain was checked during the handshake though nothing acted on it: its result stands
    // beside the host check.
    long check = CheckHostName(socket->ssl->connection, ExpectedHost(socket));
    if (check == 0)
        return true;
    const char* text = ssl.X509_verify_cert_error_string(check);
    SetPending(text != nullptr ? text : "");
    return false;
}

bool ZRSocketSSLPending(ZRSocket* socket)
{
    return socket->ssl != nullptr && socket->ssl->connection != nullptr && ssl.SSL_pending(socket->ssl->connection) > 0;
}

void ZRSocketSSLClose(ZRSocket* socket)
{
    if (ZRSocketSSL* state = socket->ssl) {
        if (state->connection != nullptr) {
            if ((socket->sslFlags & kZRSocketSSLHandshakeDone) != 0)
                ssl.SSL_shutdown(state->connection);
            else
                ssl.SSL_clear(state->connection);
            ssl.SSL_free(state->connection);
        }
        if (state->context != nullptr)
            ssl.SSL_CTX_free(state->context);
        delete state;
        socket->ssl = nullptr;
    }
    socket->sslFlags = 0;
}

bool ZRSocketSSLErrorText(std::string* text)
{
    if (!s_ready) {
        *text = "cannot load SSL library";
        return true;
    }
    if (s_hasPendingError) {
        *text = s_pendingError;
        s_hasPendingError = false;
        return true;
    }
    unsigned long error = ssl.ERR_get_error();
    if (error == 0)
        return false;
    char buffer[256];
    ssl.ERR_error_string_n(error, buffer, sizeof buffer);
    *text = buffer;
    wexnet::ClearErrors();
    return true;
}

bool ZRHostNameMatch(const std::string& pattern, const std::string& host)
{
    std::string p = Lower(pattern), h = Lower(host);
    if (p.empty() || h.empty())
        return false;
    if (p.compare(0, 2, "*.") != 0)
        return p.find('*') == std::string::npos && p == h;
    // "*" stands for exactly one whole label, leftmost, and never for a label of a domain of
    // fewer than two labels.
    std::string rest = p.substr(1);
    if (rest.find('*') != std::string::npos || rest.find('.', 1) == std::string::npos)
        return false;
    size_t dot = h.find('.');
    return dot != std::string::npos && dot > 0 && h.substr(dot) == rest;
}
