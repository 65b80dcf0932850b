// The name-matching rule. Kind words are ASCII, so the written text's first units are compared
// with them by ASCII case folding; the object's name is compared with the foundation's folded
// string comparison, which never fails.
#include "objects/object_name_match.h"

#include <cstring>

#include "foundation/name.h"
#include "foundation/string.h"

namespace {

char16_t AsciiLower(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

bool BeginsWithWord(ZRStringRef text, const char* word)
{
    for (uint32_t i = 0; word[i] != '\0'; ++i) {
        if (AsciiLower(ZRStringGetCharAtIndex(text, i)) != AsciiLower(char16_t(word[i])))
            return false;
    }
    return true;
}

}  // namespace

bool ZRObjectNameMatches(ZRStringRef written, ZRObjectType type, ZRNameRef name)
{
    if (name == nullptr || ZRNameIsEmpty(name) || ZRStringIsEmpty(written))
        return false;
    ZRStringRef nameText = ZRNameGetString(name);
    if (ZRStringIsEqualTo(written, nameText, kZRStringOptionFolded))
        return true;

    const uint32_t length = ZRStringGetLength(written);
    uint32_t quote = 0;
    while (quote < length && ZRStringGetCharAtIndex(written, quote) != u'"')
        ++quote;
    const char* word = ZRObjectTypeGetScriptName(type);
    if (quote == length || word == nullptr || quote < std::strlen(word) || !BeginsWithWord(written, word))
        return false;
    const uint32_t nameLength = ZRStringGetLength(nameText);
    const uint32_t closing = quote + 1 + nameLength;
    return closing < length && ZRStringGetCharAtIndex(written, closing) == u'"' &&
           ZRStringSubstringIsEqualTo(written, ZRRange{quote + 1, nameLength}, nameText, kZRStringOptionFolded);
}
