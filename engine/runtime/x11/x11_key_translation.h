// Keys and wheels as the engine counts them. Engine key codes are X keysyms, so a key without a
// character keeps its keysym (F5 0xFFC2, keypad enter 0xFF8D); a key that types a printable
// character is sent as that character's code point, with bit 24 set above U+00FF. The wheels
// come as buttons 4 to 7 and leave as the engine's own wheel key codes.
#pragma once
#include <cstdint>

struct ZRX11Key {
    uint32_t code;       // 0: the key gives the engine nothing
    uint32_t character;  // the key's text as one code point; 0 for an empty text
};

// The key code and text of a key with that keysym that typed character (0 for none).
ZRX11Key ZRX11TranslateKey(uint32_t keysym, uint32_t character);

// Whether the character is a control character (C0, DEL or C1), which a key types but its
// release does not repeat.
bool ZRX11IsControlCharacter(uint32_t character);

// The key code of a wheel button (4 away from the user, 5 towards, 6 left, 7 right); 0 for
// any other button.
uint32_t ZRX11WheelKeyCode(uint32_t button);
