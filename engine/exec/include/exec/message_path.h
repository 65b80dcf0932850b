// The state of the message path, and the rings of front and back scripts. A message goes to the
// front scripts, then along the object's path (ZRObject::SendMessage, objects/object.h); the
// globals here are saved and put back around each message, in the opposite order on the way
// back, since messages nest. Main thread only.
#pragma once
#include "exec/run_hooks.h"
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "objects/object_handle.h"

class ZRObject;
class ZRParameter;
enum ZRExecStatus : uint32_t;
enum ZRScriptHandlerType : uint8_t;

// The object a message was sent to, and its part number.
extern ZRObjectHandle ZRtarget;
extern uint32_t ZRtargetpart;
// The object that last set lockErrorDialogs: "errorDialog" goes to it while it exists.
extern ZRObjectHandle ZRerrorlockowner;
// The dynamic-path card, and whether the dynamic path is in use (cleared for each message).
extern ZRObjectHandle ZRdynamiccard;
extern bool ZRdynamicpath;
// The guard against runaway recursion (on by default); code that runs scripts on another machine
// stack turns it off for its duration.
extern bool ZRrecursionguard;
// The frame addresses the guard lets a handler run at, made from the guard, ZRstackbase and the
// limits: an address passes while its distance above ZRstackguardlow is at most ZRstackguardspan.
// Every handler run tests this, so it is worked out once, by ZRRecursionGuardUpdate, whenever one
// of those settings changes (which every setter of them calls).
extern uintptr_t ZRstackguardlow;
extern uintptr_t ZRstackguardspan;
void ZRRecursionGuardUpdate();
// "messageMessages": handlers announce themselves with "messageHandled". Read and set as a flag;
// setting it keeps its bit of ZRrunhooks current.
class ZRMessageMessagesFlag {
public:
    operator bool() const { return m_on; }
    ZRMessageMessagesFlag& operator=(bool on)
    {
        m_on = on;
        ZRRunHookSet(kZRRunHookMessageMessages, on);
        return *this;
    }

private:
    bool m_on = false;
};
extern ZRMessageMessagesFlag ZRmessagemessages;
// The debugger's context index, reset to none (0xFFFF) at the start of every message.
extern uint16_t ZRdebugcontextindex;

// Execution errors of the path.
constexpr uint16_t kZRErrorRecursionLimit = 2;
constexpr uint16_t kZRErrorScriptParse = 1;
constexpr uint16_t kZRErrorHandlerFailed = 353;
constexpr uint16_t kZRErrorExtensionHandlerFailed = 728;

// An entry of the front- or back-script ring, the head (offered first) at index 0; a removed
// entry stays, skipped, until the main loop next purges the rings.
struct ZRScriptRingEntry {
    ZRObjectHandle object;
    bool removed;
};
extern std::vector<ZRScriptRingEntry> ZRfrontscripts;
extern std::vector<ZRScriptRingEntry> ZRbackscripts;

// The objects of a ring as a walk starts: the handlers it runs may insert and remove scripts,
// and each object is offered once, unless its entry is removed meanwhile (ZRScriptRingHolds).
std::vector<ZRObjectHandle> ZRScriptRingObjects(const std::vector<ZRScriptRingEntry>& ring);
// Whether the ring has an entry of the object that is not removed.
bool ZRScriptRingHolds(const std::vector<ZRScriptRingEntry>& ring, const ZRObject* object);
// Marks the object's entry removed; false when it had none.
bool ZRScriptRingRemove(std::vector<ZRScriptRingEntry>& ring, const ZRObject* object);
// Drops the removed entries and those whose object went; only where no walk can be running.
void ZRScriptRingsPurge();

// Offers the message to each front script in order (its object's HandleMessage without a sender).
// The first status other than pass and not handled is the answer; else pass when one passed it,
// else not handled (also without front scripts).
ZRExecStatus ZRSendToFrontScripts(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters);

// The word that names a kind of handler in the messages about handlers ("message" for commands).
const char* ZRScriptHandlerTypeWord(ZRScriptHandlerType type);

// Writes "<program>: Script <kind> error at line L, column C in <object's name>" and a line feed to
// standard error: how an error nobody handled is reported when there is no user interface.
void ZRWriteHeadlessScriptError(ZRObject* object, const char* kind, uint16_t line, uint16_t column);
// The same line for an "errorDialog" report that nobody took, from the report's execution and parse
// error texts: the first position that either names (execution errors first).
void ZRWriteUnshownScriptError(ZRObject* object, ZRValueRef execErrors, ZRValueRef parseErrors);

// How many times the recursion guard has stopped a run. An attempt whose errors are suppressed
// compares it before and after, so as not to take running out of stack for a failure of its own.
extern uint32_t ZRrecursionguardtrips;
// The recursion guard's limit in bytes: the smaller of recursionLimit and the machine stack the
// engine runs on less 64 KiB, so that a raised recursionLimit still stops before the stack ends.
uint32_t ZRRecursionGuardLimit();
// True when the guard is on and the machine stack used since the loop step began passes the limit.
bool ZRRecursionLimitExceeded();

// The command line that runs an unhandled timed message: the name alone, or the name and its
// first parameter as a string literal, in which quote, line feed, return and NUL are spliced in
// as the constants quote, lf, numToChar(13) and null, so that a value never becomes code. *out is
// a new string. False with out-of-memory pending.
bool ZRMessageCreateCommandLine(ZRNameRef message, ZRValueRef firstParameter, ZRStringRef* out);
// Appends text to the mutable string line as one string literal that reads back exactly: quote,
// line feed, return and NUL are spliced in as the constants quote, lf, numToChar(13) and null.
// False with out-of-memory pending.
bool ZRMessageAppendLiteral(ZRStringRef line, ZRStringRef text);
// Runs text that is a script of its own (the installer's start-up script) as a handler of the
// object, as ZRObject::Do does, keeping its errors: its lines count from 1 as written, a compile
// error stays in the parse errors and *outCompiled says whether it compiled. 1, or 0 when it does
// not compile or fails.
ZRExecStatus ZRObjectDoScript(ZRObject* object, ZRStringRef text, bool* outCompiled);
