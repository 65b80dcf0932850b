// The "import stack" command: a HyperCard stack file read into a new main stack and opened.
#pragma once

#include "foundation/types.h"

class ZRExecContext;

// Imports the HyperCard stack at path and opens it. Throws 262 when the file cannot be opened
// (or disk access is forbidden) and 263 when it is no HyperCard stack or is damaged.
void ZRInterfaceExecImportStack(ZRExecContext& ctxt, ZRStringRef path);
