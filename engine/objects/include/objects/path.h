// Normalising slash-separated paths: resolving "." and ".." segments and doubled slashes as text,
// without looking at the file system.
#pragma once

#include "foundation/types.h"

// Makes *out (one reference for the caller) the path with: "/../" at the start turned into "/";
// elsewhere "/../" removed with the segment before it (unless that segment is ".."), a segment
// running from the start going with its "/../" entirely ("b/../c" gives "c"); "/./" turned into
// "/"; "//" turned into "/" except at the start (a network path keeps its leading "//"). A
// trailing "/." or "/.." stays. False, with out-of-memory pending, when memory runs out.
bool ZRPathNormalize(ZRStringRef path, ZRStringRef* out);
