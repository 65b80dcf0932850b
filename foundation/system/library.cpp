// Library values over the dynamic loader. Each value holds one loader handle, taken with dlopen
// and given back with dlclose when the value dies, so a module stays loaded while any value
// holds it. The running program is a module too: its handle is dlopen's handle of the program,
// whose symbol lookups reach every function the program exports.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/hash.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system_library.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "system_private.h"

ZRTypeInfoRef kZRSLibraryTypeInfo = nullptr;

namespace {

void*& HandleOf(ZRValueRef library)
{
    return *static_cast<void**>(ZRValueGetCustomPayload(static_cast<ZRCustomValueRef>(library)));
}

void DestroyLibrary(ZRValueRef library)
{
    if (void* handle = std::exchange(HandleOf(library), nullptr); handle != nullptr)
        dlclose(handle);
}

bool LibraryIsEqual(ZRValueRef library, ZRValueRef other)
{
    return HandleOf(library) == HandleOf(other);
}

uint32_t LibraryHash(ZRValueRef library)
{
    return ZRHashPointer(HandleOf(library));
}

// A library has no description.
bool DescribeLibrary(ZRValueRef, ZRStringRef*)
{
    return false;
}

// Copies are the value itself (the value core's default).
constexpr ZRValueCustomCallbacks kLibraryTypeCallbacks = {
    .flags = 0,
    .destroy = DestroyLibrary,
    .copy = nullptr,
    .equal = LibraryIsEqual,
    .hash = LibraryHash,
    .describe = DescribeLibrary,
    .isMutable = nullptr,
    .mutableCopy = nullptr,
};

// Wraps a loader handle; on failure the handle is given back.
bool CreateWithHandle(void* handle, ZRSLibraryRef* out)
{
    ZRCustomValueRef value;
    if (!ZRValueCreateCustom(kZRSLibraryTypeInfo, sizeof(void*), &value)) {
        dlclose(handle);
        return false;
    }
    HandleOf(value) = handle;
    *out = static_cast<ZRSLibraryRef>(value);
    return true;
}

// The Windows C run-time's names, which modules written for that system bind to, and the C
// library that stands for them.
constexpr const char* kRuntimeNames[] = {"msvcrt", "ucrtbase", "kernel32"};
constexpr const char kCLibrary[] = "libc.so.6";

// Whether the file name (without ".dll") is one of the C run-time's: "msvcrt", "msvcr" and digits
// ("msvcr120"), "ucrtbase" or "kernel32", in any letter case.
bool IsRuntimeName(const char* name, size_t length)
{
    if (length > 4 && strncasecmp(name + length - 4, ".dll", 4) == 0)
        length -= 4;
    for (const char* runtime : kRuntimeNames)
        if (std::strlen(runtime) == length && strncasecmp(name, runtime, length) == 0)
            return true;
    if (length <= 5 || strncasecmp(name, "msvcr", 5) != 0)
        return false;
    for (size_t i = 5; i < length; ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

// The file the loader is asked for: the C library for the C run-time's names, the name with
// ".so" added when its last component has no extension, else the path as given.
bool LoaderPath(const ZRSNativePath& path, ZRSNativePath* out)
{
    const char* name = std::strrchr(path.Get(), '/');
    name = name != nullptr ? name + 1 : path.Get();
    size_t nameLength = path.GetLength() - size_t(name - path.Get());
    const char* replacement = nullptr;
    size_t length = path.GetLength();
    if (IsRuntimeName(name, nameLength)) {
        replacement = kCLibrary;
        length = sizeof kCLibrary - 1;
    } else if (nameLength != 0 && std::strchr(name, '.') == nullptr) {
        length += 3;
    }
    void* block;
    if (!ZRMemoryAllocate(length + 1, &block))
        return false;
    char* bytes = static_cast<char*>(block);
    if (replacement != nullptr) {
        std::memcpy(bytes, replacement, length + 1);
    } else {
        std::memcpy(bytes, path.Get(), path.GetLength());
        std::memcpy(bytes + path.GetLength(), ".so", length - path.GetLength());
        bytes[length] = '\0';
    }
    out->Adopt(bytes, length);
    return true;
}

// The module's file: the loader's name for a shared object, the executable's own file for the
// program (which the loader names with the empty string).
bool NativePathOf(ZRSLibraryRef library, ZRSNativePath* out)
{
    link_map* map = nullptr;
    if (dlinfo(HandleOf(library), RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return ZRErrorThrowGeneric(ZRSTR("Failed to get the path of a library"));
    if (map->l_name != nullptr && map->l_name[0] != '\0') {
        size_t length = std::strlen(map->l_name);
        void* copy;
        if (!ZRMemoryAllocateCopy(map->l_name, length + 1, &copy))
            return false;
        out->Adopt(static_cast<char*>(copy), length);
        return true;
    }
    for (size_t size = 256;; size *= 2) {
        void* block;
        if (!ZRMemoryAllocate(size, &block))
            return false;
        ssize_t length = readlink("/proc/self/exe", static_cast<char*>(block), size);
        if (length < 0) {
            ZRMemoryDeallocate(block);
            return ZRErrorThrowGeneric(ZRSTR("Failed to get the path of a library"));
        }
        if (size_t(length) < size) {
            static_cast<char*>(block)[length] = '\0';
            out->Adopt(static_cast<char*>(block), size_t(length));
            return true;
        }
        ZRMemoryDeallocate(block);
    }
}

}  // namespace

bool ZRSLibraryCreateWithPath(ZRStringRef path, ZRSLibraryRef* out)
{
    ZRSNativePath native, loaderPath;
    if (!ZRSFilePathToNative(path, &native) || !LoaderPath(native, &loaderPath))
        return false;
    void* handle = dlopen(loaderPath.Get(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    return CreateWithHandle(handle, out);
}

bool ZRSLibraryCreateWithAddress(const void* address, ZRSLibraryRef* out)
{
    // Only the containing object is wanted: its lookup is a search of the loaded objects' ranges,
    // where dladdr would also walk the object's whole symbol table for the nearest name.
    dl_find_object found;
    if (_dl_find_object(const_cast<void*>(address), &found) != 0 || found.dlfo_link_map == nullptr)
        return false;
    link_map* map = found.dlfo_link_map;
    // The program's own entry has the empty name; dlopen(nullptr) is its handle.
    bool isProgram = map->l_name == nullptr || map->l_name[0] == '\0';
    void* handle = dlopen(isProgram ? nullptr : map->l_name, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    return CreateWithHandle(handle, out);
}

bool ZRSLibraryCreateForProgram(ZRSLibraryRef* out)
{
    void* handle = dlopen(nullptr, RTLD_NOW);
    if (handle == nullptr)
        return false;
    return CreateWithHandle(handle, out);
}

bool ZRSLibraryCopyNativePath(ZRSLibraryRef library, ZRStringRef* out)
{
    ZRSNativePath native;
    if (!NativePathOf(library, &native))
        return false;
    return ZRSFilePathFromNative(native.Get(), native.GetLength(), out);
}

bool ZRSLibraryCopyPath(ZRSLibraryRef library, ZRStringRef* out)
{
    return ZRSLibraryCopyNativePath(library, out);
}

void* ZRSLibraryLookupSymbol(ZRSLibraryRef library, ZRStringRef symbol)
{
    char* name;
    // A null symbol is a literal that could not be made.
    if (symbol == nullptr || !ZRStringConvertToUTF8String(symbol, &name)) {
        ZRErrorReset();  // a lookup raises nothing; running out of memory finds no symbol
        return nullptr;
    }
    void* address = dlsym(HandleOf(library), name);
    ZRMemoryDeallocate(name);
    return address;
}

bool ZRSLibraryInitialize()
{
    return ZRNamedCustomTypeInfoCreate(ZRNAME("quorvane.system.Library"), kZRNullTypeInfo, &kLibraryTypeCallbacks,
                                       &kZRSLibraryTypeInfo);
}

void ZRSLibraryFinalize()
{
    ZRValueRelease(std::exchange(kZRSLibraryTypeInfo, nullptr));
}
