// Unique identifiers: random ones (version 4) and name-based ones made with MD5 (version 3) or
// SHA-1 (version 5) from a namespace identifier and a name, in the 36-character text form
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" with lower-case digits. A name is hashed as its native
// (Windows-1252) bytes.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

// The fields in host order.
struct ZRUuid {
    uint32_t timeLow;
    uint16_t timeMid;
    uint16_t timeHiAndVersion;
    uint8_t clockSeqHiAndReserved;
    uint8_t clockSeqLow;
    uint8_t node[6];
};

// A random identifier from the system's generator. False, with an error pending, when no random
// bytes can be had.
bool ZRUuidGenerateRandom(ZRUuid* out);
// A name-based identifier in the namespace. False only with out-of-memory pending.
bool ZRUuidGenerateMD5(const ZRUuid& space, ZRStringRef name, ZRUuid* out);
bool ZRUuidGenerateSHA1(const ZRUuid& space, ZRStringRef name, ZRUuid* out);
// The text form into a buffer of 37 bytes (zero-terminated); the count of characters, 36.
uint32_t ZRUuidFormat(const ZRUuid& uuid, char out[37]);
// The identifier a text form names (hexadecimal digits of either case). False, with *out
// untouched, for anything but 36 characters with "-" at 8, 13, 18 and 23 and digits elsewhere.
bool ZRUuidParse(const char* text, ZRUuid* out);
// The identifier in network order, and back.
void ZRUuidToBytes(const ZRUuid& uuid, uint8_t out[16]);
void ZRUuidFromBytes(const uint8_t bytes[16], ZRUuid* out);

// The body of "uuid" without a namespace: a new string in r, or error 789 when no random bytes
// can be had. (The name-based bodies are declared with the run-time type functions.)
void ZRRuntimeEvalRandomUuid(ZRExecContext& ctxt, ZRStringRef& r);
