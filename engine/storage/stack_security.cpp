// The stack-security layer: the key in force and the keyed transform of text bytes. Keystream
// block j of a key is SHA-256(key, label, j as eight big-endian bytes); byte i of a block is
// XORed with byte i mod 32 of keystream block i / 32. Scratch bytes that held plain text or key
// stream are cleared before they are given back.
#include "storage/stack_security.h"

#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system.h"
#include "foundation/system_file.h"
#include "foundation/value.h"
#include "io_counted.h"
#include "platform/environment.h"
#include "storage/digest.h"

namespace {

// Stands in for the key when a transform is asked for without one. The setting may replace it; the
// default is the value stored files and coded texts were always made with, so they read as before.
constexpr char kDefaultKeySetting[] = "WEXMORAL_DEFAULT_KEY";
constexpr uint8_t kDefaultKey[] = "wexmoral fixed key 1";
constexpr uint8_t kLabel[] = "stack block";
constexpr size_t kChunk = 256;

ZRDataRef s_key = nullptr;
bool s_decode = true;
// The setting's bytes, or null for the default.
ZRDataRef s_defaultKey = nullptr;
// The key of hidden scripts; made at the first use, never changed after.
ZRDataRef s_memoryKey = nullptr;
bool s_memoryKeyMade = false;
constexpr uint32_t kMemoryKeyLength = 32;

bool HasBytes(ZRDataRef key)
{
    return key != nullptr && ZRDataGetLength(key) != 0;
}

// Unset or empty leaves the default in force.
bool ReadDefaultKeySetting()
{
    ZRValueRelease(s_defaultKey);
    s_defaultKey = nullptr;
    ZRAutoRef<ZRStringRef> value;
    if (!ZRSystemGetEnvironmentPath(kDefaultKeySetting, value.Out()))
        return false;
    if (value.Get() == nullptr || ZRStringIsEmpty(value.Get()))
        return true;
    char* bytes = nullptr;
    if (!ZRSFilePathCopyNativeBytes(value.Get(), &bytes))
        return false;
    const size_t length = std::strlen(bytes);
    bool made = ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(bytes), uint32_t(length), &s_defaultKey);
    ZRMemoryClearSecure(bytes, length);
    ZRMemoryDeallocate(bytes);
    return made;
}

}  // namespace

bool ZRStackSecuritySetup()
{
    ZRStackSecuritySetKey(nullptr);
    s_decode = true;
    return ReadDefaultKeySetting();
}

bool ZRStackSecurityHasKey()
{
    return HasBytes(s_key);
}

ZRDataRef ZRStackSecurityGetKey()
{
    return s_key != nullptr ? s_key : kZREmptyData;
}

void ZRStackSecuritySetKey(ZRDataRef data)
{
    ZRDataRef old = s_key;
    s_key = HasBytes(data) ? static_cast<ZRDataRef>(ZRValueRetain(data)) : nullptr;
    ZRValueRelease(old);
}

bool ZRStackSecurityGetDecodeFlag()
{
    return s_decode;
}

void ZRStackSecuritySetDecodeFlag(bool decode)
{
    s_decode = decode;
}

void ZRStackSecurityTransform(ZRDataRef key, uint64_t offset, const uint8_t* in, uint8_t* out, size_t count)
{
    ZRSHA256State keyed;
    ZRSHA256Init(&keyed);
    if (HasBytes(key))
        ZRSHA256Update(&keyed, ZRDataGetBytePtr(key), ZRDataGetLength(key));
    else if (s_defaultKey != nullptr)
        ZRSHA256Update(&keyed, ZRDataGetBytePtr(s_defaultKey), ZRDataGetLength(s_defaultKey));
    else
        ZRSHA256Update(&keyed, kDefaultKey, sizeof kDefaultKey - 1);
    ZRSHA256Update(&keyed, kLabel, sizeof kLabel - 1);
    uint8_t stream[32];
    uint64_t block = UINT64_MAX;
    for (size_t i = 0; i < count; ++i) {
        uint64_t position = offset + i;
        if (position / 32 != block) {
            block = position / 32;
            uint8_t counter[8];
            for (int k = 0; k < 8; ++k)
                counter[k] = uint8_t(block >> (56 - 8 * k));
            ZRSHA256State state = keyed;
            ZRSHA256Update(&state, counter, sizeof counter);
            ZRSHA256Final(&state, stream);
            ZRMemoryClearSecure(&state, sizeof state);
        }
        out[i] = in[i] ^ stream[position % 32];
    }
    ZRMemoryClearSecure(stream, sizeof stream);
    ZRMemoryClearSecure(&keyed, sizeof keyed);
}

uint32_t ZRStackSecurityEncodeStreamBlock(uint64_t* position, ZRDataRef key, uint8_t* buffer, uint32_t count, bool)
{
    ZRStackSecurityTransform(key, *position, buffer, buffer, count);
    *position += count;
    return count;
}

void ZRStackSecurityDecodeBlock(uint8_t* bytes, size_t count, uint64_t offset)
{
    if (s_decode && ZRStackSecurityHasKey())
        ZRStackSecurityTransform(s_key, offset, bytes, bytes, count);
}

ZRIOStatus ZRStackSecurityReadBlock(void* buffer, uint32_t count, ZRIOHandle* handle)
{
    ZRIOStatus status = ZRIORead(buffer, count, handle);
    if (status == kZRIOStatusNormal)
        ZRStackSecurityDecodeBlock(static_cast<uint8_t*>(buffer), count, 0);
    return status;
}

ZRIOStatus ZRStackSecurityWriteBlock(const void* bytes, uint32_t count, ZRIOHandle* handle)
{
    if (!ZRStackSecurityHasKey())
        return ZRIOWriteBytes(bytes, count, handle);
    // Transformed a piece at a time into scratch space, so that a block never costs memory.
    uint8_t scratch[kChunk];
    const auto* in = static_cast<const uint8_t*>(bytes);
    ZRIOStatus status = kZRIOStatusNormal;
    for (uint32_t done = 0; done < count && status == kZRIOStatusNormal;) {
        uint32_t step = count - done < kChunk ? count - done : uint32_t(kChunk);
        ZRStackSecurityTransform(s_key, done, in + done, scratch, step);
        status = ZRIOWriteBytes(scratch, step, handle);
        done += step;
    }
    ZRMemoryClearSecure(scratch, sizeof scratch);
    return status;
}

ZRIOStatus ZRStackSecurityReadString(ZRStringRef* out, uint32_t count, ZRIOHandle* handle)
{
    uint8_t* bytes;
    if (ZRIOReadCountedBlock(handle, count, 0, &bytes) != kZRIOStatusNormal)
        return kZRIOStatusError;
    bool made = ZRStringCreateWithBytes(bytes, count, kZRStringEncodingUTF8, false, out);
    ZRMemoryClearSecure(bytes, count);
    ZRMemoryDeallocate(bytes);
    return made ? kZRIOStatusNormal : kZRIOStatusError;
}

void ZRStackSecurityHideUnits(char16_t* units, size_t count)
{
    // Without random bytes the default key stands in: the form is then the same in every
    // run, which hides no less from a casual look.
    if (!s_memoryKeyMade) {
        s_memoryKeyMade = true;
        if (!ZRSRandomData(kMemoryKeyLength, &s_memoryKey)) {
            s_memoryKey = nullptr;
            ZRErrorReset();
        }
    }
    ZRStackSecurityTransform(s_memoryKey, 0, reinterpret_cast<const uint8_t*>(units), reinterpret_cast<uint8_t*>(units),
                             count * sizeof(char16_t));
}
