// The date reader and convert's library side: one format at a time, whole values in every from
// form, normalisation, the calendar conversions and their range, the writer's forms, the locale
// table built from a locale's pictures, and GNU date and Python's email.utils as outside oracles.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "library/date_time.h"
#include "platform/clock.h"
#include "system/system.h"

namespace {

// In a POSIX zone string the offset is what is added to local time to reach universal time, so
// "-1" means one hour east of Greenwich. Summer time runs from the last Sunday of March at 02:00,
// the default hour, to the last Sunday of October at 03:00. Spelling the rule out keeps the
// expected numbers independent of the host's zone.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// 2017-03-14 14:05:09 in central European time, a Tuesday.
constexpr double kTuesdayAfternoon = 1489496709;
// The same day at 00:00 local: 14:05:09 is 50709 seconds, and 1489496709 - 50709 = 1489446000. A
// date read without a time is expected to land here.
constexpr double kTuesdayMidnight = 1489446000;

double s_wall = kTuesdayAfternoon;

// With the wall clock held at s_wall, a time read without a date gets 14 March 2017 as its day, so
// "2:05:09 PM" has one fixed answer.
double WallReading()
{
    return s_wall;
}

// The reading does not move, so no time passes between setting the time base and the calls under
// test.
uint64_t StillNow(void*)
{
    return 1'000'000;
}

void NoAdvance(void*, uint64_t) {}

const ZRPlatformTestClock kStillClock{StillNow, NoAdvance, nullptr};

// Pins the three things a date's reading depends on here: the zone, the running clock and the wall
// clock. The two helpers turn a value into one comparable result, so most tests are tables of
// inputs and expected answers.
class DateReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", kCentralEurope, 1);
        // Must follow setenv, since this call is what takes over a changed TZ; the tests that
        // switch zones repeat the same pair.
        ZRDateTimeReadZone();
        ZRPlatformClockSetTestClock(&kStillClock);
        ZRPlatformClockSetWallReading(WallReading);
        // Comes after both clock hooks, so that the base is set anew with the test readings in
        // place.
        ZRSystemResetTimeBase();
    }
    void TearDown() override
    {
        // The hooks go first and the base is reset last, so that later tests do not keep a base
        // made from the fixed readings.
        ZRPlatformClockSetWallReading(nullptr);
        ZRPlatformClockSetTestClock(nullptr);
        ZRSystemResetTimeBase();
    }

    // The seconds a value reads as, or -1 when it is no date.
    static double Seconds(const std::string& value, int32_t from = 0, int32_t secondFrom = 0,
                          ZRDateTimeSettings settings = {})
    {
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        // A value counts as a number only if strtod consumed the whole of it: "2017,13,1,0,0,0,0"
        // stops at the first comma and stays text. The empty string needs its own check, because
        // strtod stops at its start, which is also its end.
        const bool isNumber = !value.empty() && end == value.c_str() + value.size();
        ZRDateTimeRecord record;
        double seconds;
        // Two steps can refuse a value: the parser when no form fits, and the conversion when the
        // moment falls outside the range, as "3/14/35" does by meaning 1935.
        if (!ZRDateTimeParse(settings, value, isNumber ? &number : nullptr, from, secondFrom, &record) ||
            !ZRDateTimeRecordToSeconds(record, &seconds))
            return -1;
        // The range starts at second 0, so a real result cannot be confused with the -1 that marks
        // a refusal.
        return seconds;
    }

    // Reads like Seconds, but hands the record straight to the writer, so a result may be a text
    // or a number. Refusal by either side gives the same "invalid date".
    static std::string Convert(const std::string& value, int32_t from, int32_t secondFrom, int32_t to,
                               int32_t secondTo, ZRDateTimeSettings settings = {})
    {
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        const bool isNumber = !value.empty() && end == value.c_str() + value.size();
        ZRDateTimeRecord record;
        if (!ZRDateTimeParse(settings, value, isNumber ? &number : nullptr, from, secondFrom, &record))
            return "invalid date";
        std::string text;
        double seconds = 0;
        bool isSeconds = false;
        if (!ZRDateTimeFormatRecord(settings, record, to, secondTo, &text, &seconds, &isSeconds))
            return "invalid date";
        // The seconds form comes back in the number and not in the text. The cast drops the
        // decimals to_string would print for a double: "1489496709", not "1489496709.000000".
        return isSeconds ? std::to_string(int64_t(seconds)) : text;
    }
};

// Drives the single-format reader without the whole-value checks around it. It does not judge
// ranges: "March 2017" fits month and day and yields day 2017, which the whole-value reader
// refuses in the next test. In lenient reading a leading weekday may be left out and full or short
// names both fit; strict reading takes the format literally.
TEST_F(DateReader, OneFormat)
{
    struct Case {
        const char* format;
        const char* input;
        bool lenient;
        bool parsed;
        // The offset just after the last character read, so 4 for "3/14". It stays 0 when the
        // format does not fit.
        size_t end;
        // A bit for each part found: 1 year, 2 month, 4 day, 8 hour, 16 minute, 32 second. "3/14"
        // gives 2 + 4 = 6, "14:05" gives 8 + 16 = 24, and a full date with time gives 63; the zone
        // has no bit of its own.
        uint32_t fields;
        ZRDateTimeRecord record;
    } cases[] = {
        {"^%#m/%#d/%y", "3/14/17", true, true, 7, 7, {2017, 3, 14, 0, 0, 0, 0}},
        {"^%#m/%#d/%y", "3/14", true, true, 4, 6, {0, 3, 14, 0, 0, 0, 0}},
        {"^%#m/%#d/%y", "3/14/34", true, true, 7, 7, {2034, 3, 14, 0, 0, 0, 0}},
        {"^%#m/%#d/%y", "3/14/35", true, true, 7, 7, {1935, 3, 14, 0, 0, 0, 0}},
        {"^%#m/%#d/%y", "3/14/2017", true, true, 9, 7, {2017, 3, 14, 0, 0, 0, 0}},
        {"^%#m/%#d/%y", "3/14/ 17", true, true, 8, 7, {17, 3, 14, 0, 0, 0, 0}},  // a space counts: no century
        {"^%#m/%#d/%y", "3-14", true, false, 0, 0, {}},   // "^" lets only the year go
        {"^%#m/%#d/%y", "3/14/17", false, false, 0, 0, {}},  // strict: "^" is a literal
        {"%A, %B %#d, %#Y", "March 14, 2017", true, true, 14, 7, {2017, 3, 14, 0, 0, 0, 0}},
        {"%A, %B %#d, %#Y", "tuesday, MARCH 14, 2017", true, true, 23, 7, {2017, 3, 14, 0, 0, 0, 0}},
        {"%A, %B %#d, %#Y", "Tue, Mar 14", true, true, 11, 6, {0, 3, 14, 0, 0, 0, 0}},
        {"%A, %B %#d, %#Y", "March 2017", true, true, 10, 6, {0, 3, 2017, 0, 0, 0, 0}},
        {"%A, %B %#d, %#Y", "Smarch 14, 2017", true, false, 0, 0, {}},
        {"%a, %b %#d, %#Y", "Tuesday, March 14, 2017", true, true, 23, 7, {2017, 3, 14, 0, 0, 0, 0}},
        {"%a, %b %#d, %#Y", "Tue, June 14, 2017", true, true, 18, 7, {2017, 6, 14, 0, 0, 0, 0}},
        {"!%a, %#d %b %Y", "Tue, 14 March 2017", false, false, 0, 0, {}},  // strict: abbreviations only
        {"%A, %B %#d, %#Y", "March 99999999999, 2017", true, false, 0, 0, {}},  // no wrap past 32 bits
        {"!%#I:%M:%S %p", "2:05:09 PM", true, true, 10, 56, {0, 0, 0, 14, 5, 9, 0}},
        {"!%#I:%M:%S %p", "12:05:09 am", true, true, 11, 56, {0, 0, 0, 0, 5, 9, 0}},
        {"!%#I:%M:%S %p", "12:05:09 PM", true, true, 11, 56, {0, 0, 0, 12, 5, 9, 0}},
        {"!%#I:%M %p", "10:05 PX", true, false, 0, 0, {}},
        {"!%H:%M", "14:05", true, true, 5, 24, {0, 0, 0, 14, 5, 0, 0}},
        {"!%H:%M", "14", true, false, 0, 0, {}},
        {"!%a, %#d %b %Y %H:%M:%S %z", "Tue, 14 Mar 2017 10:05:00 -0530", false, true, 31, 63,
         {2017, 3, 14, 10, 5, 0, -330}},
        {"%Q", "x", true, false, 0, 0, {}},     // no such conversion
        {"%", "x", true, false, 0, 0, {}},
        {"%d", "12", true, false, 0, 0, {}},   // a day without a month
        {"%H", "12", true, false, 0, 0, {}},   // an hour without a minute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " <- " + c.input);
        size_t position = 0;
        uint32_t fields = 0;
        ZRDateTimeRecord record{};
        // The 35 is the century cutoff: two-digit years below it belong to 2000 and the others to
        // 1900, so 34 reads as 2034 and 35 as 1935.
        ASSERT_EQ(ZRDateTimeParseWithFormat(ZRenglishdatelocale, 35, c.lenient, c.format, c.input, &position,
                                            &record, &fields),
                  c.parsed);
        // Checked for refused inputs too: their expected values are all zero, so a failed read
        // must leave position, fields and record as they were passed in, even if it matched part
        // of the text.
        EXPECT_EQ(position, c.end);
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(record.year, c.record.year);
        EXPECT_EQ(record.month, c.record.month);
        EXPECT_EQ(record.day, c.record.day);
        EXPECT_EQ(record.hour, c.record.hour);
        EXPECT_EQ(record.minute, c.record.minute);
        EXPECT_EQ(record.second, c.record.second);
        EXPECT_EQ(record.zone, c.record.zone);
    }
}

// With form 0 the reader has to find the form itself. Parts that are missing come from the clock
// or are zero: "14:05" is today at 14:05:00, nine seconds before the fixed moment. Items may
// overflow, so month 13 of 2017 is 1 January 2018, and the seventh item, the weekday, may be 0. A
// written offset replaces the local zone: 10:05 at -0530 is 15:35 universal time, or 1489505700.
TEST_F(DateReader, ValuesWithoutAForm)
{
    struct Case {
        const char* value;
        double seconds;
    } cases[] = {
        {"3/14", kTuesdayMidnight},
        {"3/14/17", kTuesdayMidnight},
        {"3/14/34", 2025903600},
        {"3/14/35", -1},  // 1935
        {"March 14, 2017 10:05 PM", 1489525500},
        {"10:05 PM March 14, 2017", 1489525500},
        {"Tuesday, March 14, 2017 22:05:00", 1489525500},
        {"Tue, Mar 14, 2017", kTuesdayMidnight},
        {"2:05:09 PM", kTuesdayAfternoon},
        {"14:05", kTuesdayAfternoon - 9},
        {"March 2017", -1},
        {"2017,13,1,0,0,0,0", 1514761200},
        {"2017,3,14,14,5,9,3", kTuesdayAfternoon},
        {"2017,3,14,14,5,99999999999,3", -1},
        {"Tue, 14 Mar 2017 10:05:00 +0100", 1489482300},
        {"Tue, 14 Mar 2017 10:05:00 -0530", 1489505700},
        {"Tue, 14 Mar 2017 25:05:00 +0100", -1},
        {"Tue, 14 Mar 2017 10:05:00 +0100 later", -1},  // fixed forms must read the whole value
        {"2017,3,14,14,5,9,3,", -1},
        {"1489482300", 1489482300},
        {"1489482300.4", 1489482300},
        {"0", 0},
        {"-1", -1},
        {"32535244799", 32535244799},
        {"32535244800", -1},
        {"1e300", -1},
        {"", -1},
        {"3/14/17 and more", -1},
        {"10:05 PM 10:05 PM", -1},
        {"2/30/17", -1},
        {"1/1/70", -1},  // midnight local is still 1969 in universal time
        {"12/31/3000 11:59:59 PM", 32535212399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Exact comparison of doubles is sound here: the results are whole seconds, far below the
        // size at which a double loses integers. "1489482300.4" has to come out rounded.
        EXPECT_EQ(Seconds(c.value), c.seconds);
    }
}

// A named form is the one tried, with no falling back: a short date offered as a long date is
// refused. The second form continues where the first stopped, so date and time must come in the
// named order and together use up the text. Reading is wider than writing, though: the short time
// form accepts "14:05:09" with its seconds.
TEST_F(DateReader, NamedFromForms)
{
    struct Case {
        const char* value;
        int32_t from;
        int32_t secondFrom;
        double seconds;
    } cases[] = {
        {"3/14/17", kZRDateFormShortDate, 0, kTuesdayMidnight},
        {"3/14/17", 11, 0, kTuesdayMidnight},
        {"Tuesday, March 14, 2017", kZRDateFormLongDate, 0, kTuesdayMidnight},
        {"Tue, Mar 14, 2017", kZRDateFormAbbreviatedDate, 0, kTuesdayMidnight},
        {"3/14/17", kZRDateFormLongDate, 0, -1},
        {"2:05:09 PM", kZRDateFormLongTime, 0, kTuesdayAfternoon},
        {"14:05:09", kZRDateFormShortTime, 0, kTuesdayAfternoon},
        {"3/14/17 2:05:09 PM", kZRDateFormShortDate, kZRDateFormLongTime, kTuesdayAfternoon},
        {"3/14/17 2:05:09 PM", kZRDateFormShortDate, 0, -1},  // the whole text must be read
        {"2:05:09 PM 3/14/17", kZRDateFormShortDate, kZRDateFormLongTime, -1},
        {"1489482300", kZRDateFormSeconds, 0, 1489482300},
        {"1e300", kZRDateFormSeconds, 0, -1},
        {"-1", kZRDateFormSeconds, 0, -1},  // a second before 1970, not its first second
        {"soon", kZRDateFormSeconds, 0, -1},
        {"2017,13,1,0,0,0,0", kZRDateFormItems, 0, 1514761200},
        {"Tue, 14 Mar 2017 10:05:00 +0100", kZRDateFormInternetDate, 0, 1489482300},
        {"3/14/17", kZRDateFormInternetDate, 0, -1},
        {"3/14/17", kZRDateFormEnglish + kZRDateFormShortDate, 0, kTuesdayMidnight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " from " + std::to_string(c.from));
        EXPECT_EQ(Seconds(c.value, c.from, c.secondFrom), c.seconds);
    }
}

TEST_F(DateReader, CenturyCutoffAndSystemTable)
{
    // The cutoff is exclusive: with 50, the year 45 is 2045. With 0 no two-digit year is below it,
    // so 17 becomes 1917, which lies before 1970 and is refused.
    ZRDateTimeSettings late;
    late.centuryCutoff = 50;
    EXPECT_EQ(Seconds("3/14/45", 0, 0, late), Seconds("3/14/2045"));
    ZRDateTimeSettings early;
    early.centuryCutoff = 0;
    EXPECT_EQ(Seconds("3/14/17", 0, 0, early), -1);  // 1917
    // Keeps the host's own locale from choosing the names and order the system table uses; the C
    // locale has the English month names this value needs.
    setenv("LC_ALL", "C", 1);
    ZRDateTimeSettings system;
    system.useSystemDate = true;
    EXPECT_EQ(Seconds("March 14, 2017 10:05 PM", 0, 0, system), 1489525500);
}

// Starts from a plain number, so the local zone supplies the +0100. A second form adds a time
// after a date, but it has no effect after the internet date, which already holds one, and items
// as a second form are ignored. kZRDateFormEnglish is added to a form as an offset.
TEST_F(DateReader, ToForms)
{
    const std::string tuesday = "1489496709";
    ZRDateTimeSettings twentyFour;
    twentyFour.twelveHour = false;
    struct Case {
        int32_t to;
        int32_t secondTo;
        const char* expected;
        ZRDateTimeSettings settings;
    } cases[] = {
        {kZRDateFormShortDate, 0, "3/14/17", {}},
        {11, 0, "3/14/17", {}},
        {kZRDateFormAbbreviatedDate, 0, "Tue, Mar 14, 2017", {}},
        {kZRDateFormLongDate, 0, "Tuesday, March 14, 2017", {}},
        {kZRDateFormShortTime, 0, "2:05 PM", {}},
        {kZRDateFormAbbreviatedTime, 0, "2:05 PM", {}},
        {kZRDateFormLongTime, 0, "2:05:09 PM", {}},
        {kZRDateFormLongTime, 0, "14:05:09", twentyFour},
        {kZRDateFormItems, 0, "2017,3,14,14,5,9,3", {}},
        {kZRDateFormInternetDate, 0, "Tue, 14 Mar 2017 14:05:09 +0100", {}},
        {kZRDateFormInternet, 0, "Tue, 14 Mar 2017 14:05:09 +0100", {}},
        {kZRDateFormSeconds, 0, "1489496709", {}},
        {kZRDateFormLongDate, kZRDateFormLongTime, "Tuesday, March 14, 2017 2:05:09 PM", {}},
        {kZRDateFormInternetDate, kZRDateFormLongTime, "Tue, 14 Mar 2017 14:05:09 +0100", {}},
        {kZRDateFormShortDate, kZRDateFormItems, "3/14/17", {}},
        {kZRDateFormEnglish + kZRDateFormLongDate, 0, "Tuesday, March 14, 2017", {}},
        {kZRDateFormLong, 0, "invalid date", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Convert(tuesday, 0, 0, c.to, c.secondTo, c.settings), c.expected);
    }
    EXPECT_EQ(Convert("1e300", kZRDateFormSeconds, 0, kZRDateFormLongDate, 0), "invalid date");
    // Midnight at +0200 is 22:00 on 30 June in universal time, and local summer time, also two
    // hours ahead, brings it back to 1 July. The final 7 is Saturday, counting from Sunday as 1.
    EXPECT_EQ(Convert("Sat, 1 Jul 2017 00:00:00 +0200", 0, 0, kZRDateFormItems, 0), "2017,7,1,0,0,0,7");
}

// Carries run from seconds up to years, and in both directions: month 0 is December of the year
// before, and month -13 of 2017 is November 2015. The row of largest values needs sums wider than
// 32 bits: 2147483647 seconds carry 35791394 minutes onto 2147483647 minutes.
TEST_F(DateReader, NormalisingCarriesWithoutWrapping)
{
    struct Case {
        ZRDateTimeRecord in;
        bool normalised;
        ZRDateTimeRecord out;
    } cases[] = {
        {{2017, 13, 1, 0, 0, 0, 60}, true, {2018, 1, 1, 0, 0, 0, 60}},
        {{2017, 0, 1, 0, 0, 0, 0}, true, {2016, 12, 1, 0, 0, 0, 0}},
        {{2017, -13, 1, 0, 0, 0, 0}, true, {2015, 11, 1, 0, 0, 0, 0}},
        {{2016, 2, 30, 0, 0, 0, 0}, true, {2016, 3, 1, 0, 0, 0, 0}},
        {{2017, 3, 0, 0, 0, 0, 0}, true, {2017, 2, 28, 0, 0, 0, 0}},
        {{2017, 12, 31, 23, 59, 60, 0}, true, {2018, 1, 1, 0, 0, 0, 0}},
        {{2017, 1, 1, 0, 0, -1, 0}, true, {2016, 12, 31, 23, 59, 59, 0}},
        {{2017, 1, 1, 0, -90, 0, 0}, true, {2016, 12, 31, 22, 30, 0, 0}},
        {{2000, 1, 2147483647, 2147483647, 2147483647, 2147483647, 0}, true, {6130745, 5, 29, 12, 21, 7, 0}},
        {{2147483647, 12, 31, 24, 0, 0, 0}, false, {2147483647, 12, 31, 24, 0, 0, 0}},
        {{2147483647, 2147483647, 1, 0, 0, 0, 0}, false, {2147483647, 2147483647, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.year << "-" << c.in.month << "-" << c.in.day);
        ZRDateTimeRecord record = c.in;
        // A result whose year no longer fits 32 bits is refused, and the record must then be
        // unchanged, which is why those rows expect their own input back. The zone is never part
        // of the carrying.
        EXPECT_EQ(ZRDateTimeRecordNormalize(&record), c.normalised);
        EXPECT_EQ(record.year, c.out.year);
        EXPECT_EQ(record.month, c.out.month);
        EXPECT_EQ(record.day, c.out.day);
        EXPECT_EQ(record.hour, c.out.hour);
        EXPECT_EQ(record.minute, c.out.minute);
        EXPECT_EQ(record.second, c.out.second);
        EXPECT_EQ(record.zone, c.out.zone);
    }
}

TEST_F(DateReader, CalendarConversionsKeepToTheRange)
{
    ZRDateTimeRecord record;
    // Fractions are rounded to the nearest second before the parts are worked out: 0.4 is second 0
    // and 0.5 is second 1.
    ASSERT_TRUE(ZRDateTimeSecondsToUniversal(0.4, &record));
    EXPECT_EQ(record.second, 0);
    ASSERT_TRUE(ZRDateTimeSecondsToUniversal(0.5, &record));
    EXPECT_EQ(record.second, 1);
    // The range is judged after rounding: -0.7 becomes -1, and 32535244799.5 becomes one second
    // past the end. NaN compares false with everything, so a check that only looks for values
    // below or above the limits would let it through.
    for (double bad : {-1.6, -1.0, -0.7, 32535244799.5, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ZRDateTimeSecondsToUniversal(bad, &record));
    }
    double seconds = 0;
    // The record is taken as universal time, with no zone applied: the start of 2 January 1970 is
    // 86400, though the local zone is an hour ahead.
    ASSERT_TRUE(ZRDateTimeRecordToSeconds({1970, 1, 2, 0, 0, 0, 0}, &seconds));
    EXPECT_EQ(seconds, 86400);
    EXPECT_FALSE(ZRDateTimeRecordToSeconds({1969, 12, 31, 23, 59, 59, 0}, &seconds));
    EXPECT_FALSE(ZRDateTimeRecordToSeconds({3001, 1, 1, 8, 0, 0, 0}, &seconds));
    ASSERT_TRUE(ZRDateTimeRecordToSeconds({3001, 1, 1, 7, 59, 59, 0}, &seconds));
    EXPECT_EQ(seconds, kZRDateTimeLastSecond);
    ZRDateTimeRecord summer{2017, 7, 1, 0, 0, 0, 0};
    // Rewrites the record in place: local midnight on 1 July is 22:00 on 30 June, crossing a day
    // and a month. The call to ZRDateTimeNormalizeLocal below undoes this and also fills in the
    // zone, in minutes: 120 for summer time.
    ASSERT_TRUE(ZRDateTimeLocalToUniversal(&summer));
    EXPECT_EQ(summer.hour, 22);
    EXPECT_EQ(summer.day, 30);
    ASSERT_TRUE(ZRDateTimeNormalizeLocal(&summer));
    EXPECT_EQ(summer.hour, 0);
    EXPECT_EQ(summer.zone, 120);
    // Half past midnight local time is 23:30 on 31 December 1969 in universal time, so the
    // conversion must fail although the local date is in 1970.
    ZRDateTimeRecord early{1970, 1, 1, 0, 30, 0, 0};
    EXPECT_FALSE(ZRDateTimeLocalToUniversal(&early));
    EXPECT_EQ(early.minute, 30);
    ZRDateTimeRecord now;
    // The fixed wall reading seen in local time: 14 o'clock, with the winter offset of 60 minutes.
    ASSERT_TRUE(ZRDateTimeGetLocalTime(&now));
    EXPECT_EQ(now.hour, 14);
    EXPECT_EQ(now.zone, 60);
}

// A local time skipped by the spring change moves forward by the change, as mktime moves it, in
// zones east and west of Greenwich alike; a repeated autumn time reads as mktime reads it.
TEST_F(DateReader, SummerTimeChangesReadAsTheCLibraryReadsThem)
{
    // The repeated hour is not resolved the same way everywhere. 1509240600 is 01:30 universal
    // time, the second 02:30 in central Europe, already in winter time; 1509859800 is 05:30
    // universal time, the first 01:30 of the EST5EDT rule, still in summer time. The "<-03>3<-02>"
    // rule changes at hour -2, that is 22:00 on Saturday 25 March, so a skipped 22:30 becomes
    // 23:30, the same moment as the first row.
    struct Case {
        const char* zone;
        ZRDateTimeRecord local;
        double seconds;
    } cases[] = {
        {kCentralEurope, {2017, 3, 26, 2, 30, 0, 0}, 1490491800},  // 03:30 summer time
        {"EST5EDT,M3.2.0,M11.1.0", {2017, 3, 12, 2, 30, 0, 0}, 1489303800},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", {2017, 9, 24, 2, 30, 0, 0}, 1506177000},
        {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", {2017, 3, 25, 22, 30, 0, 0}, 1490491800},
        {kCentralEurope, {2017, 10, 29, 2, 30, 0, 0}, 1509240600},
        {"EST5EDT,M3.2.0,M11.1.0", {2017, 11, 5, 1, 30, 0, 0}, 1509859800},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", {2017, 4, 2, 2, 30, 0, 0}, 1491057000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.local.month << "/" << c.local.day);
        setenv("TZ", c.zone, 1);
        // Without rereading, the conversions would go on using the zone of the row before.
        ZRDateTimeReadZone();
        ZRDateTimeRecord record = c.local;
        double seconds = 0;
        ASSERT_TRUE(ZRDateTimeLocalToUniversal(&record));
        ASSERT_TRUE(ZRDateTimeRecordToSeconds(record, &seconds));
        EXPECT_EQ(seconds, c.seconds);
    }
    // Puts the fixture's zone back, because the DateLocaleTest cases have no SetUp to do it for
    // them.
    setenv("TZ", kCentralEurope, 1);
    ZRDateTimeReadZone();
}

// A single letter becomes the "#" conversion without padding and a double one the padded
// conversion: "d" gives %#d, "dd" gives %d. Quoted text loses its quotes, a doubled quote becomes
// one, and a literal percent sign is doubled so that it is not taken for a conversion. Letters
// with no counterpart vanish while the spaces around them stay, as in "MMMMM d G". The narrow
// no-break space becomes a plain one, which is what people type.
TEST(DateLocaleTest, PicturesBecomeFormats)
{
    struct Case {
        const char* picture;
        const char* format;
    } cases[] = {
        {"dd/MM/yyyy", "%d/%m/%Y"},
        {"d.M.yy", "%#d.%#m.%y"},
        {"EEEE, MMMM d, y", "%A, %B %#d, %#Y"},
        {"EEE, MMM d, y", "%a, %b %#d, %#Y"},
        {"h:mm:ss a", "%#I:%M:%S %p"},
        {"h:mm:ss\u202Fa", "%#I:%M:%S %p"},
        {"HH:mm", "%H:%M"},
        {"d 'de' MMMM 'de' y", "%#d de %B de %#Y"},
        {"h 'o''clock' a", "%#I o'clock %p"},
        {"'100%' d", "100%% %#d"},
        {"MMMMM d G", " %#d "},
        {"K:mm", "%#J:%M"},
        {"Bh:mm:ss", "%p%#I:%M:%S"},  // a day period still tells morning from afternoon
        {"h:mm bbbb", "%#I:%M %p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(ZRDateTimeConvertPicture(c.picture), c.format);
    }
}

TEST(DateLocaleTest, TablesOfLocales)
{
    ZRDateTimeLocaleTexts english;
    ASSERT_TRUE(ZRDateTimeBuildLocale("en_US", &english));
    // The table adds its own marks to the converted pictures: "^" before the short date, so the
    // year may be missing, and "!" before the times.
    EXPECT_EQ(english[kZRDateTimeShortDate], "^%#m/%#d/%y");
    EXPECT_EQ(english[kZRDateTimeAbbreviatedDate], "%a, %b %#d, %#Y");
    EXPECT_EQ(english[kZRDateTimeLongDate], "%A, %B %#d, %#Y");
    EXPECT_EQ(english[kZRDateTimeShortTime12], "!%#I:%M %p");
    EXPECT_EQ(english[kZRDateTimeLongTime12], "!%#I:%M:%S %p");
    EXPECT_EQ(english[kZRDateTimeWeekdays], "Sunday");
    // Names lie in consecutive slots starting with January, so an offset of 2 is March.
    EXPECT_EQ(english[kZRDateTimeAbbreviatedMonths + 2], "Mar");
    EXPECT_EQ(english[kZRDateTimeAfterNoon], "PM");

    ZRDateTimeLocaleTexts german;
    ASSERT_TRUE(ZRDateTimeBuildLocale("de_DE", &german));
    EXPECT_EQ(german[kZRDateTimeShortDate], "^%d.%m.%y");
    EXPECT_EQ(german[kZRDateTimeLongDate], "%A, %#d. %B %#Y");
    EXPECT_EQ(german[kZRDateTimeAbbreviatedDate], "%a, %#d. %b %#Y");
    EXPECT_EQ(german[kZRDateTimeLongTime24], "!%H:%M:%S");
    EXPECT_EQ(german[kZRDateTimeMonths + 2], "M\xC3\xA4rz");
    const ZRDateTimeLocale table = ZRDateTimeLocaleViews(german);
    const ZRDateTimeRecord record{2017, 3, 14, 14, 5, 9, 60};
    EXPECT_EQ(ZRDateTimeFormatWith(table, table[kZRDateTimeLongDate], record), "Dienstag, 14. M\xC3\xA4rz 2017");
    size_t position = 0;
    uint32_t fields = 0;
    ZRDateTimeRecord read{};
    // The month is typed in lower case on purpose: the table holds it with a capital, and lenient
    // reading must still match it, along with the non-ASCII letter that follows.
    ASSERT_TRUE(ZRDateTimeParseWithFormat(table, 35, true, table[kZRDateTimeLongDate], "Dienstag, 14. m\xC3\xA4rz 2017",
                                          &position, &read, &fields));
    EXPECT_EQ(read.month, 3);
    EXPECT_EQ(read.day, 14);
    EXPECT_EQ(read.year, 2017);
}

// Dates are written in the Gregorian calendar, so a locale whose own calendar is another one
// still names the Gregorian months (March, not the third month of the Persian or Islamic year).
TEST(DateLocaleTest, MonthsAreGregorianInEveryLocale)
{
    // Persian and Arabic spell March with the same letters, hence the equal bytes. The German row
    // asks for another calendar through the locale name itself, and must still get the Gregorian
    // month.
    struct Case {
        const char* locale;
        const char* march;
    } cases[] = {
        {"fa_IR", "\xD9\x85\xD8\xA7\xD8\xB1\xD8\xB3"},
        {"ar_SA", "\xD9\x85\xD8\xA7\xD8\xB1\xD8\xB3"},
        {"de_DE@calendar=islamic", "M\xC3\xA4rz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ZRDateTimeLocaleTexts texts;
        ASSERT_TRUE(ZRDateTimeBuildLocale(c.locale, &texts));
        EXPECT_EQ(texts[kZRDateTimeMonths + 2], c.march);
    }
}

// Every month and weekday of a locale's dates reads back, also where one name begins another
// (Turkish "Cuma" and "Cumartesi", Vietnamese "thg 1" and "thg 10").
TEST(DateLocaleTest, EveryNameReadsBack)
{
    for (const char* name : {"en_US", "de_DE", "fr_FR", "tr_TR", "vi_VN", "ja_JP"}) {
        ZRDateTimeLocaleTexts texts;
        ASSERT_TRUE(ZRDateTimeBuildLocale(name, &texts)) << name;
        const ZRDateTimeLocale table = ZRDateTimeLocaleViews(texts);
        for (int32_t month = 1; month <= 12; ++month) {
            // Seven days in a row hold each weekday once, so the first week of a month is enough
            // to try every weekday name with that month.
            for (int32_t day = 1; day <= 7; ++day) {
                const ZRDateTimeRecord record{2017, month, day, 0, 0, 0, 0};
                for (uint8_t index : {kZRDateTimeShortDate, kZRDateTimeAbbreviatedDate, kZRDateTimeLongDate}) {
                    const std::string text = ZRDateTimeFormatWith(table, table[index], record);
                    SCOPED_TRACE(std::string(name) + ": " + text);
                    size_t position = 0;
                    uint32_t fields = 0;
                    ZRDateTimeRecord read{};
                    ASSERT_TRUE(ZRDateTimeParseWithFormat(table, 35, true, table[index], text, &position, &read,
                                                          &fields));
                    // Guards against a match on the shorter of two names: stopping after "Cuma" in
                    // "Cumartesi" would leave text unread or fail on the separator that should
                    // follow.
                    EXPECT_EQ(position, text.size());
                    // Where the short date writes only two digits, the cutoff of 35 is what turns
                    // 17 back into 2017.
                    EXPECT_EQ(read.year, 2017);
                    EXPECT_EQ(read.month, month);
                    EXPECT_EQ(read.day, day);
                }
            }
        }
    }
}

// Runs a command with text on its standard input; its output, or nothing when it cannot run.
std::string RunWithInput(const std::string& command, const std::string& input)
{
    char path[] = "/tmp/date_oracle_XXXXXX";
    // mkstemp writes the chosen name over the X's, so path has to be a writable array and holds
    // the real name from here on.
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    // The stream takes over the descriptor, so fclose closes both. It also flushes the text, which
    // must be on disk before the command starts.
    FILE* file = fdopen(fd, "w");
    std::fputs(input.c_str(), file);
    std::fclose(file);
    std::string out;
    // popen offers a pipe in one direction only, so the input goes through a file redirected by
    // the shell. The redirection is appended at the end, so command must be a single command for
    // it to apply to the right one.
    if (FILE* pipe = popen((command + " < " + path).c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, count);
        // A failed command, including one the shell cannot find, may have printed part of its
        // answer. Dropping that leaves callers one test for trouble: the number of lines is wrong.
        if (pclose(pipe) != 0)
            out.clear();
    }
    std::remove(path);
    return out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline makes no extra empty entry after a final newline, and empty text gives no lines at
    // all, so callers can compare the count directly with what they asked.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Our forms of random moments under two zones with summer time, against GNU date.
TEST_F(DateReader, AgreesWithGnuDate)
{
    // A fixed seed keeps the moments the same from run to run, so a failure can be repeated.
    std::mt19937_64 random(36);
    std::uniform_int_distribution<int64_t> moments(0, 32535244799);
    // Both ends of the range, the fixed Tuesday, and 1509239000, which is 200 seconds after
    // central Europe leaves summer time and so lies inside the repeated hour.
    std::vector<int64_t> seconds{0, 32535244799, 1489496709, 1509239000};
    while (seconds.size() < 300)
        seconds.push_back(moments(random));
    std::string input;
    // The "@" tells GNU date that the line is a count of seconds since 1970.
    for (int64_t s : seconds)
        input.append("@").append(std::to_string(s)).append("\n");
    for (const char* zone : {kCentralEurope, "EST5EDT,M3.2.0,M11.1.0"}) {
        SCOPED_TRACE(zone);
        // One process answers for the whole list, a line per moment with the parts split by bars:
        // internet date, long date, short date, long time, items, weekday. LC_ALL=C keeps the
        // names English, and "%-" drops the padding.
        const std::string command = std::string("TZ='") + zone +
                                    "' LC_ALL=C date -f - '+%a, %-d %b %Y %H:%M:%S %z|%A, %B %-d, %Y|%-m/%-d/%y|"
                                    "%-I:%M:%S %p|%Y,%-m,%-d,%-H,%-M,%-S|%w'";
        const std::vector<std::string> expected = Lines(RunWithInput(command, input));
        if (expected.size() != seconds.size())
            GTEST_SKIP() << "GNU date is not available";
        // The command got its zone on its own command line; this process has to switch to the same
        // one before its forms can be compared.
        setenv("TZ", zone, 1);
        ZRDateTimeReadZone();
        for (size_t i = 0; i < seconds.size(); ++i) {
            const std::string text = std::to_string(seconds[i]);
            SCOPED_TRACE(text);
            std::string oracle = expected[i];
            // The line is cut from the right. For "...|2017,3,14,14,5,9|2" the last bar sets off
            // the weekday and the one before it the items. GNU date counts Sunday as 0 and our
            // items count it as 1, so the result is "2017,3,14,14,5,9,3".
            const size_t bar = oracle.rfind('|');
            const std::string items = oracle.substr(oracle.rfind('|', bar - 1) + 1, bar - oracle.rfind('|', bar - 1) - 1) +
                                      "," + std::to_string(std::stoi(oracle.substr(bar + 1)) + 1);
            oracle = oracle.substr(0, oracle.rfind('|', bar - 1));
            // The order of these four parts must match the start of the format given to GNU date.
            const std::string ours = Convert(text, 0, 0, kZRDateFormInternetDate, 0) + "|" +
                                     Convert(text, 0, 0, kZRDateFormLongDate, 0) + "|" +
                                     Convert(text, 0, 0, kZRDateFormShortDate, 0) + "|" +
                                     Convert(text, 0, 0, kZRDateFormLongTime, 0);
            EXPECT_EQ(ours, oracle);
            EXPECT_EQ(Convert(text, 0, 0, kZRDateFormItems, 0), items);
            // This holds in the repeated autumn hour as well, because the internet date carries
            // its own offset.
            EXPECT_EQ(Seconds(Convert(text, 0, 0, kZRDateFormInternetDate, 0)), double(seconds[i]));
            // Items name a local time, which is ambiguous only in the hour repeated in autumn.
            ZRDateTimeRecord later, earlier;
            // An hour is repeated if the clock shows the same time one hour earlier or later:
            // 1509239000 and the moment 3600 seconds before it both read 2:03:20 AM. Next to the
            // ends of the range one neighbour is refused and the moment counts as not repeated.
            // The short circuit keeps later and earlier from being used when their conversion
            // failed.
            const bool repeated = ZRDateTimeSecondsToUniversal(double(seconds[i]) + 3600, &later) &&
                                  ZRDateTimeSecondsToUniversal(double(seconds[i]) - 3600, &earlier) &&
                                  ZRDateTimeNormalizeLocal(&later) && ZRDateTimeNormalizeLocal(&earlier) &&
                                  (Convert(std::to_string(seconds[i] + 3600), 0, 0, kZRDateFormLongTime, 0) ==
                                       Convert(text, 0, 0, kZRDateFormLongTime, 0) ||
                                   Convert(std::to_string(seconds[i] - 3600), 0, 0, kZRDateFormLongTime, 0) ==
                                       Convert(text, 0, 0, kZRDateFormLongTime, 0));
            // Second 0 under the EST5EDT rule is 1969,12,31,19,0,0,4 in items. It must still read
            // back as 0, since the range is judged in universal time and not by the local year.
            if (!repeated) {
                EXPECT_EQ(Seconds(items), double(seconds[i]));
            }
        }
    }
    setenv("TZ", kCentralEurope, 1);
    ZRDateTimeReadZone();
}

// Python's email.utils reads our internet dates, and we read its local-time dates.
TEST_F(DateReader, AgreesWithPythonEmailUtils)
{
    std::mt19937_64 random(43);
    std::uniform_int_distribution<int64_t> moments(0, 32535244799);
    std::vector<int64_t> seconds;
    std::string ours;
    while (seconds.size() < 200) {
        seconds.push_back(moments(random));
        ours += Convert(std::to_string(seconds.back()), 0, 0, kZRDateFormInternetDate, 0) + "\n";
    }
    std::string numbers;
    for (int64_t s : seconds)
        numbers += std::to_string(s) + "\n";
    // Standard input holds our dates, a line "--", then the plain numbers. The first loop turns
    // our dates into seconds and the second writes the numbers as local internet dates. The "if
    // line" skips the empty piece that split leaves after the final newline.
    const std::string script =
        "import sys, email.utils as u\n"
        "lines = sys.stdin.read().split('\\n')\n"
        "half = lines.index('--')\n"
        "for line in lines[:half]: print(int(u.mktime_tz(u.parsedate_tz(line))))\n"
        "for line in lines[half + 1:]:\n"
        "    if line: print(u.formatdate(int(line), localtime=True))\n";
    // The script needs a file of its own, because standard input is already taken by the data.
    char path[] = "/tmp/date_oracle_py_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    std::fputs(script.c_str(), file);
    std::fclose(file);
    const std::vector<std::string> answers =
        Lines(RunWithInput(std::string("TZ='") + kCentralEurope + "' python3 " + path, ours + "--\n" + numbers));
    std::remove(path);
    // Two answers are due for each moment, one from each loop. A missing interpreter gives no
    // output and ends here as a skip, before the indexing below.
    if (answers.size() != 2 * seconds.size())
        GTEST_SKIP() << "python3 is not available";
    for (size_t i = 0; i < seconds.size(); ++i) {
        SCOPED_TRACE(seconds[i]);
        // The first half of the answers checks our writer by Python's reader; the second half,
        // offset by the number of moments, checks our reader by Python's writer.
        EXPECT_EQ(answers[i], std::to_string(seconds[i]));
        EXPECT_EQ(Seconds(answers[seconds.size() + i]), double(seconds[i]));
    }
}

}  // namespace
