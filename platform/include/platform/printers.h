// The system's printers, through CUPS when its library is on the machine (loaded on first use, so
// that a machine without it still runs and simply has no printers of its own).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a job asks of the printer beyond its pages.
struct ZRPlatformPrintJobSettings {
    uint32_t copies = 1;
    bool collate = false;
    uint32_t duplex = 0;  // 0 one side, 1 two sides turned on the short edge, 2 on the long edge
    bool colors = true;
    uint32_t paperWidth = 612, paperHeight = 792;  // points, the paper's own whatever the orientation
    uint32_t orientation = 0;                      // 0 portrait, 1 reverse portrait, 2 landscape, 3 reverse landscape
};

// The names of the CUPS destinations and the default one (empty when none); false when CUPS is
// not there.
bool ZRPlatformListPrinters(std::vector<std::string>* names, std::string* defaultName);
// The options a job to a CUPS destination carries, as names and values in CUPS' terms: copies,
// collate, sides, print-color-mode, media (a standard paper's name, else a custom size in points)
// and orientation-requested.
std::vector<std::pair<std::string, std::string>> ZRPlatformPrintJobOptions(const ZRPlatformPrintJobSettings& settings);
// Sends the file at path to the named destination as one job with the options of the settings;
// false when CUPS is not there or refuses the job.
bool ZRPlatformSubmitPrintFile(const char* printer, const char* path, const char* title,
                               const ZRPlatformPrintJobSettings& settings);
