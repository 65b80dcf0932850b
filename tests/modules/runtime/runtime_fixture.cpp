// The module runtime is up for the whole test program, with the builtin modules read and linked, as
// the engine starts it right after the foundation.
#include <gtest/gtest.h>

#include "modules/script_module.h"

namespace {

class RuntimeEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(ZRScriptInitialize()); }
    void TearDown() override { ZRScriptFinalize(); }
};

const testing::Environment* const kRuntime = testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

}  // namespace
