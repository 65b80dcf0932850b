// SSL on the sockets. Until the SSL library is loaded every secure read and write fails with
// "cannot load SSL library".
#include "system/socket_ssl.h"

#include "system/sockets.h"

namespace {

std::string s_pendingError;
bool s_hasPendingError = false;

}  // namespace

long ZRSocketSSLRead(ZRSocket*, char*, size_t, int* error)
{
    s_pendingError = "cannot load SSL library";
    s_hasPendingError = true;
    *error = 32;
    return -1;
}

long ZRSocketSSLWrite(ZRSocket* socket, const char* bytes, size_t size, int* error)
{
    return ZRSocketSSLRead(socket, const_cast<char*>(bytes), size, error);
}

void ZRSocketSSLClose(ZRSocket* socket)
{
    socket->sslFlags = 0;
}

bool ZRSocketSSLErrorText(std::string* text)
{
    if (!s_hasPendingError)
        return false;
    *text = s_pendingError;
    s_hasPendingError = false;
    return true;
}

bool ZRHostNameMatch(const std::string&, const std::string&)
{
    return false;
}
