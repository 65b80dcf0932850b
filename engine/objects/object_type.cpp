// The script words of object kinds, one table row per kind that scripts can name.
#include "objects/object_type.h"

namespace {

// Turns an object kind into the word scripts use for it, by scanning a small constant table from
// the top and returning the name of the first row whose type matches.
struct TypeName {
    ZRObjectType type;
    const char* name;
};

// The names are string literals, so a returned pointer stays valid for the whole run and must not
// be freed.
constexpr TypeName kTypeNames[] = {
    {kZRObjectTypeStack, "stack"},         {kZRObjectTypeAudioClip, "audioclip"},
    {kZRObjectTypeVideoClip, "videoclip"}, {kZRObjectTypeBackground, "background"},
    {kZRObjectTypeCard, "card"},           {kZRObjectTypeGroup, "group"},
    {kZRObjectTypeButton, "button"},       {kZRObjectTypeScrollbar, "scrollbar"},
    {kZRObjectTypePlayer, "player"},       {kZRObjectTypeImage, "image"},
    {kZRObjectTypeGraphic, "graphic"},     {kZRObjectTypeEPS, "EPS"},
    {kZRObjectTypeMagnifier, "magnifier"}, {kZRObjectTypeColorPalette, "colorPalette"},
    {kZRObjectTypeWidget, "widget"},       {kZRObjectTypeField, "field"},
};

}  // namespace

const char* ZRObjectTypeGetScriptName(ZRObjectType type)
{
    for (const TypeName& row : kTypeNames) {
        if (row.type == type)
            return row.name;
    }
    // A kind without a row gives null, not an empty string.
    return nullptr;
}
