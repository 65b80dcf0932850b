// The paragraph walker: which events a range gives, where text events begin and end (runs of one
// style joined, empty runs passed over), the first and last paragraph marks, the field's settings
// under an effective walk, and a callback that refuses stopping the walk at once.
#include <gtest/gtest.h>

#include <string>

#include "engine/fields/styled_text_helpers.h"
#include "fields/text_export.h"
#include "objects/text_style.h"

namespace {

struct Log {
    std::string text;
    int refuseAfter = -1;  // events before the callback refuses; -1 never
};

// "[" and "]" around paragraphs ("[f" first, "l]" last), "start+length" for text events, with
// "b" for a run style with the bold weight and "*" when the run has a style of its own.
bool Record(void* context, ZRFieldExportEvent event, const ZRFieldExportRecord& record)
{
    Log& log = *static_cast<Log*>(context);
    if (log.refuseAfter == 0)
        return false;
    if (log.refuseAfter > 0)
        --log.refuseAfter;
    switch (event) {
    case kZRFieldExportParagraphBegin:
        log.text += record.firstParagraph ? "[f" : "[";
        break;
    case kZRFieldExportParagraphEnd:
        log.text += record.lastParagraph ? "l]" : "]";
        break;
    default:
        log.text += " " + std::to_string(record.runStart) + "+" + std::to_string(record.runLength);
        if ((record.runStyle.textStyle & kZRTextStyleWeightMask) == 7)
            log.text += "b";
        if (record.hasRunStyle)
            log.text += "*";
        log.text += " ";
        break;
    }
    return true;
}

constexpr uint32_t kStyled = kZRFieldExportParagraphs | kZRFieldExportRuns | kZRFieldExportCharacterStyles;

TEST(TextExport, RangesGiveTheirEvents)
{
    // "ab" plain, "cd" bold, "ef" bold (joined with cd), "gh" plain / "ijk" / "".
    ZRParagraphList paragraphs = MakeParagraphs(
        {{{"ab"}, {.text = "cd", .style = kZRTextStyleBold}, {.text = "ef", .style = kZRTextStyleBold}, {.text = "gh"}},
         {{"ijk"}},
         {}});
    struct Case {
        uint32_t flags, start, finish;
        const char* events;
    };
    const Case cases[] = {
        {kStyled, 0, UINT32_MAX, "[f 0+2  2+4b*  6+2 ][ 0+3 ][l]"},
        {kStyled, 3, 7, "[f 3+3b*  6+1 l]"},
        {kStyled, 2, 2, ""},
        {kStyled, 8, 10, "[f][ 0+1 l]"},
        {kStyled, 9, 9, ""},
        {kStyled, 13, 13, ""},
        // Without character styles a paragraph's text is one event.
        {kZRFieldExportParagraphs | kZRFieldExportRuns, 1, 11, "[f 1+7 ][ 0+2 l]"},
        {kZRFieldExportRuns, 0, UINT32_MAX, " 0+8  0+3 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.start) + ".." + std::to_string(c.finish));
        Log log;
        EXPECT_TRUE(ZRFieldExportParagraphs(paragraphs, c.flags, c.start, c.finish, nullptr, Record, &log));
        EXPECT_EQ(log.text, c.events);
    }
}

TEST(TextExport, EffectiveWalksStartFromTheFieldsStyle)
{
    ZRParagraphList paragraphs = MakeParagraphs({{{"ab"}, {.text = "cd", .style = kZRTextStylePlain}}});
    ZRFieldExportDefaults defaults;
    defaults.runStyle.present = kZRRunStyleTextStyle;
    defaults.runStyle.textStyle = kZRTextStyleBold;
    Log log;
    // The second run sets plain over the field's bold: the two are no longer one style.
    EXPECT_TRUE(
        ZRFieldExportParagraphs(paragraphs, kStyled | kZRFieldExportEffective, 0, UINT32_MAX, &defaults, Record, &log));
    EXPECT_EQ(log.text, "[f 0+2b  2+2* l]");
}

TEST(TextExport, ARefusingCallbackStopsTheWalk)
{
    ZRParagraphList paragraphs = MakeParagraphs({{{"a"}}, {{"b"}}});
    for (int allowed = 0; allowed < 6; ++allowed) {
        SCOPED_TRACE(allowed);
        Log log;
        log.refuseAfter = allowed;
        EXPECT_FALSE(ZRFieldExportParagraphs(paragraphs, kStyled, 0, UINT32_MAX, nullptr, Record, &log));
        const std::string all = "[f 0+1 ][ 0+1 l]";
        // Nothing is sent after the refusal, not even the closing paragraph end.
        int events = 0;
        for (char c : log.text)
            events += c == '[' || c == ']' || c == '+';
        EXPECT_EQ(events, allowed);
        EXPECT_EQ(all.compare(0, log.text.size(), log.text), 0);
    }
}

}  // namespace
