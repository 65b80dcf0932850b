// The crypto and SSL library as the net room sees it once loaded by name: one table of the
// functions it calls, with the library's handles kept opaque. The program exports its own
// symbols, so nothing here is a C symbol named like the library's: a function of ours under one
// of those names would be bound in place of the library's own calls.
#pragma once
#include <cstddef>
#include <cstdint>

namespace wexnet {

// The library's constants the engine uses.
constexpr int kSSLErrorWantRead = 2;
constexpr int kSSLErrorWantWrite = 3;
constexpr int kSSLErrorSyscall = 5;
constexpr int kSSLVerifyNone = 0;
constexpr int kSSLVerifyPeer = 1;
constexpr int kSSLCtrlSetHostName = 55;
constexpr long kNameTypeHostName = 0;
constexpr int kNidCommonName = 13;
constexpr int kNidSubjectAltName = 85;
constexpr int kGeneralNameDNS = 2;
constexpr int kGeneralNameAddress = 7;
constexpr int kRSAPKCS1Padding = 1;
constexpr int kObjectNameCipher = 2;
constexpr int kVerifyHostMismatch = 62;
constexpr uint64_t kSSLOptionIgnoreUnexpectedEOF = uint64_t(1) << 7;
constexpr unsigned long kCipherModeMask = 0xF0007;
constexpr unsigned long kCipherModesNeedingATag[] = {0x6 /* GCM */, 0x7 /* CCM */, 0x10003 /* OCB */,
                                                     0x10004 /* SIV */, 0x10005 /* GCM-SIV */};

// The start of the library's public string and name records.
struct Asn1String {
    int length;
    int type;
    const unsigned char* data;
};
struct GeneralName {
    int type;
    Asn1String* value;
};
struct ObjectName {
    int type;
    int alias;
    const char* name;
    const char* data;
};

struct OpenSSLFunctions {
    // libcrypto
    int (*EVP_CipherInit)(void* ctx, const void* cipher, const unsigned char* key, const unsigned char* iv, int enc);
    int (*EVP_CipherUpdate)(void* ctx, unsigned char* out, int* outLength, const unsigned char* in, int inLength);
    int (*EVP_CipherFinal)(void* ctx, unsigned char* out, int* outLength);
    int (*EVP_CIPHER_CTX_set_key_length)(void* ctx, int length);
    int (*EVP_BytesToKey)(const void* cipher, const void* md, const unsigned char* salt, const unsigned char* data,
                          int dataLength, int count, unsigned char* key, unsigned char* iv);
    const void* (*EVP_get_cipherbyname)(const char* name);
    const void* (*EVP_md5)();
    void (*EVP_PKEY_free)(void* key);
    void* (*EVP_PKEY_get1_RSA)(void* key);
    int (*EVP_CIPHER_key_length)(const void* cipher);
    void* (*EVP_CIPHER_CTX_new)();
    void (*EVP_CIPHER_CTX_free)(void* ctx);
    int (*EVP_CIPHER_CTX_key_length)(const void* ctx);
    int (*EVP_CIPHER_CTX_block_size)(const void* ctx);
    int (*EVP_CIPHER_CTX_reset)(void* ctx);
    void (*ERR_error_string_n)(unsigned long error, char* buffer, size_t size);
    unsigned long (*ERR_get_error)();
    const char* (*ERR_reason_error_string)(unsigned long error);
    void (*RAND_seed)(const void* bytes, int count);
    int (*RAND_bytes)(unsigned char* bytes, int count);
    char* (*X509_NAME_oneline)(const void* name, char* buffer, int size);
    int (*X509_NAME_get_text_by_NID)(const void* name, int nid, char* buffer, int size);
    const char* (*X509_verify_cert_error_string)(long code);
    void* (*X509_get_issuer_name)(const void* certificate);
    void* (*X509_get_subject_name)(const void* certificate);
    void* (*X509_get_ext_d2i)(const void* certificate, int nid, int* critical, int* index);
    void (*X509_free)(void* certificate);
    int (*X509_STORE_add_cert)(void* store, void* certificate);
    int (*X509_STORE_CTX_get_error)(void* ctx);
    int (*X509_STORE_CTX_get_error_depth)(void* ctx);
    void* (*X509_STORE_CTX_get_current_cert)(void* ctx);
    void (*GENERAL_NAMES_free)(void* names);
    void* (*PEM_read_bio_X509_AUX)(void* bio, void** out, void* callback, void* user);
    void* (*PEM_read_bio_PUBKEY)(void* bio, void** out, void* callback, void* user);
    void* (*PEM_read_bio_RSAPublicKey)(void* bio, void** out, void* callback, void* user);
    void* (*PEM_read_bio_PrivateKey)(void* bio, void** out, void* callback, void* user);
    void (*OBJ_NAME_do_all_sorted)(int type, void (*callback)(const ObjectName* name, void* arg), void* arg);
    void (*RSA_free)(void* rsa);
    int (*RSA_private_decrypt)(int length, const unsigned char* from, unsigned char* to, void* rsa, int padding);
    int (*RSA_public_encrypt)(int length, const unsigned char* from, unsigned char* to, void* rsa, int padding);
    int (*RSA_private_encrypt)(int length, const unsigned char* from, unsigned char* to, void* rsa, int padding);
    int (*RSA_public_decrypt)(int length, const unsigned char* from, unsigned char* to, void* rsa, int padding);
    int (*RSA_size)(const void* rsa);
    int (*OPENSSL_sk_num)(const void* stack);
    void* (*OPENSSL_sk_value)(const void* stack, int index);
    int (*BIO_free)(void* bio);
    void* (*BIO_new_mem_buf)(const void* bytes, int length);
    // Not in the lists: a cipher's mode, and the providers that make the older ciphers available.
    unsigned long (*EVP_CIPHER_get_flags)(const void* cipher);
    void* (*OSSL_PROVIDER_load)(void* context, const char* name);
    int (*OSSL_PROVIDER_unload)(void* provider);
    // libssl
    int (*OPENSSL_init_ssl)(uint64_t options, const void* settings);
    void* (*SSL_new)(void* ctx);
    void (*SSL_free)(void* ssl);
    int (*SSL_connect)(void* ssl);
    int (*SSL_read)(void* ssl, void* buffer, int size);
    int (*SSL_write)(void* ssl, const void* buffer, int size);
    int (*SSL_get_error)(const void* ssl, int result);
    int (*SSL_clear)(void* ssl);
    int (*SSL_set_fd)(void* ssl, int descriptor);
    int (*SSL_shutdown)(void* ssl);
    void (*SSL_set_connect_state)(void* ssl);
    void* (*SSL_get_peer_certificate)(const void* ssl);
    long (*SSL_get_verify_result)(const void* ssl);
    int (*SSL_pending)(const void* ssl);
    long (*SSL_ctrl)(void* ssl, int command, long argument, void* pointer);
    void* (*SSL_CTX_new)(const void* method);
    void (*SSL_CTX_free)(void* ctx);
    int (*SSL_CTX_load_verify_locations)(void* ctx, const char* file, const char* path);
    void (*SSL_CTX_set_verify)(void* ctx, int mode, int (*callback)(int ok, void* storeContext));
    void (*SSL_CTX_set_verify_depth)(void* ctx, int depth);
    void* (*SSL_CTX_get_cert_store)(const void* ctx);
    uint64_t (*SSL_CTX_set_options)(void* ctx, uint64_t options);
    const void* (*TLS_method)();
};

// The table; valid only after ZRCryptoInitialize succeeded.
extern OpenSSLFunctions ssl;

// Empties this thread's error queue. Whatever a call leaves there would be read as the cause of
// the next failure, and SSL_get_error takes any queued error for a fatal one of its own call.
inline void ClearErrors()
{
    while (ssl.ERR_get_error() != 0) {
    }
}

}  // namespace wexnet
