// The rep classes the kinds of rep build on: the cached rep (a member of the rep cache's list) and
// the loadable rep (decodes on demand, keeps decoded frames as graphics images counted in the
// cache). Private to engine/images and its tests.
#pragma once

#include <cstdint>

#include "images/image_rep.h"

class ZRCachedImageRep : public ZRImageRep {
public:
    ~ZRCachedImageRep() override;

    // The key the cache finds the rep by; null for reps that are never looked up.
    virtual ZRStringRef GetSearchKey() { return nullptr; }
    // The bytes of decoded frames the rep holds.
    virtual uint32_t GetFrameByteCount() = 0;
    // Drops the decoded frames unless the rep is pinned.
    virtual void FlushCache() = 0;

    ZRCachedImageRep* GetNextInCache() const { return m_next; }
    ZRCachedImageRep* GetPreviousInCache() const { return m_previous; }

protected:
    ZRCachedImageRep() = default;

private:
    friend void ZRImageRepCacheLink(ZRCachedImageRep* rep);
    friend void ZRImageRepCacheUnlink(ZRCachedImageRep* rep);
    friend void ZRImageRepCacheTouch(ZRCachedImageRep* rep);

    bool m_linked = false;
    ZRCachedImageRep* m_next = nullptr;      // towards less recently used reps
    ZRCachedImageRep* m_previous = nullptr;  // towards more recently used reps
};

// Puts a new rep at the head.
void ZRImageRepCacheLink(ZRCachedImageRep* rep);
// Takes a rep out (its destructor does).
void ZRImageRepCacheUnlink(ZRCachedImageRep* rep);
// Moves a rep to the head.
void ZRImageRepCacheTouch(ZRCachedImageRep* rep);
// The most recently used rep; null when the list is empty.
ZRCachedImageRep* ZRImageRepCacheGetHead();
// The rep compaction starts from; null when none may hold frames.
ZRCachedImageRep* ZRImageRepCacheGetCursor();
// The least recently used rep; null when the list is empty.
ZRCachedImageRep* ZRImageRepCacheGetTail();

// Decodes on demand. Image frames (graphics images) are the cached form; bitmap frames exist
// only while lent or while decoded unpremultiplied and not yet converted. A bitmap frame that is
// lent is never freed by a flush or by the end of another lock.
class ZRLoadableImageRep : public ZRCachedImageRep {
public:
    ~ZRLoadableImageRep() override;

    uint32_t GetFrameCount() override;
    bool GetFrameDuration(uint32_t index, uint32_t* outDuration) override;
    bool LockBitmapFrame(uint32_t index, float densityScale, ZRImageBitmap** outBitmap) override;
    void UnlockBitmapFrame(uint32_t index, ZRImageBitmap* bitmap) override;
    bool LockImageFrame(uint32_t index, float densityScale, ZRImageGFrame* outFrame) override;
    void UnlockImageFrame(uint32_t index, ZRImageGFrame* frame) override;
    bool GetGeometry(uint32_t* outWidth, uint32_t* outHeight) override;
    bool GetMetadata(ZRImageMetadata* outMetadata) override;
    uint32_t GetFrameByteCount() override;
    void FlushCache() override;

    bool HasImageFrames() const { return m_imageFrames != nullptr; }
    bool HasBitmapFrames() const { return m_bitmapFrames != nullptr; }
    bool HasDurationArray() const { return m_durations != nullptr; }

protected:
    ZRLoadableImageRep() = default;

    // Width, height and frame count; the metadata goes into m_metadata.
    virtual bool LoadHeader(uint32_t* outWidth, uint32_t* outHeight, uint32_t* outCount) = 0;
    // Every frame, in a new array the caller owns.
    virtual bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount, bool* outPremultiplied) = 0;

private:
    bool EnsureHeader();
    bool EnsureFrames();
    bool EnsureBitmapFrames();
    bool EnsureImageFrames();
    bool EnsureDurations();
    bool MakeImageFrames(ZRImageFrame* frames, uint32_t count, bool premultiplied);
    bool MakeBitmapFramesFromImages();
    void FreeBitmapFrames();
    void FreeImageFrames();

    bool m_headerLoaded = false;
    bool m_durationsKnown = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t* m_durations = nullptr;
    uint32_t m_pins = 0;
    uint32_t m_bitmapLocks = 0;
    ZRImageFrame* m_bitmapFrames = nullptr;
    ZRImageGFrame* m_imageFrames = nullptr;
    uint32_t m_frameCount = 0;
    bool m_premultiplied = false;
};

// The density-mapped rep's choice among variant scales: the smallest scale not below the request,
// else the largest; the first of equal scales. -1 without variants.
int32_t ZRImageDensitySelectSource(const float* scales, uint32_t count, float requested);
