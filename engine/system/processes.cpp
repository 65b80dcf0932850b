// Child processes, the shell and launching documents. Children get argument vectors, never a
// command line for a shell to read, except the shell run itself, whose command is the script's
// own text. A shell run does not take a table entry: its reader owns its own record, so nothing
// can move under the reader thread.
#include "system/processes.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "exec/error_list.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "platform/clock.h"
#include "platform/io_handle.h"
#include "platform/pipe_handle.h"
#include "platform/process.h"
#include "platform/shell_reader.h"
#include "platform/wait.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "storage/io_handle.h"
#include "system/system.h"

ZRProcessInfo* ZRopenprocesses;
uint16_t ZRnopenprocesses;

namespace {

constexpr ZRScriptErrorCode kErrorShellAborted = 538;
constexpr ZRScriptErrorCode kErrorShellNotStarted = 539;
// How long launching waits for the desktop's opener to answer.
constexpr uint32_t kLaunchWaitMilliseconds = 5000;

// An argument vector of UTF-8 copies, freed with the object.
class ArgumentVector {
public:
    ArgumentVector() = default;
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;
    ~ArgumentVector()
    {
        for (uint32_t index = 0; index < m_count; index++)
            ZRMemoryDeallocate(m_items[index]);
        ZRMemoryDeallocate(m_items);
    }

    // False with out-of-memory pending, or with nothing pending when the argument holds a zero
    // byte: it would end the argument there, and the program would be asked something else. A null
    // argument is a literal that could not be made, with out-of-memory already pending.
    bool Add(ZRStringRef argument)
    {
        if (argument == nullptr)
            return false;
        void* grown;
        if (!ZRMemoryReallocate(m_items, (m_count + 2) * sizeof(char*), &grown))
            return false;
        m_items = static_cast<char**>(grown);
        m_items[m_count + 1] = nullptr;
        size_t length = 0;
        if (!ZRStringConvertToUTF8(argument, &m_items[m_count], &length)) {
            m_items[m_count] = nullptr;
            return false;
        }
        if (std::memchr(m_items[m_count], 0, length) != nullptr) {
            ZRMemoryDeallocate(m_items[m_count]);
            m_items[m_count] = nullptr;
            m_heldZero = true;
            return false;
        }
        m_count++;
        return true;
    }
    bool AddList(ZRProperListRef list)
    {
        for (uint32_t index = 0; index < ZRProperListGetLength(list); index++)
            if (!Add(static_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(list, index))))
                return false;
        return true;
    }
    uint32_t Count() const { return m_count; }
    const char* const* Get() const { return m_items; }
    bool HeldZero() const { return m_heldZero; }

private:
    char** m_items = nullptr;
    uint32_t m_count = 0;
    bool m_heldZero = false;
};

// One step of waiting for another process: the screen's wait without dispatching, ended early by
// any wake. True when the engine is quitting.
bool WaitStep(double seconds)
{
    if (ZRscreen != nullptr)
        return ZRscreen->Wait(seconds, false, true);
    ZRPlatformWaitOutcome outcome;
    if (!ZRPlatformWait(ZRPlatformClockNow() + uint64_t(seconds * 1e6), &outcome))
        ZRErrorReset();
    return ZRquit;
}

void CloseHandles(ZRProcessInfo& entry)
{
    // In update mode the two handles are the two pipes, paired (see ZRPlatformPipePairCreate).
    ZRIOHandleRelease(&entry.readHandle);
    ZRIOHandleRelease(&entry.writeHandle);
}

// Lets go of what an entry holds, forgetting a child that still runs so it is reaped later; the
// caller takes the entry out of the table.
void ReleaseEntry(ZRProcessInfo& entry)
{
    CloseHandles(entry);
    if (entry.pid != 0)
        ZRPlatformProcessForget(entry.pid);
    ZRValueRelease(entry.name);
}

// True when the child's output holds a byte not yet read; the byte stays for the next read.
bool HasUnreadOutput(const ZRProcessInfo& entry)
{
    if (entry.readHandle == nullptr)
        return false;
    if (entry.carry.count != 0)
        return true;
    uint8_t probe;
    uint64_t got = 0;
    if (!entry.readHandle->Read(&probe, 1, &got) || got != 1)
        return false;
    entry.readHandle->PutBack(probe);
    return true;
}

}  // namespace

bool ZRSystemSplitCommandLine(ZRStringRef line, ZRProperListRef* out)
{
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return false;
    const uint32_t length = ZRStringGetLength(line);
    uint32_t index = 0;
    for (;;) {
        while (index < length && (ZRStringGetCharAtIndex(line, index) == u' ' || ZRStringGetCharAtIndex(line, index) == u'\t'))
            index++;
        if (index >= length)
            break;
        ZRAutoRef<ZRStringRef> argument;
        if (!ZRStringCreateMutable(0, argument.Out()))
            return false;
        bool quoted = false;
        while (index < length) {
            char16_t unit = ZRStringGetCharAtIndex(line, index);
            if (!quoted && (unit == u' ' || unit == u'\t'))
                break;
            if (unit == u'\\') {
                uint32_t slashes = 0;
                while (index < length && ZRStringGetCharAtIndex(line, index) == u'\\') {
                    slashes++;
                    index++;
                }
                bool beforeQuote = index < length && ZRStringGetCharAtIndex(line, index) == u'"';
                uint32_t kept = beforeQuote ? slashes / 2 : slashes;
                for (uint32_t n = 0; n < kept; n++)
                    if (!ZRStringAppendChar(argument.Get(), u'\\'))
                        return false;
                if (beforeQuote && slashes % 2 == 1) {
                    if (!ZRStringAppendChar(argument.Get(), u'"'))
                        return false;
                    index++;
                }
                continue;
            }
            if (unit == u'"') {
                // Inside quotes, a doubled quote stands for one.
                if (quoted && index + 1 < length && ZRStringGetCharAtIndex(line, index + 1) == u'"') {
                    if (!ZRStringAppendChar(argument.Get(), u'"'))
                        return false;
                    index += 2;
                    continue;
                }
                quoted = !quoted;
                index++;
                continue;
            }
            if (!ZRStringAppendChar(argument.Get(), unit))
                return false;
            index++;
        }
        ZRAutoRef<ZRStringRef> fixed;
        if (!ZRStringCopy(argument.Get(), fixed.Out()) || !ZRProperListPushElementOntoBack(list.Get(), fixed.Get()))
            return false;
    }
    *out = list.Take();
    return true;
}

namespace {

// Starts the child of argv under name (see ZRSystemStartProcess); argv's making failed when made
// is false.
bool StartChild(ZRNameRef name, const ArgumentVector& argv, bool made, uint32_t mode, bool* outStarted)
{
    *outStarted = false;
    if (!made) {
        if (!argv.HeldZero())
            return false;
        ZRSystemSetErrno(EINVAL);
        ZRExecContextSetResultToCString(nullptr, "not opened");
        return true;
    }
    // The count is sixteen bits: one more entry would wrap it and lose the table's children.
    if (ZRnopenprocesses == UINT16_MAX) {
        ZRSystemSetErrno(EAGAIN);
        ZRExecContextSetResultToCString(nullptr, "too many processes");
        return true;
    }
    void* grown;
    if (!ZRMemoryReallocate(ZRopenprocesses, (size_t(ZRnopenprocesses) + 1) * sizeof(ZRProcessInfo), &grown))
        return false;
    ZRopenprocesses = static_cast<ZRProcessInfo*>(grown);

    const bool reads = mode == kZRProcessOpenModeRead || mode == kZRProcessOpenModeUpdate;
    const bool writes =
        mode == kZRProcessOpenModeAppend || mode == kZRProcessOpenModeWrite || mode == kZRProcessOpenModeUpdate;
    ZRPlatformChild child{};
    int error = 0;
    if (argv.Count() == 0 || !ZRPlatformProcessStart(argv.Get(), writes, reads, &child, &error)) {
        ZRSystemSetErrno(argv.Count() == 0 ? ENOENT : error);
        ZRExecContextSetResultToCString(nullptr, error == EACCES ? "access denied" : "not opened");
        return true;
    }
    ZRProcessInfo entry{ZRRetain(name), mode, 0, nullptr, nullptr, child.pid, 0, {}, false};
    if (reads && writes)
        ZRPlatformPipePairCreate(child.inputFd, child.outputFd, &entry.writeHandle, &entry.readHandle);
    else if (reads)
        entry.readHandle = ZRPlatformPipeHandleCreate(child.outputFd);
    else if (writes)
        entry.writeHandle = ZRPlatformPipeChildInputHandleCreate(child.inputFd);
    ZRopenprocesses[ZRnopenprocesses++] = entry;
    if ((reads && entry.readHandle == nullptr) || (writes && entry.writeHandle == nullptr)) {
        ZRSystemKillProcess(child.pid, SIGKILL);
        ZROpenProcessesReap();
        return ZRErrorThrowOutOfMemory();
    }
    ZRExecContextClearResult(nullptr);
    *outStarted = true;
    return true;
}

}  // namespace

bool ZRSystemStartProcess(ZRNameRef name, ZRStringRef document, uint32_t mode, bool, bool* outStarted)
{
    ZRAutoRef<ZRProperListRef> words;
    ArgumentVector argv;
    bool made = ZRSystemSplitCommandLine(ZRNameGetString(name), words.Out()) && argv.AddList(words.Get()) &&
                (document == nullptr || ZRStringIsEmpty(document) || argv.Add(document));
    return StartChild(name, argv, made, mode, outStarted);
}

bool ZRSystemLaunchApplication(ZRNameRef application, ZRStringRef document, bool* outStarted)
{
    // The path is taken whole, spaces and all, so that no part of it (nor the document) can name
    // another program; a path in quotes, as a command line would need it, loses them.
    ZRStringRef text = ZRNameGetString(application);
    const uint32_t length = ZRStringGetLength(text);
    const bool quoted =
        length >= 2 && ZRStringGetCharAtIndex(text, 0) == u'"' && ZRStringGetCharAtIndex(text, length - 1) == u'"';
    ZRAutoRef<ZRStringRef> program;
    if (!ZRStringCopySubstring(text, quoted ? ZRRange{1, length - 2} : ZRRange{0, length}, program.Out()))
        return false;
    ArgumentVector argv;
    bool made = (ZRStringIsEmpty(program.Get()) || argv.Add(program.Get())) &&
                (document == nullptr || ZRStringIsEmpty(document) || argv.Add(document));
    return StartChild(application, argv, made, kZRProcessOpenModeNeither, outStarted);
}

void ZRSystemCheckProcesses()
{
    ZRPlatformProcessReapForgotten();
    for (uint16_t index = 0; index < ZRnopenprocesses; index++) {
        ZRProcessInfo& entry = ZRopenprocesses[index];
        if (entry.pid == 0 || !ZRPlatformProcessHasEnded(entry.pid))
            continue;
        // Output still waiting keeps the entry alive; it is looked at again next time. The other
        // entries are still looked at, so one unread child cannot hide another's end.
        if (HasUnreadOutput(entry))
            continue;
        int32_t code = 0;
        if (ZRPlatformProcessReap(entry.pid, &code)) {
            entry.exitCode = code;
            entry.pid = 0;
        }
    }
}

void ZRSystemCloseProcess(uint16_t index)
{
    if (index >= ZRnopenprocesses)
        return;
    CloseHandles(ZRopenprocesses[index]);
    ZRopenprocesses[index].mode = kZRProcessOpenModeNeither;
}

bool ZRSystemProcessIsSpent(uint16_t index)
{
    return index < ZRnopenprocesses && ZRopenprocesses[index].pid == 0 && !HasUnreadOutput(ZRopenprocesses[index]);
}

bool ZRSystemKillProcess(int32_t pid, int signal)
{
    if (pid == 0)
        return false;
    for (uint16_t index = 0; index < ZRnopenprocesses; index++) {
        ZRProcessInfo& entry = ZRopenprocesses[index];
        if (entry.pid != pid)
            continue;
        ZRPlatformProcessSignal(pid, signal);
        // The id stays until the child has ended and been reaped: it may ignore the signal.
        int32_t code = 0;
        if (ZRPlatformProcessReap(pid, &code)) {
            entry.exitCode = code;
            entry.pid = 0;
        }
        return true;
    }
    return false;
}

void ZRSystemSignalProcessId(int32_t pid, int signal)
{
    if (!ZRSystemKillProcess(pid, signal))
        ZRPlatformProcessSignal(pid, signal);
}

bool ZRSystemProcessIsAlive(int32_t pid)
{
    // 0 marks every entry whose child has ended.
    if (pid == 0)
        return false;
    ZRSystemCheckProcesses();
    for (uint16_t index = 0; index < ZRnopenprocesses; index++)
        if (ZRopenprocesses[index].pid == pid)
            return true;
    return false;
}

void ZRSystemAbandonProcess(int32_t pid)
{
    for (uint16_t index = 0; index < ZRnopenprocesses; index++) {
        if (pid != 0 && ZRopenprocesses[index].pid == pid) {
            ZRPlatformProcessForget(pid);
            ZRopenprocesses[index].pid = 0;
        }
    }
}

void ZRSystemKillAllProcesses()
{
    while (ZRnopenprocesses > 0) {
        ZRProcessInfo& entry = ZRopenprocesses[ZRnopenprocesses - 1];
        if (entry.pid != 0 && (entry.readHandle != nullptr || entry.writeHandle != nullptr))
            ZRPlatformProcessSignal(entry.pid, SIGKILL);
        ReleaseEntry(entry);
        ZRnopenprocesses--;
    }
    ZRMemoryDeallocate(ZRopenprocesses);
    ZRopenprocesses = nullptr;
}

uint16_t ZROpenProcessesReap()
{
    ZRSystemCheckProcesses();
    // One pass moves each entry that stays down over those that went, keeping their order.
    uint16_t kept = 0;
    for (uint16_t index = 0; index < ZRnopenprocesses; index++) {
        ZRProcessInfo& entry = ZRopenprocesses[index];
        if (entry.pid == 0 && !HasUnreadOutput(entry) && !(entry.endDue && entry.readHandle != nullptr))
            ReleaseEntry(entry);
        else
            ZRopenprocesses[kept++] = entry;
    }
    ZRnopenprocesses = kept;
    return kept;
}

bool ZROpenProcessesFind(ZRNameRef name, uint16_t* outIndex)
{
    ZROpenProcessesReap();
    for (uint16_t index = ZRnopenprocesses; index > 0; index--) {
        if (ZRNameIsEqualTo(ZRopenprocesses[index - 1].name, name, kZRStringOptionExact)) {
            *outIndex = uint16_t(index - 1);
            return true;
        }
    }
    return false;
}

bool ZRSystemShell(ZRStringRef command, ZRDataRef* outOutput, int32_t* outExitCode)
{
    ZROpenProcessesReap();
    ArgumentVector argv;
    // A command led by "-" or "+" would be read as the shell's options; "--" ends them. Other
    // commands go as they are, since the shell command may name a program that does not take "--".
    const char16_t lead = ZRStringGetLength(command) > 0 ? ZRStringGetCharAtIndex(command, 0) : 0;
    const bool dashed = lead == u'-' || lead == u'+';
    if (!argv.Add(ZRshellcommand ? ZRshellcommand : kZREmptyString) || !argv.Add(ZRSTR("-c")) ||
        (dashed && !argv.Add(ZRSTR("--"))) || !argv.Add(command)) {
        ZRErrorReset();
        ZRexecerrors.Add(kErrorShellNotStarted, 0, 0, command);
        return false;
    }
    ZRPlatformChild child{};
    int error = 0;
    ZRPlatformShellReader reader = nullptr;
    if (!ZRPlatformProcessStart(argv.Get(), false, true, &child, &error) ||
        !ZRPlatformShellReaderStart(child.outputFd, child.pid, &reader)) {
        ZRErrorReset();
        if (child.pid != 0) {
            ZRPlatformProcessSignal(child.pid, SIGKILL);
            ZRPlatformProcessForget(child.pid);
        }
        ZRSystemSetErrno(error);
        ZRexecerrors.Add(kErrorShellNotStarted, 0, 0, command);
        return false;
    }
    bool aborted = false;
    while (!ZRPlatformShellReaderIsDone(reader)) {
        if (WaitStep(0.25)) {
            aborted = true;
            break;
        }
    }
    int32_t code = 0;
    bool reaped = ZRPlatformProcessReap(child.pid, &code);
    // The output can close a moment before the shell's exit shows, and its exit code is wanted.
    while (!reaped && !aborted) {
        if (WaitStep(0.01))
            aborted = true;
        else
            reaped = ZRPlatformProcessReap(child.pid, &code);
    }
    if (aborted && !reaped)
        ZRPlatformProcessSignal(child.pid, SIGKILL);
    if (!reaped)
        ZRPlatformProcessForget(child.pid);
    void* bytes = nullptr;
    size_t length = 0;
    bool complete = true;
    ZRPlatformShellReaderFinish(reader, &bytes, &length, &complete);
    if (aborted) {
        ZRMemoryDeallocate(bytes);
        ZRexecerrors.Add(kErrorShellAborted, 0, 0, command);
        return false;
    }
    if (!complete || length > UINT32_MAX) {
        ZRMemoryDeallocate(bytes);
        return ZRErrorThrowOutOfMemory();
    }
    ZRAutoRef<ZRDataRef> output;
    if (bytes == nullptr ? !ZRDataCreateWithBytes(nullptr, 0, output.Out())
                         : !ZRDataCreateWithBytesAndRelease(static_cast<uint8_t*>(bytes), uint32_t(length), output.Out())) {
        ZRMemoryDeallocate(bytes);
        return false;
    }
    *outOutput = output.Take();
    *outExitCode = code;
    return true;
}

void ZRSystemLaunchDocument(ZRStringRef target)
{
    // A target led by "-" would be read as one of the opener's options. No URL starts so: it is a
    // relative path, and "./" before it names the same file.
    const bool dashed = ZRStringGetLength(target) > 0 && ZRStringGetCharAtIndex(target, 0) == u'-';
    ZRAutoRef<ZRStringRef> path;
    ArgumentVector argv;
    ZRPlatformChild child{};
    int error = 0;
    if ((dashed && !ZRStringFormat(path.Out(), "./%@", target)) || !argv.Add(ZRSTR("xdg-open")) ||
        !argv.Add(dashed ? path.Get() : target)) {
        ZRErrorReset();
        ZRExecContextSetResultToCString(nullptr, "request failed");
        return;
    }
    if (!ZRPlatformProcessStart(argv.Get(), false, false, &child, &error)) {
        ZRSystemSetErrno(error);
        ZRExecContextSetResultToCString(nullptr, "no association");
        return;
    }
    int32_t code = 0;
    const bool ended = ZRPlatformProcessWaitEnded(child.pid, kLaunchWaitMilliseconds, &code);
    if (!ended) {
        // Still busy opening it: the handler has it.
        ZRPlatformProcessForget(child.pid);
        ZRExecContextClearResult(nullptr);
        return;
    }
    switch (code) {
    case 0:
        ZRExecContextClearResult(nullptr);
        return;
    case 2:
        ZRExecContextSetResultToCString(nullptr, "can't open file");
        return;
    case 3:
        ZRExecContextSetResultToCString(nullptr, "no association");
        return;
    default:
        ZRExecContextSetResultToCString(nullptr, "request failed");
        return;
    }
}
