// Density variants of an image file (icon.png, icon@2x.png, icon@ultra-high.png): the suffix
// table, the splitting of a path, the search for variants on disk, and the density-mapped rep
// that lends the frame of the variant best fitting the density it is drawn at, with frame scales
// that make every variant show at the logical size of the 1x variant. Variants are found once,
// when the rep is made; each is an ordinary referenced rep with frames of its own.
#include <cstring>
#include <iterator>
#include <new>

#include "foundation/error.h"
#include "foundation/string.h"
#include "image_rep_private.h"
#include "images/image_rep_cache.h"
#include "system/system.h"

namespace {

// A density and the filename suffixes that name it. RowForScale finds a row by its scale and
// ZRImageDensityScaleForSuffix finds it by a suffix, so neither may appear in two rows.
struct DensityRow {
    float scale;
    const char* suffixes[2];  // the first is the preferred one; null ends the list
};

constexpr DensityRow kZRImageDensitySuffixes[] = {
    {0.25f, {"@ultra-low", nullptr}}, {0.5f, {"@extra-low", nullptr}}, {0.75f, {"@low", nullptr}},
    {1.0f, {"@medium", ""}},          {1.5f, {"@high", nullptr}},      {2.0f, {"@extra-high", "@2x"}},
    {4.0f, {"@ultra-high", nullptr}},
};

const DensityRow* RowForScale(float scale)
{
    // Exact comparison is enough because FindVariants and ZRImageRepGetForPath pass scales that
    // were read from this table. A scale between two rows, such as 1.2, yields null.
    for (const DensityRow& row : kZRImageDensitySuffixes)
        if (row.scale == scale)
            return &row;
    return nullptr;
}

// Holds one reference to rep, given back by FreeVariants or, once adopted, by the destructor of
// the density-mapped rep.
struct Variant {
    ZRImageRep* rep;
    float scale;
};

// Adopt has to come before the other calls and needs at least one variant, because Source and the
// lock methods index m_variants without checking for an empty list.
class ZRDensityMappedImageRep final : public ZRCachedImageRep {
public:
    explicit ZRDensityMappedImageRep(ZRStringRef path) : m_path(ZRRetain(path)) {}
    ~ZRDensityMappedImageRep() override
    {
        for (uint32_t i = 0; i < m_count; ++i)
            m_variants[i].rep->Release();
        delete[] m_variants;
    }

    // Takes over the list's references.
    void Adopt(Variant* variants, uint32_t count)
    {
        m_variants = variants;
        m_count = count;
    }

    ZRImageRepType GetType() const override { return kZRImageRepTypeReferenced; }
    // Answers that do not depend on the drawing density come from the variant chosen for 1.0. With
    // 1x and 2x present that is the 1x one; with 0.5x and 2x it is the 2x one.
    uint32_t GetCompression() override { return Source(1.0f)->GetCompression(); }
    uint32_t GetFrameCount() override { return Source(1.0f)->GetFrameCount(); }
    bool GetFrameDuration(uint32_t index, uint32_t* outDuration) override
    {
        return Source(1.0f)->GetFrameDuration(index, outDuration);
    }
    bool GetMetadata(ZRImageMetadata* outMetadata) override { return Source(1.0f)->GetMetadata(outMetadata); }

    bool LockBitmapFrame(uint32_t index, float densityScale, ZRImageBitmap** outBitmap) override
    {
        const uint32_t chosen = SelectSource(densityScale);
        uint32_t width, height;
        // One bitmap lock at a time: m_lockedIndex can remember a single variant, so a second lock
        // is refused until the first is undone. The size is not used here, the call only has to
        // succeed.
        if (m_locked || !GetGeometry(&width, &height))
            return false;
        m_locked = m_variants[chosen].rep->LockBitmapFrame(index, densityScale, outBitmap);
        m_lockedIndex = chosen;
        return m_locked;
    }
    void UnlockBitmapFrame(uint32_t index, ZRImageBitmap* bitmap) override
    {
        if (!m_locked)
            return;
        // The caller does not repeat the density, so the index noted at lock time leads back to
        // the variant that owns the bitmap.
        m_variants[m_lockedIndex].rep->UnlockBitmapFrame(index, bitmap);
        m_locked = false;
    }
    bool LockImageFrame(uint32_t index, float densityScale, ZRImageGFrame* outFrame) override
    {
        const uint32_t chosen = SelectSource(densityScale);
        uint32_t width, height;
        if (!GetGeometry(&width, &height) || width == 0 || height == 0 ||
            !m_variants[chosen].rep->LockImageFrame(index, densityScale, outFrame))
            return false;
        // Image pixels per logical unit, taken from the image actually lent. A 64 pixel wide 2x
        // image of a 32 wide icon gets xScale 2.0. The zero checks above keep these divisions
        // defined.
        outFrame->xScale = float(ZRGImageGetWidth(outFrame->image)) / float(width);
        outFrame->yScale = float(ZRGImageGetHeight(outFrame->image)) / float(height);
        return true;
    }
    void UnlockImageFrame(uint32_t, ZRImageGFrame* frame) override
    {
        // The frame carries its image, so the release needs no record of the variant, and image
        // frames do not take part in m_locked.
        ZRGImageRelease(frame->image);
        frame->image = nullptr;
    }
    bool GetGeometry(uint32_t* outWidth, uint32_t* outHeight) override
    {
        const uint32_t chosen = SelectSource(1.0f);
        uint32_t width, height;
        if (!m_variants[chosen].rep->GetGeometry(&width, &height))
            return false;
        *outWidth = uint32_t(float(width) / m_variants[chosen].scale);
        *outHeight = uint32_t(float(height) / m_variants[chosen].scale);
        return true;
    }

    ZRStringRef GetSearchKey() override { return m_path.Get(); }
    // The variants count their own frames.
    uint32_t GetFrameByteCount() override { return 0; }
    // Nothing to drop here: the variants are linked in the cache themselves and are flushed there.
    void FlushCache() override {}

    uint32_t SelectSource(float scale) const
    {
        float scales[8];
        uint32_t count = 0;
        for (; count < m_count && count < std::size(scales); ++count)
            scales[count] = m_variants[count].scale;
        const int32_t chosen = ZRImageDensitySelectSource(scales, count, scale);
        return chosen < 0 ? 0 : uint32_t(chosen);
    }

private:
    ZRImageRep* Source(float scale) const { return m_variants[SelectSource(scale)].rep; }

    Variant* m_variants = nullptr;
    uint32_t m_count = 0;
    bool m_locked = false;
    uint32_t m_lockedIndex = 0;
    ZRAutoRef<ZRStringRef> m_path;
};

void FreeVariants(Variant* variants, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        variants[i].rep->Release();
    delete[] variants;
}

// Every variant of base + extension in table order; false with nothing pending when none exists.
bool FindVariants(ZRStringRef base, ZRStringRef extension, Variant** outVariants, uint32_t* outCount)
{
    // Room for one variant per table row, so the loop below cannot run past the end.
    auto* variants = new (std::nothrow) Variant[std::size(kZRImageDensitySuffixes)];
    if (variants == nullptr)
        return ZRErrorThrowOutOfMemory();
    uint32_t count = 0;
    for (const DensityRow& row : kZRImageDensitySuffixes) {
        ZRImageRep* rep;
        if (!ZRImageRepGetDensityVariant(base, extension, row.scale, &rep)) {
            FreeVariants(variants, count);
            return false;
        }
        if (rep != nullptr)
            variants[count++] = {rep, row.scale};
    }
    // Refusing an empty list here is what guarantees the density-mapped rep at least one variant.
    if (count == 0) {
        delete[] variants;
        return false;
    }
    *outVariants = variants;
    *outCount = count;
    return true;
}

}  // namespace

// Returns the index of the smallest scale that is not below the requested one, or of the largest
// scale when all are below it. The scales may be in any order; equal ones keep the earlier index,
// and an empty list gives -1.
int32_t ZRImageDensitySelectSource(const float* scales, uint32_t count, float requested)
{
    if (count == 0)
        return -1;
    uint32_t best = 0;
    for (uint32_t i = 1; i < count; ++i) {
        const float bestScale = scales[best], s = scales[i];
        // The first half moves up while the best is too small, the second moves down while the
        // candidate still suffices. For 1, 2, 4 and a request of 1.5, it goes from 1 to 2 and
        // stays, as 4 is no closer; a request of 8 ends at 4.
        if ((requested > bestScale && bestScale < s) || (requested < bestScale && bestScale > s && requested <= s))
            best = i;
    }
    return int32_t(best);
}

// The suffix includes its "@" and is compared with case. On an unknown suffix outScale is left
// alone.
bool ZRImageDensityScaleForSuffix(const char* suffix, float* outScale)
{
    for (const DensityRow& row : kZRImageDensitySuffixes)
        for (const char* candidate : row.suffixes)
            if (candidate != nullptr && std::strcmp(candidate, suffix) == 0) {
                *outScale = row.scale;
                return true;
            }
    return false;
}

bool ZRImageRepParseDensityPath(ZRStringRef path, ZRStringRef* outBase, ZRStringRef* outExtension, bool* outHasDensity,
                                float* outScale)
{
    const uint32_t length = ZRStringGetLength(path);
    if (length == 0)
        return false;
    uint32_t start = 0;
    for (uint32_t i = length; i > 0; --i)
        if (ZRStringGetCharAtIndex(path, i - 1) == '/') {
            start = i;
            break;
        }
    uint32_t end = length;
    // The extension starts at the first dot after the last slash, so dots in folder names do not
    // count and "icon.v1.png" has the extension ".v1.png". Without a dot, end stays at length and
    // the extension is empty.
    for (uint32_t i = start; i < length; ++i)
        if (ZRStringGetCharAtIndex(path, i) == '.') {
            end = i;
            break;
        }
    uint32_t at = start;
    // Searches backwards so that the last "@" before the extension wins. The scan begins at end
    // itself, which may equal length, hence the bounds check.
    for (uint32_t i = end + 1; i > start; --i)
        if (i - 1 < length && ZRStringGetCharAtIndex(path, i - 1) == '@') {
            at = i - 1;
            break;
        }
    bool hasDensity = false;
    float scale = 1.0f;
    if (at < length && ZRStringGetCharAtIndex(path, at) == '@') {
        // Suffixes are short ASCII words: anything longer or wider is no suffix.
        char suffix[16];
        // Strictly less than the buffer size, to leave room for the terminator.
        const uint32_t suffixLength = end - at;
        bool ascii = suffixLength < sizeof(suffix);
        for (uint32_t i = 0; ascii && i < suffixLength; ++i) {
            const char16_t c = ZRStringGetCharAtIndex(path, at + i);
            ascii = c < 0x80;
            suffix[i] = char(c);
        }
        if (ascii) {
            suffix[suffixLength] = '\0';
            hasDensity = ZRImageDensityScaleForSuffix(suffix, &scale);
        }
    }
    ZRAutoRef<ZRStringRef> base, extension;
    if (!ZRStringCopySubstring(path, ZRRange{0, hasDensity ? at : end}, base.Out()) ||
        !ZRStringCopySubstring(path, ZRRange{end, length - end}, extension.Out()))
        return false;
    *outBase = base.Take();
    *outExtension = extension.Take();
    *outHasDensity = hasDensity;
    *outScale = hasDensity ? scale : 1.0f;
    return true;
}

// Returns true with a null rep when no file exists for the density; false means an unknown scale
// or a failure.
bool ZRImageRepGetDensityVariant(ZRStringRef base, ZRStringRef extension, float scale, ZRImageRep** outRep)
{
    *outRep = nullptr;
    const DensityRow* row = RowForScale(scale);
    if (row == nullptr)
        return false;
    ZRAutoRef<ZRStringRef> key;
    if (!ZRStringFormat(key.Out(), "%@%s%@", base, row->suffixes[0], extension))
        return false;
    if (ZRImageRep* cached = ZRImageRepCacheFind(key.Get())) {
        *outRep = ZRImageRepRetain(cached);
        return true;
    }
    for (const char* suffix : row->suffixes) {
        if (suffix == nullptr)
            break;
        ZRAutoRef<ZRStringRef> name;
        if (!ZRStringFormat(name.Out(), "%@%s%@", base, suffix, extension))
            return false;
        if (ZRSystemFileExists(name.Get(), true))
            return ZRImageRepCreateReferenced(name.Get(), key.Get(), outRep);
    }
    return true;
}

bool ZRImageRepGetForPath(ZRStringRef path, ZRImageRep** outRep)
{
    *outRep = nullptr;
    ZRAutoRef<ZRStringRef> base, extension;
    bool hasDensity;
    float scale;
    if (!ZRImageRepParseDensityPath(path, base.Out(), extension.Out(), &hasDensity, &scale))
        return false;
    // A path that names a density gets that variant alone, without mapping. A missing file,
    // reported above as true with null, becomes false here.
    if (hasDensity)
        return ZRImageRepGetDensityVariant(base.Get(), extension.Get(), scale, outRep) && *outRep != nullptr;
    if (ZRImageRep* cached = ZRImageRepCacheFind(path)) {
        *outRep = ZRImageRepRetain(cached);
        return true;
    }
    Variant* variants = nullptr;
    uint32_t count = 0;
    if (!FindVariants(base.Get(), extension.Get(), &variants, &count))
        return false;
    auto* rep = new (std::nothrow) ZRDensityMappedImageRep(path);
    if (rep == nullptr) {
        // Nothing has adopted the list yet, so its references must be given back here.
        FreeVariants(variants, count);
        return ZRErrorThrowOutOfMemory();
    }
    rep->Adopt(variants, count);
    // This reference is the caller's. The cache list takes none, and the destructor unlinks the
    // rep.
    rep->Retain();
    ZRImageRepCacheLink(rep);
    *outRep = rep;
    return true;
}
