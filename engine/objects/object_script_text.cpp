// The script text of an object and the hidden form protected stacks keep it in: the units passed
// through the stack-security layer's in-memory transform, held as a string of the same length,
// so that lengths and emptiness read the same either way. Every reader of the text comes here.
#include <cstdint>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/object.h"
#include "storage/stack_security.h"

namespace {

// The units of the stored script, with the hidden form undone when hidden is set, and a zero
// unit after them, in a new buffer of count + 1 units (the caller frees it). False when memory
// runs out.
bool CopyUnits(ZRStringRef stored, bool hidden, char16_t** out, uint32_t* count)
{
    uint32_t length = ZRStringGetLength(stored);
    // The units and their zero must fit a data value.
    if (length >= UINT32_MAX / sizeof(char16_t))
        return ZRErrorThrowOutOfMemory();
    void* block;
    if (!ZRMemoryAllocate((size_t(length) + 1) * sizeof(char16_t), &block))
        return false;
    auto* units = static_cast<char16_t*>(block);
    ZRStringGetChars(stored, ZRRange{0, length}, units);
    if (hidden)
        ZRStackSecurityHideUnits(units, length);
    units[length] = 0;
    *out = units;
    *count = length;
    return true;
}

void FreeUnits(char16_t* units, uint32_t count)
{
    ZRMemoryClearSecure(units, (size_t(count) + 1) * sizeof(char16_t));
    ZRMemoryDeallocate(units);
}

}  // namespace

bool ZRObject::CopyScriptText(ZRStringRef* out) const
{
    if (!IsScriptHidden()) {
        *out = ZRRetain(m_script);
        return true;
    }
    char16_t* units = nullptr;
    uint32_t count = 0;
    if (!CopyUnits(m_script, true, &units, &count))
        return false;
    bool made = ZRStringCreateWithChars(units, count, out);
    FreeUnits(units, count);
    return made;
}

bool ZRObject::CopyScriptBytes(ZRDataRef* out) const
{
    char16_t* units = nullptr;
    uint32_t count = 0;
    if (!CopyUnits(m_script, IsScriptHidden(), &units, &count))
        return false;
    if (!ZRDataCreateWithBytesAndRelease(reinterpret_cast<uint8_t*>(units), (count + 1) * sizeof(char16_t), out)) {
        FreeUnits(units, count);
        return false;
    }
    return true;
}

bool ZRObject::HideScript()
{
    if (IsScriptHidden() || ZRStringIsEmpty(m_script))
        return true;
    char16_t* units = nullptr;
    uint32_t count = 0;
    if (!CopyUnits(m_script, true, &units, &count))
        return false;
    // Always held as units: the hidden form has no narrower one.
    ZRStringRef hidden;
    bool made = ZRStringCreateUnicodeWithChars(units, count, &hidden);
    FreeUnits(units, count);
    if (!made)
        return false;
    ZRValueRelease(m_script);
    m_script = hidden;
    m_internalFlags |= kZRObjectInternalProtected;
    ForgetPlainOnPath();
    return true;
}

bool ZRObject::UnhideScript()
{
    if (!IsScriptHidden())
        return true;
    ZRStringRef text;
    if (!CopyScriptText(&text))
        return false;
    ZRValueRelease(m_script);
    m_script = text;
    m_internalFlags &= uint8_t(~kZRObjectInternalProtected);
    ForgetPlainOnPath();
    return true;
}

void ZRObjectReleaseScriptBytes(ZRDataRef bytes)
{
    if (bytes == nullptr)
        return;
    if (ZRValueIsUnique(bytes) && ZRDataGetLength(bytes) != 0)
        ZRMemoryClearSecure(const_cast<uint8_t*>(ZRDataGetBytePtr(bytes)), ZRDataGetLength(bytes));
    ZRValueRelease(bytes);
}
