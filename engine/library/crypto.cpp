// The crypto bodies: texts in native bytes to the crypto services, their answers into "it" or the
// result.
#include "library/crypto.h"

#include <string>

#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system.h"
#include "storage/stack_security.h"
#include "system/crypto.h"
#include "system/native_text.h"

namespace {

constexpr ZRScriptErrorCode kErrorNoCryptoLibrary = 720;

// Takes each byte as one native character. A failure clears the pending foundation error and
// leaves it to the context's error status to stop the script.
void StringOut(ZRExecContext& ctxt, const std::string& text, ZRStringRef* out)
{
    if (!ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

// Output into "it", or the failure's text into the result; a failure without a text (out of
// memory, a key size the library refuses) stops the statement.
void Finish(ZRExecContext& ctxt, bool done, const std::string& output, const ZRCryptoFailure& failure)
{
    if (done) {
        ZRAutoRef<ZRStringRef> value;
        StringOut(ctxt, output, value.Out());
        // A null value means StringOut has already put the context in error, so "it" keeps what it
        // held.
        if (value.Get() != nullptr && !ctxt.SetIt(value.Get()))
            ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (failure.outOfMemory || failure.text.empty()) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // The status stays as it was here, so the script runs on and learns of the failure only from
    // the result.
    ZRExecContextSetResultToCString(nullptr, failure.text.c_str());
}

}  // namespace

void ZRCryptoEvalZrEncrypt(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out)
{
    // The transform works in place on this native copy, source and destination being the same
    // buffer, so the caller's string does not change and the answer has as many bytes as the copy.
    std::string bytes = ZRNativeText(text);
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    ZRStackSecurityTransform(nullptr, 0, data, data, bytes.size());
    StringOut(ctxt, bytes, out);
}

void ZRCryptoEvalRandomBytes(ZRExecContext& ctxt, uint32_t count, ZRValueRef* out)
{
    if (!ZRCryptoInitialize()) {
        ctxt.ThrowError(kErrorNoCryptoLibrary);
        return;
    }
    // The reference made below passes to the caller through out.
    ZRDataRef data = nullptr;
    if (!ZRSRandomData(count, &data)) {
        ZRErrorReset();
        ZRExecContextSetResultToCString(nullptr, "error: could not get random bytes");
        // The expression still needs a value, so empty data stands in beside the message in the
        // result. The context goes into error only when even that cannot be made.
        if (!ZRDataCreateWithBytes(nullptr, 0, &data)) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
    } else {
        // Clearing the result keeps a message from an earlier statement from being read as a
        // failure of this call.
        ZRExecContextClearResult(nullptr);
    }
    *out = data;
}

void ZRCryptoEvalCipherNames(ZRExecContext& ctxt, ZRStringRef& out)
{
    std::string list, error;
    // A failure here does not stop the evaluation: its message goes to the result, and the list is
    // returned with whatever it holds by then.
    if (!ZRCryptoListCipherNames(&list, &error))
        ZRExecContextSetResultToCString(nullptr, error.c_str());
    StringOut(ctxt, list, &out);
}

void ZRCryptoExecCipher(ZRExecContext& ctxt, bool decrypt, ZRStringRef data, ZRNameRef cipher, ZRStringRef secret,
                        bool password, ZRStringRef salt, ZRStringRef vector, uint32_t bits)
{
    std::string saltText = ZRNativeText(salt), vectorText = ZRNativeText(vector), output;
    ZRCryptoFailure failure;
    // A null salt or vector is passed on as a null pointer, which keeps it apart from one that was
    // given as empty text.
    bool done = ZRCryptoEncryptWithCipher(decrypt, ZRNativeText(ZRNameGetString(cipher)), ZRNativeText(data),
                                          ZRNativeText(secret), password, salt != nullptr ? &saltText : nullptr,
                                          vector != nullptr ? &vectorText : nullptr, bits, &output, &failure);
    Finish(ctxt, done, output, failure);
}

void ZRCryptoExecRSA(ZRExecContext& ctxt, bool decrypt, ZRStringRef data, bool publicKey, ZRStringRef key,
                     ZRStringRef passphrase)
{
    std::string output;
    ZRCryptoFailure failure;
    // The direction flag is inverted here, while ZRCryptoExecCipher passes decrypt on as it is:
    // this service gets true for encrypting.
    bool done = ZRCryptoEncryptWithRSA(!decrypt, publicKey, ZRNativeText(data), ZRNativeText(key),
                                       ZRNativeText(passphrase), &output, &failure);
    Finish(ctxt, done, output, failure);
}

void ZRCryptoGetSSLCertificates(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    // The caller gets a reference of its own to release; a setting that was never made reads as
    // empty.
    value = ZRRetain(ZRsslcertificates != nullptr ? ZRsslcertificates : kZREmptyString);
}

// Kept as given: paths are names of files, which need not be native text.
void ZRCryptoSetSSLCertificates(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    ZRStringRef copy;
    if (!ZRStringCopy(value, &copy)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // The old string goes only after the copy has succeeded, so a failure keeps the former
    // setting, and setting the property to its own current string does not release it before it is
    // copied.
    ZRValueRelease(ZRsslcertificates);
    ZRsslcertificates = copy;
}
