// The printer object over a recording device: job nesting and status, the layout of cards on
// pages, the page filter, and the settings' defaults and reset. The "pdf" device printer's options
// fill the metadata of the file it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/objects/stack_fixture.h"
#include "exec/result.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "printing/cairo_printer.h"
#include "printing/meta_context.h"
#include "printing/printer.h"
#include "runtime/ui_context.h"
#include "storage/chunk_list.h"

namespace {

// The tally belongs to the printer and not to the device, because a device lives for one job only
// and the tests read the counts after it has been deleted.
struct Calls {
    uint32_t begins = 0;  // DoBeginPrint
    uint32_t ends = 0;    // DoEndPrint
    uint32_t shows = 0;
    uint32_t cancels = 0;
    std::vector<ZRPrintArea> cells;  // destinations of Begin, in order
    uint32_t failOnBegin = 0;        // the Begin that fails (1-based), 0 none
    uint32_t areasEnded = 0;         // End
    std::vector<ZRColor> lastColors;  // the fill colour of each mark of the last area ended
};

// Stands in for paper: it hands out a real recording context for each area and notes what it was
// asked to do. Begin creates the context and End deletes it, so a context belongs to the printer
// only between the two calls.
class RecordingDevice : public ZRPrinterDevice {
public:
    explicit RecordingDevice(Calls& calls) : m_calls(calls) {}
    const char* GetError() override { return ""; }
    uint32_t Cancel() override { return m_calls.cancels++, kZRPrinterResultCancelled; }
    uint32_t Show() override { return m_calls.shows++, kZRPrinterResultOk; }
    uint32_t Begin(const ZRPrintArea& source, const ZRPrintArea& destination, ZRMetaContext** out) override
    {
        // The destination is stored before the failure check, so the size is the 1-based number of
        // this call. With failOnBegin at 2, the second push makes the size 2 and that call fails,
        // yet its cell is still counted. The numbering runs on across jobs until the tally is
        // reset.
        m_calls.cells.push_back(destination);
        if (m_calls.cells.size() == m_calls.failOnBegin)
            return kZRPrinterResultFailed;
        *out =
            new ZRMetaContext(ZRRectangle{int16_t(source.left), int16_t(source.top),
                                          uint16_t(source.right - source.left), uint16_t(source.bottom - source.top)});
        return kZRPrinterResultOk;
    }
    uint32_t End(ZRMetaContext* context) override
    {
        m_calls.areasEnded++;
        // Only the latest area's colours are kept. The marks must be read before the context is
        // deleted below, since they belong to it.
        m_calls.lastColors.clear();
        // Looks at the top-level marks only, so colours inside a group are not collected, and
        // marks without a fill are skipped.
        for (const auto& mark : context->GetRoot().children)
            if (mark->fill != nullptr)
                m_calls.lastColors.push_back(mark->fill->color);
        delete context;
        return kZRPrinterResultOk;
    }
    uint32_t Anchor(const char*, double, double) override { return kZRPrinterResultOk; }
    uint32_t Link(const char*, const ZRPrintArea&, uint32_t) override { return kZRPrinterResultOk; }
    uint32_t Bookmark(const char*, double, double, uint32_t, bool) override { return kZRPrinterResultOk; }

private:
    Calls& m_calls;
};

// A printer whose hooks do no real work and open no dialogs. Each job gets its own device, created
// in DoBeginPrint and deleted in DoEndPrint, and all of them write to the one tally held here.
class RecordingPrinter : public ZRPrinter {
public:
    Calls calls;
    uint32_t resyncs = 0;

protected:
    void DoInitialize() override {}
    void DoFinalize() override {}
    // Accepts the empty name and one made-up name, and refuses all others.
    bool DoReset(const std::string& name) override { return name.empty() || name == "known"; }
    bool DoResetSettings(const std::vector<uint8_t>&) override { return false; }
    std::string DoFetchName() override { return "recording"; }
    std::vector<uint8_t> DoFetchSettings() override { return {}; }
    void DoResync() override
    {
        resyncs++;
        // Clearing the flag marks the settings as taken over, so reading them again without a
        // change in between gives no reason for another resync.
        m_settingsChanged = false;
    }
    uint32_t DoPrinterSetup(bool) override { return 2; }
    uint32_t DoPageSetup(bool) override { return 2; }
    uint32_t DoBeginPrint(const std::string&, ZRPrinterDevice** out) override
    {
        calls.begins++;
        *out = new RecordingDevice(calls);
        return kZRPrinterResultOk;
    }
    uint32_t DoEndPrint(ZRPrinterDevice* device) override
    {
        calls.ends++;
        delete device;
        return kZRPrinterResultOk;
    }
};

class PrinterTest : public StackTest {
protected:
    void SetUp() override
    {
        // The stack fixture is set up before the printer and torn down after it, so the printer is
        // finalized while the fixture still stands.
        StackTest::SetUp();
        m_printer.Initialize();
    }
    void TearDown() override
    {
        m_printer.Finalize();
        StackTest::TearDown();
    }

    // A stack of n cards of 200 x 150 points, its current card the first.
    ZRStack* CardStack(uint32_t n)
    {
        ZRStack* stack = NewMainStack("printed", n);
        ZRCard* card = stack->GetCards();
        // The counter ends the loop, not the card pointer, so exactly n cards get the size that
        // the layout figures in the tests are based on.
        for (uint32_t i = 0; i < n; i++, card = card->Next<ZRCard>())
            card->SetRect(ZRRectangle{0, 0, 200, 150});
        stack->SetCurrentCard(stack->GetCards());
        return stack;
    }

    RecordingPrinter m_printer;
};

}  // namespace

// The expected cells follow from margins of 72 on a 612 x 792 page and a gap of 36 between cards.
// The second column starts at 72 + 200 + 36 = 308, and the rows at 72, 72 + 150 + 36 = 258 and
// 444. Six cards fill the first page, so the seventh starts again at the corner.
TEST_F(PrinterTest, CardsLayOutInRowsAndSpillOntoTheNextPage)
{
    ZRStack* stack = CardStack(7);
    m_printer.PrintCards(stack, false, nullptr);
    struct Cell {
        double left, top;
    };
    // Two cards a row (a third would reach 744 > 540), three rows a page (a fourth reaches 780 > 720).
    const Cell expected[] = {{72, 72}, {308, 72}, {72, 258}, {308, 258}, {72, 444}, {308, 444}, {72, 72}};
    ASSERT_EQ(m_printer.calls.cells.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_printer.calls.cells[i].left, expected[i].left);
        EXPECT_EQ(m_printer.calls.cells[i].top, expected[i].top);
        EXPECT_EQ(m_printer.calls.cells[i].right - m_printer.calls.cells[i].left, 200);
    }
    // A page break is sent between pages, not after the last one: two pages give one break.
    EXPECT_EQ(m_printer.calls.shows, 1u);
    EXPECT_EQ(m_printer.calls.begins, 1u);
    EXPECT_EQ(m_printer.calls.ends, 1u);
    // PrintCards was called without an open job, so it opened one itself and must have closed it
    // again.
    EXPECT_EQ(m_printer.m_openCount, 0u);
    // The stack's current card is the one it had before.
    EXPECT_EQ(stack->GetCurrentCard(), stack->GetCards());
}

TEST_F(PrinterTest, ColumnsFirstAndOversizedCardsGoToTheMarginCorner)
{
    ZRStack* stack = CardStack(3);
    m_printer.SetPrintRowsFirst(false);
    m_printer.SetPrintScale(3.0);  // 600 x 450: larger than the printable area
    m_printer.PrintCards(stack, false, nullptr);
    ASSERT_EQ(m_printer.calls.cells.size(), 3u);
    // Cards are not shrunk to fit. The width stays 200 x 3 = 600 although only 540 - 72 = 468
    // points lie between the margins, and each card gets a page to itself, which makes two breaks
    // for three cards.
    for (const ZRPrintArea& cell : m_printer.calls.cells) {
        EXPECT_EQ(cell.left, 72);
        EXPECT_EQ(cell.top, 72);
        EXPECT_EQ(cell.right - cell.left, 600);
    }
    EXPECT_EQ(m_printer.calls.shows, 2u);
}

TEST_F(PrinterTest, AScaleBeyondAnyPaperPrintsEachCardAloneInEitherOrder)
{
    ZRStack* stack = CardStack(3);
    // A card 200 points wide becomes 2e302 wide, which is still a finite double but far outside
    // the range of any integer type. The layout has to cope with such sizes and still move on by
    // one page for each card.
    m_printer.SetPrintScale(1e300);
    for (const bool rowsFirst : {true, false}) {
        SCOPED_TRACE(rowsFirst);
        // The printer is used again in each round, so the tally starts from zero. The assignment
        // keeps the same object, which is the one the devices refer to.
        m_printer.calls = {};
        m_printer.SetPrintRowsFirst(rowsFirst);
        m_printer.PrintCards(stack, false, nullptr);
        ASSERT_EQ(m_printer.calls.cells.size(), 3u);
        for (const ZRPrintArea& cell : m_printer.calls.cells) {
            EXPECT_EQ(cell.left, 72);
            EXPECT_EQ(cell.top, 72);
        }
        EXPECT_EQ(m_printer.calls.shows, 2u);
    }
}

// The gap of 36 and the margins of 72 do not grow with the print scale: beside the first card
// means 72 + 400 + 36 = 508, and below it means 72 + 300 + 36 = 408. In portrait the place beside
// it would reach 908 > 540, so the second card goes below.
TEST_F(PrinterTest, TheLayoutFillsThePageAsItLiesTurnedOrScaled)
{
    ZRStack* stack = CardStack(2);
    m_printer.SetPrintScale(2.0);  // 400 x 300
    struct Case {
        uint32_t orientation;
        double paperScale;
        double secondLeft, secondTop;
        uint32_t shows;
    };
    const Case cases[] = {
        // Portrait: the second card goes below the first (408 + 300 = 708 fits 720).
        {0, 1.0, 72, 408, 0},
        // Landscape, 792 x 612: neither beside (908 > 720) nor below (708 > 540) the first.
        {2, 1.0, 72, 72, 1},
        {3, 1.0, 72, 72, 1},
        // A paper scale of one half gives 1224 x 1584 points: the second card fits beside the first.
        {0, 0.5, 508, 72, 0},
    };
    for (const Case& c : cases) {
        // The sum is only a label, but it differs for each case: 1, 3, 4 and 0.5.
        SCOPED_TRACE(c.orientation + c.paperScale);
        m_printer.calls = {};
        m_printer.SetPrintPaperOrientation(c.orientation);
        m_printer.SetPrintPaperScale(c.paperScale);
        m_printer.PrintCards(stack, false, nullptr);
        ASSERT_EQ(m_printer.calls.cells.size(), 2u);
        EXPECT_EQ(m_printer.calls.cells[1].left, c.secondLeft);
        EXPECT_EQ(m_printer.calls.cells[1].top, c.secondTop);
        EXPECT_EQ(m_printer.calls.shows, c.shows);
    }
}

TEST_F(PrinterTest, PageRangesFilterAreasButPageNumbersAdvance)
{
    ZRStack* stack = CardStack(3);
    m_printer.SetPrintScale(3.0);  // one card a page
    const int32_t ranges[] = {2, 2};
    // One range, given as a pair of first and last page, here page 2 alone.
    m_printer.SetPrintRanges(1, ranges);
    // The job is opened here so that it outlasts PrintCards and the page number can be read before
    // Close.
    m_printer.Open();
    m_printer.PrintCards(stack, false, nullptr);
    EXPECT_EQ(m_printer.m_pageNumber, 3u);
    m_printer.Close();
    // Only page 2's area; the break ending page 2 is sent, the one ending page 1 is not.
    EXPECT_EQ(m_printer.calls.cells.size(), 1u);
    EXPECT_EQ(m_printer.calls.shows, 1u);
}

// The outer Open holds the job, so the two PrintCard calls neither start nor end one of their own.
// They also share the position on the page: the second card lands at 308, beside the first, and
// not back at the corner.
TEST_F(PrinterTest, NestedOpensShareOneJobAndLayout)
{
    ZRStack* stack = CardStack(2);
    m_printer.Open();
    m_printer.PrintCard(stack->GetCards(), nullptr);
    m_printer.PrintCard(stack->GetCards()->Next<ZRCard>(), nullptr);
    EXPECT_EQ(m_printer.calls.begins, 1u);
    EXPECT_EQ(m_printer.calls.ends, 0u);
    m_printer.Close();
    EXPECT_EQ(m_printer.calls.ends, 1u);
    ASSERT_EQ(m_printer.calls.cells.size(), 2u);
    EXPECT_EQ(m_printer.calls.cells[1].left, 308);
}

TEST_F(PrinterTest, MarkedCardsOnlyStartingFromTheCurrentCard)
{
    ZRStack* stack = CardStack(4);
    ZRCard* second = stack->GetCards()->Next<ZRCard>();
    second->SetMarked(true);
    // Marks the fourth card, so the second and the fourth are marked while printing starts from
    // the third. Both are expected, so a marked card that lies before the current one is printed
    // too.
    second->Next<ZRCard>()->Next<ZRCard>()->SetMarked(true);
    stack->SetCurrentCard(second->Next<ZRCard>());
    m_printer.PrintCards(stack, true, nullptr);
    EXPECT_EQ(m_printer.calls.cells.size(), 2u);
    EXPECT_EQ(stack->GetCurrentCard(), second->Next<ZRCard>());
}

TEST_F(PrinterTest, AFailingDeviceEndsTheJobAndReportsIt)
{
    ZRStack* stack = CardStack(3);
    // The first card prints and the second one's area is refused.
    m_printer.calls.failOnBegin = 2;
    m_printer.Open();
    m_printer.PrintCards(stack, false, nullptr);
    // The device went at the failure; the third card is not tried.
    EXPECT_EQ(m_printer.calls.cells.size(), 2u);
    // The device has already been handed back although the job is still open. The failed state
    // stays readable until Close, which puts it back to running, the state of a printer with no
    // job.
    EXPECT_EQ(m_printer.calls.ends, 1u);
    EXPECT_EQ(m_printer.m_jobState, kZRPrintJobFailed);
    m_printer.Close();
    EXPECT_EQ(m_printer.m_jobState, kZRPrintJobRunning);
    EXPECT_EQ(m_printer.m_openCount, 0u);

    // The tally is not reset here, so the count of ended jobs goes on from 1 to 2. The failure
    // setting no longer matters, since two areas have already been begun and this job prints no
    // card.
    m_printer.Open();
    m_printer.Cancel();
    EXPECT_EQ(m_printer.calls.cancels, 1u);
    EXPECT_EQ(m_printer.m_jobState, kZRPrintJobCancelled);
    m_printer.Close();
    EXPECT_EQ(m_printer.calls.ends, 2u);
}

// Once a card's area has begun, the engine's pending work runs before the card draws; work that
// ends the job leaves the card undrawn and its area unended.
TEST_F(PrinterTest, PendingWorkRunsBeforeTheCardDrawsAndMayEndTheJob)
{
    ZRStack* stack = CardStack(1);
    // Installs a screen in the global pointer for the length of the test. The member is built
    // before the constructor body runs and destroyed after the destructor body, so the global does
    // not point at a dead screen, even when an assertion leaves the test early.
    struct Screen {
        Screen() { ZRscreen = &screen; }
        ~Screen() { ZRscreen = nullptr; }
        ZRUIContext screen;
    } installed;
    struct Probe {
        RecordingPrinter* printer;
        bool cancel;
        std::vector<size_t> begunWhenRun;  // areas begun each time the work ran
    } probe{&m_printer, false, {}};
    ZRRunloopAction* action = nullptr;
    ASSERT_TRUE(installed.screen.AddRunloopAction(
        [](void* data) {
            auto* probe = static_cast<Probe*>(data);
            // The number of areas begun at this moment shows the order: 1 means that the card's
            // area had begun before the work ran.
            probe->begunWhenRun.push_back(probe->printer->calls.cells.size());
            if (probe->cancel)
                probe->printer->Cancel();
        },
        &probe, &action));
    m_printer.PrintCard(stack->GetCards(), nullptr);
    // The braces make a list with the single value 1, so this checks both that the work ran once
    // and that it ran after the first area had begun.
    EXPECT_EQ(probe.begunWhenRun, std::vector<size_t>{1});
    EXPECT_EQ(m_printer.calls.areasEnded, 1u);

    probe.cancel = true;
    m_printer.PrintCard(stack->GetCards(), nullptr);
    // The second area was begun, but the work cancelled the job before the card could draw, so the
    // number of ended areas stays at 1.
    EXPECT_EQ(m_printer.calls.cells.size(), 2u);
    EXPECT_EQ(m_printer.calls.areasEnded, 1u);
    EXPECT_EQ(m_printer.calls.cancels, 1u);
    EXPECT_EQ(m_printer.m_openCount, 0u);
    // The action holds a pointer to the probe, which is destroyed before the screen, so it is
    // taken off the screen first.
    installed.screen.RemoveRunloopAction(action);
}

TEST_F(PrinterTest, CardBordersTakeTheCardsBorderColour)
{
    ZRStack* stack = CardStack(1);
    const ZRColor red{0xFFFF, 0, 0};
    stack->GetCards()->SetColor(3, red, nullptr);
    m_printer.SetPrintCardBorders(true);
    m_printer.PrintCard(stack->GetCards(), nullptr);
    // Calling back on an empty vector is undefined, so the test stops here when nothing was
    // recorded. The border is expected as the last filled mark, drawn after the rest of the card.
    ASSERT_FALSE(m_printer.calls.lastColors.empty());
    EXPECT_EQ(m_printer.calls.lastColors.back(), red);
}

TEST_F(PrinterTest, SettingsResetAndResyncOnlyWhenChanged)
{
    m_printer.SetPrintMargins(10, 20, 30, 40);
    m_printer.SetPrintPaperOrientation(3);
    // A negative scale is refused and the value before it, 1.0, stays.
    m_printer.SetPrintScale(-2);
    EXPECT_EQ(m_printer.m_scale, 1.0);
    // Reading the rectangle takes in the changes made above, so the count noted next is a baseline
    // with nothing pending.
    m_printer.GetPrintRect();
    const uint32_t resyncs = m_printer.resyncs;
    m_printer.SetPrintCopies(1);  // unchanged: no resync
    m_printer.GetPrintRect();
    EXPECT_EQ(m_printer.resyncs, resyncs);
    m_printer.SetPrintCopies(2);
    m_printer.GetPrintRect();
    EXPECT_EQ(m_printer.resyncs, resyncs + 1);
    // The orientation set above lays the page on its side, so 612 x 792 turns into 792 x 612.
    EXPECT_EQ(m_printer.GetPrintPaperRect(), (ZRRectangle{0, 0, 792, 612}));
    m_printer.Reset();
    EXPECT_EQ(m_printer.m_marginLeft, 72u);
    EXPECT_EQ(m_printer.m_orientation, 0u);
    EXPECT_EQ(m_printer.m_copies, 1u);
}

TEST(PrinterSettingsData, RoundTripsAndRefusesDamagedData)
{
    // Five bytes are not a multiple of four while the built data must be one, so parsing has to
    // give back the exact length without any filling.
    const std::vector<uint8_t> settings = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> data = ZRPrinterSettingsBuild("office", settings);
    ASSERT_EQ(data.size() % 4, 0u);
    std::string name;
    std::vector<uint8_t> read;
    ASSERT_TRUE(ZRPrinterSettingsParse(data, &name, &read));
    EXPECT_EQ(name, "office");
    EXPECT_EQ(read, settings);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // A well-formed list that holds the name but no settings record, so it must be refused for
    // what it lacks and not for damage.
    ZRChunkList nameOnly;
    ZRChunkListSet(nameOnly, ZRChunkTag("NMEA"), reinterpret_cast<const uint8_t*>("office"), 6);
    std::vector<Case> cases = {
        {"short", {'Q', 'D', 'C', 'T'}}, {"truncated", data}, {"flipped", data}, {"no record", {}}};
    cases[1].bytes.pop_back();
    // One bit changes while the length stays right, so only a check of the contents can notice it.
    cases[2].bytes[20] ^= 1;
    ASSERT_TRUE(ZRChunkListSerialize(nameOnly, &cases[3].bytes));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ZRPrinterSettingsParse(c.bytes, &name, &read));
    }
    // Without a name or a record there are no settings to write.
    EXPECT_TRUE(ZRPrinterSettingsBuild("", settings).empty());
    EXPECT_TRUE(ZRPrinterSettingsBuild("office", {}).empty());
}

namespace {

// A missing file and an empty one both read as an empty string, which the tests below use to show
// that nothing was written.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text entry of the file's Info dictionary, a literal string with its escapes undone or a hex
// string of UTF-16 (its ASCII characters only); empty when the dictionary has none.
std::string InfoEntry(const std::string& pdf, const std::string& key)
{
    // The dictionary is found by its producer entry, taking the last one in the file. The key is
    // then searched forward from there, so this counts on the producer being written before the
    // other entries.
    const size_t info = pdf.rfind("/Producer");
    if (info == std::string::npos)
        return std::string();
    const size_t end = pdf.find(">>", info);
    size_t at = pdf.find("/" + key + " ", info);
    // A match beyond the closing brackets belongs to some other object and does not count.
    if (at == std::string::npos || at > end)
        return std::string();
    at += key.size() + 2;
    std::string text;
    if (pdf[at] == '<') {
        const size_t close = pdf.find('>', at);
        // Skips the opening bracket and the four digits of the byte order mark, then reads four
        // digits a character. In <FEFF0041> the loop starts at 0041, which is 65, the letter A.
        for (size_t i = at + 5; i + 4 <= close; i += 4)
            text += char(std::stoi(pdf.substr(i, 4), nullptr, 16));
        return text;
    }
    for (size_t i = at + 1; i < pdf.size() && pdf[i] != ')'; i++) {
        // A backslash is dropped and the character after it is kept, so an escaped closing
        // bracket, as in "Figures (final)", does not end the string.
        if (pdf[i] == '\\' && i + 1 < pdf.size())
            i++;
        text += pdf[i];
    }
    return text;
}

class PdfOptions : public StackTest {
protected:
    // Prints a card to the file through the "pdf" device with the options; true when the job ran.
    bool PrintWithOptions(const std::string& path, ZRArrayRef options)
    {
        // Removes what an earlier run left, so that a file found afterwards was written by this
        // job.
        std::remove(path.c_str());
        ZRPrinter* printer = ZRCustomPrinterLoad("pdf", path, options);
        if (printer == nullptr)
            return false;
        printer->SetPrintTitle("Quarterly");
        ZRStack* stack = NewMainStack("printed", 1);
        stack->GetCards()->SetRect(ZRRectangle{0, 0, 200, 150});
        stack->SetCurrentCard(stack->GetCards());
        printer->Open();
        // The state has to be read before Close, which sets it back to running even after a
        // failure.
        const bool started = printer->m_jobState == kZRPrintJobRunning;
        printer->PrintCards(stack, false, nullptr);
        printer->Close();
        printer->Finalize();
        delete printer;
        return started;
    }
    // Takes over the caller's reference: the value is released once it is stored, and the array
    // keeps it alive from then on.
    static void Store(ZRArrayRef array, const char* key, ZRValueRef value)
    {
        ASSERT_TRUE(ZRArrayStoreValueForNativeKey(array, false, key, uint32_t(std::strlen(key)), value));
        ZRValueRelease(value);
    }
    static void StoreText(ZRArrayRef array, const char* key, const char* text)
    {
        ZRStringRef value = nullptr;
        ASSERT_TRUE(ZRStringCreateWithCString(text, &value));
        Store(array, key, value);
    }
};

}  // namespace

// Keys are matched without regard to case, as "Subject" here and "TITLE" further down show. The
// unknown key "colour" is passed over, and its value must not turn up anywhere in the file.
TEST_F(PdfOptions, TextOptionsFillTheMetadataAndOtherKeysDoNothing)
{
    const std::string path = ::testing::TempDir() + "printing_options.pdf";
    ZRAutoRef<ZRArrayRef> options;
    ASSERT_TRUE(ZRArrayCreateMutable(options.Out()));
    StoreText(options.Get(), "author", "Ann Example");
    StoreText(options.Get(), "Subject", "Figures (final)");
    StoreText(options.Get(), "keywords", "sales, north");
    StoreText(options.Get(), "creationDate", "2024-01-02T03:04:05Z");
    StoreText(options.Get(), "modificationDate", "2024-02-03");
    StoreText(options.Get(), "colour", "blue");
    ZRStringRef creator = nullptr;
    ASSERT_TRUE(ZRStringCreateWithCString("Ledger", &creator));
    ZRNameRef name = nullptr;
    // This call uses up the reference to the string, so only the name is left to release, which
    // Store does. The entry shows that a name serves as text just as a string does.
    ASSERT_TRUE(ZRNameCreateAndRelease(creator, &name));
    Store(options.Get(), "creator", name);
    ASSERT_TRUE(PrintWithOptions(path, options.Get()));
    std::string pdf = ReadFile(path);
    // Without a title of its own the document takes the job's name.
    EXPECT_EQ(InfoEntry(pdf, "Title"), "Quarterly");
    EXPECT_EQ(InfoEntry(pdf, "Author"), "Ann Example");
    EXPECT_EQ(InfoEntry(pdf, "Subject"), "Figures (final)");
    EXPECT_EQ(InfoEntry(pdf, "Keywords"), "sales, north");
    EXPECT_EQ(InfoEntry(pdf, "Creator"), "Ledger");
    // Dates in the file's own form (Cairo may leave out the "D:" before them).
    EXPECT_NE(InfoEntry(pdf, "CreationDate").find("20240102030405"), std::string::npos)
        << InfoEntry(pdf, "CreationDate");
    EXPECT_NE(InfoEntry(pdf, "ModDate").find("20240203"), std::string::npos) << InfoEntry(pdf, "ModDate");
    EXPECT_EQ(pdf.find("blue"), std::string::npos);

    // A title of its own replaces the job's name; no options leave the job's name alone.
    const std::string titled = ::testing::TempDir() + "printing_options_titled.pdf";
    // Added to the same array, so the second job gets all the earlier options and the title as
    // well.
    StoreText(options.Get(), "TITLE", "Annual report");
    ASSERT_TRUE(PrintWithOptions(titled, options.Get()));
    EXPECT_EQ(InfoEntry(ReadFile(titled), "Title"), "Annual report");
    const std::string plain = ::testing::TempDir() + "printing_options_none.pdf";
    ASSERT_TRUE(PrintWithOptions(plain, nullptr));
    pdf = ReadFile(plain);
    EXPECT_EQ(InfoEntry(pdf, "Title"), "Quarterly");
    EXPECT_EQ(InfoEntry(pdf, "Author"), "");
}

// A number is refused even under an unknown key, although a text there is ignored. The dates fail
// on a word in place of a date, month 13, hour 25 and a zone offset of a single digit.
TEST_F(PdfOptions, AValueThatIsNoTextOrNoDateFailsTheStartAndWritesNothing)
{
    const std::string path = ::testing::TempDir() + "printing_bad_options.pdf";
    struct Case {
        const char* key;
        const char* date;  // a text for the key, or null for a number
    };
    for (const Case& c : {Case{"author", nullptr}, Case{"unknownKey", nullptr}, Case{"creationDate", "yesterday"},
                          Case{"modificationDate", "2024-13-01"}, Case{"creationDate", "2024-01-02T25:00"},
                          Case{"creationDate", "2024-01-02T10:00+1"}}) {
        SCOPED_TRACE(testing::Message() << c.key << " " << (c.date != nullptr ? c.date : "number"));
        ZRAutoRef<ZRArrayRef> options;
        ASSERT_TRUE(ZRArrayCreateMutable(options.Out()));
        // A valid entry goes in first, so the start must fail because of the one bad value beside
        // it.
        StoreText(options.Get(), "title", "fine");
        if (c.date != nullptr) {
            StoreText(options.Get(), c.key, c.date);
        } else {
            ZRNumberRef number = nullptr;
            ASSERT_TRUE(ZRNumberCreateWithInteger(42, &number));
            Store(options.Get(), c.key, number);
        }
        EXPECT_FALSE(PrintWithOptions(path, options.Get()));
        EXPECT_TRUE(ReadFile(path).empty());
    }
}

TEST_F(PdfOptions, AFileIsReplacedOnlyByAJobThatCompletes)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "printing_replace";
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string path = (folder / "report.pdf").string();
    const std::string fresh = (folder / "fresh.pdf").string();
    // The temporary stream closes at the end of the statement, so the old contents are on disk
    // before any job starts.
    std::ofstream(path) << "last year's report";
    ZRStack* stack = NewMainStack("printed", 1);
    stack->GetCards()->SetRect(ZRRectangle{0, 0, 200, 150});
    stack->SetCurrentCard(stack->GetCards());
    auto print = [&](const std::string& to, bool cancel) {
        ZRPrinter* printer = ZRCustomPrinterLoad("pdf", to, nullptr);
        ASSERT_NE(printer, nullptr);
        printer->Open();
        ASSERT_EQ(printer->m_jobState, kZRPrintJobRunning);
        printer->PrintCards(stack, false, nullptr);
        // The cancel comes after the card has been printed, so the job already has output to throw
        // away.
        if (cancel)
            printer->Cancel();
        printer->Close();
        printer->Finalize();
        delete printer;
    };

    // A cancelled job keeps the file it would have replaced and makes none where there was none.
    print(path, true);
    print(fresh, true);
    EXPECT_EQ(ReadFile(path), "last year's report");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    // The old report must be the only entry in the folder, so a cancelled job may not leave a
    // partial or temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    print(path, false);
    EXPECT_EQ(ReadFile(path).compare(0, 5, "%PDF-"), 0);
    // The new report has taken the old one's place under the same name, and again nothing else
    // remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(folder);
}
