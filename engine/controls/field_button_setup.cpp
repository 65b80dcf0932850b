// Fields that buttons make for themselves: the item list of a list menu (one line an item, the
// hilite following the pointer) and the entry field of a combobox, which lives inside its button
// and answers to the button's name and id.
#include <algorithm>
#include <cmath>

#include "controls/button.h"
#include "controls/field.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/rectangle.h"
#include "runtime/font.h"
#include "runtime/globals.h"

namespace {

// autoArm, listBehavior, sharedText, lockText, fixedLineHeight, dontWrap, traversalOn, visible,
// threeD, opaque and showBorder.
constexpr uint32_t kMenuListFlags = 0x80372960;
// sharedText, fixedLineHeight, dontWrap, autoTab, traversalOn, visible, threeD, opaque and
// showBorder.
constexpr uint32_t kComboEntryFlags = 0x136960;
constexpr int16_t kMenuListMargin = 6;
constexpr uint16_t kLookWindows95 = 5;

}  // namespace

bool ZRField::SetupAsMenuList(ZRStringRef text, uint16_t lineHeight, bool scrollbar)
{
    SetFlag(false, 0xFFFFFFFF);
    SetFlag(true, kMenuListFlags);
    if (scrollbar)
        SetScrollbarProperty(false, true);
    SetTextHeight(lineHeight);
    ZRControlMargins margins = GetMargins();
    margins.top = margins.bottom = kMenuListMargin;
    SetMargins(margins);
    SetBorderWidth(0);
    SetState(true, kZRFieldStateMenuList);
    return SetText(0, text);
}

bool ZRField::SetupAsComboEntry(ZRButton* button, ZRStringRef text)
{
    SetParent(button);
    SetId(button->GetId());
    SetName(button->GetName());
    SetBorderWidth(0);
    ZRControlMargins margins = GetMargins();
    if (ZRlookandfeel == kLookWindows95) {
        float ascent = 0;
        ZRFont* font = nullptr;
        if (button->CopyFont(&font) && font != nullptr)
            ascent = ZRFontGetAscent(font);
        else
            ZRErrorReset();
        ZRFontRelease(font);
        margins.top = std::lround(ascent) < 11 ? 9 : 5;
        margins.left = 4;
    } else {
        margins.top = 6;
    }
    SetMargins(margins);
    SetFlag(false, 0xFFFFFFFF);
    SetFlag(true, kComboEntryFlags);
    return SetText(0, text);
}

bool ZRField::HiliteLineAtPoint(int16_t x, int16_t y)
{
    uint32_t index = 0;
    const ZRRectangle inner = GetInnerRect();
    if (!ZRRectangleContainsPoint(inner, x, y) || !IndexAtPoint(x, y, &index)) {
        ZRErrorReset();
        return false;
    }
    const uint32_t line = LineOfIndex(index);
    if (IsLineHilited(line) && GetHilitedLines().size() == 1)
        return true;
    SetHilitedLines(&line, 1);
    return true;
}

void ZRField::HiliteLineAndScroll(uint32_t line)
{
    SetHilitedLines(&line, 1, true);
}

void ZRField::ScrollLineIntoView(uint32_t line)
{
    const int32_t height = GetFixedLineHeight() != 0 ? GetFixedLineHeight() : GetEffectiveTextHeight();
    if (height <= 0)
        return;
    // Keep the line inside the text area, scrolling by whole lines.
    const int32_t top = int32_t(line - 1) * height;
    const int32_t area = std::max(GetTextAreaHeight(), height);
    if (top < GetVScroll())
        VScroll(top - GetVScroll());
    else if (top + height > GetVScroll() + area)
        VScroll(top + height - area - GetVScroll());
}
