// The name-matching rule. Kind words are ASCII, so the written text's first units are compared
// with them by ASCII case folding; the object's name is compared with the foundation's folded
// string comparison, which never fails, and a file name exactly.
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

// The rule for a name's text, compared under the given options.
bool TextMatches(ZRStringRef written, ZRObjectType type, ZRStringRef nameText, ZRStringOptions options)
{
    if (ZRStringIsEmpty(written))
        return false;
    if (ZRStringIsEqualTo(written, nameText, options))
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
           ZRStringSubstringIsEqualTo(written, ZRRange{quote + 1, nameLength}, nameText, options);
}

}  // namespace

bool ZRObjectNameMatches(ZRStringRef written, ZRObjectType type, ZRNameRef name)
{
    if (name == nullptr || ZRNameIsEmpty(name))
        return false;
    return TextMatches(written, type, ZRNameGetString(name), kZRStringOptionFolded);
}

bool ZRObjectNameMatchesFileName(ZRStringRef written, ZRObjectType type, ZRStringRef fileName)
{
    if (fileName == nullptr || ZRStringIsEmpty(fileName))
        return false;
    return TextMatches(written, type, fileName, kZRStringOptionExact);
}
