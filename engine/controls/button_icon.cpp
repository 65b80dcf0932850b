// The image a button shows for its state. Each of six states may name an image by id; a state
// without one shows the plain icon. The image is found through the button's behaviours, owners and
// stack, then every stack, and is held by a handle, so an image that goes away is simply no
// longer shown. The image shown is held open with the button among its referrers, so that its
// changes and its animation frames redraw the button.
#include "controls/button.h"

#include "controls/image.h"
#include "objects/rectangle.h"
#include "runtime/globals.h"

void ZRButton::UpdateIcon()
{
    if (GetOpenCount() == 0 || !m_hasIcons)
        return;
    const ZRPoint mouse = GetMousePosition();
    const bool hover = m_hovering && IsInside(mouse.x, mouse.y) && m_iconIds[kZRButtonIconHover] != 0;
    uint32_t state = kZRButtonIconIcon;
    if (GetFlag(kZRObjectFlagDisabled))
        state = kZRButtonIconDisabled;
    else if (GetState(kZRButtonStateArmed))
        state = (ZRbuttonstate & 1) != 0 ? kZRButtonIconHilited : hover ? kZRButtonIconHover : kZRButtonIconArmed;
    else if (GetState(kZRButtonStateHilited))
        state = kZRButtonIconHilited;
    else if (hover)
        state = kZRButtonIconHover;
    else if (GetState(kZRButtonStateVisited))
        state = kZRButtonIconVisited;
    if (m_iconIds[state] == 0)
        state = kZRButtonIconIcon;
    const uint32_t id = m_iconIds[state];
    if (ZRObject* shown = m_currentIcon.Get()) {
        if (shown->GetId() == id)
            return;
        ReleaseIcon();
    }
    if (id == 0)
        return;
    if (ZRObject* found = ResolveImageById(id)) {
        m_currentIcon.Assign(found);
        // Held open while shown, the image tells the button when its picture changes.
        if (auto* image = dynamic_cast<ZRImage*>(found))
            image->OpenForReferrer(this, false);
    }
}

void ZRButton::ReleaseIcon()
{
    ZRObject* shown = m_currentIcon.Get();
    m_currentIcon.Clear();
    if (auto* image = dynamic_cast<ZRImage*>(shown))
        image->ReleaseReferrer(this);
}

void ZRButton::SetIconId(uint32_t state, uint32_t id)
{
    if (!m_hasIcons) {
        m_iconIds = {};
        m_hasIcons = true;
    }
    if (m_iconIds[state] != id) {
        m_iconIds[state] = id;
        bool any = false;
        for (uint32_t each : m_iconIds)
            any = any || each != 0;
        SetFlag(any, kZRButtonFlagHasIcons | kZRButtonFlagShowIcon);
        if (any) {
            UpdateIcon();
        } else {
            ReleaseIcon();
            m_hasIcons = false;
        }
    } else if (id == 0 && m_iconIds == std::array<uint32_t, 6>{}) {
        m_hasIcons = false;
    }
    Redraw();
}

bool ZRButton::ImageChanged(ZRObject* image, bool deleted)
{
    if (image == nullptr || m_currentIcon.Get() != image)
        return false;
    if (deleted)
        m_currentIcon.Clear();
    Redraw();
    return true;
}

bool ZRButton::GetShape(ZRObjectShape* shape)
{
    const ZRRectangle rect = GetRect();
    const bool iconOnly =
        GetFlag(kZRButtonFlagShowIcon) &&
        !GetFlag(kZRButtonFlagShowName | kZRObjectFlagOpaque | kZRObjectFlagShadow | kZRObjectFlagShowBorder) &&
        !(GetFlag(kZRButtonFlagHiliteBorder) && GetState(kZRButtonStateHilited)) &&
        !(GetFlag(kZRButtonFlagArmBorder) && GetState(kZRButtonStateArmed)) &&
        !(GetState(kZRObjectStateFocused) && (GetExtraFlags() & kZRObjectExtraFocusBorderHidden) == 0);
    if (!iconOnly) {
        *shape = ZRObjectShape{kZRObjectShapeDrawn, rect, nullptr, 1.0f, ZRPoint{0, 0}};
        return true;
    }
    ZRObject* image = m_currentIcon.Get();
    if (image == nullptr) {
        *shape = ZRObjectShape{kZRObjectShapeNone, rect, nullptr, 1.0f, ZRPoint{0, 0}};
        return true;
    }
    if (!image->GetShape(shape))
        return false;
    // The image is centred within the margins.
    const ZRControlMargins& margins = GetMargins();
    const ZRRectangle own = image->GetRect();
    shape->rect.x = int16_t(rect.x + margins.left + (rect.width - margins.left - margins.right) / 2 - own.width / 2);
    shape->rect.y = int16_t(rect.y + margins.top + (rect.height - margins.top - margins.bottom) / 2 - own.height / 2);
    shape->rect.width = own.width;
    shape->rect.height = own.height;
    return true;
}

void ZRButton::ReleaseShape(ZRObjectShape& shape)
{
    if (shape.kind == kZRObjectShapeMask)
        if (ZRObject* image = m_currentIcon.Get())
            image->ReleaseShape(shape);
}
