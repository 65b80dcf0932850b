// A foreign event loop the engine's waits drive (the browser runtime's): it has no descriptor the
// wait could sleep on, so while it says it is active every wait comes round often enough to run it.
#pragma once

// The longest a wait sleeps while the foreign loop is active, in seconds.
constexpr double kZRForeignLoopInterval = 0.01;

// Installs the question the waits ask on every pass; null removes it.
void ZRWaitSetForeignLoop(bool (*isActive)());
