// SSL on the sockets: a client handshake run step by step from the socket's reads and writes,
// then every byte through the SSL library; the certificate check and the error texts the sockets
// report. Engine thread only.
#pragma once
#include <cstddef>
#include <string>

class ZRSocket;

// Receives or sends through SSL, running a handshake step first when one is pending. The count
// (0: the peer closed), or -1 with *error: 11 when the SSL layer waits for the network, 32 when
// the handshake, the host check or a write failed, else the library's own code.
long ZRSocketSSLRead(ZRSocket* socket, char* bytes, size_t size, int* error);
long ZRSocketSSLWrite(ZRSocket* socket, const char* bytes, size_t size, int* error);
// Checks the peer of a handshake that ended without verification against the socket's verify
// settings: true when it passes or no handshake ended yet (its end checks then); false with the
// failure's text pending.
bool ZRSocketSSLVerifyEstablished(ZRSocket* socket);
// Whether the library holds received bytes of the socket not yet read.
bool ZRSocketSSLPending(ZRSocket* socket);
// Ends and frees the socket's connection and context, and clears its SSL flags.
void ZRSocketSSLClose(ZRSocket* socket);
// The text of the last SSL failure into *text; false when there is none.
bool ZRSocketSSLErrorText(std::string* text);
// Whether a certificate name pattern matches a host name: caseless, labels matched one by one,
// and "*" only as the whole leftmost label of a pattern of at least three labels.
bool ZRHostNameMatch(const std::string& pattern, const std::string& host);
