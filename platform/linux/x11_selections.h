// The X selections of one display (CLIPBOARD and PRIMARY) as peers of raw boards: the display's
// connection hands them the selection events it reads, and they wait for their own replies on the
// same connection, leaving every other event queued for the engine.
#pragma once
#include <X11/Xlib.h>

#include "platform/x11_display.h"

class ZRRawClipboardPeer;
struct ZRHostSelections;

ZRHostSelections* ZRHostSelectionsCreate(Display* display);
void ZRHostSelectionsDestroy(ZRHostSelections* selections);
// True when the event was a selection event of these selections (answered or noted).
bool ZRHostSelectionsHandleEvent(ZRHostSelections* selections, XEvent& event);
ZRRawClipboardPeer* ZRHostSelectionsGetPeer(ZRHostSelections* selections, ZRHostSelection which);

// Drags from other programs: the XDND client messages as host messages (false for any other
// event), the drag's data, and the answers to the dragging program.
bool ZRHostSelectionsTranslateDrag(ZRHostSelections* selections, const XEvent& event, ZRHostMessage* message);
ZRRawClipboardPeer* ZRHostSelectionsGetDragPeer(ZRHostSelections* selections);
void ZRHostSelectionsDragAnswer(ZRHostSelections* selections, Window window, uint32_t action, bool finished);
// Marks a window as one that takes drops.
void ZRHostSelectionsMarkDropTarget(ZRHostSelections* selections, Window window);
