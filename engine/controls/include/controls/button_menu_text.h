// The item syntax of a button's menu text and the accelerator key names. Each line of the text is
// one item: leading tabs give its depth, "(" disables it, "!c", "!n", "!r" and "!x" make it a
// checked, check, checked radio or radio item, "&" marks its mnemonic, "/" starts its accelerator
// (modifier words and a key or key name) and a last "|" there gives the tag a pick reports.
// Doubled markers and a backslash make the next character plain. Option menus take "/", "&" and
// "!" as plain text.
#pragma once
#include <cstdint>

#include "foundation/auto_ref.h"
#include "foundation/types.h"

// Item flags.
constexpr uint8_t kZRMenuItemDisabled = 0x1;
constexpr uint8_t kZRMenuItemRadio = 0x2;
constexpr uint8_t kZRMenuItemChecked = 0x4;

// Accelerator modifiers of an item (the button's accelMods bits).
constexpr uint8_t kZRMenuModifierShift = 0x1;
constexpr uint8_t kZRMenuModifierControl = 0x2;
constexpr uint8_t kZRMenuModifierAlt = 0x4;

// A button's menu modes.
enum ZRButtonMenuMode : uint8_t {
    kZRButtonMenuNone = 0,
    kZRButtonMenuTabbed = 1,
    kZRButtonMenuPulldown = 7,
    kZRButtonMenuPopup = 8,
    kZRButtonMenuOption = 9,
    kZRButtonMenuCascade = 10,
    kZRButtonMenuComboBox = 11,
};

// One line of a menu text, parsed. The strings are never null.
struct ZRMenuItem {
    ZRMenuItem();
    ZRMenuItem(const ZRMenuItem& other);
    ZRMenuItem& operator=(const ZRMenuItem& other);

    uint32_t depth = 0;
    ZRAutoRef<ZRStringRef> label;
    uint8_t flags = 0;
    // A character code, or a key code of the key-name table; 0 when none.
    uint32_t accelKey = 0;
    // The key's name as written, when the key was given by name.
    ZRAutoRef<ZRStringRef> accelKeyName;
    uint8_t accelMods = 0;
    // Position (from 1) of the mnemonic character in the label; 0 when none.
    uint32_t mnemonic = 0;
    // What a pick reports: the text after the accelerator's last "|", else the label.
    ZRAutoRef<ZRStringRef> tag;
    uint8_t menuMode = kZRButtonMenuNone;
};

// What a menu text is parsed into: Begin, then AddItem for each line in order, then End with
// whether any item has a tag that is not empty.
class ZRButtonMenuBuilder {
public:
    virtual ~ZRButtonMenuBuilder() = default;
    virtual void Begin() {}
    // False, with an error pending, stops the parse.
    virtual bool AddItem(const ZRMenuItem& item) = 0;
    virtual void End(bool anyTag) = 0;
};

// Parses every line of the text (split at line feeds; a line feed at the very end adds no line,
// and an empty text has none) into the builder. False, with an error pending, when memory runs
// out or the builder fails.
bool ZRParseMenuText(ZRStringRef text, ZRButtonMenuBuilder& builder, uint8_t menuMode);
// Parses one line into *item, which the caller has made fresh with its menu mode; the tag stays
// empty when the line gives none. False with out-of-memory pending.
bool ZRParseMenuItem(ZRStringRef line, ZRMenuItem* item);

// The key code of a key name (compared without regard to case, first row winning); 0 when the
// table has no such name.
uint32_t ZRKeyNameToKeysym(ZRStringRef name);
// The first name of the key code, or null when the table lacks it.
const char* ZRKeysymToKeyName(uint32_t key);

// The width of a check box's or radio button's mark.
constexpr int16_t ZRButtonMarkSize()
{
    return 13;
}
