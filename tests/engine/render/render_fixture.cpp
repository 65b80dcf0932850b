// The graphics layer is up for the whole render test program, as it is in the engine, and goes
// down with the engine fonts the tests made.
#include <gtest/gtest.h>

#include "graphics/graphics.h"
#include "runtime/font.h"

namespace {

class RenderEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(ZRGInitialize()); }
    void TearDown() override
    {
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }
};

[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new RenderEnvironment);

}  // namespace
