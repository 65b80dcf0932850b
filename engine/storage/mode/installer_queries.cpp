// The installer's system queries. Module paths are compared as strings made from the host's path
// bytes, so that the caseless, normalised comparison of the engine applies. Keys are looked up in
// the system's registry store under the root an abbreviation names.
#include "mode/installer_queries.h"

#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "foundation/value.h"
#include "platform/file_system.h"
#include "platform/process_list.h"
#include "system/registry.h"

namespace {

constexpr uint32_t kBalloonTitleUnits = 63;
constexpr uint32_t kBalloonTextUnits = 255;
struct KeyRoot {
    const char* prefix;
    const char* root;
};
constexpr KeyRoot kKeyRoots[] = {
    {"HKCU\\", "HKEY_CURRENT_USER\\"}, {"HKCR\\", "HKEY_CLASSES_ROOT\\"}, {"HKLM\\", "HKEY_LOCAL_MACHINE\\"}};
constexpr uint32_t kKeyRootLength = 5;

ZRStringRef s_balloonTitle = nullptr;
ZRStringRef s_balloonText = nullptr;

struct TaskSearch {
    ZRStringRef modulePath;
    ZRStringRef lines;
    bool failed = false;
};

struct ModuleSearch {
    ZRStringRef modulePath;
    bool found = false;
    bool failed = false;
};

bool MatchModule(void* context, const char* path)
{
    auto* search = static_cast<ModuleSearch*>(context);
    ZRAutoRef<ZRStringRef> module;
    if (!ZRSFilePathCreateFromNativeBytes(path, strlen(path), module.Out())) {
        search->failed = true;
        return false;
    }
    search->found = ZRStringIsEqualTo(module.Get(), search->modulePath, kZRStringOptionFolded);
    return !search->found;
}

bool AddTask(void* context, int32_t pid, const char* imagePath)
{
    auto* search = static_cast<TaskSearch*>(context);
    ModuleSearch modules{search->modulePath};
    ZRPlatformListProcessModules(pid, MatchModule, &modules);
    if (modules.failed) {
        search->failed = true;
        return false;
    }
    if (!modules.found)
        return true;
    ZRAutoRef<ZRStringRef> image, description;
    ZRGetFileDescription(nullptr, description.Out());
    if (!ZRSFilePathCreateFromNativeBytes(imagePath, strlen(imagePath), image.Out()) ||
        (ZRStringGetLength(search->lines) != 0 && !ZRStringAppendNativeChar(search->lines, '\n')) ||
        !ZRStringAppend(search->lines, image.Get()) || !ZRStringAppendNativeChar(search->lines, ',') ||
        !ZRStringAppend(search->lines, description.Get())) {
        search->failed = true;
        return false;
    }
    return true;
}

// The system names a mapped library by its path with every link followed, so a module asked for
// through a link (a library under /lib where /lib links to /usr/lib) is looked for by that path;
// a path that does not resolve is taken as given. False only when memory runs out.
bool ResolvedPath(ZRStringRef path, ZRStringRef* out)
{
    char* native;
    if (!ZRSFilePathCopyNativeBytes(path, &native)) {
        ZRErrorReset();
        return ZRStringCopy(path, out);
    }
    char buffer[4096];
    const bool canonical = ZRPlatformPathCanonical(native, buffer, sizeof buffer);
    ZRMemoryDeallocate(native);
    if (!canonical)
        return ZRStringCopy(path, out);
    return ZRSFilePathCreateFromNativeBytes(buffer, strlen(buffer), out);
}

// The first units of text, never ending inside a surrogate pair; empty for none.
bool CutToUnits(ZRStringRef text, uint32_t units, ZRStringRef* out)
{
    if (text == nullptr)
        return ZRStringCopy(kZREmptyString, out);
    uint32_t length = ZRStringGetLength(text);
    if (length > units) {
        length = units;
        char16_t last = ZRStringGetCharAtIndex(text, length - 1);
        if (last >= 0xD800 && last < 0xDC00)
            --length;
    }
    return ZRStringCopySubstring(text, {0, length}, out);
}

}  // namespace

bool ZRListTasksWithModule(ZRStringRef modulePath, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> resolved, lines;
    if (!ResolvedPath(modulePath, resolved.Out()) || !ZRStringCreateMutable(0, lines.Out()))
        return false;
    TaskSearch search{resolved.Get(), lines.Get()};
    ZRPlatformEnumerateTasks(AddTask, &search);
    if (search.failed)
        return false;
    *out = lines.Take();
    return true;
}

bool ZRGetFileDescription(ZRStringRef, ZRStringRef* out)
{
    *out = ZRRetain(kZREmptyString);
    return false;
}

bool ZRCanDeleteKey(ZRStringRef keyPath)
{
    uint32_t length = ZRStringGetLength(keyPath);
    for (const KeyRoot& row : kKeyRoots) {
        if (length < kKeyRootLength ||
            !ZRStringSubstringIsEqualToCString(keyPath, {0, kKeyRootLength}, row.prefix, kZRStringOptionCaseless))
            continue;
        // A missing key counts as deletable; only a store that cannot be read says no.
        ZRAutoRef<ZRStringRef> root, subkey, path;
        bool exists;
        if (ZRStringCreateWithCString(row.root, root.Out()) &&
            ZRStringCopySubstring(keyPath, {kKeyRootLength, length - kKeyRootLength}, subkey.Out()) &&
            ZRStringCreateWithStrings(path.Out(), root.Get(), subkey.Get()) &&
            ZRSystemRegistryKeyExists(path.Get(), &exists))
            return true;
        ZRErrorReset();
        return false;
    }
    return false;
}

bool ZRCanDeleteFile(ZRStringRef path)
{
    char* native;
    if (!ZRSFilePathCopyNativeBytes(path, &native)) {
        ZRErrorReset();
        return false;
    }
    bool deletable = *native != 0 && ZRPlatformFileCanDelete(native);
    ZRMemoryDeallocate(native);
    return deletable;
}

bool ZRShowNotificationBalloon(ZRStringRef title, ZRStringRef text)
{
    ZRAutoRef<ZRStringRef> cutTitle, cutText;
    if (!CutToUnits(title, kBalloonTitleUnits, cutTitle.Out()) || !CutToUnits(text, kBalloonTextUnits, cutText.Out()))
        return false;
    ZRValueRelease(s_balloonTitle);
    ZRValueRelease(s_balloonText);
    s_balloonTitle = cutTitle.Take();
    s_balloonText = cutText.Take();
    return true;
}

ZRNotificationBalloon ZRGetNotificationBalloon()
{
    return {s_balloonTitle, s_balloonText};
}
