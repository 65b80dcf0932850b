// The process environment, read and written by name. Names and values are bytes on the host,
// mapped to text by the file-name rule (foundation/system_file.h), so that nothing is lost.
// The environment is process-wide and not guarded: only the engine thread calls these.
#pragma once
#include "foundation/types.h"

// The value of the environment variable name as a new string in *out, or null in *out when it is
// not set. False with out-of-memory pending.
bool ZRSystemGetEnvironmentVariable(ZRStringRef name, ZRStringRef* out);
// Sets the environment variable name to value, or removes it when value is null. False with an
// error pending when the host refuses (an empty name, or one holding "=").
bool ZRSystemSetEnvironmentVariable(ZRStringRef name, ZRStringRef value);
// The value of the environment variable name read as a path: bytes that are not UTF-8 are kept as
// a path keeps them, so the folder it names can be reached. Null in *out when it is not set.
bool ZRSystemGetEnvironmentPath(const char* name, ZRStringRef* out);
