// Dates and times for scripts: the English day, month and format table, the small format
// language the tables are written in, local calendar fields from clock seconds, and the clock
// functions' bodies (the date, the time, the seconds, the milliseconds, the ticks).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class ZRExecContext;

// One moment's calendar fields; zone is the offset in minutes east of universal time.
struct ZRDateTimeRecord {
    int32_t year = 0;
    int32_t month = 0;  // 1-12
    int32_t day = 0;    // 1-31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t zone = 0;
};

// The table's 47 texts: 0-6 weekday names (Sunday first), 7-13 abbreviated weekday names,
// 14-25 month names, 26-37 abbreviated month names, 38-40 short, abbreviated and long date
// formats, 41-42 short and long 12-hour time formats, 43-44 the 24-hour ones, 45-46 AM and PM.
using ZRDateTimeLocale = std::array<std::string_view, 47>;

enum : uint8_t {
    kZRDateTimeWeekdays = 0,
    kZRDateTimeAbbreviatedWeekdays = 7,
    kZRDateTimeMonths = 14,
    kZRDateTimeAbbreviatedMonths = 26,
    kZRDateTimeShortDate = 38,
    kZRDateTimeAbbreviatedDate = 39,
    kZRDateTimeLongDate = 40,
    kZRDateTimeShortTime12 = 41,
    kZRDateTimeLongTime12 = 42,
    kZRDateTimeShortTime24 = 43,
    kZRDateTimeLongTime24 = 44,
    kZRDateTimeBeforeNoon = 45,
    kZRDateTimeAfterNoon = 46,
};

inline constexpr ZRDateTimeLocale ZRenglishdatelocale = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
    "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat",
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
    "November", "December",
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
    "^%#m/%#d/%y", "%a, %b %#d, %#Y", "%A, %B %#d, %#Y",
    "!%#I:%M %p", "!%#I:%M:%S %p", "!%H:%M", "!%H:%M:%S",
    "AM", "PM",
};

inline constexpr std::string_view kZRDateTimeInternetFormat = "!%a, %#d %b %Y %H:%M:%S %z";
inline constexpr std::string_view kZRDateTimeItemsFormat = "!%#Y,%#m,%#d,%#H,%#M,%#S,%#w";

// Date forms: the adjective's base plus 1000 for "english" or 2000 for "system".
enum : int32_t {
    kZRDateFormNone = 0,
    kZRDateFormShort = 1,
    kZRDateFormAbbreviated = 2,
    kZRDateFormLong = 3,
    kZRDateFormInternet = 4,
    kZRDateFormSeconds = 5,
    kZRDateFormItems = 6,
    kZRDateFormEnglish = 1000,
    kZRDateFormSystem = 2000,
};

// The latest clock second a date may hold (early on 1 January 3001, universal time).
inline constexpr double kZRDateTimeLastSecond = 32535244799.0;

bool ZRDateTimeIsLeapYear(int32_t year);

// 1 for Sunday ... 7 for Saturday.
int32_t ZRDateTimeRecordWeekday(const ZRDateTimeRecord& record);

// Expands format over record with the locale's names; a leading "!" or "^" is not output.
std::string ZRDateTimeFormatWith(const ZRDateTimeLocale& locale, std::string_view format,
                                 const ZRDateTimeRecord& record);

// The local calendar fields of a clock reading (seconds since 1970 UTC) under the TZ zone; false
// for a reading that is not finite or lies outside 0 to kZRDateTimeLastSecond.
bool ZRDateTimeLocalRecord(double seconds, ZRDateTimeRecord* out);

// The date or time at a clock reading in a form; false when the reading is no date.
bool ZRDateTimeFormatDateAt(double seconds, int32_t form, std::string* out);
bool ZRDateTimeFormatTimeAt(double seconds, int32_t form, bool twelveHour, std::string* out);

// The clock functions' values from a clock reading in seconds.
double ZRDateTimeMillisecondsAt(double seconds, bool exact);
double ZRDateTimeSecondsAt(double seconds, bool exact);
double ZRDateTimeTicksAt(double seconds, bool exact);
