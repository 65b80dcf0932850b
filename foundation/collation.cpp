// Collation through ICU collators set up from the foundation's option bits. A collator handle is
// the ICU collator itself behind an opaque type, so making one costs no allocation of ours.
#include <unicode/ucol.h>

#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/memory.h"
#include "locale_private.h"
#include "unicode_private.h"

namespace {

// Only a cast, so it holds just for handles made by ZRLocaleCreateCollator; null stays null.
UCollator* IcuCollator(ZRCollatorRef collator)
{
    return reinterpret_cast<UCollator*>(collator);
}

// The units to hand ICU: it reads a null text as terminated by NUL whatever its count says.
const char16_t* Units(const char16_t* units)
{
    // Static, because the pointer outlives the call. It holds a single unit, so a null text must
    // come with a count of 0.
    static const char16_t kNone[1] = {0};
    return units != nullptr ? units : kNone;
}

// The ICU strength for the options' low four bits, or UCOL_DEFAULT to leave the collator's own.
UCollationStrength StrengthOf(uint32_t options)
{
    switch (options & kZRUnicodeCollateStrengthMask) {
    case kZRUnicodeCollatePrimary:
        return UCOL_PRIMARY;
    case kZRUnicodeCollateSecondary:
        return UCOL_SECONDARY;
    case kZRUnicodeCollateTertiary:
        return UCOL_TERTIARY;
    case kZRUnicodeCollateQuaternary:
        return UCOL_QUATERNARY;
    case kZRUnicodeCollateIdentical:
        return UCOL_IDENTICAL;
    default:
        return UCOL_DEFAULT;
    }
}

}  // namespace

// On success the caller owns the collator and ends it with ZRCollatorDestroy. On failure an error
// is thrown and out is left unwritten.
bool ZRLocaleCreateCollator(ZRLocaleRef locale, uint32_t options, ZRCollatorRef* out)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(ZRLocaleGetICULocale(locale).getName(), &status);
    if (U_FAILURE(status)) {
        // ICU calls return at once when handed a status that already holds a failure, so it is
        // cleared before the second open.
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
        if (U_FAILURE(status))
            return ZRUnicodeThrowICUError(status);
    }
    UCollationStrength strength = StrengthOf(options);
    if (strength != UCOL_DEFAULT)
        ucol_setStrength(collator, strength);
    // The three settings share one status: after a failure the later ones do nothing, and the
    // single check below still sees it.
    if (options & kZRUnicodeCollateNormalise)
        ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    if (options & kZRUnicodeCollateNumeric)
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    // Shifted punctuation and spaces count only from the fourth level on, so "co-op" equals "coop"
    // at tertiary strength.
    if (options & kZRUnicodeCollateIgnorePunctuation)
        ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        return ZRUnicodeThrowICUError(status);
    }
    *out = reinterpret_cast<ZRCollatorRef>(collator);
    return true;
}

void ZRCollatorDestroy(ZRCollatorRef collator)
{
    if (collator != nullptr)
        ucol_close(IcuCollator(collator));
}

// Opens and closes a collator for a single comparison; for many, create one and call
// ZRCollatorCompareChars. A failure to open gives 0, the same as equal, with the error cleared.
int32_t ZRLocaleCompareStrings(ZRLocaleRef locale, uint32_t options, const char16_t* a, uint32_t countA,
                               const char16_t* b, uint32_t countB)
{
    ZRCollatorRef collator;
    if (!ZRLocaleCreateCollator(locale, options, &collator)) {
        ZRErrorReset();
        return 0;
    }
    int32_t result = ZRCollatorCompareChars(collator, a, countA, b, countB);
    ZRCollatorDestroy(collator);
    return result;
}

int32_t ZRCollatorCompareChars(ZRCollatorRef collator, const char16_t* a, uint32_t countA, const char16_t* b,
                               uint32_t countB)
{
    // ICU takes signed counts and reads -1 as NUL-terminated, which 4294967295 would become.
    // Counts this large give 0, the same as equal.
    if (countA > uint32_t(INT32_MAX) || countB > uint32_t(INT32_MAX))
        return 0;
    return ucol_strcoll(IcuCollator(collator), Units(a), int32_t(countA), Units(b), int32_t(countB));
}

// Asks ICU for the size first, then fills a buffer of that size, which the caller owns. Keys from
// one collator compare byte by byte as their texts would.
bool ZRCollatorCreateSortKey(ZRCollatorRef collator, const char16_t* units, uint32_t count, uint8_t** out,
                             uint32_t* outLength)
{
    if (!ZRUnicodeCheckICULength(count))
        return false;
    units = Units(units);
    int32_t length = ucol_getSortKey(IcuCollator(collator), units, int32_t(count), nullptr, 0);
    // Even an empty text has a key, since the size includes a closing zero byte; 0 means that ICU
    // failed.
    if (length <= 0)
        return ZRUnicodeThrowICUError(U_INTERNAL_PROGRAM_ERROR);
    void* key;
    if (!ZRMemoryAllocate(size_t(length), &key))
        return false;
    ucol_getSortKey(IcuCollator(collator), units, int32_t(count), static_cast<uint8_t*>(key), length);
    *out = static_cast<uint8_t*>(key);
    *outLength = uint32_t(length);
    return true;
}

// Matches the whole value, not single bits, so a combination of options not listed here takes the
// default.
uint32_t ZRUnicodeCollateOptionsFromStringOptions(ZRStringOptions options)
{
    switch (options) {
    case kZRStringOptionExact:
        return kZRUnicodeCollateIdentical;
    case kZRStringOptionNormalized:
        return kZRUnicodeCollateIdentical | kZRUnicodeCollateNormalise;
    case kZRStringOptionCaseless:
        return kZRUnicodeCollateTertiary;
    default:
        return kZRUnicodeCollateSecondary | kZRUnicodeCollateNormalise;
    }
}
