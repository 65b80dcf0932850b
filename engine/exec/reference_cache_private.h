// The chunks that object references written as text parse to ("button id 1003 of card id 1002 of
// stack "Main"" in a variable), kept by their text so that a reference used again is not read
// again. Only a chunk that means the same wherever its text is read is kept: one whose parse asked
// the running script nothing and whose terms are literal (ZRChunk::IsLiteralObjectReference). A
// kept chunk holds no answer: every use walks it to the object afresh, so an object deleted,
// renamed or given a new id, or a card change, shows at the next use. Main thread only, as
// objects are.
#pragma once
#include "foundation/types.h"

class ZRChunk;
struct ZRKeptReferenceEntry;

// A hold on one kept chunk: the chunk lives while it is held, even when the cache lets it go
// meanwhile (the walk to an object can run handlers, which read references of their own).
class ZRKeptReference {
public:
    ZRKeptReference() = default;
    ZRKeptReference(const ZRKeptReference&) = delete;
    ZRKeptReference& operator=(const ZRKeptReference&) = delete;
    ~ZRKeptReference();

    // Holds the chunk kept for text (exactly equal text); null when none is.
    ZRChunk* Find(ZRStringRef text);
    // Keeps chunk, which it takes over, as the one for text and holds it; false when nothing can
    // be kept (out of memory, nothing pending), and the chunk stays the caller's.
    bool Keep(ZRStringRef text, ZRChunk* chunk);

private:
    ZRKeptReferenceEntry* m_entry = nullptr;
};

// Lets every kept chunk go (the held ones when their holds end): the end of a run.
void ZRKeptReferencesClear();
