// Start-up and shutdown of the graphics layer: what every context shares for the whole run.
#pragma once

extern "C" {

// Called once by the engine's open step: makes the shared default fill paint (opaque black) that
// every new context state starts with. False, with out-of-memory pending, when memory runs out.
bool ZRGInitialize();
// Called once at shutdown: releases what ZRGInitialize made.
void ZRGFinalize();
}
