// Dates and times: the format language's writer, record arithmetic, calendar conversions through
// the C library under TZ, and the clock functions' arithmetic. The zone is read from TZ once;
// local-to-universal conversion is worked out from localtime_r offsets rather than mktime, which
// re-reads the zone on every call.
#include "library/date_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>

#include "system/system.h"

namespace {

// Converts between moments, counted in seconds since 1970, and records of calendar fields, and
// writes records out through format strings. Universal fields are computed by day-count
// arithmetic; local ones come from localtime_r, whose zone offsets also serve the way back. The
// functions that write the date or time of a moment turn it into a local record, pick a table and
// a format, and run the formatter. The C library's zone data is shared by the whole process and is
// read before the first conversion that needs it. Functions that report success leave their output
// unchanged on failure.
constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1-12).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last, where it shifts no later month.
    year -= month <= 2;
    // Rounds down for negative years too, so that yearOfEra stays within 0 to 399: year -1 gives
    // era -1 and yearOfEra 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // The fraction gives the days before each month counted from March: 0 for March, 155 / 5 = 31
    // for April, 308 / 5 = 61 for May.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 1 March of year 0 and 1970-01-01.
    // For 2000-03-01 the era is 5 and dayOfEra 0, which gives 730485 - 719468 = 11017.
    return era * 146097 + dayOfEra - 719468;
}

// The date of a day count from 1970-01-01.
void CivilFromDays(int64_t days, int64_t* year, int64_t* month, int64_t* day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // The leap days are taken out before dividing by 365. dayOfEra 1460 is a 29 February: (1460 -
    // 1) / 365 = 3 keeps it in the fourth year, where 1460 / 365 = 4 would move it to the fifth.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shifted = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    *month = shifted < 10 ? shifted + 3 : shifted - 9;
    *year = yearOfEra + era * 400 + (*month <= 2);
}

// A record's fields read as universal time, in seconds since 1970 (fields in their ranges).
int64_t FieldSeconds(const ZRDateTimeRecord& record)
{
    // zone is not applied, so a caller with local fields has to account for the offset itself.
    return DaysFromCivil(record.year, record.month, record.day) * kSecondsPerDay + int64_t(record.hour) * 3600 +
           int64_t(record.minute) * 60 + record.second;
}

void UniversalFields(int64_t seconds, ZRDateTimeRecord* out)
{
    int64_t days = seconds / kSecondsPerDay;
    int64_t rest = seconds % kSecondsPerDay;
    // Division truncates towards zero, so a moment before 1970 needs a day borrowed: -1 becomes
    // day -1 with 86399 seconds, 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    int64_t year, month, day;
    CivilFromDays(days, &year, &month, &day);
    *out = {int32_t(year), int32_t(month), int32_t(day), int32_t(rest / 3600), int32_t(rest / 60 % 60),
            int32_t(rest % 60), 0};
}

bool InRange(int64_t seconds)
{
    return seconds >= 0 && seconds <= int64_t(kZRDateTimeLastSecond);
}

void ReadZoneOnce()
{
    static std::once_flag zoneRead;
    // localtime_r is not required to read TZ itself, so the zone is set up here; call_once makes a
    // second thread wait until that is done.
    std::call_once(zoneRead, [] { tzset(); });
}

// The local fields of a moment in range.
bool LocalFields(int64_t seconds, ZRDateTimeRecord* out)
{
    ReadZoneOnce();
    const time_t whole = time_t(seconds);
    struct tm fields {};
    if (localtime_r(&whole, &fields) == nullptr)
        return false;
    *out = {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
            fields.tm_min,         fields.tm_sec,     int32_t(fields.tm_gmtoff / 60)};
    return true;
}

// Seconds east of universal time at a moment.
bool OffsetAt(int64_t seconds, int64_t* out)
{
    ReadZoneOnce();
    const time_t whole = time_t(seconds);
    struct tm fields {};
    if (localtime_r(&whole, &fields) == nullptr)
        return false;
    *out = fields.tm_gmtoff;
    return true;
}

// A number in decimal, padded with zeros to width digits.
void AppendNumber(std::string& out, int width, int32_t value)
{
    char buffer[16];
    char* end = buffer + sizeof buffer;
    char* at = end;
    // Negating in unsigned arithmetic also works for the smallest 32-bit value, whose positive
    // counterpart does not fit an int32_t.
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // The sign comes on top of the width: -5 at width 2 gives "-05". The buffer holds 16
    // characters, so width must not exceed 15.
    while (end - at < width)
        *--at = '0';
    if (value < 0)
        *--at = '-';
    out.append(at, size_t(end - at));
}

// The table of a date function's form and the form without its table offset: from 2000 the
// system table, from 1000 English, otherwise the context's choice. "system" or "english" alone
// (2000, 1000) names its table as much as with another adjective.
const ZRDateTimeLocale& TableOfFunctionForm(int32_t form, bool useSystemDate, int32_t* base)
{
    if (form >= kZRDateFormSystem) {
        *base = form - kZRDateFormSystem;
        return ZRDateTimeGetSystemLocale();
    }
    if (form >= kZRDateFormEnglish) {
        *base = form - kZRDateFormEnglish;
        return ZRenglishdatelocale;
    }
    *base = form;
    return useSystemDate ? ZRDateTimeGetSystemLocale() : ZRenglishdatelocale;
}

std::string JoinLines(const ZRDateTimeLocale& table, uint8_t first, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out.push_back('\n');
        out.append(table[size_t(first + i)]);
    }
    return out;
}

std::string NumberLines(int count)
{
    std::string out;
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            out.push_back('\n');
        out.append(std::to_string(i));
    }
    return out;
}

}  // namespace

bool ZRDateTimeIsLeapYear(int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Gives 1 for Sunday to 7 for Saturday. January and February count as months 13 and 14 of the year
// before: 2000-01-01 is day 1, month 13, year 1999, the sum is 2519, 2519 % 7 = 6 and the result
// 7, a Saturday. The double remainder keeps negative years within 1 to 7 too, so the result can
// index the name lists.
int32_t ZRDateTimeRecordWeekday(const ZRDateTimeRecord& record)
{
    int64_t month = record.month;
    int64_t year = record.year;
    if (month < 3) {
        month += 12;
        year -= 1;
    }
    const int64_t day = record.day;
    const int64_t sum = day + year + (6 * month + 6) / 10 + year / 400 + 2 * month + year / 4 - year / 100 + 1;
    return int32_t(((sum % 7) + 7) % 7) + 1;
}

std::string ZRDateTimeFormatWith(const ZRDateTimeLocale& locale, std::string_view format,
                                 const ZRDateTimeRecord& record)
{
    std::string out;
    ZRDateTimeAppendFormatted(out, locale, format, record);
    return out;
}

void ZRDateTimeAppendFormatted(std::string& out, const ZRDateTimeLocale& locale, std::string_view format,
                               const ZRDateTimeRecord& record)
{
    out.reserve(out.size() + format.size() + 24);
    size_t i = 0;
    if (!format.empty() && (format[0] == '!' || format[0] == '^'))
        i = 1;
    const int32_t weekday = ZRDateTimeRecordWeekday(record);
    const auto name = [&](uint8_t first, int32_t index) {
        out.append(locale[size_t(first + index)]);
    };
    while (i < format.size()) {
        const char c = format[i++];
        if (c != '%' || i == format.size()) {
            out.push_back(c);
            continue;
        }
        bool trim = false;
        if (format[i] == '#') {
            trim = true;
            if (++i == format.size())
                break;
        }
        const char letter = format[i++];
        const int two = trim ? 1 : 2;
        switch (letter) {
        case 'a':
            name(kZRDateTimeAbbreviatedWeekdays, weekday - 1);
            break;
        case 'A':
            name(kZRDateTimeWeekdays, weekday - 1);
            break;
        case 'b':
            // The record is not validated here, and a month outside 1 to 12 would index some other
            // entry of the table.
            if (record.month >= 1 && record.month <= 12)
                name(kZRDateTimeAbbreviatedMonths, record.month - 1);
            break;
        case 'B':
            if (record.month >= 1 && record.month <= 12)
                name(kZRDateTimeMonths, record.month - 1);
            break;
        case 'd':
            AppendNumber(out, two, record.day);
            break;
        case 'm':
            AppendNumber(out, two, record.month);
            break;
        case 'y':
            AppendNumber(out, two, record.year % 100);
            break;
        case 'Y':
            AppendNumber(out, trim ? 1 : 4, record.year);
            break;
        case 'H':
            AppendNumber(out, two, record.hour);
            break;
        case 'I':
            AppendNumber(out, two, record.hour % 12 == 0 ? 12 : record.hour % 12);
            break;
        case 'J':
            AppendNumber(out, two, record.hour % 12);
            break;
        case 'M':
            AppendNumber(out, two, record.minute);
            break;
        case 'S':
            AppendNumber(out, two, record.second);
            break;
        case 'p':
            out.append(locale[record.hour < 12 ? kZRDateTimeBeforeNoon : kZRDateTimeAfterNoon]);
            break;
        case 'w':
            AppendNumber(out, 1, weekday);
            break;
        case 'z': {
            // Reverses the reader's arithmetic: 90 + 1 * 40 = 130 is written as +0130, and -330 -
            // 5 * 40 = -530 as -0530. The sign is written separately because AppendNumber adds no
            // plus.
            const int32_t zone = record.zone + (record.zone / 60) * 40;
            out.push_back(zone < 0 ? '-' : '+');
            AppendNumber(out, 4, zone < 0 ? -zone : zone);
            break;
        }
        case '%':
            out.push_back('%');
            break;
        default:
            break;
        }
    }
}

bool ZRDateTimeLocalRecord(double seconds, ZRDateTimeRecord* out)
{
    // The range has to be checked before the cast, since converting a NaN or a value too large for
    // int64_t is undefined.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kZRDateTimeLastSecond)
        return false;
    return LocalFields(int64_t(std::floor(seconds)), out);
}

bool ZRDateTimeFormatDateAt(double seconds, int32_t form, std::string* out, bool useSystemDate)
{
    ZRDateTimeRecord record;
    if (!ZRDateTimeLocalRecord(seconds, &record))
        return false;
    int32_t base;
    const ZRDateTimeLocale& locale = TableOfFunctionForm(form, useSystemDate, &base);
    switch (base) {
    case kZRDateFormAbbreviated:
        *out = ZRDateTimeFormatWith(locale, locale[kZRDateTimeAbbreviatedDate], record);
        break;
    case kZRDateFormLong:
        *out = ZRDateTimeFormatWith(locale, locale[kZRDateTimeLongDate], record);
        break;
    // This form takes the English table whichever one the form or the context chose.
    case kZRDateFormInternet:
        *out = ZRDateTimeFormatWith(ZRenglishdatelocale, kZRDateTimeInternetFormat, record);
        break;
    default:
        *out = ZRDateTimeFormatWith(locale, locale[kZRDateTimeShortDate], record);
        break;
    }
    return true;
}

bool ZRDateTimeFormatTimeAt(double seconds, int32_t form, bool twelveHour, std::string* out, bool useSystemDate)
{
    ZRDateTimeRecord record;
    if (!ZRDateTimeLocalRecord(seconds, &record))
        return false;
    int32_t base;
    const ZRDateTimeLocale& locale = TableOfFunctionForm(form, useSystemDate, &base);
    switch (base) {
    case kZRDateFormLong:
        *out = ZRDateTimeFormatWith(locale, locale[twelveHour ? kZRDateTimeLongTime12 : kZRDateTimeLongTime24], record);
        break;
    case kZRDateFormInternet:
        *out = ZRDateTimeFormatWith(ZRenglishdatelocale, kZRDateTimeInternetFormat, record);
        break;
    default:
        *out = ZRDateTimeFormatWith(locale, locale[twelveHour ? kZRDateTimeShortTime12 : kZRDateTimeShortTime24],
                                    record);
        break;
    }
    return true;
}

// The short form gives numbers instead of names. A form that is neither short nor abbreviated
// gives the full names, whereas the date and time functions fall back to their short formats.
std::string ZRDateTimeListMonthNames(const ZRDateTimeSettings& settings, int32_t form)
{
    int32_t base;
    const ZRDateTimeLocale& table = TableOfFunctionForm(form, settings.useSystemDate, &base);
    if (base == kZRDateFormShort)
        return NumberLines(12);
    return JoinLines(table, base == kZRDateFormAbbreviated ? kZRDateTimeAbbreviatedMonths : kZRDateTimeMonths, 12);
}

std::string ZRDateTimeListWeekdayNames(const ZRDateTimeSettings& settings, int32_t form)
{
    int32_t base;
    const ZRDateTimeLocale& table = TableOfFunctionForm(form, settings.useSystemDate, &base);
    if (base == kZRDateFormShort)
        return NumberLines(7);
    return JoinLines(table, base == kZRDateFormAbbreviated ? kZRDateTimeAbbreviatedWeekdays : kZRDateTimeWeekdays,
                     7);
}

std::string ZRDateTimeGetDateFormat(int32_t form)
{
    // Unlike the other functions, only "english" leaves the system table, and 2000 itself counts.
    int32_t rest = form >= kZRDateFormSystem ? form - kZRDateFormSystem : form;
    const ZRDateTimeLocale* table = &ZRDateTimeGetSystemLocale();
    // Both offsets can come off in turn: 3001 becomes 1001 and then 1 with the English table,
    // while 2001 becomes 1 with the system table.
    if (rest >= kZRDateFormEnglish) {
        rest -= kZRDateFormEnglish;
        table = &ZRenglishdatelocale;
    }
    uint8_t index = kZRDateTimeShortDate;
    if (rest == kZRDateFormAbbreviated)
        index = kZRDateTimeAbbreviatedDate;
    else if (rest == kZRDateFormLong)
        index = kZRDateTimeLongDate;
    std::string_view format = (*table)[index];
    if (!format.empty() && (format[0] == '!' || format[0] == '^'))
        format.remove_prefix(1);
    return std::string(format);
}

bool ZRDateTimeRecordIsValid(const ZRDateTimeRecord& record)
{
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested first because it indexes kDays. Year and zone are not checked, and
    // second 60 is refused.
    if (record.month < 1 || record.month > 12 || record.day < 1)
        return false;
    const int32_t length = kDays[record.month - 1] + (record.month == 2 && ZRDateTimeIsLeapYear(record.year));
    return record.day <= length && record.hour >= 0 && record.hour <= 23 && record.minute >= 0 &&
           record.minute <= 59 && record.second >= 0 && record.second <= 59;
}

bool ZRDateTimeRecordNormalize(ZRDateTimeRecord* record)
{
    // Everything below the month folds into one count of seconds from the first of the month;
    // months fold into years. 64 bits hold any mix of 32-bit fields.
    int64_t month = int64_t(record->month) - 1;
    // Subtracting 11 rounds the division down for negative months: month 0 is -1 here, gives (-1 -
    // 11) / 12 = -1 and so becomes December of the year before.
    int64_t year = int64_t(record->year) + (month >= 0 ? month / 12 : (month - 11) / 12);
    month -= (month >= 0 ? month / 12 : (month - 11) / 12) * 12;
    const int64_t seconds = (int64_t(record->day) - 1) * kSecondsPerDay + int64_t(record->hour) * 3600 +
                            int64_t(record->minute) * 60 + record->second;
    int64_t days = seconds / kSecondsPerDay;
    int64_t rest = seconds % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    if (year < std::numeric_limits<int32_t>::min() + 1 || year > std::numeric_limits<int32_t>::max() - 1)
        return false;
    int64_t newYear, newMonth, newDay;
    // Adding days to the first of the month crosses months and years by itself: day 0 of March
    // 2001 is one day before 1 March and gives 28 February.
    CivilFromDays(DaysFromCivil(year, month + 1, 1) + days, &newYear, &newMonth, &newDay);
    if (newYear < std::numeric_limits<int32_t>::min() || newYear > std::numeric_limits<int32_t>::max())
        return false;
    *record = {int32_t(newYear), int32_t(newMonth), int32_t(newDay), int32_t(rest / 3600), int32_t(rest / 60 % 60),
               int32_t(rest % 60), record->zone};
    return true;
}

bool ZRDateTimeGetLocalTime(ZRDateTimeRecord* out)
{
    return ZRDateTimeLocalRecord(ZRSystemGetTime(), out);
}

void ZRDateTimeReadZone()
{
    // Uses up the once flag first, so that no later conversion calls tzset by itself; the second
    // call picks up a TZ that has changed since the first reading.
    ReadZoneOnce();
    tzset();
}

// Replaces local fields by universal ones, ignoring the record's own zone. 1969 is let in because
// 1969-12-31 19:00 five hours west of Greenwich is second 0 of 1970; InRange makes the exact
// decision at the end.
bool ZRDateTimeLocalToUniversal(ZRDateTimeRecord* record)
{
    // Far outside the range the offsets cannot bring a moment back into it.
    if (!ZRDateTimeRecordIsValid(*record) || record->year < 1969 || record->year > 3001)
        return false;
    const int64_t asUniversal = FieldSeconds(*record);
    // The offset at a first guess, then at the moment that offset gives. A time in a gap fits neither
    // offset; read with the one in force before the change (the smaller), it lands after the change,
    // moved forward by it as the C library moves it, whichever side of Greenwich the zone is.
    int64_t offset;
    if (!OffsetAt(asUniversal, &offset))
        return false;
    int64_t moment = asUniversal - offset;
    // When both offsets agree the first guess stands, also in an hour that the clocks repeat:
    // 01:30 in a zone five hours west, four in summer, gives 05:30 universal, the earlier of the
    // two.
    int64_t second;
    if (!OffsetAt(moment, &second))
        return false;
    // Take that zone on the day its clocks go from 02:00 to 03:00, at 07:00 universal. For 03:30
    // the first guess, with -5, is 08:30, where -4 applies; 07:30 confirms -4 and is used. For
    // 02:30 the guesses 07:30 and 06:30 both miss their offsets, so the smaller, -5, gives 07:30,
    // which is 03:30 local.
    if (second != offset) {
        const int64_t other = asUniversal - second;
        int64_t check;
        if (OffsetAt(other, &check) && check == second)
            moment = other;
        else
            moment = asUniversal - std::min(offset, second);
    }
    if (!InRange(moment))
        return false;
    UniversalFields(moment, record);
    return true;
}

// Takes the fields as universal time and replaces them by local ones, zone included: the opposite
// direction to ZRDateTimeLocalToUniversal.
bool ZRDateTimeNormalizeLocal(ZRDateTimeRecord* record)
{
    if (!ZRDateTimeRecordIsValid(*record) || record->year < 1969 || record->year > 3001)
        return false;
    const int64_t moment = FieldSeconds(*record);
    if (!InRange(moment))
        return false;
    return LocalFields(moment, record);
}

bool ZRDateTimeRecordToSeconds(const ZRDateTimeRecord& record, double* out)
{
    if (!ZRDateTimeRecordIsValid(record) || record.year < 1969 || record.year > 3001)
        return false;
    // The fields are read as universal time and zone is ignored, so a local record has to go
    // through ZRDateTimeLocalToUniversal first.
    const int64_t moment = FieldSeconds(record);
    if (!InRange(moment))
        return false;
    *out = double(moment);
    return true;
}

bool ZRDateTimeSecondsToUniversal(double seconds, ZRDateTimeRecord* out)
{
    if (!std::isfinite(seconds))
        return false;
    // Halves round up on both sides of zero, so a second before 1970 never rounds into it.
    const double whole = std::floor(seconds + 0.5);
    // Tested after rounding: -0.4 becomes 0 and passes, -0.6 becomes -1 and is refused.
    if (whole < 0 || whole > kZRDateTimeLastSecond)
        return false;
    UniversalFields(int64_t(whole), out);
    return true;
}

double ZRDateTimeMillisecondsAt(double seconds, bool exact)
{
    return exact ? seconds * 1000 : std::floor(seconds * 1000);
}

double ZRDateTimeSecondsAt(double seconds, bool exact)
{
    return exact ? seconds : std::floor(seconds);
}

// A tick is a sixtieth of a second. The factor is applied before rounding down, so 1.5 seconds are
// 90 ticks, not 60; with exact, a fraction of a tick is kept.
double ZRDateTimeTicksAt(double seconds, bool exact)
{
    return exact ? seconds * 60 : std::floor(seconds * 60);
}
