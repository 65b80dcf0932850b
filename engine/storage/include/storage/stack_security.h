// The stack-security layer: the stack key in force while one stack's records are read or written,
// and the keyed transform that the text bytes of stack files pass through under it. With no key
// in force (the state after start-up) bytes pass through unchanged. The transform is a byte-wise
// XOR with a keystream made from the key by SHA-256, taken by position within the block, so it
// keeps lengths and never holds bytes back. This is obfuscation, not security: a protected
// stack's file carries its key beside the records. Engine-wide, main thread only; whoever sets a
// key restores the one it found.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/types.h"
#include "storage/io_handle.h"

// At system start: no key, decoding on, and the default key read from the WEXMORAL_DEFAULT_KEY
// setting (unset or empty: the built-in one). False with the error pending when it cannot be read.
bool ZRStackSecuritySetup();

// Whether a stack key is in force, so that text bytes are transformed.
bool ZRStackSecurityHasKey();
// The key in force (borrowed; the empty data when none).
ZRDataRef ZRStackSecurityGetKey();
// Makes data the key in force (retained; null or empty data: none), releasing the old one.
void ZRStackSecuritySetKey(ZRDataRef data);
// Whether blocks read are transformed back (on after set-up). The legacy array reader follows
// the mark its writer left while it reads, and restores the flag afterwards.
bool ZRStackSecurityGetDecodeFlag();
void ZRStackSecuritySetDecodeFlag(bool decode);

// Reads count bytes into buffer; with a key in force and decoding on, undoes the transform.
// DecodeBlock undoes it in place for bytes read raw that sit at offset within their block.
ZRIOStatus ZRStackSecurityReadBlock(void* buffer, uint32_t count, ZRIOHandle* handle);
void ZRStackSecurityDecodeBlock(uint8_t* bytes, size_t count, uint64_t offset);
// Writes count bytes, transformed under the key in force.
ZRIOStatus ZRStackSecurityWriteBlock(const void* bytes, uint32_t count, ZRIOHandle* handle);
// Reads count bytes through the block reader and decodes them as UTF-8 into *out; the temporary
// bytes are cleared before they are freed.
ZRIOStatus ZRStackSecurityReadString(ZRStringRef* out, uint32_t count, ZRIOHandle* handle);

// The keyed transform of count bytes that sit at offset within their block, from in to out (the
// two may be the same buffer). Its own inverse. A null or empty key uses the default key.
void ZRStackSecurityTransform(ZRDataRef key, uint64_t offset, const uint8_t* in, uint8_t* out, size_t count);
// The transform for a writer of a block in pieces: *position counts the bytes of the block
// already passed (and advances by count). Answers how many leading bytes of the buffer are ready
// to write, which is always all of them.
uint32_t ZRStackSecurityEncodeStreamBlock(uint64_t* position, ZRDataRef key, uint8_t* buffer, uint32_t count,
                                          bool final);

// The hidden form in memory of the scripts of protected stacks: the units pass the transform
// under a key made at random for this run of the engine (and kept for it, so that a hidden
// script stays readable wherever its object goes). Its own inverse.
void ZRStackSecurityHideUnits(char16_t* units, size_t count);
