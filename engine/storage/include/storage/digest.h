// Message digests: MD2, MD5, SHA-1, SHA-224/256, SHA-384/512 and SHA3-224/256/384/512, each as
// a state record the caller owns (usually on its stack), fed by Init, any number of Updates and
// one Final. Nothing allocates except ZRMD2Digest's result, and nothing can fail. MD5 and SHA-1/2
// states are spent by Final; ZRMD5PeekDigest looks at an MD5 digest mid-stream.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZRMD5State {
    uint32_t count[2];  // bits, low word first
    uint32_t chain[4];
    uint8_t buffer[64];
};

struct ZRSHA1State {
    uint32_t chain[5];
    uint32_t count[2];  // bits, low word first
    uint8_t buffer[64];
};

struct ZRSHA256State {
    uint32_t buffer[16];
    uint64_t count;  // bytes
    uint32_t chain[8];
    uint32_t digestLength;  // 28 or 32
};

struct ZRSHA512State {
    uint64_t buffer[16];
    uint64_t count;  // bytes
    uint64_t chain[8];
    uint32_t digestLength;  // 48 or 64
};

struct ZRSHA3State {
    uint64_t lanes[25];
    uint8_t buffer[192];
    uint32_t position;  // bit 31 set once finished
    uint32_t rate;      // bytes: 144, 136, 104 or 72
};

void ZRMD5Init(ZRMD5State* state);
// A length of 0 or less does nothing.
void ZRMD5Update(ZRMD5State* state, const void* bytes, int32_t length);
void ZRMD5Final(ZRMD5State* state, uint8_t out[16]);
// The digest of what the state has taken so far; the state goes on taking bytes.
void ZRMD5PeekDigest(const ZRMD5State* state, uint8_t out[16]);
void ZRMD5Digest(const void* bytes, size_t length, uint8_t out[16]);
void ZRMD5Transform(ZRMD5State* state, const uint8_t block[64]);

void ZRSHA1Init(ZRSHA1State* state);
void ZRSHA1Update(ZRSHA1State* state, const void* bytes, uint32_t length);
void ZRSHA1Final(ZRSHA1State* state, uint8_t out[20]);
void ZRSHA1Transform(ZRSHA1State* state, const uint8_t block[64]);

void ZRSHA224Init(ZRSHA256State* state);
void ZRSHA256Init(ZRSHA256State* state);
void ZRSHA256Update(ZRSHA256State* state, const void* bytes, uint64_t length);
// Writes the state's digest length of bytes; null writes nothing.
void ZRSHA256Final(ZRSHA256State* state, uint8_t* out);

void ZRSHA384Init(ZRSHA512State* state);
void ZRSHA512Init(ZRSHA512State* state);
void ZRSHA512Update(ZRSHA512State* state, const void* bytes, uint64_t length);
void ZRSHA512Final(ZRSHA512State* state, uint8_t* out);

void ZRSHA3Init224(ZRSHA3State* state);
void ZRSHA3Init256(ZRSHA3State* state);
void ZRSHA3Init384(ZRSHA3State* state);
void ZRSHA3Init512(ZRSHA3State* state);
// Ignored once the state is finished.
void ZRSHA3Update(ZRSHA3State* state, const void* bytes, uint64_t length);
// Writes exactly 28, 32, 48 or 64 bytes; null writes nothing. A second Final writes the same.
void ZRSHA3Final(ZRSHA3State* state, uint8_t* out);
// Keccak-f[1600] over the state's lanes.
void ZRKeccakPermute(ZRSHA3State* state);

// The MD2 digest of the bytes.
void ZRMD2RawDigest(const void* bytes, size_t length, uint8_t out[16]);
// The MD2 digest of the bytes as the legacy password key of protected stacks: 8 characters from
// "A".."Z" and "2".."7", one per 5 bits of the digest's first 40, in a new zero-terminated buffer
// (foundation memory, the caller's). Null, with out-of-memory pending, when memory runs out.
char* ZRMD2Digest(const void* bytes, size_t length);
