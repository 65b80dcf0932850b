// A locale's calendar names and pictures through ICU's date formats.
#include "foundation/date_symbols.h"

#include <unicode/udat.h>

#include "foundation/string.h"
#include "foundation/value.h"
#include "locale_private.h"

namespace {

// Room in UTF-16 units for one name or picture; a longer one comes out as an empty string.
constexpr int32_t kCapacity = 256;

// The caller closes the format. The zone is fixed because names and pictures do not depend on it,
// and -1 tells ICU that its name ends with NUL.
UDateFormat* Open(const char* name, UDateFormatStyle time, UDateFormatStyle date)
{
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format = udat_open(time, date, name, u"UTC", -1, nullptr, 0, &status);
    if (U_FAILURE(status)) {
        udat_close(format);
        return nullptr;
    }
    return format;
}

bool Picture(UDateFormat* format, ZRStringRef* out)
{
    UChar buffer[kCapacity];
    UErrorCode status = U_ZERO_ERROR;
    // With false, ICU gives the pattern in its standard letters, not in the locale's own.
    const int32_t length = udat_toPattern(format, false, buffer, kCapacity, &status);
    // Text that does not fit sets a failure. Exactly 256 units leave no room for a NUL but still
    // pass, as the length goes along with them.
    if (U_FAILURE(status) || length > kCapacity)
        return ZRStringCreateWithChars(nullptr, 0, out);
    return ZRStringCreateWithChars(reinterpret_cast<const char16_t*>(buffer), uint32_t(length), out);
}

bool Symbol(UDateFormat* format, UDateFormatSymbolType type, int32_t index, ZRStringRef* out)
{
    UChar buffer[kCapacity];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_getSymbols(format, type, index, buffer, kCapacity, &status);
    if (U_FAILURE(status) || length > kCapacity)
        return ZRStringCreateWithChars(nullptr, 0, out);
    return ZRStringCreateWithChars(reinterpret_cast<const char16_t*>(buffer), uint32_t(length), out);
}

// Slots are set to null so that the caller is not left with released strings; those from count on
// are untouched.
void ReleaseAll(ZRStringRef* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        ZRValueRelease(out[i]);
        out[i] = nullptr;
    }
}

}  // namespace

// Fills 45 slots in a fixed order: weekdays from 0, short weekdays from 7, months from 14, short
// months from 26, the five pictures from 38, and the two day halves from 43. The caller provides
// the room and releases the strings.
bool ZRLocaleCopyDateSymbols(ZRLocaleRef locale, ZRStringRef* out)
{
    // The engine's dates are Gregorian: a locale whose own calendar is another (Persian, Islamic,
    // Japanese eras) must still give the Gregorian month names and pictures.
    icu::Locale gregorian(ZRLocaleGetICULocale(locale));
    UErrorCode keywordStatus = U_ZERO_ERROR;
    gregorian.setKeywordValue("calendar", "gregorian", keywordStatus);
    // Read after the keyword is set, and valid only while gregorian lives unchanged.
    const char* name = gregorian.getName();
    UDateFormat* shortDate = Open(name, UDAT_NONE, UDAT_SHORT);
    UDateFormat* mediumDate = Open(name, UDAT_NONE, UDAT_MEDIUM);
    UDateFormat* fullDate = Open(name, UDAT_NONE, UDAT_FULL);
    UDateFormat* shortTime = Open(name, UDAT_SHORT, UDAT_NONE);
    UDateFormat* mediumTime = Open(name, UDAT_MEDIUM, UDAT_NONE);
    // If one format is missing, every step below is skipped and count stays 0.
    bool made = shortDate != nullptr && mediumDate != nullptr && fullDate != nullptr && shortTime != nullptr &&
                mediumTime != nullptr;
    uint32_t count = 0;
    // Count moves on only after a success, so it is both the next free slot and the number of
    // strings to release.
    const auto add = [&](bool ok) {
        if (ok)
            ++count;
        else
            made = false;
    };
    // ICU counts weekdays from 1 (Sunday) and months from 0.
    for (int32_t i = 1; made && i <= 7; ++i)
        add(Symbol(fullDate, UDAT_WEEKDAYS, i, &out[count]));
    for (int32_t i = 1; made && i <= 7; ++i)
        add(Symbol(fullDate, UDAT_SHORT_WEEKDAYS, i, &out[count]));
    for (int32_t i = 0; made && i < 12; ++i)
        add(Symbol(fullDate, UDAT_MONTHS, i, &out[count]));
    for (int32_t i = 0; made && i < 12; ++i)
        add(Symbol(fullDate, UDAT_SHORT_MONTHS, i, &out[count]));
    if (made)
        add(Picture(shortDate, &out[count]));
    if (made)
        add(Picture(mediumDate, &out[count]));
    if (made)
        add(Picture(fullDate, &out[count]));
    if (made)
        add(Picture(shortTime, &out[count]));
    if (made)
        add(Picture(mediumTime, &out[count]));
    for (int32_t i = 0; made && i < 2; ++i)
        add(Symbol(fullDate, UDAT_AM_PMS, i, &out[count]));
    // Runs after a failure too; udat_close accepts the null formats among them.
    for (UDateFormat* format : {shortDate, mediumDate, fullDate, shortTime, mediumTime})
        udat_close(format);
    if (!made)
        ReleaseAll(out, count);
    return made;
}
