// SHA-1 (FIPS 180-4): 64-byte blocks, big-endian words, the 80-word schedule kept as a rolling
// window of 16.
#include "digest_blocks.h"
#include "storage/digest.h"

namespace {

// Computes a SHA-1 digest piece by piece. Init sets the chaining words and clears the bit count,
// Update hands bytes on in 64-byte blocks that Block mixes into the chain, and Final sends padding
// and length through Update before storing the five words. The count is two 32-bit halves, low
// half first, and also tells how many bytes are waiting in the buffer.
uint32_t Rotate(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void Block(uint32_t chain[5], const uint8_t* bytes)
{
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = ZRDigestLoadBE32(bytes + 4 * i);
    uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3], e = chain[4];
    for (int i = 0; i < 80; ++i) {
        // Word i needs words i-3, i-8, i-14 and i-16. For i = 16 these sit in slots 13, 8, 2 and
        // 0, and slot 0 is then overwritten.
        if (i >= 16)
            w[i & 15] = Rotate(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
        uint32_t f, k;
        if (i < 20) {
            // Takes c where b has a 1 bit and d elsewhere.
            f = d ^ (b & (c ^ d));
            k = 0x5a827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (i < 60) {
            f = (b & c) | (d & (b | c));
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        uint32_t t = Rotate(a, 5) + f + e + k + w[i & 15];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = t;
    }
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
    chain[4] += e;
}

}  // namespace

void ZRSHA1Init(ZRSHA1State* state)
{
    static constexpr uint32_t kInitial[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    for (int i = 0; i < 5; ++i)
        state->chain[i] = kInitial[i];
    state->count[0] = state->count[1] = 0;
}

void ZRSHA1Transform(ZRSHA1State* state, const uint8_t block[64])
{
    Block(state->chain, block);
}

void ZRSHA1Update(ZRSHA1State* state, const void* bytes, uint32_t length)
{
    uint32_t held = (state->count[0] >> 3) & 63;
    uint32_t bits = length << 3;
    state->count[0] += bits;
    // A wrapped sum is smaller than what was added, so this is the carry.
    if (state->count[0] < bits)
        state->count[1] += 1;
    // These are the top three bits that the shift by 3 pushed out.
    state->count[1] += length >> 29;
    ZRDigestFeed(64, state->buffer, held, static_cast<const uint8_t*>(bytes), length,
                     [state](const uint8_t* block) { Block(state->chain, block); });
}

void ZRSHA1Final(ZRSHA1State* state, uint8_t out[20])
{
    uint8_t length[8];
    // The length is saved before padding, because Update counts the padding too.
    ZRDigestStoreBE32(length, state->count[1]);
    ZRDigestStoreBE32(length + 4, state->count[0]);
    uint32_t held = (state->count[0] >> 3) & 63;
    static constexpr uint8_t kPadding[64] = {0x80};
    // Pads to 56 mod 64: 55 held bytes need 1, 56 need 64.
    ZRSHA1Update(state, kPadding, held < 56 ? 56 - held : 120 - held);
    ZRSHA1Update(state, length, 8);
    for (int i = 0; i < 5; ++i)
        ZRDigestStoreBE32(out + 4 * i, state->chain[i]);
}
