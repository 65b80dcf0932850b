// The capsule reader. Stored bytes flow from the input queue into a 4 KiB window, pass the word
// transform there and feed the inflater; inflated bytes land in the section buffer (headers, and
// whole sections while input is still to come) or straight in a streamed section's reader. Every
// inflated byte also feeds the running MD5, so a section's digest costs one copy of the state.
// Counts and sizes are 64-bit wherever header, length and padding are added.
#include "storage/capsule.h"

#include <zlib.h>

#include <cstring>

#include "foundation/memory.h"
#include "storage/digest.h"
#include "storage/io_handle.h"

namespace {

constexpr uint32_t kWindowCapacity = 4096;
constexpr uint32_t kScrambleWord = 0x5A17C3E9;

struct InputBlock {
    InputBlock* next;
    uint64_t remaining;
    const uint8_t* bytes;  // or null for a file
    ZRIOHandle* file;
    bool borrowed;
    uint64_t offset;
};

uint64_t RoundUpToWord(uint64_t n)
{
    return (n + 3) & ~uint64_t(3);
}

}  // namespace

struct ZRCapsule {
    InputBlock* first;
    InputBlock* last;
    bool complete;
    uint64_t queued;
    bool deferred;
    bool streamEnded;    // no more inflated bytes will come: the stream's end, or the input's
    bool inflateEnded;   // the deflate stream itself reached its end
    uint8_t* window;
    uint32_t windowHeld;
    uint8_t* section;
    uint64_t sectionHeld;
    uint64_t sectionCapacity;
    z_stream inflater;
    bool inflaterReady;
    ZRMD5State md5;
    uint8_t digest[16];
    bool stepBackPending;
    uint8_t lastByte;
    uint64_t sectionLength;
    uint64_t sectionPosition;
    ZRCapsuleCallback callback;
    void* context;
};

namespace {

void FreeBlock(InputBlock* block)
{
    if (!block->borrowed && block->file != nullptr)
        block->file->Close();
    ZRMemoryDelete(block);
}

bool Queue(ZRCapsule* capsule, const uint8_t* bytes, ZRIOHandle* file, uint64_t offset, uint64_t length,
           bool borrowed)
{
    InputBlock* block;
    if (!ZRMemoryNew(&block))
        return false;
    *block = {nullptr, length, bytes, file, borrowed, offset};
    if (capsule->last != nullptr)
        capsule->last->next = block;
    else
        capsule->first = block;
    capsule->last = block;
    capsule->queued += length;
    return true;
}

// Copies up to n stored bytes (whole words when the queue holds fewer) into destination.
bool TakeInput(ZRCapsule* capsule, uint8_t* destination, uint32_t n, uint32_t* outTaken)
{
    *outTaken = 0;
    if (n == 0 || capsule->first == nullptr)
        return true;
    if (capsule->queued < n)
        n = uint32_t(capsule->queued & ~uint64_t(3));
    uint32_t taken = 0;
    while (taken < n) {
        InputBlock* block = capsule->first;
        uint32_t step = uint32_t(block->remaining < n - taken ? block->remaining : n - taken);
        if (block->bytes != nullptr) {
            std::memcpy(destination + taken, block->bytes + block->offset, step);
        } else if (block->offset > uint64_t(INT64_MAX) ||
                   ZRIOSeekAbsolute(block->file, int64_t(block->offset)) != kZRIOStatusNormal ||
                   ZRIORead(destination + taken, step, block->file) != kZRIOStatusNormal) {
            return false;
        }
        taken += step;
        block->offset += step;
        block->remaining -= step;
        capsule->queued -= step;
        if (block->remaining == 0) {
            capsule->first = block->next;
            if (capsule->first == nullptr)
                capsule->last = nullptr;
            FreeBlock(block);
        }
    }
    *outTaken = taken;
    return true;
}

// Moves the unconsumed input to the front of the window (whole words only, so the word transform
// stays aligned) and takes more stored words behind it.
bool Refill(ZRCapsule* capsule)
{
    z_stream& z = capsule->inflater;
    if (z.avail_in < 16) {
        uint32_t consumed = (capsule->windowHeld - z.avail_in) & ~uint32_t(3);
        std::memmove(capsule->window, capsule->window + consumed, capsule->windowHeld - consumed);
        capsule->windowHeld -= consumed;
    }
    uint32_t asked = kWindowCapacity - capsule->windowHeld;
    uint32_t taken;
    uint8_t* fresh = capsule->window + capsule->windowHeld;
    if (!TakeInput(capsule, fresh, asked, &taken))
        return false;
    if (capsule->complete && taken < asked)
        capsule->streamEnded = true;
    ZRCapsuleUnscrambleWords(fresh, taken / 4);
    capsule->windowHeld += taken;
    z.next_in = capsule->window + capsule->windowHeld - z.avail_in - taken;
    z.avail_in += taken;
    return true;
}

// Inflates up to n bytes into destination; *outProduced says how many came.
bool Inflate(ZRCapsule* capsule, uint8_t* destination, uint64_t n, uint64_t* outProduced)
{
    *outProduced = 0;
    if (n == 0)
        return true;
    z_stream& z = capsule->inflater;
    z.next_out = destination;
    z.avail_out = uInt(n < UINT32_MAX ? n : UINT32_MAX);
    uInt asked = z.avail_out;
    for (;;) {
        int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_DATA_ERROR || result == Z_STREAM_ERROR || result == Z_MEM_ERROR || result == Z_NEED_DICT)
            return false;
        if (result == Z_STREAM_END)
            capsule->streamEnded = capsule->inflateEnded = true;
        if (z.avail_out == 0 || capsule->streamEnded || capsule->queued < 4)
            break;
        if (!Refill(capsule))
            return false;
    }
    uint64_t produced = asked - z.avail_out;
    for (uint64_t done = 0; done < produced;) {
        uint64_t piece = produced - done < 0x40000000 ? produced - done : 0x40000000;
        ZRMD5Update(&capsule->md5, destination + done, int32_t(piece));
        done += piece;
    }
    *outProduced = produced;
    return true;
}

// Makes n inflated bytes available in the section buffer, as far as the stream has them now.
bool EnsureBuffered(ZRCapsule* capsule, uint64_t n)
{
    if (capsule->sectionHeld >= n)
        return true;
    if (n > capsule->sectionCapacity) {
        uint64_t capacity = (n + 4095) & ~uint64_t(4095);
        void* grown;
        if (!ZRMemoryReallocate(capsule->section, capacity, &grown))
            return false;
        capsule->section = static_cast<uint8_t*>(grown);
        capsule->sectionCapacity = capacity;
    }
    uint64_t produced;
    if (!Inflate(capsule, capsule->section + capsule->sectionHeld, n - capsule->sectionHeld, &produced))
        return false;
    capsule->sectionHeld += produced;
    return true;
}

// The streamed section's reader: its read, tell, absolute seek and relative seek.
uint32_t StreamRead(void* context, void* buffer, uint64_t count, uint64_t* outRead)
{
    auto* capsule = static_cast<ZRCapsule*>(context);
    *outRead = 0;
    if (count == 0)
        return kZRIOStatusNormal;
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint64_t delivered = 0;
    if (capsule->stepBackPending) {
        bytes[delivered++] = capsule->lastByte;
        capsule->stepBackPending = false;
    }
    uint64_t left = capsule->sectionLength - capsule->sectionPosition - delivered;
    uint64_t want = count - delivered < left ? count - delivered : left;
    uint64_t produced;
    if (!Inflate(capsule, bytes + delivered, want, &produced))
        return kZRIOStatusError;
    delivered += produced;
    capsule->sectionPosition += delivered;
    if (delivered != 0)
        capsule->lastByte = bytes[delivered - 1];
    *outRead = delivered;
    // Nothing more will come (the section's end, or the stream's): say so, so readers stop.
    return delivered == 0 ? kZRIOStatusEOF : kZRIOStatusNormal;
}

uint64_t StreamTell(void* context)
{
    return static_cast<ZRCapsule*>(context)->sectionPosition;
}

uint32_t StreamSeek(void* context, uint64_t offset)
{
    auto* capsule = static_cast<ZRCapsule*>(context);
    if (offset < capsule->sectionPosition || offset > capsule->sectionLength)
        return kZRIOStatusError;
    uint64_t skip = offset - capsule->sectionPosition;
    if (skip == 0)
        return kZRIOStatusNormal;
    if (capsule->stepBackPending) {
        capsule->stepBackPending = false;
        skip -= 1;
    }
    uint8_t scratch[4096];
    while (skip != 0) {
        uint64_t step = skip < sizeof scratch ? skip : sizeof scratch;
        uint64_t produced;
        if (!Inflate(capsule, scratch, step, &produced) || produced != step)
            return kZRIOStatusError;
        capsule->lastByte = scratch[step - 1];
        skip -= step;
    }
    capsule->sectionPosition = offset;
    return kZRIOStatusNormal;
}

// One byte back steps over the byte just read; a forward step skips like an absolute seek.
uint32_t StreamSeekRelative(void* context, int64_t delta)
{
    auto* capsule = static_cast<ZRCapsule*>(context);
    if (delta >= 0)
        return StreamSeek(context, capsule->sectionPosition + uint64_t(delta));
    if (delta != -1 || capsule->stepBackPending || capsule->sectionPosition == 0)
        return kZRIOStatusError;
    capsule->stepBackPending = true;
    capsule->sectionPosition -= 1;
    return kZRIOStatusNormal;
}

const ZRCustomIOCallbacks kStreamCallbacks = {StreamRead, StreamTell, StreamSeek, StreamSeekRelative};

// Delivers one section whose header is in the section buffer. False ends processing.
bool Deliver(ZRCapsule* capsule, uint32_t headerSize, uint32_t kind, uint32_t length, bool held)
{
    ZRIOHandle* handle;
    if (held) {
        handle = ZRIOHandleCreateMemoryReader(capsule->section + headerSize, length);
    } else {
        capsule->sectionHeld = 0;
        capsule->stepBackPending = false;
        capsule->sectionLength = length;
        capsule->sectionPosition = 0;
        handle = ZRIOHandleCreateCustom(&kStreamCallbacks, capsule);
    }
    if (handle == nullptr)
        return false;
    bool result = capsule->callback(capsule->context, capsule->digest, kind, length, handle);
    if (result) {
        if (!held) {
            // What the callback left unread is skipped, and the padding after it.
            capsule->sectionLength = RoundUpToWord(length);
            result = ZRIOSeekAbsolute(handle, int64_t(capsule->sectionLength)) == kZRIOStatusNormal;
        }
        ZRMD5PeekDigest(&capsule->md5, capsule->digest);
        capsule->sectionHeld = 0;
    }
    handle->Close();
    return result;
}

}  // namespace

bool ZRCapsuleOpen(ZRCapsuleCallback callback, void* context, ZRCapsule** out)
{
    ZRCapsule* capsule;
    if (!ZRMemoryNew(&capsule))
        return false;
    capsule->callback = callback;
    capsule->context = context;
    capsule->sectionCapacity = 4096;
    ZRMD5Init(&capsule->md5);
    if (!ZRMemoryAllocate(kWindowCapacity, reinterpret_cast<void**>(&capsule->window)) ||
        !ZRMemoryAllocate(4096, reinterpret_cast<void**>(&capsule->section))) {
        ZRCapsuleClose(capsule);
        return false;
    }
    capsule->inflaterReady = inflateInit2(&capsule->inflater, -15) == Z_OK;
    if (!capsule->inflaterReady) {
        ZRCapsuleClose(capsule);
        return false;
    }
    *out = capsule;
    return true;
}

void ZRCapsuleClose(ZRCapsule* capsule)
{
    if (capsule == nullptr)
        return;
    while (InputBlock* block = capsule->first) {
        capsule->first = block->next;
        FreeBlock(block);
    }
    if (capsule->inflaterReady)
        inflateEnd(&capsule->inflater);
    ZRMemoryDeallocate(capsule->window);
    ZRMemoryDeallocate(capsule->section);
    ZRMemoryDelete(capsule);
}

bool ZRCapsuleFillWithBuffer(ZRCapsule* capsule, const void* bytes, uint32_t length, bool isLast)
{
    if (length != 0 && !Queue(capsule, static_cast<const uint8_t*>(bytes), nullptr, 0, length, true))
        return false;
    capsule->complete = isLast;
    return true;
}

bool ZRCapsuleFillWithFile(ZRCapsule* capsule, ZRStringRef path, uint64_t offset, bool isLast)
{
    ZRIOHandle* file = ZRFileOpen(path, 0, false, false, 0);
    if (file == nullptr)
        return false;
    uint64_t size = file->GetFileSize();
    if (offset >= size) {
        file->Close();
        if (offset > size)
            return false;
        if (isLast)
            capsule->complete = true;
        return true;
    }
    if (!Queue(capsule, nullptr, file, offset, size - offset, false)) {
        file->Close();
        return false;
    }
    capsule->complete = isLast;
    return true;
}

bool ZRCapsuleProcess(ZRCapsule* capsule)
{
    if (!capsule->complete && capsule->deferred)
        return true;
    bool result = true;
    while (result) {
        if (!EnsureBuffered(capsule, 4)) {
            result = false;
            break;
        }
        if (capsule->sectionHeld < 4)
            break;
        const uint8_t* header = capsule->section;
        bool extended = (header[0] & 0x80) != 0;
        uint32_t kind = header[0] & 0x7Fu;
        uint32_t length = uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
        uint32_t headerSize = 4;
        if (extended) {
            if (!EnsureBuffered(capsule, 8)) {
                result = false;
                break;
            }
            if (capsule->sectionHeld < 8)
                break;
            header = capsule->section;
            kind |= (uint32_t(header[4]) << 16 | uint32_t(header[5]) << 8 | header[6]) << 7;
            length |= uint32_t(header[7]) << 24;
            headerSize = 8;
        }
        // A section is held whole while input is to come, and also when its first bytes were
        // buffered before the last input arrived (streaming it would lose them).
        bool held = !capsule->complete || capsule->sectionHeld > headerSize;
        if (held) {
            if (!capsule->complete && length > kZRCapsuleHeldSectionLimit) {
                capsule->deferred = true;
                break;
            }
            uint64_t whole = RoundUpToWord(uint64_t(headerSize) + length);
            if (!EnsureBuffered(capsule, whole)) {
                result = false;
                break;
            }
            if (capsule->sectionHeld < whole)
                break;
        }
        result = Deliver(capsule, headerSize, kind, length, held);
    }
    // After the stream only the padding of its last word may follow, never another word.
    if (capsule->complete && (capsule->sectionHeld != 0 || capsule->first != nullptr || !capsule->inflateEnded ||
                              capsule->inflater.avail_in > 3))
        return false;
    return result;
}

void ZRCapsuleUnscrambleWords(uint8_t* bytes, size_t wordCount)
{
    for (size_t i = 0; i < wordCount; ++i) {
        uint32_t word;
        std::memcpy(&word, bytes + 4 * i, 4);
        word ^= kScrambleWord;
        std::memcpy(bytes + 4 * i, &word, 4);
    }
}

uint32_t ZRCapsuleEncodeSectionHeader(uint32_t kind, uint32_t length, uint8_t out[8])
{
    bool extended = kind > 0x7F || length > 0xFFFFFF;
    out[0] = uint8_t((extended ? 0x80 : 0) | (kind & 0x7F));
    out[1] = uint8_t(length >> 16);
    out[2] = uint8_t(length >> 8);
    out[3] = uint8_t(length);
    if (!extended)
        return 4;
    out[4] = uint8_t(kind >> 23);
    out[5] = uint8_t(kind >> 15);
    out[6] = uint8_t(kind >> 7);
    out[7] = uint8_t(length >> 24);
    return 8;
}
