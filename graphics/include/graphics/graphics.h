// Start-up and shutdown of the graphics layer: what every context shares for the whole run.
#pragma once

extern "C" {

// Called once by the engine's open step: starts platform text (the font configuration and the
// text-measure table) and makes the shared default fill paint (opaque black) that every new
// context state starts with. False, with out-of-memory pending, when the paint cannot be made;
// text that cannot start leaves fonts resolving to nothing.
bool ZRGInitialize();
// Called once at shutdown, after every platform font is gone: releases the default paint, the
// font configuration and the text-measure table.
void ZRGFinalize();
// Drops the measured text widths (the engine asks when memory runs low).
void ZRGCacheCompact();
}
