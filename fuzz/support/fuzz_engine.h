// Brings the engine up for targets that read stacks and scripts: a dispatcher with one main stack
// already open, so that nothing read runs as a plain script. Returns the main stack, null when
// the engine does not start.
#pragma once
#include "exec/result.h"
#include "foundation/foundation.h"
#include "foundation/system.h"
#include "objects/deletion_pool.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "runtime/engine.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

namespace fuzz {

inline ZRStack* StartEngine()
{
    if (!ZRFoundationInitialize() || !ZRSInitialize() || !ZRDeletionPoolsInitialize() || !ZREngineInitGlobals() ||
        !ZREngineCreateNames() || !ZRExecVariablesInitialize())
        return nullptr;
    ZRswapbytes = true;
    ZRnoui = true;
    ZRdispatcher = new ZRDispatcher;
    auto* main = new ZRStack;
    main->SetNameFromCString("fuzz main");
    main->SetParent(ZRdispatcher);
    ZRdispatcher->AddMainStack(main);
    return main;
}

}  // namespace fuzz
