// SHA-224 and SHA-256 (FIPS 180-4): 64-byte blocks, a 64-bit byte count, the digest as the first
// seven or eight chaining words, big-endian.
#include "digest_blocks.h"
#include "storage/digest.h"

namespace {

// Computes SHA-224 and SHA-256 over one shared state and block function. The two differ only in
// their starting words and digest length, which Init stores. Update counts bytes and passes full
// 64-byte blocks to Block, and Final pads through Update and writes as many chaining words as the
// digest length asks for. The table below supplies one constant for each of the 64 rounds.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

uint32_t Rotate(uint32_t x, int n)
{
    // Rotates right, where the SHA-1 code rotates left. n must lie between 1 and 31, since
    // shifting a 32-bit value by 32 is undefined.
    return (x >> n) | (x << (32 - n));
}

void Block(uint32_t chain[8], const uint8_t* bytes)
{
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = ZRDigestLoadBE32(bytes + 4 * i);
    // Each new word draws on words 2, 7, 15 and 16 places back, so the schedule has to be filled
    // in rising order.
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    uint32_t e = chain[4], f = chain[5], g = chain[6], h = chain[7];
    for (int i = 0; i < 64; ++i) {
        // The term g ^ (e & (f ^ g)) takes f where e has a 1 bit and g elsewhere.
        uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + (g ^ (e & (f ^ g))) + kRound[i] + w[i];
        // The last term is the bitwise majority of a, b and c.
        uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) | (c & (a | b)));
        // The words shift from h upward so that each is copied before it is overwritten; e needs
        // the old d.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
    chain[4] += e;
    chain[5] += f;
    chain[6] += g;
    chain[7] += h;
}

void Init(ZRSHA256State* state, const uint32_t (&initial)[8], uint32_t digestLength)
{
    for (int i = 0; i < 8; ++i)
        state->chain[i] = initial[i];
    state->count = 0;
    state->digestLength = digestLength;
}

}  // namespace

void ZRSHA224Init(ZRSHA256State* state)
{
    static constexpr uint32_t kInitial[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                             0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
    Init(state, kInitial, 28);
}

void ZRSHA256Init(ZRSHA256State* state)
{
    static constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    Init(state, kInitial, 32);
}

void ZRSHA256Update(ZRSHA256State* state, const void* bytes, uint64_t length)
{
    // Taken before the count moves, as it must give the bytes already buffered.
    uint64_t held = state->count & 63;
    state->count += length;
    ZRDigestFeed(64, reinterpret_cast<uint8_t*>(state->buffer), held, static_cast<const uint8_t*>(bytes), length,
                     [state](const uint8_t* block) { Block(state->chain, block); });
}

void ZRSHA256Final(ZRSHA256State* state, uint8_t* out)
{
    uint8_t length[8];
    // Turns bytes into bits, and must come before the padding calls raise the count.
    ZRDigestStoreBE64(length, state->count << 3);
    uint64_t held = state->count & 63;
    static constexpr uint8_t kPadding[64] = {0x80};
    // The 0x80 byte and zeros reach 56 mod 64, leaving 8 bytes for the length: 60 held bytes need
    // 60 more.
    ZRSHA256Update(state, kPadding, held < 56 ? 56 - held : 120 - held);
    ZRSHA256Update(state, length, 8);
    // With no output buffer the state is still finished and the digest stays in the chaining
    // words.
    if (out == nullptr)
        return;
    // A length of 28 stores seven words, 32 stores eight.
    for (uint32_t i = 0; i < state->digestLength / 4; ++i)
        ZRDigestStoreBE32(out + 4 * i, state->chain[i]);
}
