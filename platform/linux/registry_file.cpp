// The registry store's file under flock, replaced by rename so that readers never see a partial
// write.
#include "platform/registry_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Reads and rewrites one file whose path is s_location or, when that is empty, one derived from
// the environment. Reading takes a shared lock; updating takes an exclusive one, loads the
// contents, lets a callback change them and writes the result back before the lock goes. The lock
// sits on a separate ".lock" file because rename puts a new file under the store's name, and a
// lock on the old one would no longer keep others out.
std::string s_location;

std::string Location()
{
    if (!s_location.empty())
        return s_location;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // A relative XDG_CONFIG_HOME is ignored. With HOME=/home/u and no other setting the result is
    // /home/u/.config/wexmoral/registry.
    if (config != nullptr && *config == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.config";
    }
    return folder + "/wexmoral/registry";
}

// Makes every missing folder above path.
bool MakeFolders(const std::string& path)
{
    // The search starts at 1 to skip the root slash: /a/b/c makes /a, then /a/b, and leaves c to
    // be made as a file.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The lock's descriptor held for the object's life; -1 when it could not be taken.
class Lock {
public:
    Lock(const std::string& file, bool exclusive)
    {
        std::string name = file + ".lock";
        m_fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Only a shared lock reports a missing folder; an updater has made the folders beforehand,
        // so for it this is a failure.
        if (m_fd < 0 && !exclusive && errno == ENOENT)
            m_missing = true;
        // Waits until other holders let go. Closing the descriptor is what releases the lock.
        if (m_fd >= 0 && flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Held() const { return m_fd >= 0; }
    // No lock file because the store's folder does not exist: the store is empty.
    bool Missing() const { return m_missing; }

private:
    int m_fd = -1;
    bool m_missing = false;
};

bool ReadFile(const std::string& path, std::string* contents)
{
    contents->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A store file that does not exist yet reads as empty and succeeds; other errors fail.
    if (fd < 0)
        return errno == ENOENT;
    char buffer[16384];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            close(fd);
            return got == 0;
        }
        contents->append(buffer, size_t(got));
    }
}

bool WriteFile(const std::string& path, const std::string& contents)
{
    // One fixed name is enough because the caller holds the exclusive lock.
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // write may accept fewer bytes than asked, so the loop goes on from what was taken.
    for (size_t done = 0; done < contents.size();) {
        ssize_t put = write(fd, contents.data() + done, contents.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        done += size_t(put);
    }
    // The bytes are flushed to disk before the rename, so that the store's name does not come to
    // point at contents still unwritten.
    if (fsync(fd) != 0 || close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

void ZRPlatformRegistrySetLocation(const char* path)
{
    s_location = path != nullptr ? path : "";
}

bool ZRPlatformRegistryRead(std::string* contents)
{
    std::string path = Location();
    Lock lock(path, false);
    if (lock.Missing()) {
        contents->clear();
        return true;
    }
    return lock.Held() && ReadFile(path, contents);
}

// The callback runs under the exclusive lock and must not read or update the registry itself:
// flock treats a second open of the lock file as another holder and would wait forever. Returning
// false from it leaves the file untouched.
bool ZRPlatformRegistryUpdate(bool (*change)(void* context, std::string* contents), void* context)
{
    std::string path = Location();
    if (!MakeFolders(path))
        return false;
    Lock lock(path, true);
    std::string contents;
    if (!lock.Held() || !ReadFile(path, &contents) || !change(context, &contents))
        return false;
    return WriteFile(path, contents);
}
