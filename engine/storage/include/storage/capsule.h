// The project capsule: a raw-deflate stream of typed, length-prefixed sections, stored through a
// word transform. ZRCapsule reads it incrementally from queued input blocks (memory or ranges of
// files) and hands each section to a callback as an I/O handle, with the MD5 of every inflated
// byte before the section's header. While input is still to come, sections up to 1 MiB are held
// whole and delivered from memory; once the input is complete, sections are streamed straight
// from the inflater and never held whole.
//
// Section header (inflated, big-endian): byte 0 holds the extended flag (bit 7) and kind bits 0-6;
// bytes 1-3 length bits 0-23. With the flag, bytes 4-6 hold kind bits 7-30 and byte 7 length bits
// 24-31. Header and data together are padded to a multiple of 4 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/types.h"

class ZRIOHandle;
struct ZRCapsule;

// Sections above this length wait for the last input and are then streamed.
constexpr uint32_t kZRCapsuleHeldSectionLimit = 0x100000;

// Called per section with the digest of everything inflated before its header. The handle lives
// only during the call; what the callback leaves unread is skipped. False stops processing.
using ZRCapsuleCallback = bool (*)(void* context, const uint8_t digest[16], uint32_t kind, uint32_t length,
                                   ZRIOHandle* section);

// A reader delivering sections to callback. False when memory runs out (out-of-memory pending) or
// the inflater cannot start.
bool ZRCapsuleOpen(ZRCapsuleCallback callback, void* context, ZRCapsule** out);
// Frees the reader, its queued blocks and the handles of the files it opened; null is ignored.
void ZRCapsuleClose(ZRCapsule* capsule);
// Queues length stored bytes, borrowed until they are consumed or the capsule closes; isLast
// says that no input follows.
bool ZRCapsuleFillWithBuffer(ZRCapsule* capsule, const void* bytes, uint32_t length, bool isLast);
// Queues the stored bytes of the file at path from offset to its end. False when the file cannot
// be opened or the offset lies beyond its end.
bool ZRCapsuleFillWithFile(ZRCapsule* capsule, ZRStringRef path, uint64_t offset, bool isLast);
// Delivers every section that can be delivered now; call it after each fill. After the last
// fill it must consume the whole stream: false when the stream is damaged or unfinished, when
// stored bytes follow it, when a section is cut short, or when a callback refused.
bool ZRCapsuleProcess(ZRCapsule* capsule);

// The build's word transform, in place over whole 32-bit words: each word is XORed with a
// constant, so the same call turns stored words into deflate bytes and back.
void ZRCapsuleUnscrambleWords(uint8_t* bytes, size_t wordCount);

// Writes the header of a section (4 bytes, or 8 for a kind above 127 or a length above 24 bits)
// into out and returns its size.
uint32_t ZRCapsuleEncodeSectionHeader(uint32_t kind, uint32_t length, uint8_t out[8]);
