// The digest functions of scripts: md5Digest, sha1Digest and messageDigest with its table of
// algorithm names ("md5", "sha-1", "sha-224", "sha-256", "sha-384", "sha-512", "sha3-224",
// "sha3-256", "sha3-384", "sha3-512"), compared after lower-casing and never trimmed.
#pragma once
#include "foundation/types.h"

class ZRExecContext;

// The raw digest of the data under the named algorithm, a new data value in *out. False with
// nothing pending when no algorithm has the name; false with out-of-memory pending when memory
// runs out.
bool ZRMessageDigest(ZRDataRef data, ZRNameRef algorithm, ZRDataRef* out);

// The bodies; each fails silently (status 0, no error line), messageDigest also for a name that
// is not in the table.
void ZRDigestEvalMD5Digest(ZRExecContext& ctxt, ZRDataRef data, ZRDataRef* out);
void ZRDigestEvalSHA1Digest(ZRExecContext& ctxt, ZRDataRef data, ZRDataRef* out);
void ZRDigestEvalMessageDigest(ZRExecContext& ctxt, ZRDataRef data, ZRNameRef algorithm, ZRDataRef* out);
