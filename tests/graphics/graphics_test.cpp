// The layer's start-up: after ZRGInitialize (run for the whole program by the graphics fixture)
// new contexts fill in opaque black and the system's fonts are known.
#include "graphics/graphics.h"

#include <gtest/gtest.h>

#include "foundation/auto_ref.h"
#include "foundation/proper_list.h"
#include "graphics/context.h"
#include "graphics/platform_text.h"

namespace {

TEST(Graphics, StartUpMakesTheDefaultPaintAndFonts)
{
    ZRGContextRef context;
    ASSERT_TRUE(ZRGContextCreate(2, 2, true, &context));
    ZRGContextAddRectangle(context, {{0, 0}, {2, 2}});
    ZRGContextFill(context);
    EXPECT_EQ(*static_cast<uint32_t*>(ZRGContextGetPixels(context)), 0xFF000000u);
    ZRGContextRelease(context);

    ZRAutoRef<ZRProperListRef> names;
    ASSERT_TRUE(ZRGPlatformFontListNames(names.Out()));
    EXPECT_GT(ZRProperListGetLength(names.Get()), 0u);
    ZRGCacheCompact();
}

}  // namespace
