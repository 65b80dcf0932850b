// The printer object: settings, job nesting and status, card layout and the page filter. The
// platform's part lives in the printers that derive from it (printing/cairo_printer.cpp).
#include "printing/printer.h"

#include <algorithm>
#include <cmath>

#include "exec/result.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/utf8_text.h"
#include "foundation/value.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/object_handle.h"
#include "objects/stack.h"
#include "printing/meta_context.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

// Runs print jobs as nested Open and Close pairs: the outermost Open begins a device and the
// matching Close ends it. Print operations wrap themselves in such a pair, so they work alone as a
// whole job or inside one already open. Cards pass through LayoutCards, which takes a cell from
// LayoutNextCell, shows the finished page when the cell starts a new one, and draws with
// PrintCardArea. Device results go to SetJobStatus, where the first failure or cancel ends the
// device; m_jobState then holds until the outermost Close. Page ranges filter what is drawn, not
// how pages are counted.
ZRPrinter* ZRprinter = nullptr;
ZRPrinter* ZRsystemprinter = nullptr;

namespace {

// Gives the two corners rather than a corner and a size: x 10, y 20, width 100, height 50 becomes
// 10, 20, 110, 70.
ZRPrintArea AreaOf(const ZRRectangle& r)
{
    return ZRPrintArea{double(r.x), double(r.y), double(r.x) + r.width, double(r.y) + r.height};
}

// The card made current for the time of a print, without messages; the old one comes back.
class CurrentCardSwap {
public:
    CurrentCardSwap(ZRStack* stack, ZRCard* card) : m_stack(stack), m_saved(ZRlockmessages)
    {
        ZRCard* previous = stack != nullptr ? stack->GetCurrentCard() : nullptr;
        if (stack != nullptr && card != previous) {
            // Held by handle, not by pointer, because the card may be deleted before the
            // destructor runs.
            m_previous.Assign(previous);
            // A null handle later could mean a deleted card or no card at all; this flag tells the
            // two apart, so that "no current card" can also be restored.
            m_hadPrevious = previous != nullptr;
            ZRlockmessages = true;
            stack->SetCurrentCard(card, false, false);
            m_changed = true;
        }
    }
    ~CurrentCardSwap()
    {
        // The print's wait may have run scripts that deleted the stack or the card to go back to.
        auto* stack = static_cast<ZRStack*>(m_stack.Get());
        auto* previous = static_cast<ZRCard*>(m_previous.Get());
        if (m_changed && stack != nullptr && (previous != nullptr || !m_hadPrevious))
            stack->SetCurrentCard(previous, false, false);
        // Put back last, so the return to the old card still runs without messages. It is put back
        // even when no card was swapped.
        ZRlockmessages = m_saved;
    }
    CurrentCardSwap(const CurrentCardSwap&) = delete;
    CurrentCardSwap& operator=(const CurrentCardSwap&) = delete;

private:
    ZRObjectHandle m_stack;
    ZRObjectHandle m_previous;
    bool m_hadPrevious = false;
    bool m_saved;
    bool m_changed = false;
};

// Null for a null card, a card without a parent, or a parent that is not a stack; callers test for
// it.
ZRStack* StackOf(ZRCard* card)
{
    return card != nullptr ? dynamic_cast<ZRStack*>(card->GetParent()) : nullptr;
}

}  // namespace

void ZRPrinter::Initialize()
{
    // Makes the first GetPrinterFeatures or GetPrintRect call DoResync instead of returning the
    // placeholders set below.
    m_settingsChanged = true;
    m_outputKind = kZRPrinterOutputDevice;
    m_outputFile.clear();
    m_printCommand.clear();
    m_fontTable.clear();
    m_printRect = ZRRectangle{0, 0, 612, 792};
    m_features = 0;
    m_paperWidth = 612;
    m_paperHeight = 792;
    m_orientation = 0;
    m_marginLeft = m_marginTop = m_marginRight = m_marginBottom = 72;
    m_paperScale = 1.0;
    m_copies = 1;
    m_collate = false;
    m_jobTitle.clear();
    m_duplex = 0;
    m_colors = true;
    m_rangeCount = 0;
    m_ranges.clear();
    m_cardBorders = false;
    m_rowSpacing = m_columnSpacing = 36;
    m_scale = 1.0;
    m_rowsFirst = true;
    m_openCount = 0;
    m_errorText.clear();
    m_jobState = kZRPrintJobRunning;
    m_pageNumber = 1;
    // Runs last, so the deriving printer starts from the complete defaults and can replace them.
    DoInitialize();
}

void ZRPrinter::Finalize()
{
    // Runs before the strings and ranges are cleared, while the deriving printer can still read
    // them.
    DoFinalize();
    m_outputFile.clear();
    m_printCommand.clear();
    m_fontTable.clear();
    m_jobTitle.clear();
    m_ranges.clear();
    m_errorText.clear();
}

// --- Job status

void ZRPrinter::SetJobStatus(uint32_t result)
{
    // Success changes nothing, so a later good result cannot turn a failed or cancelled job back
    // into a running one.
    if (result == kZRPrinterResultOk)
        return;
    if (result == kZRPrinterResultCancelled) {
        m_jobState = kZRPrintJobCancelled;
        m_errorText.clear();
    } else if (result == kZRPrinterResultFailed) {
        m_jobState = kZRPrintJobFailed;
        m_errorText = "printing failed";
    }
    if (m_device != nullptr) {
        // The member is cleared before DoEndPrint, so nothing reached from there finds a device
        // that is ending. The result of DoEndPrint is dropped, as the job state already records
        // why the job stopped.
        ZRPrinterDevice* device = m_device;
        m_device = nullptr;
        DoEndPrint(device);
    }
}

// Leaves the job's state as the script's result: empty while running, "Cancel" after a cancel,
// else the error text.
void ZRPrinter::ReportStatus()
{
    if (m_jobState == kZRPrintJobRunning)
        ZRExecContextClearResult(nullptr);
    else if (m_jobState == kZRPrintJobCancelled)
        ZRExecContextSetResultToCString(nullptr, "Cancel");
    else
        ZRExecContextSetResultToCString(nullptr, m_errorText.c_str());
}

void ZRPrinter::Open()
{
    // Only the outermost Open begins a device; nested ones just raise the count and report.
    if (m_openCount == 0 && m_jobState == kZRPrintJobRunning) {
        std::string jobName = m_jobTitle;
        if (jobName.empty()) {
            // The stack's title, else its name: not its window's title, which adds the card
            // number and the editing mark.
            if (auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get())) {
                ZRStringRef title = stack->GetLabel();
                if ((title == nullptr || ZRStringIsEmpty(title)) && stack->GetName() != nullptr)
                    title = ZRNameGetString(stack->GetName());
                if (title != nullptr)
                    jobName = ZRStringToUTF8StdString(title);
            }
        }
        ZRPrinterDevice* device = nullptr;
        const uint32_t result = DoBeginPrint(jobName, &device);
        // A device is kept only on success. After a failed begin SetJobStatus then finds none and
        // does not try to end it.
        m_device = result == kZRPrinterResultOk ? device : nullptr;
        SetJobStatus(result);
    }
    if (m_openCount == 0) {
        m_layoutX = m_marginLeft;
        m_layoutY = m_marginTop;
        m_layoutExtent = 0;
        m_pageNumber = 1;
    }
    // The count rises even when the job failed to begin, so each Open needs its Close whatever was
    // reported.
    m_openCount++;
    ReportStatus();
}

void ZRPrinter::Close()
{
    if (m_openCount == 0)
        return;
    // An inner Close leaves m_jobState alone, so a failure inside a nested operation is still seen
    // by the operations around it.
    if (--m_openCount > 0) {
        ReportStatus();
        return;
    }
    if (m_jobState == kZRPrintJobRunning) {
        ZRPrinterDevice* device = m_device;
        // Cleared first, so that SetJobStatus does not end the same device a second time when
        // DoEndPrint reports a failure. A running job without a device counts as failed.
        m_device = nullptr;
        SetJobStatus(device != nullptr ? DoEndPrint(device) : kZRPrinterResultFailed);
    }
    // The report must come before the state is reset, or a failed job would leave an empty result.
    ReportStatus();
    m_jobState = kZRPrintJobRunning;
    m_errorText.clear();
}

// Stops the device but leaves the nesting count alone: the Opens already made still need their
// Closes.
void ZRPrinter::Cancel()
{
    if (m_openCount == 0)
        return;
    if (m_jobState == kZRPrintJobRunning && m_device != nullptr)
        SetJobStatus(m_device->Cancel());
    ReportStatus();
}

void ZRPrinter::Reset()
{
    if (m_openCount > 0) {
        if (m_jobState == kZRPrintJobRunning && m_device != nullptr)
            SetJobStatus(m_device->Cancel());
        ReportStatus();
        // Unwinds all levels, so three Opens get three Closes and the last one ends the device.
        // Initialize sets the count to 0 without ending anything, so this has to come first.
        while (m_openCount > 0)
            Close();
    }
    Finalize();
    Initialize();
    // The state is running again after Initialize, so this clears whatever result the closes left.
    ReportStatus();
}

// --- Layout

bool ZRPrinter::PagePasses() const
{
    // A count of zero or less means no filter. Otherwise the list holds first and last pages in
    // pairs, both ends included: 2, 4, 7, 7 passes pages 2, 3, 4 and 7.
    if (m_rangeCount <= 0)
        return true;
    for (size_t i = 0; i + 1 < m_ranges.size(); i += 2)
        if (int64_t(m_pageNumber) >= m_ranges[i] && int64_t(m_pageNumber) <= m_ranges[i + 1])
            return true;
    return false;
}

// Places one cell at the layout cursor, moves the cursor past it, and returns true when the cell
// belongs on a new page. With paper 612 by 792, margins 72, spacing 36 and cells of 200 by 150,
// cells start at x 72 and 308; the third would end at 744, past 540, so it goes to x 72, y 258.
// Three rows fit above 720, and the seventh cell starts a new page.
bool ZRPrinter::LayoutNextCell(const ZRRectangle& source, ZRRectangle* cell)
{
    // Positions and sizes are kept in 64 bits, a scaled size capped far beyond any paper, so that
    // no print scale, margin or spacing a script sets can overflow them.
    constexpr double kMaxScaled = 1099511627776.0;
    // Rounded up so that the cell is never smaller than the scaled source: 341 at scale 0.5 takes
    // 171.
    const int64_t w = int64_t(std::min(std::ceil(source.width * m_scale), kMaxScaled));
    const int64_t h = int64_t(std::min(std::ceil(source.height * m_scale), kMaxScaled));
    // The page as it lies, turned or scaled: a landscape page is wider than it is high.
    const ZRRectangle paper = GetPrintPaperRect();
    const int64_t right = int64_t(paper.width) - m_marginRight;
    const int64_t bottom = int64_t(paper.height) - m_marginBottom;
    bool newPage = false;
    // A cell at the page's top left corner is placed without a fit test. An oversized first card
    // would otherwise ask for a new page and leave an empty one before it.
    if (m_layoutX != m_marginLeft || m_layoutY != m_marginTop) {
        if (m_rowsFirst) {
            if (m_layoutX + w > right) {
                m_layoutY += m_rowSpacing + m_layoutExtent;
                m_layoutX = m_marginLeft;
                // The new row's height starts from this cell; the old row's tallest cell has just
                // been used to move down.
                m_layoutExtent = h;
                if (m_layoutY + h > bottom) {
                    m_layoutX = m_marginLeft;
                    m_layoutY = m_marginTop;
                    newPage = true;
                }
            }
        } else if (m_layoutY + h > bottom) {
            // Columns mirror the rows: back to the top, then right by the widest cell of the
            // finished column.
            m_layoutY = m_marginTop;
            m_layoutX += m_columnSpacing + m_layoutExtent;
            m_layoutExtent = w;
            if (m_layoutX + w > right) {
                m_layoutX = m_marginLeft;
                m_layoutY = m_marginTop;
                newPage = true;
            }
        }
    }
    *cell = ZRRectangle{int16_t(std::clamp<int64_t>(m_layoutX, INT16_MIN, INT16_MAX)),
                        int16_t(std::clamp<int64_t>(m_layoutY, INT16_MIN, INT16_MAX)),
                        uint16_t(std::min<int64_t>(w, 65535)), uint16_t(std::min<int64_t>(h, 65535))};
    // The cell was clamped to the rectangle's 16-bit fields, but the cursor advances by the full
    // size, so later fit tests stay right.
    if (m_rowsFirst) {
        m_layoutExtent = std::max(m_layoutExtent, h);
        m_layoutX += w + m_columnSpacing;
    } else {
        m_layoutExtent = std::max(m_layoutExtent, w);
        m_layoutY += h + m_rowSpacing;
    }
    return newPage;
}

// Prints count cards, starting at first and following the ring. The count is not limited to the
// ring's length: 5 over a ring of 3 prints the first two again. The stack's current card and the
// message lock are put back at the end.
void ZRPrinter::LayoutCards(ZRCard* first, uint32_t count, const ZRRectangle& source, bool markedOnly)
{
    ZRStack* stack = StackOf(first);
    if (!Running() || stack == nullptr)
        return;
    // Each card's print waits for the engine's own work, whose scripts may delete cards or the
    // stack: the walk ends when the card it printed or the stack has gone.
    const ZRObjectHandle heldStack(stack);
    const ZRObjectHandle remembered(stack->GetCurrentCard());
    const bool savedLock = ZRlockmessages;
    ZRlockmessages = true;
    ZRCard* card = first;
    for (uint32_t i = 0; i < count && m_jobState == kZRPrintJobRunning && card != nullptr; i++) {
        const ZRObjectHandle held(card);
        stack->SetCurrentCard(card, false, false);
        ZRRectangle cell;
        if (LayoutNextCell(source, &cell) && Running()) {
            // The finished page goes out before the new page's first card is drawn. The last page
            // is not shown here; later cards may still join it.
            if (PagePasses() && m_device != nullptr)
                SetJobStatus(m_device->Show());
            // Counted even when the page was filtered out, so ranges refer to the page numbers of
            // the whole job.
            m_pageNumber++;
        }
        PrintCardArea(card, source, cell);
        if (!held.IsValid() || !heldStack.IsValid())
            break;
        // The next card of the ring that passes the marked test.
        ZRCard* next = card->Next<ZRCard>();
        // Stops on coming back to the card itself, which keeps a sole marked card from looping
        // forever.
        while (markedOnly && next != card && !next->MatchesFilter(0, true))
            next = next->Next<ZRCard>();
        card = next;
    }
    auto* back = static_cast<ZRCard*>(remembered.Get());
    // The stack's handle is tested before the pointer is used, and the remembered card must still
    // belong to this stack.
    if (heldStack.IsValid() && back != nullptr && StackOf(back) == stack)
        stack->SetCurrentCard(back, false, false);
    ZRlockmessages = savedLock;
}

// Draws the source area of a card into the destination, unless the job has stopped or the page is
// outside the ranges. The context from Begin must be deleted here on each early return; otherwise
// it is handed to End.
void ZRPrinter::PrintCardArea(ZRCard* card, const ZRRectangle& source, const ZRRectangle& destination)
{
    if (!Running() || !PagePasses() || m_device == nullptr)
        return;
    CurrentCardSwap current(StackOf(card), card);
    ZRMetaContext* context = nullptr;
    // Remembered to detect, after the wait below, that the job ended or that another device has
    // taken its place.
    ZRPrinterDevice* device = m_device;
    SetJobStatus(device->Begin(AreaOf(source), AreaOf(destination), &context));
    // SetJobStatus may have ended the device, so the state and m_device are both tested again.
    if (m_jobState != kZRPrintJobRunning || context == nullptr || m_device == nullptr) {
        delete context;
        return;
    }
    // Work the engine has pending (a player's frame, a message of its own) completes before the
    // card draws; nothing the user does is handled meanwhile. What runs may end the job or take
    // the card away, and then nothing is drawn.
    if (ZRscreen != nullptr) {
        const ZRObjectHandle held(card);
        ZRscreen->Wait(0, false, false);
        if (!held.IsValid() || card->GetParent() == nullptr || !Running() || m_device != device) {
            delete context;
            return;
        }
    }
    card->Draw(*context, source);
    // In the card's own border colour.
    if (m_cardBorders)
        card->ZRObject::DrawBorder(*context, source, 1);
    SetJobStatus(m_device->End(context));
}

// --- Print operations

void ZRPrinter::PrintBreak()
{
    Open();
    if (Running()) {
        if (PagePasses() && m_device != nullptr)
            SetJobStatus(m_device->Show());
        m_pageNumber++;
        if (Running()) {
            m_layoutX = m_marginLeft;
            m_layoutY = m_marginTop;
            m_layoutExtent = 0;
        }
    }
    Close();
}

void ZRPrinter::PrintCards(ZRStack* stack, bool markedOnly, const ZRRectangle* area)
{
    Open();
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (Running() && card != nullptr) {
        uint32_t count = 0;
        if (markedOnly) {
            // The filter is on the stack only for the count and comes off at once, so it does not
            // affect the walk.
            stack->SetMarkedFilter();
            if (!stack->CountChildren(kZRObjectTypeCard, nullptr, &count))
                count = 0;
            stack->ClearMarkedFilter();
            if (count > 0) {
                // Moves from the current card to the first marked one, giving up after one full
                // round.
                ZRCard* start = card;
                while (!card->MatchesFilter(0, true) && card->Next<ZRCard>() != start)
                    card = card->Next<ZRCard>();
            }
        } else if (!stack->CountChildren(kZRObjectTypeCard, nullptr, &count)) {
            count = 0;
        }
        // One source rectangle serves the whole run: without an area, the starting card's drawing
        // rectangle is used for the other cards too.
        LayoutCards(card, count, area != nullptr ? *area : card->GetDrawingRect(), markedOnly);
    }
    Close();
}

void ZRPrinter::PrintCardCount(ZRStack* stack, uint32_t count, const ZRRectangle* area)
{
    Open();
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (Running() && card != nullptr) {
        ZRRectangle source = card->GetDrawingRect();
        if (area != nullptr) {
            source = *area;
        } else if (auto* defaultStack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get())) {
            // Leaves out the part scrolled off the top: a height of 400 scrolled by 120 prints 280
            // from 120 lower. The clamp keeps the height from going below zero.
            const int32_t scroll = std::clamp(defaultStack->GetScroll(), 0, int32_t(source.height));
            source.y = int16_t(source.y + scroll);
            source.height = uint16_t(source.height - scroll);
        }
        LayoutCards(card, count, source, false);
    }
    Close();
}

// A run of one card: it takes the next cell, so successive calls within an open job fill a page
// together.
void ZRPrinter::PrintCard(ZRCard* card, const ZRRectangle* area)
{
    Open();
    if (card != nullptr)
        LayoutCards(card, 1, area != nullptr ? *area : card->GetDrawingRect(), false);
    Close();
}

// Bypasses the layout: the cursor does not move and the print scale plays no part.
void ZRPrinter::PrintRectIntoRect(ZRCard* card, const ZRRectangle& area, const ZRRectangle& into)
{
    Open();
    if (card != nullptr)
        PrintCardArea(card, area, into);
    Close();
}

// Anchors, links and bookmarks obey the page filter like cards do, so none is recorded for a page
// that is left out.
void ZRPrinter::PrintAnchor(const char* name, int32_t x, int32_t y)
{
    Open();
    if (Running() && PagePasses() && m_device != nullptr)
        SetJobStatus(m_device->Anchor(name, x, y));
    Close();
}

void ZRPrinter::PrintLink(const char* target, const ZRRectangle& area, uint32_t type)
{
    Open();
    if (Running() && PagePasses() && m_device != nullptr)
        SetJobStatus(m_device->Link(target, AreaOf(area), type));
    Close();
}

void ZRPrinter::PrintBookmark(const char* title, int32_t x, int32_t y, uint32_t level, bool closed)
{
    Open();
    if (Running() && PagePasses() && m_device != nullptr)
        SetJobStatus(m_device->Bookmark(title, x, y, level, closed));
    Close();
}

// --- Dialogs and settings

namespace {

// Turns a dialog's result code into the script's text. An unknown code returns false and leaves
// the text as it was.
bool DialogText(uint32_t result, std::string* text)
{
    switch (result) {
    case 0:
        text->clear();
        return true;
    case 1:
        *text = "cancel";
        return true;
    case 2:
        *text = "unable to open dialog";
        return true;
    default:
        return false;
    }
}

// The print selector is the flag that lets the printer's own dialogs be the system's, as it is
// for the commands that show them.
bool SystemDialogs()
{
    return ZRsystemprintselector && ZRscreen != nullptr && ZRscreen->HasFeature(3);
}

}  // namespace

// True means that result holds an answer, even when it is a refusal; false comes only from a
// result code DialogText does not know.
bool ZRPrinter::ChoosePrinter(bool sheet, std::string* result)
{
    if (!SystemDialogs()) {
        *result = "non-system page setup dialogs not supported";
        return true;
    }
    return DialogText(DoPrinterSetup(sheet), result);
}

bool ZRPrinter::ChoosePaper(bool sheet, std::string* result)
{
    if (!SystemDialogs()) {
        *result = "non-system page setup dialogs not supported";
        return true;
    }
    return DialogText(DoPageSetup(sheet), result);
}

void ZRPrinter::SetPrinterName(const std::string& name)
{
    if (!DoReset(name))
        ZRExecContextSetResultToCString(nullptr, "unknown printer");
}

std::string ZRPrinter::GetPrinterName()
{
    return DoFetchName();
}

// Empty data resets by name instead, and that path reports no error.
void ZRPrinter::SetPrinterSettings(const std::vector<uint8_t>& data)
{
    if (data.empty()) {
        DoReset(std::string());
        return;
    }
    if (!DoResetSettings(data))
        ZRExecContextSetResultToCString(nullptr, "unknown printer");
}

std::vector<uint8_t> ZRPrinter::GetPrinterSettings()
{
    return DoFetchSettings();
}

void ZRPrinter::SetPrinterOutput(uint32_t kind, const std::string* path)
{
    m_outputKind = kind;
    // Without a path the old file name is cleared, so it cannot outlive a change of output.
    m_outputFile = path != nullptr ? *path : std::string();
}

// Raises the flag only on a real difference and never lowers it, so setting the same value again
// asks for no resync.
template <typename T>
static void SetChanging(T& field, T value, bool& changed)
{
    if (field != value) {
        field = value;
        changed = true;
    }
}

void ZRPrinter::SetPrintPaperSize(uint32_t width, uint32_t height)
{
    SetChanging(m_paperWidth, width, m_settingsChanged);
    SetChanging(m_paperHeight, height, m_settingsChanged);
}

void ZRPrinter::SetPrintPaperOrientation(uint32_t orientation)
{
    SetChanging(m_orientation, orientation, m_settingsChanged);
}

// NaN is refused as well, since it fails the comparison.
void ZRPrinter::SetPrintPaperScale(double scale)
{
    // A page shrunk to nothing or turned inside out has no size; the printer settings could not
    // carry it either.
    if (scale > 0)
        SetChanging(m_paperScale, scale, m_settingsChanged);
}

void ZRPrinter::SetPrintCopies(uint32_t copies)
{
    SetChanging(m_copies, copies, m_settingsChanged);
}

void ZRPrinter::SetPrintCollate(bool collate)
{
    SetChanging(m_collate, collate, m_settingsChanged);
}

void ZRPrinter::SetPrintDuplex(uint32_t duplex)
{
    SetChanging(m_duplex, duplex, m_settingsChanged);
}

// Read at each cell, so a change during a job moves the right and bottom limits at once, while
// left and top count from the next row, column or page.
void ZRPrinter::SetPrintMargins(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
}

// The count is in pairs, so 2 reads four numbers. With zero or less, ranges is not read and may be
// null; PagePasses then lets all pages through.
void ZRPrinter::SetPrintRanges(int32_t count, const int32_t* ranges)
{
    m_rangeCount = count;
    m_ranges.clear();
    if (count > 0)
        m_ranges.assign(ranges, ranges + 2 * size_t(count));
}

void ZRPrinter::SetPrintGutters(uint32_t rowSpacing, uint32_t columnSpacing)
{
    m_rowSpacing = rowSpacing;
    m_columnSpacing = columnSpacing;
}

// Zero is accepted; a negative scale or NaN keeps the old one.
void ZRPrinter::SetPrintScale(double scale)
{
    if (scale >= 0)
        m_scale = scale;
}

// The setters only raise the flag; the resync waits until a value that depends on the settings is
// asked for.
uint32_t ZRPrinter::GetPrinterFeatures()
{
    if (m_settingsChanged)
        DoResync();
    return m_features;
}

ZRRectangle ZRPrinter::GetPrintRect()
{
    if (m_settingsChanged)
        DoResync();
    return m_printRect;
}

// The paper in layout units: scaling the output down leaves more room, so 612 at scale 0.5 becomes
// 1224. Orientations from 2 up swap the sides.
ZRRectangle ZRPrinter::GetPrintPaperRect() const
{
    const double scale = m_paperScale > 0 ? m_paperScale : 1.0;
    auto side = [scale](uint32_t length) { return uint16_t(std::clamp(std::ceil(length / scale), 0.0, 65535.0)); };
    if (m_orientation >= 2)
        return ZRRectangle{0, 0, side(m_paperHeight), side(m_paperWidth)};
    return ZRRectangle{0, 0, side(m_paperWidth), side(m_paperHeight)};
}
