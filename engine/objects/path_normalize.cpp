// Path normalisation. One forward scan edits the units in place; after each removal the scan
// resumes where the removal happened, so a ".." can consume a segment that an earlier step
// exposed ("/a/b/../../c" becomes "/c").
#include "path_normalize_private.h"

namespace {

bool At(const std::u16string& path, size_t index, std::u16string_view text)
{
    return path.compare(index, text.size(), text) == 0;
}

}  // namespace

void ZRPathNormalizeUnits(std::u16string& path)
{
    size_t i = 0;
    while (i < path.size()) {
        if (At(path, i, u"/../")) {
            if (i == 0) {
                path.erase(1, 3);
                continue;
            }
            size_t slash = path.rfind(u'/', i - 1);
            size_t start = slash == std::u16string::npos ? 0 : slash + 1;
            if (path.compare(start, i - start, u"..") == 0) {
                ++i;
                continue;
            }
            if (slash == std::u16string::npos) {
                path.erase(0, i + 4);
                i = 0;
            } else {
                path.erase(slash, i + 3 - slash);
                i = slash;
            }
            continue;
        }
        if (At(path, i, u"/./")) {
            path.erase(i + 1, 2);
            continue;
        }
        if (i > 0 && At(path, i, u"//")) {
            path.erase(i, 1);
            continue;
        }
        ++i;
    }
}
