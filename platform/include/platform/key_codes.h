// The engine's key codes that code tests by name. They are the X keysyms of the keys, so the X
// screen passes a keysym on unchanged; the wheel codes are the engine's own, and the vendor codes
// are the server's copy, cut, paste, undo and help keys.
#pragma once
#include <cstdint>

constexpr uint32_t kZRKeySpace = 0x20;
constexpr uint32_t kZRKeyBackspace = 0xFF08;
constexpr uint32_t kZRKeyTab = 0xFF09;
constexpr uint32_t kZRKeyReturn = 0xFF0D;
constexpr uint32_t kZRKeyBreak = 0xFF6B;
constexpr uint32_t kZRKeyEscape = 0xFF1B;
constexpr uint32_t kZRKeyWheelDown = 0xFF1C;
constexpr uint32_t kZRKeyWheelUp = 0xFF1D;
constexpr uint32_t kZRKeyWheelLeft = 0xFF1E;
constexpr uint32_t kZRKeyWheelRight = 0xFF1F;
constexpr uint32_t kZRKeyHome = 0xFF50;
constexpr uint32_t kZRKeyLeft = 0xFF51;
constexpr uint32_t kZRKeyUp = 0xFF52;
constexpr uint32_t kZRKeyRight = 0xFF53;
constexpr uint32_t kZRKeyDown = 0xFF54;
constexpr uint32_t kZRKeyPageUp = 0xFF55;
constexpr uint32_t kZRKeyPageDown = 0xFF56;
constexpr uint32_t kZRKeyEnd = 0xFF57;
constexpr uint32_t kZRKeyInsert = 0xFF63;
// The keypad runs from its tab to its equals sign, the function keys from F1 to F35.
constexpr uint32_t kZRKeyKeypadFirst = 0xFF80;
constexpr uint32_t kZRKeyEnter = 0xFF8D;
constexpr uint32_t kZRKeyKeypadLast = 0xFFBD;
// The keypad's 5 without num lock, the clear key, has the code at the keypad's end.
constexpr uint32_t kZRKeyClear = 0xFFBD;
constexpr uint32_t kZRKeyF1 = 0xFFBE;
constexpr uint32_t kZRKeyF35 = 0xFFE0;
constexpr uint32_t kZRKeyControlLeft = 0xFFE3;
constexpr uint32_t kZRKeyControlRight = 0xFFE4;
constexpr uint32_t kZRKeyDelete = 0xFFFF;
constexpr uint32_t kZRKeyVendorCopy = 0x1004FF02;
constexpr uint32_t kZRKeyVendorCut = 0x1004FF03;
constexpr uint32_t kZRKeyVendorPaste = 0x1004FF04;
constexpr uint32_t kZRKeyVendorUndo = 0x1004FF65;
constexpr uint32_t kZRKeyVendorHelp = 0x1004FF6A;
