// How much more memory the host can give the process. The kernel grants allocations beyond what
// it has and ends the process when their pages are first touched, so a caller about to fill a
// block of a size a script chose asks here first and fails with out-of-memory instead. The room
// is what the kernel reports available (free memory, reclaimable caches, free swap), within the
// limit of the process's memory control group. Small requests are not checked: reading the
// figures costs more than they do.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/system.h"
#include "foundation/testing.h"

namespace {

constexpr uint64_t kCheckFrom = uint64_t(64) << 20;
constexpr uint64_t kUnlimited = UINT64_MAX;

std::atomic<uint64_t> s_testingRoom{0};

// A control-group figure in bytes: the number that starts the file, kUnlimited for "max" or
// when the file cannot be read.
uint64_t ReadBytes(const char* folder, const char* name)
{
    char path[4096];
    if (std::snprintf(path, sizeof path, "%s/%s", folder, name) >= int(sizeof path))
        return kUnlimited;
    uint64_t value = kUnlimited;
    if (FILE* file = std::fopen(path, "re")) {
        unsigned long long number;
        if (std::fscanf(file, "%llu", &number) == 1)
            value = uint64_t(number);
        std::fclose(file);
    }
    return value;
}

// The value of a "name value" line of a control group's memory.stat; 0 when absent.
uint64_t ReadStat(const char* folder, const char* name)
{
    char path[4096];
    if (std::snprintf(path, sizeof path, "%s/memory.stat", folder) >= int(sizeof path))
        return 0;
    uint64_t value = 0;
    if (FILE* file = std::fopen(path, "re")) {
        char line[256];
        const size_t length = std::strlen(name);
        while (std::fgets(line, sizeof line, file) != nullptr)
            if (std::strncmp(line, name, length) == 0 && line[length] == ' ') {
                value = std::strtoull(line + length + 1, nullptr, 10);
                break;
            }
        std::fclose(file);
    }
    return value;
}

// What the process's memory control group still allows: the limit less the usage, under the
// unified hierarchy or the older memory controller. The usage counts file pages the kernel
// would drop for the request; the inactive ones are counted as room, as container tools do.
uint64_t ControlGroupRoom()
{
    uint64_t room = kUnlimited;
    FILE* file = std::fopen("/proc/self/cgroup", "re");
    if (file == nullptr)
        return room;
    char line[2048];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        line[std::strcspn(line, "\n")] = 0;
        char folder[2100];
        const char *limit, *usage, *inactive;
        if (std::strncmp(line, "0::", 3) == 0) {
            std::snprintf(folder, sizeof folder, "/sys/fs/cgroup%s", line + 3);
            limit = "memory.max";
            usage = "memory.current";
            inactive = "inactive_file";
        } else if (const char* group = std::strstr(line, ":memory:")) {
            std::snprintf(folder, sizeof folder, "/sys/fs/cgroup/memory%s", group + 8);
            limit = "memory.limit_in_bytes";
            usage = "memory.usage_in_bytes";
            inactive = "total_inactive_file";
        } else {
            continue;
        }
        const uint64_t max = ReadBytes(folder, limit);
        uint64_t used = ReadBytes(folder, usage);
        if (max == kUnlimited || used == kUnlimited)
            continue;
        const uint64_t reclaimable = ReadStat(folder, inactive);
        used = reclaimable < used ? used - reclaimable : 0;
        const uint64_t left = used >= max ? 0 : max - used;
        if (left < room)
            room = left;
    }
    std::fclose(file);
    return room;
}

// MemAvailable and SwapFree of /proc/meminfo; kUnlimited when the file cannot be read or the
// kernel does not report what is available.
uint64_t KernelRoom()
{
    FILE* file = std::fopen("/proc/meminfo", "re");
    if (file == nullptr)
        return kUnlimited;
    uint64_t available = kUnlimited, swap = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kilobytes;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1)
            available = uint64_t(kilobytes) * 1024;
        else if (std::sscanf(line, "SwapFree: %llu kB", &kilobytes) == 1)
            swap = uint64_t(kilobytes) * 1024;
    }
    std::fclose(file);
    return available == kUnlimited ? kUnlimited : available + swap;
}

}  // namespace

bool ZRSMemoryCanProvide(uint64_t count)
{
    if (count < kCheckFrom)
        return true;
    if (const uint64_t room = s_testingRoom.load(std::memory_order_relaxed); room != 0)
        return count <= room;
    const uint64_t kernel = KernelRoom();
    const uint64_t group = ControlGroupRoom();
    return count <= (kernel < group ? kernel : group);
}

void ZRTestingSetHostMemoryRoom(uint64_t bytes)
{
    s_testingRoom.store(bytes, std::memory_order_relaxed);
}
