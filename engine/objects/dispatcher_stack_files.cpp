// The dispatcher's side of stack files: finding a file along the search path, telling binary
// stack files from script-only stacks and plain scripts, reading them into main stacks with the
// name-clash rule, and saving stacks in a binary format or as script-only text. Failures leave
// their text in the result. Saving is a safe write: the bytes are made in memory and replace the
// file in one rename, with a "~" backup link to the old file while it happens.
#include "objects/dispatcher.h"

#include <sys/stat.h>

#include <utility>

#include "controls/image.h"
#include "exec/error_list.h"
#include "exec/parameter.h"
#include "exec/variable.h"
#include "exec/parent_script.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_search.h"
#include "foundation/system_file.h"
#include "foundation/value.h"
#include "mode/mode_hooks.h"
#include "mode/stack_factory.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/object_record.h"
#include "objects/object_visitor.h"
#include "objects/script_only_stack.h"
#include "objects/stack.h"
#include "platform/environment.h"
#include "platform/file_handle.h"
#include "runtime/engine.h"
#include "runtime/globals.h"
#include "storage/io_handle.h"
#include "storage/hypercard_import.h"
#include "storage/io_primitives.h"
#include "storage/logical_font_table.h"
#include "storage/stack_file.h"

namespace {

constexpr const char* kErrorFailedScriptOnly = "failed to load script only stack";
constexpr const char* kErrorNotAStack = "file is not a stack";
constexpr const char* kErrorNoFileName = "stack does not have a filename";
constexpr const char* kErrorNoPermission = "can't open stack file, no permission";
constexpr const char* kErrorBackup = "can't open stack backup file";
constexpr const char* kErrorOpen = "can't open stack file";
constexpr const char* kErrorWrite = "Error writing stack (disk full?)";
constexpr const char* kErrorScriptBadPath = "can't open stack script file, bad path";
constexpr const char* kErrorScriptNoPermission = "can't open stack script file, no permission";
constexpr const char* kErrorScriptOpen = "can't open stack script file";
constexpr const char* kErrorScriptWrite = "error writing stack script file";

void SetResultText(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    if (ZRStringCreateWithCString(text, string.Out()))
        ZRExecContextSetResult(nullptr, string.Get());
    else
        ZRErrorReset();
}

bool DiskForbidden()
{
    return (ZRsecuremode & (1u << kZRSecurityCategoryDisk)) != 0;
}

// The path as zero-terminated UTF-8 for the host layer; null with out-of-memory pending.
bool NativePath(ZRStringRef path, ZRAutoRef<ZRDataRef>* out)
{
    ZRAutoRef<ZRDataRef> bytes;
    ZRAutoRef<ZRStringRef> terminated;
    if (!ZRStringCreateWithStringsAndSeparator(terminated.Out(), 0, path, kZREmptyString))
        return false;
    return ZRStringEncode(terminated.Get(), kZRStringEncodingUTF8, false, out->Out());
}

// Stacks are read from plain files only: a device or a pipe that a lookup names could be read
// for ever, or keep the engine waiting for a writer.
bool IsPlainFile(ZRStringRef path)
{
    char* native;
    if (!ZRSFilePathCopyNativeBytes(path, &native)) {
        ZRErrorReset();
        return false;
    }
    struct stat info;
    bool plain = ::stat(native, &info) == 0 && S_ISREG(info.st_mode);
    ZRMemoryDeallocate(native);
    return plain;
}

// The whole rest of a handle as bytes (foundation memory, the caller's).
bool ReadAll(ZRIOHandle* handle, ZRAutoRef<ZRDataRef>* out)
{
    if (ZRIOSeekAbsolute(handle, 0) != kZRIOStatusNormal)
        return false;
    return ZRIOReadRemaining(handle, out->Out()) == kZRIOStatusNormal;
}

}  // namespace

// --- Reading ---

bool ZRDispatcher::ParseScriptOnlyStack(const uint8_t* bytes, uint64_t length, ZRStack** out)
{
    *out = nullptr;
    ZRloadingbehaviors = false;
    ZRScriptOnlyStackText text;
    bool isStack = false;
    if (!ZRScriptOnlyStackParseBytes(bytes, length, &text, &isStack))
        return false;
    if (!isStack)
        return true;
    ZRStack* stack;
    if (!ZRModeCreateStack(&stack))
        return false;
    ZRAutoRef<ZRNameRef> name;
    if (!stack->SetScriptFromText(text.script) || !ZRNameCreate(text.name, name.Out())) {
        delete stack;
        return false;
    }
    stack->SetName(name.Get());
    stack->SetScriptOnlyLineEnding(text.lineEnding);
    if (text.behavior != nullptr) {
        ZRAutoRef<ZRNameRef> behavior;
        if (!ZRNameCreate(text.behavior, behavior.Out()) || !stack->SetBehavior(0, behavior.Get())) {
            delete stack;
            return false;
        }
        ZRloadingbehaviors = true;
    }
    *out = stack;
    return true;
}

uint32_t ZRDispatcher::ReadScriptOnlyStackFile(ZRStringRef path, ZRIOHandle* stream, uint64_t size, ZRObject* parent,
                                               ZRStack** out)
{
    *out = nullptr;
    void* bytes = nullptr;
    if (size > UINT32_MAX || !ZRMemoryAllocate(size + 1, &bytes)) {
        ZRErrorReset();
        return 2;
    }
    ZRStack* stack = nullptr;
    bool read = ZRIORead(bytes, size, stream) == kZRIOStatusNormal;
    bool parsed = read && ParseScriptOnlyStack(static_cast<uint8_t*>(bytes), size, &stack);
    ZRMemoryDeallocate(bytes);
    if (!parsed) {
        ZRErrorReset();
        return 2;
    }
    if (stack != nullptr) {
        stack->SetParent(parent != nullptr ? parent : m_stacks != nullptr ? static_cast<ZRObject*>(m_stacks) : this);
        if (!stack->SetFileName(path))
            ZRErrorReset();
    }
    *out = stack;
    return 0;
}

uint32_t ZRDispatcher::ReadScriptOnlyStackFromMemory(const uint8_t* bytes, uint64_t length, ZRStack** out)
{
    *out = nullptr;
    ZRStack* stack;
    if (!ParseScriptOnlyStack(bytes, length, &stack)) {
        ZRErrorReset();
        return 2;
    }
    if (stack == nullptr)
        return 2;
    stack->SetParent(this);
    if (ZRenginepath != nullptr && !stack->SetFileName(ZRenginepath))
        ZRErrorReset();
    stack->SetBehaviorsPending(ZRloadingbehaviors);
    AddMainStack(stack);
    *out = stack;
    return 0;
}

uint32_t ZRDispatcher::ReadMainStack(ZRIOHandle* stream, ZRStack** out)
{
    *out = nullptr;
    ZRStack* stack = nullptr;
    const char* error = nullptr;
    uint32_t status = ReadStack(ZRenginepath != nullptr ? ZRenginepath : kZREmptyString, stream, this, &stack, &error);
    ZRLogicalFontTableClear();
    if (status != 0 || stack == nullptr) {
        SetResultText(error != nullptr ? error : kErrorNotAStack);
        return 2;
    }
    stack->SetBehaviorsPending(ZRloadingbehaviors);
    AddMainStack(stack);
    *out = stack;
    return 0;
}

uint32_t ZRDispatcher::ReadStack(ZRStringRef path, ZRIOHandle* stream, ZRObject* parent, ZRStack** out,
                                 const char** outError)
{
    *out = nullptr;
    *outError = nullptr;
    ZRStackFileVersion version;
    switch (ZRStackFileReadHeader(stream, &version)) {
    case kZRStackFileHeaderNone: return 0;
    case kZRStackFileHeaderCorrupted: *outError = kZRStackFileErrorTransfer; return 2;
    case kZRStackFileHeaderBinary: break;
    }
    if (version > kZRStackFileVersionNewest) {
        *outError = kZRStackFileErrorNewer;
        return 2;
    }
    // No script may run in the middle of the read: images named by URL fetch once it is over.
    const ZRImageFetchDeferral deferral;
    ZRloadingbehaviors = false;
    bool translate;
    if (ZRStackFileReadPrologue(stream, &translate) != kZRIOStatusNormal) {
        *outError = kZRStackFileErrorCorrupted;
        return 2;
    }
    ZRtranslatecharset = translate;

    ZRStack* stack;
    if (!ZRModeCreateStack(&stack)) {
        ZRErrorReset();
        ZRtranslatecharset = false;
        *outError = kZRStackFileErrorCorrupted;
        return 2;
    }
    stack->SetParent(parent != nullptr ? parent : m_stacks != nullptr ? static_cast<ZRObject*>(m_stacks) : this);
    if (path != nullptr && !stack->SetFileName(path))
        ZRErrorReset();
    uint8_t tag = 0, end = 1;
    bool loaded = ZRIOReadUInt8(&tag, stream) == kZRIOStatusNormal &&
                  stack->LoadStack(stream, version, tag) == kZRIOStatusNormal;
    if (loaded)
        stack->MarkSharedGroups();
    loaded = loaded && stack->LoadSubstacks(stream, version) == kZRIOStatusNormal &&
             ZRIOReadUInt8(&end, stream) == kZRIOStatusNormal && end == kZRObjectRecordEnd;
    ZRtranslatecharset = false;
    if (!loaded) {
        // Whatever a damaged record made is dropped; an out-of-memory on the way is reported as
        // the damage it caused.
        ZRErrorReset();
        DestroyStack(stack, true);
        *outError = kZRStackFileErrorCorrupted;
        return 2;
    }
    stack->RaiseIdCounterToIdsInUse();
    ZRRingForEach(stack->GetSubstacks(), [](ZRStack* substack) { return substack->RaiseIdCounterToIdsInUse(), true; });
    if (path != nullptr)
        stack->MarkReadFromDisk();
    *out = stack;
    return 0;
}

uint32_t ZRDispatcher::LoadStack(ZRStringRef path, ZRStringRef, ZRIOHandle* stream, ZRStack** out)
{
    *out = nullptr;
    ZRExecContextClearResult(nullptr);
    ZRStack* stack = nullptr;
    const char* error = nullptr;
    if (ReadStack(path, stream, nullptr, &stack, &error) != 0) {
        SetResultText(error);
        return 2;
    }
    ZRAutoRef<ZRDataRef> whole;
    bool hyperCardRefused = false;
    if (stack == nullptr && ZRHyperCardIsStackFile(stream)) {
        // The import has no file name: a save must not write over the HyperCard file. A text that
        // only looks like one (a script that mentions BinHex) is still read as a script below.
        if (ZRHyperCardImport(path != nullptr ? path : kZREmptyString, stream, &stack) == 0)
            stack->SetParent(m_stacks != nullptr ? static_cast<ZRObject*>(m_stacks) : this);
        else
            hyperCardRefused = true;
    }
    if (stack == nullptr) {
        if (!ReadAll(stream, &whole)) {
            ZRErrorReset();
            SetResultText(kErrorFailedScriptOnly);
            return 2;
        }
        if (!ParseScriptOnlyStack(ZRDataGetBytePtr(whole.Get()), ZRDataGetLength(whole.Get()), &stack)) {
            ZRErrorReset();
            SetResultText(kErrorFailedScriptOnly);
            return 2;
        }
        if (stack != nullptr) {
            stack->SetParent(m_stacks != nullptr ? static_cast<ZRObject*>(m_stacks) : this);
            if (path != nullptr && !stack->SetFileName(path))
                ZRErrorReset();
            // A script-only stack file on disk is as much the user's own as a binary one.
            if (path != nullptr)
                stack->MarkReadFromDisk();
            stack->SetFlag(false, kZRObjectFlagVisible);
        }
    }
    if (stack == nullptr) {
        // Not a stack in any form this engine reads; with nothing loaded yet it is a plain
        // script that becomes the whole program.
        if (m_stacks != nullptr) {
            if (!hyperCardRefused)
                return 0;
            SetResultText(kErrorNotAStack);
            return 2;
        }
        return LoadPlainScript(path, whole.Get(), out);
    }
    if (RegisterLoadedStack(path, &stack) != 0)
        return 2;
    *out = stack;
    return 0;
}

uint32_t ZRDispatcher::LoadPlainScript(ZRStringRef path, ZRDataRef bytes, ZRStack** out)
{
    ZRnoui = true;
    ZRStack* stack;
    if (!ZRModeCreateStack(&stack)) {
        ZRErrorReset();
        return 2;
    }
    stack->SetParent(this);
    ZRAutoRef<ZRStringRef> text, script;
    bool made = stack->SetNameFromCString("wexScript") &&
                ZRStringCreateWithBytes(ZRDataGetBytePtr(bytes), ZRDataGetLength(bytes), kZRStringEncodingNative,
                                        false, text.Out()) &&
                ZRStringCreateWithStringsAndSeparator(script.Out(), '\n', text.Get(), kZREmptyString);
    if (!made) {
        ZRErrorReset();
        delete stack;
        return 2;
    }
    AddMainStack(stack);
    ZRstaticdefaultstack = stack->GetHandle();
    ZRdefaultstack = stack->GetHandle();
    ZRAutoRef<ZRDataRef> pathBytes;
    const char* name = path != nullptr && NativePath(path, &pathBytes)
                           ? reinterpret_cast<const char*>(ZRDataGetBytePtr(pathBytes.Get()))
                           : "";
    if (!stack->CheckLoadedScript(script.Get(), name))
        return 2;
    *out = stack;
    return 0;
}

uint32_t ZRDispatcher::RegisterLoadedStack(ZRStringRef path, ZRStack** stack)
{
    ZRStack* loaded = *stack;
    ZRStack* clash = nullptr;
    ZRRingForEach(m_stacks, [&](ZRStack* existing) {
        if (!existing->HasName(loaded->GetName()))
            return true;
        clash = existing;
        return false;
    });
    if (clash == nullptr) {
        // While the project is still being read (no home stack yet) behaviors wait for
        // SetupLoadedStacks: the stacks they name may come later, and a lookup that finds
        // nothing is not tried again. A stack opened afterwards has them resolved at once.
        AddMainStack(loaded);
        loaded->SetBehaviorsPending(ZRloadingbehaviors);
        if (ZRloadingbehaviors && ZRhomestack.Get() != nullptr)
            SetupLoadedStacks();
        return 0;
    }
    // The stack of that name stays; one from another file lets a script decide first.
    ZRAutoRef<ZRNameRef> name(ZRRetain(loaded->GetName()));
    DestroyStack(loaded, true);
    *stack = clash;
    // Bytes from no file compare as the empty path, as a stack made from data has no file name.
    ZRStringRef given = path != nullptr ? path : kZREmptyString;
    ZRStringRef clashPath = clash->GetFileName();
    if (clashPath != nullptr && ZRStringIsEqualTo(clashPath, given, kZRStringOptionExact))
        return 0;
    ZRStack* defaultStack = static_cast<ZRStack*>(ZRdefaultstack.Get());
    ZRCard* card = defaultStack != nullptr ? defaultStack->GetCurrentCard() : nullptr;
    if (card != nullptr) {
        ZRParameter* first = new (std::nothrow) ZRParameter;
        ZRParameter* second = new (std::nothrow) ZRParameter;
        if (first != nullptr && second != nullptr) {
            first->SetValue(ZRNameGetString(name.Get()));
            second->SetValue(given);
            first->m_next = second;
            if (ZRNameRef message = ZRNAME("reloadStack"))
                card->SendNotice(message, first);
            else
                ZRErrorReset();
            ZRParameterListDelete(first);
        } else {
            delete first;
            delete second;
        }
    }
    *stack = nullptr;
    ZRRingForEach(m_stacks, [&](ZRStack* existing) {
        if (!existing->HasName(name.Get()))
            return true;
        *stack = existing;
        return false;
    });
    return 0;
}

uint32_t ZRDispatcher::LoadStackFile(ZRStringRef path, ZRStringRef name, ZRIOHandle* stream, ZRStack** out)
{
    uint32_t status = LoadStack(path, name, stream, out);
    ZRLogicalFontTableClear();
    return status;
}

uint32_t ZRDispatcher::LocateStackFile(ZRStringRef name, ZRStack** out)
{
    *out = nullptr;
    if (DiskForbidden() || ZRStringIsEmpty(name))
        return 2;
    ZRStringRef found = nullptr;
    ZRIOHandle* stream = nullptr;
    auto tryPath = [&](ZRStringRef candidate) {
        if (stream != nullptr || candidate == nullptr || !IsPlainFile(candidate))
            return;
        stream = ZRFileOpen(candidate, kZRPlatformFileOpenRead, false, false, 0);
        if (stream != nullptr)
            found = ZRRetain(candidate);
    };
    auto tryJoined = [&](ZRStringRef folder, ZRStringRef leaf) {
        ZRAutoRef<ZRStringRef> joined;
        if (stream == nullptr && folder != nullptr && !ZRStringIsEmpty(folder) &&
            ZRStringCreateWithStringsAndSeparator(joined.Out(), '/', folder, leaf))
            tryPath(joined.Get());
    };

    ZRAutoRef<ZRStringRef> leaf, current;
    uint32_t slash;
    if (ZRStringLastIndexOfChar(name, '/', UINT32_MAX, kZRStringOptionExact, &slash)) {
        if (!ZRStringCopySubstring(name, ZRRange{slash + 1, ZRStringGetLength(name) - slash - 1}, leaf.Out()))
            return ZRErrorReset(), 2;
    } else {
        leaf = ZRAutoRef<ZRStringRef>(ZRRetain(name));
    }
    // Relative candidates are held as absolute paths, so that the stack's file name is one.
    if (!ZRSFileGetCurrentDirectory(current.Out()))
        ZRErrorReset();
    if (ZRStringGetLength(name) > 0 && ZRStringGetCharAtIndex(name, 0) == '/')
        tryPath(name);
    else
        tryJoined(current.Get(), name);
    tryJoined(current.Get(), leaf.Get());
    tryJoined(m_startFolder, leaf.Get());
    tryJoined(m_engineFolder, leaf.Get());
    for (const char* variable : {"ZRPATH", "PATH"}) {
        ZRAutoRef<ZRStringRef> list, variableName;
        if (!ZRStringCreateWithCString(variable, variableName.Out()) ||
            !ZRSystemGetEnvironmentVariable(variableName.Get(), list.Out())) {
            ZRErrorReset();
            continue;
        }
        if (list.Get() == nullptr)
            continue;
        uint32_t length = ZRStringGetLength(list.Get()), start = 0;
        while (stream == nullptr && start <= length) {
            uint32_t colon;
            if (!ZRStringFirstIndexOfChar(list.Get(), ':', start, kZRStringOptionExact, &colon))
                colon = length;
            ZRAutoRef<ZRStringRef> folder;
            if (colon > start && ZRStringCopySubstring(list.Get(), ZRRange{start, colon - start}, folder.Out()))
                tryJoined(folder.Get(), leaf.Get());
            start = colon + 1;
        }
    }
    ZRAutoRef<ZRStringRef> home, homeName;
    if (ZRStringCreateWithCString("HOME", homeName.Out()) && ZRSystemGetEnvironmentVariable(homeName.Get(), home.Out()) &&
        home.Get() != nullptr && !ZRStringIsEmpty(home.Get())) {
        uint32_t length = ZRStringGetLength(home.Get());
        ZRAutoRef<ZRStringRef> trimmed;
        if (length > 1 && ZRStringGetCharAtIndex(home.Get(), length - 1) == '/')
            ZRStringCopySubstring(home.Get(), ZRRange{0, length - 1}, trimmed.Out());
        ZRStringRef folder = trimmed.Get() != nullptr ? trimmed.Get() : home.Get();
        tryJoined(folder, leaf.Get());
        for (const char* sub : {"stacks", "components"}) {
            ZRAutoRef<ZRStringRef> nested;
            if (stream == nullptr && ZRStringFormat(nested.Out(), "%@/%s", folder, sub))
                tryJoined(nested.Get(), leaf.Get());
        }
    }
    ZRErrorReset();
    if (stream == nullptr)
        return 2;
    ZRAutoRef<ZRStringRef> path(found);
    uint32_t status = LoadStackFile(path.Get(), name, stream, out);
    ZRIOHandleRelease(&stream);
    return status;
}

namespace {

class BehaviorResolver : public ZRObjectVisitor {
public:
    bool OnObject(ZRObject* object) override
    {
        if (!object->ResolveBehavior())
            ZRErrorReset();
        return true;
    }
};

}  // namespace

void ZRDispatcher::SetupLoadedStacks()
{
    ZRRingForEach(m_stacks, [](ZRStack* stack) {
        if (stack->HasBehaviorsPending()) {
            stack->SetBehaviorsPending(false);
            BehaviorResolver resolver;
            stack->Traverse(kZRObjectTraverseChildren | kZRObjectTraverseOwned, 0, resolver);
        }
        return true;
    });
}

void ZRDispatcher::DestroyStack(ZRStack* stack, bool withSubstacks)
{
    if (withSubstacks)
        while (ZRStack* substack = stack->GetSubstacks()) {
            stack->RemoveSubstack(substack);
            DestroyStack(substack, true);
        }
    if (IsMainStack(stack))
        RemoveMainStack(stack);
    if (ZRstaticdefaultstack.Get() == stack) {
        bool followDefault = ZRdefaultstack.Get() == stack;
        ZRstaticdefaultstack.Assign(m_stacks);
        if (followDefault)
            ZRdefaultstack.Assign(m_stacks);
    }
    delete stack;
}

// --- Saving ---

namespace {

// Why a path cannot be saved to: none, a folder or a file nobody may write.
bool PathRefusesWrite(ZRStringRef path)
{
    ZRAutoRef<ZRDataRef> native;
    if (!NativePath(path, &native)) {
        ZRErrorReset();
        return true;
    }
    const char* bytes = reinterpret_cast<const char*>(ZRDataGetBytePtr(native.Get()));
    return ZRPlatformFileIsFolder(bytes) || ZRPlatformFileIsReadOnly(bytes);
}

// While a stack file is written the type given to files made is the stack files' own; the
// setting in force comes back when the save ends, whatever its outcome.
class StackFileTypeScope {
public:
    StackFileTypeScope() : m_outer(ZRfiletype)
    {
        ZRfiletype = ZRstackfiletype != nullptr ? ZRRetain(ZRstackfiletype) : nullptr;
    }
    ~StackFileTypeScope()
    {
        ZRValueRelease(ZRfiletype);
        ZRfiletype = m_outer;
    }
    StackFileTypeScope(const StackFileTypeScope&) = delete;
    StackFileTypeScope& operator=(const StackFileTypeScope&) = delete;

private:
    ZRStringRef m_outer;
};

// The path itself, else the stack's file name; false when neither is there. A relative path is
// taken from the current folder and held whole, as the stack's file name becomes it: a later save
// after the folder changed must reach the same file.
bool TargetPath(ZRStack* stack, ZRStringRef path, ZRAutoRef<ZRStringRef>* out)
{
    ZRStringRef given = path != nullptr && !ZRStringIsEmpty(path) ? path : stack->GetFileName();
    if (given == nullptr || ZRStringIsEmpty(given))
        return false;
    ZRAutoRef<ZRStringRef> current;
    if (ZRStringGetCharAtIndex(given, 0) != '/' && ZRSFileGetCurrentDirectory(current.Out()) &&
        ZRStringFormat(out->Out(), "%@/%@", current.Get(), given))
        return true;
    ZRErrorReset();  // without the current folder the path stays as given
    *out = ZRAutoRetain(given);
    return true;
}

}  // namespace

uint32_t ZRDispatcher::SaveStack(ZRStack* stack, ZRStringRef path, int32_t version)
{
    if (stack->IsScriptOnly())
        return SaveScriptOnlyStack(stack, path);
    uint32_t chosen = version < 0 ? kZRStackFileVersionNewest : uint32_t(version);
    if (chosen > 7000 && stack->ComputeFileVersion() <= 7000)
        chosen = 7000;
    uint32_t status = SaveStackFile(stack, path, chosen);
    ZRLogicalFontTableClear();
    return status;
}

uint32_t ZRDispatcher::SaveStackFile(ZRStack* stack, ZRStringRef path, uint32_t version)
{
    if (ZRModeCanSaveStack(stack) != kZRIOStatusNormal)
        return 2;
    ZRAutoRef<ZRStringRef> targetPath;
    if (!TargetPath(stack, path, &targetPath)) {
        SetResultText(kErrorNoFileName);
        return 2;
    }
    if (PathRefusesWrite(targetPath.Get())) {
        SetResultText(kErrorNoPermission);
        return 2;
    }
    StackFileTypeScope fileType;

    // The whole file is made in memory first, so a failure touches nothing on disk.
    ZRIOHandle* memory = ZRIOHandleCreateMemoryWriter();
    if (memory == nullptr) {
        ZRErrorReset();
        SetResultText(kErrorWrite);
        return 2;
    }
    ZRExecContextClearResult(nullptr);
    ZRIOStatus status = ZRStackFileWriteHeader(memory, version);
    if (status == kZRIOStatusNormal)
        status = stack->Save(memory, 0, false, version);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt8(kZRObjectRecordEnd, memory);
    void* bytes = nullptr;
    uint32_t length = 0;
    ZRIOStatus taken = ZRIOHandleTakeDataAndClose(memory, &bytes, &length);
    ZRAutoRef<ZRDataRef> data;
    if (status != kZRIOStatusNormal || taken != kZRIOStatusNormal ||
        !ZRDataCreateWithBytesAndRelease(static_cast<uint8_t*>(bytes), length, data.Out())) {
        ZRMemoryDeallocate(data.Get() == nullptr ? bytes : nullptr);
        ZRErrorReset();
        if (ZRresult == nullptr || ZRresult->IsClear())
            SetResultText(kErrorWrite);
        return 2;
    }

    // The "~" backup is a second name for the old file while the new one takes its place.
    ZRAutoRef<ZRStringRef> backup;
    ZRAutoRef<ZRDataRef> nativeTarget, nativeBackup;
    if (!ZRStringFormat(backup.Out(), "%@~", targetPath.Get()) || !NativePath(targetPath.Get(), &nativeTarget) ||
        !NativePath(backup.Get(), &nativeBackup)) {
        ZRErrorReset();
        SetResultText(kErrorBackup);
        return 2;
    }
    const char* targetBytes = reinterpret_cast<const char*>(ZRDataGetBytePtr(nativeTarget.Get()));
    const char* backupBytes = reinterpret_cast<const char*>(ZRDataGetBytePtr(nativeBackup.Get()));
    // An old backup goes, but never one the user made read-only.
    if (ZRPlatformFileIsReadOnly(backupBytes)) {
        SetResultText(kErrorBackup);
        return 2;
    }
    ZRPlatformFileRemove(backupBytes);
    bool linked = false;
    if (ZRPlatformFileExists(targetBytes)) {
        // Without second names the save goes on with no backup: the new file is complete on the
        // disk before it is renamed over the old one, so the old one is never lost on the way.
        ZRPlatformLinkResult link = ZRPlatformFileLink(targetBytes, backupBytes);
        if (link == kZRPlatformLinkFailed) {
            SetResultText(kErrorBackup);
            return 2;
        }
        linked = link == kZRPlatformLinkMade;
    }
    // A file that cannot be made is not a file that could not be written: a full disk shows in
    // the writing (or in bringing the bytes to the disk), and says so.
    ZRSFileReplacement* replacement = nullptr;
    const char* failure = nullptr;
    // A save that was killed part way left its new file: it goes before another is made.
    ZRSFileReplacementRemoveStale(targetPath.Get());
    if (!ZRSFileReplacementCreate(targetPath.Get(), &replacement))
        failure = kErrorOpen;
    else if (!ZRSFileReplacementWrite(replacement, ZRDataGetBytePtr(data.Get()), ZRDataGetLength(data.Get())))
        failure = kErrorWrite;
    else if (!ZRSFileReplacementCommit(std::exchange(replacement, nullptr), true))
        failure = kErrorWrite;
    ZRSFileReplacementDiscard(replacement);
    if (linked)
        ZRPlatformFileRemove(backupBytes);
    if (failure != nullptr) {
        ZRErrorReset();
        SetResultText(failure);
        return 2;
    }
    if (!stack->SetFileName(targetPath.Get()))
        ZRErrorReset();
    return 0;
}

uint32_t ZRDispatcher::SaveScriptOnlyStack(ZRStack* stack, ZRStringRef path)
{
    if (ZRModeCanSaveStack(stack) != kZRIOStatusNormal)
        return 2;
    ZRAutoRef<ZRStringRef> targetPath;
    if (!TargetPath(stack, path, &targetPath)) {
        SetResultText(kErrorNoFileName);
        return 2;
    }
    ZRAutoRef<ZRDataRef> native;
    if (!NativePath(targetPath.Get(), &native)) {
        ZRErrorReset();
        SetResultText(kErrorScriptBadPath);
        return 2;
    }
    if (PathRefusesWrite(targetPath.Get())) {
        SetResultText(kErrorScriptNoPermission);
        return 2;
    }
    ZRStringRef name = ZRNameGetString(stack->GetName());
    ZRStringRef behavior = nullptr;
    if (ZRParentScriptUse* use = stack->GetParentScript(); use != nullptr && use->GetParentScript()->GetObjectId() == 0)
        behavior = ZRNameGetString(use->GetParentScript()->GetStackName());
    // A name the header line cannot hold would not read back: the file is left alone.
    if (!ZRScriptOnlyStackNameIsWritable(name) || (behavior != nullptr && !ZRScriptOnlyStackNameIsWritable(behavior))) {
        SetResultText(kErrorScriptWrite);
        return 2;
    }
    ZRAutoRef<ZRDataRef> bytes;
    ZRAutoRef<ZRStringRef> script;
    if (!stack->CopyScriptText(script.Out()) ||
        !ZRScriptOnlyStackFormat(name, behavior, script.Get(), stack->GetScriptOnlyLineEnding(), bytes.Out())) {
        ZRErrorReset();
        SetResultText(kErrorScriptWrite);
        return 2;
    }
    ZRSFileReplacementRemoveStale(targetPath.Get());
    if (!ZRSFileSetContents(targetPath.Get(), bytes.Get())) {
        ZRErrorReset();
        SetResultText(kErrorScriptOpen);
        return 2;
    }
    if (!stack->SetFileName(targetPath.Get()))
        ZRErrorReset();
    return 0;
}
