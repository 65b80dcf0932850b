// The engine globals' defaults after start-up, and the values they hold.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "objects/grid.h"
#include "objects/link_attributes.h"
#include "runtime/globals.h"

namespace {

// Brings the engine globals up before each test and takes them down after it, so that tests can
// read the plain global variables directly and compare them with literal defaults. The tests of
// numbers and flags copy the globals into tables and check them row by row. Two tests change
// globals and then initialise a second time, with no release in between, to see the changed values
// replaced. The allocation test does without the fixture, because it must run start-up itself,
// again and again, with a different allocation failing each time.
class EngineGlobals : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body but still call TearDown, so the release
    // also has to cope with a start-up that failed.
    void SetUp() override { ASSERT_TRUE(ZREngineInitGlobals()); }
    void TearDown() override { ZREngineReleaseGlobals(); }
};

}  // namespace

TEST_F(EngineGlobals, NumbersStartAtTheirDefaults)
{
    struct Case { const char* name; double value; double expected; };
    // The table is filled in when the test body runs, so each value is a copy taken after SetUp.
    // Widening to double lets whole numbers and fractions share one table. The idleticks row is
    // derived from the idle rate: 200 * 60 / 1000 = 12.
    const Case cases[] = {
        {"idlerate", double(ZRidlerate), 200},
        {"idleticks", double(ZRidlerate * 60 / 1000), 12},
        {"blinkrate", double(ZRblinkrate), 600},
        {"effectrate", double(ZReffectrate), 2000},
        {"movespeed", double(ZRmovespeed), 200},
        {"tooltipdelay", double(ZRtooltipdelay), 500},
        {"tooltip display time", double(ZRtooltipdisplaytime), 5000},
        {"doubleclickinterval", double(ZRdoubleclickinterval), 250},
        {"doubleclickdelta", double(ZRdoubleclickdelta), 4},
        {"dragdelta", double(ZRdragdelta), 4},
        {"repeatrate", double(ZRrepeatrate), 50},
        {"repeatdelay", double(ZRrepeatdelay), 250},
        {"typingrate", double(ZRtypingrate), 100},
        {"syncrate", double(ZRsyncrate), 20},
        {"qtidlerate", double(ZRqtidlerate), 50},
        {"sockettimeoutinterval (seconds)", ZRsockettimeoutinterval, 10},
        {"recursionlimit", double(ZRrecursionlimit), 400000},
        {"stackfileversion", double(ZRstackfileversion), 8100},
        {"extendkey", double(ZRextendkey), 5},
        {"jpegquality", double(ZRjpegquality), 100},
        {"paintcompression", double(ZRpaintcompression), 6},
        {"screengamma", ZRscreengamma, 2.2},
        {"recordrate", ZRrecordrate, 22.05},
        {"recordchannels", double(ZRrecordchannels), 1},
        {"recordsamplesize", double(ZRrecordsamplesize), 8},
        {"userlevel", double(ZRuserlevel), 8},
        {"lookandfeel", double(ZRlookandfeel), 2},
        {"tool", double(ZRtool), 1},
        {"brush", double(ZRbrush), 108},
        {"spray", double(ZRspray), 134},
        {"eraser", double(ZReraser), 102},
        {"penpattern", double(ZRpenpattern), 136},
        {"brushpattern", double(ZRbrushpattern), 136},
        {"gridsize", double(ZRgridsize), 4},
        {"multispace", double(ZRmultispace), 1},
        {"polysides", double(ZRpolysides), 4},
        {"roundradius", double(ZRroundradius), 15},
        {"arcangle", double(ZRarcangle), 360},
        {"slices", double(ZRslices), 16},
        {"selectionmode", double(ZRselectionmode), 1},
        {"maxwait", ZRmaxwait, 60},
        {"tooltip font size", double(ZRtooltipfontsize), 12},
        {"waitdepth", double(ZRwaitdepth), 0},
        {"deferredwork", double(ZRdeferredwork), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is exact, so 2.2 and 22.05 match only if the global holds the same double
        // as the literal; a float widened to double would fail.
        EXPECT_EQ(c.value, c.expected);
    }
    // The trailing space counts: the text is four characters long and must be followed by a
    // terminating zero.
    EXPECT_STREQ(ZRrecordcompression, "raw ");
    EXPECT_STREQ(ZRrecordinput, "dflt");
}

TEST_F(EngineGlobals, FlagsStartAtTheirDefaults)
{
    struct Case { const char* name; bool value; bool expected; };
    // Only the last three rows expect false; a new flag that starts switched off needs its false
    // written out here.
    const Case cases[] = {
        {"pointerfocus", ZRpointerfocus, true},       {"raisemenus", ZRraisemenus, true},
        {"raisepalettes", ZRraisepalettes, true},     {"activatepalettes", ZRactivatepalettes, true},
        {"dontuseqt", ZRdontuseqt, true},             {"dontuseqteffects", ZRdontuseqteffects, true},
        {"proportionalthumbs", ZRproportionalthumbs, true}, {"underlinelinks", ZRdefaultlinkattributes.underline, true},
        {"allowinterrupts", ZRallowinterrupts, true}, {"systemfileselector", ZRsystemfileselector, true},
        {"systemcolorselector", ZRsystemcolorselector, true},
        {"systemprintselector", ZRsystemprintselector, true},
        {"twelvehourtime", ZRtwelvehourtime, true},   {"grid", ZRgridon, true},
        {"blindtyping", ZRblindtyping, true},         {"powerkeys", ZRpowerkeys, true},
        {"navigationarrows", ZRnavigationarrows, true}, {"textarrows", ZRtextarrows, true},
        {"usermodify", ZRusermodify, true},           {"allowinlineinput", ZRallowinlineinput, true},
        {"mmapfiles", ZRmmapfiles, true},             {"lockmessages", ZRlockmessages, false},
        {"quit", ZRquit, false},                      {"abortall", ZRabortall, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
}

TEST_F(EngineGlobals, ColoursAndTexts)
{
    // The parentheses around the braced colour are needed, because the preprocessor would
    // otherwise split the macro's arguments at the commas inside the braces.
    EXPECT_EQ(ZRhilitecolor, (ZRColor{0, 0, 32896}));
    EXPECT_EQ(ZRdefaultlinkattributes.color, (ZRColor{0, 0, 61374}));
    EXPECT_EQ(ZRdefaultlinkattributes.hiliteColor, (ZRColor{65535, 0, 0}));
    EXPECT_EQ(ZRdefaultlinkattributes.visitedColor, (ZRColor{20804, 6241, 32824}));
    EXPECT_EQ(ZRdefaultlinkattributes.colorName, nullptr);
    EXPECT_TRUE(ZRStringIsEqualToCString(ZRNameGetString(ZRlogmessage), "log", kZRStringOptionExact));
    EXPECT_TRUE(ZRStringIsEqualToCString(ZRNameGetString(ZRtooltipfont), "Helvetica", kZRStringOptionExact));
    EXPECT_TRUE(ZRStringIsEqualToCString(ZRtooltipbackcolor, "255,255,207", kZRStringOptionExact));
}

TEST_F(EngineGlobals, StartingAgainResetsWhatRunsChanged)
{
    // Each of the three values differs from its default (200, false and 0), so a start-up that
    // skipped one of them would be noticed.
    ZRidlerate = 1;
    ZRquit = true;
    ZRwaitdepth = 3;
    ASSERT_TRUE(ZREngineInitGlobals());
    EXPECT_EQ(ZRidlerate, 200u);
    EXPECT_FALSE(ZRquit);
    EXPECT_EQ(ZRwaitdepth, 0);
}

TEST(EngineGlobalsFault, FailedAllocationLeavesNoValueBehind)
{
    // Pass n makes the nth allocation fail, until start-up succeeds because it needs fewer than n.
    // With three allocations, passes 1 to 3 fail and pass 4 ends the loop.
    for (uint64_t n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << n);
        ZRTestingFailAllocation(n);
        bool ok = ZREngineInitGlobals();
        // Read before the call with 0 below disarms the injection, as afterwards it could no
        // longer tell whether the failure had been used up.
        bool injected = !ZRTestingAllocationFailurePending();
        ZRTestingFailAllocation(0);
        if (ok) {
            ZREngineReleaseGlobals();
            break;
        }
        // A start-up that failed with the injection still pending failed for some other reason. It
        // would go on failing for larger n, so the assertion also keeps the loop from running
        // forever.
        ASSERT_TRUE(injected);
        // Drops the error of this pass so that the next one starts without it. The release then
        // runs on whatever the failed start-up had managed to set.
        ZRErrorReset();
        ZREngineReleaseGlobals();
    }
}

// The "grid" and "gridsize" settings are the ones the snap reads: start-up turns the grid on at
// spacing 4 for the snap as for everything else.
TEST_F(EngineGlobals, GridSettingsAreTheOnesTheSnapReads)
{
    struct Case { bool on; uint16_t size; int16_t coordinate, expected; };
    // With the grid off, 5 stays 5; at spacing 10, 14 goes to 10; a spacing of 0 leaves 5 alone
    // even with the grid on.
    static constexpr Case kCases[] = {{false, 4, 5, 5}, {true, 10, 14, 10}, {true, 0, 5, 5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "on " << c.on << " size " << c.size);
        ZRgridon = c.on;
        ZRgridsize = c.size;
        EXPECT_EQ(ZRAlignToGrid(c.coordinate), c.expected);
    }
    ZRgridon = false;
    ZRgridsize = 9;
    ASSERT_TRUE(ZREngineInitGlobals());
    EXPECT_TRUE(ZRgridon);
    // The result 4 needs both settings back at their defaults: with the grid still off the answer
    // would be 5, and 4 is no multiple of the old spacing 9.
    EXPECT_EQ(ZRAlignToGrid(5), 4);
}
