// The system's printers, through CUPS when its library is on the machine (loaded on first use, so
// that a machine without it still runs and simply has no printers of its own).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The names of the CUPS destinations and the default one (empty when none); false when CUPS is
// not there.
bool ZRPlatformListPrinters(std::vector<std::string>* names, std::string* defaultName);
// Sends the file at path to the named destination as one job; false when CUPS is not there or
// refuses the job.
bool ZRPlatformSubmitPrintFile(const char* printer, const char* path, const char* title, uint32_t copies);
