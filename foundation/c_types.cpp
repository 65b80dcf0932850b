// The builtin C types: one table row per type, and the operations of each family of C values
// (named after its fixed-width member). Every row gets its own instances of the operations that
// need the row (its description format, its named type for errors) from a template over the row's
// position, so the descriptors stay plain records of function pointers.
//
// Exports check before they write: a number outside the C type's range, a NaN, or a value that is
// not of the bridge kind fails with the export error and leaves the C value untouched.
#include "foundation/c_types.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/hash.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "foreign_private.h"

// Registers the runtime's foreign type objects for plain C values and carries out their comparing,
// hashing, describing, importing and exporting. The slots below start null; creation walks the row
// table in order, builds a descriptor per row and stores the new type object in that row's slot. A
// call through a descriptor enters the RowOps instance for the row, which hands the row to a
// shared function that switches on its family. Conversion errors name the type through the same
// slot, so creation must come before use, and release empties the slots again.
ZRTypeInfoRef kZRUInt32TypeInfo = nullptr;
ZRTypeInfoRef kZRSInt32TypeInfo = nullptr;
ZRTypeInfoRef kZRDoubleTypeInfo = nullptr;
ZRTypeInfoRef kZRBoolTypeInfo = nullptr;
ZRTypeInfoRef kZRFloatTypeInfo = nullptr;
ZRTypeInfoRef kZRUInt8TypeInfo = nullptr;
ZRTypeInfoRef kZRSInt8TypeInfo = nullptr;
ZRTypeInfoRef kZRUInt16TypeInfo = nullptr;
ZRTypeInfoRef kZRSInt16TypeInfo = nullptr;
ZRTypeInfoRef kZRUInt64TypeInfo = nullptr;
ZRTypeInfoRef kZRSInt64TypeInfo = nullptr;
ZRTypeInfoRef kZRUIntSizeTypeInfo = nullptr;
ZRTypeInfoRef kZRSIntSizeTypeInfo = nullptr;
ZRTypeInfoRef kZRUIntPtrTypeInfo = nullptr;
ZRTypeInfoRef kZRSIntPtrTypeInfo = nullptr;
ZRTypeInfoRef kZRPointerTypeInfo = nullptr;
ZRTypeInfoRef kZRNaturalUIntTypeInfo = nullptr;
ZRTypeInfoRef kZRNaturalSIntTypeInfo = nullptr;
ZRTypeInfoRef kZRNaturalFloatTypeInfo = nullptr;
ZRTypeInfoRef kZRCBoolTypeInfo = nullptr;
ZRTypeInfoRef kZRCUCharTypeInfo = nullptr;
ZRTypeInfoRef kZRCSCharTypeInfo = nullptr;
ZRTypeInfoRef kZRCCharTypeInfo = nullptr;
ZRTypeInfoRef kZRCUShortTypeInfo = nullptr;
ZRTypeInfoRef kZRCSShortTypeInfo = nullptr;
ZRTypeInfoRef kZRCUIntTypeInfo = nullptr;
ZRTypeInfoRef kZRCSIntTypeInfo = nullptr;
ZRTypeInfoRef kZRCULongTypeInfo = nullptr;
ZRTypeInfoRef kZRCSLongTypeInfo = nullptr;
ZRTypeInfoRef kZRCULongLongTypeInfo = nullptr;
ZRTypeInfoRef kZRCSLongLongTypeInfo = nullptr;
ZRTypeInfoRef kZRUIntTypeInfo = nullptr;
ZRTypeInfoRef kZRSIntTypeInfo = nullptr;

namespace {

// Picks how the bytes are read and written. Many rows share a family: uint64, uintsize, uintptr,
// naturaluint, culong and culonglong all behave as kUInt64 and differ just in name, slot and
// description.
enum class Family : uint8_t { kBool, kUInt8, kSInt8, kUInt16, kSInt16, kUInt32, kSInt32, kUInt64, kSInt64, kFloat,
                              kDouble, kPointer };

// Slots are kept by address, because the table is a compile-time constant while the type objects
// exist only after start-up.
struct Row {
    // CreateRow has the new type object stored here, and ThrowConversionError reads it back to
    // name the type in an error.
    ZRTypeInfoRef* m_slot;
    const char* m_name;
    // Must equal the width of the type the family reads and writes, since Equal compares and
    // CopyBytes copies this many bytes while Read and Write go by the C++ type.
    uint8_t m_size;
    // The descriptor's layout points straight at this byte as a one-element array, so it has to
    // stay in static storage.
    uint8_t m_code;  // ZRForeignLayoutCode
    Family m_family;
    // Dereferenced while the row is being created, so it must name the slot of an earlier row. The
    // family must also have a matching case in PromoteOf.
    ZRTypeInfoRef* m_promoted;  // null: not widened
    // The conversion has to match the argument type Describe passes for the family, as the format
    // goes through a variadic call that cannot check it.
    const char* m_format;       // the description; bool rows take "true" or "false" for %s
};

// In start-up order: the three promoted types come first, since later rows refer to them.
constexpr Row kRows[] = {
    {&kZRUInt32TypeInfo, "__builtin__.uint32", 4, kZRForeignLayoutUInt32, Family::kUInt32, nullptr,
     "<foreign 32-bit unsigned integer %u>"},
    {&kZRSInt32TypeInfo, "__builtin__.sint32", 4, kZRForeignLayoutSInt32, Family::kSInt32, nullptr,
     "<foreign 32-bit signed integer %d>"},
    {&kZRDoubleTypeInfo, "__builtin__.double", 8, kZRForeignLayoutDouble, Family::kDouble, nullptr,
     "<foreign double %lg>"},
    {&kZRBoolTypeInfo, "__builtin__.bool", 1, kZRForeignLayoutBool, Family::kBool, &kZRUInt32TypeInfo,
     "<foreign bool %s>"},
    {&kZRFloatTypeInfo, "__builtin__.float", 4, kZRForeignLayoutFloat, Family::kFloat, &kZRDoubleTypeInfo,
     "<foreign float %lg>"},
    {&kZRUInt8TypeInfo, "__builtin__.uint8", 1, kZRForeignLayoutUInt8, Family::kUInt8, &kZRUInt32TypeInfo,
     "<foreign 8-bit unsigned integer %u>"},
    {&kZRSInt8TypeInfo, "__builtin__.sint8", 1, kZRForeignLayoutSInt8, Family::kSInt8, &kZRSInt32TypeInfo,
     "<foreign 8-bit signed integer %d>"},
    {&kZRUInt16TypeInfo, "__builtin__.uint16", 2, kZRForeignLayoutUInt16, Family::kUInt16, &kZRUInt32TypeInfo,
     "<foreign 16-bit unsigned integer %u>"},
    {&kZRSInt16TypeInfo, "__builtin__.sint16", 2, kZRForeignLayoutSInt16, Family::kSInt16, &kZRSInt32TypeInfo,
     "<foreign 16-bit signed integer %d>"},
    {&kZRUInt64TypeInfo, "__builtin__.uint64", 8, kZRForeignLayoutUInt64, Family::kUInt64, nullptr,
     "<foreign 64-bit unsigned integer %llu>"},
    {&kZRSInt64TypeInfo, "__builtin__.sint64", 8, kZRForeignLayoutSInt64, Family::kSInt64, nullptr,
     "<foreign 64-bit signed integer %lld>"},
    {&kZRUIntSizeTypeInfo, "__builtin__.uintsize", 8, kZRForeignLayoutUInt64, Family::kUInt64, nullptr,
     "<foreign unsigned size %llu>"},
    {&kZRSIntSizeTypeInfo, "__builtin__.sintsize", 8, kZRForeignLayoutSInt64, Family::kSInt64, nullptr,
     "<foreign signed size %lld>"},
    {&kZRUIntPtrTypeInfo, "__builtin__.uintptr", 8, kZRForeignLayoutUInt64, Family::kUInt64, nullptr,
     "<foreign unsigned intptr %llu>"},
    {&kZRSIntPtrTypeInfo, "__builtin__.sintptr", 8, kZRForeignLayoutSInt64, Family::kSInt64, nullptr,
     "<foreign signed intptr %lld>"},
    {&kZRPointerTypeInfo, "__builtin__.pointer", 8, kZRForeignLayoutPointer, Family::kPointer, nullptr,
     "<foreign pointer %p>"},
    {&kZRNaturalUIntTypeInfo, "__builtin__.naturaluint", 8, kZRForeignLayoutUInt64, Family::kUInt64, nullptr,
     "<foreign natural unsigned integer %llu>"},
    {&kZRNaturalSIntTypeInfo, "__builtin__.naturalsint", 8, kZRForeignLayoutSInt64, Family::kSInt64, nullptr,
     "<foreign natural signed integer %lld>"},
    {&kZRNaturalFloatTypeInfo, "__builtin__.naturalfloat", 8, kZRForeignLayoutDouble, Family::kDouble, nullptr,
     "<foreign natural float %lg>"},
    {&kZRCBoolTypeInfo, "__builtin__.cbool", 1, kZRForeignLayoutBool, Family::kBool, &kZRUInt32TypeInfo,
     "<foreign c bool %s>"},
    {&kZRCUCharTypeInfo, "__builtin__.cuchar", 1, kZRForeignLayoutUInt8, Family::kUInt8, &kZRUInt32TypeInfo,
     "<foreign c unsigned char %u>"},
    {&kZRCSCharTypeInfo, "__builtin__.cschar", 1, kZRForeignLayoutSInt8, Family::kSInt8, &kZRSInt32TypeInfo,
     "<foreign c signed char %d>"},
    {&kZRCCharTypeInfo, "__builtin__.cchar", 1, kZRForeignLayoutSInt8, Family::kSInt8, &kZRSInt32TypeInfo,
     "<foreign c char '%c'>"},
    {&kZRCUShortTypeInfo, "__builtin__.cushort", 2, kZRForeignLayoutUInt16, Family::kUInt16, &kZRUInt32TypeInfo,
     "<foreign c unsigned short %u>"},
    {&kZRCSShortTypeInfo, "__builtin__.csshort", 2, kZRForeignLayoutSInt16, Family::kSInt16, &kZRSInt32TypeInfo,
     "<foreign c signed short %d>"},
    {&kZRCUIntTypeInfo, "__builtin__.cuint", 4, kZRForeignLayoutUInt32, Family::kUInt32, nullptr,
     "<foreign c unsigned int %u>"},
    {&kZRCSIntTypeInfo, "__builtin__.csint", 4, kZRForeignLayoutSInt32, Family::kSInt32, nullptr,
     "<foreign c signed int %d>"},
    {&kZRCULongTypeInfo, "__builtin__.culong", 8, kZRForeignLayoutUInt64, Family::kUInt64, nullptr,
     "<foreign c unsigned long %llu>"},
    {&kZRCSLongTypeInfo, "__builtin__.cslong", 8, kZRForeignLayoutSInt64, Family::kSInt64, nullptr,
     "<foreign c signed long %lld>"},
    {&kZRCULongLongTypeInfo, "__builtin__.culonglong", 8, kZRForeignLayoutUInt64, Family::kUInt64, nullptr,
     "<foreign c unsigned long long %llu>"},
    {&kZRCSLongLongTypeInfo, "__builtin__.cslonglong", 8, kZRForeignLayoutSInt64, Family::kSInt64, nullptr,
     "<foreign c signed long long %lld>"},
    {&kZRUIntTypeInfo, "__builtin__.uint", 4, kZRForeignLayoutUInt32, Family::kUInt32, nullptr,
     "<foreign unsigned integer %u>"},
    {&kZRSIntTypeInfo, "__builtin__.sint", 4, kZRForeignLayoutSInt32, Family::kSInt32, nullptr,
     "<foreign signed integer %d>"},
};

// Sets the length of the index sequence used at start-up, so a row added to the table is created
// without further changes, though its slot and accessor are written by hand.
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

// The largest magnitude a double holds with every integer below it: the outer bound of every
// integer export and of 64-bit imports.
constexpr double kExactLimit = 9007199254740992.0;  // 2^53

// Both bounds are inclusive and are doubles, so a script number is compared with them directly,
// before any conversion to an integer.
struct Range {
    double m_min;
    double m_max;
};

// The 64-bit families are bounded by 2^53 and not by their own limits, since numbers arrive as
// doubles. The default case serves kSInt64: Export deals with bool, float and double before
// asking, and pointers have no export.
constexpr Range IntegerRange(Family family)
{
    switch (family) {
    case Family::kUInt8:
        return {0, 255};
    case Family::kSInt8:
        return {-128, 127};
    case Family::kUInt16:
        return {0, 65535};
    case Family::kSInt16:
        return {-32768, 32767};
    case Family::kUInt32:
        return {0, 4294967295.0};
    case Family::kSInt32:
        return {-2147483648.0, 2147483647};
    case Family::kUInt64:
        return {0, kExactLimit};
    default:
        return {-kExactLimit, kExactLimit};
    }
}

// Copies the bytes out instead of casting the pointer, so contents needs no particular alignment
// and no object of type T has to live there.
template <typename T>
T Read(const void* contents)
{
    T value;
    std::memcpy(&value, contents, sizeof value);
    return value;
}

// The deduced T decides how many bytes are stored, so callers cast to the exact width first.
// Passing a plain int for a uint8 would overwrite the three bytes after it.
template <typename T>
void Write(void* contents, T value)
{
    std::memcpy(contents, &value, sizeof value);
}

// Callers return this result directly as their own. The slot is read at the time of the call, so
// the row's type must already exist, and the final nullptr ends the list of keys and values.
bool ThrowConversionError(ZRTypeInfoRef errorType, const Row& row, const char* reason)
{
    return ZRErrorCreateAndThrow(errorType, "type", *row.m_slot, "reason", ZRSTR(reason), nullptr);
}

// Floating-point rows compare by value: 0.0 equals -0.0 although their bytes differ, and a NaN is
// unequal even to itself. The other families compare their stored bytes.
bool Equal(const Row& row, void* contents, void* other)
{
    switch (row.m_family) {
    case Family::kFloat:
        return Read<float>(contents) == Read<float>(other);
    case Family::kDouble:
        return Read<double>(contents) == Read<double>(other);
    default:
        return std::memcmp(contents, other, row.m_size) == 0;
    }
}

// Small integers are hashed here by multiplication, while the wider families, bools, floats and
// pointers go to the runtime's shared hash functions.
uint32_t Hash(const Row& row, void* contents)
{
    // Being unsigned and 32 bits wide, it turns each product below into unsigned arithmetic that
    // wraps: a uint8 of 2 gives 0x3C6EF362, the low 32 bits of 0x13C6EF362.
    constexpr uint32_t K = 0x9E3779B1u;
    switch (row.m_family) {
    case Family::kBool:
        return ZRHashBool(Read<uint8_t>(contents) != 0);
    case Family::kUInt8:
        return Read<uint8_t>(contents) * K;
    case Family::kSInt8:
        // Widening to int32_t before taking the magnitude lets -128 become 128, which int8_t
        // cannot hold. A value and its negation share a hash, so -5 and 5 both give 5 * K.
        return uint32_t(std::abs(int32_t(Read<int8_t>(contents)))) * K;
    case Family::kUInt16:
        return Read<uint16_t>(contents) * K;
    case Family::kSInt16:
        return uint32_t(std::abs(int32_t(Read<int16_t>(contents)))) * K;
    case Family::kUInt32:
        return ZRHashUInteger(Read<uint32_t>(contents));
    case Family::kSInt32:
        return ZRHashInteger(Read<int32_t>(contents));
    case Family::kUInt64:
        return ZRHashUInt64(Read<uint64_t>(contents));
    case Family::kSInt64:
        return ZRHashInt64(Read<int64_t>(contents));
    case Family::kFloat:
        // The float widens exactly to double, so a float 0.5 and a double 0.5 hand the same
        // argument to the same hash function.
        return ZRHashDouble(Read<float>(contents));
    case Family::kDouble:
        return ZRHashDouble(Read<double>(contents));
    case Family::kPointer:
        return ZRHashPointer(Read<void*>(contents));
    }
    return 0;
}

// Each case casts to precisely the type its rows' conversions expect, because the argument passes
// through a variadic call. A bool shows any nonzero byte as true.
bool Describe(const Row& row, void* contents, ZRStringRef* out)
{
    switch (row.m_family) {
    case Family::kBool:
        return ZRStringFormat(out, row.m_format, Read<uint8_t>(contents) != 0 ? "true" : "false");
    case Family::kUInt8:
        return ZRStringFormat(out, row.m_format, unsigned(Read<uint8_t>(contents)));
    case Family::kSInt8:
        // The char row shares this case but formats with %c, so a byte of 65 reads 'A' there and
        // 65 in the signed char row.
        return ZRStringFormat(out, row.m_format, int(Read<int8_t>(contents)));
    case Family::kUInt16:
        return ZRStringFormat(out, row.m_format, unsigned(Read<uint16_t>(contents)));
    case Family::kSInt16:
        return ZRStringFormat(out, row.m_format, int(Read<int16_t>(contents)));
    case Family::kUInt32:
        return ZRStringFormat(out, row.m_format, unsigned(Read<uint32_t>(contents)));
    case Family::kSInt32:
        return ZRStringFormat(out, row.m_format, int(Read<int32_t>(contents)));
    case Family::kUInt64:
        // The cast is needed because uint64_t is unsigned long on some platforms, while %llu takes
        // unsigned long long. The signed case below does the same for %lld.
        return ZRStringFormat(out, row.m_format, static_cast<unsigned long long>(Read<uint64_t>(contents)));
    case Family::kSInt64:
        return ZRStringFormat(out, row.m_format, static_cast<long long>(Read<int64_t>(contents)));
    case Family::kFloat:
        return ZRStringFormat(out, row.m_format, double(Read<float>(contents)));
    case Family::kDouble:
        return ZRStringFormat(out, row.m_format, Read<double>(contents));
    case Family::kPointer:
        return ZRStringFormat(out, row.m_format, Read<void*>(contents));
    }
    return false;
}

// Goes through a local because the creation call wants a ZRNumberRef pointer. The caller's out is
// assigned only after creation succeeds.
bool CreateNumber(double value, ZRValueRef* out)
{
    ZRNumberRef number;
    if (!ZRNumberCreateWithReal(value, &number))
        return false;
    *out = number;
    return true;
}

// Narrower signed values widen to int32_t on the way in, which keeps their sign: an int8_t of -1
// arrives as -1.
bool CreateInteger(int32_t value, ZRValueRef* out)
{
    ZRNumberRef number;
    if (!ZRNumberCreateWithInteger(value, &number))
        return false;
    *out = number;
    return true;
}

// Kept apart from CreateInteger so that values above 2147483647 arrive as themselves: 4294967295
// would turn into -1 as an int32_t.
bool CreateUnsigned(uint32_t value, ZRValueRef* out)
{
    ZRNumberRef number;
    if (!ZRNumberCreateWithUnsignedInteger(value, &number))
        return false;
    *out = number;
    return true;
}

// Turns the C value into a script value, as an integer where it fits in 32 bits and otherwise as a
// double. When a conversion fails, out is left unassigned.
bool Import(const Row& row, void* contents, ZRValueRef* out)
{
    switch (row.m_family) {
    // The shared boolean constants are retained, so the caller gets a reference of its own here
    // just as it does with a newly created number.
    case Family::kBool:
        *out = ZRValueRetain(Read<uint8_t>(contents) != 0 ? kZRTrue : kZRFalse);
        return true;
    case Family::kUInt8:
        return CreateUnsigned(Read<uint8_t>(contents), out);
    case Family::kSInt8:
        return CreateInteger(Read<int8_t>(contents), out);
    case Family::kUInt16:
        return CreateUnsigned(Read<uint16_t>(contents), out);
    case Family::kSInt16:
        return CreateInteger(Read<int16_t>(contents), out);
    case Family::kUInt32:
        return CreateUnsigned(Read<uint32_t>(contents), out);
    case Family::kSInt32:
        return CreateInteger(Read<int32_t>(contents), out);
    case Family::kUInt64: {
        uint64_t value = Read<uint64_t>(contents);
        // Three bands: up to 4294967295 becomes an unsigned integer number, up to 2^53 an exact
        // double, and anything larger is refused. For instance 9007199254740993 would silently
        // round to 9007199254740992 as a double.
        if (value <= UINT32_MAX)
            return CreateUnsigned(uint32_t(value), out);
        if (value <= uint64_t(kExactLimit))
            return CreateNumber(double(value), out);
        return ThrowConversionError(kZRForeignImportErrorTypeInfo, row, "numeric overflow");
    }
    case Family::kSInt64: {
        int64_t value = Read<int64_t>(contents);
        // Same bands with a sign: -2147483648 still becomes an integer number, -2147483649 becomes
        // a double, and magnitudes beyond 2^53 fail.
        if (value >= INT32_MIN && value <= INT32_MAX)
            return CreateInteger(int32_t(value), out);
        if (value >= -int64_t(kExactLimit) && value <= int64_t(kExactLimit))
            return CreateNumber(double(value), out);
        return ThrowConversionError(kZRForeignImportErrorTypeInfo, row, "numeric overflow");
    }
    case Family::kFloat:
        // Widening is exact but shows the float's own rounding, so a C float set to 0.1f imports
        // as about 0.100000001490116.
        return CreateNumber(Read<float>(contents), out);
    case Family::kDouble:
        return CreateNumber(Read<double>(contents), out);
    // Not reached through a descriptor, because CreateRow leaves importValue null for the pointer
    // row.
    case Family::kPointer:
        break;
    }
    return false;
}

// Writes x, already checked against the family's range, cut towards zero.
void WriteInteger(Family family, double x, void* contents)
{
    // The conversion is well defined because Export has already limited x to magnitudes up to
    // 2^53. Going through a signed 64-bit integer serves all families: -3.7 becomes -3, which the
    // sint8 case stores as the byte 0xFD.
    int64_t value = int64_t(std::trunc(x));
    switch (family) {
    case Family::kUInt8:
        Write(contents, uint8_t(value));
        break;
    case Family::kSInt8:
        Write(contents, int8_t(value));
        break;
    case Family::kUInt16:
        Write(contents, uint16_t(value));
        break;
    case Family::kSInt16:
        Write(contents, int16_t(value));
        break;
    case Family::kUInt32:
        Write(contents, uint32_t(value));
        break;
    case Family::kSInt32:
        Write(contents, int32_t(value));
        break;
    case Family::kUInt64:
        Write(contents, uint64_t(value));
        break;
    // Takes kSInt64, whose value already has the right width and is written without a cast.
    default:
        Write(contents, value);
        break;
    }
}

// Writes a script value into C storage. Each failure returns before both the write and the
// release, so the caller still holds its reference and the old contents after an error.
bool Export(const Row& row, ZRValueRef value, bool release, void* contents)
{
    if (row.m_family == Family::kBool) {
        Write(contents, uint8_t(value == kZRTrue ? 1 : 0));
    } else {
        // Has to come before the cast below, which would otherwise treat some other kind of value
        // as a number.
        if (ZRValueGetTypeCode(value) != kZRValueTypeCodeNumber)
            return ThrowConversionError(kZRForeignExportErrorTypeInfo, row, "type mismatch");
        double x = ZRNumberFetchAsReal(static_cast<ZRNumberRef>(value));
        // A double takes the number as it is, NaN and infinities included, so no range check
        // applies.
        if (row.m_family == Family::kDouble) {
            Write(contents, x);
        } else if (row.m_family == Family::kFloat) {
            // Beyond float's range a finite value becomes the infinity of its sign.
            bool beyond = std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max();
            // Converting a finite double outside float's range is undefined in C++, hence the
            // explicit choice: 1e39 stores positive infinity and -1e39 negative infinity. NaN and
            // actual infinities are not finite, so they take the plain conversion.
            Write(contents, beyond ? (x > 0 ? HUGE_VALF : -HUGE_VALF) : float(x));
        } else {
            // Tested first to give NaN its own reason. It fails every comparison, so the negated
            // check below would report it as an overflow.
            if (std::isnan(x))
                return ThrowConversionError(kZRForeignExportErrorTypeInfo, row, "not a number");
            // The fraction is cut off before the largest value is checked (127.9 stores 127), while
            // the smallest value bounds the number itself (-0.5 is below an unsigned range).
            Range range = IntegerRange(row.m_family);
            // For uint8, 255.9 passes because it cuts to 255, while 256 fails. For sint8, -128.5
            // fails since it lies below -128 before cutting. Infinities fail against the 2^53
            // limits.
            if (!(x >= -kExactLimit && x <= kExactLimit && x >= range.m_min && std::trunc(x) <= range.m_max))
                return ThrowConversionError(kZRForeignExportErrorTypeInfo, row, "numeric overflow");
            WriteInteger(row.m_family, x, contents);
        }
    }
    // Comes last because dropping the reference may end the value's life, and everything above
    // still reads it. Reaching this point means the export succeeded.
    if (release)
        ZRValueRelease(value);
    return true;
}

// Gives new pointer storage a known null, which PointerIsDefined then reports as undefined. The
// other rows set no initializer.
bool InitializePointer(void* contents)
{
    Write<void*>(contents, nullptr);
    return true;
}

// Only the pointer row has this test; for the numeric and bool rows every bit pattern is a value,
// and their descriptors leave the entry null.
bool PointerIsDefined(void* contents)
{
    return Read<void*>(contents) != nullptr;
}

// Plain C values own nothing, so there is nothing to give up, and every row shares this empty
// function.
void Finalize(void*) {}

// Serves as both move and copy, since a moved-from plain value needs no clearing. The size comes
// from the descriptor, so one function fits all rows, but source and target must not overlap.
bool CopyBytes(const ZRForeignTypeDescriptor* descriptor, void* source, void* target)
{
    std::memcpy(target, source, size_t(descriptor->size));
    return true;
}

// Widens in place: the byte is read before four bytes are written over it, so contents must have
// room for the promoted type and not just the original. Bools use this too, so a stored 1 becomes
// a 32-bit 1.
void PromoteUInt8(void* contents)
{
    Write(contents, uint32_t(Read<uint8_t>(contents)));
}

// Keeps the sign: the byte 0xFF is read as -1 and stored as 0xFFFFFFFF, where the unsigned version
// would store 255.
void PromoteSInt8(void* contents)
{
    Write(contents, int32_t(Read<int8_t>(contents)));
}

// Fills the upper half with zeros, so 65535 stays 65535. Two bytes are read and four written.
void PromoteUInt16(void* contents)
{
    Write(contents, uint32_t(Read<uint16_t>(contents)));
}

// Extends the sign, so 0xFFFE, which is -2, becomes 0xFFFFFFFE.
void PromoteSInt16(void* contents)
{
    Write(contents, int32_t(Read<int16_t>(contents)));
}

// Reads four bytes and writes eight, so this promotion needs the most room in the buffer. The
// value itself does not change.
void PromoteFloat(void* contents)
{
    Write(contents, double(Read<float>(contents)));
}

// Returns the function that widens a family in place. Its result must produce the type named by
// the row's m_promoted: uint32 for bool, uint8 and uint16, sint32 for the signed pair, double for
// float.
constexpr void (*PromoteOf(Family family))(void*)
{
    switch (family) {
    case Family::kBool:
    case Family::kUInt8:
        return PromoteUInt8;
    case Family::kSInt8:
        return PromoteSInt8;
    case Family::kUInt16:
        return PromoteUInt16;
    case Family::kSInt16:
        return PromoteSInt16;
    case Family::kFloat:
        return PromoteFloat;
    default:
        return nullptr;
    }
}

// The operations that need their row.
template <size_t I>
struct RowOps {
    // The leading :: reaches the shared function; inside this struct the bare name would find the
    // member itself. The return value says that the comparison was carried out, and the answer
    // goes to out.
    static bool Equal(const ZRForeignTypeDescriptor*, void* contents, void* other, bool* out)
    {
        *out = ::Equal(kRows[I], contents, other);
        return true;
    }
    // Follows the same split as Equal: the hash goes to out, and the returned true means no
    // failure.
    static bool Hash(const ZRForeignTypeDescriptor*, void* contents, uint32_t* out)
    {
        *out = ::Hash(kRows[I], contents);
        return true;
    }
    // The unnamed bool is ignored because importing just reads the C value and takes nothing over
    // from it.
    static bool Import(const ZRForeignTypeDescriptor*, void* contents, bool, ZRValueRef* out)
    {
        return ::Import(kRows[I], contents, out);
    }
    // Passes release through unchanged; the shared Export acts on it after a successful write.
    static bool Export(const ZRForeignTypeDescriptor*, ZRValueRef value, bool release, void* contents)
    {
        return ::Export(kRows[I], value, release, contents);
    }
    // Hands over the row for its format string; a failure to build the string is returned as it
    // comes.
    static bool Describe(const ZRForeignTypeDescriptor*, void* contents, ZRStringRef* out)
    {
        return ::Describe(kRows[I], contents, out);
    }
};

template <size_t I>
bool CreateRow()
{
    const Row& row = kRows[I];
    // The pointer row is the exception throughout: it has no bridge type, import or export, but it
    // does have an initializer and a test for being defined.
    bool pointer = row.m_family == Family::kPointer;
    // Names the script type that values convert to and from: boolean for the bool family, number
    // for the other non-pointer families, and the null type where there is no conversion.
    ZRTypeInfoRef bridge = pointer ? kZRNullTypeInfo : row.m_family == Family::kBool ? kZRBooleanTypeInfo
                                                                                      : kZRNumberTypeInfo;
    // The descriptor is a local, but its layout points into the static table and so outlives this
    // call. The promoted type is read from its slot right here, so that row must have been created
    // already.
    ZRForeignTypeDescriptor descriptor = {
        .size = row.m_size,
        .baseType = kZRNullTypeInfo,
        .bridgeType = bridge,
        .layout = &row.m_code,
        .layoutCount = 1,
        .initialize = pointer ? InitializePointer : nullptr,
        .finalize = Finalize,
        .defined = pointer ? PointerIsDefined : nullptr,
        .move = CopyBytes,
        .copy = CopyBytes,
        .equal = RowOps<I>::Equal,
        .hash = RowOps<I>::Hash,
        .importValue = pointer ? nullptr : RowOps<I>::Import,
        .exportValue = pointer ? nullptr : RowOps<I>::Export,
        .describe = RowOps<I>::Describe,
        .promotedType = row.m_promoted != nullptr ? *row.m_promoted : kZRNullTypeInfo,
        .promote = row.m_promoted != nullptr ? PromoteOf(row.m_family) : nullptr,
    };
    // The name may come back null, in which case the row fails without trying to create the type.
    ZRNameRef name = ZRNAME(row.m_name);
    return name != nullptr && ZRNamedForeignTypeInfoCreate(name, &descriptor, row.m_slot);
}

// The fold over && runs left to right and stops at the first failure. That order is what makes the
// promoted types available to the rows after them.
template <size_t... I>
bool CreateRows(std::index_sequence<I...>)
{
    return (CreateRow<I>() && ...);
}

}  // namespace

// This and the accessors below return the slot's current value without retaining it. They give
// null before the type has been created and after it has been released.
ZRTypeInfoRef ZRForeignUInt32TypeInfo() { return kZRUInt32TypeInfo; }
ZRTypeInfoRef ZRForeignSInt32TypeInfo() { return kZRSInt32TypeInfo; }
ZRTypeInfoRef ZRForeignDoubleTypeInfo() { return kZRDoubleTypeInfo; }
ZRTypeInfoRef ZRForeignBoolTypeInfo() { return kZRBoolTypeInfo; }
ZRTypeInfoRef ZRForeignFloatTypeInfo() { return kZRFloatTypeInfo; }
ZRTypeInfoRef ZRForeignUInt8TypeInfo() { return kZRUInt8TypeInfo; }
ZRTypeInfoRef ZRForeignSInt8TypeInfo() { return kZRSInt8TypeInfo; }
ZRTypeInfoRef ZRForeignUInt16TypeInfo() { return kZRUInt16TypeInfo; }
ZRTypeInfoRef ZRForeignSInt16TypeInfo() { return kZRSInt16TypeInfo; }
ZRTypeInfoRef ZRForeignUInt64TypeInfo() { return kZRUInt64TypeInfo; }
ZRTypeInfoRef ZRForeignSInt64TypeInfo() { return kZRSInt64TypeInfo; }
ZRTypeInfoRef ZRForeignUIntSizeTypeInfo() { return kZRUIntSizeTypeInfo; }
ZRTypeInfoRef ZRForeignSIntSizeTypeInfo() { return kZRSIntSizeTypeInfo; }
ZRTypeInfoRef ZRForeignUIntPtrTypeInfo() { return kZRUIntPtrTypeInfo; }
ZRTypeInfoRef ZRForeignSIntPtrTypeInfo() { return kZRSIntPtrTypeInfo; }
ZRTypeInfoRef ZRForeignPointerTypeInfo() { return kZRPointerTypeInfo; }
ZRTypeInfoRef ZRForeignNaturalUIntTypeInfo() { return kZRNaturalUIntTypeInfo; }
ZRTypeInfoRef ZRForeignNaturalSIntTypeInfo() { return kZRNaturalSIntTypeInfo; }
ZRTypeInfoRef ZRForeignNaturalFloatTypeInfo() { return kZRNaturalFloatTypeInfo; }
ZRTypeInfoRef ZRForeignCBoolTypeInfo() { return kZRCBoolTypeInfo; }
ZRTypeInfoRef ZRForeignCUCharTypeInfo() { return kZRCUCharTypeInfo; }
ZRTypeInfoRef ZRForeignCSCharTypeInfo() { return kZRCSCharTypeInfo; }
ZRTypeInfoRef ZRForeignCCharTypeInfo() { return kZRCCharTypeInfo; }
ZRTypeInfoRef ZRForeignCUShortTypeInfo() { return kZRCUShortTypeInfo; }
ZRTypeInfoRef ZRForeignCSShortTypeInfo() { return kZRCSShortTypeInfo; }
ZRTypeInfoRef ZRForeignCUIntTypeInfo() { return kZRCUIntTypeInfo; }
ZRTypeInfoRef ZRForeignCSIntTypeInfo() { return kZRCSIntTypeInfo; }
ZRTypeInfoRef ZRForeignCULongTypeInfo() { return kZRCULongTypeInfo; }
ZRTypeInfoRef ZRForeignCSLongTypeInfo() { return kZRCSLongTypeInfo; }
ZRTypeInfoRef ZRForeignCULongLongTypeInfo() { return kZRCULongLongTypeInfo; }
ZRTypeInfoRef ZRForeignCSLongLongTypeInfo() { return kZRCSLongLongTypeInfo; }
ZRTypeInfoRef ZRForeignUIntTypeInfo() { return kZRUIntTypeInfo; }
ZRTypeInfoRef ZRForeignSIntTypeInfo() { return kZRSIntTypeInfo; }

// Must succeed before the types are used. A failure undoes nothing: rows created earlier keep
// their slots filled, and later ones stay null.
bool ZRForeignCreateBuiltinTypes()
{
    return CreateRows(std::make_index_sequence<kRowCount>());
}

// Each slot is set to null before its reference is dropped, so an accessor cannot return a type
// object that has just been released.
void ZRForeignReleaseBuiltinTypes()
{
    for (const Row& row : kRows)
        ZRValueRelease(std::exchange(*row.m_slot, nullptr));
}

// Maps a one-byte layout code to the type for that layout. Rows sharing a layout come back as the
// fixed-width type, so the code used by uintsize gives uint64.
ZRTypeInfoRef ZRForeignBuiltinTypeOfCode(uint8_t code)
{
    // Indexed by layout code, so the order of entries has to follow the codes. It holds slot
    // addresses, which lets the table be fixed while the types behind it come and go.
    static ZRTypeInfoRef* const kByCode[] = {
        nullptr,           &kZRBoolTypeInfo,   &kZRUInt8TypeInfo,  &kZRSInt8TypeInfo, &kZRUInt16TypeInfo,
        &kZRSInt16TypeInfo, &kZRUInt32TypeInfo, &kZRSInt32TypeInfo, &kZRUInt64TypeInfo, &kZRSInt64TypeInfo,
        &kZRFloatTypeInfo, &kZRDoubleTypeInfo, &kZRPointerTypeInfo,
    };
    // Code 0 and codes past the end give null: with 13 entries, 12 is the pointer type and 13 is
    // out of range.
    return code > 0 && code < std::size(kByCode) ? *kByCode[code] : nullptr;
}
