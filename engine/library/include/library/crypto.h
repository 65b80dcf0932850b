// The crypto family of the script library: randomBytes, the cipherNames, the encrypt and decrypt
// statements' bodies and the "sslcertificates" property, over the system room's crypto services
// (system/crypto.h). Outputs go to "it"; failures with a text go to the result and leave "it"
// alone.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
struct ZRKeyedObjectTarget;

// n random bytes as data; error 720 without the crypto library.
void ZRCryptoEvalRandomBytes(ZRExecContext& ctxt, uint32_t count, ZRValueRef* out);
// The library's cipher names with their key sizes, one per line; the result says
// "ssl library not found" without the library.
void ZRCryptoEvalCipherNames(ZRExecContext& ctxt, ZRStringRef& out);
// zrencrypt: the text's native characters through the stack files' keyless transform (the
// transform is its own inverse, so the function undoes itself); as many characters come back.
void ZRCryptoEvalZrEncrypt(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out);
// encrypt / decrypt data using cipher with [key | password] secret [and salt s] [and iv v]
// [at bits bit]; salt and vector may be null.
void ZRCryptoExecCipher(ZRExecContext& ctxt, bool decrypt, ZRStringRef data, ZRNameRef cipher, ZRStringRef secret,
                        bool password, ZRStringRef salt, ZRStringRef vector, uint32_t bits);
// encrypt / decrypt data using rsa with (public | private) key key [and passphrase p].
void ZRCryptoExecRSA(ZRExecContext& ctxt, bool decrypt, ZRStringRef data, bool publicKey, ZRStringRef key,
                     ZRStringRef passphrase);

void ZRCryptoGetSSLCertificates(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRCryptoSetSSLCertificates(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
