// The process environment over getenv, setenv and unsetenv. Names and values are bytes on this
// system, so they map to text as file names do: UTF-8 reads as text and any other byte is kept as
// its escape, so that a value read and written back is the same bytes.
#include "platform/environment.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system_file.h"
#include "host_error.h"

namespace {

// The zero-terminated bytes of a name or value, freed at the end of the scope: escaped bytes go
// back as themselves; text the file-name rule refuses (the empty text, a zero character, a lone
// surrogate that is no escape) goes as plain UTF-8, as it always did.
class Utf8 {
public:
    explicit Utf8(ZRStringRef string)
    {
        m_ok = ZRStringGetLength(string) != 0 && ZRSFilePathCopyNativeBytes(string, &m_bytes);
        if (!m_ok) {
            ZRErrorReset();
            m_ok = ZRStringConvertToUTF8String(string, &m_bytes);
        }
    }
    ~Utf8() { ZRMemoryDeallocate(m_bytes); }
    Utf8(const Utf8&) = delete;
    Utf8& operator=(const Utf8&) = delete;
    bool Ok() const { return m_ok; }
    const char* Get() const { return m_bytes; }

private:
    char* m_bytes = nullptr;
    bool m_ok;
};

}  // namespace

bool ZRSystemGetEnvironmentVariable(ZRStringRef name, ZRStringRef* out)
{
    Utf8 key(name);
    if (!key.Ok())
        return false;
    const char* value = std::getenv(key.Get());
    if (value == nullptr) {
        *out = nullptr;
        return true;
    }
    return ZRSFilePathCreateFromNativeBytes(value, std::strlen(value), out);
}

bool ZRSystemGetEnvironmentPath(const char* name, ZRStringRef* out)
{
    const char* value = std::getenv(name);
    if (value == nullptr) {
        *out = nullptr;
        return true;
    }
    return ZRSFilePathCreateFromNativeBytes(value, std::strlen(value), out);
}

bool ZRSystemSetEnvironmentVariable(ZRStringRef name, ZRStringRef value)
{
    Utf8 key(name);
    if (!key.Ok())
        return false;
    bool set;
    if (value == nullptr) {
        set = unsetenv(key.Get()) == 0 || ZRPlatformThrowHostFailure("unsetenv");
    } else {
        Utf8 text(value);
        if (!text.Ok())
            return false;
        set = setenv(key.Get(), text.Get(), 1) == 0 || ZRPlatformThrowHostFailure("setenv");
    }
    // Time conversions read the zone once (localtime_r does not look at TZ again), so a new zone
    // is read here.
    if (set && std::strcmp(key.Get(), "TZ") == 0)
        tzset();
    return set;
}
