// MD2 (RFC 1319), kept for the legacy password key of protected stacks: 16-byte blocks, a
// checksum block appended, 18 rounds over a 48-byte state through the pi substitution table.
#include <cstring>

#include "foundation/memory.h"
#include "storage/digest.h"

namespace {

// Computes MD2 digests in one call and derives a short text key from them. Input is folded block
// by block into a local state, then the padding block and the checksum block follow in that order,
// and the first 16 state bytes are the digest. The substitution table drives both the checksum and
// the mixing, so changing one entry changes the results and the keys built on them.
constexpr uint8_t kPi[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,   243, 192, 199,
    115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212, 224, 22,  103, 66,  111, 24,
    138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142, 187, 47,  238, 122, 169, 104,
    121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,
    53,  62,  204, 231, 191, 247, 151, 3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,
    170, 198, 79,  184, 56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,
    100, 113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246, 28,  70,
    97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249, 206, 186, 197, 234, 38,
    44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129, 77,  82,  106, 220, 55,  200, 108, 193,
    171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120, 136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254,
    59,  0,   29,  57,  242, 239, 183, 14,  102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,
    80,  180, 143, 237, 31,  26,  219, 153, 141, 51,  159, 17,  131, 20,
};

struct State {
    // All parts must start at zero, as the algorithm requires.
    uint8_t x[48] = {};
    uint8_t checksum[16] = {};
    // Carries the checksum chain from block to block; between blocks it equals checksum[15].
    uint8_t last = 0;
};

void Block(State* state, const uint8_t* block)
{
    for (int i = 0; i < 16; ++i) {
        state->x[16 + i] = block[i];
        // The third part mixes the new block with the digest so far, so it must be filled before
        // the rounds change x.
        state->x[32 + i] = uint8_t(block[i] ^ state->x[i]);
        // Evaluated right to left: the previous checksum byte picks the table entry, and the
        // updated byte becomes the next link.
        state->last = state->checksum[i] ^= kPi[block[i] ^ state->last];
    }
    uint8_t t = 0;
    for (int round = 0; round < 18; ++round) {
        // Each byte depends on the one changed just before it, so the order is fixed; t also runs
        // on into the next round.
        for (uint8_t& byte : state->x)
            t = byte ^= kPi[t];
        t = uint8_t(t + round);
    }
}

}  // namespace

void ZRMD2RawDigest(const void* data, size_t length, uint8_t out[16])
{
    auto* bytes = static_cast<const uint8_t*>(data);
    State state;
    for (; length >= 16; bytes += 16, length -= 16)
        Block(&state, bytes);
    uint8_t last[16];
    if (length != 0)  // an empty value's bytes may be no pointer at all
        std::memcpy(last, bytes, length);
    // Padding is always added: 13 bytes left get three bytes of value 3, and none left get a whole
    // block of 16s.
    std::memset(last + length, int(16 - length), 16 - length);
    Block(&state, last);
    uint8_t checksum[16];
    // Block updates the checksum while it reads its input, so it is given a copy that stays fixed.
    std::memcpy(checksum, state.checksum, 16);
    Block(&state, checksum);
    std::memcpy(out, state.x, 16);
}

char* ZRMD2Digest(const void* bytes, size_t length)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    uint8_t digest[16];
    ZRMD2RawDigest(bytes, length, digest);
    char* key;
    // Eight characters and the terminator; the caller owns the buffer, and null means the
    // allocation failed.
    if (!ZRMemoryAllocate(9, reinterpret_cast<void**>(&key)))
        return nullptr;
    uint64_t bits = 0;
    for (int i = 0; i < 5; ++i)
        bits = bits << 8 | digest[i];
    // Forty bits split into eight groups of five, highest first: a first digest byte of 0x08 has
    // top bits 00001 and gives "B".
    for (int i = 0; i < 8; ++i)
        key[i] = kAlphabet[(bits >> (35 - 5 * i)) & 31];
    key[8] = '\0';
    return key;
}
