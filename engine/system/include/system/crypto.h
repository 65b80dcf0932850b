// The crypto services over the SSL and crypto library, which is loaded by name on first use so
// that the engine runs without it: cipher names, symmetric encryption with a key or with a
// password in the "Salted__" format, RSA with PEM keys, and the certification authorities of the
// SSL contexts. Each service reports a missing library in its own words. Engine thread only.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/types.h"

// The file names the libraries are opened by ("libcrypto.so.3", "libssl.so.3"); tests point them
// elsewhere to try a machine without them.
extern std::string ZRcryptolibraryname;
extern std::string ZRssllibraryname;

// Loads both libraries (every listed function must be found) and starts them: the "default" and
// "legacy" providers, the generator seeded from the system's, and the engine's random seed from
// the same bytes. True once done; false leaves nothing loaded, and the next call tries again.
bool ZRCryptoInitialize();
// Unloads the libraries when they were loaded.
void ZRCryptoFinalize();

// "sslcertificates": line-feed separated PEM files or folders of ".pem" files for the SSL
// contexts, kept as the text it was set to (owned); null or empty: the system's bundle.
extern ZRStringRef ZRsslcertificates;

// The cipher names the library knows, sorted, one per line as "name,bits" (the bare name when it
// does not make a cipher); false with *error "ssl library not found" without the library.
bool ZRCryptoListCipherNames(std::string* list, std::string* error);

// What a failed service reports: a text for the result, or running out of memory.
struct ZRCryptoFailure {
    std::string text;
    bool outOfMemory = false;
};

// Whether a key size in bits is one the ciphers take: 0 (the cipher's own) or 8 to 2048.
bool ZRCryptoIsKeySizeAllowed(uint32_t bits);

// Encrypts (or decrypts) data with the named cipher. Password mode derives key and vector from
// the password and an 8-byte salt (the given one, cut or zero-padded, else random; a decrypted
// "Salted__" header gives it) with MD5 and one round, and encrypted output starts with
// "Salted__" and the salt. Key mode takes the key's bytes, which must be exactly the cipher's key
// length, and a zero vector. A given vector replaces the vector (its first 16 bytes). bits 0
// keeps the cipher's key length; a size under 8 or above 2048 bits fails without a text.
bool ZRCryptoEncryptWithCipher(bool decrypt, const std::string& cipher, const std::string& data,
                               const std::string& secret, bool passwordMode, const std::string* salt,
                               const std::string* vector, uint32_t bits, std::string* out, ZRCryptoFailure* failure);
// RSA with PKCS #1 v1.5 padding: encrypt or decrypt data with a PEM public or private key.
bool ZRCryptoEncryptWithRSA(bool encrypt, bool publicKey, const std::string& data, const std::string& key,
                            const std::string& passphrase, std::string* out, ZRCryptoFailure* failure);
// Loads the certification authorities into an SSL context's store: the "sslcertificates" paths,
// or the system bundle ($SSL_CERT_FILE, else /etc/ssl/certs/ca-certificates.crt; read once).
// False with the text for ZRSocketSSLErrorText ("Error loading default CAs", "Error loading CA
// file and/or directory <path>").
bool ZRCryptoLoadCAs(void* context, std::string* error);
// The library's pending error as text ("ssl library not found" without the library), or empty.
std::string ZRCryptoSSLErrorString();
