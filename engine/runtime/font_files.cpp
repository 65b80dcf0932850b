// The list of font files in use. Paths compare exactly, as file names do here: two spellings that
// differ in case name two files.
#include "runtime/font_files.h"

#include <new>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

// Keeps a singly linked list of font files in step with the screen: a file is listed only once the
// screen has loaded it. Lookups return the link that points at an entry, so removal needs no
// search for the predecessor. Loading a new file makes fonts resolve again, as unloading does
// unless keepFonts is set.
struct LoadedFile {
    LoadedFile* next;
    ZRStringRef path;
    bool globally;
};

LoadedFile* s_files;

// With no match the result is the null link that ends the list, so callers test *link, not link.
LoadedFile** Find(ZRStringRef path)
{
    LoadedFile** link = &s_files;
    while (*link != nullptr && !ZRStringIsEqualTo((*link)->path, path, kZRStringOptionExact))
        link = &(*link)->next;
    return link;
}

bool ScreenLoad(ZRStringRef path, bool globally)
{
    if (ZRscreen == nullptr)
        return ZRErrorThrowGeneric(ZRSTR("there is no screen to load fonts"));
    return ZRscreen->LoadFontFile(path, globally);
}

bool ScreenUnload(ZRStringRef path, bool globally)
{
    if (ZRscreen == nullptr)
        return ZRErrorThrowGeneric(ZRSTR("there is no screen to unload fonts"));
    return ZRscreen->UnloadFontFile(path, globally);
}

void Remove(LoadedFile** link)
{
    LoadedFile* file = *link;
    *link = file->next;
    ZRValueRelease(file->path);
    delete file;
}

}  // namespace

bool ZRFontLoadFile(ZRStringRef path, bool globally)
{
    LoadedFile** link = Find(path);
    if (*link != nullptr) {
        if ((*link)->globally == globally)
            return true;
        // A changed globally unloads first, which drops the old entry; if the load below then
        // fails, the file stays unlisted.
        if (!ZRFontUnloadFile(path, false))
            return false;
    }
    // s_files is read after any unload above, so next cannot point at the deleted entry.
    auto* file = new (std::nothrow) LoadedFile{s_files, nullptr, globally};
    if (file == nullptr)
        return ZRErrorThrowOutOfMemory();
    if (!ZRStringCopy(path, &file->path) || !ScreenLoad(path, globally)) {
        ZRValueRelease(file->path);
        delete file;
        return false;
    }
    s_files = file;
    ZRFontReresolveAll();
    return true;
}

bool ZRFontUnloadFile(ZRStringRef path, bool keepFonts)
{
    LoadedFile** link = Find(path);
    if (*link == nullptr)
        return true;
    if (!ScreenUnload(path, (*link)->globally))
        return false;
    Remove(link);
    if (!keepFonts)
        ZRFontReresolveAll();
    return true;
}

// Each path is retained, so the caller owns those references as well as the block; an empty list
// answers true with null and 0.
bool ZRFontListLoadedFiles(ZRStringRef** outPaths, uint32_t* outCount)
{
    uint32_t count = 0;
    for (LoadedFile* file = s_files; file != nullptr; file = file->next)
        ++count;
    *outPaths = nullptr;
    *outCount = 0;
    if (count == 0)
        return true;
    void* block = nullptr;
    if (!ZRMemoryAllocate(count * sizeof(ZRStringRef), &block))
        return false;
    auto* paths = static_cast<ZRStringRef*>(block);
    uint32_t index = 0;
    for (LoadedFile* file = s_files; file != nullptr; file = file->next)
        paths[index++] = ZRRetain(file->path);
    *outPaths = paths;
    *outCount = count;
    return true;
}

void ZRFontFinalize()
{
    while (s_files != nullptr) {
        // A failed unload only has its error dropped; the entry goes regardless, so the loop ends
        // even without a screen.
        if (!ScreenUnload(s_files->path, s_files->globally))
            ZRErrorReset();
        Remove(&s_files);
    }
}
