// External libraries: native plug-ins that add commands and functions to scripts. A library is
// opened once per run and shared by every stack that names it; each stack's handler list holds one
// use of each of its externals, and an external is initialised while any use is held. Engine
// thread only.
#pragma once
#include <cstdint>

#include "exec/exec_context.h"
#include "exec/script_handler.h"
#include "foundation/system_library.h"
#include "foundation/types.h"

class ZRObject;
class ZRParameter;
class ZRStack;
class ZRExternalHandlerList;

// One loaded library behind one of the two interfaces.
class ZRExternal {
public:
    // Called for each handler in table order; false stops the walk.
    using HandlerCallback = bool (*)(void* context, ZRScriptHandlerType kind, const char* name, uint32_t index);

    explicit ZRExternal(ZRSLibraryRef library) : m_library(library) {}
    ZRExternal(const ZRExternal&) = delete;
    ZRExternal& operator=(const ZRExternal&) = delete;
    // Releases the library; nothing the library owns is freed.
    virtual ~ZRExternal();

    virtual const char* GetName() const = 0;
    virtual ZRScriptHandlerType GetHandlerType(uint32_t index) const = 0;
    virtual bool ListHandlers(HandlerCallback callback, void* context) const = 0;
    // kZRExecStatusError (a script error is recorded), Normal, Pass, or NotHandled when the
    // handler at index is not of the kind.
    virtual ZRExecStatus Handle(ZRObject* object, ZRScriptHandlerType kind, uint32_t index,
                                ZRParameter* parameters) = 0;
    // Reads the library's description, once, right after the adapter is made.
    virtual bool Prepare() = 0;
    // Each time the use count is about to rise from 0, and each time it falls to 0.
    virtual bool Initialize() = 0;
    virtual void Finalize() = 0;

    ZRSLibraryRef GetLibrary() const { return m_library; }
    uint32_t GetUseCount() const { return m_useCount; }

private:
    friend ZRExternal* ZRExternalLoad(ZRStringRef name, ZRStringRef stackFolder);
    friend void ZRExternalRelease(ZRExternal* external);
    friend void ZRExternalUnloadAll();
    friend ZRExternal* ZRExternalFind(ZRSLibraryRef library);

    ZRExternal* m_next = nullptr;
    uint32_t m_useCount = 0;
    bool m_prepared = false;
    ZRSLibraryRef m_library;
};

// Opens the library and takes one use of its external (initialising it when it had none); null
// when it cannot be opened, exports neither interface, or fails to describe or initialise itself.
// An absolute name is opened as it is; a relative one in the engine's folder, and a bare file name
// also beside the stack file (stackFolder, may be null). A relative name that climbs out of its
// folder ("..") is not opened. ".so" is added to a file name without an extension.
ZRExternal* ZRExternalLoad(ZRStringRef name, ZRStringRef stackFolder);
// Gives one use back; the last finalises the external, which stays registered.
void ZRExternalRelease(ZRExternal* external);
// At engine close: destroys every external, newest first, without finalising it.
void ZRExternalUnloadAll();
// The externals made during the run, newest first (for tests).
ZRExternal* ZRExternalFind(ZRSLibraryRef library);

// The factory the engine installs as ZRexternalhandlerlistfactory.
ZRExternalHandlerList* ZRExternalHandlerListCreate(ZRStack* owner);

// The adapters (externals_v0.cpp, externals_v1.cpp): null when the library does not export the
// interface's entry.
ZRExternal* ZRExternalV0Create(ZRSLibraryRef library);
ZRExternal* ZRExternalV1Create(ZRSLibraryRef library);

// Drops the variable that stands for "the result" to the libraries (at close).
void ZRExternalV1ReleaseResultVariable();

// Adds error code with the hint to the execution errors at line and column 0.
void ZRExternalThrowError(ZRScriptErrorCode code, ZRValueRef hint);
