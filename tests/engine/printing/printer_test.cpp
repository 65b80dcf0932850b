// The printer object over a recording device: job nesting and status, the layout of cards on
// pages, the page filter, and the settings' defaults and reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/stack_fixture.h"
#include "exec/result.h"
#include "printing/cairo_printer.h"
#include "printing/meta_context.h"
#include "printing/printer.h"

namespace {

struct Calls {
    uint32_t begins = 0;  // DoBeginPrint
    uint32_t ends = 0;    // DoEndPrint
    uint32_t shows = 0;
    uint32_t cancels = 0;
    std::vector<ZRPrintArea> cells;  // destinations of Begin, in order
    uint32_t failOnBegin = 0;        // the Begin that fails (1-based), 0 none
};

class RecordingDevice : public ZRPrinterDevice {
public:
    explicit RecordingDevice(Calls& calls) : m_calls(calls) {}
    const char* GetError() override { return ""; }
    uint32_t Cancel() override { return m_calls.cancels++, kZRPrinterResultCancelled; }
    uint32_t Show() override { return m_calls.shows++, kZRPrinterResultOk; }
    uint32_t Begin(const ZRPrintArea& source, const ZRPrintArea& destination, ZRMetaContext** out) override
    {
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
        delete context;
        return kZRPrinterResultOk;
    }
    uint32_t Anchor(const char*, double, double) override { return kZRPrinterResultOk; }
    uint32_t Link(const char*, const ZRPrintArea&, uint32_t) override { return kZRPrinterResultOk; }
    uint32_t Bookmark(const char*, double, double, uint32_t, bool) override { return kZRPrinterResultOk; }

private:
    Calls& m_calls;
};

class RecordingPrinter : public ZRPrinter {
public:
    Calls calls;
    uint32_t resyncs = 0;

protected:
    void DoInitialize() override {}
    void DoFinalize() override {}
    bool DoReset(const std::string& name) override { return name.empty() || name == "known"; }
    bool DoResetSettings(const std::vector<uint8_t>&) override { return false; }
    std::string DoFetchName() override { return "recording"; }
    std::vector<uint8_t> DoFetchSettings() override { return {}; }
    void DoResync() override
    {
        resyncs++;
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
        for (uint32_t i = 0; i < n; i++, card = card->Next<ZRCard>())
            card->SetRect(ZRRectangle{0, 0, 200, 150});
        stack->SetCurrentCard(stack->GetCards());
        return stack;
    }

    RecordingPrinter m_printer;
};

}  // namespace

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
    EXPECT_EQ(m_printer.calls.shows, 1u);
    EXPECT_EQ(m_printer.calls.begins, 1u);
    EXPECT_EQ(m_printer.calls.ends, 1u);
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
    for (const ZRPrintArea& cell : m_printer.calls.cells) {
        EXPECT_EQ(cell.left, 72);
        EXPECT_EQ(cell.top, 72);
        EXPECT_EQ(cell.right - cell.left, 600);
    }
    EXPECT_EQ(m_printer.calls.shows, 2u);
}

TEST_F(PrinterTest, PageRangesFilterAreasButPageNumbersAdvance)
{
    ZRStack* stack = CardStack(3);
    m_printer.SetPrintScale(3.0);  // one card a page
    const int32_t ranges[] = {2, 2};
    m_printer.SetPrintRanges(1, ranges);
    m_printer.Open();
    m_printer.PrintCards(stack, false, nullptr);
    EXPECT_EQ(m_printer.m_pageNumber, 3u);
    m_printer.Close();
    // Only page 2's area; the break ending page 2 is sent, the one ending page 1 is not.
    EXPECT_EQ(m_printer.calls.cells.size(), 1u);
    EXPECT_EQ(m_printer.calls.shows, 1u);
}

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
    second->Next<ZRCard>()->Next<ZRCard>()->SetMarked(true);
    stack->SetCurrentCard(second->Next<ZRCard>());
    m_printer.PrintCards(stack, true, nullptr);
    EXPECT_EQ(m_printer.calls.cells.size(), 2u);
    EXPECT_EQ(stack->GetCurrentCard(), second->Next<ZRCard>());
}

TEST_F(PrinterTest, AFailingDeviceEndsTheJobAndReportsIt)
{
    ZRStack* stack = CardStack(3);
    m_printer.calls.failOnBegin = 2;
    m_printer.Open();
    m_printer.PrintCards(stack, false, nullptr);
    // The device went at the failure; the third card is not tried.
    EXPECT_EQ(m_printer.calls.cells.size(), 2u);
    EXPECT_EQ(m_printer.calls.ends, 1u);
    EXPECT_EQ(m_printer.m_jobState, kZRPrintJobFailed);
    m_printer.Close();
    EXPECT_EQ(m_printer.m_jobState, kZRPrintJobRunning);
    EXPECT_EQ(m_printer.m_openCount, 0u);

    m_printer.Open();
    m_printer.Cancel();
    EXPECT_EQ(m_printer.calls.cancels, 1u);
    EXPECT_EQ(m_printer.m_jobState, kZRPrintJobCancelled);
    m_printer.Close();
    EXPECT_EQ(m_printer.calls.ends, 2u);
}

TEST_F(PrinterTest, SettingsResetAndResyncOnlyWhenChanged)
{
    m_printer.SetPrintMargins(10, 20, 30, 40);
    m_printer.SetPrintPaperOrientation(3);
    m_printer.SetPrintScale(-2);
    EXPECT_EQ(m_printer.m_scale, 1.0);
    m_printer.GetPrintRect();
    const uint32_t resyncs = m_printer.resyncs;
    m_printer.SetPrintCopies(1);  // unchanged: no resync
    m_printer.GetPrintRect();
    EXPECT_EQ(m_printer.resyncs, resyncs);
    m_printer.SetPrintCopies(2);
    m_printer.GetPrintRect();
    EXPECT_EQ(m_printer.resyncs, resyncs + 1);
    EXPECT_EQ(m_printer.GetPrintPaperRect(), (ZRRectangle{0, 0, 792, 612}));
    m_printer.Reset();
    EXPECT_EQ(m_printer.m_marginLeft, 72u);
    EXPECT_EQ(m_printer.m_orientation, 0u);
    EXPECT_EQ(m_printer.m_copies, 1u);
}

TEST(PrinterSettingsData, RoundTripsAndRefusesDamagedData)
{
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
    std::vector<Case> cases = {{"short", {'Q', 'D', 'C', 'T'}}, {"truncated", data}, {"flipped", data}};
    cases[1].bytes.pop_back();
    cases[2].bytes[20] ^= 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ZRPrinterSettingsParse(c.bytes, &name, &read));
    }
}
