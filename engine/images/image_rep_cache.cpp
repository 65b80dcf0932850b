// The rep cache's list and counters. Compaction is incremental: a cursor marks the least recently
// used rep that may still hold frames, and each compaction walks from it towards the head only until
// the usage fits, so reps behind the cursor stay in the list without frames until touched again.
#include "images/image_rep_cache.h"

#include "foundation/string.h"
#include "image_rep_private.h"

uint32_t ZRimagecacheusage = 0;
uint32_t ZRimagecachelimit = kZRImageCacheDefaultLimit;

namespace {

ZRCachedImageRep* g_head = nullptr;
ZRCachedImageRep* g_cursor = nullptr;

}  // namespace

void ZRImageRepCacheInitialize()
{
    g_head = g_cursor = nullptr;
    ZRimagecacheusage = 0;
    ZRimagecachelimit = kZRImageCacheDefaultLimit;
}

ZRCachedImageRep* ZRImageRepCacheGetHead()
{
    return g_head;
}

ZRCachedImageRep* ZRImageRepCacheGetCursor()
{
    return g_cursor;
}

void ZRImageRepCacheLink(ZRCachedImageRep* rep)
{
    rep->m_previous = nullptr;
    rep->m_next = g_head;
    if (g_head != nullptr)
        g_head->m_previous = rep;
    g_head = rep;
    rep->m_linked = true;
    if (g_cursor == nullptr)
        g_cursor = rep;
}

void ZRImageRepCacheUnlink(ZRCachedImageRep* rep)
{
    if (!rep->m_linked)
        return;
    if (rep->m_previous != nullptr)
        rep->m_previous->m_next = rep->m_next;
    if (rep->m_next != nullptr)
        rep->m_next->m_previous = rep->m_previous;
    if (g_head == rep)
        g_head = rep->m_next;
    if (g_cursor == rep)
        g_cursor = rep->m_previous;
    rep->m_next = rep->m_previous = nullptr;
    rep->m_linked = false;
}

void ZRImageRepCacheTouch(ZRCachedImageRep* rep)
{
    if (g_head == rep || !rep->m_linked)
        return;
    ZRImageRepCacheUnlink(rep);
    ZRImageRepCacheLink(rep);
}

ZRCachedImageRep::~ZRCachedImageRep()
{
    ZRImageRepCacheUnlink(this);
}

ZRImageRep* ZRImageRepCacheFind(ZRStringRef key)
{
    for (ZRCachedImageRep* rep = g_head; rep != nullptr; rep = rep->GetNextInCache()) {
        ZRStringRef repKey = rep->GetSearchKey();
        if (repKey != nullptr && ZRStringIsEqualTo(repKey, key, kZRStringOptionExact))
            return rep;
    }
    return nullptr;
}

ZRCachedImageRep* ZRImageRepCacheGetTail()
{
    ZRCachedImageRep* rep = g_head;
    while (rep != nullptr && rep->GetNextInCache() != nullptr)
        rep = rep->GetNextInCache();
    return rep;
}

void ZRImageRepCacheCompact()
{
    // A rep that was pinned when the cursor passed it keeps its frames behind the cursor, so when
    // the cursor runs out with the usage still above the limit the walk starts once more from the
    // least recently used end.
    bool restarted = false;
    while (ZRimagecacheusage > ZRimagecachelimit) {
        if (g_cursor == nullptr) {
            if (restarted)
                break;
            restarted = true;
            g_cursor = ZRImageRepCacheGetTail();
            continue;
        }
        ZRCachedImageRep* rep = g_cursor;
        rep->FlushCache();
        // A flush never destroys the rep, so its link is still good.
        g_cursor = rep->GetPreviousInCache();
    }
}

void ZRImageRepCacheFlushAll()
{
    for (ZRCachedImageRep* rep = ZRImageRepCacheGetTail(); rep != nullptr; rep = rep->GetPreviousInCache())
        rep->FlushCache();
    g_cursor = nullptr;
}
