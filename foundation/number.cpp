// Number records, their comparison and conversions, their value operations, and booleans. A number record holds one payload word: flags bit 0 says whether it is a double or a
// signed 32-bit integer, and it never changes after creation.
#include "foundation/number.h"

#include <cmath>
#include <utility>

#include "foundation/hash.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "foundation_private.h"
#include "value_private.h"

// Holds each number as an integer or a double and lets a caller read either form as the other,
// rounding and saturating where they differ. The creators choose the form and set the flag; the
// readers test that flag before they touch the union. Equality in the value system goes through
// ZRNumberCompareTo, so an integer and a real of the same size count as equal. ZRNumberInitialize
// has to register the kind's operations and fill these three shared constants before other code
// uses them, and ZRNumberFinalize gives them up again.
ZRNumberRef kZRZero = nullptr;
ZRNumberRef kZROne = nullptr;
ZRNumberRef kZRMinusOne = nullptr;

namespace {

// Only ZRNumberCreateWithReal sets this bit. The integer creator leaves the flags alone and so
// relies on a new record having the bit clear.
constexpr uint32_t kRealFlag = 1u << 0;

struct NumberRecord : __ZRNumber {
    union {
        int32_t m_integer;
        double m_real;
    };
};

const NumberRecord* RecordOf(ZRValueRef value)
{
    return static_cast<const NumberRecord*>(static_cast<ZRNumberRef>(value));
}

bool IsReal(const NumberRecord* number)
{
    return (number->m_flags & kRealFlag) != 0;
}

bool Allocate(NumberRecord** out)
{
    return ZRValueAllocate(kZRValueTypeCodeNumber, out);
}

bool NumberIsEqual(ZRValueRef value, ZRValueRef other)
{
    return ZRNumberCompareTo(static_cast<ZRNumberRef>(value), static_cast<ZRNumberRef>(other)) == 0;
}

uint32_t HashNumber(ZRValueRef value)
{
    const NumberRecord* number = RecordOf(value);
    return IsReal(number) ? ZRHashDouble(number->m_real) : ZRHashInteger(number->m_integer);
}

bool DescribeNumber(ZRValueRef value, ZRStringRef* out)
{
    const NumberRecord* number = RecordOf(value);
    return IsReal(number) ? ZRStringFormat(out, "%lf", number->m_real) : ZRStringFormat(out, "%d", number->m_integer);
}

constexpr ZRValueKindOps kNumberOps = {
    .destroy = nullptr,
    .copy = nullptr,
    .isEqual = NumberIsEqual,
    .hash = HashNumber,
    .copyDescription = DescribeNumber,
};

}  // namespace

bool ZRNumberCreateWithInteger(int32_t value, ZRNumberRef* out)
{
    NumberRecord* number;
    if (!Allocate(&number))
        return false;
    number->m_integer = value;
    *out = number;
    return true;
}

bool ZRNumberCreateWithUnsignedInteger(uint32_t value, ZRNumberRef* out)
{
    // 2147483647 still fits and stays an integer; 2147483648 becomes a real, with no loss, since a
    // double holds every 32-bit value exactly.
    if (value <= uint32_t(INT32_MAX))
        return ZRNumberCreateWithInteger(int32_t(value), out);
    return ZRNumberCreateWithReal(double(value), out);
}

bool ZRNumberCreateWithReal(double value, ZRNumberRef* out)
{
    NumberRecord* number;
    if (!Allocate(&number))
        return false;
    number->m_flags |= kRealFlag;
    number->m_real = value;
    *out = number;
    return true;
}

int32_t ZRNumberCompareTo(ZRNumberRef number, ZRNumberRef other)
{
    const NumberRecord *a = RecordOf(number), *b = RecordOf(other);
    // Two integers compare directly. A mixed pair is compared as doubles, which is exact for any
    // 32-bit integer: 2 against 2.5 gives -1.
    if (!IsReal(a) && !IsReal(b))
        return a->m_integer < b->m_integer ? -1 : a->m_integer > b->m_integer ? 1 : 0;
    double x = ZRNumberFetchAsReal(number), y = ZRNumberFetchAsReal(other);
    return y > x ? -1 : x > y ? 1 : 0;
}

bool ZRNumberIsInteger(ZRNumberRef number)
{
    return !IsReal(RecordOf(number));
}

bool ZRNumberIsReal(ZRNumberRef number)
{
    return IsReal(RecordOf(number));
}

int32_t ZRNumberFetchAsInteger(ZRNumberRef number)
{
    const NumberRecord* record = RecordOf(number);
    if (!IsReal(record))
        return record->m_integer;
    // Adding a half to the double just below it rounds up to 1 by itself.
    if (std::fabs(record->m_real) < 0.5)
        return 0;
    // Halves round away from zero: 2.5 becomes 3.0 and stays 3, while -2.5 becomes -3.0 and stays
    // -3.
    double rounded = std::trunc(record->m_real < 0 ? record->m_real - 0.5 : record->m_real + 0.5);
    // The range test comes before the conversion, which is undefined outside it (and for NaN).
    if (!(rounded >= double(INT32_MIN) && rounded <= double(INT32_MAX)))
        return INT32_MIN;
    return int32_t(rounded);
}

uint32_t ZRNumberFetchAsUnsignedInteger(ZRNumberRef number)
{
    const NumberRecord* record = RecordOf(number);
    if (!IsReal(record))
        return record->m_integer < 0 ? 0 : uint32_t(record->m_integer);
    // Written as a negated test so that NaN, which fails every comparison, gives 0 along with
    // negatives and small fractions. 0.5 itself passes and rounds to 1.
    if (!(record->m_real >= 0.5))
        return 0;
    // Large values saturate rather than wrap to their low 32 bits.
    double rounded = std::trunc(record->m_real + 0.5);
    return rounded >= 4294967295.0 ? UINT32_MAX : uint32_t(rounded);
}

double ZRNumberFetchAsReal(ZRNumberRef number)
{
    const NumberRecord* record = RecordOf(number);
    return IsReal(record) ? record->m_real : double(record->m_integer);
}

bool ZRNumberStrictFetchAsIndex(ZRNumberRef number, uint32_t* outIndex)
{
    // A negative integer is accepted and keeps its bit pattern, so -1 comes out as 4294967295.
    const NumberRecord* record = RecordOf(number);
    if (!IsReal(record)) {
        *outIndex = uint32_t(record->m_integer);
        return true;
    }
    double x = record->m_real;
    // Nothing is rounded here: 2.0 passes, 2.5 fails, and so do NaN and 3000000000.0. The value
    // then goes through int32_t, so -1.0 gives the same index as the integer -1.
    if (!(x >= double(INT32_MIN) && x <= double(INT32_MAX)) || x != std::trunc(x))
        return false;
    *outIndex = uint32_t(int32_t(x));
    return true;
}

// The caller gets its own reference to one of two shared objects, so comparing a boolean's address
// with kZRTrue is enough to read it.
bool ZRBooleanCreateWithBool(bool value, ZRBooleanRef* out)
{
    *out = ZRRetain(value ? kZRTrue : kZRFalse);
    return true;
}

bool ZRNumberInitialize()
{
    ZRValueRegisterKind(kZRValueTypeCodeNumber, &kNumberOps);
    return ZRNumberCreateWithInteger(0, &kZRZero) && ZRNumberCreateWithInteger(1, &kZROne) &&
           ZRNumberCreateWithInteger(-1, &kZRMinusOne);
}

void ZRNumberFinalize()
{
    // The global is cleared before its reference is dropped, so it never points at a released
    // number.
    ZRValueRelease(std::exchange(kZRZero, nullptr));
    ZRValueRelease(std::exchange(kZROne, nullptr));
    ZRValueRelease(std::exchange(kZRMinusOne, nullptr));
}
