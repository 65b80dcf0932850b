// The single-instance hand-over: a later start of a program offers its arguments to the instance
// already running for the same user, over a Unix-domain socket in a folder only that user can
// enter. Each side checks the other's user id (SO_PEERCRED) before it trusts anything, requests
// and replies are bounded, and every wait on the other program has a time-out. Linux
// implementation: platform/linux/relaunch_channel.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How long a later start waits for the running instance to answer.
constexpr int kZRRelaunchReplyTimeoutMs = 30000;
// How long the running instance waits for a request's bytes once a peer connected.
constexpr int kZRRelaunchRequestTimeoutMs = 2000;
// The most arguments, and bytes of them in all, that one request carries.
constexpr uint32_t kZRRelaunchMaxArguments = 4096;
constexpr uint32_t kZRRelaunchMaxBytes = 1u << 20;

// The running instance's answers.
enum ZRRelaunchReply : uint32_t {
    kZRRelaunchNotHandled = 0,
    kZRRelaunchHandledInBackground = 1,
    kZRRelaunchHandled = 2,
};

// The folder of the sockets: "wexmoral" in $XDG_RUNTIME_DIR, else "/tmp/wexmoral-<uid>"; made
// (mode 0700) when missing. False when it cannot be made, or when what is there is not a folder
// of this user that no one else may enter (a link counts as not a folder).
bool ZRPlatformRelaunchFolder(std::string* out);
bool ZRPlatformRelaunchFolderAt(const std::string& path);

// Offers the arguments to the instance listening at the socket path: true with its reply once it
// answered. False when nobody listens there (a socket file left by an instance that ended is
// removed), the listener belongs to another user, or it gives no answer in time.
bool ZRPlatformRelaunchOffer(const std::string& path, const std::vector<std::string>& arguments, uint32_t* reply);

// The request's bytes for the arguments, and the arguments back from such bytes (false for bytes
// that do not form a complete request within the bounds).
bool ZRPlatformRelaunchEncode(const std::vector<std::string>& arguments, std::vector<uint8_t>* out);
bool ZRPlatformRelaunchDecode(const uint8_t* bytes, size_t count, std::vector<std::string>* out);

// Listens at the socket path on a thread of its own. Each request from a peer of this user is
// handed to the handler on that thread, one at a time, and its answer is sent back. Null when the
// socket cannot be made (another instance took the path meanwhile, for example).
class ZRRelaunchListener;
using ZRRelaunchHandler = std::function<uint32_t(std::vector<std::string>)>;
ZRRelaunchListener* ZRPlatformRelaunchListen(const std::string& path, ZRRelaunchHandler handler);
// Stops the thread (the handler must return soon: the caller makes it), closes the socket and
// removes its file.
void ZRPlatformRelaunchStop(ZRRelaunchListener* listener);
