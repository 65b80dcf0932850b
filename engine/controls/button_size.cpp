// The size a button's content needs ("formattedWidth", "formattedHeight"): its label's widest line
// in its font with the margins, or its tabs side by side, at least its icon, with room for a
// check box's or radio button's mark and for an option menu's indicator.
#include <algorithm>

#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "foundation/string.h"
#include "objects/property_table.h"

namespace {

// An option menu's indicator and half of it again.
constexpr int32_t kOptionIndicatorRoom = 18;
// Below the text of a tab strip's tabs.
constexpr int32_t kTabStripExtraHeight = 8;

}  // namespace

bool ZRButton::GetFormattedWidth(int32_t* out)
{
    *out = 0;
    if (GetOpenCount() == 0)
        return true;
    if (IsTabStrip()) {
        std::vector<int32_t> widths;
        if (!MeasureTabs(&widths))
            return false;
        for (int32_t width : widths)
            *out += width;
        return true;
    }
    const ZRControlMargins& margins = GetMargins();
    ZRStringRef label = GetEffectiveLabel();
    int32_t width = 0;
    if (!ZRStringIsEmpty(label)) {
        const uint32_t length = ZRStringGetLength(label);
        for (uint32_t start = 0; start <= length;) {
            uint32_t end = start;
            while (end < length && ZRStringGetCharAtIndex(label, end) != u'\n')
                ++end;
            ZRAutoRef<ZRStringRef> line;
            ZRRectangle32 bounds{0, 0, 0, 0};
            if (!ZRStringCopySubstring(label, ZRRange{start, end - start}, line.Out()) ||
                !MeasureText(line.Get(), false, &bounds))
                return false;
            width = std::max(width, bounds.width);
            start = end + 1;
        }
        width += margins.left + margins.right;
    }
    const uint32_t style = GetStoredStyle();
    ZRObject* icon = m_currentIcon.Get();
    if (GetFlag(kZRButtonFlagShowIcon) && m_hasIcons) {
        if (icon != nullptr)
            width = std::max<int32_t>(width, icon->GetRect().width);
    } else if (style == kZRButtonStyleCheckbox || style == kZRButtonStyleRadio) {
        width += ZRButtonMarkSize() + margins.left;
    }
    if (IsMenu() && m_menuMode == kZRButtonMenuOption)
        width += kOptionIndicatorRoom;
    else if (IsMenu() && m_menuMode == kZRButtonMenuCascade)
        width += GetRect().height;
    *out = width;
    return true;
}

bool ZRButton::GetFormattedHeight(int32_t* out)
{
    *out = 0;
    if (GetOpenCount() == 0)
        return true;
    ZRRectangle32 bounds{0, 0, 0, 0};
    if (!MeasureText(kZREmptyString, false, &bounds))
        return false;
    const ZRControlMargins& margins = GetMargins();
    int32_t height = bounds.height + margins.top + margins.bottom;
    const uint32_t style = GetStoredStyle();
    ZRObject* icon = m_currentIcon.Get();
    if (GetFlag(kZRButtonFlagShowIcon) && m_hasIcons) {
        if (icon != nullptr)
            height = std::max<int32_t>(height, icon->GetRect().height);
    } else if (style == kZRButtonStyleCheckbox || style == kZRButtonStyleRadio) {
        height = std::max<int32_t>(height, ZRButtonMarkSize());
    }
    if (IsTabStrip())
        height += kTabStripExtraHeight;
    *out = height;
    return true;
}
