// The font files scripts start and stop using ("the fontFilesInUse"): one list, newest first, of
// each file's path and whether it was loaded globally. The screen does the loading; this list
// remembers what it loaded, so that a file is loaded once and every file is unloaded at close.
#pragma once
#include <cstdint>

#include "foundation/types.h"

// Starts using a font file. A path already in use with the same globally flag answers true at
// once; with the other flag it is unloaded first. False, with an error pending, when the screen
// cannot load the file (the list stays as it was).
bool ZRFontLoadFile(ZRStringRef path, bool globally);
// Stops using a font file (and, unless keepFonts, makes the fonts again); true at once for a path
// not in use. False, with an error pending, when the screen cannot unload it (the file stays in
// use).
bool ZRFontUnloadFile(ZRStringRef path, bool keepFonts);
// The paths in use, newest first: a new array from ZRMemoryAllocate of *outCount references, all
// of which the caller releases (null and 0 when none are in use).
bool ZRFontListLoadedFiles(ZRStringRef** outPaths, uint32_t* outCount);
// Unloads every font file in use (engine close); a file the screen cannot unload is forgotten.
void ZRFontFinalize();
