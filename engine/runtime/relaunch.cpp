// The relaunch check and the running instance's side. Instances of one program file (its device
// and inode) with one identity name meet at one socket, named by an MD5 digest of both. The
// listener's thread hands each request to the engine thread as a safe notification (so "relaunch"
// runs only where messages are dispatched) and waits for the answer, or for the engine to close.
#include "runtime/relaunch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system.h"
#include "foundation/system_file.h"
#include "foundation/utf8_text.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "platform/relaunch_channel.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/notification.h"
#include "runtime/ui_context.h"
#include "storage/digest.h"

namespace {

// One request on its way between the listener's thread and the engine thread.
struct Job {
    std::vector<std::string> arguments;
    // Written together with done under s_mutex, so a waiter that sees done also sees the final
    // reply.
    uint32_t reply = kZRRelaunchNotHandled;
    bool done = false;
};

// Guards s_closing and the reply and done of every job; s_listener is used outside it.
std::mutex s_mutex;
std::condition_variable s_changed;
bool s_closing = false;
ZRRelaunchListener* s_listener = nullptr;

// The socket's path: the program file and the identity name, digested.
bool SocketPath(ZRStringRef identity, std::string* out)
{
    std::string folder;
    if (!ZRPlatformRelaunchFolder(&folder))
        return false;
    ZRMD5State state;
    ZRMD5Init(&state);
    struct stat program {};
    // stat follows the link to the file itself, so two hard links to one program give the same
    // device and inode, while a copy of it gets a socket of its own.
    if (stat("/proc/self/exe", &program) == 0) {
        const uint64_t words[2] = {uint64_t(program.st_dev), uint64_t(program.st_ino)};
        ZRMD5Update(&state, words, int32_t(sizeof words));
    } else {
        char path[4096];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
        // readlink neither ends the text with a zero nor reports a cut, so a length of 4096 may be
        // a shortened path and is refused; 4095 is the longest accepted.
        if (length <= 0 || size_t(length) >= sizeof path)
            return false;
        ZRMD5Update(&state, path, int32_t(length));
    }
    const std::string name = ZRStringToUTF8StdString(identity);
    // The zero byte marks where the program part ends: "/a" with "bc" and "/ab" with "c" would
    // otherwise digest the same bytes.
    ZRMD5Update(&state, "\0", 1);
    ZRMD5Update(&state, name.data(), int32_t(name.size()));
    uint8_t digest[16];
    ZRMD5Final(&state, digest);
    char hex[33];
    // Each call's terminator is overwritten by the next; the last one lands in hex[32].
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    *out = folder + "/" + hex + ".sock";
    return true;
}

std::vector<std::string> Arguments()
{
    std::vector<std::string> arguments;
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRSCommandLineGetArguments(list.Out())) {
        ZRErrorReset();
        return arguments;
    }
    // Arguments travel as the bytes they were given as, which may name files that are not UTF-8.
    for (uint32_t i = 0; i < ZRProperListGetLength(list.Get()); ++i) {
        ZRValueRef value = ZRProperListFetchElementAtIndex(list.Get(), i);
        if (ZRValueGetTypeCode(value) != kZRValueTypeCodeString)
            continue;
        auto argument = static_cast<ZRStringRef>(value);
        char* bytes = nullptr;
        if (ZRStringIsEmpty(argument)) {
            arguments.emplace_back();
        } else if (ZRSFilePathCopyNativeBytes(argument, &bytes)) {
            arguments.emplace_back(bytes);
            ZRMemoryDeallocate(bytes);
        } else {
            ZRErrorReset();
            arguments.push_back(ZRStringToUTF8StdString(argument));
        }
    }
    return arguments;
}

// Owns the heap-held reference in context and deletes it whether or not the notification was
// cancelled; a cancelled one sends no message.
void RunJob(void* context, bool cancelled)
{
    auto* held = static_cast<std::shared_ptr<Job>*>(context);
    // Delivered before the lock is taken: the handler may run long, and HandOver and
    // ZRRelaunchFinalize need the same mutex meanwhile.
    const uint32_t reply = cancelled ? uint32_t(kZRRelaunchNotHandled) : ZRRelaunchDeliver((*held)->arguments);
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        (*held)->reply = reply;
        (*held)->done = true;
    }
    s_changed.notify_all();
    delete held;
}

// On the listener's thread.
uint32_t HandOver(std::vector<std::string> arguments)
{
    // Shared because either side may finish last: at closing HandOver returns while RunJob may
    // still be due to write its answer.
    auto job = std::make_shared<Job>();
    job->arguments = std::move(arguments);
    auto* held = new std::shared_ptr<Job>(job);
    if (!ZRNotifyPushWithFlag(RunJob, held, kZRNotifyOptionSafe)) {
        delete held;
        return kZRRelaunchNotHandled;
    }
    std::unique_lock<std::mutex> lock(s_mutex);
    s_changed.wait(lock, [&] { return job->done || s_closing; });
    return job->done ? job->reply : uint32_t(kZRRelaunchNotHandled);
}

}  // namespace

// Returns true only when another instance took the arguments. Otherwise this process starts
// listening, unless it already does or no path could be made.
bool ZRRelaunchCheck(ZRStringRef identity)
{
    std::string path;
    if (s_listener != nullptr || !SocketPath(identity, &path))
        return false;
    uint32_t reply = kZRRelaunchNotHandled;
    if (ZRPlatformRelaunchOffer(path, Arguments(), &reply) && reply != kZRRelaunchNotHandled)
        return true;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        // Reset before listening starts, since a flag left by an earlier ZRRelaunchFinalize would
        // make HandOver give up without waiting.
        s_closing = false;
    }
    s_listener = ZRPlatformRelaunchListen(path, HandOver);
    return false;
}

uint32_t ZRRelaunchDeliver(const std::vector<std::string>& arguments)
{
    auto* stack = ZRdispatcher != nullptr ? dynamic_cast<ZRStack*>(ZRdispatcher->GetStacks()) : nullptr;
    if (stack == nullptr)
        return kZRRelaunchNotHandled;
    // An older result left here could be "background" and be taken for the handler's answer.
    ZRExecContextClearResult(nullptr);
    // These references own the texts; borrowed holds bare pointers to them, so values has to
    // outlive the message and the parameter list.
    std::vector<ZRAutoRef<ZRValueRef>> values;
    for (const std::string& argument : arguments) {
        ZRAutoRef<ZRStringRef> text;
        // As the program's own arguments are read: bytes that are not UTF-8 are kept, escaped.
        if (!ZRSFilePathCreateFromNativeBytes(argument.data(), argument.size(), text.Out())) {
            ZRErrorReset();
            return kZRRelaunchNotHandled;
        }
        values.emplace_back(text.Take());
    }
    std::vector<ZRValueRef> borrowed;
    for (const auto& value : values)
        borrowed.push_back(value.Get());
    ZRParameter* parameters = nullptr;
    if (!borrowed.empty() && !ZRParameterListCreateWithValues(borrowed, &parameters)) {
        ZRErrorReset();
        return kZRRelaunchNotHandled;
    }
    const ZRExecStatus status = stack->SendMessage(ZREngineName<"relaunch">(), parameters);
    ZRParameterListDelete(parameters);
    uint32_t reply = kZRRelaunchNotHandled;
    // Any other status leaves the reply at not handled, and the asking instance then goes on by
    // itself.
    if (status == kZRExecStatusNormal) {
        ZRAutoRef<ZRValueRef> result;
        ZRAutoRef<ZRStringRef> text;
        ZRExecContext ctxt(nullptr, nullptr, nullptr);
        // The handler's result counts ignoring case, so "Background" works too; a missing or
        // unconvertible result means plainly handled, and the front window is raised.
        const bool background = ZRresult != nullptr && ZRresult->CopyValueRef(result.Out()) &&
                                ctxt.ConvertToString(result.Get(), text.Out()) &&
                                ZRStringIsEqualToCString(text.Get(), "background", kZRStringOptionCaseless);
        ZRErrorReset();
        reply = background ? kZRRelaunchHandledInBackground : kZRRelaunchHandled;
        auto* front = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
        if (!background && front != nullptr && front->GetWindow() != nullptr && ZRscreen != nullptr)
            ZRscreen->RaiseWindow(front->GetWindow());
    }
    ZRExecContextClearResult(nullptr);
    return reply;
}

void ZRRelaunchFinalize()
{
    if (s_listener == nullptr)
        return;
    {
        // Set under the mutex so that a HandOver between its test and its sleep cannot miss the
        // wake-up. Waiters are released before the stop because they wait for the engine thread,
        // which is busy here.
        std::lock_guard<std::mutex> lock(s_mutex);
        s_closing = true;
    }
    s_changed.notify_all();
    ZRPlatformRelaunchStop(s_listener);
    s_listener = nullptr;
}
