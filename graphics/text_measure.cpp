// Measuring text through the process's text-measure table. A key is the text's bytes, its length,
// the font's platform handle and a word of its size and flags, so a width is found again only for
// the same text in the same font at the same size. Widths are never stale: the table is emptied
// whenever font files change or a platform font goes (its address may come back as another font).
#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "graphics/platform_text.h"
#include "graphics/text_measure_cache.h"
#include "text_measure_shared.h"

namespace {

ZRGTextMeasureCacheRef s_measures;

constexpr uint32_t kLongestCachedText = 65535;

}  // namespace

void ZRGTextMeasureCacheStartup()
{
    if (s_measures == nullptr && !ZRGTextMeasureCacheCreate(65535, 32767, 0xFFFF00, &s_measures))
        ZRErrorReset();
}

ZRGTextMeasureCacheRef ZRGTextMeasureCacheGetShared()
{
    return s_measures;
}

void ZRGTextMeasureCacheCompact()
{
    ZRGTextMeasureCacheFlush(s_measures);
}

void ZRGTextMeasureCacheShutdown()
{
    ZRGTextMeasureCacheDestroy(s_measures);
    s_measures = nullptr;
}

float ZRGContextMeasurePlatformText(ZRGContextRef context, const char16_t* text, uint32_t byteLength,
                                    const ZRGFont& font)
{
    if (text == nullptr || byteLength == 0)
        return 0;
    // Without the table, or for long texts, every measure is made afresh.
    if (s_measures == nullptr || byteLength > kLongestCachedText)
        return ZRGPlatformMeasureTextWidth(context, text, byteLength, font);

    // A label's key is built on the stack: a hit then allocates nothing.
    const uint32_t keyLength = byteLength + 14;
    uint8_t local[256];
    void* block = local;
    if (keyLength > sizeof local && !ZRMemoryAllocate(keyLength, &block)) {
        ZRErrorReset();
        return ZRGPlatformMeasureTextWidth(context, text, byteLength, font);
    }
    auto* key = static_cast<uint8_t*>(block);
    std::memcpy(key, text, byteLength);
    std::memcpy(key + byteLength, &byteLength, 4);
    const uint64_t handle = reinterpret_cast<uintptr_t>(font.handle);
    std::memcpy(key + byteLength + 4, &handle, 8);
    const uint16_t sizeWord =
        uint16_t((font.size & 0x3FFF) | (font.fixedAdvance != 0 ? 0x4000 : 0) | (font.flags != 0 ? 0x8000 : 0));
    std::memcpy(key + byteLength + 12, &sizeWord, 2);

    if (const void* value = ZRGTextMeasureCacheGet(s_measures, key, keyLength)) {
        if (block != local)
            ZRMemoryDeallocate(block);
        float width;
        std::memcpy(&width, value, sizeof width);
        return width;
    }
    // The table keeps a key of its own.
    if (block == local && !ZRMemoryAllocateCopy(local, keyLength, &block)) {
        ZRErrorReset();
        return ZRGPlatformMeasureTextWidth(context, text, byteLength, font);
    }
    const float width = ZRGPlatformMeasureTextWidth(context, text, byteLength, font);
    ZRGTextMeasureCachePut(s_measures, block, keyLength, &width, sizeof width);
    return width;
}
