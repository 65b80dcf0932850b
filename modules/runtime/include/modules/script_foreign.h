// Foreign handlers of modules: the binding strings that say where a native function lives and how to
// call it, the program's own library and the engine's library loader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/system_library.h"
#include "modules/script_module.h"

enum ZRScriptForeignBindingKind : uint32_t {
    kZRScriptForeignBindingKindUnknown = 0,
    kZRScriptForeignBindingKindC = 1,
    kZRScriptForeignBindingKindBuiltin = 2,
    kZRScriptForeignBindingKindObjC = 3,
    kZRScriptForeignBindingKindJava = 4,
};

// A parsed binding string; the views point into the parsed text.
struct ZRScriptForeignBinding {
    ZRScriptForeignBindingKind kind = kZRScriptForeignBindingKindUnknown;
    uint32_t thread = 0;  // 0 any thread, 1 the user-interface thread
    std::string_view library;
    std::string_view function;  // c: the symbol; objc: the selector; java: the member name
    bool classMethod = false;
    std::string_view objcClass;
    std::string_view javaClass;
    std::string_view javaParameters;
    std::string_view javaReturn;
    uint32_t javaCallType = 0;
};

// The engine's library loader: (module, library name, out library) -> whether it loaded.
using ZRScriptLoadLibraryCallback = bool (*)(ZRScriptModuleRef module, ZRStringRef name, ZRSLibraryRef* out);

// Parses a binding string. Errors: "unknown calling convention", "no function specified in binding
// string", "unknown thread affinity specified in binding string". Any other language parses as kind
// unknown (binding it fails).
bool ZRScriptForeignBindingParse(const char* text, size_t length, ZRScriptForeignBinding* out);

extern "C" {

// Null restores the default loader.
void ZRScriptSetLoadLibraryCallback(ZRScriptLoadLibraryCallback callback);
// The library value of the program itself (borrowed); null when it cannot be made.
ZRSLibraryRef ZRScriptGetProgramLibrary();

}  // extern "C"
