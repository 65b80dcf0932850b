// Keysyms to engine key codes. Delete types a DEL character on X but none on the desktop the
// engine was made for, where stacks expect only its key code; it is sent without text.
#include "x11_key_translation.h"

#include "platform/key_codes.h"

namespace {

constexpr uint32_t kWideCharacterBit = 0x1000000;
// What X makes of tab with shift held; stacks know only tab, and read shift from the modifiers.
constexpr uint32_t kKeysymLeftTab = 0xFE20;
// The keypad without num lock, home to delete: the keys of the main block they stand for, as
// stacks know them.
constexpr uint32_t kKeysymKeypadHome = 0xFF95;
constexpr uint32_t kKeysymKeypadDelete = 0xFF9F;
constexpr uint32_t kKeypadNavigationCodes[] = {kZRKeyHome,  kZRKeyLeft,   kZRKeyUp,       kZRKeyRight,
                                               kZRKeyDown,  kZRKeyPageUp, kZRKeyPageDown, kZRKeyEnd,
                                               kZRKeyClear, kZRKeyInsert, kZRKeyDelete};

bool IsPrintable(uint32_t character)
{
    return !ZRX11IsControlCharacter(character) && character <= 0x10FFFF;
}

}  // namespace

bool ZRX11IsControlCharacter(uint32_t character)
{
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

ZRX11Key ZRX11TranslateKey(uint32_t keysym, uint32_t character)
{
    if (keysym >= kKeysymKeypadHome && keysym <= kKeysymKeypadDelete)
        keysym = kKeypadNavigationCodes[keysym - kKeysymKeypadHome];
    if (keysym == kZRKeyDelete)
        return ZRX11Key{kZRKeyDelete, 0};
    if (keysym == kKeysymLeftTab)
        keysym = kZRKeyTab;
    if (IsPrintable(character))
        return ZRX11Key{character > 0xFF ? character | kWideCharacterBit : character, character};
    // Keysyms above 16 bits are the server's own (vendor keys, Unicode keysyms without a
    // printable character): none is an engine key code.
    if (keysym == 0 || keysym > 0xFFFF)
        return ZRX11Key{0, 0};
    return ZRX11Key{keysym, character};
}

uint32_t ZRX11WheelKeyCode(uint32_t button)
{
    switch (button) {
    case 4:
        return kZRKeyWheelUp;
    case 5:
        return kZRKeyWheelDown;
    case 6:
        return kZRKeyWheelLeft;
    case 7:
        return kZRKeyWheelRight;
    default:
        return 0;
    }
}
