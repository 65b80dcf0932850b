// SHA3-224/256/384/512 (FIPS 202): bytes gather in the state's buffer up to the rate, each full
// block is XORed into the first rate / 8 lanes (little-endian) and Keccak-f[1600] runs its 24
// rounds. Final pads once (0x06 ... 0x80) and marks the state finished; later updates are ignored.
#include <cstring>

#include "digest_blocks.h"
#include "storage/digest.h"

namespace {

constexpr uint32_t kFinished = 0x80000000;

constexpr uint64_t kRoundConstants[24] = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808a, 0x8000000080008000, 0x000000000000808b,
    0x0000000080000001, 0x8000000080008081, 0x8000000000008009, 0x000000000000008a, 0x0000000000000088,
    0x0000000080008009, 0x000000008000000a, 0x000000008000808b, 0x800000000000008b, 0x8000000000008089,
    0x8000000000008003, 0x8000000000008002, 0x8000000000000080, 0x000000000000800a, 0x800000008000000a,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008,
};

// Rotation offsets and the lane each step of rho-pi moves to, in the order of the walk from lane 1.
constexpr int kRotations[24] = {1, 3, 6, 10, 15, 21, 28, 36, 45, 55, 2, 14, 27, 41, 56, 8, 25, 43, 62, 18, 39, 61, 20, 44};
constexpr int kLanes[24] = {10, 7, 11, 17, 18, 3, 5, 16, 8, 21, 24, 4, 15, 23, 19, 13, 12, 2, 20, 14, 22, 9, 6, 1};

uint64_t Rotate(uint64_t x, int n)
{
    return (x << n) | (x >> (64 - n));
}

void Absorb(ZRSHA3State* state, const uint8_t* block)
{
    for (uint32_t i = 0; i < state->rate / 8; ++i) {
        uint64_t lane;
        std::memcpy(&lane, block + 8 * i, 8);  // little-endian host: the lane as FIPS 202 reads it
        state->lanes[i] ^= lane;
    }
    ZRKeccakPermute(state);
}

void Init(ZRSHA3State* state, uint32_t rate)
{
    std::memset(state, 0, sizeof *state);
    state->rate = rate;
}

}  // namespace

void ZRKeccakPermute(ZRSHA3State* state)
{
    uint64_t* a = state->lanes;
    for (uint64_t constant : kRoundConstants) {
        uint64_t c[5];
        for (int x = 0; x < 5; ++x)
            c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        for (int x = 0; x < 5; ++x) {
            uint64_t d = c[(x + 4) % 5] ^ Rotate(c[(x + 1) % 5], 1);
            for (int y = 0; y < 25; y += 5)
                a[y + x] ^= d;
        }
        uint64_t carried = a[1];
        for (int i = 0; i < 24; ++i) {
            uint64_t next = a[kLanes[i]];
            a[kLanes[i]] = Rotate(carried, kRotations[i]);
            carried = next;
        }
        for (int y = 0; y < 25; y += 5) {
            uint64_t row[5];
            for (int x = 0; x < 5; ++x)
                row[x] = a[y + x];
            for (int x = 0; x < 5; ++x)
                a[y + x] = row[x] ^ (~row[(x + 1) % 5] & row[(x + 2) % 5]);
        }
        a[0] ^= constant;
    }
}

void ZRSHA3Init224(ZRSHA3State* state)
{
    Init(state, 144);
}

void ZRSHA3Init256(ZRSHA3State* state)
{
    Init(state, 136);
}

void ZRSHA3Init384(ZRSHA3State* state)
{
    Init(state, 104);
}

void ZRSHA3Init512(ZRSHA3State* state)
{
    Init(state, 72);
}

void ZRSHA3Update(ZRSHA3State* state, const void* bytes, uint64_t length)
{
    if (state->position & kFinished)
        return;
    uint32_t held = state->position;
    ZRDigestFeed(state->rate, state->buffer, held, static_cast<const uint8_t*>(bytes), length,
                 [state](const uint8_t* block) { Absorb(state, block); });
    state->position = uint32_t((held + length) % state->rate);
}

void ZRSHA3Final(ZRSHA3State* state, uint8_t* out)
{
    if (!(state->position & kFinished)) {
        uint32_t held = state->position;
        std::memset(state->buffer + held, 0, state->rate - held);
        state->buffer[held] |= 0x06;
        state->buffer[state->rate - 1] |= 0x80;
        Absorb(state, state->buffer);
        state->position = kFinished;
    }
    if (out != nullptr)
        std::memcpy(out, state->lanes, 100 - state->rate / 2);
}
