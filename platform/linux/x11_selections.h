// The X selections of one display (CLIPBOARD and PRIMARY) as peers of raw boards: the display's
// connection hands them the selection events it reads, and they wait for their own replies on the
// same connection, leaving every other event queued for the engine.
#pragma once
#include <X11/Xlib.h>

#include "platform/x11_display.h"

class ZRRawClipboard;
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
// The engine's own drag over other programs' windows: the board is offered through
// XdndSelection; a move to x, y on the root tells the window there that takes drops (other than
// skip) of the drag and waits for its answer. True while such a window is under the point, with
// the action it would take in *action (0 none, 1 move, 2 copy, 4 link; allowed: bit 0 move, 1
// copy, 2 link). Leave tells the window that the drag left it; Drop drops there and answers the
// action taken; End also lets the selection go.
bool ZRHostSelectionsDragSourceMove(ZRHostSelections* selections, ZRRawClipboard* board, int x, int y, uint32_t allowed,
                                    Window skip, uint32_t* action);
void ZRHostSelectionsDragSourceLeave(ZRHostSelections* selections);
uint32_t ZRHostSelectionsDragSourceDrop(ZRHostSelections* selections);
void ZRHostSelectionsDragSourceEnd(ZRHostSelections* selections, ZRRawClipboard* board);
// Marks a window as one that takes drops.
void ZRHostSelectionsMarkDropTarget(ZRHostSelections* selections, Window window);
