// The installer's start-up: the project capsule from the program's ".project" section (or its side
// file) is read section by section into the project's stacks, its digest checked and its start-up
// script run; then "startUp" goes to the main stack's current card and the main stack opens.
// Every failure names its reason in the result variable; inflate and input errors, which have no
// reason of their own, and a capsule that gives no main stack report "installer corrupted".
#include "mode/installer_startup.h"

#include <cstring>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/message_path.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "foundation/value.h"
#include "mode/image_section.h"
#include "mode/mode_hooks.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/object.h"
#include "objects/stack.h"
#include "runtime/engine.h"
#include "runtime/globals.h"
#include "runtime/relaunch.h"
#include "runtime/ui_context.h"
#include "storage/capsule.h"
#include "storage/io_handle.h"

namespace {

constexpr uint32_t kStartupFailed = 2;
// The exit status of a run without a user interface whose start-up script or main stack script
// does not compile.
constexpr int32_t kStartupScriptFailedExitCode = 1;
// A total size (which counts its own four bytes) of this or less marks a damaged program.
constexpr uint32_t kDamagedProjectSize = 16;
constexpr uint32_t kSideFileFlag = 0x80000000;
constexpr uint32_t kPrologueLength = 8;
constexpr uint32_t kDigestLength = 16;

bool Fail(const char* reason)
{
    ZRExecContextSetResultToCString(nullptr, reason);
    return false;
}

uint32_t FailStartup(const char* reason)
{
    Fail(reason);
    return kStartupFailed;
}

// How reading a section's bytes ended.
enum class SectionBytes { kRead, kShort, kNoMemory };

// The section's length bytes in a new block of the foundation's memory functions (at least one
// byte). A section held in memory has them all; a streamed one cannot tell how many bytes it
// really holds, so its block grows with what arrives instead of being made at the length its
// header claims.
SectionBytes ReadSectionBytes(uint32_t length, ZRIOHandle* section, void** outBlock)
{
    constexpr uint32_t kFirstChunk = 0x10000;
    uint32_t capacity = section->GetFilePointer() != nullptr || length < kFirstChunk ? length : kFirstChunk;
    void* block;
    if (!ZRMemoryAllocate(capacity != 0 ? capacity : 1, &block)) {
        ZRErrorReset();
        return SectionBytes::kNoMemory;
    }
    for (uint32_t done = 0; done < length; done = capacity) {
        if (done == capacity) {
            uint32_t grown = capacity < length - capacity ? capacity * 2 : length;
            void* moved;
            if (!ZRMemoryReallocate(block, grown, &moved)) {
                ZRErrorReset();
                ZRMemoryDeallocate(block);
                return SectionBytes::kNoMemory;
            }
            block = moved;
            capacity = grown;
        }
        if (ZRIOReadBytes(static_cast<uint8_t*>(block) + done, capacity - done, section) != kZRIOStatusNormal) {
            ZRMemoryDeallocate(block);
            return SectionBytes::kShort;
        }
    }
    *outBlock = block;
    return SectionBytes::kRead;
}

bool ReadStartupScript(ZRInstallerStartupContext* context, uint32_t length, ZRIOHandle* section)
{
    void* block;
    if (ReadSectionBytes(length, section, &block) != SectionBytes::kRead)
        return Fail("failed to read startup script");
    char* text = static_cast<char*>(block);
    // The script runs on the main stack, which must come first.
    if (context->mainStack == nullptr) {
        ZRMemoryDeallocate(block);
        return Fail("installer corrupted");
    }
    const void* end = std::memchr(text, '\0', length);
    uint32_t count = end != nullptr ? uint32_t(static_cast<const char*>(end) - text) : length;
    ZRAutoRef<ZRStringRef> script;
    bool made = ZRStringCreateWithNativeChars(text, count, script.Out());
    ZRMemoryDeallocate(block);
    if (!made) {
        ZRErrorReset();
        return Fail("failed to read startup script");
    }
    // What the script does, or whether it fails, does not stop the start-up. It need not count as
    // a handler of the main stack: the first of the main stacks, and the home stack, cannot be
    // deleted, made a substack or reverted, so it outlasts the script.
    bool compiled;
    if (ZRObjectDoScript(context->mainStack, script.Get(), &compiled) == kZRExecStatusNormal)
        return true;
    if (!compiled) {
        uint16_t line, column;
        ZRparseerrors.GetFirstPosition(&line, &column);
        ZRErrorListClear(&ZRparseerrors);
        context->scriptFailedToCompile = true;
        if (ZRnoui)
            ZRWriteHeadlessScriptError(context->mainStack, "parsing", line, column);
    } else if (ZRnoui && !ZRexecerrors.IsEmpty()) {
        // Without a user interface nobody would see it, and the next error reported would take
        // its place for its own.
        uint16_t line, column;
        ZRexecerrors.GetFirstPosition(&line, &column);
        ZRWriteHeadlessScriptError(context->mainStack, "execution", line, column);
        ZRErrorListClear(&ZRexecerrors);
    }
    return true;
}

bool ReadBannerStack(uint32_t length, ZRIOHandle* section)
{
    void* block;
    switch (ReadSectionBytes(length, section, &block)) {
    case SectionBytes::kRead: ZRMemoryDeallocate(block); return true;
    case SectionBytes::kShort: return Fail("failed to read banner stack");
    case SectionBytes::kNoMemory: break;
    }
    return Fail("out of memory");
}

// A binary stack from the section. The stack reader moves about in its input further than the
// capsule's forward-only stream allows, so the section is read into memory first.
uint32_t ReadBinaryStack(ZRStringRef path, uint32_t length, ZRIOHandle* section, ZRStack** stack)
{
    void* block;
    if (ReadSectionBytes(length, section, &block) != SectionBytes::kRead)
        return 2;
    ZRIOHandle* bytes = ZRIOHandleCreateMemoryReader(block, length);
    const char* error = nullptr;
    uint32_t status = bytes != nullptr ? ZRdispatcher->ReadStack(path, bytes, nullptr, stack, &error) : 2;
    ZRIOHandleRelease(&bytes);
    ZRMemoryDeallocate(block);
    return *stack != nullptr ? status : 2;
}

// The project's main stack, binary or script-only; it becomes the default and home stack.
bool ReadMainStack(ZRInstallerStartupContext* context, uint32_t kind, uint32_t length, ZRIOHandle* section)
{
    // A second main stack would leave the first one without a role.
    if (context->mainStack != nullptr)
        return Fail("failed to read project stack");
    ZRStack* stack = nullptr;
    if (kind == kZRCapsuleSectionKindMainStack) {
        if (ReadBinaryStack(ZRenginepath, length, section, &stack) != 0) {
            ZRErrorReset();
            return Fail("failed to read project stack");
        }
        ZRdispatcher->AddMainStack(stack);
    } else {
        void* block;
        if (ReadSectionBytes(length, section, &block) != SectionBytes::kRead)
            return Fail("failed to read project stack");
        bool read = ZRdispatcher->ReadScriptOnlyStackFromMemory(static_cast<const uint8_t*>(block), length, &stack) ==
                        0 &&
                    stack != nullptr;
        ZRMemoryDeallocate(block);
        if (!read) {
            ZRErrorReset();
            return Fail("failed to read project stack");
        }
    }
    context->mainStack = stack;
    ZRdefaultstack.Assign(stack);
    ZRhomestack = ZRdefaultstack;
    return true;
}

// A further stack, binary or script-only, joining the main stacks.
bool ReadAuxiliaryStack(uint32_t kind, uint32_t length, ZRIOHandle* section)
{
    ZRStack* stack = nullptr;
    uint32_t status;
    if (kind == kZRCapsuleSectionKindAuxiliaryStack) {
        status = ReadBinaryStack(kZREmptyString, length, section, &stack);
    } else {
        void* block;
        status = 2;
        if (ReadSectionBytes(length, section, &block) == SectionBytes::kRead) {
            ZRIOHandle* bytes = ZRIOHandleCreateMemoryReader(block, length);
            if (bytes != nullptr)
                status = ZRdispatcher->ReadScriptOnlyStackFile(kZREmptyString, bytes, length, nullptr, &stack);
            ZRIOHandleRelease(&bytes);
            ZRMemoryDeallocate(block);
        }
    }
    if (status != 0 || stack == nullptr) {
        ZRErrorReset();
        return Fail("failed to read auxillary stack");
    }
    ZRdispatcher->RegisterLoadedStack(kZREmptyString, &stack);
    return true;
}

// The dispatcher's engine folder (the program path cut at its last "/") and start folder (the
// current folder; none when it cannot be had).
void SetFolders(ZRDispatcher* dispatcher)
{
    dispatcher->SetEngineFolder(ZRenginefolder);
    ZRAutoRef<ZRStringRef> current;
    if (ZRSFileGetCurrentDirectory(current.Out()) && ZRStringGetLength(current.Get()) > 0)
        dispatcher->SetStartFolder(current.Get());
    ZRErrorReset();
}

// The side file's path: the program's own path and ".dat".
bool CreateSideFilePath(ZRStringRef* out)
{
    return ZRStringFormat(out, "%@.dat", ZRenginepath != nullptr ? ZRenginepath : kZREmptyString);
}

// Reads the project capsule into context; false with the reason in the result variable.
bool ReadProject(ZRInstallerStartupContext* context)
{
    uint64_t sectionLength = 0;
    const uint8_t* section = ZRFindImageSection(".project", &sectionLength);
    if (section == nullptr || sectionLength < 4)
        return Fail("installer corrupted");
    uint32_t total = uint32_t(section[0]) | uint32_t(section[1]) << 8 | uint32_t(section[2]) << 16 |
                     uint32_t(section[3]) << 24;
    bool sideFile = (total & kSideFileFlag) != 0;
    // A size the section cannot hold would send the reader past its end.
    if (total <= kDamagedProjectSize || (!sideFile && total > sectionLength))
        return Fail("installer corrupted");

    ZRCapsule* capsule;
    if (!ZRCapsuleOpen(ZRInstallerCapsuleCallback, context, &capsule)) {
        ZRErrorReset();
        return Fail("installer corrupted");
    }
    bool filled;
    if (sideFile) {
        ZRAutoRef<ZRStringRef> path;
        filled = CreateSideFilePath(path.Out()) && ZRCapsuleFillWithFile(capsule, path.Get(), 0, true);
    } else {
        filled = ZRCapsuleFillWithBuffer(capsule, section + 4, total - 4, true);
    }
    ZRExecContextClearResult(nullptr);
    bool processed = filled && ZRCapsuleProcess(capsule);
    ZRCapsuleClose(capsule);
    if (processed)
        return true;
    ZRErrorReset();
    // The reader has no words for a damaged stream; the callback's reason stands when it gave one.
    if (ZRresult->IsClear() || ZRresult->IsEmpty())
        return Fail("installer corrupted");
    return false;
}

}  // namespace

bool ZRInstallerCapsuleCallback(void* contextPointer, const uint8_t digest[16], uint32_t kind, uint32_t length,
                                ZRIOHandle* section)
{
    ZRInstallerStartupContext* context = static_cast<ZRInstallerStartupContext*>(contextPointer);
    if (context->epilogueSeen)
        return Fail("unexpected data encountered");
    switch (kind) {
    case kZRCapsuleSectionKindEpilogue:
        context->epilogueSeen = true;
        return true;
    case kZRCapsuleSectionKindPrologue: {
        uint8_t prologue[kPrologueLength];
        return ZRIOReadBytes(prologue, sizeof prologue, section) == kZRIOStatusNormal ||
               Fail("failed to read project prologue");
    }
    case kZRCapsuleSectionKindDigest: {
        uint8_t stored[kDigestLength];
        if (ZRIOReadBytes(stored, sizeof stored, section) != kZRIOStatusNormal)
            return Fail("failed to read project checksum");
        return std::memcmp(stored, digest, kDigestLength) == 0 || Fail("project checksum mismatch");
    }
    case kZRCapsuleSectionKindMainStack:
    case kZRCapsuleSectionKindScriptOnlyMainStack:
        return ReadMainStack(context, kind, length, section);
    case kZRCapsuleSectionKindAuxiliaryStack:
    case kZRCapsuleSectionKindScriptOnlyAuxiliaryStack:
        return ReadAuxiliaryStack(kind, length, section);
    case kZRCapsuleSectionKindStartupScript:
        return ReadStartupScript(context, length, section);
    case kZRCapsuleSectionKindBannerStack:
        return ReadBannerStack(length, section);
    default:
        return Fail("unrecognized section encountered");
    }
}

uint32_t ZRModeStartup(ZRDispatcher* dispatcher)
{
    SetFolders(dispatcher);
    // The image cache is set up here once images exist.
    ZRInstallerStartupContext context;
    if (!ReadProject(&context))
        return kStartupFailed;
    if (context.mainStack == nullptr)
        return FailStartup("installer corrupted");
    ZRObjectHandle mainStack(context.mainStack);
    ZRhomestack = mainStack;
    ZRdefaultstack = mainStack;
    ZRstaticdefaultstack = mainStack;
    dispatcher->SetupLoadedStacks();
    // The load-time pre-open of the main stack, the default cursor images and the single-instance
    // relaunch check join here with stack windows, images and the relaunch protocol.
    if (ZRscreen != nullptr)
        ZRscreen->ResetCursors();
    // A later start of a single-instance project hands its arguments to the running one and ends.
    ZRAutoRef<ZRStringRef> identity;
    if (ZRModeGetRelaunchIdentity(identity.Out()) && ZRRelaunchCheck(identity.Get())) {
        ZRexitcode = 0;
        ZRquit = true;
        return 0;
    }
    ZRErrorReset();
    // Without a user interface a project whose start-up script does not compile ends there, as
    // one whose main stack script does not compile: its error is on standard error, and it fails.
    if (ZRnoui && context.scriptFailedToCompile && !ZRquit) {
        ZRexitcode = kStartupScriptFailedExitCode;
        ZRquit = true;
        return 0;
    }
    dispatcher->SendStartup();
    // Without a user interface a main stack whose script does not compile can do none of its
    // work: the run ends there, its error already on standard error, and fails.
    if (ZRnoui && !ZRquit) {
        ZRObject* stack = mainStack.Get();
        if (stack != nullptr && !stack->ParseScript(true, false)) {
            ZRexitcode = kStartupScriptFailedExitCode;
            ZRquit = true;
            return 0;
        }
    }
    if (!ZRquit) {
        if (ZRObject* stack = mainStack.Get())
            static_cast<ZRStack*>(stack)->OpenWithMode(stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0);
    }
    // The start-up run ends here: a message sent in time from it must not see its locks.
    ZRResetInterfaceState(true);
    return 0;
}
