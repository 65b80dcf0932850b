// CUPS, opened by name at run time; only the destination list and the one-file job are used.
// The record layouts are those of the library's stable interface.
#include "platform/printers.h"

#include <dlfcn.h>

#include <string>

namespace {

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
        functions.getDests = nullptr;
        return nullptr;
    }
    return &functions;
}

}  // namespace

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
        if (dests[i].instance != nullptr)
            continue;
        names->emplace_back(dests[i].name);
        if (dests[i].isDefault)
            *defaultName = dests[i].name;
    }
    cups->freeDests(count, dests);
    return true;
}

bool ZRPlatformSubmitPrintFile(const char* printer, const char* path, const char* title, uint32_t copies)
{
    CupsFunctions* cups = Cups();
    if (cups == nullptr)
        return false;
    std::string count = std::to_string(copies == 0 ? 1 : copies);
    CupsOption option{const_cast<char*>("copies"), count.data()};
    return cups->printFile(printer, path, title, 1, &option) > 0;
}
