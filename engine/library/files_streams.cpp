// Reading, writing and seeking the streams scripts open: files, drivers, processes and standard
// input. Readers take what a stream has; when it has less than they need they wait a quarter of a
// second in the screen's wait (dispatching nothing, so no script can close the stream meanwhile)
// and try again until the time limit runs out or the stream ends. A read of a pipe that stops
// inside a character or number leaves its bytes in the stream's carry for the next read, since a
// pipe cannot step back. Positions count from 1 for reads and writes alike and are turned into
// offsets here, once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/native_charset.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_mutation.h"
#include "foundation/text_to_number.h"
#include "foundation/unicode.h"
#include "library/files.h"
#include "platform/clock.h"
#include "platform/file_handle.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "storage/io_handle.h"
#include "storage/open_files.h"
#include "storage/text_encoding.h"
#include "system/processes.h"
#include "system/system.h"

namespace {

constexpr ZRScriptErrorCode kErrorNotANumber = 222;
constexpr ZRScriptErrorCode kErrorReadAborted = 470;
constexpr ZRScriptErrorCode kErrorSeek = 522;
constexpr ZRScriptErrorCode kErrorSeekNotOpen = 523;
constexpr double kWaitStep = 0.25;
constexpr double kEndedPipeStep = 0.005;
constexpr char16_t kEndOfTransmission = 4;

enum ReadStatus : uint32_t { kReadDone = 0, kReadError = 2, kReadEnd = 3, kReadTimedOut = 4 };

// One read in progress.
struct Reader {
    ZRExecContext& ctxt;
    ZRIOHandle* handle;
    uint32_t encoding;
    double secondsLeft;
    int32_t process = -1;  // the process table index, or -1
    bool noWait = false;   // the first short read ends the read
    // What a read of a pipe leaves to the next one; null for files, which step back instead.
    ZRStreamCarry* carry = nullptr;
    // Set when the last short read stopped on a stream that may still bring the rest (time ran
    // out, or the read takes only what has come): what it cut short is given back, not lost.
    bool cutShort = false;
};

// After a short read: tells whether to try again (kReadDone) or how the read ends.
ReadStatus WaitStep(Reader& reader, ReadStatus status)
{
    bool ended = true;
    if (reader.process >= 0) {
        ZRSystemCheckProcesses();
        ended = uint16_t(reader.process) >= ZRnopenprocesses ||
                ZRopenprocesses[reader.process].readHandle != reader.handle || ZRopenprocesses[reader.process].pid == 0;
    } else if (status == kReadDone) {
        ended = false;
    }
    reader.cutShort = !ended;
    if (ended)
        return kReadEnd;
    if (reader.noWait)
        return kReadEnd;
    if (reader.secondsLeft <= 0)
        return kReadTimedOut;
    // A pipe wakes the wait as soon as its writer brings bytes; the engine's wait loop then runs
    // once (dispatching nothing), so the engine goes on and an abort is seen. Other streams sleep
    // the whole step there; a pipe already at its end whose process has not been seen to end
    // yet, a short one, since the process usually ends right after its output. The time limit
    // counts the time actually waited.
    const double step = std::min(status == kReadDone ? kWaitStep : kEndedPipeStep, reader.secondsLeft);
    const uint64_t before = ZRPlatformClockNow();
    const bool handleWaited = status == kReadDone && reader.handle->WaitForBytes(before + uint64_t(step * 1e6));
    if (ZRscreen != nullptr && ZRscreen->Wait(handleWaited ? 0 : step, false, false)) {
        reader.ctxt.ThrowError(kErrorReadAborted);
        return kReadError;
    }
    // A step waited whole counts whole, whatever the clock says (a test's clock may stand still).
    const double waited = double(ZRPlatformClockNow() - before) / 1e6;
    reader.secondsLeft -= handleWaited ? waited : std::max(waited, step);
    return kReadDone;
}

// Takes what the last read of a pipe left over into bytes first: its bytes given back, and a line
// feed that completes the CR LF the last read ended at.
[[gnu::noinline]] uint64_t TakeCarry(Reader& reader, uint8_t* bytes, uint64_t count)
{
    ZRStreamCarry& carry = *reader.carry;
    uint64_t taken = 0;
    if (carry.count != 0) {
        taken = std::min<uint64_t>(count, carry.count);
        std::memcpy(bytes, carry.bytes, size_t(taken));
        std::memmove(carry.bytes, carry.bytes + taken, carry.count - taken);
        carry.count = uint8_t(carry.count - taken);
    }
    if (!carry.lineFeedPending)
        return taken;
    uint64_t got = 0;
    if (taken == 0) {
        ZRIOReadAvailable(bytes, 1, reader.handle, &got);
        if (got == 0)
            return 0;
        if (bytes[0] != '\n')
            taken = 1;
    }
    carry.lineFeedPending = false;
    return taken;
}

// Gives back the last count bytes read, so that the next read starts with them again: a file
// steps back, a pipe carries them.
void Unread(Reader& reader, const uint8_t* bytes, uint32_t count)
{
    if (count == 0)
        return;
    if (reader.carry == nullptr) {
        ZRIOSeekRelative(reader.handle, -int64_t(count));
        return;
    }
    ZRStreamCarry& carry = *reader.carry;
    if (count + carry.count > sizeof carry.bytes)
        return;
    std::memmove(carry.bytes + count, carry.bytes, carry.count);
    std::memcpy(carry.bytes, bytes, count);
    carry.count = uint8_t(carry.count + count);
}

// Reads exactly count bytes, waiting as needed; *outRead says how many came.
ReadStatus ReadBytes(Reader& reader, uint8_t* bytes, uint64_t count, uint64_t* outRead)
{
    uint64_t done = 0;
    ReadStatus status = kReadDone;
    while (done < count) {
        if (reader.carry != nullptr && (reader.carry->count != 0 || reader.carry->lineFeedPending)) [[unlikely]] {
            done += TakeCarry(reader, bytes + done, count - done);
            if (done >= count)
                break;
        }
        uint64_t got = 0;
        ZRIOStatus io = ZRIOReadAvailable(bytes + done, count - done, reader.handle, &got);
        done += got;
        if (done >= count)
            break;
        status = WaitStep(reader, io == kZRIOStatusError ? kReadError : io == kZRIOStatusEOF ? kReadEnd : kReadDone);
        if (status != kReadDone)
            break;
    }
    *outRead = done;
    return status;
}

// One code point of the reader's encoding into *out; false at the end (status in *status).
bool ReadCodepoint(Reader& reader, uint32_t* out, ReadStatus* status)
{
    uint8_t bytes[4];
    uint64_t got = 0;
    switch (reader.encoding) {
    case kZRTextEncodingUTF8: {
        for (;;) {
            if ((*status = ReadBytes(reader, bytes, 1, &got)) != kReadDone || got != 1)
                return false;
            uint8_t lead = bytes[0];
            if (lead < 0x80) {
                *out = lead;
                return true;
            }
            // A stray continuation byte, or a lead byte no form begins with, is skipped.
            if (lead < 0xC0 || lead > 0xFD)
                continue;
            uint32_t follow = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
            uint32_t value = lead & (0x3F >> follow);
            bool valid = true;
            uint8_t form[6] = {lead};
            for (uint32_t index = 0; index < follow; index++) {
                if ((*status = ReadBytes(reader, bytes, 1, &got)) != kReadDone || got != 1) {
                    // Cut short by time, the form may still be whole once the rest comes.
                    if (reader.cutShort && *status != kReadError) {
                        Unread(reader, form, index + 1);
                        return false;
                    }
                    *out = 0xFFFD;
                    *status = kReadDone;
                    return true;
                }
                if ((bytes[0] & 0xC0) != 0x80) {
                    if (reader.carry != nullptr)
                        Unread(reader, bytes, 1);
                    else
                        ZRIOPutBack(bytes[0], reader.handle);
                    valid = false;
                    break;
                }
                form[index + 1] = bytes[0];
                value = (value << 6) | (bytes[0] & 0x3F);
            }
            // Overlong forms, surrogates, five- and six-byte forms and values past U+10FFFF are
            // not characters.
            static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
            if (!valid || follow > 3 || value < kSmallest[follow] || value > 0x10FFFF ||
                (value >= 0xD800 && value <= 0xDFFF))
                value = 0xFFFD;
            *out = value;
            return true;
        }
    }
    case kZRTextEncodingUTF16:
    case kZRTextEncodingUTF16LE:
    case kZRTextEncodingUTF16BE: {
        if ((*status = ReadBytes(reader, bytes, 2, &got)) != kReadDone || got != 2) {
            if (reader.cutShort)
                Unread(reader, bytes, uint32_t(got));
            return false;
        }
        *out = reader.encoding == kZRTextEncodingUTF16BE ? (uint32_t(bytes[0]) << 8) | bytes[1]
                                                        : (uint32_t(bytes[1]) << 8) | bytes[0];
        return true;
    }
    case kZRTextEncodingUTF32:
    case kZRTextEncodingUTF32LE:
    case kZRTextEncodingUTF32BE: {
        if ((*status = ReadBytes(reader, bytes, 4, &got)) != kReadDone || got != 4) {
            if (reader.cutShort)
                Unread(reader, bytes, uint32_t(got));
            return false;
        }
        uint32_t value = reader.encoding == kZRTextEncodingUTF32BE
                             ? (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3]
                             : (uint32_t(bytes[3]) << 24) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[1]) << 8) | bytes[0];
        *out = value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ? 0xFFFD : value;
        return true;
    }
    default: {
        if ((*status = ReadBytes(reader, bytes, 1, &got)) != kReadDone || got != 1)
            return false;
        *out = ZRNativeCharToUnicode(bytes[0]);
        return true;
    }
    }
}

bool IsWhite(uint32_t codepoint)
{
    return codepoint == ' ' || codepoint == '\t' || codepoint == '\n' || codepoint == '\r' || codepoint == 0x0B ||
           codepoint == 0x0C || codepoint == 0x85 || codepoint == 0xA0 || codepoint == 0x1680 ||
           (codepoint >= 0x2000 && codepoint <= 0x200A) || codepoint == 0x2028 || codepoint == 0x2029 ||
           codepoint == 0x202F || codepoint == 0x205F || codepoint == 0x3000;
}

// Text read ends with the terminator in their normal forms, so that "é" stops at "e" and a
// combining acute as well as at the one character.
bool EndsWith(ZRStringRef text, ZRStringRef tail)
{
    const uint32_t length = ZRStringGetLength(text);
    const uint32_t tailLength = ZRStringGetLength(tail);
    if (tailLength <= length &&
        ZRStringSubstringIsEqualTo(text, ZRRange{length - tailLength, tailLength}, tail, kZRStringOptionExact))
        return true;
    return (!ZRStringIsNative(text) || !ZRStringIsNative(tail)) &&
           ZRStringEndsWith(text, tail, kZRStringOptionNormalized, nullptr);
}

// After a carriage return in a byte stream: a line feed next is taken, anything else put back. A
// pipe that has nothing yet leaves the question to the next read.
void TakeByteLineFeed(Reader& reader)
{
    uint8_t next;
    uint64_t got = 0;
    ZRIOStatus io = kZRIOStatusNormal;
    if (reader.carry != nullptr && reader.carry->count != 0)
        got = TakeCarry(reader, &next, 1);
    else
        io = ZRIOReadAvailable(&next, 1, reader.handle, &got);
    if (got == 1 && next != '\n') {
        if (reader.carry != nullptr)
            Unread(reader, &next, 1);
        else
            ZRIOPutBack(next, reader.handle);
    } else if (got == 0 && io == kZRIOStatusNormal && reader.carry != nullptr)
        reader.carry->lineFeedPending = true;
}

// The bytes of one UTF-16 or UTF-32 unit of the encoding (UTF-16 and UTF-32 alone are in the
// host's order, little-endian); their count.
uint32_t UnitBytes(uint32_t encoding, uint32_t unit, uint8_t bytes[4])
{
    const bool wide = encoding >= kZRTextEncodingUTF32;
    const uint32_t width = wide ? 4 : 2;
    const bool bigEndian = encoding == kZRTextEncodingUTF16BE || encoding == kZRTextEncodingUTF32BE;
    for (uint32_t index = 0; index < width; index++)
        bytes[bigEndian ? width - 1 - index : index] = uint8_t(unit >> (8 * index));
    return width;
}

// A carriage return just read ends a line: it becomes a line feed, and a line feed right after it
// is taken as part of the same line end. Anything else after it is left for the next read.
bool FoldLineEnd(Reader& reader, ZRStringRef text)
{
    const uint32_t last = ZRStringGetLength(text) - 1;
    if (!ZRStringRemove(text, ZRRange{last, 1}) || !ZRStringAppendChar(text, u'\n'))
        return false;
    if (reader.encoding == kZRTextEncodingNative || reader.encoding == kZRTextEncodingUTF8) {
        TakeByteLineFeed(reader);
        return true;
    }
    // A wider unit read to look is given back whole.
    Reader peek = reader;
    peek.noWait = true;
    uint32_t codepoint;
    ReadStatus status;
    if (ReadCodepoint(peek, &codepoint, &status) && codepoint != '\n') {
        uint8_t unit[4];
        Unread(reader, unit, UnitBytes(reader.encoding, codepoint, unit));
    }
    return true;
}

// Bytes gathered for one read, in foundation memory.
class ByteRun {
public:
    ByteRun() = default;
    ByteRun(const ByteRun&) = delete;
    ByteRun& operator=(const ByteRun&) = delete;
    ~ByteRun() { ZRMemoryDeallocate(m_bytes); }

    // Room for more bytes at End(); false with out-of-memory pending.
    bool Reserve(uint64_t more)
    {
        if (m_length + more <= m_capacity)
            return true;
        uint64_t capacity = m_capacity < 256 ? 256 : m_capacity;
        while (capacity < m_length + more)
            capacity *= 2;
        void* grown;
        if (!ZRMemoryReallocate(m_bytes, capacity, &grown))
            return false;
        m_bytes = static_cast<uint8_t*>(grown);
        m_capacity = capacity;
        return true;
    }
    uint8_t* End() { return m_bytes + m_length; }
    void Grow(uint64_t count) { m_length += count; }
    void Shrink(uint64_t count) { m_length -= count; }
    const uint8_t* Bytes() const { return m_bytes; }
    uint64_t Length() const { return m_length; }

private:
    uint8_t* m_bytes = nullptr;
    uint64_t m_length = 0;
    uint64_t m_capacity = 0;
};

// Takes count bytes the handle has just shown through ZRIOPeek onto the run.
bool TakeShown(Reader& reader, ByteRun& run, uint64_t count)
{
    if (!run.Reserve(count))
        return false;
    uint64_t got = 0;
    ZRIOReadAvailable(run.End(), count, reader.handle, &got);
    run.Grow(got);
    return got == count;
}

// Runs of a native or UTF-8 stream up to a stop byte (an ASCII terminator), found in the bytes its
// handle holds read ahead and taken whole rather than one code point at a time. Stopping at a line
// feed, a carriage return ends a line as well (it is kept as a line feed) and takes a line feed
// right after it along. Stops when count stops have passed or the handle shows nothing (at its
// end, for now on a pipe, or a handle that keeps no bytes ahead, or while a pipe's carry holds
// bytes that come first); the caller reads on one code point at a time. False when memory runs
// out or the handle fails.
bool ScanTo(Reader& reader, uint8_t stopByte, uint32_t count, uint32_t* passed, ByteRun& run)
{
    const bool lineEnds = stopByte == '\n';
    while (*passed < count) {
        if (reader.carry != nullptr && (reader.carry->count != 0 || reader.carry->lineFeedPending))
            return true;
        const uint8_t* bytes;
        uint64_t available;
        if (ZRIOPeek(reader.handle, &bytes, &available) != kZRIOStatusNormal || available == 0)
            return true;
        uint64_t stop = 0;
        if (lineEnds) {
            while (stop < available && bytes[stop] != '\n' && bytes[stop] != '\r')
                stop++;
        } else if (const void* found = std::memchr(bytes, stopByte, size_t(available))) {
            stop = uint64_t(static_cast<const uint8_t*>(found) - bytes);
        } else {
            stop = available;
        }
        const bool ended = stop < available;
        const bool carriageReturn = ended && bytes[stop] == '\r';
        if (!TakeShown(reader, run, ended ? stop + 1 : stop))
            return false;
        if (!ended)
            continue;
        (*passed)++;
        if (!carriageReturn)
            continue;
        run.End()[-1] = '\n';
        if (ZRIOPeek(reader.handle, &bytes, &available) == kZRIOStatusNormal) {
            if (available != 0 && bytes[0] == '\n') {
                uint8_t lineFeed;
                uint64_t got = 0;
                ZRIOReadAvailable(&lineFeed, 1, reader.handle, &got);
            } else if (available == 0 && reader.carry != nullptr) {
                // A pipe whose next byte has not come: the next read settles the CR LF.
                reader.carry->lineFeedPending = true;
            }
        } else {
            TakeByteLineFeed(reader);
        }
    }
    return true;
}

// The bytes at the end of a UTF-8 run that begin a form the run does not hold whole: a pipe may
// bring the rest later.
uint32_t UnfinishedUTF8Tail(const ByteRun& run)
{
    const uint8_t* bytes = run.Bytes();
    const uint64_t length = run.Length();
    for (uint32_t back = 1; back <= 4 && back <= length; back++) {
        const uint8_t byte = bytes[length - back];
        if ((byte & 0xC0) == 0x80)
            continue;
        if (byte < 0xC0 || byte > 0xF7)
            return 0;
        const uint32_t size = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        return size > back ? back : 0;
    }
    return 0;
}

// UTF-8 bytes appended as ReadCodepoint decodes them one at a time: a stray continuation byte or
// a byte no form begins with is skipped; a form cut short or not a character is U+FFFD, and the
// byte that cut it begins the next character.
bool AppendUTF8(ZRStringRef text, const uint8_t* bytes, uint64_t count)
{
    // Never more UTF-16 units than bytes.
    char16_t* units;
    if (count > UINT32_MAX || !ZRMemoryAllocate(size_t(count) * sizeof(char16_t) + 1, reinterpret_cast<void**>(&units)))
        return false;
    uint64_t at = 0;
    uint32_t made = 0;
    while (at < count) {
        const uint8_t lead = bytes[at++];
        if (lead < 0x80) {
            units[made++] = lead;
            continue;
        }
        if (lead < 0xC0 || lead > 0xFD)
            continue;
        const uint32_t follow = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
        uint32_t value = lead & (0x3F >> follow);
        bool valid = true;
        for (uint32_t index = 0; index < follow; index++) {
            if (at >= count || (bytes[at] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            value = (value << 6) | (bytes[at++] & 0x3F);
        }
        static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (!valid || follow > 3 || value < kSmallest[follow] || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF))
            value = 0xFFFD;
        if (value >= 0x10000) {
            units[made++] = char16_t(0xD800 + ((value - 0x10000) >> 10));
            units[made++] = char16_t(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            units[made++] = char16_t(value);
        }
    }
    const bool appended = ZRStringAppendChars(text, units, made);
    ZRMemoryDeallocate(units);
    return appended;
}

// Text up to and including the count-th terminator (or word), decoded one character at a time.
// Reading until a line feed also stops at CR and at CR LF (read as one line feed).
ReadStatus ReadTextUntil(Reader& reader, ZRStringRef terminator, uint32_t count, bool words, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return kReadError;
    if (reader.encoding == 0 || reader.encoding == kZRTextEncodingBinary)
        return kReadError;
    if (ZRStringIsEmpty(terminator))
        reader.noWait = true;
    const bool lineFeed = ZRStringGetLength(terminator) > 0 && ZRStringGetCharAtIndex(terminator, 0) == u'\n';
    const bool onlyLineFeed = lineFeed && ZRStringGetLength(terminator) == 1;
    ReadStatus status = kReadDone;
    uint32_t passed = 0;
    bool inWord = false;
    // A terminator of one ASCII character (a line feed, a comma, the end-of-transmission of reads
    // to the end) is found in blocks of bytes where the stream shows them; only what the blocks
    // leave is read one code point at a time.
    const bool byteText = reader.encoding == kZRTextEncodingNative || reader.encoding == kZRTextEncodingUTF8;
    const bool scans = byteText && !words && ZRStringGetLength(terminator) == 1 &&
                       ZRStringGetCharAtIndex(terminator, 0) < 0x80;
    if (scans) {
        // Bytes all the way: the stream's blocks where it shows them, else one byte at a time
        // (waiting as a read does), decoded once at the end, so a character split between two
        // blocks is whole again.
        const uint8_t stopByte = uint8_t(ZRStringGetCharAtIndex(terminator, 0));
        ByteRun run;
        while (passed < count) {
            if (!ScanTo(reader, stopByte, count, &passed, run))
                return kReadError;
            if (passed >= count)
                break;
            uint8_t byte;
            uint64_t got = 0;
            if ((status = ReadBytes(reader, &byte, 1, &got)) != kReadDone || got != 1)
                break;
            if (!run.Reserve(1))
                return kReadError;
            const bool carriageReturn = byte == '\r' && onlyLineFeed;
            run.End()[0] = carriageReturn ? '\n' : byte;
            run.Grow(1);
            if (byte == stopByte || carriageReturn)
                passed++;
            if (carriageReturn)
                TakeByteLineFeed(reader);
        }
        // A form a pipe has not brought whole yet is left for the next read.
        if (reader.encoding == kZRTextEncodingUTF8 && passed < count && reader.cutShort && status != kReadError) {
            const uint32_t tail = UnfinishedUTF8Tail(run);
            Unread(reader, run.End() - tail, tail);
            run.Shrink(tail);
        }
        const bool appended =
            run.Length() == 0 ||
            (reader.encoding == kZRTextEncodingUTF8
                 ? AppendUTF8(text.Get(), run.Bytes(), run.Length())
                 : run.Length() <= UINT32_MAX &&
                       ZRStringAppendNativeChars(text.Get(), reinterpret_cast<const char*>(run.Bytes()),
                                                 uint32_t(run.Length())));
        if (!appended || !ZRStringCopy(text.Get(), out))
            return kReadError;
        return status == kReadDone && passed < count ? kReadEnd : status;
    }
    while (passed < count) {
        uint32_t codepoint;
        if (!ReadCodepoint(reader, &codepoint, &status))
            break;
        if (!ZRStringAppendCodepoint(text.Get(), codepoint))
            return kReadError;
        if (words) {
            bool white = IsWhite(codepoint);
            if (white && inWord)
                passed++;
            else if (!white)
                inWord = true;
            else if (!inWord)
                ZRStringRemove(text.Get(), ZRRange{ZRStringGetLength(text.Get()) - 1, 1});
            if (white)
                inWord = false;
            continue;
        }
        if (ZRStringIsEmpty(terminator))
            continue;
        if (EndsWith(text.Get(), terminator)) {
            passed++;
            continue;
        }
        if (codepoint == '\r' && lineFeed) {
            passed++;
            if (onlyLineFeed && !FoldLineEnd(reader, text.Get()))
                return kReadError;
        }
    }
    if (!ZRStringCopy(text.Get(), out))
        return kReadError;
    return status == kReadDone && passed < count && !words ? kReadEnd : status;
}

// Bytes until the terminator's native bytes have passed count times; an empty terminator reads
// to the end.
ReadStatus ReadBytesUntil(Reader& reader, ZRStringRef terminator, uint32_t count, bool words, ZRDataRef* out)
{
    char* native = nullptr;
    uint32_t nativeLength = 0;
    if (!ZRStringConvertToNative(terminator, &native, &nativeLength))
        return kReadError;
    uint8_t* bytes = nullptr;
    uint64_t length = 0, capacity = 0;
    ReadStatus status = kReadDone;
    uint32_t passed = 0;
    bool inWord = false;
    auto reserve = [&](uint64_t more) {
        if (length + more <= capacity)
            return true;
        // Doubling keeps a long read from copying what it holds at every block.
        capacity = std::max((length + more + 511) / 512 * 512, capacity * 2);
        void* grown;
        if (!ZRMemoryReallocate(bytes, capacity, &grown))
            return false;
        bytes = static_cast<uint8_t*>(grown);
        return true;
    };
    if (nativeLength == 0) {
        for (;;) {
            // Blocks double with what was read, so a long stream costs few reads and copies.
            const uint64_t block = std::min<uint64_t>(std::max<uint64_t>(0x10000, length), uint64_t(UINT32_MAX) - length);
            if (block == 0 || !reserve(block)) {
                status = kReadError;
                break;
            }
            // What the last read of the pipe gave back comes first.
            uint64_t got = 0;
            if (reader.carry != nullptr && (reader.carry->count != 0 || reader.carry->lineFeedPending))
                got = TakeCarry(reader, bytes + length, block);
            uint64_t more = 0;
            ZRIOStatus io = ZRIOReadAvailable(bytes + length + got, block - got, reader.handle, &more);
            got += more;
            length += got;
            if (got < block) {
                status = io == kZRIOStatusError ? kReadError : kReadEnd;
                // A short read that is not the end: a pipe whose writer may bring more.
                if (io == kZRIOStatusNormal) {
                    status = WaitStep(reader, kReadDone);
                    if (status == kReadDone)
                        continue;
                }
                break;
            }
        }
    } else {
        const std::string_view wanted(native, nativeLength);
        while (passed < count) {
            // The bytes the stream shows are searched in place, and taken up to the end of the
            // next terminator (a terminator can begin in the bytes read before them).
            const uint8_t* shown;
            uint64_t available = 0;
            const bool carried = reader.carry != nullptr && (reader.carry->count != 0 || reader.carry->lineFeedPending);
            if (!words && !carried && ZRIOPeek(reader.handle, &shown, &available) == kZRIOStatusNormal && available != 0) {
                if (available > uint64_t(UINT32_MAX) - length || !reserve(available)) {
                    status = kReadError;
                    break;
                }
                std::memcpy(bytes + length, shown, size_t(available));
                const std::string_view all(reinterpret_cast<const char*>(bytes), size_t(length + available));
                const size_t from = length + 1 > nativeLength ? size_t(length + 1 - nativeLength) : 0;
                const size_t at = all.find(wanted, from);
                const uint64_t take = at == std::string_view::npos ? available : at + nativeLength - length;
                uint64_t got = 0;
                ZRIOReadAvailable(bytes + length, take, reader.handle, &got);
                length += got;
                if (got != take) {
                    status = kReadError;
                    break;
                }
                if (at != std::string_view::npos)
                    passed++;
                continue;
            }
            if (!reserve(1)) {
                status = kReadError;
                break;
            }
            uint64_t got = 0;
            if ((status = ReadBytes(reader, bytes + length, 1, &got)) != kReadDone || got != 1)
                break;
            uint8_t byte = bytes[length++];
            if (words) {
                bool white = byte == ' ' || (byte >= '\t' && byte <= '\r');
                if (white && inWord)
                    passed++;
                inWord = !white;
            } else if (length >= nativeLength && std::memcmp(bytes + length - nativeLength, native, nativeLength) == 0) {
                passed++;
            }
        }
    }
    ZRMemoryDeallocate(native);
    if (length > UINT32_MAX || !ZRDataCreateWithBytes(bytes, uint32_t(length), out)) {
        ZRErrorReset();
        ZRMemoryDeallocate(bytes);
        return kReadError;
    }
    ZRMemoryDeallocate(bytes);
    return status;
}

uint32_t UnitSize(uint32_t unit)
{
    switch (unit) {
    case kZRReadUnitByte:
    case kZRReadUnitChar:
    case kZRReadUnitCodepoint:
    case kZRReadUnitCodeunit:
    case kZRReadUnitInt1:
    case kZRReadUnitUInt1:
        return 1;
    case kZRReadUnitInt2:
    case kZRReadUnitUInt2:
        return 2;
    case kZRReadUnitInt4:
    case kZRReadUnitUInt4:
    case kZRReadUnitReal4:
        return 4;
    case kZRReadUnitInt8:
    case kZRReadUnitUInt8:
    case kZRReadUnitReal8:
        return 8;
    default:
        return 0;
    }
}

// The numbers of a binary read as text, little-endian, comma-separated.
bool FormatNumbers(const uint8_t* bytes, uint64_t length, uint32_t unit, ZRStringRef* out)
{
    const uint32_t size = UnitSize(unit);
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return false;
    for (uint64_t offset = 0; offset + size <= length; offset += size) {
        uint64_t bits = 0;
        for (uint32_t index = 0; index < size; index++)
            bits |= uint64_t(bytes[offset + index]) << (8 * index);
        if (offset != 0 && !ZRStringAppendChar(text.Get(), u','))
            return false;
        bool made;
        switch (unit) {
        case kZRReadUnitInt1: made = ZRStringAppendFormat(text.Get(), "%d", int(int8_t(bits))); break;
        case kZRReadUnitUInt1: made = ZRStringAppendFormat(text.Get(), "%u", unsigned(uint8_t(bits))); break;
        case kZRReadUnitInt2: made = ZRStringAppendFormat(text.Get(), "%d", int(int16_t(bits))); break;
        case kZRReadUnitUInt2: made = ZRStringAppendFormat(text.Get(), "%u", unsigned(uint16_t(bits))); break;
        case kZRReadUnitInt4: made = ZRStringAppendFormat(text.Get(), "%d", int(int32_t(bits))); break;
        case kZRReadUnitUInt4: made = ZRStringAppendFormat(text.Get(), "%u", unsigned(uint32_t(bits))); break;
        case kZRReadUnitInt8: made = ZRStringAppendFormat(text.Get(), "%lld", (long long)int64_t(bits)); break;
        case kZRReadUnitUInt8: made = ZRStringAppendFormat(text.Get(), "%llu", (unsigned long long)bits); break;
        case kZRReadUnitReal4: {
            float single;
            uint32_t raw = uint32_t(bits);
            std::memcpy(&single, &raw, 4);
            made = ZRStringAppendFormat(text.Get(), "%f", double(single));
            break;
        }
        default: {
            double value;
            std::memcpy(&value, &bits, 8);
            made = ZRStringAppendFormat(text.Get(), "%f", value);
            break;
        }
        }
        if (!made)
            return false;
    }
    return ZRStringCopy(text.Get(), out);
}

// count units read from a native or binary stream. The buffer grows as the bytes come, so that a
// count far past what the stream holds (a common way to ask for all of it) reserves nothing for
// bytes that never come.
ReadStatus ReadBinaryUnits(Reader& reader, uint32_t count, uint32_t unit, ZRValueRef* out)
{
    const uint32_t size = UnitSize(unit);
    if (size == 0 || (reader.encoding != kZRTextEncodingNative && reader.encoding != kZRTextEncodingBinary))
        return kReadError;
    constexpr uint64_t kFirstPart = 0x10000;
    const uint64_t want = uint64_t(count) * size;
    ByteRun run;
    ReadStatus status = kReadDone;
    while (run.Length() < want) {
        // Parts double, and no value holds more than 2^32 - 1 bytes.
        uint64_t part = std::min(want - run.Length(), std::max(kFirstPart, run.Length()));
        part = std::min(part, uint64_t(UINT32_MAX) - run.Length());
        if (part == 0)
            return kReadError;
        if (!run.Reserve(part)) {
            ZRErrorReset();
            return kReadError;
        }
        uint64_t got = 0;
        status = ReadBytes(reader, run.End(), part, &got);
        run.Grow(got);
        if (got < part)
            break;
    }
    // A number cut short by time is read whole next time.
    if (reader.cutShort && status != kReadError) {
        const uint32_t partial = uint32_t(run.Length() % size);
        Unread(reader, run.End() - partial, partial);
        run.Shrink(partial);
    }
    // Native text's characters are bytes; a CR LF still reads as one of them (see ReadTextUnits).
    if ((unit == kZRReadUnitChar || unit == kZRReadUnitCodepoint) && reader.encoding == kZRTextEncodingNative &&
        run.Length() != 0 &&
        run.End()[-1] == '\r' && status != kReadError)
        TakeByteLineFeed(reader);
    const uint8_t* bytes = run.Bytes();
    const uint32_t got = uint32_t(run.Length());
    bool made;
    if (size == 1 && unit != kZRReadUnitInt1 && unit != kZRReadUnitUInt1) {
        made = reader.encoding == kZRTextEncodingBinary
                   ? ZRDataCreateWithBytes(bytes, got, reinterpret_cast<ZRDataRef*>(out))
                   : ZRStringCreateWithNativeChars(reinterpret_cast<const char*>(bytes), got,
                                                   reinterpret_cast<ZRStringRef*>(out));
    } else {
        made = FormatNumbers(bytes, got, unit, reinterpret_cast<ZRStringRef*>(out));
    }
    if (!made) {
        ZRErrorReset();
        return kReadError;
    }
    return status;
}

// One code point; a high surrogate read alone takes its partner with it.
bool ReadWholeCodepoint(Reader& reader, uint32_t* out, ReadStatus* status)
{
    if (!ReadCodepoint(reader, out, status))
        return false;
    if (*out >= 0xD800 && *out <= 0xDBFF) {
        uint32_t low;
        const bool more = ReadCodepoint(reader, &low, status);
        if (!more && reader.cutShort && *status != kReadError) {
            // The partner may still come: the pair is read again whole next time.
            uint8_t unit[4];
            Unread(reader, unit, UnitBytes(reader.encoding, *out, unit));
            return false;
        }
        if (more && low >= 0xDC00 && low <= 0xDFFF) {
            *out = 0x10000 + ((*out - 0xD800) << 10) + (low - 0xDC00);
        } else {
            *out = 0xFFFD;
            // What followed the lone surrogate is a character of its own, left for the next read.
            if (more) {
                uint8_t unit[4];
                Unread(reader, unit, UnitBytes(reader.encoding, low, unit));
            }
        }
    }
    return true;
}

// count characters or code points from a stream of another encoding. A character takes code
// points until one begins the next character; a stream that can step back then steps back over
// that one, so the next read starts with it. Streams that cannot (pipes, terminals) count each
// code point as a character rather than lose one.
ReadStatus ReadTextUnits(Reader& reader, uint32_t count, uint32_t unit, ZRStringRef* out)
{
    if (unit != kZRReadUnitChar && unit != kZRReadUnitCodepoint)
        return kReadError;
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return kReadError;
    const bool graphemes = unit == kZRReadUnitChar && ZRIOSeekRelative(reader.handle, 0) == kZRIOStatusNormal;
    ReadStatus status = kReadDone;
    for (uint32_t index = 0; index < count; index++) {
        uint32_t codepoint;
        if (!ReadWholeCodepoint(reader, &codepoint, &status))
            break;
        if (!ZRStringAppendCodepoint(text.Get(), codepoint))
            return kReadError;
        while (graphemes) {
            const uint64_t before = ZRIOTell(reader.handle);
            Reader peek = reader;
            peek.noWait = true;
            uint32_t next;
            ReadStatus ignored;
            if (!ReadWholeCodepoint(peek, &next, &ignored))
                break;
            if (ZRUnicodeIsGraphemeBreakBetween(codepoint, next)) {
                if (ZRIOSeekAbsolute(reader.handle, int64_t(before)) != kZRIOStatusNormal)
                    return kReadError;
                break;
            }
            if (!ZRStringAppendCodepoint(text.Get(), next))
                return kReadError;
            codepoint = next;
        }
        // A line end written CR LF reads as one character (and one code point), as it reads as one
        // line end: apart, the two would each become a line feed.
        if (codepoint == u'\r' && !FoldLineEnd(reader, text.Get()))
            return kReadError;
    }
    if (!ZRStringCopy(text.Get(), out))
        return kReadError;
    return status;
}

ReadStatus ReadForCount(Reader& reader, uint32_t count, uint32_t unit, ZRValueRef* out)
{
    const bool binary = reader.encoding == kZRTextEncodingBinary;
    const char* terminator = unit == kZRReadUnitItem ? "," : unit == kZRReadUnitLine ? "\n" : unit == kZRReadUnitWord ? " " : nullptr;
    if (terminator != nullptr) {
        ZRAutoRef<ZRStringRef> text;
        if (!ZRStringCreateWithCString(terminator, text.Out())) {
            ZRErrorReset();
            return kReadError;
        }
        const bool words = unit == kZRReadUnitWord;
        return binary ? ReadBytesUntil(reader, text.Get(), count, words, reinterpret_cast<ZRDataRef*>(out))
                      : ReadTextUntil(reader, text.Get(), count, words, reinterpret_cast<ZRStringRef*>(out));
    }
    if (binary || reader.encoding == kZRTextEncodingNative)
        return ReadBinaryUnits(reader, count, unit, out);
    return ReadTextUnits(reader, count, unit, reinterpret_cast<ZRStringRef*>(out));
}

// Until the terminator (null: "end"); EOT reads everything left.
ReadStatus ReadUntil(Reader& reader, ZRStringRef terminator, ZRValueRef* out)
{
    const bool binary = reader.encoding == kZRTextEncodingBinary;
    // A file's end is read in one step; a process's output, or a named pipe's, ends when the
    // writer does.
    if (reader.process < 0 && terminator != nullptr && ZRStringGetLength(terminator) == 1 &&
        ZRStringGetCharAtIndex(terminator, 0) == kEndOfTransmission && reader.handle->Sync()) {
        ZRAutoRef<ZRDataRef> rest;
        if (ZRIOReadRemaining(reader.handle, rest.Out()) != kZRIOStatusNormal)
            return kReadError;
        if (binary) {
            *out = rest.Take();
            return kReadEnd;
        }
        // UTF-8 goes through the decoder of the other reads, so that a malformed form reads as
        // U+FFFD here too rather than vanish.
        if (reader.encoding == kZRTextEncodingUTF8) {
            ZRAutoRef<ZRStringRef> text;
            if (!ZRStringCreateMutable(0, text.Out()) ||
                !AppendUTF8(text.Get(), ZRDataGetBytePtr(rest.Get()), ZRDataGetLength(rest.Get())) ||
                !ZRStringCopy(text.Get(), reinterpret_cast<ZRStringRef*>(out))) {
                ZRErrorReset();
                return kReadError;
            }
            return kReadEnd;
        }
        if (!ZRStringDecode(rest.Get(), ZRTextEncodingToStringEncoding(reader.encoding), false,
                            reinterpret_cast<ZRStringRef*>(out))) {
            ZRErrorReset();
            return kReadError;
        }
        return kReadEnd;
    }
    if (terminator == nullptr && (terminator = ZRSTR("end")) == nullptr) {
        ZRErrorReset();
        return kReadError;
    }
    if (binary && ZRStringGetLength(terminator) == 1 && ZRStringGetCharAtIndex(terminator, 0) == kEndOfTransmission)
        terminator = kZREmptyString;
    return binary ? ReadBytesUntil(reader, terminator, 1, false, reinterpret_cast<ZRDataRef*>(out))
                  : ReadTextUntil(reader, terminator, 1, false, reinterpret_cast<ZRStringRef*>(out));
}

// Whether the text holds a carriage return, line separator or paragraph separator, which a text
// read turns into line feeds (and a line separator into a vertical tab).
bool HasLineEndingsToFold(ZRStringRef text)
{
    if (const char* native = ZRStringGetNativeCharPtr(text))
        return std::memchr(native, '\r', ZRStringGetLength(text)) != nullptr;
    const char16_t* units = ZRStringGetCharPtr(text);
    const uint32_t length = ZRStringGetLength(text);
    for (uint32_t index = 0; index < length; index++) {
        const char16_t unit = units[index];
        if (unit == u'\r' || unit == 0x2028 || unit == 0x2029)
            return true;
    }
    return false;
}

// The result from the status, and "it" from the value.
void FinishRead(ZRExecContext& ctxt, ZRValueRef value, ReadStatus status, bool isText)
{
    switch (status) {
    case kReadError: ZRExecContextSetResultToCString(&ctxt, "error reading file"); break;
    case kReadEnd: ZRExecContextSetResultToCString(&ctxt, "eof"); break;
    case kReadTimedOut: ZRExecContextSetResultToCString(&ctxt, "timed out"); break;
    default: ZRExecContextClearResult(&ctxt); break;
    }
    if (value == nullptr) {
        ctxt.SetItToEmpty();
        return;
    }
    if (!isText) {
        ctxt.SetIt(value);
        return;
    }
    // Text readers give strings.
    if (!HasLineEndingsToFold(static_cast<ZRStringRef>(value))) {
        ctxt.SetIt(value);
        return;
    }
    ZRAutoRef<ZRStringRef> normal;
    if (!ZRStringNormalizeLineEndings(static_cast<ZRStringRef>(value), kZRLineEndingStyleLineFeed,
                                      kZRLineEndingOptionParagraphSeparators | kZRLineEndingOptionLineSeparators,
                                      normal.Out(), nullptr)) {
        ZRErrorReset();
        ctxt.SetItToEmpty();
        ZRExecContextSetResultToCString(&ctxt, "error normalizing line endings");
        return;
    }
    ctxt.SetIt(normal.Get());
}

// A script's position or offset as whole bytes; false beyond 2^62, which no file reaches, so that
// the offset arithmetic of the seeks cannot overflow.
bool WholeOffset(double value, int64_t* out)
{
    constexpr double kFarthest = 4611686018427387904.0;
    const double whole = std::trunc(value);
    if (!(std::fabs(whole) < kFarthest))
        return false;
    *out = int64_t(whole);
    return true;
}

// Where a position's count of bytes starts: reads count from 1, writes and seeks from 0.
enum class PositionBase : int64_t { kRead = 1, kWriteOrSeek = 0 };

// Places the handle at position; false when the seek fails, which it does for a read at 0.
bool Place(ZRIOHandle* handle, const ZRFilePosition* position, PositionBase base)
{
    if (position == nullptr)
        return true;
    if (position->atEnd)
        return ZRIOSeekFromEnd(handle, 0) == kZRIOStatusNormal;
    int64_t where;
    if (!WholeOffset(position->position, &where))
        return false;
    if (where < 0)
        return ZRIOSeekFromEnd(handle, where) == kZRIOStatusNormal;
    return ZRIOSeekAbsolute(handle, where - int64_t(base)) == kZRIOStatusNormal;
}

bool CanRead(uint32_t mode)
{
    return mode != kZROpenModeAppend && mode != kZROpenModeWrite;
}

bool CanWrite(uint32_t mode)
{
    return mode == kZROpenModeAppend || mode == kZROpenModeWrite || mode == kZROpenModeUpdate;
}

void OpenFile(ZRExecContext& ctxt, ZRNameRef name, uint32_t mode, uint32_t encoding, bool device)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    ZROpenFilesClose(name);
    ZRAutoRef<ZRStringRef> path;
    if (!ZRSystemResolvePath(ZRNameGetString(name), path.Out())) {
        // A relative name whose current folder has gone names no file.
        ZRErrorReset();
        ZRExecContextSetResultToCString(&ctxt, "can't open that file");
        return;
    }
    uint32_t markLength = 0;
    uint8_t mark[4];
    if (encoding == 0) {
        encoding = kZRTextEncodingNative;
        // Only a plain file is looked at first: opening a named pipe to look would let its writer
        // go on and write into a pipe that nobody reads once the look is over.
        if (!device && ZRSystemIsRegularFile(path.Get())) {
            if (ZRIOHandle* probe = ZRFileOpen(path.Get(), kZRPlatformFileOpenRead, false, false, 0)) {
                encoding = ZRIOHandleDetectEncoding(probe, &markLength);
                if (markLength != 0 && ZRIOReadBytes(mark, markLength, probe) != kZRIOStatusNormal)
                    markLength = 0;
                probe->Close();
            }
        }
    }
    uint32_t kind;
    switch (mode) {
    case kZROpenModeAppend: kind = kZRPlatformFileOpenAppend; break;
    case kZROpenModeRead: kind = kZRPlatformFileOpenRead; break;
    case kZROpenModeWrite: kind = kZRPlatformFileOpenWrite; break;
    case kZROpenModeUpdate: kind = kZRPlatformFileOpenUpdate; break;
    default: ZRExecContextSetResultToCString(&ctxt, "can't open that file"); return;
    }
    const char* problem = nullptr;
    ZRIOHandle* handle = device ? ZRSystemOpenDevice(ZRNameGetString(name), kind, &problem)
                                : ZRFileOpen(path.Get(), kind | kZRPlatformFileOpenPipesTakeWhatWaits, false, false, 0);
    if (handle == nullptr) {
        ZRExecContextSetResultToCString(&ctxt, problem != nullptr ? problem : "can't open that file");
        return;
    }
    // Writing empties the file, mark and all, yet keeps the encoding the mark chose: the mark goes
    // back first, or the text written would no longer read back as that encoding.
    if (mode == kZROpenModeWrite && markLength != 0 && ZRIOWriteBytes(mark, markLength, handle) != kZRIOStatusNormal) {
        handle->Close();
        ZRExecContextSetResultToCString(&ctxt, "can't open that file");
        return;
    }
    ZRIOHandle* readHandle = mode == kZROpenModeRead || mode == kZROpenModeUpdate ? handle : nullptr;
    ZRIOHandle* writeHandle = mode == kZROpenModeRead ? nullptr : handle;
    // A text read starts after the byte-order mark that chose its encoding.
    if (readHandle != nullptr && markLength != 0)
        ZRIOSeekAbsolute(readHandle, markLength);
    if (!ZROpenFilesAdd(name, mode, encoding, readHandle, writeHandle)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRExecContextClearResult(&ctxt);
}

void OpenProcess(ZRExecContext& ctxt, ZRNameRef name, uint32_t mode, uint32_t encoding, bool elevated)
{
    if (!ZRSecurityEnsureCanStartProcess(&ctxt))
        return;
    uint16_t index;
    if (ZROpenProcessesFind(name, &index)) {
        if (!ZRSystemProcessIsSpent(index)) {
            ZRExecContextSetResultToCString(&ctxt, "process is already open");
            return;
        }
        ZRSystemCloseProcess(index);
        ZROpenProcessesReap();
    }
    bool started = false;
    if (!ZRSystemStartProcess(name, nullptr, mode, elevated, &started)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (started && ZROpenProcessesFind(name, &index))
        ZRopenprocesses[index].encoding = encoding == 0 ? kZRTextEncodingNative : encoding;
}

// A read that could not begin: "it" is emptied as after any read, so that a loop reading until
// "it" is empty never takes an earlier read's text for new.
void NothingRead(ZRExecContext& ctxt, const char* why)
{
    ZRExecContextSetResultToCString(&ctxt, why);
    ctxt.SetItToEmpty();
}

void ReadFromFile(ZRExecContext& ctxt, ZRNameRef name, const ZRFilePosition* position, bool until, uint32_t count,
                  uint32_t unit, ZRStringRef terminator, double seconds)
{
    uint16_t index;
    if (!ZROpenFilesFind(name, &index) || !CanRead(ZRopenfiles[index].mode) || ZRopenfiles[index].readHandle == nullptr) {
        NothingRead(ctxt, "file is not open for read");
        return;
    }
    Reader reader{ctxt, ZRopenfiles[index].readHandle, ZRopenfiles[index].encoding, seconds};
    // A stream that cannot step back (a named pipe) keeps what a read leaves in the entry.
    if (!reader.handle->Sync())
        reader.carry = &ZRopenfiles[index].carry;
    if (!Place(reader.handle, position, PositionBase::kRead)) {
        NothingRead(ctxt, "error seeking in file");
        return;
    }
    ZRAutoRef<ZRValueRef> value;
    ReadStatus status = until ? ReadUntil(reader, terminator, value.Out()) : ReadForCount(reader, count, unit, value.Out());
    FinishRead(ctxt, value.Get(), status, reader.encoding != kZRTextEncodingBinary);
}

void ReadFromProcess(ZRExecContext& ctxt, ZRNameRef name, bool until, uint32_t count, uint32_t unit,
                     ZRStringRef terminator, double seconds)
{
    uint16_t index;
    if (!ZROpenProcessesFind(name, &index) || ZRopenprocesses[index].readHandle == nullptr ||
        (ZRopenprocesses[index].mode != kZRProcessOpenModeUpdate && ZRopenprocesses[index].mode != kZRProcessOpenModeRead)) {
        NothingRead(ctxt, "process is not open for read");
        return;
    }
    Reader reader{ctxt, ZRopenprocesses[index].readHandle, ZRopenprocesses[index].encoding, seconds, index, false,
                  &ZRopenprocesses[index].carry};
    ZRAutoRef<ZRValueRef> value;
    ReadStatus status;
    if (until && reader.encoding == kZRTextEncodingBinary && terminator != nullptr &&
        ZRStringGetLength(terminator) == 1 && ZRStringGetCharAtIndex(terminator, 0) == kEndOfTransmission)
        status = ReadBytesUntil(reader, kZREmptyString, 1, false, reinterpret_cast<ZRDataRef*>(value.Out()));
    else
        status = until ? ReadUntil(reader, terminator, value.Out()) : ReadForCount(reader, count, unit, value.Out());
    if (index < ZRnopenprocesses && ZRopenprocesses[index].readHandle == reader.handle && status != kReadTimedOut)
        ZRopenprocesses[index].endDue = status == kReadDone;
    FinishRead(ctxt, value.Get(), status, reader.encoding != kZRTextEncodingBinary);
}

void ReadFromStdin(ZRExecContext& ctxt, bool until, uint32_t count, uint32_t unit, ZRStringRef terminator,
                   double seconds)
{
    // With a user interface, a console on standard input is not where the script's input comes from.
    if (ZRstdin == nullptr || (!ZRnoui && ZRSystemIsInteractiveConsole())) {
        ZRExecContextSetResultToCString(&ctxt, "eof");
        ctxt.SetItToEmpty();
        return;
    }
    static ZRStreamCarry s_carry;
    Reader reader{ctxt, ZRstdin, kZRTextEncodingNative, seconds, -1, false, &s_carry};
    ZRAutoRef<ZRValueRef> value;
    ReadStatus status;
    if (!until) {
        status = ReadForCount(reader, count, unit, value.Out());
    } else if (terminator == nullptr && (terminator = ZRSTR("end")) == nullptr) {
        ZRErrorReset();
        status = kReadError;
    } else {
        status = ReadTextUntil(reader, terminator, 1, false, reinterpret_cast<ZRStringRef*>(value.Out()));
    }
    FinishRead(ctxt, value.Get(), status, true);
}

// The text with CR LF line endings, in the encoding, onto the handle.
ZRIOStatus WriteEncoded(ZRExecContext& ctxt, ZRIOHandle* handle, ZRStringRef data, uint32_t unit, uint32_t encoding)
{
    if (encoding == kZRTextEncodingBinary)
        return ZRFilesWriteUnits(ctxt, handle, data, unit, kZRTextEncodingBinary);
    ZRAutoRef<ZRStringRef> converted;
    if (!ZRStringNormalizeLineEndings(data, kZRLineEndingStyleCarriageReturnLineFeed, 0, converted.Out(), nullptr)) {
        ZRErrorReset();
        return kZRIOStatusError;
    }
    return ZRFilesWriteUnits(ctxt, handle, converted.Get(), unit, encoding);
}

ZROpenFileInfo* FindForSeek(ZRExecContext& ctxt, ZRNameRef name, ZRIOHandle** outHandle)
{
    uint16_t index;
    if (!ZROpenFilesFind(name, &index) ||
        (ZRopenfiles[index].readHandle == nullptr && ZRopenfiles[index].writeHandle == nullptr)) {
        ctxt.ThrowError(kErrorSeekNotOpen, name);
        return nullptr;
    }
    *outHandle = ZRopenfiles[index].readHandle != nullptr ? ZRopenfiles[index].readHandle : ZRopenfiles[index].writeHandle;
    return &ZRopenfiles[index];
}

}  // namespace

void ZRFilesExecOpenFile(ZRExecContext& ctxt, ZRNameRef name, uint32_t mode, uint32_t encoding)
{
    OpenFile(ctxt, name, mode, encoding, false);
}

void ZRFilesExecOpenDriver(ZRExecContext& ctxt, ZRNameRef name, uint32_t mode, uint32_t encoding)
{
    OpenFile(ctxt, name, mode, encoding, true);
}

void ZRFilesExecOpenProcess(ZRExecContext& ctxt, ZRNameRef name, uint32_t mode, uint32_t encoding)
{
    OpenProcess(ctxt, name, mode, encoding, false);
}

void ZRFilesExecOpenElevatedProcess(ZRExecContext& ctxt, ZRNameRef name, uint32_t mode, uint32_t encoding)
{
    OpenProcess(ctxt, name, mode, encoding, true);
}

void ZRFilesExecCloseFile(ZRExecContext& ctxt, ZRNameRef name)
{
    if (ZROpenFilesClose(name))
        ZRExecContextClearResult(&ctxt);
    else
        ZRExecContextSetResultToCString(&ctxt, "file is not open");
}

void ZRFilesExecCloseDriver(ZRExecContext& ctxt, ZRNameRef name)
{
    ZRFilesExecCloseFile(ctxt, name);
}

void ZRFilesExecCloseProcess(ZRExecContext& ctxt, ZRNameRef name)
{
    uint16_t index;
    if (!ZROpenProcessesFind(name, &index)) {
        ZRExecContextSetResultToCString(&ctxt, "process is not open");
        return;
    }
    ZRSystemCloseProcess(index);
    ZROpenProcessesReap();
    ZRExecContextClearResult(&ctxt);
}

void ZRFilesExecReadFromFileFor(ZRExecContext& ctxt, ZRNameRef name, const ZRFilePosition* position,
                                uint32_t count, uint32_t unit, double seconds)
{
    ReadFromFile(ctxt, name, position, false, count, unit, nullptr, seconds);
}

void ZRFilesExecReadFromFileUntil(ZRExecContext& ctxt, ZRNameRef name, const ZRFilePosition* position,
                                  ZRStringRef terminator, double seconds)
{
    ReadFromFile(ctxt, name, position, true, 1, kZRReadUnitChar, terminator, seconds);
}

void ZRFilesExecReadFromProcessFor(ZRExecContext& ctxt, ZRNameRef name, uint32_t count, uint32_t unit, double seconds)
{
    ReadFromProcess(ctxt, name, false, count, unit, nullptr, seconds);
}

void ZRFilesExecReadFromProcessUntil(ZRExecContext& ctxt, ZRNameRef name, ZRStringRef terminator, double seconds)
{
    ReadFromProcess(ctxt, name, true, 1, kZRReadUnitChar, terminator, seconds);
}

void ZRFilesExecReadFromStdinFor(ZRExecContext& ctxt, uint32_t count, uint32_t unit, double seconds)
{
    ReadFromStdin(ctxt, false, count, unit, nullptr, seconds);
}

void ZRFilesExecReadFromStdinUntil(ZRExecContext& ctxt, ZRStringRef terminator, double seconds)
{
    ReadFromStdin(ctxt, true, 1, kZRReadUnitChar, terminator, seconds);
}

void ZRFilesExecWriteToFile(ZRExecContext& ctxt, ZRNameRef name, ZRStringRef data, uint32_t unit,
                            const ZRFilePosition* position)
{
    uint16_t index;
    if (!ZROpenFilesFind(name, &index) || !CanWrite(ZRopenfiles[index].mode) || ZRopenfiles[index].writeHandle == nullptr) {
        ZRExecContextSetResultToCString(&ctxt, "file is not open for write");
        return;
    }
    ZROpenFileInfo& entry = ZRopenfiles[index];
    if (position != nullptr && !Place(entry.writeHandle, position, PositionBase::kWriteOrSeek)) {
        ZRExecContextSetResultToCString(&ctxt, "error seeking in file");
        return;
    }
    if (WriteEncoded(ctxt, entry.writeHandle, data, unit, entry.encoding) != kZRIOStatusNormal) {
        if (!ctxt.HasError())
            ZRExecContextSetResultToCString(&ctxt, "error writing file");
        return;
    }
    ZRExecContextClearResult(&ctxt);
}

void ZRFilesExecWriteToProcess(ZRExecContext& ctxt, ZRNameRef name, ZRStringRef data, uint32_t unit)
{
    uint16_t index;
    if (!ZROpenProcessesFind(name, &index) || ZRopenprocesses[index].writeHandle == nullptr ||
        !CanWrite(ZRopenprocesses[index].mode)) {
        ZRExecContextSetResultToCString(&ctxt, "process is not open for write");
        return;
    }
    ZRProcessInfo& entry = ZRopenprocesses[index];
    ZRAutoRef<ZRStringRef> before;
    bool closesInput = false;
    if (entry.encoding != kZRTextEncodingBinary) {
        uint32_t end = 0;
        const uint32_t length = ZRStringGetLength(data);
        while (end < length && ZRStringGetCharAtIndex(data, end) != kEndOfTransmission)
            end++;
        closesInput = end < length;
        if (!ZRStringCopySubstring(data, ZRRange{0, end}, before.Out())) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        data = before.Get();
    }
    if (WriteEncoded(ctxt, entry.writeHandle, data, unit, entry.encoding) != kZRIOStatusNormal) {
        if (!ctxt.HasError())
            ZRExecContextSetResultToCString(&ctxt, "error writing to process");
        return;
    }
    if (closesInput) {
        ZRIOHandleRelease(&entry.writeHandle);
        entry.mode = entry.mode == kZRProcessOpenModeUpdate ? kZRProcessOpenModeRead : kZRProcessOpenModeNeither;
    }
    ZRExecContextClearResult(&ctxt);
}

void ZRFilesExecSeekTo(ZRExecContext& ctxt, ZRNameRef name, double position)
{
    ZRIOHandle* handle;
    if (FindForSeek(ctxt, name, &handle) == nullptr)
        return;
    ZRFilePosition where{false, position};
    if (!Place(handle, &where, PositionBase::kWriteOrSeek))
        ctxt.ThrowError(kErrorSeek, name);
    else
        ZRExecContextClearResult(&ctxt);
}

void ZRFilesExecSeekRelative(ZRExecContext& ctxt, ZRNameRef name, double offset)
{
    ZRIOHandle* handle;
    if (FindForSeek(ctxt, name, &handle) == nullptr)
        return;
    int64_t whole;
    if (!WholeOffset(offset, &whole) || ZRIOSeekRelative(handle, whole) != kZRIOStatusNormal)
        ctxt.ThrowError(kErrorSeek, name);
    else
        ZRExecContextClearResult(&ctxt);
}

void ZRFilesExecSeekToEnd(ZRExecContext& ctxt, ZRNameRef name)
{
    ZRIOHandle* handle;
    if (FindForSeek(ctxt, name, &handle) == nullptr)
        return;
    if (ZRIOSeekFromEnd(handle, 0) != kZRIOStatusNormal)
        ctxt.ThrowError(kErrorSeek, name);
    else
        ZRExecContextClearResult(&ctxt);
}
