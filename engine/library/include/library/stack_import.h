// The "import stack" and "import eps" commands: a HyperCard stack file read into a new main stack
// and opened, an EPS file read into a new EPS control.
#pragma once

#include "foundation/types.h"

class ZRExecContext;

// Imports the HyperCard stack at path and opens it. Throws 262 when the file cannot be opened
// (or disk access is forbidden) and 263 when it is no HyperCard stack or is damaged.
void ZRInterfaceExecImportStack(ZRExecContext& ctxt, ZRStringRef path);

// Reads the EPS file at path into a new EPS control on the default stack's current card. Throws
// 679 without disk access, 264 when the default stack cannot be modified, 262 when the file
// cannot be opened and 263 when it cannot be read.
void ZRInterfaceExecImportEps(ZRExecContext& ctxt, ZRStringRef path);
