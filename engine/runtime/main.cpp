// The engine program's entry: brings the foundation up and down. Later the engine's own start-up
// runs between the two.
#include <cstdio>

#include "foundation/foundation.h"
#include "foundation/system.h"

int main()
{
    if (!ZRFoundationInitialize() || !ZRSInitialize()) {
        std::fprintf(stderr, "ERROR: %s: %s\n", "Initialization Error", "unknown reason");
        return -1;
    }
    ZRSFinalize();
    ZRFoundationFinalize();
    return 0;
}
