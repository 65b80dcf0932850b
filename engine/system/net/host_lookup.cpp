// Host-name lookups on threads of their own, the host:port syntax and the service names. A lookup
// thread sees only its record (plain strings and numbers) and hands it back through the
// cross-thread notifications; the engine thread then runs the callback and frees the record,
// unless a blocking waiter still owns it.
#include "system/host_lookup.h"

#include <cmath>
#include <new>
#include <thread>

#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"
#include "objects/object_handle.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "runtime/globals.h"
#include "runtime/message_parameters.h"
#include "runtime/notification.h"
#include "runtime/ui_context.h"

// ZRSplitHostAndPort searches these rows from the top with an exact, case-sensitive comparison and
// stops at the first match. Row order therefore matters where a name occurs twice: "echo" is
// listed with 7 and again with 4, and the search yields 7. Keep the declared size equal to the
// number of rows, since surplus elements would have no name to compare with.
const ZRServiceName ZRServiceNames[204] = {
    {"tcpmux", 1},        {"echo", 7},           {"discard", 9},        {"sink", 9},           {"null", 9},
    {"systat", 11},       {"users", 11},         {"daytime", 13},       {"netstat", 15},       {"qotd", 17},
    {"quote", 17},        {"msp", 18},           {"chargen", 19},       {"ftp-data", 20},      {"ftp", 21},
    {"fsp", 21},          {"fspd", 21},          {"ssh", 22},           {"telnet", 23},        {"private", 24},
    {"smtp", 25},         {"mail", 25},          {"unassigned", 26},    {"timserver", 37},     {"time", 37},
    {"rlp", 39},          {"nameserver", 42},    {"name", 42},          {"whois", 43},         {"re-mail-ck", 50},
    {"domain", 53},       {"mtp", 57},           {"bootps", 67},        {"bootpc", 68},        {"tftp", 69},
    {"gopher", 70},       {"rje", 77},           {"finger", 79},        {"http", 80},          {"www", 80},
    {"link", 87},         {"ttylink", 87},       {"kerberos", 88},      {"kerberos5", 88},     {"krb5", 88},
    {"supdup", 95},       {"reserved", 100},     {"hostnames", 101},    {"hostname", 101},     {"iso-tsap", 102},
    {"tsap", 102},        {"csnet-ns", 105},     {"3com-tsmux", 106},   {"poppassd", 106},     {"rtelnet", 107},
    {"pop-2", 109},       {"postoffice", 109},   {"pop-3", 110},        {"portmapper", 111},   {"sunrpc", 111},
    {"authentication", 113}, {"auth", 113},      {"tap", 113},          {"sftp", 115},         {"uucp-path", 117},
    {"nntp", 119},        {"readnews", 119},     {"ntp", 123},          {"netbios-ns", 137},   {"netbios-dgm", 138},
    {"netbios-ssn", 139}, {"imap", 143},         {"imap2", 143},        {"snmp", 161},         {"snmp-trap", 162},
    {"snmptrap", 162},    {"cmip-man", 163},     {"cmip-agent", 164},   {"xdmcp", 177},        {"nextstep", 178},
    {"bgp", 179},         {"prospero", 191},     {"irc", 194},          {"smux", 199},         {"at-rtmp", 201},
    {"at-nbp", 202},      {"at-echo", 204},      {"at-zis", 206},       {"qmtp", 209},         {"wais", 210},
    {"z3950", 210},       {"ipx", 213},          {"imap3", 220},        {"rpc2portmap", 369},  {"codaauth2", 370},
    {"ulistserv", 372},   {"https", 443},        {"snpp", 444},         {"saft", 487},         {"npmp-local", 610},
    {"npmp-gui", 611},    {"hmmp-ind", 612},     {"exec", 512},         {"biff", 512},         {"login", 513},
    {"who", 513},         {"shell", 514},        {"syslog", 514},       {"printer", 515},      {"talk", 517},
    {"ntalk", 518},       {"route", 520},        {"router", 520},       {"routerd", 520},      {"timed", 525},
    {"timeserver", 525},  {"tempo", 526},        {"newdate", 526},      {"courier", 530},      {"rpc", 530},
    {"conference", 531},  {"chat", 531},         {"netnews", 532},      {"netwall", 533},      {"uucp", 540},
    {"uucpd", 540},       {"afpovertcp", 548},   {"remotefs", 556},     {"klogin", 543},       {"kshell", 544},
    {"krcmd", 544},       {"kerberos-adm", 749}, {"webster", 765},      {"ingreslock", 1524},  {"prospero-np", 1525},
    {"datametrics", 1645}, {"sa-msg-port", 1646}, {"radius", 1812},     {"radacct", 1813},     {"cvspserver", 2401},
    {"venus", 2430},      {"venus-se", 2431},    {"codasrv", 2432},     {"codasrv-se", 2433},  {"mysql", 3306},
    {"rfe", 5002},        {"cfengine", 5308},    {"bbs", 7000},         {"kerberos4", 750},    {"kerberos_master", 751},
    {"passwd_server", 752}, {"krb_prop", 754},   {"krbupdate", 760},    {"kpasswd", 761},      {"kpop", 1109},
    {"knetd", 2053},      {"zephyr-srv", 2102},  {"zephyr-clt", 2103},  {"zephyr-hm", 2104},   {"eklogin", 2105},
    {"supfilesrv", 871},  {"supfiledbg", 1127},  {"rtmp", 1},           {"nbp", 2},            {"echo", 4},
    {"zip", 6},           {"mailq", 174},        {"ssmtp", 465},        {"gdomap", 538},       {"snews", 563},
    {"ssl-ldap", 636},    {"omirr", 808},        {"rsync", 873},        {"simap", 993},        {"spop3", 995},
    {"socks", 1080},      {"rmtcfg", 1236},      {"xtel", 1313},        {"support", 1529},     {"cfinger", 2003},
    {"ninstall", 2150},   {"afbackup", 2988},    {"icp", 3130},         {"postgres", 5432},    {"fax", 4557},
    {"hylafax", 4559},    {"noclog", 5354},      {"hostmon", 5355},     {"ircd", 6667},        {"webcache", 8080},
    {"tproxy", 8081},     {"mandelspawn", 9359}, {"amanda", 10080},     {"kamanda", 10081},    {"amandaidx", 10082},
    {"amidxtape", 10083}, {"isdnlog", 20011},    {"vboxd", 20012},      {"binkp", 24554},      {"asp", 27374},
    {"tfido", 60177},     {"fido", 60179},       {"linuxconf", 98},     {"swat", 901},
};

namespace {

// Sizes the address array in the record and is also the limit handed to the resolver, so the two
// can't drift apart.
constexpr uint32_t kMaxAddresses = 16;

// Read only when a lookup is started: the pointer is copied into the record, so a lookup already
// under way keeps the resolver it began with and its thread never reads this variable.
ZRHostResolver s_forward = ZRPlatformResolveHost;
ZRHostReverseResolver s_reverse = ZRPlatformResolveAddress;

// One lookup, passed by pointer between the engine thread and the lookup thread. No lock guards it
// because the two take turns: the engine fills it before the thread starts, and the thread lets go
// of it when it pushes the notification.
struct Lookup {
    // Filled by the engine thread before the thread starts.
    bool reverse = false;
    std::string host;
    uint32_t address = 0;
    ZRHostResolver forward = nullptr;
    ZRHostReverseResolver backward = nullptr;
    ZRHostLookupCallback callback = nullptr;
    ZRHostReverseLookupCallback reverseCallback = nullptr;
    void* context = nullptr;
    // Decides who frees an answered record: Start after its wait when true, Complete when false.
    bool blocking = false;
    // Filled by the lookup thread.
    bool success = false;
    uint32_t addresses[kMaxAddresses] = {};
    uint32_t count = 0;
    std::string name;
    // Engine thread only, after the answer came back.
    bool done = false;
    // Set by Start when it stops waiting before the answer is in. From then on Complete is the
    // owner and must not call the callback, whose context may be a local variable of a function
    // that has returned.
    bool abandoned = false;
};

// Only the callback matching the direction is set; the other pointer is still null, so the reverse
// flag has to be tested first. The name and addresses passed on live inside the record, so a
// callback must copy what it wants to keep.
void Answer(Lookup* lookup)
{
    if (lookup->reverse)
        lookup->reverseCallback(lookup->context, lookup->success, lookup->name);
    else
        lookup->callback(lookup->context, lookup->success, lookup->addresses, lookup->count);
}

// On the engine thread: the answer is back, or the engine is closing with the answer still queued.
// A closing engine answers that the lookup failed, so that the asker still frees what it handed
// over with the lookup.
void Complete(void* context, bool cancelled)
{
    Lookup* lookup = static_cast<Lookup*>(context);
    // Tested before anything else, because the context of an abandoned lookup may no longer exist.
    if (lookup->abandoned) {
        delete lookup;
        return;
    }
    // A cancelled answer may already hold a good result. Clearing the count and the name as well
    // as the flag keeps the callback from using leftovers.
    if (cancelled) {
        lookup->success = false;
        lookup->count = 0;
        lookup->name.clear();
    }
    // The callback runs before the record is freed or marked done, as its arguments point into the
    // record.
    Answer(lookup);
    if (lookup->blocking)
        lookup->done = true;
    else
        delete lookup;
}

void Work(Lookup* lookup)
{
    if (lookup->reverse) {
        // Zeroed so that the name is an empty string if the resolver writes nothing.
        char name[256] = {};
        lookup->success = lookup->backward(lookup->address, name, sizeof name) == 0;
        lookup->name = name;
    } else {
        // A resolver reports success with 0. The count is tested after the call that fills it, and
        // a success without a single address counts as a failure.
        lookup->success = lookup->forward(lookup->host.c_str(), lookup->addresses, kMaxAddresses, &lookup->count) == 0 &&
                          lookup->count > 0;
    }
    // After a successful push the engine thread may already have freed the record, so nothing may
    // touch it from here on.
    if (!ZRNotifyPushWithFlag(Complete, lookup, kZRNotifyOptionNone))
        delete lookup;
}

// Takes over the record in every case. Without blocking, true means the work was handed on and
// false means the callback has not run. With blocking, true alone doesn't prove success: a name
// with a zero byte gives true after a failed answer, so callers also check what their callback
// received.
bool Start(Lookup* lookup)
{
    bool answered = false;
    if (!lookup->reverse && lookup->host.find('\0') != std::string::npos) {
        // The resolver would read the name only up to its zero byte, a name other than the one
        // asked about: no such host.
        answered = true;
    } else if (!lookup->reverse && ZRPlatformSocketParseAddress(lookup->host.c_str(), &lookup->addresses[0])) {
        // A dotted address needs no resolver.
        lookup->success = true;
        lookup->count = 1;
        answered = true;
    }
    // No thread is needed here, so the callback runs directly, before this function returns.
    if (answered && lookup->blocking) {
        Answer(lookup);
        delete lookup;
        return true;
    }
    // An answer known at once still goes through the notification queue, so a non-blocking caller
    // gets it the same way as one from a thread.
    if (answered) {
        if (ZRNotifyPushWithFlag(Complete, lookup, kZRNotifyOptionNone))
            return true;
        delete lookup;
        return false;
    }
    // Creating a thread throws when the system can't provide one. Work has not run then, so the
    // record still belongs to this function.
    try {
        std::thread(Work, lookup).detach();
    } catch (...) {
        delete lookup;
        return false;
    }
    if (!lookup->blocking)
        return true;
    // The answer is waited for however long the resolver takes (it gives up by itself), one
    // time-out interval at a time: the interval bounds how long a socket's bytes may stall, not a
    // lookup. Only a quit ends the wait early; the late answer then frees itself.
    while (!lookup->done) {
        // Complete runs on this same thread while it waits, which is why the done flag needs no
        // lock. Without a screen there is nothing to wait on, and the lookup is abandoned at once.
        if (ZRscreen == nullptr || ZRscreen->Wait(ZRsockettimeoutinterval, false, true))
            break;
    }
    // The lookup thread or the queue still holds the pointer, so the record must not be deleted
    // here.
    if (!lookup->done) {
        lookup->abandoned = true;
        return false;
    }
    // Copied out first, because the record is gone after the delete.
    bool success = lookup->success;
    delete lookup;
    return success;
}

// Receives the answer of a blocking lookup, usually as a local variable of the asker, and so must
// outlive the call that waits.
struct Collected {
    bool success = false;
    std::string text;
    uint32_t first = 0;
};

void CollectAddresses(void* context, bool success, const uint32_t* addresses, uint32_t count)
{
    Collected* collected = static_cast<Collected*>(context);
    collected->success = success && count > 0;
    if (count > 0)
        collected->first = addresses[0];
    for (uint32_t index = 0; index < count; index++) {
        char text[16];
        ZRPlatformSocketFormatAddress(addresses[index], text);
        if (!collected->text.empty())
            collected->text += '\n';
        collected->text += text;
    }
}

void CollectName(void* context, bool success, const std::string& name)
{
    Collected* collected = static_cast<Collected*>(context);
    collected->success = success;
    collected->text = name;
}

// The host part of a function's argument: before the first bar and the first colon.
std::string HostPart(const std::string& argument)
{
    // When a separator is absent, find gives npos and substr keeps the whole text.
    // "example.com:80|a" becomes "example.com:80" and then "example.com"; ":80" gives an empty
    // host, which callers must refuse.
    std::string host = argument.substr(0, argument.find('|'));
    return host.substr(0, host.find(':'));
}

// What a message-style lookup needs once its caller has returned. It holds its own reference to
// the message name, so whoever deletes it must release that first: PostAddresses after an answer,
// or ZRSocketHostNameToAddress when the start fails.
struct Deferred {
    std::string argument;
    ZRObjectHandle object;
    ZRNameRef message;
};

// Turns the answer into a message to the object that asked. The success flag isn't consulted, so a
// lookup that failed without addresses still sends the message, with an empty list.
void PostAddresses(void* context, bool success, const uint32_t* addresses, uint32_t count)
{
    Deferred* deferred = static_cast<Deferred*>(context);
    Collected collected;
    CollectAddresses(&collected, success, addresses, count);
    // The object is looked up through its handle only now, because it may have gone while the
    // lookup ran; the result can be null.
    ZRObject* target = deferred->object.Get();
    // These start as null because the chain of tests below may stop before either string is made,
    // and both are released whatever happened.
    ZRStringRef argument = nullptr, list = nullptr;
    ZRMessageParameters* parameters = nullptr;
    if (target != nullptr && ZRscreen != nullptr &&
        ZRStringCreateWithNativeChars(deferred->argument.data(), uint32_t(deferred->argument.size()), &argument) &&
        ZRStringCreateWithNativeChars(collected.text.data(), uint32_t(collected.text.size()), &list)) {
        // The first parameter is the argument as the caller gave it, with any port or bar part, so
        // a handler can match the answer to its request; the second is the address list.
        ZRValueRef values[] = {argument, list};
        uint32_t id;
        if (!ZRMessageParameters::Create(values, &parameters) ||
            !ZRscreen->AddMessageThreadSafe(target, deferred->message, ZRRunloopGetTime(), parameters, &id))
            ZRErrorReset();
    } else {
        ZRErrorReset();
    }
    ZRValueRelease(argument);
    ZRValueRelease(list);
    ZRValueRelease(deferred->message);
    delete deferred;
}

}  // namespace

// Passing null for either resolver restores the platform's own. The change applies to lookups
// started afterwards.
void ZRHostLookupSetResolvers(ZRHostResolver forward, ZRHostReverseResolver reverse)
{
    s_forward = forward != nullptr ? forward : ZRPlatformResolveHost;
    s_reverse = reverse != nullptr ? reverse : ZRPlatformResolveAddress;
}

// The host text is copied, so the caller's string may go away. The context stays the caller's
// until the callback gets it; if a non-blocking start returns false, the caller must free it.
bool ZRHostLookupStart(const std::string& host, bool blocking, ZRHostLookupCallback callback, void* context)
{
    Lookup* lookup = new (std::nothrow) Lookup;
    if (lookup == nullptr)
        return false;
    lookup->host = host;
    lookup->forward = s_forward;
    lookup->callback = callback;
    lookup->context = context;
    lookup->blocking = blocking;
    return Start(lookup);
}

// The checks for zero bytes and dotted addresses in Start apply to forward lookups only, so a
// reverse lookup goes to a thread each time.
bool ZRHostReverseLookupStart(uint32_t address, bool blocking, ZRHostReverseLookupCallback callback, void* context)
{
    Lookup* lookup = new (std::nothrow) Lookup;
    if (lookup == nullptr)
        return false;
    lookup->reverse = true;
    lookup->address = address;
    lookup->backward = s_reverse;
    lookup->reverseCallback = callback;
    lookup->context = context;
    lookup->blocking = blocking;
    return Start(lookup);
}

// Splits at the first colon: "example.com:http" gives host "example.com" and port 80. The port is
// written only when a valid one is present, so callers must supply their own default when hasPort
// is false. The host is written even if the port is then refused.
bool ZRSplitHostAndPort(const std::string& text, std::string* host, bool* hasPort, uint16_t* port)
{
    size_t colon = text.find(':');
    *hasPort = colon != std::string::npos;
    *host = text.substr(0, colon);
    if (!*hasPort)
        return true;
    std::string portText = text.substr(colon + 1);
    // A number as scripts read one: white space around it is taken, hexadecimal reals are not.
    double value = NAN;
    // Releases the string on each of the return paths below.
    ZRAutoRef<ZRStringRef> portString;
    if (!ZRStringCreateWithNativeChars(portText.data(), uint32_t(portText.size()), portString.Out())) {
        ZRErrorReset();
        ZRExecContextSetResultToCString(nullptr, "can't set port");
        return false;
    }
    // Numbers are tried first and service names second. Text ending in a colon leaves an empty
    // port, which skips the conversion, matches no service name and is refused.
    if (portText.empty() || !ZRTypeConvertStringToReal(portString.Get(), &value, false)) {
        for (const ZRServiceName& row : ZRServiceNames) {
            if (portText == row.name) {
                *port = row.port;
                return true;
            }
        }
        ZRExecContextSetResultToCString(nullptr, "not a valid port");
        return false;
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. 0 and 65535 pass, while 65536, -1 and 80.5 do not; the cast below relies on this.
    if (!(value >= 0 && value <= 65535) || value != std::floor(value)) {
        ZRExecContextSetResultToCString(nullptr, "not a valid port");
        return false;
    }
    *port = uint16_t(value);
    return true;
}

// Drops everything from the first bar before splitting: "example.com:8080|a" gives port 8080, and
// plain "example.com" gives 80. On failure the split has already set the result text. An empty
// host is not refused here.
bool ZRSocketSplitName(const std::string& name, std::string* host, uint16_t* port)
{
    bool hasPort = false;
    if (!ZRSplitHostAndPort(name.substr(0, name.find('|')), host, &hasPort, port))
        return false;
    if (!hasPort)
        *port = 80;
    return true;
}

// Waits for the answer and keeps only the first address. The output is written on success alone,
// and no result text is set on failure, which is left to the caller.
bool ZRSocketResolveHost(const std::string& host, uint32_t* address)
{
    if (host.empty())
        return false;
    Collected collected;
    // Both tests are needed: the first covers a lookup that couldn't start or was abandoned, the
    // second an answer that came back as a failure.
    if (!ZRHostLookupStart(host, true, CollectAddresses, &collected) || !collected.success)
        return false;
    *address = collected.first;
    return true;
}

// Works in two blocking steps, host to address and then address to name. A dotted address passes
// the first step without a resolver, and a host name is accepted as well.
std::string ZRSocketHostAddressToName(const std::string& argument)
{
    uint32_t address = 0;
    Collected collected;
    if (!ZRSocketResolveHost(HostPart(argument), &address) ||
        !ZRHostReverseLookupStart(address, true, CollectName, &collected) || !collected.success) {
        ZRExecContextSetResultToCString(nullptr, "invalid host address");
        return std::string();
    }
    // An empty result marks success, so it has to be cleared of any earlier text.
    ZRExecContextClearResult(nullptr);
    return collected.text;
}

// With a message it returns an empty string at once and PostAddresses delivers the list later;
// without one it waits and returns all addresses, one per line.
std::string ZRSocketHostNameToAddress(const std::string& argument, ZRNameRef message, ZRObject* object)
{
    std::string host = HostPart(argument);
    if (message != nullptr) {
        Deferred* deferred = new (std::nothrow) Deferred{argument, ZRObjectHandle(object), ZRRetain(message)};
        // The start comes last because success hands the deferred record to PostAddresses, which
        // deletes it. If any of these tests fails, the record, where there is one, is still owned
        // here.
        if (deferred == nullptr || host.empty() || !ZRHostLookupStart(host, false, PostAddresses, deferred)) {
            if (deferred != nullptr) {
                ZRValueRelease(deferred->message);
                delete deferred;
            }
            ZRExecContextSetResultToCString(nullptr, "invalid host address");
            return std::string();
        }
        // The cleared result tells an accepted request from a refused one, as both return an empty
        // string.
        ZRExecContextClearResult(nullptr);
        return std::string();
    }
    Collected collected;
    if (host.empty() || !ZRHostLookupStart(host, true, CollectAddresses, &collected) || !collected.success) {
        ZRExecContextSetResultToCString(nullptr, "invalid host address");
        return std::string();
    }
    ZRExecContextClearResult(nullptr);
    return collected.text;
}
