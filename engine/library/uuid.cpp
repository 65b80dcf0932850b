// Unique identifiers. The random form lays 16 random bytes over the record as they come and then
// sets the version and variant bits; the name-based forms hash the namespace in network order
// followed by the name, and read the digest's first 16 bytes back in network order.
#include "library/uuid.h"

#include "library/runtime_types.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system.h"
#include "storage/digest.h"

namespace {

// Builds 128-bit identifiers from random bytes or from a hashed namespace and name, and converts
// them to and from 36-character text and 16-byte network order. The script-facing functions at the
// end turn failures into script errors or an error status, while the generators only return false.
// Name-based requests run through EvalNameBased, which parses the namespace text, hashes it with
// the name and formats the result. Both generating paths call SetVersion last, because it
// overwrites bits that the random bytes or the digest have already filled.
constexpr ZRScriptErrorCode kErrorBadNamespace = 787;
constexpr ZRScriptErrorCode kErrorNoRandomBytes = 789;

enum class NameHash { kMD5, kSHA1 };

void SetVersion(ZRUuid* uuid, uint16_t version)
{
    // The top four bits become the version and the other twelve stay: 0xABCD with version 4 gives
    // 0x4BCD.
    uuid->timeHiAndVersion = uint16_t((uuid->timeHiAndVersion & 0x0FFF) | version << 12);
    // The top two bits become binary 10, so 0xFF turns into 0xBF and the byte always lies between
    // 0x80 and 0xBF.
    uuid->clockSeqHiAndReserved = uint8_t((uuid->clockSeqHiAndReserved & 0x3F) | 0x80);
}

bool GenerateNameBased(const ZRUuid& space, ZRStringRef name, NameHash hash, ZRUuid* out)
{
    uint32_t length;
    // The hash covers the name's native bytes, so the same name gives the same identifier only
    // while its native encoding is the same.
    const char* text = ZRStringGetNativeCharPtrAndLength(name, &length);
    if (text == nullptr)
        return false;
    uint8_t bytes[16];
    ZRUuidToBytes(space, bytes);
    // Sized for SHA-1's 20 bytes; MD5 fills 16, and ZRUuidFromBytes reads just the first 16 of
    // either.
    uint8_t digest[20];
    if (hash == NameHash::kMD5) {
        ZRMD5State state;
        ZRMD5Init(&state);
        ZRMD5Update(&state, bytes, sizeof bytes);
        ZRMD5Update(&state, text, int32_t(length));
        ZRMD5Final(&state, digest);
    } else {
        ZRSHA1State state;
        ZRSHA1Init(&state);
        ZRSHA1Update(&state, bytes, sizeof bytes);
        ZRSHA1Update(&state, text, length);
        ZRSHA1Final(&state, digest);
    }
    ZRUuidFromBytes(digest, out);
    SetVersion(out, hash == NameHash::kMD5 ? 3 : 5);
    return true;
}

bool MakeText(const ZRUuid& uuid, ZRStringRef* out)
{
    char text[37];
    const uint32_t count = ZRUuidFormat(uuid, text);
    return ZRStringCreateWithNativeChars(text, count, out);
}

void EvalNameBased(ZRExecContext& ctxt, ZRStringRef space, ZRStringRef name, NameHash hash, ZRStringRef* out)
{
    ZRUuid spaceUuid, uuid;
    // The length is the string's own: its C text would end at an embedded NUL.
    const char* text = ZRStringGetLength(space) == 36 ? ZRStringGetCString(space) : nullptr;
    // ZRUuidParse measures the text again with strlen, so 36 characters with a NUL among them are
    // refused here.
    if (text == nullptr || !ZRUuidParse(text, &spaceUuid)) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorBadNamespace);
        return;
    }
    // A failure past the namespace check throws no script error of its own; only the status tells
    // the caller.
    if (!GenerateNameBased(spaceUuid, name, hash, &uuid) || !MakeText(uuid, out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

}  // namespace

bool ZRUuidGenerateRandom(ZRUuid* out)
{
    ZRAutoRef<ZRDataRef> random;
    if (!ZRSRandomData(16, random.Out()))
        return false;
    const uint8_t* bytes = ZRDataGetBytePtr(random.Get());
    ZRUuid uuid;
    // The fields take the bytes in the machine's own order, which is harmless for random data; a
    // digest has to go through ZRUuidFromBytes instead.
    std::memcpy(&uuid.timeLow, bytes, 4);
    std::memcpy(&uuid.timeMid, bytes + 4, 2);
    std::memcpy(&uuid.timeHiAndVersion, bytes + 6, 2);
    uuid.clockSeqHiAndReserved = bytes[8];
    uuid.clockSeqLow = bytes[9];
    std::memcpy(uuid.node, bytes + 10, 6);
    // Must follow the copies, which would otherwise overwrite the version and variant.
    SetVersion(&uuid, 4);
    *out = uuid;
    return true;
}

bool ZRUuidGenerateMD5(const ZRUuid& space, ZRStringRef name, ZRUuid* out)
{
    return GenerateNameBased(space, name, NameHash::kMD5, out);
}

bool ZRUuidGenerateSHA1(const ZRUuid& space, ZRStringRef name, ZRUuid* out)
{
    return GenerateNameBased(space, name, NameHash::kSHA1, out);
}

uint32_t ZRUuidFormat(const ZRUuid& uuid, char out[37])
{
    // 32 hex digits and four dashes make 36 characters, and the 37th place holds the terminating
    // NUL.
    std::snprintf(out, 37, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", unsigned(uuid.timeLow),
                  unsigned(uuid.timeMid), unsigned(uuid.timeHiAndVersion), unsigned(uuid.clockSeqHiAndReserved),
                  unsigned(uuid.clockSeqLow), unsigned(uuid.node[0]), unsigned(uuid.node[1]), unsigned(uuid.node[2]),
                  unsigned(uuid.node[3]), unsigned(uuid.node[4]), unsigned(uuid.node[5]));
    return 36;
}

bool ZRUuidParse(const char* text, ZRUuid* out)
{
    if (std::strlen(text) != 36)
        return false;
    // Dashes must stand at exactly these four places and hex digits everywhere else, which lets
    // the hex lambda below skip any checking.
    for (int i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    auto hex = [text](int at, int digits) {
        uint32_t value = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = text[at + i];
            // Setting bit 0x20 folds capitals to lower case: 'A' and 'a' both give 10.
            value = value << 4 | uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return value;
    };
    ZRUuid uuid;
    uuid.timeLow = hex(0, 8);
    uuid.timeMid = uint16_t(hex(9, 4));
    uuid.timeHiAndVersion = uint16_t(hex(14, 4));
    // The fourth group is two separate bytes: "a1b2" gives 0xa1 for the high field and 0xb2 for
    // the low one.
    const uint32_t clockSeq = hex(19, 4);
    uuid.clockSeqHiAndReserved = uint8_t(clockSeq >> 8);
    uuid.clockSeqLow = uint8_t(clockSeq);
    for (int i = 0; i < 6; ++i)
        uuid.node[i] = uint8_t(hex(24 + 2 * i, 2));
    *out = uuid;
    return true;
}

void ZRUuidToBytes(const ZRUuid& uuid, uint8_t out[16])
{
    // Shifting rather than copying memory gives the same bytes on any machine: 0x12345678 becomes
    // 12 34 56 78.
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(uuid.timeLow >> (24 - 8 * i));
    out[4] = uint8_t(uuid.timeMid >> 8);
    out[5] = uint8_t(uuid.timeMid);
    out[6] = uint8_t(uuid.timeHiAndVersion >> 8);
    out[7] = uint8_t(uuid.timeHiAndVersion);
    out[8] = uuid.clockSeqHiAndReserved;
    out[9] = uuid.clockSeqLow;
    std::memcpy(out + 10, uuid.node, 6);
}

void ZRUuidFromBytes(const uint8_t bytes[16], ZRUuid* out)
{
    // Each byte is widened before the shift, since a top byte of 0x80 or more would not fit a
    // signed int.
    out->timeLow = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    out->timeMid = uint16_t(bytes[4] << 8 | bytes[5]);
    out->timeHiAndVersion = uint16_t(bytes[6] << 8 | bytes[7]);
    out->clockSeqHiAndReserved = bytes[8];
    out->clockSeqLow = bytes[9];
    std::memcpy(out->node, bytes + 10, 6);
}

void ZRRuntimeEvalRandomUuid(ZRExecContext& ctxt, ZRStringRef& r)
{
    ZRUuid uuid;
    if (!ZRUuidGenerateRandom(&uuid)) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorNoRandomBytes);
        return;
    }
    if (!MakeText(uuid, &r)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRRuntimeMakeNameBasedUuid(ZRExecContext& ctxt, ZRStringRef nameSpace, ZRStringRef name, bool md5,
                                ZRStringRef& r)
{
    EvalNameBased(ctxt, nameSpace, name, md5 ? NameHash::kMD5 : NameHash::kSHA1, &r);
}

void ZRRuntimeEvalMD5Uuid(ZRExecContext& ctxt, ZRStringRef nameSpace, ZRStringRef name, ZRStringRef& r)
{
    ZRRuntimeMakeNameBasedUuid(ctxt, nameSpace, name, true, r);
}

void ZRRuntimeEvalSHA1Uuid(ZRExecContext& ctxt, ZRStringRef nameSpace, ZRStringRef name, ZRStringRef& r)
{
    ZRRuntimeMakeNameBasedUuid(ctxt, nameSpace, name, false, r);
}
