// Entry of every test program: the foundation is up for the whole run, as it is in the engine,
// and is finished at the end so that leak checking sees every value released.
#include <gtest/gtest.h>

#include "foundation/foundation.h"
#include "foundation/system.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!ZRFoundationInitialize() || !ZRSInitialize())
        return 2;
    int result = RUN_ALL_TESTS();
    ZRSFinalize();
    ZRFoundationFinalize();
    return result;
}
