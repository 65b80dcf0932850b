// Starts the graphics layer once for the render tests.
#include <gtest/gtest.h>

#include "graphics/graphics.h"

namespace {

class RenderEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(ZRGInitialize()); }
};

[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new RenderEnvironment);

}  // namespace
