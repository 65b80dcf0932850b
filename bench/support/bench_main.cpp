// Entry of every benchmark program: the foundation is up while benchmarks run.
#include <benchmark/benchmark.h>

#include "foundation/foundation.h"
#include "foundation/system.h"

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!ZRFoundationInitialize() || !ZRSInitialize())
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ZRSFinalize();
    ZRFoundationFinalize();
    return 0;
}
