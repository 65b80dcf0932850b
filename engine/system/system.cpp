// The system object's paths, files, folders, standard folders, clock and identity. Each path is
// resolved and turned into the system's bytes once, through NativePath; failures of the system
// leave their errno in the cell and an empty error state.
#include "system/system.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_index.h"
#include "foundation/string_search.h"
#include "foundation/system_file.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"
#include "objects/path.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/host_name.h"
#include "platform/pipe_handle.h"
#include "platform/process.h"
#include "runtime/engine.h"
#include "storage/io_handle.h"
#include "storage/stack_security.h"
#include "system/crypto.h"
#include "system/processes.h"
#include "system/registry.h"
#include "system/sockets.h"
#include "library/global_properties.h"

// The three standard handles and the shell command are made in ZRSystemInitialize and given back
// in ZRSystemFinalize; between those two calls the rest of the engine may use them. ZRshellcommand
// holds a reference of its own, so whoever replaces it must release the old string first, as both
// functions do.
ZRIOHandle* ZRstdout;
ZRIOHandle* ZRstderr;
ZRStringRef ZRshellcommand;
bool ZRhideconsolewindows;

namespace {

// The errno cell that ZRSystemGetErrno answers. The functions here write it when something is
// refused and leave it alone on success, so it keeps the last failure until another one or
// ZRSystemSetErrno replaces it. Callers should read it only after a call has reported failure.
int32_t s_errno;
// The clock's base: the wall reading and the monotonic microseconds it was taken at.
double s_baseSeconds;
// Only the difference between this reading and a later one is used, in ZRSystemGetTime. It has to
// be replaced together with s_baseSeconds, because a new value in one and an old value in the
// other would shift every time told afterwards.
uint64_t s_baseMicros;
bool s_hasBase;
// A borrowed pointer, at first to a literal. ZRSystemSetResolverConfigurationPath swaps it without
// copying the text.
const char* s_resolverPath = "/etc/resolv.conf";

// The system's bytes of a resolved path, freed with the object.
class NativePath {
public:
    NativePath() = default;
    // The object owns its bytes and frees them in the destructor; a copy would free the same block
    // twice.
    NativePath(const NativePath&) = delete;
    NativePath& operator=(const NativePath&) = delete;
    ~NativePath() { ZRMemoryDeallocate(m_bytes); }

    // Resolves path; false (no error pending) when it cannot be made.
    bool Set(ZRStringRef path)
    {
        // Two steps can fail here: making the path absolute and normalized, and turning it into
        // the system's bytes. Either one ends in EINVAL in the cell with the pending error
        // dropped, so callers can simply return false. Call Set once per object: it does not free
        // bytes left from an earlier call.
        ZRAutoRef<ZRStringRef> resolved;
        if (!ZRSystemResolvePath(path, resolved.Out()) || !ZRSFilePathCopyNativeBytes(resolved.Get(), &m_bytes)) {
            ZRErrorReset();
            s_errno = EINVAL;
            return false;
        }
        return true;
    }
    // Null until Set has succeeded, which is why callers chain the use of it behind Set with &&.
    // The pointer dies with the object and must not be kept beyond it.
    const char* Get() const { return m_bytes; }

private:
    char* m_bytes = nullptr;
};

// Records errno after a refusal and passes the outcome on.
bool Outcome(bool done)
{
    // The argument is the finished platform call, so errno is read directly after it. Doing other
    // work between the call and this function, such as freeing memory or resetting an error, could
    // replace the errno that explains the refusal.
    if (!done)
        s_errno = errno;
    return done;
}

// The path without one trailing "/" (the root keeps its own).
bool WithoutTrailingSlash(ZRStringRef path, ZRStringRef* out)
{
    uint32_t length = ZRStringGetLength(path);
    // A length of 1 is left alone, so "/" stays "/". Only one slash goes: "/a/" becomes "/a",
    // while "/a//" becomes "/a/".
    if (length > 1 && ZRStringGetCharAtIndex(path, length - 1) == u'/')
        return ZRStringCopySubstring(path, ZRRange{0, length - 1}, out);
    return ZRStringCopy(path, out);
}

// The value of an environment variable that names a folder, or null when it is unset or empty.
bool Environment(const char* name, ZRStringRef* out)
{
    *out = nullptr;
    // The result and *out tell three cases apart: false is a failure to read the variable, true
    // with null means unset or empty, and true with a string hands the caller a reference to
    // release. Callers must test *out even after true.
    ZRAutoRef<ZRStringRef> value;
    if (!ZRSystemGetEnvironmentPath(name, value.Out()))
        return false;
    if (value && !ZRStringIsEmpty(value.Get()))
        *out = value.Take();
    return true;
}

// The folder and the tail ("" or beginning with "/"), without the folder's trailing slashes so
// that none doubles ("$HOME/" is common); the root alone stays "/". A null tail is a literal that
// could not be made, with out-of-memory pending.
bool JoinUnder(ZRStringRef folder, ZRStringRef tail, ZRStringRef* out)
{
    if (tail == nullptr)
        return false;
    // Worked through: "/home/u/" with "/Desktop" is cut to 7 characters and gives
    // "/home/u/Desktop". The folder "/" is cut to 0, so with "/Desktop" it gives "/Desktop"; with
    // an empty tail nothing would be left, and that case answers "/" instead.
    uint32_t length = ZRStringGetLength(folder);
    while (length > 0 && ZRStringGetCharAtIndex(folder, length - 1) == u'/')
        length--;
    if (length == 0 && ZRStringIsEmpty(tail))
        return ZRStringCreateWithCString("/", out);
    ZRAutoRef<ZRStringRef> kept;
    return ZRStringCopySubstring(folder, ZRRange{0, length}, kept.Out()) &&
           ZRStringFormat(out, "%@%@", kept.Get(), tail);
}

// Home, then the tail; the empty string without a home.
bool UnderHome(const char* tail, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> home;
    if (!Environment("HOME", home.Out()))
        return false;
    if (!home)
        return ZRStringCreateWithCString("", out);
    // ZRSTR may yield null when the literal cannot be made; JoinUnder tests for that, so no check
    // is needed here.
    return JoinUnder(home.Get(), ZRSTR(tail), out);
}

// The user's folder of an XDG kind from the user-dirs file (XDG_DESKTOP_DIR="$HOME/Desktop"),
// else home and the fallback tail.
bool UserDirectory(const char* key, const char* fallback, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> home, config, file;
    // Both variables are read before either is judged, so a failed read returns false while a
    // missing home answers the empty string. Home is needed even when XDG_CONFIG_HOME is set,
    // because "$HOME" values and the fallback are both joined to it.
    if (!Environment("HOME", home.Out()) || !Environment("XDG_CONFIG_HOME", config.Out()))
        return false;
    if (!home)
        return ZRStringCreateWithCString("", out);
    if (config ? !ZRStringFormat(file.Out(), "%@/user-dirs.dirs", config.Get())
               : !ZRStringFormat(file.Out(), "%@/.config/user-dirs.dirs", home.Get()))
        return false;
    ZRAutoRef<ZRDataRef> contents;
    if (ZRSFileGetContents(file.Get(), contents.Out())) {
        const char* bytes = reinterpret_cast<const char*>(ZRDataGetBytePtr(contents.Get()));
        size_t length = ZRDataGetLength(contents.Get());
        size_t keyLength = std::strlen(key);
        // Lines are compared byte by byte from their first column, so an indented or commented
        // line does not match. A matching line decides only if its value begins with "$HOME" or
        // "/"; otherwise the scan goes on, and after the last line the fallback is used.
        for (size_t line = 0; line < length;) {
            size_t end = line;
            while (end < length && bytes[end] != '\n')
                end++;
            // The length test comes first because it keeps the reads after it inside the line. It
            // asks for more than the key, the "=" and two quotes, so an empty value (KEY="") is
            // passed over and the fallback stays in force.
            if (end - line > keyLength + 3 && std::memcmp(bytes + line, key, keyLength) == 0 &&
                bytes[line + keyLength] == '=' && bytes[line + keyLength + 1] == '"' && bytes[end - 1] == '"') {
                const char* value = bytes + line + keyLength + 2;
                size_t valueLength = end - 1 - (line + keyLength + 2);
                ZRAutoRef<ZRStringRef> tail;
                if (valueLength >= 5 && std::memcmp(value, "$HOME", 5) == 0) {
                    if (!ZRSFilePathCreateFromNativeBytes(value + 5, valueLength - 5, tail.Out()))
                        return false;
                    return JoinUnder(home.Get(), tail.Get(), out);
                }
                if (valueLength > 0 && value[0] == '/')
                    return ZRSFilePathCreateFromNativeBytes(value, valueLength, out);
            }
            line = end + 1;
        }
    } else {
        // A missing or unreadable file is an ordinary case, so its error is cleared before the
        // fallback is joined; left pending, it would go along with a successful answer.
        ZRErrorReset();
    }
    return JoinUnder(home.Get(), ZRSTR(fallback), out);
}

// Bytes of a name for a detailed line, URL-encoded: letters, digits and "*-._" stay, a space is
// "+", every other byte "%XX".
bool AppendURLEncoded(ZRStringRef line, const uint8_t* bytes, size_t count)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t index = 0; index < count; index++) {
        uint8_t byte = bytes[index];
        bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                     byte == '*' || byte == '-' || byte == '.' || byte == '_';
        // A line feed is the exception to one "%XX" per byte: it is written as the pair "%0D%0A".
        // Other bytes are split into two hex digits, so 0x2C, a comma, becomes "%2C". Because
        // commas and line feeds in names are encoded, the commas and line breaks of the detailed
        // list remain plain separators.
        bool appended = plain          ? ZRStringAppendNativeChar(line, char(byte))
                        : byte == ' ' ? ZRStringAppendNativeChar(line, '+')
                        : byte == '\n' ? ZRStringAppendNativeChars(line, "%0D%0A", 6)
                                       : ZRStringAppendFormat(line, "%%%c%c", kHex[byte >> 4], kHex[byte & 15]);
        if (!appended)
            return false;
    }
    return true;
}

bool AppendDetailedLine(ZRStringRef list, ZRStringRef name, const ZRPlatformFileInfo& info, bool utf8Names)
{
    // The name is composed to NFC first, so that one name gives the same encoded bytes whether the
    // folder stores its accents as composed or as separate characters. The encoding chosen by
    // utf8Names then decides which bytes are written as "%XX".
    ZRAutoRef<ZRStringRef> composed;
    if (!ZRStringNormalizedCopyNFC(name, composed.Out()))
        return false;
    void* bytes = nullptr;
    size_t count = 0;
    if (!ZRStringConvertToBytes(composed.Get(), utf8Names ? kZRStringEncodingUTF8 : kZRStringEncodingNative, false,
                                &bytes, &count))
        return false;
    // The fields after the name are size, creation, modification and access time, then
    // permissions, with empty fields between them that keep the positions fixed. The permissions
    // are reduced to two values: 555 when no write bit is set for anyone, 777 otherwise. A
    // writable file "my file" of 12 bytes starts "my+file,12,," and ends ",,,,777,".
    bool made = AppendURLEncoded(list, static_cast<const uint8_t*>(bytes), count) &&
                ZRStringAppendFormat(list, ",%llu,,%lld,%lld,%lld,,,,%03o,", (unsigned long long)info.size,
                                     (long long)info.creationTime, (long long)info.modificationTime,
                                     (long long)info.accessTime, (info.mode & 0222) == 0 ? 0555u : 0777u);
    // The converted bytes are freed before the outcome is returned, so a failed append does not
    // leak them.
    ZRMemoryDeallocate(bytes);
    return made;
}

constexpr const char* kProxyEnablePath =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ProxyEnable";
constexpr const char* kProxyServerPath =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ProxyServer";
constexpr const char* kNameServerPath =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\NameServer";

// A registry value at path, null when there is none or the registry answered with an error
// text. False with out-of-memory pending.
bool QueryValue(const char* path, ZRValueRef* out)
{
    // An error text from the registry counts as no value: *out becomes null, the auto references
    // release whatever was received, and the function still returns true. Callers therefore have
    // to check for null as well as for false.
    ZRAutoRef<ZRStringRef> key, type, error;
    ZRAutoRef<ZRValueRef> value;
    if (!ZRStringCreateWithCString(path, key.Out()) ||
        !ZRSystemQueryRegistry(key.Get(), value.Out(), type.Out(), error.Out()))
        return false;
    *out = error.Get() == nullptr ? value.Take() : nullptr;
    return true;
}

// Whether a value reads as the number 1: text as a number, a dword's 4 bytes little-endian.
bool IsOne(ZRValueRef value)
{
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeData) {
        ZRDataRef data = ZRDataRef(value);
        const uint8_t* bytes = ZRDataGetBytePtr(data);
        // The length is tested before the bytes are read. The bytes 01 00 00 00 count as one; 00
        // 00 00 01 does not, and neither does data of any other length.
        return ZRDataGetLength(data) == 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
    }
    double number;
    // number is read only after the conversion has succeeded, so it needs no starting value. Text
    // that is no number is simply not one, and the reset after this clears any error the attempt
    // left behind.
    bool one = ZRValueGetTypeCode(value) == kZRValueTypeCodeString &&
               ZRTypeConvertStringToReal(ZRStringRef(value), &number, false) && number == 1;
    ZRErrorReset();
    return one;
}

// The proxy of the user's Internet settings, when they enable one, becomes "httpProxy".
bool ReadProxySetting()
{
    ZRAutoRef<ZRValueRef> enabled, server;
    // True here also covers "nothing to set": no enable value, one that is not 1, or a server that
    // is missing, empty or not text. False stops ZRSystemInitialize, so it is kept for real
    // failures.
    if (!QueryValue(kProxyEnablePath, enabled.Out()))
        return false;
    if (enabled.Get() == nullptr || !IsOne(enabled.Get()))
        return true;
    if (!QueryValue(kProxyServerPath, server.Out()))
        return false;
    if (server.Get() == nullptr || ZRValueGetTypeCode(server.Get()) != kZRValueTypeCodeString ||
        ZRStringIsEmpty(ZRStringRef(server.Get())))
        return true;
    return ZRGlobalPropertiesSetHTTPProxy(ZRStringRef(server.Get()));
}

// The name servers of the registry's TCP/IP parameters: split at spaces, commas and line feeds.
bool RegistryNameServers(ZRStringRef list)
{
    ZRAutoRef<ZRValueRef> value;
    if (!QueryValue(kNameServerPath, value.Out()))
        return false;
    if (value.Get() == nullptr)
        return true;
    if (ZRValueGetTypeCode(value.Get()) != kZRValueTypeCodeString)
        return ZRErrorThrowGeneric(ZRSTR("name servers of an unknown kind"));
    ZRStringRef text = ZRStringRef(value.Get());
    uint32_t length = ZRStringGetLength(text);
    for (uint32_t i = 0; i < length; ++i) {
        char16_t unit = ZRStringGetCharAtIndex(text, i);
        // Spaces and commas turn into line feeds one for one, while line feeds already in the text
        // pass through unchanged. The units are appended straight to the caller's list, which must
        // therefore be a mutable string.
        if (!ZRStringAppendChar(list, unit == u' ' || unit == u',' ? u'\n' : unit))
            return false;
    }
    return true;
}

// The serial settings of a control string: "baud=9600 parity=N data=8 stop=1" (caseless keys in any
// order) or the short form "9600,n,8,1". Handshaking keys take "on" or "off", "dtr" also "hs" and
// "rts" "hs" or "tg": "xon" sets XON/XOFF flow control, "octs" and "rts=hs" RTS/CTS flow control,
// "dtr" and "rts" raise or drop their lines; DSR sensitivity ("odsr", "idsr"), the infinite
// time-out ("to") and the RTS toggle have no counterpart here. False for a value the line cannot
// take.
bool ParseSerialSettings(const std::string& text, ZRPlatformSerialSettings* out)
{
    *out = ZRPlatformSerialSettings{};
    auto number = [](const std::string& value, uint32_t* result) {
        char* end = nullptr;
        unsigned long parsed = std::strtoul(value.c_str(), &end, 10);
        // The end test refuses trailing characters, so "9600x" is no number. The empty value needs
        // a test of its own, since strtoul would read it as 0 and stop at its end.
        if (value.empty() || *end != '\0' || parsed > UINT32_MAX)
            return false;
        *result = uint32_t(parsed);
        return true;
    };
    auto parity = [](const std::string& value, char* result) {
        if (value.size() != 1 || std::strchr("NEOMSneoms", value[0]) == nullptr)
            return false;
        *result = char(value[0] & ~0x20);
        // Clearing bit 0x20 raises an ASCII letter to upper case: "n" (0x6E) becomes "N" (0x4E).
        // The strchr test beforehand has let only the letters N, E, O, M and S through in either
        // case.
        return true;
    };
    auto stop = [](const std::string& value, uint32_t* result) {
        // One and a half stop bits is what two become with five data bits.
        if (value != "1" && value != "1.5" && value != "2")
            return false;
        *result = value == "1" ? 1 : 2;
        return true;
    };
    // A comma without any "=" selects the short form. "9600,n,8,1" fills the four fields with
    // baud, parity, data bits and stop bits. Spaces are dropped, and a fourth comma is refused
    // before it could index past the array.
    if (text.find('=') == std::string::npos && text.find(',') != std::string::npos) {
        std::string fields[4];
        size_t field = 0;
        for (char c : text) {
            if (c == ',') {
                if (++field == 4)
                    return false;
            } else if (c != ' ') {
                fields[field].push_back(c);
            }
        }
        // Only the baud rate is required. An empty or absent field keeps the default of the
        // settings structure, so "9600" followed by a single comma sets the speed alone. The &&
        // chain stops at the first bad field, and valid then records the refusal for a caller that
        // ignores the result.
        out->valid = number(fields[0], &out->baud) && (fields[1].empty() || parity(fields[1], &out->parity)) &&
                     (fields[2].empty() || number(fields[2], &out->dataBits)) &&
                     (fields[3].empty() || stop(fields[3], &out->stopBits));
        return out->valid;
    }
    // A handshaking value: 0 "off", 1 "on", 2 "hs", 3 "tg", caseless; -1 for one the key does not take.
    auto handshake = [](std::string value, int highest) {
        for (char& c : value)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        static constexpr const char* kValues[] = {"off", "on", "hs", "tg"};
        // highest limits the words a key accepts: with 1, "hs" gives -1, while with 2 it gives 2.
        // The order of kValues is the meaning of the numbers, so a new word belongs at the end.
        for (int index = 0; index <= highest; index++)
            if (value == kValues[index])
                return index;
        return -1;
    };
    // These two are judged after the loop because hardware flow control can come from either
    // "octs=on" or "rts=hs", and the keys may stand in any order. -1 in rts means the key was not
    // given, so the line keeps its default.
    int ctsFlow = 0;
    int rts = -1;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        // Several spaces in a row, or one at the end, give empty words. They are skipped; a word
        // without "=" refuses the whole string.
        if (word.empty())
            continue;
        size_t equals = word.find('=');
        if (equals == std::string::npos)
            return false;
        std::string key = word.substr(0, equals), value = word.substr(equals + 1);
        // Setting bit 0x20 lowers ASCII letters, so "BAUD" matches "baud". The value is left as it
        // was, since each reader below deals with its own case.
        for (char& c : key)
            c = char(c | 0x20);
        bool taken;
        if (key == "baud" || key == "data") {
            taken = number(value, key == "baud" ? &out->baud : &out->dataBits);
        } else if (key == "parity") {
            taken = parity(value, &out->parity);
        } else if (key == "stop") {
            taken = stop(value, &out->stopBits);
        } else if (key == "xon") {
            const int state = handshake(value, 1);
            out->softwareFlow = state == 1;
            taken = state >= 0;
        } else if (key == "octs") {
            taken = (ctsFlow = handshake(value, 1)) >= 0;
        } else if (key == "dtr") {
            const int state = handshake(value, 2);
            // Both "on" (1) and "hs" (2) raise the line, and "off" lowers it. A bad word, -1, also
            // stores 1 here, but taken is then false and the whole string is refused.
            out->dtr = int8_t(state != 0);
            taken = state >= 0;
        } else if (key == "rts") {
            taken = (rts = handshake(value, 3)) >= 0;
        } else {
            // These keys are checked and then ignored, so a string that uses them is still
            // accepted. A misspelt value, or an unknown key, is refused.
            taken = (key == "to" || key == "odsr" || key == "idsr") && handshake(value, 1) >= 0;
        }
        if (!taken)
            return false;
    }
    // A line under RTS/CTS flow control has its RTS driven by the system.
    out->hardwareFlow = ctsFlow == 1 || rts == 2;
    // Only a plain "off" or "on" is stored. "hs" is already covered by hardwareFlow, and "tg"
    // leaves the line at its default.
    if (rts == 0 || rts == 1)
        out->rts = int8_t(rts);
    out->valid = true;
    return true;
}

// "COMn:" (caseless, n from 1) as the serial port's device path, else null.
bool SerialPortPath(ZRStringRef path, ZRStringRef* out)
{
    *out = nullptr;
    const uint32_t length = ZRStringGetLength(path);
    // Five characters is the shortest match, "COM1:". A path that does not fit the pattern is no
    // failure: the function returns true with *out null and the caller treats it as an ordinary
    // path.
    if (length < 5 || !ZRStringBeginsWithCString(path, "com", kZRStringOptionCaseless) ||
        ZRStringGetCharAtIndex(path, length - 1) != u':')
        return true;
    uint32_t port = 0;
    for (uint32_t index = 3; index + 1 < length; index++) {
        const char16_t digit = ZRStringGetCharAtIndex(path, index);
        // The bound is tested before each multiplication, so the number can reach at most 100000 *
        // 10 + 9, far inside 32 bits.
        if (digit < u'0' || digit > u'9' || port > 100000)
            return true;
        port = port * 10 + uint32_t(digit - u'0');
    }
    if (port == 0)
        return true;
    // The device numbers start at 0, so "COM1:" becomes "/dev/ttyS0". That is why port 0 was
    // turned away above: 0 - 1 would wrap round.
    return ZRStringFormat(out, "/dev/ttyS%u", port - 1);
}

}  // namespace

bool ZRSystemInitialize()
{
    ZRPlatformProcessIgnoreBrokenPipes();
    ZRstdin = ZRPlatformStandardHandleCreate(0);
    ZRstdout = ZRPlatformStandardHandleCreate(1);
    ZRstderr = ZRPlatformStandardHandleCreate(2);
    ZRSystemResetTimeBase();
    ZRSocketsInitialize();
    ZRhideconsolewindows = false;
    // Any string left from an earlier run is released before the pointer is cleared. It has to be
    // null before the chain below, because that chain can stop at its first failure without ever
    // setting a new one.
    ZRValueRelease(ZRshellcommand);
    ZRshellcommand = nullptr;
    return ZRStackSecuritySetup() && ReadProxySetting() && ZRStringCreateWithCString("/bin/sh", &ZRshellcommand);
}

void ZRSystemFinalize()
{
    ZRSystemSetAlarm(0);
    ZRSocketsFinalize();
    ZRCryptoFinalize();
    ZRSystemKillAllProcesses();
    ZRIOHandleRelease(&ZRstdin);
    ZRIOHandleRelease(&ZRstdout);
    ZRIOHandleRelease(&ZRstderr);
    ZRValueRelease(ZRshellcommand);
    // Cleared after the release so that a later ZRSystemInitialize, which releases this variable
    // again, does not release the same string twice.
    ZRshellcommand = nullptr;
    ZRStackSecuritySetKey(nullptr);
}

void ZRSystemSetErrno(int32_t code)
{
    s_errno = code;
}

int32_t ZRSystemGetErrno()
{
    return s_errno;
}

void ZRSystemNoteHostError()
{
    // Call this directly after the host call that failed, before anything else can change errno.
    s_errno = errno;
}

bool ZRSystemResolvePath(ZRStringRef path, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> absolute;
    // Only a leading "/" makes a path absolute. "b" in the current folder "/a" becomes "/a/b", and
    // an empty path stands for the current folder itself. Every branch ends in ZRPathNormalize.
    // Failures leave their error pending here, so callers that promise an empty error state reset
    // it themselves.
    if (ZRStringGetLength(path) > 0 && ZRStringGetCharAtIndex(path, 0) == u'/') {
        if (!ZRStringCopy(path, absolute.Out()))
            return false;
    } else {
        ZRAutoRef<ZRStringRef> current;
        if (!ZRSFileGetCurrentDirectory(current.Out()))
            return false;
        if (ZRStringIsEmpty(path) ? !ZRStringCopy(current.Get(), absolute.Out())
                                  : !ZRStringFormat(absolute.Out(), "%@/%@", current.Get(), path))
            return false;
    }
    return ZRPathNormalize(absolute.Get(), out);
}

bool ZRSystemGetCurrentFolder(ZRStringRef* out)
{
    if (ZRSFileGetCurrentDirectory(out))
        return true;
    ZRErrorReset();
    return ZRStringCreateWithCString("", out);
}

bool ZRSystemSetCurrentFolder(ZRStringRef path)
{
    NativePath native;
    return native.Set(path) && Outcome(ZRPlatformSetCurrentFolder(native.Get()));
}

bool ZRSystemFileExists(ZRStringRef path, bool isFile)
{
    // Refused at once, because resolving an empty path would give the current folder, which does
    // exist.
    if (ZRStringIsEmpty(path))
        return false;
    // A name that ends in "/" names a folder: no file is found by it, and none could be opened.
    const uint32_t length = ZRStringGetLength(path);
    if (isFile && length > 1 && ZRStringGetCharAtIndex(path, length - 1) == u'/')
        return false;
    ZRAutoRef<ZRStringRef> trimmed;
    NativePath native;
    if (!WithoutTrailingSlash(path, trimmed.Out())) {
        ZRErrorReset();
        return false;
    }
    if (!native.Set(trimmed.Get()))
        return false;
    ZRPlatformFileInfo info;
    // Unequal flags are a match: a file is wanted and the entry is no folder, or a folder is
    // wanted and it is one. Anything that is not a folder, a device for example, thus counts as a
    // file.
    return ZRPlatformFileGetInfo(native.Get(), &info) && info.isFolder != isFile;
}

bool ZRSystemIsNotWritable(ZRStringRef path)
{
    NativePath native;
    ZRPlatformFileInfo info;
    // Folders always count as not writable. For a file it is the mode bits that decide, not the
    // rights of this user: 0444 answers true, 0644 false. A path that cannot be resolved or asked
    // about also answers false, so false does not prove that the file can be written.
    return native.Set(path) && ZRPlatformFileGetInfo(native.Get(), &info) && (info.isFolder || (info.mode & 0222) == 0);
}

bool ZRSystemIsRegularFile(ZRStringRef path)
{
    NativePath native;
    ZRPlatformFileInfo info;
    return native.Set(path) && ZRPlatformFileGetInfo(native.Get(), &info) && info.isRegular;
}

bool ZRSystemRenameFile(ZRStringRef from, ZRStringRef to)
{
    NativePath source, target;
    // Both paths are made before the system is asked, so a bad target leaves the source untouched.
    return source.Set(from) && target.Set(to) && Outcome(ZRPlatformFileRename(source.Get(), target.Get()));
}

bool ZRSystemDeleteFile(ZRStringRef path)
{
    NativePath native;
    if (!native.Set(path))
        return false;
    // An alias is a name of its own: whether its target may be written does not matter.
    if (!ZRPlatformFileIsLink(native.Get()) && ZRPlatformFileIsReadOnly(native.Get())) {
        // On POSIX systems removing a name needs rights on its folder, not on the file, so the
        // system itself would delete a read-only file. The refusal is made here instead, with the
        // errno set by hand because no system call has failed.
        s_errno = EACCES;
        return false;
    }
    return Outcome(ZRPlatformFileRemove(native.Get()));
}

bool ZRSystemIsAlias(ZRStringRef path)
{
    NativePath native;
    return native.Set(path) && ZRPlatformFileIsLink(native.Get());
}

bool ZRSystemCreateFolder(ZRStringRef path)
{
    ZRAutoRef<ZRStringRef> resolved;
    if (!ZRSystemResolvePath(path, resolved.Out()) || !ZRSFileCreateDirectory(resolved.Get())) {
        ZRErrorReset();
        s_errno = errno;
        return false;
    }
    return true;
}

bool ZRSystemDeleteFolder(ZRStringRef path)
{
    ZRAutoRef<ZRStringRef> resolved;
    if (!ZRSystemResolvePath(path, resolved.Out()) || !ZRSFileDeleteDirectory(resolved.Get())) {
        ZRErrorReset();
        s_errno = errno;
        return false;
    }
    return true;
}

bool ZRSystemSetFilePermissions(ZRStringRef path, uint32_t mode)
{
    NativePath native;
    return native.Set(path) && Outcome(ZRPlatformFileSetMode(native.Get(), mode));
}

uint32_t ZRSystemGetUmask()
{
    // The mask can only be read by setting another one, which returns the old; the second call
    // puts it back at once. Without that call new files would be created with the mask 0.
    uint32_t mask = ZRPlatformSetUmask(0);
    ZRPlatformSetUmask(mask);
    return mask;
}

void ZRSystemSetUmask(uint32_t mask)
{
    ZRPlatformSetUmask(mask);
}

bool ZRSystemCreateAlias(ZRStringRef target, ZRStringRef alias)
{
    NativePath native, link;
    return native.Set(target) && link.Set(alias) && Outcome(ZRPlatformLinkCreate(native.Get(), link.Get()));
}

bool ZRSystemResolveAlias(ZRStringRef alias, ZRStringRef* out)
{
    NativePath link;
    char buffer[4096];
    ZRAutoRef<ZRStringRef> target, resolved, absolute;
    // Each failure in this function also places "can't get" in the result, besides returning
    // false. Callers should not overwrite that text if it is to reach the script.
    if (!link.Set(alias) || !Outcome(ZRPlatformLinkRead(link.Get(), buffer, sizeof buffer))) {
        ZRExecContextSetResultToCString(nullptr, "can't get");
        return false;
    }
    if (!ZRSFilePathCreateFromNativeBytes(buffer, std::strlen(buffer), target.Out()) ||
        !ZRSystemResolvePath(alias, resolved.Out())) {
        ZRErrorReset();
        ZRExecContextSetResultToCString(nullptr, "can't get");
        return false;
    }
    // A relative target counts from the link's own folder.
    if (buffer[0] != '/') {
        // The resolved link is cut just after its last "/". For "/home/u/a" pointing to "../b"
        // this keeps "/home/u/", joins "/home/u/../b" and normalizes it to "/home/b". An absolute
        // target is handed on as the link holds it.
        uint32_t slash = ZRStringGetLength(resolved.Get());
        while (slash > 0 && ZRStringGetCharAtIndex(resolved.Get(), slash - 1) != u'/')
            slash--;
        ZRAutoRef<ZRStringRef> folder, joined;
        if (!ZRStringCopySubstring(resolved.Get(), ZRRange{0, slash}, folder.Out()) ||
            !ZRStringFormat(joined.Out(), "%@%@", folder.Get(), target.Get()) ||
            !ZRPathNormalize(joined.Get(), absolute.Out())) {
            ZRErrorReset();
            ZRExecContextSetResultToCString(nullptr, "can't get");
            return false;
        }
        *out = absolute.Take();
    } else {
        *out = target.Take();
    }
    return true;
}

bool ZRSystemGetStandardFolder(ZRStringRef name, ZRStringRef* out)
{
    // A number is the other system's folder id; the ids of the named folders answer as the names.
    if (const uint32_t length = ZRStringGetLength(name); length > 0 && length <= 9) {
        uint32_t id = 0;
        for (uint32_t index = 0; index < length && id != UINT32_MAX; index++) {
            const char16_t unit = ZRStringGetCharAtIndex(name, index);
            id = unit >= u'0' && unit <= u'9' ? id * 10 + uint32_t(unit - u'0') : UINT32_MAX;
        }
        if (id != UINT32_MAX) {
            static constexpr struct {
                uint32_t id;
                const char* name;
            } kFolderIds[] = {{0, "desktop"},  {5, "documents"}, {40, "home"},
                              {26, "support"}, {20, "fonts"},    {11, "start"}};
            for (const auto& row : kFolderIds)
                if (row.id == id) {
                    ZRStringRef named = ZRSTR(row.name);
                    // The recursion goes one level deep, since the names in the table are words
                    // and fail the digit test.
                    return named != nullptr && ZRSystemGetStandardFolder(named, out);
                }
            return ZRStringCreateWithCString("", out);
        }
    }
    auto is = [name](const char* word) { return ZRStringIsEqualToCString(name, word, kZRStringOptionCaseless); };
    if (is("temporary")) {
        ZRAutoRef<ZRStringRef> folder;
        if (!Environment("TMPDIR", folder.Out()))
            return false;
        if (!folder)
            return ZRStringCreateWithCString("/tmp", out);
        // The empty tail is passed just to strip trailing slashes, so "/var/tmp/" answers
        // "/var/tmp" like the other folders.
        return JoinUnder(folder.Get(), kZREmptyString, out);
    }
    if (is("engine") || is("resources")) {
        // The engine's path is cut before its last "/": "/opt/app/engine" gives "/opt/app". For an
        // engine directly in the root slash is 1, and one character is kept so that the answer is
        // "/" rather than empty. Without a path, or without a slash in it, the answer is empty.
        uint32_t slash = ZRenginepath ? ZRStringGetLength(ZRenginepath) : 0;
        while (slash > 0 && ZRStringGetCharAtIndex(ZRenginepath, slash - 1) != u'/')
            slash--;
        if (slash == 0)
            return ZRStringCreateWithCString("", out);
        return ZRStringCopySubstring(ZRenginepath, ZRRange{0, slash > 1 ? slash - 1 : 1}, out);
    }
    if (is("home"))
        return UnderHome("", out);
    if (is("desktop"))
        return UserDirectory("XDG_DESKTOP_DIR", "/Desktop", out);
    if (is("documents"))
        return UserDirectory("XDG_DOCUMENTS_DIR", "/Documents", out);
    // The start menu is the user's menu entries; the system's own folder has no counterpart
    // here, and answers empty as any unknown name does.
    if (const bool start = is("start"); start || is("support")) {
        ZRAutoRef<ZRStringRef> data;
        if (!Environment("XDG_DATA_HOME", data.Out()))
            return false;
        // Two sources for one place: XDG_DATA_HOME when it is set, else ".local/share" under home.
        // "start" adds "/applications" to either, and "support" adds nothing.
        if (data)
            return JoinUnder(data.Get(), ZRSTR(start ? "/applications" : ""), out);
        return UnderHome(start ? "/.local/share/applications" : "/.local/share", out);
    }
    if (is("fonts"))
        return ZRStringCreateWithCString("/usr/share/fonts", out);
    return ZRStringCreateWithCString("", out);
}

bool ZRSystemGetTemporaryFileName(ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> folder;
    ZRStringRef temporary = ZRSTR("temporary");
    if (temporary == nullptr || !ZRSystemGetStandardFolder(temporary, folder.Out()))
        return false;
    NativePath native;
    char buffer[4096];
    // A refusal by the system is answered with the empty string and true, and the reason is left
    // in the errno cell. False is kept for strings that could not be made, so callers must test
    // for an empty name.
    if (!native.Set(folder.Get()) || !Outcome(ZRPlatformTemporaryFileCreate(native.Get(), buffer, sizeof buffer)))
        return ZRStringCreateWithCString("", out);
    if (ZRSFilePathCreateFromNativeBytes(buffer, std::strlen(buffer), out))
        return true;
    ZRErrorReset();
    return ZRStringCreateWithCString("", out);
}

double ZRSystemGetFreeDiskSpace()
{
    double space = 0;
    // The figure is for the volume that holds the process's current folder, so changing that
    // folder can change it. A failed query answers 0 and does not touch the errno cell.
    return ZRPlatformFreeDiskSpace(".", &space) ? space : 0;
}

bool ZRSystemLongFilePath(ZRStringRef path, ZRStringRef* out)
{
    NativePath native;
    char buffer[4096];
    if (!native.Set(path) || !Outcome(ZRPlatformPathCanonical(native.Get(), buffer, sizeof buffer)))
        return false;
    if (!ZRSFilePathCreateFromNativeBytes(buffer, std::strlen(buffer), out)) {
        ZRErrorReset();
        return false;
    }
    return true;
}

bool ZRSystemShortFilePath(ZRStringRef path, ZRStringRef* out)
{
    // There is no separate short form here: both functions give the canonical path, with the same
    // failures.
    return ZRSystemLongFilePath(path, out);
}

bool ZRSystemListFolderEntries(ZRStringRef folder, bool files, bool detailed, bool utf8Names, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> resolved, list;
    ZRAutoRef<ZRProperListRef> names;
    // A null folder is read as the empty path, which resolves to the current folder. False has two
    // meanings in this function: with an error pending memory ran out, and without one the folder
    // could not be listed and the errno cell says why.
    if (!ZRSystemResolvePath(folder ? folder : kZREmptyString, resolved.Out()) || !ZRStringCreateMutable(0, list.Out()))
        return false;
    if (!ZRSFileGetDirectoryEntries(resolved.Get(), names.Out())) {
        // A folder that cannot be listed is an answer, not an error of the engine.
        ZRErrorReset();
        s_errno = errno;
        return false;
    }
    bool first = true;
    // Writes the line feed before each line except the first, so the list has none at its end. It
    // is called only once an entry is known to be listed; calling it sooner would leave blank
    // lines for skipped entries.
    auto separate = [&]() { return first ? (first = false, true) : ZRStringAppendChar(list.Get(), u'\n'); };
    if (!files) {
        if (!separate())
            return false;
        if (detailed) {
            ZRAutoRef<ZRStringRef> parent;
            ZRPlatformFileInfo info{};
            NativePath native;
            if (!ZRStringFormat(parent.Out(), "%@/..", resolved.Get()))
                return false;
            // The structure starts zeroed, so if the parent cannot be asked about the ".." line
            // still appears, with zero size and times and permissions 555.
            if (native.Set(parent.Get()))
                ZRPlatformFileGetInfo(native.Get(), &info);
            ZRStringRef dots = ZRSTR("..");
            if (dots == nullptr || !AppendDetailedLine(list.Get(), dots, info, utf8Names))
                return false;
        } else if (!ZRStringAppendNativeChars(list.Get(), "..", 2)) {
            return false;
        }
    }
    const uint32_t count = ZRProperListGetLength(names.Get());
    for (uint32_t index = 0; index < count; index++) {
        auto name = static_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(names.Get(), index));
        ZRAutoRef<ZRStringRef> entry;
        NativePath native;
        ZRPlatformFileInfo info;
        if (!ZRStringFormat(entry.Out(), "%@/%@", resolved.Get(), name))
            return false;
        // An entry that vanished or cannot be asked about is left out, and so is a name holding a
        // line feed in the plain list: its lines would name other files. The detailed line encodes it.
        // An alias whose target is gone is still a name in the folder: a file, told of by itself.
        uint32_t lineFeed;
        // The order matters, as info is filled by the calls in the middle and must not be read
        // before one of them succeeds. The folder test keeps an entry only when its kind is the
        // one wanted: with files true, a folder has equal flags and is skipped.
        if (!native.Set(entry.Get()) ||
            !(ZRPlatformFileGetInfo(native.Get(), &info) ||
              (ZRPlatformFileIsLink(native.Get()) && ZRPlatformLinkGetInfo(native.Get(), &info))) ||
            info.isFolder == files ||
            (!detailed && ZRStringFirstIndexOfChar(name, u'\n', 0, kZRStringOptionExact, &lineFeed)))
            continue;
        if (!separate())
            return false;
        if (detailed ? !AppendDetailedLine(list.Get(), name, info, utf8Names) : !ZRStringAppend(list.Get(), name))
            return false;
    }
    return ZRStringCopy(list.Get(), out);
}

double ZRSystemGetTime()
{
    if (!s_hasBase)
        ZRSystemResetTimeBase();
    // The wall clock is read only when the base is taken, and the monotonic clock supplies the
    // rest. With a base of 1000 s, a reading 2500000 microseconds later gives 1002.5. Setting the
    // computer's clock therefore has no effect here until ZRSystemResetTimeBase runs again.
    return s_baseSeconds + double(ZRPlatformClockNow() - s_baseMicros) / 1e6;
}

void ZRSystemResetTimeBase()
{
    s_baseMicros = ZRPlatformClockNow();
    s_baseSeconds = ZRPlatformClockWallSeconds();
    s_hasBase = true;
}

int32_t ZRSystemGetProcessId()
{
    return ZRPlatformProcessGetOwnId();
}

bool ZRSystemGetVersion(ZRStringRef* out)
{
    // A fixed text, whatever system the engine runs on.
    return ZRStringCreateWithCString("NT 10.0", out);
}

bool ZRSystemGetAddress(ZRStringRef* out)
{
    char host[65];
    if (!ZRPlatformGetHostName(host, sizeof host))
        return ZRStringCreateWithCString("unknown", out);
    // Without an engine path the answer ends in the colon: "host:".
    return ZRStringFormat(out, "%s:%@", host, ZRenginepath ? ZRenginepath : kZREmptyString);
}

bool ZRSystemGetDNSServers(ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> path, list;
    ZRAutoRef<ZRDataRef> contents;
    if (!ZRStringCreateWithCString(s_resolverPath, path.Out()) || !ZRStringCreateMutable(0, list.Out()))
        return false;
    if (!ZRSFileGetContents(path.Get(), contents.Out()))
        ZRErrorReset();
    // An unreadable file counts as an empty one: the loop does not run, the list stays empty, and
    // the registry is asked below.
    const char* bytes = contents.Get() ? reinterpret_cast<const char*>(ZRDataGetBytePtr(contents.Get())) : "";
    size_t length = contents.Get() ? ZRDataGetLength(contents.Get()) : 0;
    for (size_t line = 0; line < length;) {
        size_t end = line;
        while (end < length && bytes[end] != '\n')
            end++;
        // The length test keeps the read at offset 10 inside the line. Asking for a space or tab
        // after the keyword stops a longer word that merely begins with it from matching.
        if (end - line > 10 && std::memcmp(bytes + line, "nameserver", 10) == 0 &&
            (bytes[line + 10] == ' ' || bytes[line + 10] == '\t')) {
            size_t start = line + 10;
            while (start < end && (bytes[start] == ' ' || bytes[start] == '\t'))
                start++;
            size_t stop = start;
            while (stop < end && bytes[stop] != ' ' && bytes[stop] != '\t' && bytes[stop] != '\r' && bytes[stop] != '#')
                stop++;
            // A line with nothing after the keyword adds nothing. The line feed goes in only when
            // the list already holds an entry, so there is none before the first or after the
            // last.
            if (stop > start && ((!ZRStringIsEmpty(list.Get()) && !ZRStringAppendChar(list.Get(), u'\n')) ||
                                 !ZRStringAppendNativeChars(list.Get(), bytes + start, uint32_t(stop - start))))
                return false;
        }
        line = end + 1;
    }
    // The registry is only a fallback: one server found in the file is enough to leave it out. A
    // registry value that is not text makes the whole call fail.
    if (ZRStringIsEmpty(list.Get()) && !RegistryNameServers(list.Get()))
        return false;
    return ZRStringCopy(list.Get(), out);
}

void ZRSystemSetResolverConfigurationPath(const char* path)
{
    // The pointer is kept, not the text, so the string must stay valid until another path is set
    // or ZRSystemGetDNSServers is no longer called.
    s_resolverPath = path;
}

ZRIOHandle* ZRSystemOpenDevice(ZRStringRef path, uint32_t kind, const char** outProblem)
{
    *outProblem = nullptr;
    ZRAutoRef<ZRStringRef> port;
    if (!SerialPortPath(path, port.Out())) {
        ZRErrorReset();
        return nullptr;
    }
    NativePath device;
    if (!device.Set(port.Get() != nullptr ? port.Get() : path))
        return nullptr;
    // A plain file, or a name outside /dev that names nothing yet, is no device: it opens as a
    // file, so that a write empties it, an append goes on at its end and a new name is made.
    ZRPlatformFileInfo info;
    // For a "COMn:" name this test is skipped, so it goes to the device open even if its device is
    // missing. errno is compared directly after the query that set it; a call in between could
    // hide the ENOENT. A missing name under "/dev/" also goes on to the device open and fails
    // there.
    if (port.Get() == nullptr &&
        (ZRPlatformFileGetInfo(device.Get(), &info) ? info.isRegular
                                                    : errno == ENOENT && std::strncmp(device.Get(), "/dev/", 5) != 0)) {
        ZRAutoRef<ZRStringRef> resolved;
        ZRIOHandle* handle = nullptr;
        if (ZRSystemResolvePath(path, resolved.Out()))
            handle = ZRFileOpen(resolved.Get(), kind, false, true, 0);
        else
            ZRErrorReset();
        if (handle == nullptr)
            s_errno = errno;
        return handle;
    }
    const char* control = ZRserialcontrolsettings != nullptr ? ZRStringGetCString(ZRserialcontrolsettings) : "";
    ZRPlatformSerialSettings settings;
    if (control == nullptr)
        ZRErrorReset();
    else
        ParseSerialSettings(control, &settings);
    bool refused = false;
    ZRIOHandle* handle = ZRPlatformDeviceOpen(device.Get(), ZRPlatformFileOpenKind(kind), &settings, &refused);
    if (handle == nullptr) {
        s_errno = errno;
        // refused separates a device that would not take the settings from one that could not be
        // opened. Only the first sets *outProblem; for the second it stays null and the errno cell
        // holds the reason.
        if (refused)
            *outProblem = "SetCommState error";
    }
    return handle;
}
