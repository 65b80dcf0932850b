// Secure-mode checks. The word only ever gains bits while the engine runs.
#include "exec/secure_mode.h"

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "platform/environment.h"

// Holds the engine-wide word of forbidden categories, one bit each, so zero permits everything.
// The AtPosition functions test a bit and record an execution error when it is set, while the Can
// functions only answer. The Ensure functions go through the AtPosition ones with position 0, 0
// and also put the context into error status. The startup rule and ZRSecuritySetPermissions write
// the word that all of these read.
uint32_t ZRsecuremode = 0;

namespace {

// The category is a bit index, not a mask: a category of value 3 tests 1u << 3, which is 8.
bool Allowed(ZRSecurityCategory category)
{
    return (ZRsecuremode & (1u << category)) == 0;
}

// Only the error list is touched here. A caller that must also stop a running context has to set
// its status, as Ensure does.
bool Check(ZRSecurityCategory category, ZRScriptErrorCode code, uint16_t line, uint16_t column)
{
    if (Allowed(category))
        return true;
    ZRexecerrors.AddAtPosition(code, line, column);
    return false;
}

// The check runs as the argument, so its error is already recorded when the status is set. The
// context is dereferenced only on a refusal.
bool Ensure(ZRExecContext* context, bool allowed)
{
    if (!allowed)
        context->SetStatus(kZRExecStatusError);
    return allowed;
}

}  // namespace

bool ZRSecurityCheckDiskAtPosition(uint16_t line, uint16_t column)
{
    return Check(kZRSecurityCategoryDisk, kZRScriptErrorNoDiskAccess, line, column);
}

bool ZRSecurityCheckNetworkAtPosition(uint16_t line, uint16_t column)
{
    return Check(kZRSecurityCategoryNetwork, kZRScriptErrorNoNetworkAccess, line, column);
}

bool ZRSecurityCheckProcessAtPosition(uint16_t line, uint16_t column)
{
    return Check(kZRSecurityCategoryProcess, kZRScriptErrorNoProcessAccess, line, column);
}

bool ZRSecurityCheckPrintingAtPosition(uint16_t line, uint16_t column)
{
    return Check(kZRSecurityCategoryPrinting, kZRScriptErrorNoPrinting, line, column);
}

bool ZRSecurityCheckPrivacyAtPosition(uint16_t line, uint16_t column)
{
    return Check(kZRSecurityCategoryPrivacy, kZRScriptErrorNoPrivacyAccess, line, column);
}

bool ZRSecurityCheckAppleScriptAtPosition(uint16_t line, uint16_t column)
{
    return Check(kZRSecurityCategoryAppleScript, kZRScriptErrorNoAppleScript, line, column);
}

bool ZRSecurityCheckDoAlternateAtPosition(uint16_t line, uint16_t column)
{
    return Check(kZRSecurityCategoryDoAlternate, kZRScriptErrorNoDoAlternate, line, column);
}

bool ZRSecurityCanAccessDisk()
{
    return Allowed(kZRSecurityCategoryDisk);
}

bool ZRSecurityCanAccessNetwork()
{
    return Allowed(kZRSecurityCategoryNetwork);
}

bool ZRSecurityCanPrint()
{
    return Allowed(kZRSecurityCategoryPrinting);
}

bool ZRSecurityCanUseAppleScript()
{
    return Allowed(kZRSecurityCategoryAppleScript);
}

bool ZRSecurityCanDoAlternate()
{
    return Allowed(kZRSecurityCategoryDoAlternate);
}

// This form records nothing, so a caller that is refused has to report it itself.
bool ZRSecurityCanLoadExternal()
{
    return Allowed(kZRSecurityCategoryExternal);
}

bool ZRSecurityCanLoadExtension()
{
    return Allowed(kZRSecurityCategoryExtension);
}

bool ZRSecurityEnsureCanAccessDisk(ZRExecContext* context)
{
    return Ensure(context, ZRSecurityCheckDiskAtPosition(0, 0));
}

bool ZRSecurityEnsureCanUseNetwork(ZRExecContext* context)
{
    return Ensure(context, ZRSecurityCheckNetworkAtPosition(0, 0));
}

bool ZRSecurityEnsureCanStartProcess(ZRExecContext* context)
{
    return Ensure(context, ZRSecurityCheckProcessAtPosition(0, 0));
}

bool ZRSecurityEnsureCanPrint(ZRExecContext* context)
{
    return Ensure(context, ZRSecurityCheckPrintingAtPosition(0, 0));
}

// Recording falls under the privacy category and has no bit of its own here.
bool ZRSecurityEnsureCanRecord(ZRExecContext* context)
{
    return Ensure(context, ZRSecurityCheckPrivacyAtPosition(0, 0));
}

// The option alone is enough to forbid, and the environment is then not read. Otherwise a value of
// exactly "0" leaves the word alone and a value such as "1" forbids every category. A successful
// read that yields no value does not forbid.
void ZRSecurityApplyStartupRule(bool noFilesOption)
{
    bool forbid = noFilesOption;
    if (!forbid) {
        ZRAutoRef<ZRStringRef> value;
        ZRStringRef name = ZRSTR("ZRNOFILES");
        if (name == nullptr || !ZRSystemGetEnvironmentVariable(name, value.Out())) {
            // Without the value the safe reading is the forbidding one.
            ZRErrorReset();
            forbid = true;
        } else {
            forbid = value && !ZRStringIsEqualToCString(value.Get(), "0", kZRStringOptionExact);
        }
    }
    if (forbid)
        ZRsecuremode = kZRSecurityAllCategories;
}

// The word stores what is forbidden, so it is inverted. The mask keeps bits that belong to no
// category out of the answer.
uint32_t ZRSecurityGetPermissions()
{
    return ~ZRsecuremode & kZRSecurityAllCategories;
}

// Categories missing from allowed become forbidden, and those present are not given back. If bit 0
// is already set and allowed lacks only bit 1, both end up set, and a later call allowing
// everything changes nothing.
void ZRSecuritySetPermissions(uint32_t allowed)
{
    ZRsecuremode |= ~allowed & kZRSecurityAllCategories;
}
