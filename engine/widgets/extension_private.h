// The registry's records, shared by the registry and the message-path fallback of this room.
#pragma once
#include "foundation/types.h"
#include "modules/script_module.h"

// One extension: its module (retained), the module's name (retained, compared caselessly), its
// resource folder (an absolute path, or null) and, for a library module, its shared instance.
struct ZRExtension {
    ZRExtension* next = nullptr;
    ZRNameRef name = nullptr;
    ZRStringRef resourcePath = nullptr;
    ZRScriptModuleRef module = nullptr;
    ZRScriptInstanceRef instance = nullptr;
};

// The registry, most recently registered first.
extern ZRExtension* ZRextensions;
// Public handler name (caseless) to a pointer foreign value holding the extension that supplies it;
// rebuilt at the next lookup once the dirty flag is set. Null until first built.
extern ZRArrayRef ZRextensionhandlers;
extern bool ZRextensionhandlersdirty;
