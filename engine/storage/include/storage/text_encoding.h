// Text encodings of files and processes as byte-order marks reveal them, and the translation of
// native text written under the old desktop character set into the host's Windows-1252.
#pragma once
#include <cstdint>

#include "foundation/string_encoding.h"

class ZRIOHandle;

enum ZRTextEncoding : uint32_t {
    kZRTextEncodingNative = 1,
    kZRTextEncodingUTF8 = 2,
    kZRTextEncodingUTF16 = 3,  // host order
    kZRTextEncodingUTF16LE = 4,
    kZRTextEncodingUTF16BE = 5,
    kZRTextEncodingUTF32 = 6,  // host order
    kZRTextEncodingUTF32LE = 7,
    kZRTextEncodingUTF32BE = 8,
    kZRTextEncodingBinary = 9,
};

// The encoding the byte-order mark at the start of bytes names, and the mark's length in
// *outMarkLength; native with length 0 when there is none.
ZRTextEncoding ZRTextDetectEncoding(const uint8_t* bytes, uint64_t length, uint32_t* outMarkLength);
// ZRTextDetectEncoding of the handle's first bytes; the handle is left where it stood.
ZRTextEncoding ZRIOHandleDetectEncoding(ZRIOHandle* handle, uint32_t* outMarkLength);
// The foundation's encoding for a text encoding; anything unknown is native.
ZRStringEncoding ZRTextEncodingToStringEncoding(uint32_t encoding);

// Each byte of the old desktop character set (Mac OS Roman) at its place in Windows-1252.
extern const uint8_t kZRCharsetMacToIso[256];
// Maps every byte in place from the old desktop character set to Windows-1252.
void ZRCharsetTranslateBuffer(uint8_t* bytes, uint64_t length);
