// The printers over paged Cairo documents. The system printer knows the "pdf" device, always
// there, which writes the file that "printeroutput" names ("file:<path>"; a path ending ".ps" or
// ".eps" gives PostScript), and the CUPS destinations, to which a job goes as a PDF written to a
// temporary file and submitted, with the job's copies, collation, sides, colour, paper and
// orientation, when the job ends. A device printer ("open printing to pdf") is
// made from the registry of output devices for the length of one job and writes its own file;
// its options fill the PDF's metadata.
#pragma once
#include <string>
#include <vector>

#include "foundation/types.h"
#include "printing/printer.h"

class ZRCairoPrinter : public ZRPrinter {
public:
    // The printer of the device name; a device printer accepts only that name.
    explicit ZRCairoPrinter(std::string deviceName = std::string());
    ~ZRCairoPrinter() override;
    ZRCairoPrinter(const ZRCairoPrinter&) = delete;
    ZRCairoPrinter& operator=(const ZRCairoPrinter&) = delete;
    // The options of the job (an array of texts by key, retained), or none.
    void SetOptions(ZRArrayRef options);

protected:
    void DoInitialize() override;
    void DoFinalize() override {}
    bool DoReset(const std::string& name) override;
    bool DoResetSettings(const std::vector<uint8_t>& data) override;
    std::string DoFetchName() override { return m_name; }
    std::vector<uint8_t> DoFetchSettings() override;
    void DoResync() override;
    // The desktop's print and page-setup dialogs (printing/print_dialogs.cpp).
    uint32_t DoPrinterSetup(bool sheet) override;
    uint32_t DoPageSetup(bool sheet) override;
    uint32_t DoBeginPrint(const std::string& jobName, ZRPrinterDevice** out) override;
    uint32_t DoEndPrint(ZRPrinterDevice* device) override;

private:
    std::string m_deviceName;  // empty for the system printer
    std::string m_name;
    ZRArrayRef m_options = nullptr;
};

// The printer names, one per line: "pdf" first, then the CUPS destinations.
std::string ZRPrintingListPrinters();

// Printer settings data: the "QDCT" container with the settings chunk "W32A" and the name chunk
// "NMEA". Parsing checks the length and checksum; false when the data is not such a container.
std::vector<uint8_t> ZRPrinterSettingsBuild(const std::string& name, const std::vector<uint8_t>& settings);
bool ZRPrinterSettingsParse(const std::vector<uint8_t>& data, std::string* name, std::vector<uint8_t>* settings);

// The registry of output devices that "open printing to" names ("pdf" is the one built in).
// A new printer for the device, set up from the current printer, writing to path, with a copy of
// the options (none for null); null when the device is unknown. A document's options are texts by
// key: "title", "author", "subject", "keywords" and "creator" go into the PDF's metadata (the
// title in place of the job's name), and "creationDate" and "modificationDate" too when they are
// ISO 8601 dates; other keys have no effect. A value that is no text, or a date that is none,
// fails the job's start.
ZRPrinter* ZRCustomPrinterLoad(const std::string& device, const std::string& path, ZRArrayRef options = nullptr);
