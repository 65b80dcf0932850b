// Processes from /proc: a numeric entry is a process, its "exe" link names its program, its "maps"
// lists mapped files (a library appears once per mapped range, so consecutive repeats and any
// path met before are reported once), and its "fd" folder holds a link per open descriptor, which
// stat() follows to the file itself, compared by device and inode.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/process_list.h"

namespace {

bool ParseId(const char* name, int32_t* out)
{
    if (*name == 0)
        return false;
    int64_t value = 0;
    for (const char* c = name; *c != 0; ++c) {
        if (*c < '0' || *c > '9' || value > INT32_MAX / 10)
            return false;
        value = value * 10 + (*c - '0');
    }
    *out = int32_t(value);
    return value <= INT32_MAX;
}

std::vector<int32_t> ProcessIds()
{
    std::vector<int32_t> ids;
    DIR* folder = opendir("/proc");
    if (folder == nullptr)
        return ids;
    while (dirent* entry = readdir(folder)) {
        int32_t id;
        if (ParseId(entry->d_name, &id))
            ids.push_back(id);
    }
    closedir(folder);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool ReadLink(const std::string& link, std::string* out)
{
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (size_t(length) < buffer.size()) {
            out->assign(buffer.data(), size_t(length));
            return true;
        }
        buffer.resize(buffer.size() + 256);
    }
}

// Whether any visible process has a descriptor open on the file (device, inode).
bool IsHeldOpen(dev_t device, ino_t inode)
{
    for (int32_t id : ProcessIds()) {
        std::string folderPath = "/proc/" + std::to_string(id) + "/fd";
        DIR* folder = opendir(folderPath.c_str());
        if (folder == nullptr)
            continue;
        bool held = false;
        while (dirent* entry = readdir(folder)) {
            struct stat info;
            if (entry->d_name[0] != '.' &&
                stat((folderPath + "/" + entry->d_name).c_str(), &info) == 0 && info.st_dev == device &&
                info.st_ino == inode) {
                held = true;
                break;
            }
        }
        closedir(folder);
        if (held)
            return true;
    }
    return false;
}

}  // namespace

bool ZRPlatformEnumerateTasks(ZRPlatformTaskCallback callback, void* context)
{
    DIR* probe = opendir("/proc");
    if (probe == nullptr)
        return false;
    closedir(probe);
    for (int32_t id : ProcessIds()) {
        std::string image;
        if (!ReadLink("/proc/" + std::to_string(id) + "/exe", &image))
            continue;
        if (!callback(context, id, image.c_str()))
            return false;
    }
    return true;
}

bool ZRPlatformListProcessModules(int32_t pid, ZRPlatformModuleCallback callback, void* context)
{
    FILE* maps = fopen(("/proc/" + std::to_string(pid) + "/maps").c_str(), "re");
    if (maps == nullptr)
        return false;
    std::unordered_set<std::string> seen;
    char* line = nullptr;
    size_t capacity = 0;
    bool completed = true;
    while (getline(&line, &capacity, maps) > 0) {
        // address perms offset device inode path: the path is the first "/" after the fifth field.
        char* path = strchr(line, '/');
        if (path == nullptr)
            continue;
        size_t length = strcspn(path, "\n");
        path[length] = 0;
        // A file deleted while mapped is reported with this suffix; it is no longer that path.
        if (length > 10 && strcmp(path + length - 10, " (deleted)") == 0)
            continue;
        if (!seen.insert(path).second)
            continue;
        if (!callback(context, path)) {
            completed = false;
            break;
        }
    }
    free(line);
    fclose(maps);
    return completed;
}

bool ZRPlatformFileCanDelete(const char* path)
{
    struct stat info;
    if (lstat(path, &info) != 0 || S_ISDIR(info.st_mode) || (info.st_mode & 0222) == 0)
        return false;
    std::string folder = path;
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return false;
    return !IsHeldOpen(info.st_dev, info.st_ino);
}
