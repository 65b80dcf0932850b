// Loading native libraries by the names scripts and modules give. A name that begins with "./"
// is looked up in the dispatcher's library mappings; what it maps to (or the name itself) is the
// engine folder's when it again begins with "./", else a path of its own.
#pragma once

#include "foundation/system_library.h"
#include "foundation/types.h"

// The path a library name is loaded from, made absolute for a "./" name; any other name is
// handed back as it is (the loader's own search finds it). *out holds a reference. False with
// out-of-memory pending.
bool ZRLibraryPathResolve(ZRStringRef name, ZRStringRef* out);
// Loads the library the name resolves to (".so" added when its leaf has no extension). False,
// with nothing pending, when it cannot be loaded.
bool ZRLibraryLoad(ZRStringRef name, ZRSLibraryRef* out);
