// The crypto and SSL library loaded by name, and the crypto services over it. Each of the two
// lists must be found whole, or the library counts as missing; the engine then keeps running and
// tries again at the next use. The library's third major version renamed four functions of the
// lists; they are looked up by their new names.
#include "system/crypto.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/system.h"
#include "foundation/system_file.h"
#include "foundation/system_library.h"
#include "foundation/value.h"
#include "openssl_library.h"
#include "objects/random.h"
#include "system/native_text.h"
#include "system/system.h"

// Services run over one shared table of library functions, ssl. ZRCryptoInitialize loads both
// libraries, fills the table through BindAll, loads the providers and seeds the random generators;
// the listing, error-text, cipher and RSA entries call it first, so the library is loaded on first
// use. The cipher and RSA services then work inside an ErrorQueueScope and turn a library failure
// into text in ZRCryptoFailure. ZRCryptoLoadCAs fills an SSL context with trusted certificates and
// relies on its caller having started the library. ZRCryptoFinalize gives back certificates and
// providers but keeps the libraries mapped and the table filled, so a later use can start again.
std::string ZRcryptolibraryname = "libcrypto.so.3";
std::string ZRssllibraryname = "libssl.so.3";
// Paths of certificate files or folders, one a line, read by ZRCryptoLoadCAs. Null or empty
// selects the system bundle instead.
ZRStringRef ZRsslcertificates = nullptr;

namespace wexnet {
// BindAll fills the slots, so none may be called before a load has succeeded. They stay valid
// after ZRCryptoFinalize because the libraries stay loaded.
OpenSSLFunctions ssl;
}  // namespace wexnet

using wexnet::ssl;

namespace {

// The names of the two lists, in loading order, under the names this version of the library
// exports them by.
constexpr const char* kCryptoNames[] = {
    "OPENSSL_config", "OPENSSL_init_crypto", "CRYPTO_malloc", "CRYPTO_free", "EVP_CipherInit", "EVP_CipherUpdate",
    "EVP_CipherFinal", "EVP_CIPHER_CTX_set_key_length", "EVP_BytesToKey", "EVP_get_cipherbyname", "EVP_md5",
    "EVP_PKEY_free", "EVP_PKEY_get1_RSA", "EVP_rc4", "EVP_sha1", "EVP_add_digest", "EVP_DigestInit",
    "EVP_DigestUpdate", "EVP_DigestFinal", "EVP_DecryptInit", "EVP_DecryptUpdate", "EVP_DecryptFinal",
    "EVP_PKEY_new", "EVP_PKEY_assign", "EVP_CIPHER_get_key_length", "EVP_CIPHER_CTX_new", "EVP_CIPHER_CTX_free",
    "EVP_CIPHER_CTX_get_key_length", "EVP_CIPHER_CTX_get_block_size", "EVP_CIPHER_CTX_reset", "EVP_MD_CTX_new",
    "EVP_MD_CTX_free", "BIO_f_md", "BIO_f_base64", "ERR_error_string", "ERR_error_string_n", "ERR_get_error",
    "ERR_get_error_line_data", "ERR_print_errors_fp", "ERR_reason_error_string", "ERR_remove_state", "RAND_seed",
    "RAND_bytes", "X509_EXTENSION_get_object", "X509_NAME_oneline", "X509_NAME_get_text_by_NID",
    "X509_verify_cert_error_string", "X509_get_issuer_name", "X509_get_subject_name", "X509_get_ext_count",
    "X509_get_ext_d2i", "X509_get_pubkey", "X509_get_ext", "X509_check_private_key", "X509_free", "X509_CRL_free",
    "d2i_X509", "i2d_X509", "d2i_X509_bio", "d2i_X509_CRL", "d2i_PUBKEY_bio", "d2i_PrivateKey_bio",
    "X509_STORE_add_cert", "X509_STORE_add_crl", "X509_STORE_CTX_get_error", "X509_STORE_CTX_get_error_depth",
    "X509_STORE_CTX_get_current_cert", "X509_STORE_load_locations", "X509_STORE_set_flags", "X509V3_EXT_get",
    "GENERAL_NAMES_free", "PEM_read_bio_X509_AUX", "PEM_read_bio_PUBKEY", "PEM_read_bio_RSAPublicKey",
    "PEM_read_bio_PrivateKey", "OBJ_obj2nid", "OBJ_nid2sn", "OBJ_nid2obj", "OBJ_txt2obj", "OBJ_txt2nid",
    "OBJ_create", "OBJ_NAME_do_all_sorted", "RSA_new", "RSA_free", "RSA_private_decrypt", "RSA_public_encrypt",
    "RSA_private_encrypt", "RSA_public_decrypt", "RSA_size", "RSA_set0_crt_params", "RSA_set0_factors",
    "RSA_set0_key", "PKCS7_dataInit", "PKCS7_dataFinal", "PKCS7_content_new", "PKCS7_add_certificate",
    "PKCS7_add_attribute", "PKCS7_add_signed_attribute", "PKCS7_add_signature", "PKCS7_set_type", "PKCS7_new",
    "PKCS7_free", "i2d_PKCS7", "d2i_PKCS7", "d2i_PKCS7_bio", "i2d_PKCS7_SIGNER_INFO", "OPENSSL_sk_num",
    "OPENSSL_sk_value", "OPENSSL_sk_new", "OPENSSL_sk_free", "OPENSSL_sk_push", "OPENSSL_sk_pop", "BIO_new_file",
    "BIO_read", "BIO_write", "BIO_push", "BIO_new", "BIO_gets", "BIO_free", "BIO_new_mem_buf", "BIO_ctrl",
    "BIO_free_all", "ASN1_item_d2i", "ASN1_item_i2d", "ASN1_item_new", "ASN1_item_free", "ASN1_mbstring_copy",
    "ASN1_STRING_new", "ASN1_STRING_data", "ASN1_STRING_set", "ASN1_STRING_free", "ASN1_STRING_get0_data",
    "ASN1_OCTET_STRING_new", "ASN1_OCTET_STRING_set", "ASN1_BIT_STRING_new", "ASN1_BIT_STRING_set_bit",
    "ASN1_TYPE_new", "ASN1_TYPE_free", "ASN1_NULL_new", "ASN1_BIT_STRING_it", "ASN1_IA5STRING_it",
    "ASN1_BMPSTRING_it", "ASN1_OCTET_STRING_it", "ASN1_ANY_it", "ASN1_OBJECT_it", "ASN1_NULL_it", "BN_new",
    "BN_free", "BN_set_word", "BN_bin2bn", "DH_free", "DH_new", "DH_set0_pqg", "ENGINE_by_id", "ENGINE_finish",
    "ENGINE_free", "ENGINE_init", "ENGINE_load_private_key",
};
// A comma lost between two names would join them into one literal and still compile; the count
// catches that, and also a name dropped or added by mistake.
static_assert(std::size(kCryptoNames) == 158);

// Looked up in the SSL library only; a name placed in the wrong list makes the load fail, since
// each library is checked against its own list.
constexpr const char* kSSLNames[] = {
    "OPENSSL_init_ssl", "SSL_new", "SSL_free", "SSL_accept", "SSL_connect", "SSL_read", "SSL_write",
    "SSL_get_error", "SSL_clear", "SSL_set_fd", "SSL_shutdown", "SSL_set_connect_state", "SSL_set_accept_state",
    "SSL_get1_peer_certificate", "SSL_get_verify_result", "SSL_get_peer_cert_chain", "SSL_get_current_cipher",
    "SSL_get_fd", "SSL_get_session", "SSL_get_shared_ciphers", "SSL_pending", "SSL_set_quiet_shutdown",
    "SSL_set_options", "SSL_check_private_key", "SSL_ctrl", "SSL_set_ex_data", "SSL_set_verify",
    "SSL_use_PrivateKey", "SSL_use_PrivateKey_file", "SSL_use_certificate_file", "SSL_CTX_new", "SSL_CTX_free",
    "SSL_CTX_set_default_verify_paths", "SSL_CTX_load_verify_locations", "SSL_CTX_set_verify",
    "SSL_CTX_set_verify_depth", "SSL_CTX_get_cert_store", "SSL_CTX_check_private_key", "SSL_CTX_ctrl",
    "SSL_CTX_set_cipher_list", "SSL_CTX_set_session_id_context", "SSL_CTX_set_options",
    "SSL_CTX_use_certificate_file", "SSL_CTX_use_PrivateKey_file", "SSL_CTX_use_certificate_chain_file",
    "SSL_CIPHER_get_name", "SSL_SESSION_set_timeout", "TLS_method", "TLSv1_client_method", "TLSv1_server_method",
};
static_assert(std::size(kSSLNames) == 50);

// Owned references, replaced only when both libraries of a new pair have loaded.
ZRSLibraryRef s_cryptoLibrary = nullptr;
ZRSLibraryRef s_sslLibrary = nullptr;
// The names the held libraries were loaded under, compared with the public names at the next start
// to see whether a reload is due.
std::string s_cryptoName, s_sslName;
bool s_providersLoaded = false;
// The providers loaded here, until ZRCryptoFinalize.
void* s_providers[2] = {};
// Set as the last step of ZRCryptoInitialize, so a start that fails halfway is tried again by the
// next caller.
bool s_initialized = false;
// The system bundle's certificates, read once.
std::vector<void*> s_defaultAuthorities;
// Tells "read, and nothing was found" from "not read yet", which an empty s_defaultAuthorities
// cannot.
bool s_defaultAuthoritiesRead = false;

// Gives null both for a name the library lacks and for a string that could not be made. The
// pending error is reset, so probing for a library leaves nothing behind for the script.
void* Lookup(ZRSLibraryRef library, const char* name)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateWithCString(name, text.Out())) {
        ZRErrorReset();
        return nullptr;
    }
    return ZRSLibraryLookupSymbol(library, text.Get());
}

// Opens a library and checks that every name of its list is there.
ZRSLibraryRef Load(const std::string& path, const char* const* names, size_t count)
{
    // The caller owns the library returned. A single missing name releases it and gives null, even
    // if that name is one BindAll does not bind, so a partly usable library is refused here and
    // not at some later call.
    ZRAutoRef<ZRStringRef> text;
    ZRSLibraryRef library = nullptr;
    if (!ZRStringCreateWithCString(path.c_str(), text.Out()) || !ZRSLibraryCreateWithPath(text.Get(), &library)) {
        ZRErrorReset();
        return nullptr;
    }
    for (size_t index = 0; index < count; index++) {
        if (Lookup(library, names[index]) == nullptr) {
            ZRValueRelease(library);
            return nullptr;
        }
    }
    return library;
}

// F is deduced from the slot, so the table's declaration alone sets the signature the symbol is
// called with; nothing checks it against the library. A missing symbol leaves the slot null.
template <typename F>
void Bind(ZRSLibraryRef library, F*& slot, const char* name)
{
    slot = reinterpret_cast<F*>(Lookup(library, name));
}

// Must run after both library references are set, and again whenever they change, or the slots
// would point into the former library. Slots keep the older function names where the library now
// exports a newer one.
void BindAll()
{
    ZRSLibraryRef c = s_cryptoLibrary;
    ZRSLibraryRef s = s_sslLibrary;
    Bind(c, ssl.EVP_CipherInit, "EVP_CipherInit");
    Bind(c, ssl.EVP_CipherUpdate, "EVP_CipherUpdate");
    Bind(c, ssl.EVP_CipherFinal, "EVP_CipherFinal");
    Bind(c, ssl.EVP_CIPHER_CTX_set_key_length, "EVP_CIPHER_CTX_set_key_length");
    Bind(c, ssl.EVP_BytesToKey, "EVP_BytesToKey");
    Bind(c, ssl.EVP_get_cipherbyname, "EVP_get_cipherbyname");
    Bind(c, ssl.EVP_md5, "EVP_md5");
    Bind(c, ssl.EVP_PKEY_free, "EVP_PKEY_free");
    Bind(c, ssl.EVP_PKEY_get1_RSA, "EVP_PKEY_get1_RSA");
    // The slot name and the looked-up name differ here, as they do for the context's key length
    // and block size and for the peer certificate below.
    Bind(c, ssl.EVP_CIPHER_key_length, "EVP_CIPHER_get_key_length");
    Bind(c, ssl.EVP_CIPHER_CTX_new, "EVP_CIPHER_CTX_new");
    Bind(c, ssl.EVP_CIPHER_CTX_free, "EVP_CIPHER_CTX_free");
    Bind(c, ssl.EVP_CIPHER_CTX_key_length, "EVP_CIPHER_CTX_get_key_length");
    Bind(c, ssl.EVP_CIPHER_CTX_block_size, "EVP_CIPHER_CTX_get_block_size");
    Bind(c, ssl.EVP_CIPHER_CTX_reset, "EVP_CIPHER_CTX_reset");
    Bind(c, ssl.ERR_error_string_n, "ERR_error_string_n");
    Bind(c, ssl.ERR_get_error, "ERR_get_error");
    Bind(c, ssl.ERR_reason_error_string, "ERR_reason_error_string");
    Bind(c, ssl.RAND_seed, "RAND_seed");
    Bind(c, ssl.RAND_bytes, "RAND_bytes");
    Bind(c, ssl.X509_NAME_oneline, "X509_NAME_oneline");
    Bind(c, ssl.X509_NAME_get_text_by_NID, "X509_NAME_get_text_by_NID");
    Bind(c, ssl.X509_verify_cert_error_string, "X509_verify_cert_error_string");
    Bind(c, ssl.X509_get_issuer_name, "X509_get_issuer_name");
    Bind(c, ssl.X509_get_subject_name, "X509_get_subject_name");
    Bind(c, ssl.X509_get_ext_d2i, "X509_get_ext_d2i");
    Bind(c, ssl.X509_free, "X509_free");
    Bind(c, ssl.X509_STORE_add_cert, "X509_STORE_add_cert");
    Bind(c, ssl.X509_STORE_CTX_get_error, "X509_STORE_CTX_get_error");
    Bind(c, ssl.X509_STORE_CTX_get_error_depth, "X509_STORE_CTX_get_error_depth");
    Bind(c, ssl.X509_STORE_CTX_get_current_cert, "X509_STORE_CTX_get_current_cert");
    Bind(c, ssl.GENERAL_NAMES_free, "GENERAL_NAMES_free");
    Bind(c, ssl.PEM_read_bio_X509_AUX, "PEM_read_bio_X509_AUX");
    Bind(c, ssl.PEM_read_bio_PUBKEY, "PEM_read_bio_PUBKEY");
    Bind(c, ssl.PEM_read_bio_RSAPublicKey, "PEM_read_bio_RSAPublicKey");
    Bind(c, ssl.PEM_read_bio_PrivateKey, "PEM_read_bio_PrivateKey");
    Bind(c, ssl.OBJ_NAME_do_all_sorted, "OBJ_NAME_do_all_sorted");
    Bind(c, ssl.RSA_free, "RSA_free");
    Bind(c, ssl.RSA_private_decrypt, "RSA_private_decrypt");
    Bind(c, ssl.RSA_public_encrypt, "RSA_public_encrypt");
    Bind(c, ssl.RSA_private_encrypt, "RSA_private_encrypt");
    Bind(c, ssl.RSA_public_decrypt, "RSA_public_decrypt");
    Bind(c, ssl.RSA_size, "RSA_size");
    Bind(c, ssl.OPENSSL_sk_num, "OPENSSL_sk_num");
    Bind(c, ssl.OPENSSL_sk_value, "OPENSSL_sk_value");
    Bind(c, ssl.BIO_free, "BIO_free");
    Bind(c, ssl.BIO_new_mem_buf, "BIO_new_mem_buf");
    // This and the two provider functions are not in kCryptoNames, so Load has not vouched for
    // them; ZRCryptoInitialize tests these three slots for null before going on.
    Bind(c, ssl.EVP_CIPHER_get_flags, "EVP_CIPHER_get_flags");
    Bind(c, ssl.OSSL_PROVIDER_load, "OSSL_PROVIDER_load");
    Bind(c, ssl.OSSL_PROVIDER_unload, "OSSL_PROVIDER_unload");
    Bind(s, ssl.OPENSSL_init_ssl, "OPENSSL_init_ssl");
    Bind(s, ssl.SSL_new, "SSL_new");
    Bind(s, ssl.SSL_free, "SSL_free");
    Bind(s, ssl.SSL_connect, "SSL_connect");
    Bind(s, ssl.SSL_read, "SSL_read");
    Bind(s, ssl.SSL_write, "SSL_write");
    Bind(s, ssl.SSL_get_error, "SSL_get_error");
    Bind(s, ssl.SSL_clear, "SSL_clear");
    Bind(s, ssl.SSL_set_fd, "SSL_set_fd");
    Bind(s, ssl.SSL_shutdown, "SSL_shutdown");
    Bind(s, ssl.SSL_set_connect_state, "SSL_set_connect_state");
    // The "get1" form hands out a reference of its own, so whoever calls this slot must release
    // the certificate with X509_free.
    Bind(s, ssl.SSL_get_peer_certificate, "SSL_get1_peer_certificate");
    Bind(s, ssl.SSL_get_verify_result, "SSL_get_verify_result");
    Bind(s, ssl.SSL_pending, "SSL_pending");
    Bind(s, ssl.SSL_ctrl, "SSL_ctrl");
    Bind(s, ssl.SSL_CTX_new, "SSL_CTX_new");
    Bind(s, ssl.SSL_CTX_free, "SSL_CTX_free");
    Bind(s, ssl.SSL_CTX_load_verify_locations, "SSL_CTX_load_verify_locations");
    Bind(s, ssl.SSL_CTX_set_verify, "SSL_CTX_set_verify");
    Bind(s, ssl.SSL_CTX_set_verify_depth, "SSL_CTX_set_verify_depth");
    Bind(s, ssl.SSL_CTX_get_cert_store, "SSL_CTX_get_cert_store");
    Bind(s, ssl.SSL_CTX_set_options, "SSL_CTX_set_options");
    Bind(s, ssl.TLS_method, "TLS_method");
}

// Frees through the table, so it must run while the slots still belong to the library that made
// the certificates. Clearing the read flag makes the next ZRCryptoLoadCAs read the bundle again.
void ForgetDefaultAuthorities()
{
    for (void* certificate : s_defaultAuthorities)
        ssl.X509_free(certificate);
    s_defaultAuthorities.clear();
    s_defaultAuthoritiesRead = false;
}

// The largest key size a script may ask for.
constexpr uint32_t kMaxKeyBits = 2048;

// Keeps the library's error queue empty around a service: a failure then reports what its own
// calls queued, and nothing the service tried on the way (a key format that did not fit) is left
// for the SSL sockets to take as their own failure.
struct ErrorQueueScope {
    ErrorQueueScope() { wexnet::ClearErrors(); }
    ~ErrorQueueScope() { wexnet::ClearErrors(); }
};

// The reason text of the first error queued, or empty.
std::string ReasonText()
{
    // ERR_get_error removes the error it returns, so a second call would report the next one in
    // the queue. The text must be taken before an ErrorQueueScope ends, as that empties the queue.
    unsigned long error = ssl.ERR_get_error();
    if (error == 0)
        return std::string();
    // The library gives null for a code it has no text for; that counts as no reason.
    const char* reason = ssl.ERR_reason_error_string(error);
    return reason != nullptr ? reason : std::string();
}

// With a queued reason "bad decrypt", the text "error: invalid key" becomes "error: invalid key
// (SSL error: bad decrypt)"; with an empty queue the text comes back unchanged.
std::string WithReason(const std::string& text)
{
    std::string reason = ReasonText();
    return reason.empty() ? text : text + " (SSL error: " + reason + ")";
}

// A cipher failure in the library's words, or in general words when it gives none: a failure
// must never reach the script without a text.
std::string CipherFailureText()
{
    // An empty text shows that no reason was queued. With one, the result starts with the blank
    // WithReason puts before its bracket.
    std::string text = WithReason("");
    return text.empty() ? "error: SSL operation failed" : text;
}

// Whether the cipher's mode seals its output with a tag that decrypting must be given: the
// "Salted__" format has no room for one, so such output could never be decrypted again.
bool NeedsATag(const void* cipher)
{
    // The mode is one field of the cipher's flags word; the mask isolates it so that the other
    // flags do not disturb the comparison.
    const unsigned long mode = ssl.EVP_CIPHER_get_flags(cipher) & wexnet::kCipherModeMask;
    return std::find(std::begin(wexnet::kCipherModesNeedingATag), std::end(wexnet::kCipherModesNeedingATag), mode) !=
           std::end(wexnet::kCipherModesNeedingATag);
}

// Lists the ciphers the statements take: modes that need their tag are refused, so not offered.
void CollectCipherName(const wexnet::ObjectName* name, void* context)
{
    std::string* list = static_cast<std::string*>(context);
    // The library's table holds names in several spellings, such as "AES-128-CBC" beside
    // "aes-128-cbc". Taking only those that begin with a lower-case letter keeps out the capital
    // doubles.
    if (name == nullptr || name->name == nullptr || !(name->name[0] >= 'a' && name->name[0] <= 'z'))
        return;
    const void* cipher = ssl.EVP_get_cipherbyname(name->name);
    if (cipher != nullptr && NeedsATag(cipher))
        return;
    // The separator goes before each name but the first, so the list has no trailing line feed.
    if (!list->empty())
        *list += '\n';
    *list += name->name;
    // The library counts keys in bytes and the list shows bits: a 16-byte key gives
    // "aes-128-cbc,128". A name that resolves to no cipher is listed without a size.
    if (cipher != nullptr) {
        *list += ',';
        *list += std::to_string(ssl.EVP_CIPHER_key_length(cipher) * 8);
    }
}

// The system's bytes of a path, as the file commands hand paths to the system; false with
// nothing pending when they cannot be made.
bool NativeBytesOf(ZRStringRef path, std::string* out)
{
    // The callee allocates the bytes and they are released here after the copy; on failure *out
    // keeps its former value.
    char* bytes = nullptr;
    if (!ZRSFilePathCopyNativeBytes(path, &bytes)) {
        ZRErrorReset();
        return false;
    }
    out->assign(bytes);
    ZRMemoryDeallocate(bytes);
    return true;
}

// Whether a file name ends in ".pem", in any case.
bool EndsWithPem(const std::string& name)
{
    // Something must stand before the extension: "a.pem" passes, while a file called just ".pem"
    // does not.
    if (name.size() <= 4)
        return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end)
        c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return end == ".pem";
}

// Binary mode keeps the bytes as they are on disk. False means the file could not be opened, and
// *out is then untouched.
bool ReadFile(const std::string& path, std::string* out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Every certificate of a PEM bundle; the end of the bundle leaves an error in the queue, which
// is drained so that no later text reports it.
std::vector<void*> ReadBundle(const std::string& bytes)
{
    // The certificates returned belong to the caller, who must free each with X509_free.
    std::vector<void*> certificates;
    // The library reads straight from the string's memory without copying it, so bytes must
    // outlive the bio; it is freed before this function returns.
    void* bio = ssl.BIO_new_mem_buf(bytes.data(), int(bytes.size()));
    if (bio == nullptr)
        return certificates;
    // Each call moves the bio past one certificate. Reading stops at the first null, which is the
    // end of the bundle or an entry that does not parse, and the certificates before it are kept.
    while (void* certificate = ssl.PEM_read_bio_X509_AUX(bio, nullptr, nullptr, nullptr))
        certificates.push_back(certificate);
    ssl.BIO_free(bio);
    wexnet::ClearErrors();
    return certificates;
}

}  // namespace

bool ZRCryptoInitialize()
{
    // While started, a change to the two library names has no effect; it is noticed only by the
    // first use after ZRCryptoFinalize.
    if (s_initialized)
        return true;
    // Loaded libraries stay loaded for the rest of the run: unmapping them would lose the state
    // they keep, and a later load would start them again from nothing. A changed name loads anew.
    if (s_cryptoLibrary == nullptr || s_cryptoName != ZRcryptolibraryname || s_sslName != ZRssllibraryname) {
        // Both new libraries are loaded before the old pair is let go, so a failure leaves the old
        // references and the table as they were. The recorded names do not change either, which
        // makes the next use try the load again.
        ZRSLibraryRef crypto = Load(ZRcryptolibraryname, kCryptoNames, std::size(kCryptoNames));
        ZRSLibraryRef secure = crypto != nullptr ? Load(ZRssllibraryname, kSSLNames, std::size(kSSLNames)) : nullptr;
        if (secure == nullptr) {
            ZRValueRelease(crypto);
            return false;
        }
        ZRValueRelease(s_cryptoLibrary);
        ZRValueRelease(s_sslLibrary);
        s_cryptoLibrary = crypto;
        s_sslLibrary = secure;
        s_cryptoName = ZRcryptolibraryname;
        s_sslName = ZRssllibraryname;
        BindAll();
    }
    // These slots are tested first because they are not covered by the name lists; the test also
    // guards the calls below and in NeedsATag.
    if (ssl.OSSL_PROVIDER_load == nullptr || ssl.OSSL_PROVIDER_unload == nullptr || ssl.EVP_CIPHER_get_flags == nullptr ||
        ssl.OPENSSL_init_ssl(0, nullptr) != 1)
        return false;
    if (!s_providersLoaded) {
        // The older ciphers of the list live in the legacy provider; loading it also needs
        // "default" loaded explicitly.
        s_providers[0] = ssl.OSSL_PROVIDER_load(nullptr, "default");
        // A provider that cannot be loaded leaves null here and does not fail the start. What it
        // put in the error queue is dropped by the clearing below.
        s_providers[1] = ssl.OSSL_PROVIDER_load(nullptr, "legacy");
        s_providersLoaded = true;
    }
    wexnet::ClearErrors();
    ZRAutoRef<ZRDataRef> seed;
    // The 16 system bytes are mixed into the library's generator, and the first 4 of them also
    // become the seed of the engine's own generator. Failing to get them is not fatal: the pending
    // error is reset and the start goes on.
    if (ZRSRandomData(16, seed.Out())) {
        const uint8_t* bytes = ZRDataGetBytePtr(seed.Get());
        ssl.RAND_seed(bytes, 16);
        uint32_t word;
        memcpy(&word, bytes, sizeof word);
        ZRRandomSetSeedTo(word);
    } else {
        ZRErrorReset();
    }
    // Makes the first ZRCryptoLoadCAs after a start read the bundle afresh, so a changed
    // SSL_CERT_FILE is seen.
    ForgetDefaultAuthorities();
    s_initialized = true;
    return true;
}

// Does nothing unless a start succeeded. The certificates are freed before the providers are
// unloaded, and clearing both flags lets the next use load the providers again.
void ZRCryptoFinalize()
{
    if (!s_initialized)
        return;
    ForgetDefaultAuthorities();
    // The providers this engine loaded are given back, or the library's own clean-up at exit
    // would lose them.
    for (void*& provider : s_providers) {
        // A provider that failed to load was stored as null and has nothing to give back.
        if (provider != nullptr)
            ssl.OSSL_PROVIDER_unload(provider);
        provider = nullptr;
    }
    s_providersLoaded = false;
    s_initialized = false;
}

// On success *error is left alone. The library calls CollectCipherName once for each name in
// sorted order, and list travels through its context argument.
bool ZRCryptoListCipherNames(std::string* list, std::string* error)
{
    list->clear();
    if (!ZRCryptoInitialize()) {
        *error = "ssl library not found";
        return false;
    }
    ssl.OBJ_NAME_do_all_sorted(wexnet::kObjectNameCipher, CollectCipherName, list);
    return true;
}

std::string ZRCryptoSSLErrorString()
{
    if (!ZRCryptoInitialize())
        return "ssl library not found";
    // The oldest queued error is the one reported; the others are thrown away below, so a second
    // call gives an empty string unless something failed in between.
    unsigned long error = ssl.ERR_get_error();
    if (error == 0)
        return std::string();
    char buffer[256];
    // The library cuts the text to the buffer's size and always ends it with a zero byte, so
    // returning the buffer as a string is sound.
    ssl.ERR_error_string_n(error, buffer, sizeof buffer);
    wexnet::ClearErrors();
    return buffer;
}

// 0 asks for the cipher's own key size. The other sizes are later divided by 8 and rounded down,
// so 129 gives a 16-byte key, and the upper limit of 2048 bits matches the 256-byte key buffer in
// ZRCryptoEncryptWithCipher.
bool ZRCryptoIsKeySizeAllowed(uint32_t bits)
{
    // A size under a byte would give a variable-length cipher no key at all, whatever the secret.
    return bits == 0 || (bits >= 8 && bits <= kMaxKeyBits);
}

bool ZRCryptoEncryptWithCipher(bool decrypt, const std::string& cipherName, const std::string& data,
                               const std::string& secret, bool passwordMode, const std::string* salt,
                               const std::string* vector, uint32_t bits, std::string* out, ZRCryptoFailure* failure)
{
    if (!ZRCryptoInitialize()) {
        failure->text = "ssl library not found";
        return false;
    }
    // Returns with *failure untouched; a caller that wants to report a bad size has to ask
    // ZRCryptoIsKeySizeAllowed itself.
    if (!ZRCryptoIsKeySizeAllowed(bits))
        return false;
    // Placed after the start because clearing the queue needs the loaded library. It stays alive
    // until the return, so the failure texts below can still read what was queued.
    ErrorQueueScope errors;
    const void* cipher = ssl.EVP_get_cipherbyname(cipherName.c_str());
    if (cipher == nullptr || NeedsATag(cipher)) {
        failure->text = "invalid cipher name";
        return false;
    }
    void* context = ssl.EVP_CIPHER_CTX_new();
    if (context == nullptr) {
        failure->outOfMemory = true;
        return false;
    }
    // Frees the context on every return from here on, including the early failures.
    struct Free {
        void* context;
        ~Free() { ssl.EVP_CIPHER_CTX_free(context); }
    } freeContext{context};
    const int encrypt = decrypt ? 0 : 1;
    // This first set-up has no key yet; it only fixes the cipher and key size so that the real key
    // length can be read. A cipher of fixed key length refuses any other size: "aes-128-cbc" with
    // 256 bits fails here.
    if (ssl.EVP_CipherInit(context, cipher, nullptr, nullptr, encrypt) != 1 ||
        (bits != 0 && ssl.EVP_CIPHER_CTX_set_key_length(context, int(bits / 8)) != 1)) {
        failure->text = CipherFailureText();
        return false;
    }
    const int keyLength = ssl.EVP_CIPHER_CTX_key_length(context);
    // Room for the longest key a size can ask for; a derived key fills its cipher's own length
    // and the rest stays zero.
    unsigned char key[kMaxKeyBits / 8] = {};
    unsigned char iv[16] = {};
    unsigned char saltBytes[8] = {};
    const char* input = data.data();
    size_t inputLength = data.size();
    if (passwordMode) {
        bool haveSalt = salt != nullptr;
        // At most 8 bytes of a given salt are used, and a shorter one is filled up with the zeros
        // already there: 3 bytes are followed by 5 zeros. Without one, encrypting draws a random
        // salt, and decrypting takes it from the header below.
        if (haveSalt)
            memcpy(saltBytes, salt->data(), std::min<size_t>(salt->size(), 8));
        else if (!decrypt && ssl.RAND_bytes(saltBytes, 8) != 1) {
            failure->text = CipherFailureText();
            return false;
        }
        // The header is 8 bytes of "Salted__" and 8 of salt, so 48 bytes of input leave 32 to
        // decrypt. It is skipped even when the caller gave a salt, which then wins over the stored
        // one. Data without the header is decrypted from its first byte.
        if (decrypt && inputLength >= 16 && memcmp(input, "Salted__", 8) == 0) {
            if (!haveSalt)
                memcpy(saltBytes, input + 8, 8);
            input += 16;
            inputLength -= 16;
        }
        // The length test comes first so that the derivation cannot write past key. One MD5 round
        // over secret and salt yields both key and iv; encrypting and decrypting must use the same
        // digest and count, or existing data can no longer be read.
        if (keyLength > int(sizeof key) ||
            ssl.EVP_BytesToKey(cipher, ssl.EVP_md5(), saltBytes, reinterpret_cast<const unsigned char*>(secret.data()),
                               int(secret.size()), 1, key, iv) <= 0) {
            failure->text = CipherFailureText();
            return false;
        }
    } else {
        // Here the secret is the key itself and must fit exactly: a 128-bit cipher takes 16 bytes,
        // neither more nor fewer. No iv is derived in this mode, so it stays zero unless vector is
        // given.
        if (int(secret.size()) != keyLength || keyLength > int(sizeof key)) {
            failure->text = "invalid keystring for specified keysize";
            return false;
        }
        memcpy(key, secret.data(), secret.size());
    }
    // A given vector replaces the derived one entirely. Zeroing first matters for a short one: 4
    // bytes are followed by 12 zeros and not by what the password derivation left there.
    if (vector != nullptr) {
        memset(iv, 0, sizeof iv);
        memcpy(iv, vector->data(), std::min<size_t>(vector->size(), sizeof iv));
    }
    // The context is set up anew in a fixed order: cipher, key size, then key and iv. The reset
    // drops the size set earlier, so it is set again, and that must precede the key because the
    // library reads as many key bytes as the size says.
    if (ssl.EVP_CIPHER_CTX_reset(context) != 1 || ssl.EVP_CipherInit(context, cipher, nullptr, nullptr, encrypt) != 1 ||
        (bits != 0 && ssl.EVP_CIPHER_CTX_set_key_length(context, int(bits / 8)) != 1) ||
        ssl.EVP_CipherInit(context, nullptr, key, iv, encrypt) != 1) {
        failure->text = CipherFailureText();
        return false;
    }
    const int block = ssl.EVP_CIPHER_CTX_block_size(context);
    try {
        out->clear();
        out->reserve(inputLength + size_t(block) + 18);
        if (passwordMode && !decrypt) {
            out->append("Salted__");
            out->append(reinterpret_cast<const char*>(saltBytes), 8);
        }
        // Output goes after the header, if there is one: start is 16 when encrypting with a
        // password and 0 otherwise.
        size_t start = out->size();
        // The update and final calls together write at most the input plus one block, so the
        // string is made larger than needed and cut afterwards. Growing it before taking the
        // pointer matters, as a later growth could move the bytes.
        out->resize(start + inputLength + size_t(block) + 18);
        unsigned char* bytes = reinterpret_cast<unsigned char*>(out->data()) + start;
        int written = 0, last = 0;
        // Empty input skips the update, and the final call alone makes the output: encrypting
        // nothing with a padded 16-byte block cipher gives one block of padding.
        if (inputLength > 0 &&
            ssl.EVP_CipherUpdate(context, bytes, &written, reinterpret_cast<const unsigned char*>(input),
                                 int(inputLength)) != 1) {
            failure->text = CipherFailureText();
            return false;
        }
        // Writes the last padded block, or checks and strips the padding when decrypting, where a
        // wrong key usually shows up. After a failure *out still holds working bytes, so it means
        // something only when the answer is true.
        if (ssl.EVP_CipherFinal(context, bytes + written, &last) != 1) {
            failure->text = CipherFailureText();
            return false;
        }
        // Cuts to what was written. 20 bytes under a padded 16-byte block cipher with a password
        // give 16 from the update and 16 from the final call, which with the 16-byte header makes
        // 48.
        out->resize(start + size_t(written) + size_t(last));
    } catch (const std::bad_alloc&) {
        failure->outOfMemory = true;
        return false;
    }
    return true;
}

bool ZRCryptoEncryptWithRSA(bool encrypt, bool publicKey, const std::string& data, const std::string& key,
                            const std::string& passphrase, std::string* out, ZRCryptoFailure* failure)
{
    if (!ZRCryptoInitialize()) {
        failure->text = "error: ssl library initialization failed";
        return false;
    }
    ErrorQueueScope errors;
    void* rsa = nullptr;
    void* bio = ssl.BIO_new_mem_buf(key.data(), int(key.size()));
    // With a null callback the library takes this argument as the zero-terminated passphrase. It
    // is non-null even when empty, which keeps the library from prompting at the terminal for an
    // encrypted key.
    void* pass = const_cast<char*>(passphrase.c_str());
    if (bio != nullptr) {
        void* pkey = publicKey ? ssl.PEM_read_bio_PUBKEY(bio, nullptr, nullptr, pass)
                               : ssl.PEM_read_bio_PrivateKey(bio, nullptr, nullptr, pass);
        ssl.BIO_free(bio);
        if (pkey != nullptr) {
            // The RSA key comes with a reference of its own, so the wrapper can be freed at once.
            // A key of another kind gives null and ends as "invalid key".
            rsa = ssl.EVP_PKEY_get1_RSA(pkey);
            ssl.EVP_PKEY_free(pkey);
        } else if (publicKey) {
            // A public key may also be in the older "RSA PUBLIC KEY" form. The first attempt has
            // used up its bio, so the second needs a new one over the same text.
            bio = ssl.BIO_new_mem_buf(key.data(), int(key.size()));
            if (bio != nullptr) {
                rsa = ssl.PEM_read_bio_RSAPublicKey(bio, nullptr, nullptr, pass);
                ssl.BIO_free(bio);
            }
        }
    }
    if (rsa == nullptr) {
        failure->text = WithReason("error: invalid key");
        return false;
    }
    // The key's modulus size in bytes, 256 for a 2048-bit key. No result is longer, so it serves
    // as the size of the output buffer.
    const int size = ssl.RSA_size(rsa);
    bool done = false;
    try {
        out->assign(size_t(size), '\0');
        const unsigned char* from = reinterpret_cast<const unsigned char*>(data.data());
        unsigned char* to = reinterpret_cast<unsigned char*>(out->data());
        int length = int(data.size());
        int result = -1;
        if (encrypt && data.size() >= size_t(size - 11)) {
            failure->text = "error: message too large";
        } else if (!encrypt && data.size() != size_t(size)) {
            // RSA output is exactly one block, so anything but 256 bytes for a 2048-bit key cannot
            // have come from this key.
            failure->text = "error: invalid message size";
        } else {
            // The two halves of a key undo each other: what the public half encrypts the private
            // half decrypts, and the reverse. Both directions must use the same padding.
            if (encrypt)
                result = publicKey ? ssl.RSA_public_encrypt(length, from, to, rsa, wexnet::kRSAPKCS1Padding)
                                   : ssl.RSA_private_encrypt(length, from, to, rsa, wexnet::kRSAPKCS1Padding);
            else
                result = publicKey ? ssl.RSA_public_decrypt(length, from, to, rsa, wexnet::kRSAPKCS1Padding)
                                   : ssl.RSA_private_decrypt(length, from, to, rsa, wexnet::kRSAPKCS1Padding);
            // Only a negative result is a failure; 0 is a valid empty message.
            if (result < 0)
                failure->text = "error: SSL operation failed";
            else {
                // The result is the number of bytes written; decrypting gives fewer than the block
                // because the padding is gone.
                out->resize(size_t(result));
                done = true;
            }
        }
    } catch (const std::bad_alloc&) {
        failure->outOfMemory = true;
    }
    // Reached on success, on refusal and after a caught allocation failure alike, since nothing
    // after the key was read returns early.
    ssl.RSA_free(rsa);
    if (!done && !failure->outOfMemory)
        failure->text = WithReason(failure->text);
    return done;
}

// Uses the table without starting the library, so context must come from a started one. False
// always comes with a text in *error; what was added before the failure stays in the context.
bool ZRCryptoLoadCAs(void* context, std::string* error)
{
    if (ZRStringIsEmpty(ZRsslcertificates)) {
        if (!s_defaultAuthoritiesRead) {
            // A set but empty variable counts as unset.
            const char* file = getenv("SSL_CERT_FILE");
            std::string bytes;
            if (ReadFile(file != nullptr && *file != 0 ? file : "/etc/ssl/certs/ca-certificates.crt", &bytes))
                s_defaultAuthorities = ReadBundle(bytes);
            // Set even when the file could not be read, so a missing bundle is not looked for at
            // each connection. The list is then empty and the call still succeeds, having added
            // nothing.
            s_defaultAuthoritiesRead = true;
        }
        void* store = ssl.SSL_CTX_get_cert_store(context);
        // The store takes a reference of its own to each certificate, so the cached ones remain
        // owned here and can serve many contexts.
        for (void* certificate : s_defaultAuthorities) {
            if (ssl.X509_STORE_add_cert(store, certificate) != 1) {
                // A certificate the store holds already is no failure.
                unsigned long code = ssl.ERR_get_error();
                if ((code & 0xFFF) != 101) {
                    *error = "Error loading default CAs";
                    return false;
                }
            }
        }
        return true;
    }
    const uint32_t total = ZRStringGetLength(ZRsslcertificates);
    // Walks the lines without building a list: "a", an empty line and "b" give the ranges {0,1},
    // {2,0} and {3,1}, and the empty one is passed over.
    for (uint32_t start = 0; start < total;) {
        uint32_t end = start;
        while (end < total && ZRStringGetCharAtIndex(ZRsslcertificates, end) != u'\n')
            end++;
        const ZRRange range{start, end - start};
        // Advanced before the empty-line test, or the continue would loop on the same line for
        // ever.
        start = end + 1;
        if (range.length == 0)
            continue;
        ZRAutoRef<ZRStringRef> path, absolute;
        if (!ZRStringCopySubstring(ZRsslcertificates, range, path.Out()) ||
            !ZRSystemResolvePath(path.Get(), absolute.Out())) {
            ZRErrorReset();
            *error = "Error loading CA file and/or directory " + ZRNativeText(path.Get());
            return false;
        }
        std::string resolved;
        const bool named = NativeBytesOf(absolute.Get(), &resolved);
        // Stays false when the path is neither file nor folder or has no native form, so such a
        // line fails the whole call.
        bool loaded = false;
        if (named && ZRSystemFileExists(absolute.Get(), true)) {
            loaded = ssl.SSL_CTX_load_verify_locations(context, resolved.c_str(), nullptr) == 1;
        } else if (named && ZRSystemFileExists(absolute.Get(), false)) {
            ZRAutoRef<ZRStringRef> listing;
            // Plain names of the folder's files, one a line; its subfolders are not searched.
            loaded = ZRSystemListFolderEntries(absolute.Get(), true, false, true, listing.Out());
            if (!loaded)
                ZRErrorReset();
            const uint32_t length = loaded ? ZRStringGetLength(listing.Get()) : 0;
            // Names not ending in ".pem" are passed over, so a folder without such files succeeds
            // and adds nothing. The first file that fails to load clears loaded and ends the walk.
            for (uint32_t at = 0; loaded && at < length;) {
                uint32_t next = at;
                while (next < length && ZRStringGetCharAtIndex(listing.Get(), next) != u'\n')
                    next++;
                ZRAutoRef<ZRStringRef> entry;
                std::string name;
                loaded = ZRStringCopySubstring(listing.Get(), ZRRange{at, next - at}, entry.Out()) &&
                         NativeBytesOf(entry.Get(), &name);
                if (!loaded)
                    ZRErrorReset();
                else if (EndsWithPem(name))
                    loaded = ssl.SSL_CTX_load_verify_locations(context, (resolved + "/" + name).c_str(), nullptr) == 1;
                at = next + 1;
            }
        }
        if (!loaded) {
            *error = "Error loading CA file and/or directory " + ZRNativeText(path.Get());
            return false;
        }
    }
    return true;
}
