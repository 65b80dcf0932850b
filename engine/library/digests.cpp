// Named digests over the storage room's digest cores. Each table row digests a whole data value
// in one pass; SHA-1 and MD5 take their input in pieces because their updates count in 32 bits.
#include "library/digests.h"

#include <cstdint>
#include <cstring>
#include <span>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "storage/digest.h"

namespace {

using DigestRoutine = uint32_t (*)(std::span<const uint8_t> bytes, uint8_t* out);

uint32_t DigestMD5(std::span<const uint8_t> bytes, uint8_t* out)
{
    ZRMD5State state;
    ZRMD5Init(&state);
    // A piece of 1 GiB fits the signed 32-bit count that the update takes. An input of 2.5 GiB
    // goes in as 1, 1 and 0.5 GiB, and an empty one skips the loop, so the result is the digest of
    // no bytes.
    constexpr size_t kPiece = size_t(1) << 30;
    for (size_t at = 0; at < bytes.size(); at += kPiece)
        ZRMD5Update(&state, bytes.data() + at, int32_t(bytes.size() - at < kPiece ? bytes.size() - at : kPiece));
    ZRMD5Final(&state, out);
    return 16;
}

uint32_t DigestSHA1(std::span<const uint8_t> bytes, uint8_t* out)
{
    ZRSHA1State state;
    ZRSHA1Init(&state);
    ZRSHA1Update(&state, bytes.data(), uint32_t(bytes.size()));
    ZRSHA1Final(&state, out);
    return 20;
}

// SHA-224 and SHA-256 share this state, update and final step, so the Init argument alone picks
// the variant. The length is read back from the state.
template <void (*Init)(ZRSHA256State*)>
uint32_t DigestSHA256(std::span<const uint8_t> bytes, uint8_t* out)
{
    ZRSHA256State state;
    Init(&state);
    ZRSHA256Update(&state, bytes.data(), bytes.size());
    ZRSHA256Final(&state, out);
    return state.digestLength;
}

template <void (*Init)(ZRSHA512State*)>
uint32_t DigestSHA512(std::span<const uint8_t> bytes, uint8_t* out)
{
    ZRSHA512State state;
    Init(&state);
    ZRSHA512Update(&state, bytes.data(), bytes.size());
    ZRSHA512Final(&state, out);
    return state.digestLength;
}

// The length is a template argument here, not read from the state, so each table row must pair it
// with its Init: 224 bits go with 28 bytes.
template <void (*Init)(ZRSHA3State*), uint32_t kLength>
uint32_t DigestSHA3(std::span<const uint8_t> bytes, uint8_t* out)
{
    ZRSHA3State state;
    Init(&state);
    ZRSHA3Update(&state, bytes.data(), bytes.size());
    ZRSHA3Final(&state, out);
    return kLength;
}

struct MessageDigestRow {
    const char* name;
    DigestRoutine routine;
};

// Names must be in lower case, since the lookup lowercases the caller's name and then compares
// bytes.
constexpr MessageDigestRow kMessageDigestTable[] = {
    {"md5", DigestMD5},
    {"sha-1", DigestSHA1},
    {"sha-224", DigestSHA256<ZRSHA224Init>},
    {"sha-256", DigestSHA256<ZRSHA256Init>},
    {"sha-384", DigestSHA512<ZRSHA384Init>},
    {"sha-512", DigestSHA512<ZRSHA512Init>},
    {"sha3-224", DigestSHA3<ZRSHA3Init224, 28>},
    {"sha3-256", DigestSHA3<ZRSHA3Init256, 32>},
    {"sha3-384", DigestSHA3<ZRSHA3Init384, 48>},
    {"sha3-512", DigestSHA3<ZRSHA3Init512, 64>},
};

bool Digest(ZRDataRef data, DigestRoutine routine, ZRDataRef* out)
{
    // Holds the longest digest in the table, 64 bytes for the 512-bit rows. A longer one would
    // overrun it.
    uint8_t digest[64];
    const uint32_t length = routine({ZRDataGetBytePtr(data), ZRDataGetLength(data)}, digest);
    return ZRDataCreateWithBytes(digest, length, out);
}

// Drops the pending error and leaves only the error status, so an unknown algorithm and a failed
// digest look the same to the script.
void FailSilently(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

}  // namespace

bool ZRMessageDigest(ZRDataRef data, ZRNameRef algorithm, ZRDataRef* out)
{
    ZRAutoRef<ZRStringRef> name;
    // The lowercasing works on a copy, which leaves the name's own string as it was.
    if (!ZRStringMutableCopy(ZRNameGetString(algorithm), name.Out()) || !ZRStringLowercase(name.Get(), nullptr))
        return false;
    uint32_t length;
    const char* text = ZRStringGetNativeCharPtrAndLength(name.Get(), &length);
    if (text == nullptr)
        return false;
    for (const MessageDigestRow& row : kMessageDigestTable)
        if (std::strlen(row.name) == length && std::memcmp(row.name, text, length) == 0)
            return Digest(data, row.routine, out);
    // An unknown name raises no error here and leaves out untouched.
    return false;
}

void ZRDigestEvalMD5Digest(ZRExecContext& ctxt, ZRDataRef data, ZRDataRef* out)
{
    if (!Digest(data, DigestMD5, out))
        FailSilently(ctxt);
}

void ZRDigestEvalSHA1Digest(ZRExecContext& ctxt, ZRDataRef data, ZRDataRef* out)
{
    if (!Digest(data, DigestSHA1, out))
        FailSilently(ctxt);
}

void ZRDigestEvalMessageDigest(ZRExecContext& ctxt, ZRDataRef data, ZRNameRef algorithm, ZRDataRef* out)
{
    if (!ZRMessageDigest(data, algorithm, out))
        FailSilently(ctxt);
}
