// Loaded libraries as values: a library value holds one reference to a loaded module (a shared
// object, or the running program itself) and gives it up when it dies. Two library values are
// equal when they hold the same module. Failing to load is not an error: the caller reports it.
#pragma once

#include "foundation/types.h"

struct __ZRSLibrary : __ZRCustomValue {};
using ZRSLibraryRef = __ZRSLibrary*;

extern "C" {

// The custom type of library values, "quorvane.system.Library".
extern ZRTypeInfoRef kZRSLibraryTypeInfo;

// Loads the library at path (portable form). A name without an extension gets ".so"; the names
// of the Windows C run-time ("msvcrt", "msvcr120", "ucrtbase", "kernel32") stand for the C
// library. False with no error pending when it cannot be loaded; an empty path or one with a zero
// character raises the invalid-path error. *out holds a reference.
bool ZRSLibraryCreateWithPath(ZRStringRef path, ZRSLibraryRef* out);
// Wraps the loaded module that contains address: the running program for an address in it.
// False with no error pending when the address lies in no module.
bool ZRSLibraryCreateWithAddress(const void* address, ZRSLibraryRef* out);
// Wraps the running program: its symbol lookups reach what the program and the libraries it
// started with export, wherever the caller's own code was linked.
bool ZRSLibraryCreateForProgram(ZRSLibraryRef* out);
// The module's file path; the native and portable forms are the same on this system.
bool ZRSLibraryCopyNativePath(ZRSLibraryRef library, ZRStringRef* out);
bool ZRSLibraryCopyPath(ZRSLibraryRef library, ZRStringRef* out);
// The address of the module's exported symbol, or null when it has none of that name; raises
// nothing. Running out of memory, also as a null symbol (what ZRSTR gives then), finds none.
void* ZRSLibraryLookupSymbol(ZRSLibraryRef library, ZRStringRef symbol);

}  // extern "C"
