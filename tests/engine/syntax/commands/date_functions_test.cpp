// The clock functions from script text, with the clock held still at a known moment in a pinned
// zone: every spelling and adjective form, and the words that only look like one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/syntax/core/eval_fixture.h"
#include "platform/clock.h"
#include "runtime/globals.h"
#include "system/system.h"

namespace {

// Central European time, pinned before the first conversion reads the zone.
const bool kZonePinned = [] {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    setenv("LC_ALL", "C", 1);
    return true;
}();

// 2017-03-14 14:05:09.9996 local time, a Tuesday.
double s_wall = 1489496709.9996;

double WallReading()
{
    return s_wall;
}

uint64_t StillNow(void*)
{
    return 5'000'000;
}

void NoAdvance(void*, uint64_t) {}

const ZRPlatformTestClock kStillClock{StillNow, NoAdvance, nullptr};

class DateFunctions : public EvalTest {
protected:
    void SetUp() override
    {
        EvalTest::SetUp();
        ASSERT_TRUE(kZonePinned);
        ZRPlatformClockSetTestClock(&kStillClock);
        ZRPlatformClockSetWallReading(WallReading);
        ZRSystemResetTimeBase();
    }
    void TearDown() override
    {
        ZRtwelvehourtime = true;
        ZRPlatformClockSetWallReading(nullptr);
        ZRPlatformClockSetTestClock(nullptr);
        ZRSystemResetTimeBase();
        EvalTest::TearDown();
    }
};

TEST_F(DateFunctions, CountsOfTheClock)
{
    ExpectValues({
        {"the seconds", "1489496709"},
        {"the secs", "1489496709"},
        {"seconds()", "1489496709"},
        {"the short seconds", "1489496709"},
        {"the milliseconds", "1489496709999"},
        {"the millisecs", "1489496709999"},
        {"the ticks", "89369802599"},
        {"the long seconds > 1489496709.99", "true"},
        {"the long milliseconds - the milliseconds > 0.5", "true"},
        {"the long ticks - the ticks > 0.9", "true"},
    });
}

TEST_F(DateFunctions, DatesAndTimesInEachForm)
{
    ExpectValues({
        {"the date", "3/14/17"},
        {"date()", "3/14/17"},
        {"the short date", "3/14/17"},
        {"the abbr date", "Tue, Mar 14, 2017"},
        {"the abbreviated date", "Tue, Mar 14, 2017"},
        {"the long date", "Tuesday, March 14, 2017"},
        {"the detailed date", "Tuesday, March 14, 2017"},
        {"the long english date", "Tuesday, March 14, 2017"},
        {"the abbrev system date", "Tue, Mar 14, 2017"},
        {"the internet date", "Tue, 14 Mar 2017 14:05:09 +0100"},
        {"the time", "2:05 PM"},
        {"time()", "2:05 PM"},
        {"the long time", "2:05:09 PM"},
        {"the long date & \"|\" & the time", "Tuesday, March 14, 2017|2:05 PM"},
    });
    ExpectValues({{"the time", "14:05"}, {"the long time", "14:05:09"}}, {},
                 [](ZRExecContext&) { ZRtwelvehourtime = false; });
}

TEST_F(DateFunctions, NamesAndFormats)
{
    ExpectValues({
        {"the monthNames", "January\nFebruary\nMarch\nApril\nMay\nJune\nJuly\nAugust\nSeptember\nOctober\n"
                           "November\nDecember"},
        {"line 3 of monthNames()", "March"},
        {"the short monthNames", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"},
        {"line 12 of the abbr monthNames", "Dec"},
        {"line 2 of the long monthNames", "February"},
        {"the abbreviated weekdayNames", "Sun\nMon\nTue\nWed\nThu\nFri\nSat"},
        {"the short weekdayNames", "1\n2\n3\n4\n5\n6\n7"},
        {"line 7 of the english weekdayNames", "Saturday"},
        {"the number of lines of the weekdayNames", "7"},
        {"the dateFormat", "%#m/%#d/%y"},
        {"the long dateFormat", "%A, %B %#d, %#Y"},
        {"the abbr dateFormat", "%a, %b %#d, %#Y"},
        {"the long english dateFormat", "%A, %B %#d, %#Y"},
        {"the long system dateFormat", "%A, %B %#d, %#Y"},
        {"line 2 of long monthNames", "February"},  // an adjective without "the"
        {"line 2 of abbr weekdayNames", "Mon"},
    });
}

TEST_F(DateFunctions, WordsThatAreNoClockForm)
{
    ExpectParseErrors({
        {"date(1)", {141}},
        // The second adjective names the word table and follows the form; "internet" goes only
        // with the date.
        {"the english long date", {292}},
        {"the system abbrev date", {292}},
        {"the system long dateFormat", {292}},
        {"the internet time", {122}},
        {"the internet monthNames", {122}},
    });
    // An adjective before anything but a clock function stays a property word.
    EXPECT_FALSE(EvalText("the long").ok);
    EXPECT_FALSE(EvalText("the long foo").ok);
}

}  // namespace
