// The software compositor on its own: tiles and one-colour squares land only inside the locked
// target and the current layer's clip, whatever part of them lies outside.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/context.h"
#include "graphics/region.h"
#include "render/software_compositor.h"
#include "render/tile_cache.h"

namespace {

constexpr uint32_t kTileSize = 16;
constexpr uint32_t kTile = 0xFF00FF00, kColor = 0xFF0000FF, kBackground = 0xFF808080;

class Compositor : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZRTileCacheCreate(kTileSize, 1u << 20, &m_cache));
        ASSERT_TRUE(ZRSoftwareCompositorInstall(m_cache, &m_table));
        std::vector<uint32_t> pixels(kTileSize * kTileSize, kTile);
        ASSERT_TRUE(m_table.AllocateTile(m_table.context, kTileSize, pixels.data(), kTileSize * 4, &m_tile));
    }
    void TearDown() override
    {
        m_table.DeallocateTile(m_table.context, m_tile);
        m_table.Destroy(m_table.context);
        ZRTileCacheDestroy(m_cache);
    }

    ZRTileCacheRef m_cache = nullptr;
    ZRTileCacheCompositor m_table{};
    uint64_t m_tile = 0;
};

// A window of 20 x 12 pixels, of which the frame locks the dirty rectangle; its rows may be padded
// past the width, as a backing store's may.
struct Window {
    explicit Window(uint32_t rowPixels = 20) : row(rowPixels), pixels(size_t(rowPixels) * 12, kBackground)
    {
        EXPECT_TRUE(ZRGContextCreateWithPixels(20, 12, row * 4, pixels.data(), true, &context));
    }
    ~Window() { ZRGContextRelease(context); }
    std::string Picture() const
    {
        std::string out;
        for (uint32_t y = 0; y < 12; ++y) {
            for (uint32_t x = 0; x < 20; ++x) {
                const uint32_t p = pixels[y * row + x];
                out += p == kTile ? 't' : p == kColor ? 'c' : p == kBackground ? '.' : '?';
            }
            // The padding past the width is no pixel of the window's.
            for (uint32_t x = 20; x < row; ++x)
                if (pixels[y * row + x] != kBackground)
                    out += '!';
            out += '\n';
        }
        return out;
    }
    uint32_t row;
    std::vector<uint32_t> pixels;
    ZRGContextRef context = nullptr;
};

}  // namespace

TEST_F(Compositor, DrawsOnlyInsideTheLockedTargetAndTheLayerClip)
{
    for (const uint32_t row : {20u, 23u}) {
        SCOPED_TRACE(testing::Message() << "row of " << row << " pixels");
        Window window(row);
        ZRContextStackSurface surface(window.context);
        ZRGRegionRef dirty;
        ASSERT_TRUE(ZRGRegionCreate(&dirty));
        ASSERT_TRUE(ZRGRegionSetRect(dirty, ZRGIntegerRectangle{2, 1, 100, 8}));
        ASSERT_TRUE(m_table.BeginFrame(m_table.context, &surface, dirty));
        ZRGRegionDestroy(dirty);
        // Hanging off the top left, wholly outside, and past the far corner.
        EXPECT_TRUE(m_table.CompositeTile(m_table.context, -12, -14, m_tile));
        EXPECT_TRUE(m_table.CompositeTile(m_table.context, -40, 3, m_tile));
        EXPECT_TRUE(m_table.CompositeColor(m_table.context, 16, 6, kColor));
        // A layer whose clip reaches outside the target, then one whose clip misses it.
        EXPECT_TRUE(m_table.BeginLayer(m_table.context, ZRGIntegerRectangle{8, -5, 3, 100}, 255, 3));
        EXPECT_TRUE(m_table.CompositeColor(m_table.context, 0, 0, kColor));
        EXPECT_TRUE(m_table.EndLayer(m_table.context));
        EXPECT_TRUE(m_table.BeginLayer(m_table.context, ZRGIntegerRectangle{30, 0, 5, 5}, 255, 3));
        EXPECT_TRUE(m_table.CompositeTile(m_table.context, 16, 0, m_tile));
        EXPECT_TRUE(m_table.CompositeColor(m_table.context, 24, 0, kColor));
        EXPECT_TRUE(m_table.EndLayer(m_table.context));
        EXPECT_TRUE(m_table.EndFrame(m_table.context, &surface));
        EXPECT_EQ(window.Picture(), "....................\n"
                                    "..tt....ccc.........\n"
                                    "........ccc.........\n"
                                    "........ccc.........\n"
                                    "........ccc.........\n"
                                    "........ccc.........\n"
                                    "........ccc.....cccc\n"
                                    "........ccc.....cccc\n"
                                    "........ccc.....cccc\n"
                                    "....................\n"
                                    "....................\n"
                                    "....................\n");
    }
}
