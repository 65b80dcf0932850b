// The stack's window and view settings that properties read and write: the second flag word,
// the window-shape image, the menubar, showInvisibles, the user scale, the document's path,
// fullscreen and its mode, and the tile cache's settings. Nothing here draws: the window made
// for the stack later is built from these values.
#include "exec/interface_state.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/object_resolvers.h"
#include "objects/stack.h"
#include "objects/stack_window_shape.h"
#include "render/tile_cache.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

constexpr uint32_t kTileSize = 32;
constexpr uint32_t kAcceleratedCacheLimit = 0x2000000;
constexpr uint32_t kCompositorCacheLimit = 0x400000;
constexpr uint32_t kSoftwareCompositor = 1;

}  // namespace

bool ZRStack::ChangeSecondFlag(bool set, uint32_t mask)
{
    uint32_t flags = set ? m_secondFlags | mask : m_secondFlags & ~mask;
    bool changed = flags != m_secondFlags;
    m_secondFlags = flags;
    return changed;
}

void ZRStack::SetWindowShapeId(uint32_t id)
{
    // Taking a shape away gives the default decorations back; a stack that has no shape keeps its
    // own (a whole-object property array sets 0 on every stack it is given to).
    if (id == 0 && m_windowShapeId == 0 && (m_decorations & kZRDecorationWindowShape) == 0)
        return;
    m_windowShapeId = id;
    if (id != 0) {
        SetFlag(true, kZRStackFlagDecorationsExplicit);
        m_decorations = uint16_t((m_decorations & kZRDecorationNoShadow) | kZRDecorationWindowShape);
    } else {
        m_decorations = uint16_t(m_decorations & ~kZRDecorationWindowShape);
        SetFlag(false, kZRStackFlagDecorationsExplicit);
    }
    // An open window takes the new shape at once.
    ZRStackLoadWindowShape(this);
}

bool ZRStack::SetMenubar(ZRStringRef name)
{
    ZRNameRef menubar = nullptr;
    if (name != nullptr && ZRStringGetLength(name) != 0 && !ZRNameCreate(name, &menubar))
        return false;
    ZRValueRelease(m_menubar);
    m_menubar = menubar;
    SetFlag(menubar != nullptr, kZRStackFlagHasMenubar);
    return true;
}

void ZRStack::UpdateMenubar()
{
    if (GetOpenCount() == 0 || !GetState(kZRStackStateActivated) || ZRlockmenus)
        return;
    uint32_t tool = GetEffectiveTool(*this);
    bool editingMenus =
        GetState(kZRStackStateEditMenus) && m_mode < kZRStackModePulldown && m_mode != kZRStackModePalette;
    ZRObject* group = nullptr;
    if (m_menubar != nullptr && !editingMenus && (tool == kZRToolBrowse || !ZRdefaultmenubar.IsValid()))
        group = FindObject(kZRObjectTypeGroup, ZRNameGetString(m_menubar));
    if (group != nullptr)
        ZRmenubar.Assign(group);
    else
        ZRmenubar.Clear();
    if (ZRscreen != nullptr)
        ZRscreen->UpdateMenubar();
}

bool ZRStack::GetEffectiveShowInvisibles() const
{
    return m_showInvisibles == 0 ? ZRshowinvisibles : m_showInvisibles == 1;
}

void ZRStack::SetDocumentFileName(ZRStringRef path)
{
    ZRStringRef old = m_documentFileName;
    m_documentFileName = static_cast<ZRStringRef>(ZRValueRetain(path != nullptr ? path : kZREmptyString));
    ZRValueRelease(old);
}

void ZRStack::SetViewFullscreen(bool on)
{
    if (on == IsViewFullscreen())
        return;
    if (on)
        m_preFullscreenRect = GetRect();
    ChangeSecondFlag(on, kZRStackSecondFlagFullscreen);
    // The window fills the display, or goes back to the stack's own place, at once.
    if (!on && !(m_preFullscreenRect == GetRect()))
        SetRect(m_preFullscreenRect);
    else if (IsOpenInWindow())
        SyncWindowRect(false);
    else
        UpdateView(false);
    if (m_window != nullptr && ZRscreen != nullptr && IsOpenInWindow())
        ZRscreen->UpdateWindowStyle(m_window);
}

// The cache itself is made at the window's next redraw; switching off drops it at once.
void ZRStack::SetAcceleratedRendering(bool on)
{
    if (!on) {
        m_compositorType = 0;
        ZRTileCacheDestroy(m_tileCache);
        m_tileCache = nullptr;
        RedrawAll();
        return;
    }
    if (!HasTileCache()) {
        m_compositorTileSize = kTileSize;
        m_compositorCacheLimit = kAcceleratedCacheLimit;
    }
    m_compositorType = kSoftwareCompositor;
    if (m_tileCache != nullptr)
        ZRTileCacheSetCompositorType(m_tileCache, m_compositorType);
    RedrawAll();
}

void ZRStack::SetCompositorType(uint32_t type)
{
    if (type == 0) {
        SetAcceleratedRendering(false);
        return;
    }
    if (!HasTileCache()) {
        m_compositorTileSize = kTileSize;
        m_compositorCacheLimit = kCompositorCacheLimit;
    }
    m_compositorType = type;
    if (m_tileCache != nullptr)
        ZRTileCacheSetCompositorType(m_tileCache, type);
    RedrawAll();
}

void ZRStack::SetCompositorCacheLimit(uint32_t limit)
{
    if (!HasTileCache())
        return;
    m_compositorCacheLimit = limit;
    if (m_tileCache != nullptr)
        ZRTileCacheSetCacheLimit(m_tileCache, limit);
    RedrawAll();
}

void ZRStack::SetCompositorTileSize(uint32_t size)
{
    if (!HasTileCache())
        return;
    m_compositorTileSize = size;
    if (m_tileCache != nullptr)
        ZRTileCacheSetTileSize(m_tileCache, size);
    RedrawAll();
}

bool ZRStackIsValidTileSize(uint32_t n)
{
    return n >= 16 && n <= 256 && (n & (n - 1)) == 0;
}
