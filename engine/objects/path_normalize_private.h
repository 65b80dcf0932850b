// The normalisation of slash-separated paths on UTF-16 code units, the core of ZRPathNormalize.
#pragma once
#include <string>

// Resolves "." and ".." segments and doubled slashes in place: "/../" at the start becomes "/";
// elsewhere "/../" goes with the segment before it (unless that segment is ".."), and a segment
// running from the start goes with its "/../" entirely; "/./" becomes "/"; "//" becomes "/"
// except at the start. A trailing "/." or "/.." stays.
void ZRPathNormalizeUnits(std::u16string& path);
