// Path normalisation. One forward scan edits a copy of the path's UTF-16 units in place; after
// each removal the scan resumes where the removal happened, so a ".." can consume a segment that
// an earlier step exposed ("/a/b/../../c" becomes "/c").
#include "objects/path.h"

#include <cstring>
#include <string_view>

#include "foundation/memory.h"
#include "foundation/string.h"

namespace {

struct Units {
    char16_t* data;
    uint32_t length;

    bool At(uint32_t index, std::u16string_view text) const
    {
        return index + text.size() <= length && std::u16string_view(data + index, text.size()) == text;
    }
    void Erase(uint32_t from, uint32_t count)
    {
        std::memmove(data + from, data + from + count, (length - from - count) * sizeof(char16_t));
        length -= count;
    }
    // The position of the last '/' before index, or length when there is none.
    uint32_t SlashBefore(uint32_t index) const
    {
        while (index > 0) {
            if (data[--index] == u'/')
                return index;
        }
        return length;
    }
};

void Normalize(Units& path)
{
    uint32_t i = 0;
    while (i < path.length) {
        if (path.At(i, u"/../")) {
            if (i == 0) {
                path.Erase(1, 3);
                continue;
            }
            uint32_t slash = path.SlashBefore(i);
            bool fromStart = slash == path.length;
            uint32_t start = fromStart ? 0 : slash + 1;
            if (std::u16string_view(path.data + start, i - start) == u"..") {
                ++i;
                continue;
            }
            if (fromStart) {
                path.Erase(0, i + 4);
                i = 0;
            } else {
                path.Erase(slash, i + 3 - slash);
                i = slash;
            }
            continue;
        }
        if (path.At(i, u"/./")) {
            path.Erase(i + 1, 2);
            continue;
        }
        if (i > 0 && path.At(i, u"//")) {
            path.Erase(i, 1);
            continue;
        }
        ++i;
    }
}

}  // namespace

bool ZRPathNormalize(ZRStringRef path, ZRStringRef* out)
{
    uint32_t length = ZRStringGetLength(path);
    void* block = nullptr;
    if (!ZRMemoryAllocate((length + 1) * sizeof(char16_t), &block))
        return false;
    Units units{static_cast<char16_t*>(block), ZRStringGetChars(path, ZRRange{0, length}, static_cast<char16_t*>(block))};
    Normalize(units);
    if (ZRStringCreateWithCharsAndRelease(units.data, units.length, out))
        return true;
    ZRMemoryDeallocate(block);
    return false;
}
