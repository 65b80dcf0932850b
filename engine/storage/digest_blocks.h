// The block gathering every block digest shares: bytes fill the state's buffer until a block is
// full, whole blocks go to the block function straight from the caller's bytes, and the rest waits
// in the buffer. Big-endian word helpers for the SHA family.
#pragma once
#include <cstdint>
#include <cstring>

// held bytes already wait in buffer (fewer than blockSize); block(const uint8_t*) takes one block.
// Afterwards (held + length) % blockSize bytes wait in the buffer.
template <typename BlockFunction>
void ZRDigestFeed(uint64_t blockSize, uint8_t* buffer, uint64_t held, const uint8_t* bytes, uint64_t length,
                  BlockFunction block)
{
    if (held != 0) {
        uint64_t room = blockSize - held;
        if (length < room) {
            std::memcpy(buffer + held, bytes, length);
            return;
        }
        std::memcpy(buffer + held, bytes, room);
        block(buffer);
        bytes += room;
        length -= room;
    }
    for (; length >= blockSize; bytes += blockSize, length -= blockSize)
        block(bytes);
    if (length != 0)
        std::memcpy(buffer, bytes, length);
}

inline uint32_t ZRDigestLoadBE32(const uint8_t* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return __builtin_bswap32(word);
}

inline uint64_t ZRDigestLoadBE64(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return __builtin_bswap64(word);
}

inline void ZRDigestStoreBE32(uint8_t* out, uint32_t word)
{
    word = __builtin_bswap32(word);
    std::memcpy(out, &word, 4);
}

inline void ZRDigestStoreBE64(uint8_t* out, uint64_t word)
{
    word = __builtin_bswap64(word);
    std::memcpy(out, &word, 8);
}
