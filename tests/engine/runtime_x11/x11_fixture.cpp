// The graphics layer is up for the whole X screen test program, as it is in the engine.
#include <gtest/gtest.h>

#include "graphics/graphics.h"
#include "runtime/font.h"

namespace {

class GraphicsEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(ZRGInitialize()); }
    void TearDown() override
    {
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }
};

[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new GraphicsEnvironment);

}  // namespace
