// Dates and times: the format writer over fixed records, and the clock readings' dates, times and
// counts in a zone pinned before anything reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "library/date_time.h"

namespace {

// Central European time with its summer rule, pinned before the first conversion reads the zone.
const bool kZonePinned = [] {
    // POSIX gives the offset as what is added to local time to reach UTC, so CET-1 lies one hour
    // ahead of UTC. Summer time starts on the last Sunday of March and ends on the last Sunday of
    // October at 3:00. As a namespace-scope initialiser this runs before main, hence before gtest
    // enters a test body, and the final 1 replaces a TZ already set in the environment.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    return true;
}();

// 2017-03-14 14:05:09 in that zone (a Tuesday, before the summer rule starts).
constexpr double kTuesdayAfternoon = 1489496709;
// 2017-07-01 00:00:00 local, under summer time.
constexpr double kSummerMidnight = 1498860000;

TEST(DateTimeFormatTest, ConversionsOverARecord)
{
    // The last field is the offset from UTC in minutes: 60 prints as +0100, and -330 as -0530 (5 *
    // 60 + 30).
    const ZRDateTimeRecord morning{2017, 3, 4, 9, 5, 7, 60};
    const ZRDateTimeRecord midnight{2005, 12, 25, 0, 0, 0, -330};
    const ZRDateTimeRecord noon{1999, 1, 1, 12, 30, 0, 0};
    struct Case {
        // Held by reference, so the records must be declared before the table and outlive it.
        const ZRDateTimeRecord& record;
        const char* format;
        const char* expected;
    } cases[] = {
        {morning, "%d/%m/%y %H:%M:%S", "04/03/17 09:05:07"},
        {morning, "%#d/%#m/%#y %#H:%#M:%#S", "4/3/17 9:5:7"},
        {morning, "!%a %A %b %B", "Sat Saturday Mar March"},
        {morning, "^%Y|%#Y|%z", "2017|2017|+0100"},
        {midnight, "%I %#I %J %p %z", "12 12 00 AM -0530"},
        {noon, "%I %J %p %w %%", "12 00 PM 6 %"},
        {noon, "%q%#", ""},
        {morning, kZRDateTimeItemsFormat.data(), "2017,3,4,9,5,7,7"},
        {morning, kZRDateTimeInternetFormat.data(), "Sat, 4 Mar 2017 09:05:07 +0100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(ZRDateTimeFormatWith(ZRenglishdatelocale, c.format, c.record), c.expected);
    }
}

TEST(DateTimeFormatTest, WeekdaysAndLeapYears)
{
    struct Case {
        ZRDateTimeRecord record;
        // Weekdays count from Sunday as 1 to Saturday as 7, so Thursday 1 January 1970 is 5.
        int32_t weekday;
    } cases[] = {
        {{1970, 1, 1}, 5}, {{2000, 2, 29}, 3}, {{2017, 3, 14}, 3}, {{2017, 1, 1}, 1}, {{3000, 12, 31}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.year);
        EXPECT_EQ(ZRDateTimeRecordWeekday(c.record), c.weekday);
    }
    // The century years separate the full rule from plain division by four: 2000 divides by 400,
    // 1900 only by 100.
    EXPECT_TRUE(ZRDateTimeIsLeapYear(2000));
    EXPECT_TRUE(ZRDateTimeIsLeapYear(2016));
    EXPECT_FALSE(ZRDateTimeIsLeapYear(1900));
    EXPECT_FALSE(ZRDateTimeIsLeapYear(2017));
}

TEST(DateTimeClockTest, DatesAndTimesInEachForm)
{
    ASSERT_TRUE(kZonePinned);
    struct Case {
        double seconds;
        bool time;
        int32_t form;
        // Only the time formatter takes this flag; in the date rows its value has no effect.
        bool twelveHour;
        const char* expected;
    } cases[] = {
        {kTuesdayAfternoon, false, kZRDateFormNone, true, "3/14/17"},
        {kTuesdayAfternoon, false, kZRDateFormShort, true, "3/14/17"},
        {kTuesdayAfternoon, false, kZRDateFormAbbreviated, true, "Tue, Mar 14, 2017"},
        {kTuesdayAfternoon, false, kZRDateFormLong, true, "Tuesday, March 14, 2017"},
        {kTuesdayAfternoon, false, kZRDateFormEnglish + kZRDateFormLong, true, "Tuesday, March 14, 2017"},
        {kTuesdayAfternoon, false, kZRDateFormInternet, true, "Tue, 14 Mar 2017 14:05:09 +0100"},
        {kTuesdayAfternoon, false, kZRDateFormItems, true, "3/14/17"},
        {kTuesdayAfternoon, true, kZRDateFormNone, true, "2:05 PM"},
        {kTuesdayAfternoon, true, kZRDateFormLong, true, "2:05:09 PM"},
        {kTuesdayAfternoon, true, kZRDateFormLong, false, "14:05:09"},
        {kTuesdayAfternoon, true, kZRDateFormAbbreviated, false, "14:05"},
        {kTuesdayAfternoon, true, kZRDateFormInternet, false, "Tue, 14 Mar 2017 14:05:09 +0100"},
        {kSummerMidnight, true, kZRDateFormLong, true, "12:00:00 AM"},
        {kSummerMidnight, false, kZRDateFormInternet, true, "Sat, 1 Jul 2017 00:00:00 +0200"},
        {kSummerMidnight + 0.75, true, kZRDateFormLong, false, "00:00:00"},
        {0, false, kZRDateFormLong, true, "Thursday, January 1, 1970"},
        {kZRDateTimeLastSecond, false, kZRDateFormInternet, true, "Thu, 1 Jan 3001 08:59:59 +0100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string out;
        // Fractions are dropped, not rounded: 0.75 seconds past midnight still reads 00:00:00.
        ASSERT_TRUE(c.time ? ZRDateTimeFormatTimeAt(c.seconds, c.form, c.twelveHour, &out)
                           : ZRDateTimeFormatDateAt(c.seconds, c.form, &out));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(DateTimeClockTest, ReadingsThatAreNoDateFail)
{
    // Both ends of the range are tried one second outside. NaN needs its own row because it
    // compares false with every bound.
    for (double seconds : {-1.0, kZRDateTimeLastSecond + 1, 1e300, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(seconds);
        // A failed call must leave the caller's string as it was, so one value is carried through
        // both calls.
        std::string out = "kept";
        EXPECT_FALSE(ZRDateTimeFormatDateAt(seconds, kZRDateFormShort, &out));
        EXPECT_FALSE(ZRDateTimeFormatTimeAt(seconds, kZRDateFormLong, true, &out));
        EXPECT_EQ(out, "kept");
    }
}

TEST(DateTimeClockTest, CountsFloorUnlessLong)
{
    // 12.9996 s is 12999.6 ms; rounding would give 13000, so 12999 proves the floor.
    EXPECT_EQ(ZRDateTimeMillisecondsAt(12.9996, false), 12999);
    EXPECT_DOUBLE_EQ(ZRDateTimeMillisecondsAt(12.9996, true), 12999.6);
    EXPECT_EQ(ZRDateTimeSecondsAt(12.9996, false), 12);
    EXPECT_DOUBLE_EQ(ZRDateTimeSecondsAt(12.9996, true), 12.9996);
    // A tick is a sixtieth of a second: 12.9996 * 60 = 779.976, floored to 779.
    EXPECT_EQ(ZRDateTimeTicksAt(12.9996, false), 779);
    EXPECT_DOUBLE_EQ(ZRDateTimeTicksAt(12.9996, true), 779.976);
    EXPECT_EQ(ZRDateTimeSecondsAt(kTuesdayAfternoon + 0.5, false), kTuesdayAfternoon);
}

}  // namespace
