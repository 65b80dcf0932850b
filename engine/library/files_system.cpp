// The file-system, process and shell bodies of scripts: thin steps over the system object, each
// checking the secure-mode category it needs first. Commands name the outcome in the result;
// functions give a value.
#include <cmath>
#include <csignal>
#include <cstring>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_mutation.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"
#include "library/files.h"
#include "runtime/engine.h"
#include "runtime/ui_context.h"
#include "storage/open_files.h"
#include "system/processes.h"
#include "system/registry.h"
#include "system/system.h"

namespace {

constexpr ZRScriptErrorCode kErrorKillAborted = 538;
constexpr ZRScriptErrorCode kErrorNoShell = 539;
constexpr ZRScriptErrorCode kErrorShellForbidden = 541;
constexpr ZRScriptErrorCode kErrorNoRegistryAccess = 682;
constexpr int kDefaultSignal = SIGTERM;
constexpr int kKillWaits = 19;
constexpr double kKillWaitStep = 0.05;

// Signal names scripts may give instead of numbers.
struct SignalName {
    const char* name;
    int number;
};
constexpr SignalName kSignalNames[] = {{"xfsz", 1}};

int SignalOf(ZRStringRef text)
{
    if (text == nullptr)
        return kDefaultSignal;
    double number;
    if (ZRTypeConvertStringToReal(text, &number, false) && std::isfinite(number) && number == std::trunc(number) &&
        std::fabs(number) < 65)
        return int(std::fabs(number));
    ZRErrorReset();
    for (const SignalName& row : kSignalNames)
        if (ZRStringIsEqualToCString(text, row.name, kZRStringOptionCaseless))
            return row.number;
    return kDefaultSignal;
}

void ListEntries(ZRExecContext& ctxt, bool files, bool detailed, ZRStringRef* out)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    // Detailed names are URL-encoded native bytes, as files(folder, "detailed") gives them, so that
    // urlDecode turns each back into its name; only the "detailed-utf8" form encodes UTF-8.
    if (!ZRSystemListFolderEntries(nullptr, files, detailed, false, out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void NoResourceFork(ZRExecContext& ctxt, ZRStringRef* out)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    ZRExecContextSetResultToCString(&ctxt, "not supported");
    *out = ZRRetain(kZREmptyString);
}

void ThereIs(ZRExecContext& ctxt, ZRStringRef path, bool isFile, bool* out)
{
    if (ZRSecurityEnsureCanAccessDisk(&ctxt))
        *out = ZRSystemFileExists(path, isFile);
}

bool RegistryAllowed(ZRExecContext& ctxt, ZRSecurityCategory category)
{
    if ((ZRsecuremode & (1u << category)) == 0)
        return true;
    ctxt.ThrowError(kErrorNoRegistryAccess);
    return false;
}

// A registry change's answer: true with the result cleared, or false with the error text in it.
void Answer(ZRExecContext& ctxt, ZRStringRef error, bool* out)
{
    *out = error == nullptr;
    if (error != nullptr)
        ZRExecContextSetResult(&ctxt, error);
    else
        ZRExecContextClearResult(&ctxt);
}

}  // namespace

void ZRFilesExecDeleteFile(ZRExecContext& ctxt, ZRStringRef path)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    bool deleted = false;
    // An alias goes as a file does, whether it points at a folder or at nothing at all.
    if (ZRSystemFileExists(path, true) || ZRSystemIsAlias(path)) {
        ZRAutoRef<ZRNameRef> name;
        if (ZRNameCreate(path, name.Out()))
            ZROpenFilesClose(name.Get());
        else
            ZRErrorReset();
        deleted = ZRSystemDeleteFile(path);
    } else if (ZRSystemFileExists(path, false)) {
        deleted = ZRSystemDeleteFolder(path);
    } else {
        // Nothing by that name: the system's own refusal says so in the system error.
        deleted = ZRSystemDeleteFile(path);
    }
    if (deleted)
        ZRExecContextClearResult(&ctxt);
    else
        ZRExecContextSetResultToCString(&ctxt, "can't delete that file");
}

void ZRFilesExecCreateFolder(ZRExecContext& ctxt, ZRStringRef path)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    if (ZRSystemCreateFolder(path))
        ZRExecContextClearResult(&ctxt);
    else
        ZRExecContextSetResultToCString(&ctxt, "can't create that directory");
}

void ZRFilesExecCreateAlias(ZRExecContext& ctxt, ZRStringRef alias, ZRStringRef target)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    if (ZRSystemCreateAlias(target, alias))
        ZRExecContextClearResult(&ctxt);
    else
        ZRExecContextSetResultToCString(&ctxt, "can't create that alias");
}

void ZRFilesExecRename(ZRExecContext& ctxt, ZRStringRef from, ZRStringRef to)
{
    // Renaming touches the disk like every other file command, so it is checked like them.
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    if (ZRSystemRenameFile(from, to))
        ZRExecContextClearResult(&ctxt);
    else
        ZRExecContextSetResultToCString(&ctxt, "can't rename file");
}

void ZRFilesExecKill(ZRExecContext& ctxt, ZRStringRef name, ZRStringRef signalText)
{
    if (!ZRSecurityEnsureCanStartProcess(&ctxt))
        return;
    const int signal = SignalOf(signalText);
    ZRAutoRef<ZRNameRef> key;
    if (!ZRNameCreate(name, key.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // Only a child that outlives the kill is reported; a result an earlier command left is not.
    ZRExecContextClearResult(&ctxt);
    uint16_t index;
    if (!ZROpenProcessesFind(key.Get(), &index)) {
        // Not ours: a process id, never the engine's own.
        double number;
        if (ZRTypeConvertStringToReal(name, &number, false) && number == std::trunc(number) && number > 0 &&
            number < 2147483648.0 && int32_t(number) != ZRSystemGetProcessId())
            ZRSystemSignalProcessId(int32_t(number), signal);
        ZRErrorReset();
        return;
    }
    const int32_t pid = ZRopenprocesses[index].pid;
    if (signal != SIGTERM && signal != SIGKILL) {
        ZRSystemKillProcess(pid, signal);
        return;
    }
    ZRSystemCloseProcess(index);
    ZRSystemKillProcess(pid, signal);
    ZROpenProcessesReap();
    if (!ZRSystemProcessIsAlive(pid))
        return;
    for (int wait = 0; wait < kKillWaits; wait++) {
        if (ZRscreen != nullptr && ZRscreen->Wait(kKillWaitStep, false, false)) {
            ctxt.ThrowError(kErrorKillAborted);
            return;
        }
        if (!ZRSystemProcessIsAlive(pid))
            return;
    }
    ZRExecContextSetResultToCString(&ctxt, "process didn't die");
    ZRSystemAbandonProcess(pid);
    ZROpenProcessesReap();
}

void ZRFilesExecLaunchUrl(ZRExecContext& ctxt, ZRStringRef text)
{
    ZRAutoRef<ZRStringRef> target;
    if (ZRStringBeginsWithCString(text, "file:", kZRStringOptionCaseless)) {
        target = ZRAutoRef<ZRStringRef>(ZRRetain(text));
    } else {
        char* native = nullptr;
        uint32_t count = 0;
        if (!ZRStringConvertToNative(text, &native, &count) || !ZRStringCreateMutable(0, target.Out())) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        static const char kKept[] = "$-_.+!*'%(),;/?:@&=#";
        bool made = true;
        for (uint32_t index = 0; index < count && made; index++) {
            const unsigned char byte = static_cast<unsigned char>(native[index]);
            bool plain = byte < 0x80 && ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                         (byte >= '0' && byte <= '9') || (byte != 0 && std::strchr(kKept, byte)));
            made = plain ? ZRStringAppendNativeChar(target.Get(), char(byte))
                         : ZRStringAppendFormat(target.Get(), "%%%02X", unsigned(byte));
        }
        ZRMemoryDeallocate(native);
        if (!made) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
    }
    if (!ZRSecurityEnsureCanStartProcess(&ctxt))
        return;
    ZRExecContextClearResult(&ctxt);
    ZRSystemLaunchDocument(target.Get());
}

void ZRFilesExecLaunchDocument(ZRExecContext& ctxt, ZRStringRef path)
{
    if (!ZRSecurityEnsureCanStartProcess(&ctxt))
        return;
    ZRSystemLaunchDocument(path);
}

void ZRFilesExecLaunchApp(ZRExecContext& ctxt, ZRNameRef application, ZRStringRef document)
{
    if (!ZRSecurityEnsureCanStartProcess(&ctxt))
        return;
    uint16_t index;
    if (ZROpenProcessesFind(application, &index)) {
        ZRExecContextSetResultToCString(&ctxt, "process is already open");
        return;
    }
    bool started = false;
    if (!ZRSystemLaunchApplication(application, document, &started)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRFilesEvalShell(ZRExecContext& ctxt, ZRStringRef command, ZRStringRef* out)
{
    if ((ZRsecuremode & (1u << kZRSecurityCategoryProcess)) != 0) {
        ZRexecerrors.Add(kErrorShellForbidden, 0, 0, command);
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (ZRshellcommand == nullptr || ZRStringIsEmpty(ZRshellcommand)) {
        ZRexecerrors.AddWithCString(kErrorNoShell, 0, 0, "no shell");
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRAutoRef<ZRDataRef> output;
    int32_t code = 0;
    if (!ZRSystemShell(command, output.Out(), &code)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringDecode(output.Get(), kZRStringEncodingNative, false, text.Out()) ||
        !ZRStringNormalizeLineEndings(text.Get(), kZRLineEndingStyleLineFeed, 0, out, nullptr)) {
        ZRErrorReset();
        if (!ZRStringCreateWithCString("", out)) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
    }
    if (code != 0)
        ZRExecContextSetResultToNumber(&ctxt, code);
    else
        ZRExecContextClearResult(&ctxt);
}

void ZRFilesEvalFiles(ZRExecContext& ctxt, ZRStringRef* out)
{
    ListEntries(ctxt, true, false, out);
}

void ZRFilesEvalDetailedFiles(ZRExecContext& ctxt, ZRStringRef* out)
{
    ListEntries(ctxt, true, true, out);
}

void ZRFilesEvalFolders(ZRExecContext& ctxt, ZRStringRef* out)
{
    ListEntries(ctxt, false, false, out);
}

void ZRFilesEvalDetailedFolders(ZRExecContext& ctxt, ZRStringRef* out)
{
    ListEntries(ctxt, false, true, out);
}

void ZRFilesEvalFilesOrFolders(ZRExecContext& ctxt, ZRStringRef folder, bool files, bool detailed, bool utf8,
                               ZRStringRef* out)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    if (!ZRSystemListFolderEntries(folder, files, detailed, utf8, out)) {
        ZRErrorReset();
        *out = ZRRetain(kZREmptyString);
    }
}

void ZRFilesEvalDrives(ZRExecContext& ctxt, ZRStringRef* out)
{
    if (ZRSecurityEnsureCanAccessDisk(&ctxt) && !ZRStringCreateWithCString("/", out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRFilesEvalDriverNames(ZRExecContext& ctxt, ZRStringRef* out)
{
    if (ZRSecurityEnsureCanAccessDisk(&ctxt))
        *out = ZRRetain(kZREmptyString);
}

void ZRFilesEvalCopyResource(ZRExecContext& ctxt, ZRStringRef, ZRStringRef, ZRStringRef, ZRStringRef, ZRStringRef,
                             ZRStringRef* out)
{
    NoResourceFork(ctxt, out);
}

void ZRFilesEvalDeleteResource(ZRExecContext& ctxt, ZRStringRef, ZRStringRef, ZRStringRef, ZRStringRef* out)
{
    NoResourceFork(ctxt, out);
}

void ZRFilesEvalGetResource(ZRExecContext& ctxt, ZRStringRef, ZRStringRef, ZRStringRef, ZRStringRef* out)
{
    NoResourceFork(ctxt, out);
}

void ZRFilesEvalGetResources(ZRExecContext& ctxt, ZRStringRef, ZRStringRef, ZRStringRef* out)
{
    NoResourceFork(ctxt, out);
}

void ZRFilesEvalSetResource(ZRExecContext& ctxt, ZRStringRef, ZRStringRef, ZRStringRef, ZRStringRef, ZRStringRef,
                            ZRStringRef, ZRStringRef* out)
{
    NoResourceFork(ctxt, out);
}

void ZRFilesEvalThereIsAFile(ZRExecContext& ctxt, ZRStringRef path, bool* out)
{
    ThereIs(ctxt, path, true, out);
}

void ZRFilesEvalThereIsAFolder(ZRExecContext& ctxt, ZRStringRef path, bool* out)
{
    ThereIs(ctxt, path, false, out);
}

void ZRFilesEvalThereIsAProcess(ZRExecContext& ctxt, ZRNameRef name, bool* out)
{
    if (!ZRSecurityEnsureCanStartProcess(&ctxt))
        return;
    uint16_t index;
    *out = ZROpenProcessesFind(name, &index);
}

void ZRFilesEvalOpenFiles(ZRExecContext& ctxt, ZRStringRef& out)
{
    ZRAutoRef<ZRStringRef> list;
    bool made = ZRStringCreateMutable(0, list.Out());
    for (uint16_t index = 0; made && index < ZRnopenfiles; index++)
        made = (index == 0 || ZRStringAppendChar(list.Get(), u'\n')) &&
               ZRStringAppend(list.Get(), ZRNameGetString(ZRopenfiles[index].name));
    if (!made || !ZRStringCopy(list.Get(), &out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRFilesEvalOpenProcesses(ZRExecContext& ctxt, ZRStringRef& out)
{
    ZROpenProcessesReap();
    ZRAutoRef<ZRStringRef> list;
    bool made = ZRStringCreateMutable(0, list.Out());
    for (uint16_t index = 0; made && index < ZRnopenprocesses; index++)
        made = (index == 0 || ZRStringAppendChar(list.Get(), u'\n')) &&
               ZRStringAppend(list.Get(), ZRNameGetString(ZRopenprocesses[index].name));
    if (!made || !ZRStringCopy(list.Get(), &out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRFilesEvalOpenProcessIds(ZRExecContext& ctxt, ZRStringRef& out)
{
    ZROpenProcessesReap();
    ZRAutoRef<ZRStringRef> list;
    bool made = ZRStringCreateMutable(0, list.Out());
    for (uint16_t index = 0; made && index < ZRnopenprocesses; index++)
        made = (index == 0 || ZRStringAppendChar(list.Get(), u'\n')) &&
               ZRStringAppendFormat(list.Get(), "%d", int(ZRopenprocesses[index].pid));
    if (!made || !ZRStringCopy(list.Get(), &out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRFilesEvalProcessId(ZRExecContext&, int32_t& out)
{
    out = ZRSystemGetProcessId();
}

void ZRFilesEvalDiskSpace(ZRExecContext& ctxt, ZRValueRef& out)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    ZRNumberRef space;
    if (!ZRNumberCreateWithReal(ZRSystemGetFreeDiskSpace(), &space)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    out = space;
}

void ZRFilesEvalTempName(ZRExecContext& ctxt, ZRStringRef& out)
{
    // The name is made by creating the file, so it is disk access like any other.
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    if (!ZRSystemGetTemporaryFileName(&out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

namespace {

void FullPath(ZRExecContext& ctxt, bool (*form)(ZRStringRef, ZRStringRef*), ZRStringRef path, ZRStringRef* out)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    if (form(path, out)) {
        ZRExecContextClearResult(&ctxt);
        return;
    }
    ZRErrorReset();
    *out = ZRRetain(kZREmptyString);
    ZRExecContextSetResultToCString(&ctxt, "can't get");
}

}  // namespace

void ZRFilesEvalLongFilePath(ZRExecContext& ctxt, ZRStringRef path, ZRStringRef* out)
{
    FullPath(ctxt, ZRSystemLongFilePath, path, out);
}

void ZRFilesEvalShortFilePath(ZRExecContext& ctxt, ZRStringRef path, ZRStringRef* out)
{
    FullPath(ctxt, ZRSystemShortFilePath, path, out);
}

void ZRFilesEvalAliasReference(ZRExecContext& ctxt, ZRStringRef path, ZRStringRef* out)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    if (ZRSystemResolveAlias(path, out)) {
        ZRExecContextClearResult(&ctxt);
        return;
    }
    ZRErrorReset();
    *out = ZRRetain(kZREmptyString);
}

void ZRFilesEvalSpecialFolderPath(ZRExecContext& ctxt, ZRStringRef name, ZRStringRef* out)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    if (!ZRSystemGetStandardFolder(name, out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (ZRStringIsEmpty(*out))
        ZRExecContextSetResultToCString(&ctxt, "folder not found");
    else
        ZRExecContextClearResult(&ctxt);
}

void ZRFilesEvalQueryRegistryWithType(ZRExecContext& ctxt, ZRStringRef key, ZRStringRef* type, ZRValueRef* out)
{
    if (!RegistryAllowed(ctxt, kZRSecurityCategoryRegistryRead))
        return;
    ZRAutoRef<ZRValueRef> value;
    ZRAutoRef<ZRStringRef> typeName, error;
    if (!ZRSystemQueryRegistry(key, value.Out(), typeName.Out(), error.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (error.Get() != nullptr) {
        ZRExecContextSetResult(&ctxt, error.Get());
        *out = ZRRetain(ZRValueRef(kZREmptyString));
        if (type != nullptr)
            *type = ZRRetain(kZREmptyString);
        return;
    }
    ZRExecContextClearResult(&ctxt);
    *out = value.Get() != nullptr ? value.Take() : ZRRetain(ZRValueRef(kZREmptyString));
    if (type != nullptr)
        *type = typeName.Get() != nullptr ? typeName.Take() : ZRRetain(kZREmptyString);
}

void ZRFilesEvalQueryRegistry(ZRExecContext& ctxt, ZRStringRef key, ZRValueRef* out)
{
    ZRFilesEvalQueryRegistryWithType(ctxt, key, nullptr, out);
}

void ZRFilesEvalSetRegistry(ZRExecContext& ctxt, ZRStringRef key, ZRValueRef value, ZRStringRef type, bool* out)
{
    if (!RegistryAllowed(ctxt, kZRSecurityCategoryRegistryWrite))
        return;
    uint32_t number = ZRSystemRegistryTypeFromName(type);
    ZRAutoRef<ZRValueRef> passed;
    bool converted = true;
    if (number == 1 || number == 2 || number == 6 || number == 7)
        converted = ctxt.ConvertToString(value, reinterpret_cast<ZRStringRef*>(passed.Out()));
    else if (number != 0)
        converted = ctxt.ConvertToData(value, reinterpret_cast<ZRDataRef*>(passed.Out()));
    ZRAutoRef<ZRStringRef> error;
    if (!converted || !ZRSystemSetRegistry(key, passed.Get(), number, error.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    Answer(ctxt, error.Get(), out);
}

void ZRFilesEvalDeleteRegistry(ZRExecContext& ctxt, ZRStringRef key, bool* out)
{
    if (!RegistryAllowed(ctxt, kZRSecurityCategoryRegistryWrite))
        return;
    ZRAutoRef<ZRStringRef> error;
    if (!ZRSystemDeleteRegistry(key, error.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    Answer(ctxt, error.Get(), out);
}

void ZRFilesEvalListRegistry(ZRExecContext& ctxt, ZRStringRef key, ZRStringRef* out)
{
    if (!RegistryAllowed(ctxt, kZRSecurityCategoryRegistryRead))
        return;
    ZRAutoRef<ZRStringRef> list, error;
    if (!ZRSystemListRegistry(key, list.Out(), error.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (error.Get() != nullptr) {
        ZRExecContextSetResult(&ctxt, error.Get());
        *out = ZRRetain(kZREmptyString);
        return;
    }
    ZRExecContextClearResult(&ctxt);
    *out = list.Take();
}

void ZRFilesGetDefaultFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    if (!ZRSystemGetCurrentFolder(&value) || ZRStringIsEmpty(value)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRFilesSetDefaultFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    if (ZRSystemSetCurrentFolder(value))
        ZRExecContextClearResult(&ctxt);
    else
        ZRExecContextSetResultToCString(&ctxt, "can't open directory");
}

void ZRFilesGetShellCommand(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = ZRRetain(ZRshellcommand != nullptr ? ZRshellcommand : kZREmptyString);
}

void ZRFilesSetShellCommand(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    ZRValueRelease(ZRshellcommand);
    ZRshellcommand = ZRRetain(value);
}

void ZRFilesGetSerialControlString(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = ZRRetain(ZRserialcontrolsettings != nullptr ? ZRserialcontrolsettings : kZREmptyString);
}

void ZRFilesSetSerialControlString(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    ZRStringRef copy;
    if (!ZRStringCopy(value, &copy)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRValueRelease(ZRserialcontrolsettings);
    ZRserialcontrolsettings = copy;
}

void ZRFilesGetUmask(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    value = ZRSystemGetUmask();
}

void ZRFilesSetUmask(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t value)
{
    ZRSystemSetUmask(value);
}

void ZRFilesGetHideConsoleWindows(ZRExecContext&, const ZRKeyedObjectTarget&, bool& value)
{
    value = ZRhideconsolewindows;
}

void ZRFilesSetHideConsoleWindows(ZRExecContext&, const ZRKeyedObjectTarget&, bool value)
{
    ZRhideconsolewindows = value;
}
