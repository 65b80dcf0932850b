// Dates and times: the format language's writer, local calendar fields from the C library under
// TZ, and the clock functions' arithmetic.
#include "library/date_time.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

void AppendNumber(std::string& out, const char* picture, int32_t value)
{
    char buffer[16];
    const int length = std::snprintf(buffer, sizeof buffer, picture, value);
    if (length > 0)
        out.append(buffer, size_t(length));
}

// The table's choice for a form: "system" asks for the user's locale, which reads as English here
// until the system table is built; plain forms read English too.
int32_t BaseOfForm(int32_t form)
{
    if (form > kZRDateFormSystem)
        return form - kZRDateFormSystem;
    if (form > kZRDateFormEnglish)
        return form - kZRDateFormEnglish;
    return form;
}

}  // namespace

bool ZRDateTimeIsLeapYear(int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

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
        const char* two = trim ? "%d" : "%02d";
        switch (letter) {
        case 'a':
            name(kZRDateTimeAbbreviatedWeekdays, weekday - 1);
            break;
        case 'A':
            name(kZRDateTimeWeekdays, weekday - 1);
            break;
        case 'b':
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
            AppendNumber(out, trim ? "%d" : "%04d", record.year);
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
            AppendNumber(out, "%d", weekday);
            break;
        case 'z':
            AppendNumber(out, "%+05d", record.zone + (record.zone / 60) * 40);
            break;
        case '%':
            out.push_back('%');
            break;
        default:
            break;
        }
    }
    return out;
}

bool ZRDateTimeLocalRecord(double seconds, ZRDateTimeRecord* out)
{
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kZRDateTimeLastSecond)
        return false;
    // The zone is read from TZ once; later conversions reuse it.
    static std::once_flag zoneRead;
    std::call_once(zoneRead, [] { tzset(); });
    const time_t whole = time_t(std::floor(seconds));
    struct tm fields {};
    if (localtime_r(&whole, &fields) == nullptr)
        return false;
    *out = {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
            fields.tm_min,         fields.tm_sec,     int32_t(fields.tm_gmtoff / 60)};
    return true;
}

bool ZRDateTimeFormatDateAt(double seconds, int32_t form, std::string* out)
{
    ZRDateTimeRecord record;
    if (!ZRDateTimeLocalRecord(seconds, &record))
        return false;
    const ZRDateTimeLocale& locale = ZRenglishdatelocale;
    switch (BaseOfForm(form)) {
    case kZRDateFormAbbreviated:
        *out = ZRDateTimeFormatWith(locale, locale[kZRDateTimeAbbreviatedDate], record);
        break;
    case kZRDateFormLong:
        *out = ZRDateTimeFormatWith(locale, locale[kZRDateTimeLongDate], record);
        break;
    case kZRDateFormInternet:
        *out = ZRDateTimeFormatWith(ZRenglishdatelocale, kZRDateTimeInternetFormat, record);
        break;
    default:
        *out = ZRDateTimeFormatWith(locale, locale[kZRDateTimeShortDate], record);
        break;
    }
    return true;
}

bool ZRDateTimeFormatTimeAt(double seconds, int32_t form, bool twelveHour, std::string* out)
{
    ZRDateTimeRecord record;
    if (!ZRDateTimeLocalRecord(seconds, &record))
        return false;
    const ZRDateTimeLocale& locale = ZRenglishdatelocale;
    switch (BaseOfForm(form)) {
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

double ZRDateTimeMillisecondsAt(double seconds, bool exact)
{
    return exact ? seconds * 1000 : std::floor(seconds * 1000);
}

double ZRDateTimeSecondsAt(double seconds, bool exact)
{
    return exact ? seconds : std::floor(seconds);
}

double ZRDateTimeTicksAt(double seconds, bool exact)
{
    return exact ? seconds * 60 : std::floor(seconds * 60);
}
