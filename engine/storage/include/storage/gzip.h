// gzip members around raw deflate streams. Compression writes a fixed 10-byte header (no name, no
// time, system 3) and the CRC-32 and length trailer. Decompression trusts nothing a member claims:
// the output grows as it is inflated, each deflate stream must end exactly where its 8-byte
// trailer begins, and the trailer's CRC-32 and length must match what came out.
#pragma once
#include "foundation/types.h"

// A gzip member holding the data, a new data value in *out. False with an error pending when
// memory runs out or the deflater fails.
bool ZRGzipCompress(ZRDataRef data, ZRDataRef* out);
// Whether the data looks like a gzip member: more than 9 bytes beginning 1F 8B 08 with a flag
// byte below 32.
bool ZRGzipIsCompressed(ZRDataRef data);
// The bytes of the gzip member, or of each of a series of members in order, a new data value in
// *out. Zero bytes after the last member are ignored. False with an error pending when a member is
// damaged (header, stream, trailer or checksum), anything else follows one, or memory runs out;
// nothing is made.
bool ZRGzipDecompress(ZRDataRef data, ZRDataRef* out);
