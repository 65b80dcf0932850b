// The stack-security block layer with no stack key in force: bytes pass through unchanged.
// Password-protected stacks put their key's transform here.
#include "storage/stack_security.h"

#include "foundation/memory.h"
#include "foundation/string_encoding.h"
#include "io_counted.h"

bool ZRStackSecurityHasKey()
{
    return false;
}

ZRIOStatus ZRStackSecurityReadBlock(void* buffer, uint32_t count, ZRIOHandle* handle)
{
    return ZRIORead(buffer, count, handle);
}

ZRIOStatus ZRStackSecurityWriteBlock(const void* bytes, uint32_t count, ZRIOHandle* handle)
{
    return ZRIOWriteBytes(bytes, count, handle);
}

ZRIOStatus ZRStackSecurityReadString(ZRStringRef* out, uint32_t count, ZRIOHandle* handle)
{
    uint8_t* bytes;
    if (ZRIOReadCountedBlock(handle, count, 0, &bytes) != kZRIOStatusNormal)
        return kZRIOStatusError;
    bool made = ZRStringCreateWithBytes(bytes, count, kZRStringEncodingUTF8, false, out);
    ZRMemoryDeallocate(bytes);
    return made ? kZRIOStatusNormal : kZRIOStatusError;
}
