// The foreign module's own types: nul-terminated string buffers in the native 8-bit encoding, in
// UTF-16 and in UTF-8. A C value is one pointer to a buffer the type owns (allocated with the
// foundation's memory, freed by the finaliser); a null pointer is a valid C value. A string is
// exported only when it holds no U+0000, which the buffer could not carry.
#include <cstdint>
#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/hash.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_search.h"
#include "foundation/type_info.h"
#include "modules/standard_library.h"

// Thrown by Export when a string contains U+0000. It shares its lifetime with the three string
// types: ZRForeignModuleInitialize creates them all on the first start, ZRForeignModuleFinalize
// releases them on the last end, and outside that span they are null. Each string type is a
// descriptor whose callbacks work on a slot holding one buffer pointer, with Import and Export
// converting between that buffer and a string.
ZRTypeInfoRef kZRForeignNullInZStringErrorTypeInfo = nullptr;

namespace {

// Picks the conversion in Import and Export at compile time. The unit type could not do that, as
// the native and UTF-8 buffers are both made of char.
enum class Encoding : uint8_t { kNative, kUTF16, kUTF8 };

ZRTypeInfoRef s_nativeCString = nullptr;
ZRTypeInfoRef s_wString = nullptr;
ZRTypeInfoRef s_utf8String = nullptr;
// Starts not yet matched by an end; the types exist while this is above zero.
uint32_t s_users = 0;

constexpr uint8_t kLayout[] = {kZRForeignLayoutPointer};

// Contents is the address of the slot, not of the buffer. The result is a reference, so callers
// can replace the pointer as well as read it; Unit may be void where only the pointer matters.
template <typename Unit>
Unit*& BufferOf(void* contents)
{
    return *static_cast<Unit**>(contents);
}

// Units before the terminator.
template <typename Unit>
size_t LengthOf(const Unit* units)
{
    // Units must not be null, so callers test for that first. The result counts units, not bytes,
    // and has to be multiplied by the unit size for memory calls.
    size_t length = 0;
    while (units[length] != 0)
        ++length;
    return length;
}

bool Initialize(void* contents)
{
    BufferOf<void>(contents) = nullptr;
    return true;
}

void Finalize(void* contents)
{
    // Frees the buffer but does not reset the slot, which must not be read as a C value
    // afterwards.
    ZRMemoryDeallocate(BufferOf<void>(contents));
}

bool Defined(void* contents)
{
    return BufferOf<void>(contents) != nullptr;
}

bool Move(const ZRForeignTypeDescriptor*, void* source, void* target)
{
    // The target's old pointer is overwritten without being freed, so the target must not own a
    // buffer yet.
    BufferOf<void>(target) = BufferOf<void>(source);
    // Clearing the source leaves one owner; otherwise finalising both slots would free the buffer
    // twice.
    BufferOf<void>(source) = nullptr;
    return true;
}

// Gives the target a buffer of its own, so that each slot can be finalised separately. The target
// is written only on success.
template <typename Unit>
bool Copy(const ZRForeignTypeDescriptor*, void* source, void* target)
{
    const Unit* units = BufferOf<Unit>(source);
    if (units == nullptr) {
        BufferOf<Unit>(target) = nullptr;
        return true;
    }
    void* copy;
    // The extra unit carries the terminator: two UTF-16 units take (2 + 1) * 2 = 6 bytes.
    if (!ZRMemoryAllocateCopy(units, (LengthOf(units) + 1) * sizeof(Unit), &copy))
        return false;
    BufferOf<void>(target) = copy;
    return true;
}

template <typename Unit>
bool Equal(const ZRForeignTypeDescriptor*, void* contents, void* other, bool* out)
{
    const Unit* left = BufferOf<Unit>(contents);
    const Unit* right = BufferOf<Unit>(other);
    if (left == nullptr || right == nullptr) {
        *out = contents == other;
        return true;
    }
    // Lengths are compared first, so memcmp never reads past the shorter buffer. The comparison is
    // bytewise: different code sequences for the same visible text are unequal.
    size_t length = LengthOf(left);
    *out = length == LengthOf(right) && std::memcmp(left, right, length * sizeof(Unit)) == 0;
    return true;
}

// Hashes the same bytes that Equal compares, without the terminator, so buffers with equal
// contents hash alike. A null pointer hashes to 0.
template <typename Unit>
bool Hash(const ZRForeignTypeDescriptor*, void* contents, uint32_t* out)
{
    const Unit* units = BufferOf<Unit>(contents);
    *out = units != nullptr ? ZRHashBytes(units, LengthOf(units) * sizeof(Unit)) : 0;
    return true;
}

// With release the new string takes over the buffer; without it the C value keeps its buffer and
// stays usable.
template <Encoding kEncoding>
bool Import(const ZRForeignTypeDescriptor*, void* contents, bool release, ZRValueRef* out)
{
    ZRStringRef string = nullptr;
    bool made = false;
    if constexpr (kEncoding == Encoding::kNative) {
        char* chars = BufferOf<char>(contents);
        made =
            release ? ZRStringCreateWithCStringAndRelease(chars, &string) : ZRStringCreateWithCString(chars, &string);
    } else if constexpr (kEncoding == Encoding::kUTF16) {
        char16_t* units = BufferOf<char16_t>(contents);
        made =
            release ? ZRStringCreateWithWStringAndRelease(units, &string) : ZRStringCreateWithWString(units, &string);
    } else {
        char* bytes = BufferOf<char>(contents);
        // LengthOf cannot take null, so a null pointer is turned into the empty string here. The
        // retain gives the caller a reference of its own, as the creating calls do.
        if (bytes == nullptr) {
            string = ZRRetain(kZREmptyString);
            made = true;
        } else if (release) {
            made = ZRStringCreateWithBytesAndRelease(bytes, LengthOf(bytes), kZRStringEncodingUTF8, false, &string);
        } else {
            made = ZRStringCreateWithBytes(bytes, LengthOf(bytes), kZRStringEncodingUTF8, false, &string);
        }
    }
    // On failure neither the slot nor the out-parameter is written here.
    if (!made)
        return false;
    if (release)
        BufferOf<void>(contents) = nullptr;  // the string has taken the buffer over
    *out = string;
    return true;
}

template <Encoding kEncoding>
bool Export(const ZRForeignTypeDescriptor*, ZRValueRef value, bool release, void* contents)
{
    ZRStringRef string = static_cast<ZRStringRef>(value);
    uint32_t offset;
    // Checked before converting, so a refused string never gets a buffer. Without it, a C reader
    // would take the text to end at the first U+0000.
    if (ZRStringFirstIndexOfChar(string, 0, 0, kZRStringOptionExact, &offset))
        return ZRErrorCreateAndThrow(kZRForeignNullInZStringErrorTypeInfo, nullptr);
    bool converted;
    if constexpr (kEncoding == Encoding::kNative)
        converted = ZRStringConvertToCString(string, &BufferOf<char>(contents));
    else if constexpr (kEncoding == Encoding::kUTF16)
        converted = ZRStringConvertToWString(string, &BufferOf<char16_t>(contents));
    else
        converted = ZRStringConvertToUTF8String(string, &BufferOf<char>(contents));
    if (!converted)
        return false;
    // The value is given up only once the buffer exists; after a failure the caller still holds
    // its reference.
    if (release)
        ZRValueRelease(value);
    return true;
}

// Unit drives copying, equality and hashing, while kEncoding drives import and export. The two
// must agree: char for native and UTF-8, char16_t for UTF-16.
template <typename Unit, Encoding kEncoding>
ZRForeignTypeDescriptor DescriptorOf()
{
    return {
        .size = sizeof(void*),
        .baseType = kZRNullTypeInfo,
        .bridgeType = kZRStringTypeInfo,
        .layout = kLayout,
        .layoutCount = 1,
        .initialize = Initialize,
        .finalize = Finalize,
        .defined = Defined,
        .move = Move,
        .copy = Copy<Unit>,
        .equal = Equal<Unit>,
        .hash = Hash<Unit>,
        .importValue = Import<kEncoding>,
        .exportValue = Export<kEncoding>,
        .describe = nullptr,
        .promotedType = kZRNullTypeInfo,
        .promote = nullptr,
    };
}

bool MakeName(const char* text, ZRNameRef* out)
{
    // Making the string can fail, so it is tested before it is used for a name.
    ZRStringRef string = ZRSTR(text);
    return string != nullptr && ZRNameCreate(string, out);
}

bool MakeType(const char* name, const ZRForeignTypeDescriptor& descriptor, ZRTypeInfoRef* out)
{
    ZRAutoRef<ZRNameRef> typeName;
    return MakeName(name, typeName.Out()) && ZRNamedForeignTypeInfoCreate(typeName.Get(), &descriptor, out);
}

// Serves both the last end and a start that failed midway. Resetting the slots keeps the getters
// from handing out released types.
void ReleaseTypes()
{
    for (ZRTypeInfoRef* type : {&s_nativeCString, &s_wString, &s_utf8String, &kZRForeignNullInZStringErrorTypeInfo}) {
        ZRValueRelease(*type);
        *type = nullptr;
    }
}

}  // namespace

// The module's start and end pair up with each user (the linked module, or a caller of its own):
// the types live from the first start to the last end.
bool ZRForeignModuleInitialize()
{
    // Later starts only add to the count and share the existing types.
    if (s_users > 0) {
        ++s_users;
        return true;
    }
    ZRAutoRef<ZRNameRef> errorName, domain;
    ZRStringRef message = ZRSTR("cannot export char U+0000 in nul-terminated string buffer");
    // The chain stops at the first failure. Whatever was made before it is released, and the count
    // stays 0, so a later start begins afresh.
    if (!MakeType("com.quorvane.foreign.NativeCString", DescriptorOf<char, Encoding::kNative>(), &s_nativeCString) ||
        !MakeType("com.quorvane.foreign.WString", DescriptorOf<char16_t, Encoding::kUTF16>(), &s_wString) ||
        !MakeType("com.quorvane.foreign.UTF8String", DescriptorOf<char, Encoding::kUTF8>(), &s_utf8String) ||
        message == nullptr || !MakeName("com.quorvane.foreign.NullInZStringError", errorName.Out()) ||
        !MakeName("foreign", domain.Out()) ||
        !ZRNamedErrorTypeInfoCreate(errorName.Get(), domain.Get(), message, &kZRForeignNullInZStringErrorTypeInfo)) {
        ReleaseTypes();
        return false;
    }
    s_users = 1;
    return true;
}

void ZRForeignModuleFinalize()
{
    // After two starts the first end lowers the count to 1 and returns; the second reaches 0 and
    // releases. An end without a start returns before the decrement, which would otherwise wrap
    // round.
    if (s_users == 0 || --s_users > 0)
        return;
    ReleaseTypes();
}

ZRTypeInfoRef ZRNativeCStringTypeInfo()
{
    // No reference is added, so a caller that keeps the type beyond the module's last end must
    // retain it. Null before the first start.
    return s_nativeCString;
}

ZRTypeInfoRef ZRWStringTypeInfo()
{
    return s_wString;
}

ZRTypeInfoRef ZRUTF8StringTypeInfo()
{
    return s_utf8String;
}
