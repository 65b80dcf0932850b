// CUPS, opened by name at run time; only the destination list and the one-file job are used.
// The record layouts are those of the library's stable interface. A job's settings become the
// standard job attributes, so that every printer reads them the same way.
#include "platform/printers.h"

#include <dlfcn.h>

#include <string>

namespace {

// Lists printers and submits a file to one of them through functions looked up in libcups at run
// time. Both entry points first ask Cups() for the function table and return false without it. A
// job's settings become name and value strings, and records pointing into them go to the library.
// It reads these structs directly, so the order and types of their fields must not change.
struct CupsOption {
    char* name;
    char* value;
};

struct CupsDest {
    char* name;
    char* instance;
    int isDefault;
    int optionCount;
    CupsOption* options;
};

struct CupsFunctions {
    bool loaded = false;
    int (*getDests)(CupsDest** dests) = nullptr;
    void (*freeDests)(int count, CupsDest* dests) = nullptr;
    int (*printFile)(const char* printer, const char* path, const char* title, int optionCount,
                     CupsOption* options) = nullptr;
};

// The lookup is tried once: loaded is set before it, so a failure is remembered too, with a null
// getDests as its mark.
CupsFunctions* Cups()
{
    static CupsFunctions functions;
    if (functions.loaded)
        return functions.getDests != nullptr ? &functions : nullptr;
    functions.loaded = true;
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    functions.getDests = reinterpret_cast<int (*)(CupsDest**)>(::dlsym(library, "cupsGetDests"));
    functions.freeDests = reinterpret_cast<void (*)(int, CupsDest*)>(::dlsym(library, "cupsFreeDests"));
    functions.printFile = reinterpret_cast<int (*)(const char*, const char*, const char*, int, CupsOption*)>(
        ::dlsym(library, "cupsPrintFile"));
    if (functions.getDests == nullptr || functions.freeDests == nullptr || functions.printFile == nullptr) {
        // Clearing getDests makes later calls return null as well, even when only one of the other
        // functions was missing.
        functions.getDests = nullptr;
        return nullptr;
    }
    return &functions;
}

struct Media {
    uint32_t width, height;  // points
    const char* name;        // the standard (PWG) name
};

constexpr Media kMedia[] = {
    {612, 792, "na_letter_8.5x11in"}, {612, 1008, "na_legal_8.5x14in"}, {522, 756, "na_executive_7.25x10.5in"},
    {792, 1224, "na_ledger_11x17in"}, {595, 842, "iso_a4_210x297mm"},   {420, 595, "iso_a5_148x210mm"},
    {842, 1191, "iso_a3_297x420mm"},  {499, 709, "iso_b5_176x250mm"},   {516, 729, "jis_b5_182x257mm"},
};

// True when the two differ by at most one point: 595 and 596 match, 595 and 597 do not. Adding on
// both sides, not subtracting, keeps a zero from wrapping round.
bool Near(uint32_t a, uint32_t b)
{
    return a + 1 >= b && b + 1 >= a;
}

// Width and height are compared as given, so an A4 sheet on its side, 842 by 595, matches no entry
// and becomes Custom.842x595.
std::string MediaOf(uint32_t width, uint32_t height)
{
    for (const Media& media : kMedia)
        if (Near(media.width, width) && Near(media.height, height))
            return media.name;
    return "Custom." + std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ZRPlatformPrintJobOptions(const ZRPlatformPrintJobSettings& settings)
{
    static constexpr const char* kSides[] = {"one-sided", "two-sided-short-edge", "two-sided-long-edge"};
    // Portrait, reverse portrait, landscape, reverse landscape, as the job attribute numbers them.
    static constexpr const char* kOrientations[] = {"3", "6", "4", "5"};
    // Values out of range still select an entry: zero copies become 1, a duplex above 2 prints
    // one-sided, and an orientation of 6 is masked to 2, which gives "4".
    return {
        {"copies", std::to_string(settings.copies == 0 ? 1 : settings.copies)},
        {"collate", settings.collate ? "true" : "false"},
        {"sides", kSides[settings.duplex <= 2 ? settings.duplex : 0]},
        {"print-color-mode", settings.colors ? "color" : "monochrome"},
        {"media", MediaOf(settings.paperWidth, settings.paperHeight)},
        {"orientation-requested", kOrientations[settings.orientation & 3]},
    };
}

bool ZRPlatformListPrinters(std::vector<std::string>* names, std::string* defaultName)
{
    CupsFunctions* cups = Cups();
    if (cups == nullptr)
        return false;
    CupsDest* dests = nullptr;
    const int count = cups->getDests(&dests);
    names->clear();
    defaultName->clear();
    for (int i = 0; i < count; i++) {
        // An instance is a further set of options saved for the same printer, so listing it would
        // repeat the name.
        if (dests[i].instance != nullptr)
            continue;
        names->emplace_back(dests[i].name);
        if (dests[i].isDefault)
            *defaultName = dests[i].name;
    }
    cups->freeDests(count, dests);
    return true;
}

bool ZRPlatformSubmitPrintFile(const char* printer, const char* path, const char* title,
                               const ZRPlatformPrintJobSettings& settings)
{
    CupsFunctions* cups = Cups();
    if (cups == nullptr)
        return false;
    std::vector<std::pair<std::string, std::string>> options = ZRPlatformPrintJobOptions(settings);
    std::vector<CupsOption> records;
    // The records borrow the strings' memory, so the loop binds by reference and options must stay
    // alive and unchanged until printFile returns.
    for (auto& [name, value] : options)
        records.push_back(CupsOption{name.data(), value.data()});
    return cups->printFile(printer, path, title, int(records.size()), records.data()) > 0;
}
