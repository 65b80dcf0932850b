// The engine's pseudo-random numbers: the 48-bit linear congruential generator of the drand48
// family (X := (0x5DEECE66D X + 11) mod 2^48), shared by the random function, the "any" ordinal
// and the "randomseed" property. Setting the seed restarts a reproducible sequence. Not for
// secrets: cryptographic bytes come from the foundation's system layer. Engine thread only.
#pragma once
#include <cstdint>

// The last seed set ("randomseed").
extern uint32_t ZRrandomseed;

// Restarts the generator from ZRrandomseed: X = seed * 2^16 + 0x330E.
void ZRRandomSetSeed();
// Sets ZRrandomseed and restarts the generator, as setting "randomseed" does.
void ZRRandomSetSeedTo(uint32_t seed);
// Seeds from four bytes of the system's random data, or, when that fails, from the clock and an
// address; the engine calls it at start-up.
void ZRRandomSeedFromSystem();
// The next real in [0, 1): X / 2^48 after one step.
double ZRRandomNext();
// The integer part of ZRRandomNext() * n (0 to n - 1 for positive n).
int32_t ZRRandomInteger(int32_t n);
