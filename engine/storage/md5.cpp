// MD5 (RFC 1321). Input gathers in the state's 64-byte buffer until a block is full; whole
// blocks are taken straight from the caller's bytes, read word by word without regard to their
// address. The 64 steps are written out so that the compiler keeps the four words in registers.
#include <cstring>

#include "digest_blocks.h"
#include "storage/digest.h"

namespace {

// Computes MD5 digests either in pieces, through init, update and final on a caller's state, or in
// one call over a whole buffer. Update counts the bits and passes full blocks to the compression
// function, which folds each into the four chain words; final adds padding and length through that
// same update path. The bit count also tells how many bytes wait in the buffer, so the two must
// change together. These four functions are the mixing rules of the four rounds; this one takes y
// where x has a one bit and z elsewhere.
uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// The same selection with z as the selector: x where z has a one bit, y elsewhere.
uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Mix is a template argument, so each round's function is known at compile time and can be
// inlined.
template <uint32_t (*Mix)(uint32_t, uint32_t, uint32_t)>
inline uint32_t Step(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    a += Mix(b, c, d) + x + t;
    // A left rotation; s runs from 4 to 23 here, so neither shift reaches the undefined width of
    // 32.
    return b + ((a << s) | (a >> (32 - s)));
}

void Block(uint32_t chain[4], const uint8_t* bytes)
{
    uint32_t x[16];
    std::memcpy(x, bytes, sizeof x);  // little-endian host: the words as RFC 1321 reads them
    uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    // The variables change roles from step to step instead of being moved: each call assigns the
    // word that is its first argument. Round one takes the input words in order.
    a = Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
    d = Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    c = Step<F>(c, d, a, b, x[2], 17, 0x242070db);
    b = Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    a = Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
    d = Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    c = Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
    b = Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    a = Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
    d = Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    c = Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
    b = Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    a = Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
    d = Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    c = Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
    b = Step<F>(b, c, d, a, x[15], 22, 0x49b40821);
    // Round two starts at word 1 and advances by 5 modulo 16: 1, 6, 11, 0.
    a = Step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
    d = Step<G>(d, a, b, c, x[6], 9, 0xc040b340);
    c = Step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
    b = Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    a = Step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
    d = Step<G>(d, a, b, c, x[10], 9, 0x02441453);
    c = Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
    b = Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    a = Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
    d = Step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
    c = Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
    b = Step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
    a = Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
    d = Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    c = Step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
    b = Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);
    // Round three starts at word 5 and advances by 3 modulo 16: 5, 8, 11, 14, 1.
    a = Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
    d = Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    c = Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
    b = Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    a = Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
    d = Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    c = Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    b = Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    a = Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
    d = Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    c = Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
    b = Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    a = Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
    d = Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    c = Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    b = Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);
    // Round four starts at word 0 and advances by 7 modulo 16: 0, 7, 14, 5.
    a = Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
    d = Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    c = Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
    b = Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    a = Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
    d = Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    c = Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
    b = Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    a = Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    d = Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    c = Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
    b = Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    a = Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
    d = Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    c = Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    b = Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);
    // Adding to the old chain instead of replacing it ties each block to those before it; the sums
    // wrap modulo 2^32.
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
}

}  // namespace

void ZRMD5Init(ZRMD5State* state)
{
    // A 64-bit count of bits, low word first. Zero also marks the buffer as empty, so its bytes
    // need no clearing.
    state->count[0] = state->count[1] = 0;
    state->chain[0] = 0x67452301;
    state->chain[1] = 0xefcdab89;
    state->chain[2] = 0x98badcfe;
    state->chain[3] = 0x10325476;
}

void ZRMD5Transform(ZRMD5State* state, const uint8_t block[64])
{
    // Only the chain changes: the block is neither counted nor buffered, so a later ZRMD5Final
    // does not include it in the length.
    Block(state->chain, block);
}

void ZRMD5Update(ZRMD5State* state, const void* data, int32_t length)
{
    if (length <= 0)
        return;
    auto* bytes = static_cast<const uint8_t*>(data);
    // Bytes already waiting, from 0 to 63; this must be taken before the count moves on.
    uint32_t held = (state->count[0] >> 3) & 63;
    uint32_t bits = uint32_t(length) << 3;
    state->count[0] += bits;
    // A sum smaller than what was added means the low word wrapped, so one is carried.
    if (state->count[0] < bits)
        state->count[1] += 1;
    // The three bits lost in the shift by 3 belong to the high word: 2^29 bytes add 0 to the low
    // word and 1 here.
    state->count[1] += uint32_t(length) >> 29;
    ZRDigestFeed(64, state->buffer, held, bytes, uint32_t(length),
                     [state](const uint8_t* block) { Block(state->chain, block); });
}

void ZRMD5Final(ZRMD5State* state, uint8_t out[16])
{
    uint8_t length[8];
    // Saved first, because the padding goes through ZRMD5Update and would change the count.
    std::memcpy(length, state->count, sizeof length);
    uint32_t held = (state->count[0] >> 3) & 63;
    static constexpr uint8_t kPadding[64] = {0x80};
    // Pads to 56 modulo 64, leaving room for the length: 3 held bytes get 53, 60 get 60, and 56
    // get the maximum of 64. At least one byte is added, so the 0x80 marker is never left out.
    ZRMD5Update(state, kPadding, int32_t(held < 56 ? 56 - held : 120 - held));
    // These eight bytes complete the last block, so nothing remains buffered when the chain is
    // copied out.
    ZRMD5Update(state, length, 8);
    std::memcpy(out, state->chain, 16);
}

void ZRMD5PeekDigest(const ZRMD5State* state, uint8_t out[16])
{
    // Finishing changes the state, so a copy is finished and the caller can go on updating the
    // original.
    ZRMD5State copy = *state;
    ZRMD5Final(&copy, out);
}

void ZRMD5Digest(const void* data, size_t length, uint8_t out[16])
{
    ZRMD5State state;
    ZRMD5Init(&state);
    auto* bytes = static_cast<const uint8_t*>(data);
    // Whole blocks per call keep every call below the signed 32-bit limit.
    constexpr size_t kPiece = size_t(1) << 30;
    // The piece is a multiple of 64, so no bytes are held between calls. Exactly 2^30 bytes skip
    // the loop and fit the last call.
    for (; length > kPiece; bytes += kPiece, length -= kPiece)
        ZRMD5Update(&state, bytes, int32_t(kPiece));
    ZRMD5Update(&state, bytes, int32_t(length));
    ZRMD5Final(&state, out);
}
