// The player's rate and volume popups: two small engine-made stacks with a slider each, opened as
// popups from the controller bar (the volume button; a Shift-press on a step button for the rate).
// Each is made once, on first use, kept among the dispatcher's engine stacks, and serves the
// player that opened it last. A press outside closes either, as does Escape. Engine thread only.
#pragma once

class ZRPlayer;
class ZRStack;

// Opens the popup above the player's volume button, or over its step buttons.
void ZRPlayerOpenVolumePopup(ZRPlayer* player);
void ZRPlayerOpenRatePopup(ZRPlayer* player);
// The popups once made; null before first use or once the engine deleted them.
ZRStack* ZRPlayerGetVolumePopup();
ZRStack* ZRPlayerGetRatePopup();
// Closes the volume popup when it is open for the player (the player closes).
void ZRPlayerCloseVolumePopupOf(ZRPlayer* player);
