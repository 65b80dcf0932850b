// The "import stack" and "import eps" commands. A stack file is read through the HyperCard importer
// alone: stack files of this engine are opened, not imported. The new stack joins the main stacks
// by the same name-clash rule as a stack read from a file, then opens in its own window.
#include "library/stack_import.h"

#include <new>

#include "controls/eps.h"
#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/secure_mode.h"
#include "foundation/error.h"
#include "library/stack_windows.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "storage/hypercard_import.h"
#include "storage/io_handle.h"

namespace {

constexpr ZRScriptErrorCode kErrorImportOpen = 262;
constexpr ZRScriptErrorCode kErrorImportRead = 263;
constexpr ZRScriptErrorCode kErrorImportCantModify = 264;

// Opens the file to import under the busy cursor, which stays up for the read; a file that cannot
// be opened clears it and throws.
ZRIOHandle* OpenForImport(ZRExecContext& ctxt, ZRStringRef path)
{
    ZRSetBusyCursor();
    ZRIOHandle* file = ZRFileOpen(path, 0, false, false, 0);
    if (file == nullptr) {
        ZRErrorReset();
        ZRClearBusyCursor();
        ctxt.ThrowError(kErrorImportOpen);
    }
    return file;
}

}  // namespace

void ZRInterfaceExecImportStack(ZRExecContext& ctxt, ZRStringRef path)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    ZRIOHandle* file = OpenForImport(ctxt, path);
    if (file == nullptr)
        return;
    ZRStack* stack = nullptr;
    uint32_t status = ZRHyperCardImport(path, file, &stack);
    ZRIOHandleRelease(&file);
    ZRClearBusyCursor();
    if (status != 0) {
        ctxt.ThrowError(kErrorImportRead);
        return;
    }
    ZRdispatcher->RegisterLoadedStack(path, &stack);
    if (stack != nullptr)
        ZRInterfaceOpenStackInMode(ctxt, stack, nullptr, stack->GetRect(), 0, 0, kZRStackModeToplevel);
}

void ZRInterfaceExecImportEps(ZRExecContext& ctxt, ZRStringRef path)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    ZRCard* card = stack != nullptr && !stack->IsCantModify() ? stack->EnsureCurrentCard() : nullptr;
    if (card == nullptr) {
        ctxt.ThrowError(kErrorImportCantModify);
        return;
    }
    ZRIOHandle* file = OpenForImport(ctxt, path);
    if (file == nullptr)
        return;
    auto* eps = new (std::nothrow) ZREPS();
    if (eps != nullptr)
        eps->SetParent(card);
    const bool read = eps != nullptr && eps->Import(path, file);
    ZRIOHandleRelease(&file);
    ZRClearBusyCursor();
    if (!read) {
        ZRErrorReset();
        delete eps;
        ctxt.ThrowError(kErrorImportRead);
        return;
    }
    eps->AttachToOwner(kZRControlPlaceCentred, false);
}
