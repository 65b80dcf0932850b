// What a field hands down to paragraphs that do not set it themselves: the width of its text area
// and the width of a space in its font, from which default tab stops and list indents are made.
#include <algorithm>

#include "controls/field.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "runtime/font.h"

namespace {

constexpr int32_t kDefaultSpaceWidth = 8;

}  // namespace

int32_t ZRField::GetTextAreaWidth() const
{
    const ZRControlMargins& margins = GetMargins();
    return std::max(1, int32_t(GetRect().width) - margins.left - margins.right);
}

int32_t ZRField::GetSpaceWidth() const
{
    // A closed field has no font to measure with.
    if (GetOpenCount() == 0)
        return kDefaultSpaceWidth;
    ZRStringRef space = ZRSTR(" ");
    ZRFont* font = nullptr;
    if (space == nullptr || !CopyFont(&font)) {
        ZRErrorReset();
        return kDefaultSpaceWidth;
    }
    const int32_t width = ZRFontMeasureText(font, space);
    ZRFontRelease(font);
    return width > 0 ? width : kDefaultSpaceWidth;
}
