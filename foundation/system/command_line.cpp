// The captured command line: the command name, its arguments and the file name of the program,
// each held in a module-wide slot (one reference, or null while unset). Arguments arrive as UTF-8
// bytes, from main's vector or from the system's record of the process's command line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system.h"
#include "foundation/value.h"
#include "memory_private.h"
#include "proper_list_private.h"
#include "system_private.h"

namespace {

ZRStringRef s_name = nullptr;
ZRProperListRef s_arguments = nullptr;
ZRStringRef s_filename = nullptr;

bool Decode(const char* argument, ZRStringRef* out)
{
    return ZRStringCreateWithBytes(argument, std::strlen(argument), kZRStringEncodingUTF8, false, out);
}

// The arguments after the first as an immutable proper list.
bool CreateArguments(int argc, const char* const* argv, ZRProperListRef* out)
{
    if (argc <= 1) {
        *out = ZRRetain(kZREmptyProperList);
        return true;
    }
    uint32_t count = uint32_t(argc - 1);
    ZRValueRef* values;
    if (!ZRMemoryNewArray(count, &values))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        ZRStringRef argument;
        if (!Decode(argv[i + 1], &argument)) {
            for (uint32_t j = 0; j < i; ++j)
                ZRValueRelease(values[j]);
            ZRMemoryDeleteArray(values);
            return false;
        }
        values[i] = argument;
    }
    if (!ZRProperListCreateWithValuesAndRelease(values, count, out)) {
        for (uint32_t i = 0; i < count; ++i)
            ZRValueRelease(values[i]);
        ZRMemoryDeleteArray(values);
        return false;
    }
    return true;
}

// The process's command line as the kernel recorded it: arguments each ended by a zero byte.
// False with nothing pending when it cannot be read, with out-of-memory pending when memory runs
// out; on success *outBytes holds length bytes and one more zero.
bool ReadOwnCommandLine(char** outBytes, size_t* outLength)
{
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t capacity = 4096, length = 0;
    void* block = nullptr;
    bool ok = ZRMemoryAllocate(capacity + 1, &block);
    while (ok) {
        ssize_t count = read(fd, static_cast<char*>(block) + length, capacity - length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            ok = count == 0;
            break;
        }
        length += size_t(count);
        void* grown;
        if (length == capacity && (ok = ZRMemoryReallocate(block, 2 * capacity + 1, &grown))) {
            block = grown;
            capacity *= 2;
        }
    }
    close(fd);
    if (!ok) {
        ZRMemoryDeallocate(block);
        return false;
    }
    static_cast<char*>(block)[length] = '\0';
    *outBytes = static_cast<char*>(block);
    *outLength = length;
    return true;
}

}  // namespace

bool ZRSCommandLineCapture(int argc, const char* const* argv)
{
    ZRAutoRef<ZRStringRef> name;
    if (argc >= 1) {
        if (!Decode(argv[0], name.Out()))
            return false;
    } else {
        name.Reset(ZRRetain(kZREmptyString));
    }
    ZRValueRelease(std::exchange(s_name, name.Take()));
    ZRProperListRef arguments;
    if (!CreateArguments(argc, argv, &arguments))
        return false;
    ZRValueRelease(std::exchange(s_arguments, arguments));
    return true;
}

bool ZRSCommandLineCaptureWindows()
{
    char* bytes;
    size_t length;
    if (!ReadOwnCommandLine(&bytes, &length))
        return false;
    int argc = 0;
    for (size_t i = 0; i < length; ++i)
        argc += bytes[i] == '\0';
    if (length != 0 && bytes[length - 1] != '\0')
        ++argc;  // a last argument without its zero ends at the zero we added
    const char** argv;
    if (!ZRMemoryNewArray(uint32_t(argc), &argv)) {
        ZRMemoryDeallocate(bytes);
        return false;
    }
    const char* next = bytes;
    for (int i = 0; i < argc; ++i) {
        argv[i] = next;
        next += std::strlen(next) + 1;
    }
    bool captured = ZRSCommandLineCapture(argc, argv);
    ZRMemoryDeleteArray(argv);
    ZRMemoryDeallocate(bytes);
    return captured;
}

bool ZRSCommandLineSetName(ZRStringRef name)
{
    ZRValueRelease(std::exchange(s_name, ZRRetain(name)));
    return true;
}

bool ZRSCommandLineSetArguments(ZRProperListRef arguments)
{
    ZRValueRelease(std::exchange(s_arguments, ZRRetain(arguments)));
    return true;
}

bool ZRSCommandLineSetFilename(ZRStringRef filename)
{
    ZRValueRelease(std::exchange(s_filename, ZRRetain(filename)));
    return true;
}

bool ZRSCommandLineGetName(ZRStringRef* out)
{
    return ZRStringCopy(s_name != nullptr ? s_name : kZREmptyString, out);
}

bool ZRSCommandLineGetArguments(ZRProperListRef* out)
{
    return ZRProperListCopy(s_arguments != nullptr ? s_arguments : kZREmptyProperList, out);
}

bool ZRSCommandLineGetFilename(ZRStringRef* out)
{
    return ZRStringCopy(s_filename != nullptr ? s_filename : kZREmptyString, out);
}

bool ZRSCommandLineInitialize()
{
    s_name = nullptr;
    s_arguments = nullptr;
    return true;
}

void ZRSCommandLineFinalize()
{
    ZRValueRelease(std::exchange(s_name, nullptr));
    ZRValueRelease(std::exchange(s_arguments, nullptr));
    // The file name goes too, so that nothing the layer holds outlives it.
    ZRValueRelease(std::exchange(s_filename, nullptr));
}
