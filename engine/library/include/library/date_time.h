// Dates and times for scripts: the English day, month and format table and the table of the
// user's locale, the small format language the tables are written in with its writer and lenient
// reader, calendar conversions under TZ (1970 to 3000 only), conversion between date forms, and the
// bodies behind the date functions, "convert", "is a date" and sorting by date. Texts are UTF-8.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/types.h"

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
    // Convert's combined forms: time and date words with their adjective.
    kZRDateFormShortTime = 8,
    kZRDateFormAbbreviatedTime = 9,
    kZRDateFormLongTime = 10,
    kZRDateFormShortDate = 12,
    kZRDateFormAbbreviatedDate = 13,
    kZRDateFormLongDate = 14,
    kZRDateFormInternetDate = 15,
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
// The same, appended to out.
void ZRDateTimeAppendFormatted(std::string& out, const ZRDateTimeLocale& locale, std::string_view format,
                               const ZRDateTimeRecord& record);

// The local calendar fields of a clock reading (seconds since 1970 UTC) under the TZ zone; false
// for a reading that is not finite or lies outside 0 to kZRDateTimeLastSecond.
bool ZRDateTimeLocalRecord(double seconds, ZRDateTimeRecord* out);

// The date or time at a clock reading in a form of the date functions; false when the reading is
// no date.
bool ZRDateTimeFormatDateAt(double seconds, int32_t form, std::string* out, bool useSystemDate = false);
bool ZRDateTimeFormatTimeAt(double seconds, int32_t form, bool twelveHour, std::string* out,
                            bool useSystemDate = false);

// The clock functions' values from a clock reading in seconds.
double ZRDateTimeMillisecondsAt(double seconds, bool exact);
double ZRDateTimeSecondsAt(double seconds, bool exact);
double ZRDateTimeTicksAt(double seconds, bool exact);

// --- The reader, calendar conversions and convert.

// Field flags of the reader.
enum : uint32_t {
    kZRDateFieldYear = 1,
    kZRDateFieldMonth = 2,
    kZRDateFieldDay = 4,
    kZRDateFieldHour = 8,
    kZRDateFieldMinute = 16,
    kZRDateFieldSecond = 32,
};

// What a conversion takes from its context.
struct ZRDateTimeSettings {
    bool useSystemDate = false;
    int32_t centuryCutoff = 35;
    bool twelveHour = true;
};

// The settings of a context with the global twelve-hour flag.
ZRDateTimeSettings ZRDateTimeSettingsOf(const ZRExecContext& ctxt);

// Reads input from *position by one format of the language. Lenient unless the caller says so or
// the format starts with "!". On success the fields read are stored into *record (the zone always),
// *position moves past them and their flags are added to *fields; on failure nothing changes.
// A number field that does not fit 32 bits fails.
bool ZRDateTimeParseWithFormat(const ZRDateTimeLocale& locale, int32_t centuryCutoff, bool lenient,
                               std::string_view format, std::string_view input, size_t* position,
                               ZRDateTimeRecord* record, uint32_t* fields);

// Carries out-of-range seconds, minutes, hours, months and days into the next field (in 64 bits);
// false, with the record unchanged, when the year would leave 32 bits.
bool ZRDateTimeRecordNormalize(ZRDateTimeRecord* record);
// Month 1-12, day within the month, hour 0-23, minute and second 0-59.
bool ZRDateTimeRecordIsValid(const ZRDateTimeRecord& record);

// Calendar conversions under TZ, each false (record unchanged) outside 0 to kZRDateTimeLastSecond.
// The local time now, with its offset.
bool ZRDateTimeGetLocalTime(ZRDateTimeRecord* out);
// Reads TZ again (the zone is otherwise read once, at the first conversion).
void ZRDateTimeReadZone();
// A local time to universal time (zone 0).
bool ZRDateTimeLocalToUniversal(ZRDateTimeRecord* record);
// A universal time to the same moment in local time, with the local offset.
bool ZRDateTimeNormalizeLocal(ZRDateTimeRecord* record);
// A universal time to seconds since 1970.
bool ZRDateTimeRecordToSeconds(const ZRDateTimeRecord& record, double* out);
// Seconds since 1970, rounded to the nearest second, to universal time; false when they are not
// finite or do not round into the range.
bool ZRDateTimeSecondsToUniversal(double seconds, ZRDateTimeRecord* out);

// The table a convert form reads (2000 or more the system table, below 1000 the settings' choice,
// else English) and the form without its table offset.
const ZRDateTimeLocale& ZRDateTimeTableOfConvertForm(const ZRDateTimeSettings& settings, int32_t form,
                                                     int32_t* base);

// Reads value in a from form and an optional second one (0 none) into universal time. With no
// form the value is a count of seconds when number is not null (it is the value's number), else
// date items, an internet date or any date and time of the table. false when it is no date.
bool ZRDateTimeParse(const ZRDateTimeSettings& settings, std::string_view value, const double* number,
                     int32_t from, int32_t secondFrom, ZRDateTimeRecord* out);
// ZRDateTimeParse of a string, deciding whether it is a number as scripts do.
bool ZRDateTimeParseString(const ZRDateTimeSettings& settings, ZRStringRef value, int32_t from,
                           int32_t secondFrom, ZRDateTimeRecord* out);

// A universal time in a to form and an optional second one: the seconds form gives a number in
// *seconds with *isSeconds set, the others text in *text (replacing what it held).
bool ZRDateTimeFormatRecord(const ZRDateTimeSettings& settings, const ZRDateTimeRecord& record, int32_t to,
                            int32_t secondTo, std::string* text, double* seconds, bool* isSeconds);

// The lists and the format the date functions report; forms as the date functions take them.
std::string ZRDateTimeListMonthNames(const ZRDateTimeSettings& settings, int32_t form);
std::string ZRDateTimeListWeekdayNames(const ZRDateTimeSettings& settings, int32_t form);
std::string ZRDateTimeGetDateFormat(int32_t form);

// --- The user's locale.

// The table of the user's locale (LC_ALL, LC_TIME or LANG; "C", "POSIX" or none read as en_US),
// built on first use from the locale's calendar names and formats.
const ZRDateTimeLocale& ZRDateTimeGetSystemLocale();
// A table's 47 texts, owned.
using ZRDateTimeLocaleTexts = std::array<std::string, 47>;
// Builds the table of a named locale ("de_DE"); false when the locale's data cannot be read.
bool ZRDateTimeBuildLocale(const char* localeName, ZRDateTimeLocaleTexts* out);
// Views over a table's texts.
ZRDateTimeLocale ZRDateTimeLocaleViews(const ZRDateTimeLocaleTexts& texts);
// Rewrites a locale's date or time picture ("EEEE, MMMM d, y", "h:mm:ss a") into the format
// language; letters with no conversion vanish, quoted text is kept without its quotes.
std::string ZRDateTimeConvertPicture(std::string_view picture);

// --- Script bodies.

// The date or time now in a form of the date functions, into *out; false with the error status
// set when the clock reads no date.
bool ZRDateTimeEvalDate(ZRExecContext& ctxt, int32_t form, ZRStringRef* out);
bool ZRDateTimeEvalTime(ZRExecContext& ctxt, int32_t form, ZRStringRef* out);
bool ZRDateTimeEvalMonthNames(ZRExecContext& ctxt, int32_t form, ZRStringRef* out);
bool ZRDateTimeEvalWeekdayNames(ZRExecContext& ctxt, int32_t form, ZRStringRef* out);
bool ZRDateTimeEvalDateFormat(ZRExecContext& ctxt, int32_t form, ZRStringRef* out);
// Converts text between forms; false when it is no date in the from forms. The seconds form's
// number is written with the context's number format.
bool ZRDateTimeConvert(ZRExecContext& ctxt, ZRStringRef value, int32_t from, int32_t secondFrom, int32_t to,
                       int32_t secondTo, ZRStringRef* out);
// Convert's reactions: success gives the new text and clears the result; failure gives text back
// unchanged with the result "invalid date" and *converted false (when asked). false only with the
// error status set.
bool ZRDateTimeExecConvertText(ZRExecContext& ctxt, ZRStringRef text, int32_t from, int32_t secondFrom,
                               int32_t to, int32_t secondTo, ZRStringRef* out, bool* converted = nullptr);
// As ZRDateTimeExecConvertText, leaving the text in "it".
void ZRDateTimeExecConvert(ZRExecContext& ctxt, ZRStringRef text, int32_t from, int32_t secondFrom, int32_t to,
                           int32_t secondTo);
// "is a date": the value's text converts to seconds.
void ZROperatorsEvalIsADate(ZRExecContext& ctxt, ZRValueRef value, bool& result);
// The seconds of a date value for sorting; false when it is no date.
bool ZRDateTimeSortKey(ZRExecContext& ctxt, ZRValueRef value, double* out);
