// The type codes of object kinds and the words scripts use for them. Codes 41 to 60 are shared
// with the chunk grammar's object kinds; 49 (any control) and 51 (a button used as a menu) are
// lookup kinds that no object answers as its own type.
#pragma once
#include <cstdint>

enum ZRObjectType : uint32_t {
    kZRObjectTypeNone = 0,  // the dispatcher, the control base and styled text
    kZRObjectTypeStack = 41,
    kZRObjectTypeAudioClip = 43,
    kZRObjectTypeVideoClip = 44,
    kZRObjectTypeBackground = 45,
    kZRObjectTypeCard = 46,
    kZRObjectTypeGroup = 48,
    kZRObjectTypeAnyControl = 49,
    kZRObjectTypeButton = 50,
    kZRObjectTypeMenu = 51,
    kZRObjectTypeScrollbar = 52,
    kZRObjectTypePlayer = 53,
    kZRObjectTypeImage = 54,
    kZRObjectTypeGraphic = 55,
    kZRObjectTypeEPS = 56,
    kZRObjectTypeMagnifier = 57,
    kZRObjectTypeColorPalette = 58,
    kZRObjectTypeWidget = 59,
    kZRObjectTypeField = 60,
};

// The word naming the kind in scripts ("button", "colorPalette"), or null for codes without one.
const char* ZRObjectTypeGetScriptName(ZRObjectType type);

// True for the control kinds, groups included.
constexpr bool ZRObjectTypeIsControl(ZRObjectType type)
{
    return type >= kZRObjectTypeGroup && type <= kZRObjectTypeField;
}
