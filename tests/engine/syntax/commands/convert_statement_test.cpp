// "convert" and "is a date" from script, and sorting by date: the form words and their errors,
// containers and values, the result, and the settings that change how dates read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "library/date_time.h"
#include "platform/clock.h"
#include "support/script_harness.h"
#include "system/system.h"

namespace {

// 2017-03-14 14:05:09 in central European time, a Tuesday.
double TuesdayAfternoon()
{
    // This is 13:05:09 in UTC, and the pinned zone adds an hour. Local midnight of that day is
    // 1489446000, 50709 seconds earlier, which the cases expect for a date with no time.
    return 1489496709;
}

struct ScriptCase {
    const char* body;  // statements that leave the answer in r
    const char* r;
};

// Runs each body in a handler, with the clock at the Tuesday afternoon, and compares r.
void ExpectResults(std::initializer_list<ScriptCase> cases)
{
    // Summer time starts on the last Sunday of March, so 14 March is still at +0100. The variables
    // must be set before the zone is read, or the expected seconds would depend on the machine.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    setenv("LC_ALL", "C", 1);
    ZRDateTimeReadZone();
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        // "3/14" takes its year and "10:05 PM" its day from this reading, so the answers hold
        // whenever the test runs. The time base is reset after the reading changes, here and when
        // it is removed below.
        ZRPlatformClockSetWallReading(TuesdayAfternoon);
        ZRSystemResetTimeBase();
        ASSERT_TRUE(harness.SetScript(std::string("on test\n  ") + c.body + "\n  probe r\nend test"))
            << testing::PrintToString(harness.ParseErrorCodes());
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrorCodes());
        // Compared as text, so "1489446000.00" and "1489446000" are different answers.
        EXPECT_EQ(harness.Probe().parameters.at(0), c.r);
        ZRPlatformClockSetWallReading(nullptr);
        ZRSystemResetTimeBase();
    }
}

}  // namespace

TEST(ConvertStatement, FormsOfContainersAndValues)
{
    // A time is added to local midnight: 10:05 PM is 79500 seconds, giving 1489525500, and the
    // internet form's 10:05 at +0100 is 36300, giving 1489482300. The last date item is the
    // weekday counted from Sunday as 1, so Tuesday is 3; month 13 of 2017 carries over to January
    // 2018. A container is changed in place, while a plain value's date goes to "it". 1e300 is too
    // large for a date and stays as it was.
    ExpectResults({
        {"put \"3/14/17\" into r\n  convert r to long date", "Tuesday, March 14, 2017"},
        {"put \"3/14/17\" into r\n  convert r from short date to abbr date", "Tue, Mar 14, 2017"},
        {"put \"3/14/17\" into r\n  convert r to seconds", "1489446000"},
        {"put \"3/14/17\" into r\n  convert r to secs", "1489446000"},
        {"put 1489496709 into r\n  convert r to long date and long time", "Tuesday, March 14, 2017 2:05:09 PM"},
        {"put 1489496709 into r\n  convert r to dateitems", "2017,3,14,14,5,9,3"},
        {"put 1489496709 into r\n  convert r to internet date", "Tue, 14 Mar 2017 14:05:09 +0100"},
        {"put 1489496709 into r\n  convert r to english long time", "2:05:09 PM"},
        {"put 1489496709 into r\n  convert r to system short date", "3/14/17"},
        {"put 1489496709 into r\n  convert r to time", "2:05 PM"},
        {"put 1489496709 into r\n  set the twelveHourTime to false\n  convert r to long time", "14:05:09"},
        {"put \"Tue, 14 Mar 2017 10:05:00 +0100\" into r\n  convert r to seconds", "1489482300"},
        {"put \"2017,13,1,0,0,0,0\" into r\n  convert r from dateitems to long date", "Monday, January 1, 2018"},
        {"put \"3/14\" into r\n  convert r to seconds", "1489446000"},
        {"put \"10:05 PM March 14, 2017\" into r\n  convert r to seconds", "1489525500"},
        {"put \"March 14, 2017 10:05 PM\" into r\n  convert r to seconds", "1489525500"},
        {"put \"x,3/14/17\" into r\n  convert item 2 of r to long date", "x,Tuesday, March 14, 2017"},
        {"convert \"3/14/17\" to long date\n  put it into r", "Tuesday, March 14, 2017"},
        {"convert (\"3/14/\" & 17) to dateItems\n  put it into r", "2017,3,14,0,0,0,3"},
        {"put 1e300 into r\n  convert r from seconds to long date", "1e300"},
        {"set the numberFormat to \"0.00\"\n  put \"3/14/17\" into r\n  convert r to seconds", "1489446000.00"},
    });
}

TEST(ConvertStatement, ResultSaysWhetherItWasADate)
{
    // Rejected here are a month without a day, seconds below zero or far too large, an hour item
    // out of range, and a short date where "from long date" asks for another form. The body that
    // converts twice shows that success empties the result, as nothing follows its bar. Had a
    // rounded text been written back for -1/3, the comparison would give false.
    ExpectResults({
        {"put \"March 2017\" into r\n  convert r to long date\n  put \"|\" & the result after r",
         "March 2017|invalid date"},
        {"put \"3/14/35\" into r\n  convert r to long date\n  put \"|\" & the result after r", "3/14/35|invalid date"},
        {"put -1 into r\n  convert r to long date\n  put \"|\" & the result after r", "-1|invalid date"},
        {"put 99999999999 into r\n  convert r to long date\n  put \"|\" & the result after r",
         "99999999999|invalid date"},
        {"put \"2017,3,14,99999999999,0,0,0\" into r\n  convert r to seconds\n  put \"|\" & the result after r",
         "2017,3,14,99999999999,0,0,0|invalid date"},
        {"put \"3/14/17\" into r\n  convert r from long date to seconds\n  put \"|\" & the result after r",
         "3/14/17|invalid date"},
        {"convert \"nonsense\" to long date\n  put it & \"|\" & the result into r", "nonsense|invalid date"},
        {"convert \"nonsense\" to long date\n  put \"3/14/17\" into r\n  convert r to seconds\n"
         "  put \"|\" & the result after r",
         "1489446000|"},
        // A container that holds no date keeps what it held, not the text it was read as.
        {"put 1 into a[\"x\"]\n  convert a to seconds\n  put (a is an array) && a[\"x\"] && the result into r",
         "true 1 invalid date"},
        {"put -1/3 into x\n  convert x to long date\n  put (x = -1/3) && the result into r", "true invalid date"},
        {"put \"a,-2,c\" into r\n  convert item 2 of r to seconds\n"
         "  put \"|\" & the result after r",
         "a,-2,c|invalid date"},
    });
}

// A container's keys and chunk expressions run once: the date goes back where it was read from.
TEST(ConvertStatement, ContainerExpressionsRunOnce)
{
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    setenv("LC_ALL", "C", 1);
    ZRDateTimeReadZone();
    // The expected text is the container, a space and the number of calls. A second evaluation
    // when storing would show in both: the first body would give "10,10,30 2", with item 1's date
    // put into item 2. Its "10" is itself a date, ten seconds after the epoch, so it comes back
    // unchanged.
    const ScriptCase cases[] = {
        {"put \"10,20,30\" into v\n  convert item nextIndex() of v to seconds", "10,20,30 1"},
        {"put \"3/14/17,x\" into v\n  convert item nextIndex() of v to seconds", "1489446000,x 1"},
        {"put \"3/14/17\" into a[1]\n  convert a[nextIndex()] to seconds\n  put a[1] & \"/\" & a[2] into v",
         "1489446000/ 1"},
        {"put \"3/14/17\" into a[1][2]\n  convert a[1][nextIndex() + 1] to seconds\n  put a[1][2] into v",
         "1489446000 1"},
        {"put \"x\" & return & \"3/14/17\" into v\n  convert word 1 of line nextIndex() + 1 of v to seconds",
         "x\n1489446000 1"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        // sCount belongs to the script and not to the handler, so it outlives each call of
        // nextIndex. The new harness starts it afresh, which makes the first index 1.
        ASSERT_TRUE(harness.SetScript(std::string("local sCount\nfunction nextIndex\n  add 1 to sCount\n"
                                                  "  return sCount\nend nextIndex\non test\n  ") +
                                      c.body + "\n  probe v && sCount\nend test"))
            << testing::PrintToString(harness.ParseErrorCodes());
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrorCodes());
        EXPECT_EQ(harness.Probe().parameters.at(0), c.r);
    }
}

TEST(ConvertStatement, SettingsOfTheHandler)
{
    // The cutoff picks the century of a two-digit year: 45 is under 50 and becomes 2045, while 17
    // is over 10, falls in 1917 and cannot be converted. In the C locale the system's long date
    // reads like the English one.
    ExpectResults({
        {"set the centuryCutoff to 50\n  put \"3/14/45\" into r\n  convert r to long date", "Tuesday, March 14, 2045"},
        {"set the centuryCutoff to 10\n  put \"3/14/17\" into r\n  convert r to long date", "3/14/17"},
        {"set the useSystemDate to true\n  put 1489496709 into r\n  convert r to long date",
         "Tuesday, March 14, 2017"},
        {"set the useSystemDate to true\n  put the long date into r", "Tuesday, March 14, 2017"},
    });
}

TEST(ConvertStatement, IsADate)
{
    // A time alone counts as a date, so "is not a date" gives false for "10:05 PM". A well-formed
    // internet date in the year 3001 does not, as it is past the range.
    ExpectResults({
        {"put (\"3/14/17\" is a date) & (\"March 2017\" is a date) into r", "truefalse"},
        {"put (1489496709 is a date) & (-1 is a date) & (\"\" is a date) into r", "truefalse" "false"},
        {"put (\"nonsense\" is not a date) & (\"10:05 PM\" is not a date) into r", "truefalse"},
        {"put (\"Thu, 1 Jan 3001 08:00:00 +0000\" is a date) into r", "false"},
    });
}

TEST(ConvertStatement, SortByDate)
{
    // The replacements turn the commas into semicolons and then restore the one inside "March 14,
    // 2017", leaving four items. 1/1/70 1:00 AM is second 0 in the pinned zone, and "x", which is
    // no date, sorts even before that. In the second body the bare times fall on the clock's day,
    // after its midnight at 1489446000.
    ExpectResults({
        {"put \"3/15/17,March 14, 2017,1/1/70 1:00 AM,x\" into r\n  set the itemDelimiter to \";\"\n"
         "  replace \",\" with \";\" in r\n  replace \"March 14; \" with \"March 14, \" in r\n"
         "  sort items of r dateTime",
         "x;1/1/70 1:00 AM;March 14, 2017;3/15/17"},
        {"put \"10:05 PM\" & return & \"9:00 AM\" & return & \"1489446000\" into r\n  sort r descending dateTime",
         "10:05 PM\n9:00 AM\n1489446000"},
    });
}

TEST(ConvertStatement, ParseErrors)
{
    // The statement's own code, after any the operand's parse added.
    struct Case {
        const char* line;
        // 62 is a missing "to", 60 a line that ends where a form is needed, 61 a word that is no
        // form, 58 a doubled "and", and 59 an operand that does not parse. In "from to long date"
        // the "to" is taken as the form word, hence 61.
        int code;
    } cases[] = {
        {"convert x", 62},
        {"convert x to", 60},
        {"convert x to long", 60},
        {"convert x to long date and", 60},
        {"convert x to long date and and long time", 58},
        {"convert x to banana", 61},
        {"convert x from to long date", 61},
        {"convert ( to long date", 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptHarness harness;
        EXPECT_FALSE(harness.SetScript(std::string("on test\n  local x\n  ") + c.line + "\nend test"));
        const std::vector<int> codes = harness.ParseErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end()) << testing::PrintToString(codes);
        // 60 and 61 are counted together: when one is expected, exactly one may appear, and
        // otherwise neither. A bad form reported twice would fail here.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 60) + std::count(codes.begin(), codes.end(), 61),
                  c.code == 60 || c.code == 61 ? 1 : 0);
    }
}
