// The engine's printer: the settings scripts read and write as print properties, print jobs that
// nest (every print command opens and closes the job around itself, so one command outside "open
// printing" is a job of its own), the layout of cards in rows or columns on pages, and the page
// filter of the print ranges. Each card area goes to the job's device as a recorded meta context
// (printing/meta_context.h). What depends on where the pages go is behind the Do* operations of
// a platform printer; the device results are 0 ok, 2 cancelled, 3 failed, and a failed or
// cancelled job does nothing more until its last close reports it. Lengths are points.
// Engine thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "objects/rectangle.h"

class ZRCard;
class ZRStack;
class ZRMetaContext;

constexpr uint32_t kZRPrinterResultOk = 0;
constexpr uint32_t kZRPrinterResultCancelled = 2;
constexpr uint32_t kZRPrinterResultFailed = 3;

// Output kinds of "printeroutput".
constexpr uint32_t kZRPrinterOutputPreview = 0;
constexpr uint32_t kZRPrinterOutputDevice = 1;
constexpr uint32_t kZRPrinterOutputFile = 2;
constexpr uint32_t kZRPrinterOutputSystem = 4;

// Job states.
constexpr uint32_t kZRPrintJobRunning = 0;
constexpr uint32_t kZRPrintJobCancelled = 1;
constexpr uint32_t kZRPrintJobFailed = 2;

// Rectangles as the device takes them: {left, top, right, bottom}.
struct ZRPrintArea {
    double left, top, right, bottom;
};

// One running print job.
class ZRPrinterDevice {
public:
    virtual ~ZRPrinterDevice() = default;
    virtual const char* GetError() = 0;
    virtual uint32_t Cancel() = 0;
    // Finishes the current page.
    virtual uint32_t Show() = 0;
    // Starts one card area: the source in card coordinates, the destination on the page; hands
    // back a new meta context clipped to the source, which End takes back.
    virtual uint32_t Begin(const ZRPrintArea& source, const ZRPrintArea& destination, ZRMetaContext** out) = 0;
    // Puts what was recorded onto the page and disposes of the context.
    virtual uint32_t End(ZRMetaContext* context) = 0;
    virtual uint32_t Anchor(const char* name, double x, double y) = 0;
    // Link types: 0 unspecified, 1 an anchor, 2 a URL.
    virtual uint32_t Link(const char* target, const ZRPrintArea& area, uint32_t type) = 0;
    virtual uint32_t Bookmark(const char* title, double x, double y, uint32_t level, bool closed) = 0;
};

class ZRPrinter {
public:
    virtual ~ZRPrinter() = default;

    // Every setting to its start value, then the platform's default printer.
    void Initialize();
    void Finalize();

    // --- Jobs. Each reports the job state in the result: empty, "Cancel" or the error text.
    void Open();
    void Close();
    void Cancel();
    void Reset();

    // --- Printing. A null area is the card's own rectangle.
    void PrintBreak();
    void PrintCards(ZRStack* stack, bool markedOnly, const ZRRectangle* area);
    void PrintCardCount(ZRStack* stack, uint32_t count, const ZRRectangle* area);
    void PrintCard(ZRCard* card, const ZRRectangle* area);
    void PrintRectIntoRect(ZRCard* card, const ZRRectangle& area, const ZRRectangle& into);
    void PrintAnchor(const char* name, int32_t x, int32_t y);
    void PrintLink(const char* target, const ZRRectangle& area, uint32_t type);
    void PrintBookmark(const char* title, int32_t x, int32_t y, uint32_t level, bool closed);

    // --- Dialogs: false when the outcome is none of the three; else the text is empty
    // (confirmed), "cancel" or "unable to open dialog".
    bool ChoosePrinter(bool sheet, std::string* result);
    bool ChoosePaper(bool sheet, std::string* result);

    // --- Settings. A name or settings data naming no printer sets the result to "unknown
    // printer" and keeps the printer in use.
    void SetPrinterName(const std::string& name);
    std::string GetPrinterName();
    void SetPrinterSettings(const std::vector<uint8_t>& data);
    std::vector<uint8_t> GetPrinterSettings();
    void SetPrinterOutput(uint32_t kind, const std::string* path);
    void SetPrintCommand(const std::string& text) { m_printCommand = text; }
    void SetPrintFontTable(const std::string& text) { m_fontTable = text; }
    void SetPrintPaperSize(uint32_t width, uint32_t height);
    void SetPrintPaperOrientation(uint32_t orientation);
    // A scale that is not above 0 is ignored.
    void SetPrintPaperScale(double scale);
    void SetPrintCopies(uint32_t copies);
    void SetPrintCollate(bool collate);
    void SetPrintDuplex(uint32_t duplex);
    void SetPrintColors(bool colors) { m_colors = colors; }
    void SetPrintMargins(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);
    void SetPrintTitle(const std::string& title) { m_jobTitle = title; }
    // The ranges as {first, last} pairs, 1-based and inclusive; count 0 all, -1 current, -2 selection.
    void SetPrintRanges(int32_t count, const int32_t* ranges);
    void SetPrintCardBorders(bool borders) { m_cardBorders = borders; }
    void SetPrintRowsFirst(bool rowsFirst) { m_rowsFirst = rowsFirst; }
    void SetPrintGutters(uint32_t rowSpacing, uint32_t columnSpacing);
    // A negative scale is ignored.
    void SetPrintScale(double scale);
    uint32_t GetPrinterFeatures();
    ZRRectangle GetPrintRect();
    ZRRectangle GetPrintPaperRect() const;

    // --- Fields read directly by the print properties.
    uint32_t m_outputKind = kZRPrinterOutputDevice;
    std::string m_outputFile;  // UTF-8; empty when there is none
    std::string m_printCommand;
    std::string m_fontTable;
    ZRRectangle m_printRect{0, 0, 612, 792};
    uint32_t m_features = 0;  // bit 0 collate, 1 copies, 2 color, 3 duplex
    uint32_t m_paperWidth = 612, m_paperHeight = 792;
    uint32_t m_orientation = 0;  // 0 portrait, 1 reverse portrait, 2 landscape, 3 reverse landscape
    uint32_t m_marginLeft = 72, m_marginTop = 72, m_marginRight = 72, m_marginBottom = 72;
    double m_paperScale = 1.0;
    uint32_t m_copies = 1;
    bool m_collate = false;
    std::string m_jobTitle;
    uint32_t m_duplex = 0;
    bool m_colors = true;
    int32_t m_rangeCount = 0;
    std::vector<int32_t> m_ranges;
    bool m_cardBorders = false;
    uint32_t m_rowSpacing = 36, m_columnSpacing = 36;
    double m_scale = 1.0;
    bool m_rowsFirst = true;
    uint32_t m_openCount = 0;
    int64_t m_layoutX = 0, m_layoutY = 0, m_layoutExtent = 0;
    std::string m_errorText;
    uint32_t m_jobState = kZRPrintJobRunning;
    uint32_t m_pageNumber = 1;
    bool m_settingsChanged = true;

protected:
    // The platform's hooks; see the file comment for the results.
    virtual void DoInitialize() = 0;
    virtual void DoFinalize() = 0;
    virtual bool DoReset(const std::string& name) = 0;
    virtual bool DoResetSettings(const std::vector<uint8_t>& data) = 0;
    virtual std::string DoFetchName() = 0;
    virtual std::vector<uint8_t> DoFetchSettings() = 0;
    virtual void DoResync() = 0;
    // Dialog results: 0 confirmed, 1 cancelled, 2 could not open.
    virtual uint32_t DoPrinterSetup(bool sheet) = 0;
    virtual uint32_t DoPageSetup(bool sheet) = 0;
    virtual uint32_t DoBeginPrint(const std::string& jobName, ZRPrinterDevice** out) = 0;
    // Finishes the job and deletes the device.
    virtual uint32_t DoEndPrint(ZRPrinterDevice* device) = 0;

private:
    void SetJobStatus(uint32_t result);
    void ReportStatus();
    bool PagePasses() const;
    // The page rectangle of the next card area; true when it starts a new page.
    bool LayoutNextCell(const ZRRectangle& source, ZRRectangle* cell);
    void LayoutCards(ZRCard* first, uint32_t count, const ZRRectangle& source, bool markedOnly);
    void PrintCardArea(ZRCard* card, const ZRRectangle& source, const ZRRectangle& destination);
    bool Running() const { return m_openCount > 0 && m_jobState == kZRPrintJobRunning; }

    ZRPrinterDevice* m_device = nullptr;
};

// The printer print commands use, and the printer the engine made at start-up; the same object
// except while a job opened to a named output device runs.
extern ZRPrinter* ZRprinter;
extern ZRPrinter* ZRsystemprinter;

// The printer commands use, making the system printer on first use; null when memory ran out.
ZRPrinter* ZRPrinterGetCurrent();
// After close, cancel and reset printing: a device printer goes and the system printer is current.
void ZRPrinterRestoreSystem();
// Ends any job and frees both printers (engine shutdown).
void ZRPrintingFinalize();
