// A field's own scrollbars: made and deleted with the hScrollbar and vScrollbar properties, placed
// along its right and bottom edges, given the scroll range of the text, and read back into hScroll
// and vScroll after the user moved them. Under the browse tool the mouse events that fall on them
// are theirs.
#include <algorithm>
#include <cmath>
#include <new>

#include "controls/field.h"
#include "controls/scrollbar.h"
#include "field_cursor_hold.h"
#include "runtime/globals.h"
#include "syntax/property_code.h"

namespace {

constexpr uint16_t kLookWindows95 = 5;
constexpr uint8_t kBarBorder = 2;

}  // namespace

ZRField::~ZRField()
{
    delete m_hScrollbar;
    delete m_vScrollbar;
}

void ZRField::SetScrollbarProperty(bool horizontal, bool on)
{
    if (!ZRControl::SetScrollbarProperty(horizontal, on, horizontal ? m_hScrollbar : m_vScrollbar, &m_scrollbarWidth))
        return;
    if (GetOpenCount() > 0) {
        LayoutScrollbars();
        Redraw();
    }
}

void ZRField::SetScrollbarWidth(uint16_t width)
{
    if (width == m_scrollbarWidth)
        return;
    m_scrollbarWidth = width;
    // Closed too: the width is kept in the stack file only as the scrollbars' own size.
    LayoutScrollbars();
    if (GetOpenCount() > 0)
        Redraw();
}

void ZRField::ReadScrollbars()
{
    const ZRObjectHandle self(this);
    if (m_hScrollbar != nullptr)
        HScroll(int32_t(std::trunc(m_hScrollbar->GetThumbPosition())) - m_hScroll);
    if (self.IsValid() && m_vScrollbar != nullptr)
        VScroll(int32_t(std::trunc(m_vScrollbar->GetThumbPosition())) - m_vScroll);
}

void ZRField::LayoutScrollbars()
{
    if (m_hScrollbar == nullptr && m_vScrollbar == nullptr)
        return;
    const ZRRectangle& rect = GetRect();
    const int32_t border = GetBorderWidth();
    const int32_t inset = border > 0 ? border - 1 : 0;
    const int32_t left = rect.x + inset, top = rect.y + inset;
    const int32_t width = std::max(0, int32_t(rect.width) - 2 * inset);
    const int32_t height = std::max(0, int32_t(rect.height) - 2 * inset);
    const int32_t thick = m_scrollbarWidth;
    const int32_t shadow = GetFlag(kZRObjectFlagShadow) ? GetShadowOffset() : 0;
    const bool both = m_hScrollbar != nullptr && m_vScrollbar != nullptr;
    auto place = [](ZRScrollbar* bar, int64_t x, int64_t y, int64_t w, int64_t h) {
        bar->SetBorderWidth(ZRlookandfeel == kLookWindows95 ? 0 : kBarBorder);
        bar->SetGeometry(ZRRectangle{int16_t(std::clamp<int64_t>(x, INT16_MIN, INT16_MAX)),
                                     int16_t(std::clamp<int64_t>(y, INT16_MIN, INT16_MAX)),
                                     uint16_t(std::clamp<int64_t>(w, 0, UINT16_MAX)),
                                     uint16_t(std::clamp<int64_t>(h, 0, UINT16_MAX))});
    };
    if (m_hScrollbar != nullptr) {
        int64_t x = left, y = int64_t(top) + height - thick, w = width;
        if (shadow <= 0)
            x += shadow;
        else
            y -= shadow;
        w = std::max<int64_t>(0, w - std::abs(shadow));
        if (both)
            w = std::max<int64_t>(0, w - (thick - 1));
        place(m_hScrollbar, x, y, w, thick);
    }
    if (m_vScrollbar != nullptr) {
        int64_t x = int64_t(left) + width - thick, y = top, h = height;
        if (shadow <= 0)
            y += shadow;
        else
            x -= shadow;
        h = std::max<int64_t>(0, h - std::abs(shadow));
        if (both)
            h = std::max<int64_t>(0, h - (thick - 1));
        place(m_vScrollbar, x, y, thick, h);
    }
    ResetScrollbars(false);
}

void ZRField::ResetScrollbars(bool)
{
    if ((m_hScrollbar == nullptr && m_vScrollbar == nullptr) || GetOpenCount() == 0)
        return;
    const ZRObjectHandle self(this);
    const double line = GetEffectiveTextHeight();
    const ZRRectangle inner = GetInnerRect();
    const ZRControlMargins& margins = GetMargins();
    if (m_hScrollbar != nullptr) {
        // The scroll's "scrollbarDrag" handler may delete the field, or take a scrollbar away,
        // which lays out what is left itself.
        HScroll(0);
        if (!self.IsValid() || m_hScrollbar == nullptr)
            return;
        const double total = std::max(0, margins.left + margins.right + int32_t(m_layoutWidth) - 8);
        if (inner.width > total)
            m_hScrollbar->SetParameters(0, total, line, total);
        else
            m_hScrollbar->SetParameters(m_hScroll, inner.width, line, total);
        m_hScrollbar->Redraw();
    }
    if (m_vScrollbar != nullptr) {
        VScroll(0);
        if (!self.IsValid() || m_vScrollbar == nullptr)
            return;
        const double total = std::max<int64_t>(0, int64_t(m_layoutHeight) + margins.top + margins.bottom - 12);
        if (inner.height >= total)
            m_vScrollbar->SetParameters(0, total, line, total);
        else
            m_vScrollbar->SetParameters(m_vScroll, inner.height, line, total);
        m_vScrollbar->Redraw();
    }
}

void ZRField::SaveScroll()
{
    if (!GetFlag(kZRFieldFlagVScrollbar))
        return;
    auto saved = std::find_if(m_savedScrolls.begin(), m_savedScrolls.end(),
                              [this](const auto& entry) { return entry.first == m_shownCardId; });
    if (saved != m_savedScrolls.end()) {
        saved->second = m_vScroll;
        return;
    }
    if (m_vScroll == 0)
        return;
    try {
        m_savedScrolls.emplace_back(m_shownCardId, m_vScroll);
    } catch (const std::bad_alloc&) {
        // The card shows its text from the top next time.
    }
}

void ZRField::SwapHilites(uint32_t shown)
{
    // Each card's text keeps its own hilites: those of the text going are kept, those of the
    // text coming are shown again.
    std::vector<uint32_t> coming;
    auto found = std::find_if(m_savedHilites.begin(), m_savedHilites.end(),
                              [shown](const auto& entry) { return entry.first == shown; });
    if (found != m_savedHilites.end()) {
        coming = std::move(found->second);
        m_savedHilites.erase(found);
    }
    if (!m_hilitedLines.empty()) {
        try {
            m_savedHilites.emplace_back(m_shownCardId, std::move(m_hilitedLines));
        } catch (const std::bad_alloc&) {
            // The card left shows no hilites when it comes back.
        }
    }
    m_hilitedLines = std::move(coming);
}

void ZRField::ScrollToTopIfShown(uint32_t cardId)
{
    if (GetOpenCount() == 0 || GetTextCardId(cardId) != GetTextCardId(0))
        return;
    m_hScroll = m_vScroll = 0;
    ResetScrollbars(true);
}

uint32_t ZRField::Open()
{
    const uint32_t count = ZRControl::Open();
    for (ZRScrollbar* bar : {m_hScrollbar, m_vScrollbar})
        if (bar != nullptr)
            bar->Open();
    // Opened for a card, or opened again for the next card while a background shows it: each
    // card's text starts at the top, or where the vertical scrollbar left it on that card.
    const uint32_t shown = GetTextCardId(0);
    if (count > 1 && shown == m_shownCardId)
        return count;
    if (count > 1) {
        SaveScroll();
        HoldRunImages(false);
    }
    if (shown != m_shownCardId)
        SwapHilites(shown);
    m_shownCardId = shown;
    // Images the text showed when it was last laid out animate again; new ones as it lays out.
    HoldRunImages(true);
    m_hScroll = m_vScroll = 0;
    if (GetFlag(kZRFieldFlagVScrollbar))
        for (const auto& [id, offset] : m_savedScrolls)
            if (id == shown)
                m_vScroll = offset;
    if (count == 1)
        LayoutScrollbars();
    else
        ResetScrollbars(true);
    return count;
}

void ZRField::Close()
{
    ZRFieldReleaseCursorHold(this);
    // A link held down when the field goes (a card change in "mouseDown") would stay pressed.
    ReleaseLink();
    if (GetOpenCount() == 1)
        HoldRunImages(false);
    ZRControl::Close();
    if (GetOpenCount() == 0)
        SaveScroll();
    for (ZRScrollbar* bar : {m_hScrollbar, m_vScrollbar})
        if (bar != nullptr && bar->GetOpenCount() > GetOpenCount())
            bar->Close();
}

void ZRField::SetRect(const ZRRectangle& rect)
{
    ZRControl::SetRect(rect);
    if (GetOpenCount() > 0)
        LayoutScrollbars();
}
