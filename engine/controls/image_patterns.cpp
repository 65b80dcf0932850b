// Patterns and first-frame images made from image controls, and the cache through which every user
// of one image shares its pattern. A pattern of an image with contents draws its rep through the
// image's display transform; one of an image without contents is a transparent rectangle.
#include <new>

#include "controls/image.h"
#include "controls/image_pattern_cache.h"
#include "foundation/error.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_graphics.h"
#include "images/image_pattern.h"
#include "images/image_rep.h"
#include "objects/object_handle.h"

// Builds patterns from an image in three ways and keeps one per image in a linked list that counts
// its users. Acquire resolves an image id through an object, finds or adds that image's node,
// builds the pattern on first use and hands out the node's pointer without adding a reference for
// the caller. Release finds the node by that pointer, and the last user's release drops pattern
// and node together. The node therefore owns its pattern, and users must give it back through the
// cache. Initialize must run before the other cache calls; Finalize drops whatever nodes remain.
struct ZRImagePatternCacheNode {
    ZRObjectHandle image;
    ZRPattern* pattern;
    uint32_t uses;
    ZRImagePatternCacheNode* next;
};

ZRImagePatternCache ZRimagepatterncache;

namespace {

ZRGImageFilter FilterOf(const ZRImage* image)
{
    switch (image->GetResizeQuality()) {
    case 1:
        return kZRGImageFilterMedium;
    case 2:
        return kZRGImageFilterHigh;
    default:
        return kZRGImageFilterNone;
    }
}

}  // namespace

bool ZRImage::CreatePattern(ZRPattern** outPattern)
{
    // Each branch below runs on to CloseImage instead of returning early, which keeps the two
    // calls paired.
    OpenImage();
    bool ok;
    ZRImageBitmap* turned = m_rep != nullptr && m_angle != 0 ? CopyDisplayedBitmap() : nullptr;
    if (turned != nullptr) {
        // A turned image tiles as it shows.
        ZRGRaster raster;
        ZRImageBitmapGetRaster(turned, false, &raster);
        ok = ZRPatternCreate(raster, 1.0f, FilterOf(this), outPattern);
        ZRImageBitmapFree(turned);
    } else if (m_rep != nullptr) {
        // Flips show through the pattern as through the image.
        const uint32_t width = GetRect().width, height = GetRect().height;
        ZRGAffineTransform transform = ZRGAffineTransformMakeIdentity();
        uint32_t repWidth = 0, repHeight = 0;
        if (!m_rep->GetGeometry(&repWidth, &repHeight))
            ZRErrorReset();
        // A size that is still zero skips the scale and so avoids a division by zero. A rep of 200
        // by 100 shown at 100 by 100 gets a scale of 0.5 across and 1 down.
        if (repWidth != 0 && repHeight != 0 && (repWidth != width || repHeight != height))
            transform = ZRGAffineTransformMakeScale(float(width) / float(repWidth), float(height) / float(repHeight));
        // The right-hand transform applies first, so the mirror works in displayed units: with a
        // rep 200 wide shown at 100, x 40 scales to 20, mirrors to -20 and shifts to 80. Without
        // the shift the picture would land left of the rectangle.
        if ((m_flips & 1) != 0)
            transform =
                ZRGAffineTransformConcat(ZRGAffineTransformConcat(ZRGAffineTransformMakeTranslation(float(width), 0),
                                                                  ZRGAffineTransformMakeScale(-1, 1)),
                                         transform);
        if ((m_flips & 2) != 0)
            transform =
                ZRGAffineTransformConcat(ZRGAffineTransformConcat(ZRGAffineTransformMakeTranslation(0, float(height)),
                                                                  ZRGAffineTransformMakeScale(1, -1)),
                                         transform);
        ok = ZRPatternCreateWithRep(m_rep, transform, FilterOf(this), outPattern);
    } else {
        ZRImageBitmap* cleared;
        ok = ZRImageBitmapCreateCleared(GetRect().width, GetRect().height, &cleared);
        if (ok) {
            cleared->hasMask = true;
            ZRGRaster raster;
            ZRImageBitmapGetRaster(cleared, true, &raster);
            ok = ZRPatternCreate(raster, 1.0f, FilterOf(this), outPattern);
            ZRImageBitmapFree(cleared);
        }
    }
    CloseImage();
    return ok;
}

// Returns a reference the caller must release, or null for a missing or vector rep or a frame that
// cannot be locked. Failure leaves no error pending.
ZRGImageRef ZRImage::CopyFirstFrameImage()
{
    if (m_rep == nullptr || m_rep->GetType() == kZRImageRepTypeVector)
        return nullptr;
    ZRImageGFrame frame;
    if (!m_rep->LockImageFrame(0, 1.0f, &frame)) {
        ZRErrorReset();
        return nullptr;
    }
    // Taken before the unlock, so the image outlives the lock on its frame.
    ZRGImageRef image = ZRGImageRetain(frame.image);
    m_rep->UnlockImageFrame(0, &frame);
    return image;
}

void ZRImagePatternCacheInitialize(ZRImagePatternCache* cache)
{
    cache->head = nullptr;
}

void ZRImagePatternCacheFinalize(ZRImagePatternCache* cache)
{
    while (ZRImagePatternCacheNode* node = cache->head) {
        cache->head = node->next;
        ZRPatternRelease(node->pattern);
        delete node;
    }
}

ZRPattern* ZRImagePatternCacheAcquire(ZRImagePatternCache* cache, uint32_t imageId, ZRObject* object)
{
    ZRObject* found = object != nullptr ? object->ResolveImageById(imageId) : nullptr;
    if (found == nullptr || found->GetType() != kZRObjectTypeImage)
        return nullptr;
    auto* image = static_cast<ZRImage*>(found);
    ZRImagePatternCacheNode** link = &cache->head;
    while (*link != nullptr && !(*link)->image.Refers(image))
        link = &(*link)->next;
    // The link is either the matching node's or the empty one at the tail, so a new node can be
    // stored through it without another walk.
    ZRImagePatternCacheNode* node = *link;
    if (node == nullptr) {
        node = new (std::nothrow) ZRImagePatternCacheNode{ZRObjectHandle(image), nullptr, 0, nullptr};
        if (node == nullptr)
            return nullptr;
        *link = node;
    }
    // Release deletes a node whose count reaches zero, so a zero here means the node was just
    // added. With users present, the pattern they share is returned without a rebuild.
    if (node->uses == 0) {
        ZRPattern* pattern = nullptr;
        if (!image->CreatePattern(&pattern)) {
            ZRErrorReset();
            // A node that never got a pattern is unlinked, so a failed build leaves no empty entry
            // behind.
            if (node->pattern == nullptr) {
                *link = node->next;
                delete node;
            }
            return nullptr;
        }
        ZRPatternRelease(node->pattern);
        node->pattern = pattern;
    }
    ++node->uses;
    return node->pattern;
}

// Matches on the pattern pointer and not on the image, so it needs no live image. The holder is
// cleared once its node is found, even while others still use the pattern: with two users the
// first release takes the count from 2 to 1, and the second frees the node.
void ZRImagePatternCacheRelease(ZRImagePatternCache* cache, ZRPattern** holder)
{
    if (*holder == nullptr)
        return;
    ZRImagePatternCacheNode** link = &cache->head;
    while (*link != nullptr && (*link)->pattern != *holder)
        link = &(*link)->next;
    ZRImagePatternCacheNode* node = *link;
    if (node == nullptr)
        return;
    *holder = nullptr;
    if (--node->uses != 0)
        return;
    *link = node->next;
    ZRPatternRelease(node->pattern);
    delete node;
}

// Counts nodes, so an image with several users counts once.
uint32_t ZRImagePatternCacheGetCount(const ZRImagePatternCache* cache)
{
    uint32_t count = 0;
    for (const ZRImagePatternCacheNode* node = cache->head; node != nullptr; node = node->next)
        ++count;
    return count;
}
