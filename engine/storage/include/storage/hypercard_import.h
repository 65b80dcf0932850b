// Importing HyperCard stacks (a bare data fork, a MacBinary file or a BinHex 4.0 text) as new
// engine stacks: backgrounds become groups, cards cards, buttons and fields keep their texts, and
// pictures, icons, cursors and sounds become images and audio clips. What the import noticed on
// the way is kept, one line each, in the import status text that "the hcImportStat" reads.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
struct ZRKeyedObjectTarget;
class ZRStack;
class ZRIOHandle;

// Whether the file open on stream looks like a HyperCard stack in one of the three containers
// (its first 2,048 bytes are looked at); the stream is left where it stood.
bool ZRHyperCardIsStackFile(ZRIOHandle* stream);

// Reads the HyperCard stack open on stream (path names the file; the stack is named after its last
// part) into a new stack, owned by the caller and not yet among the main stacks. 0, or 2 with *out
// null when the file is no HyperCard stack or is damaged. The status text is started afresh.
uint32_t ZRHyperCardImport(ZRStringRef path, ZRIOHandle* stream, ZRStack** out);

// The status text of the last import, or what a script set it to (a new reference); false when
// memory runs out.
bool ZRHyperCardCopyImportStatus(ZRStringRef* out);
// "the hcImportStat": the status text of the last import (empty when none), and a script's own text.
void ZRRuntimeGetHCImportStat(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRRuntimeSetHCImportStat(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
