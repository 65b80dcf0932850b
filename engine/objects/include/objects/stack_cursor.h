// The cursor settings scripts change ("the cursor", "the defaultCursor") and the engine's count of
// held cursors, which the stacks' cursor choice reads (ZRStack::ChooseCursor). A cursor made from
// an image belongs to the setting that holds it; standard cursors belong to the screen. Main
// thread only.
#pragma once
#include <cstdint>

struct ZRCursor;

// The script's cursor and its number; in force while ZRscriptcursor is set.
extern ZRCursor* ZRcursor;
extern uint32_t ZRcursorid;
// The defaultCursor and its number; null when none.
extern ZRCursor* ZRdefaultcursor;
extern uint32_t ZRdefaultcursorid;
// How many holds of the text cursor are in force (ZRStack::HoldCursor), over editable fields.
extern uint32_t ZRtemporarycursors;

// Whether a script's cursor is in force.
bool ZRCursorScriptCursorInForce();
// Makes the cursor (taken over) with its number the script's cursor, or the default cursor; the
// one it replaces is freed when it came from an image.
void ZRCursorSetScriptCursor(ZRCursor* cursor, uint32_t id);
void ZRCursorSetDefaultCursor(ZRCursor* cursor, uint32_t id);
// The script's cursor goes (the end of a run without lockCursor).
void ZRCursorClearScriptCursor();
// Frees both settings' cursors (engine close).
void ZRCursorReleaseSettings();
// The stack under the pointer, else the default stack, shows its cursor choice again.
void ZRCursorUpdateMouseStack();
// Makes the cursor (taken over) the screen's standard cursor of that number: the settings and the
// stacks that showed the old one take the new one, and the old one is freed.
void ZRCursorReplaceStandard(uint32_t index, ZRCursor* cursor);
