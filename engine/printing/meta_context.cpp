// Recording and replay of the meta context. Recording never fails its caller: when memory runs
// out the drawing call is dropped and the context stays usable, and a group that cannot be made
// becomes one more nesting of the enclosing group so that the layer calls stay balanced.
#include "printing/meta_context.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "controls/vector_path.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "graphics/image.h"
#include "images/image_pattern.h"
#include "render/graphics_context.h"
#include "runtime/ui_context.h"

namespace {

const ZRColor kBlack{0, 0, 0};
const ZRColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
const ZRColor kGray{0x8080, 0x8080, 0x8080};
const ZRColor kBackground{49344, 49344, 49344};

// Inks for which a layer needs no group of its own while recording, and for which a group being
// rasterised need not have the page below it copied in first.
bool IsPlainInk(ZRInk ink)
{
    return ink == kZRInkSrcCopy || ink == kZRInkBlendSrcOver;
}

}  // namespace

// Copies a record, taking a reference of its own on the pattern. The copied gradient still points
// at the stop arrays of the other record, and the shared flag comes along too, so WritableFill
// repoints the one and clears the other before the copy is used.
ZRMarkFill::ZRMarkFill(const ZRMarkFill& other)
    : color(other.color),
      style(other.style),
      pattern(ZRPatternRetain(other.pattern)),
      originX(other.originX),
      originY(other.originY),
      hasGradient(other.hasGradient),
      gradient(other.gradient),
      stopOffsets(other.stopOffsets),
      stopColors(other.stopColors),
      shared(other.shared)
{
}

ZRMarkFill::~ZRMarkFill()
{
    ZRPatternRelease(pattern);
}

// Retains the new pattern before releasing the old one, so setting the pattern already held cannot
// drop its last reference in between.
void ZRMarkFill::SetPattern(ZRPattern* held)
{
    ZRPatternRetain(held);
    ZRPatternRelease(pattern);
    pattern = held;
}

// A mark owns one reference each to its text, image and path, handed over or taken by the drawing
// calls. Child marks, strokes and fills are held by smart pointers and go by themselves.
ZRMark::~ZRMark()
{
    if (text != nullptr)
        ZRValueRelease(text);
    if (image.image != nullptr)
        ZRGImageRelease(image.image);
    if (path != nullptr)
        path->Release();
}

// Builds the root group, whose clip is the whole recorded area. Either both the root and its entry
// in m_groups exist or neither does: if the push fails, the root is dropped again. The recording
// calls therefore test m_groups and the replaying ones test m_root, and both then do nothing.
ZRMetaContext::ZRMetaContext(const ZRRectangle& area) : m_clip(area)
{
    m_root.reset(new (std::nothrow) ZRMark());
    if (m_root != nullptr) {
        m_root->kind = kZRMarkGroup;
        m_root->clip = area;
        try {
            m_groups.push_back(GroupNode{m_root.get(), 0});
        } catch (const std::bad_alloc&) {
            m_root.reset();
        }
    }
}

// A context still locked when the recorder goes away is released here without its drawing being
// recorded.
ZRMetaContext::~ZRMetaContext()
{
    if (m_locked != nullptr)
        ZRGContextRelease(m_locked);
}

// --- Layers and clip

void ZRMetaContext::BeginLayer(bool isolate)
{
    if (m_groups.empty())
        return;
    // A layer that would change nothing is merely counted on the enclosing group. Its EndLayer
    // takes the count back, so the mark tree gets no needless groups. Full opacity here is 255.
    if (!isolate && m_opacity == 255 && IsPlainInk(m_ink) && !m_groups.back().group->hasEffects) {
        m_groups.back().nesting++;
        return;
    }
    // The group is appended as a child of the current one and gets the current clip. It needs
    // neither stroke nor fill, since its marks bring their own.
    ZRMark* group = Append(kZRMarkGroup, false, false);
    if (group == nullptr) {
        m_groups.back().nesting++;
        return;
    }
    group->opacity = m_opacity;
    group->ink = m_ink;
    try {
        // The stack holds plain pointers to groups owned by their parents. Marks appended from
        // here on go into this group until the matching EndLayer.
        m_groups.push_back(GroupNode{group, 0});
    } catch (const std::bad_alloc&) {
        m_groups.back().nesting++;
    }
}

// Opens an isolated layer that carries effects. False means that nothing of it would show and no
// layer was opened, so the caller must not call EndLayer; after true it must, even if memory ran
// out and the layer was only counted as a nesting.
bool ZRMetaContext::BeginLayerWithEffects(const ZRBitmapEffects& effects, const ZRRectangle& shape)
{
    // What shows in the clip may come from outside it (a shadow's offset, a glow's reach): the
    // layer's content is recorded over the part of the shape the effects there are made from.
    const ZRRectangle source = ZRBitmapEffectsComputeSourceRect(&effects, shape, m_clip);
    if (ZRRectangleIsEmpty(source))
        return false;
    const size_t depth = m_groups.size();
    BeginLayer(true);
    // The depth grows only when a group was really made. Without this test, a failed BeginLayer
    // would put the effects on the enclosing group.
    if (m_groups.size() > depth) {
        ZRMark* group = m_groups.back().group;
        group->hasEffects = true;
        group->effects = effects;
        group->effectArea = shape;
        // The group itself keeps the clip in force before the call, which is where the result
        // shows, while its content is recorded against the source area. ReplayMarkInto repeats
        // this split. EndLayer does not put the old clip back.
        m_clip = source;
    }
    return true;
}

// Closes the innermost layer. Counted nestings are undone before the group is popped, because they
// were opened after it: a group with two nestings needs three calls to close.
void ZRMetaContext::EndLayer()
{
    if (m_groups.empty())
        return;
    if (m_groups.back().nesting > 0) {
        m_groups.back().nesting--;
        return;
    }
    // The root stays for the life of the context.
    if (m_groups.size() > 1)
        m_groups.pop_back();
}

void ZRMetaContext::Save()
{
    try {
        m_clips.push_back(m_clip);
    } catch (const std::bad_alloc&) {
        // An unbalanced Restore then finds the stack empty and keeps the clip.
    }
}

void ZRMetaContext::Restore()
{
    if (m_clips.empty())
        return;
    m_clip = m_clips.back();
    m_clips.pop_back();
}

void ZRMetaContext::ClipToRect(const ZRRectangle& rect)
{
    m_clip = ZRRectangleIntersect(m_clip, rect);
}

// Goes back to the clip the current group was made with, not to the whole area, so drawing in a
// layer cannot widen past its group. The saved clips are left alone.
void ZRMetaContext::ClearClip()
{
    if (!m_groups.empty())
        m_clip = m_groups.back().group->clip;
}

// --- State records

ZRMarkStroke& ZRMetaContext::WritableStroke()
{
    // Gives a stroke record that may be changed. Once a mark refers to a record it is shared and
    // must stay as it is, or marks already recorded would change too. The fresh record here has
    // default values, so callers that want to keep the old attributes copy the shared record
    // first.
    if (m_stroke == nullptr || m_stroke->shared) {
        auto fresh = std::make_shared<ZRMarkStroke>();
        m_stroke = fresh;
    }
    return *m_stroke;
}

// Gives a fill record that may be changed, for the foreground or the background slot. The slot is
// replaced only after the copy has succeeded, so running out of memory leaves the previous state
// in force.
ZRMarkFill& ZRMetaContext::WritableFill(std::shared_ptr<ZRMarkFill>& slot)
{
    if (slot == nullptr || slot->shared) {
        // A fresh record starts from the one it replaces, so that setting the colour keeps the
        // pattern and gradient in force on the card.
        auto fresh = slot != nullptr ? std::make_shared<ZRMarkFill>(*slot) : std::make_shared<ZRMarkFill>();
        fresh->shared = false;
        // The copied gradient points into the arrays of the old record, which may be freed before
        // this one. It is turned to this record's own copies of the stops.
        if (fresh->hasGradient) {
            fresh->gradient.stopOffsets = fresh->stopOffsets.data();
            fresh->gradient.stopColors = fresh->stopColors.data();
        }
        slot = fresh;
    }
    return *slot;
}

void ZRMetaContext::SetForeground(const ZRColor& color)
{
    // Setting the same colour again keeps the current record, so a long run of marks in one colour
    // shares a single record instead of copying one per call.
    if (m_fill != nullptr && m_fill->color == color)
        return;
    try {
        WritableFill(m_fill).color = color;
    } catch (const std::bad_alloc&) {
    }
}

void ZRMetaContext::SetBackground(const ZRColor& color)
{
    if (m_background != nullptr && m_background->color == color)
        return;
    try {
        WritableFill(m_background).color = color;
    } catch (const std::bad_alloc&) {
    }
}

void ZRMetaContext::SetDashes(uint16_t offset, const uint8_t* dashes, uint16_t count)
{
    try {
        // Dashes always start a record of their own, with the default line attributes.
        auto fresh = std::make_shared<ZRMarkStroke>();
        fresh->dashOffset = offset;
        fresh->dashes.assign(dashes, dashes + count);
        if (m_stroke != nullptr && !m_stroke->shared) {
            fresh->width = m_stroke->width;
            fresh->style = m_stroke->style;
            fresh->cap = m_stroke->cap;
            fresh->join = m_stroke->join;
            fresh->miterLimit = m_stroke->miterLimit;
        }
        m_stroke = fresh;
    } catch (const std::bad_alloc&) {
    }
}

void ZRMetaContext::SetFillStyle(uint16_t style, ZRPattern* pattern, int16_t x, int16_t y)
{
    // Tiling without a pattern is treated as a solid fill with its origin at 0, 0. This is done
    // before the comparison below, so that asking for it repeatedly is recognised as no change.
    if (style == kZRFillStyleTiled && pattern == nullptr) {
        style = kZRFillStyleSolid;
        x = y = 0;
    }
    if (m_fill != nullptr && m_fill->style == style && m_fill->pattern == pattern && m_fill->originX == x &&
        m_fill->originY == y)
        return;
    try {
        ZRMarkFill& fill = WritableFill(m_fill);
        fill.style = style;
        fill.SetPattern(pattern);
        fill.originX = x;
        fill.originY = y;
    } catch (const std::bad_alloc&) {
    }
}

// Reports the fill in force, or a solid one when none has been set. The pattern is handed out
// without an extra reference, so it remains the record's.
void ZRMetaContext::GetFillStyle(uint16_t* style, ZRPattern** pattern, int16_t* x, int16_t* y) const
{
    *style = m_fill != nullptr ? m_fill->style : uint16_t(kZRFillStyleSolid);
    *pattern = m_fill != nullptr ? m_fill->pattern : nullptr;
    *x = m_fill != nullptr ? m_fill->originX : int16_t(0);
    *y = m_fill != nullptr ? m_fill->originY : int16_t(0);
}

void ZRMetaContext::SetLineAttributes(uint16_t width, uint16_t lineStyle, uint16_t capStyle, uint16_t joinStyle)
{
    if (m_stroke != nullptr && m_stroke->width == width && m_stroke->style == lineStyle && m_stroke->cap == capStyle &&
        m_stroke->join == joinStyle)
        return;
    try {
        // WritableStroke would answer a shared record with a default one, so the copy is made here
        // first. It then finds an unshared record and returns that, or makes a new one if there
        // was none.
        if (m_stroke != nullptr && m_stroke->shared) {
            // A fresh record keeps the dashes the card set before.
            auto fresh = std::make_shared<ZRMarkStroke>(*m_stroke);
            fresh->shared = false;
            m_stroke = fresh;
        }
        ZRMarkStroke& stroke = WritableStroke();
        stroke.width = width;
        stroke.style = lineStyle;
        stroke.cap = capStyle;
        stroke.join = joinStyle;
    } catch (const std::bad_alloc&) {
    }
}

void ZRMetaContext::GetLineAttributes(uint16_t* width, uint16_t* lineStyle, uint16_t* capStyle,
                                      uint16_t* joinStyle) const
{
    // Before any stroke has been set, the answer comes from a default record, the same values that
    // Append would give to the first stroked mark.
    const ZRMarkStroke defaults;
    const ZRMarkStroke& stroke = m_stroke != nullptr ? *m_stroke : defaults;
    *width = stroke.width;
    *lineStyle = stroke.style;
    *capStyle = stroke.cap;
    *joinStyle = stroke.join;
}

void ZRMetaContext::SetMiterLimit(double limit)
{
    try {
        // As in SetLineAttributes, a shared record is copied first so that width, dashes and the
        // rest survive a change of the miter limit.
        if (m_stroke != nullptr && m_stroke->shared) {
            auto fresh = std::make_shared<ZRMarkStroke>(*m_stroke);
            fresh->shared = false;
            m_stroke = fresh;
        }
        WritableStroke().miterLimit = limit;
    } catch (const std::bad_alloc&) {
    }
}

void ZRMetaContext::GetMiterLimit(double* limit) const
{
    *limit = m_stroke != nullptr ? m_stroke->miterLimit : 0;
}

void ZRMetaContext::SetGradient(const ZRGradientSettings* settings)
{
    // Clearing a gradient that is not set would only split off a needless record.
    if (settings == nullptr && (m_fill == nullptr || !m_fill->hasGradient))
        return;
    try {
        ZRMarkFill& fill = WritableFill(m_fill);
        // Settings whose low four bits of kind are zero count as no gradient, just like null. The
        // stops left in the record are then not read, since replay looks at hasGradient first.
        fill.hasGradient = settings != nullptr && (settings->kind & 0xF) != 0;
        if (!fill.hasGradient)
            return;
        fill.gradient = *settings;
        // The stops are copied because the mark may be replayed long after the caller's arrays are
        // gone. The pointers are set after both copies, as assigning can move the storage.
        fill.stopOffsets.assign(settings->stopOffsets, settings->stopOffsets + settings->stopCount);
        fill.stopColors.assign(settings->stopColors, settings->stopColors + settings->stopCount);
        fill.gradient.stopOffsets = fill.stopOffsets.data();
        fill.gradient.stopColors = fill.stopColors.data();
    } catch (const std::bad_alloc&) {
    }
}

// --- Marks

ZRMark* ZRMetaContext::Append(ZRMarkKind kind, bool stroke, bool fill)
{
    if (m_groups.empty())
        return nullptr;
    try {
        auto mark = std::make_unique<ZRMark>();
        mark->kind = kind;
        mark->clip = m_clip;
        if (stroke) {
            if (m_stroke == nullptr)
                m_stroke = std::make_shared<ZRMarkStroke>();
            // From here on the record belongs to the mark as well. The flag makes the next state
            // change start a new record instead of altering this one.
            m_stroke->shared = true;
            mark->stroke = m_stroke;
        }
        if (fill) {
            if (m_fill == nullptr)
                m_fill = std::make_shared<ZRMarkFill>();
            m_fill->shared = true;
            mark->fill = m_fill;
        }
        ZRMark* group = m_groups.back().group;
        group->children.push_back(std::move(mark));
        // Children are held by pointer, so the address stays valid when the vector grows. Open
        // groups in m_groups rely on this too.
        return group->children.back().get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The stroke width for a shape drawn inside its rectangle, otherwise 0. Replay only asks whether
// the value is above 0 and passes that on as the inside flag.
uint16_t ZRMetaContext::Inset(bool inside) const
{
    return inside && m_stroke != nullptr ? m_stroke->width : 0;
}

ZRMark* ZRMetaContext::AppendShape(ZRMarkKind kind, const ZRRectangle& rect, bool stroke, bool inside)
{
    // Fill is passed as true for outlines as well, because the foreground colour lives in the fill
    // record. Whether the mark has a stroke record is what tells an outline from a filled shape at
    // replay.
    ZRMark* mark = Append(kind, stroke, true);
    if (mark != nullptr) {
        mark->rect = rect;
        mark->inset = stroke || inside ? Inset(inside) : 0;
    }
    return mark;
}

void ZRMetaContext::DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    if (ZRMark* mark = Append(kZRMarkLine, true, true)) {
        try {
            // If the points cannot be stored the mark stays without any, and replay skips a line
            // that does not have exactly two.
            mark->points = {ZRPoint{x1, y1}, ZRPoint{x2, y2}};
        } catch (const std::bad_alloc&) {
        }
    }
}

void ZRMetaContext::DrawLines(const ZRPoint* points, uint16_t count, bool closed)
{
    if (ZRMark* mark = Append(kZRMarkPolygon, true, true)) {
        try {
            mark->points.assign(points, points + count);
        } catch (const std::bad_alloc&) {
        }
        mark->closed = closed;
    }
}

void ZRMetaContext::DrawSegments(const ZRLineSegment* segments, uint16_t count)
{
    // Each segment becomes a line mark of its own, so running out of memory part way loses single
    // segments rather than the whole call.
    for (uint16_t i = 0; i < count; i++)
        DrawLine(segments[i].x1, segments[i].y1, segments[i].x2, segments[i].y2);
}

void ZRMetaContext::DrawText(float x, int16_t y, ZRStringRef text, ZRFont* font, bool image, bool split,
                             bool rightToLeft)
{
    DrawTextSubstring(x, y, text, ZRRange{0, ZRStringGetLength(text)}, font, image, split, rightToLeft);
}

// Records a copy of the given range, so the caller may change or release its string afterwards.
// The last two arguments are not recorded: replay passes fixed values for them.
void ZRMetaContext::DrawTextSubstring(float x, int16_t y, ZRStringRef text, ZRRange range, ZRFont* font, bool image,
                                      bool, bool)
{
    if (text == nullptr || range.length == 0 || ZRStringGetLength(text) == 0)
        return;
    ZRStringRef characters = nullptr;
    if (!ZRStringCopySubstring(text, range, &characters)) {
        ZRErrorReset();
        return;
    }
    ZRMark* mark = Append(kZRMarkText, false, true);
    if (mark == nullptr) {
        // The copied characters belong to this function until a mark takes them over, so they must
        // be released if there is no mark.
        ZRValueRelease(characters);
        return;
    }
    mark->text = characters;
    mark->font = font;
    // The fraction is cut off toward zero: 3.7 is recorded as 3, and -2.5 as -2.
    mark->x = float(int32_t(x));
    mark->y = y;
    if (image && m_background != nullptr) {
        // Only text drawn with its background refers to that record. It is marked shared so that
        // the next SetBackground leaves this text's colour alone. At replay, the presence of the
        // record is what asks for the background.
        m_background->shared = true;
        mark->background = m_background;
    }
}

void ZRMetaContext::DrawRect(const ZRRectangle& rect, bool inside)
{
    AppendShape(kZRMarkRectangle, rect, true, inside);
}

void ZRMetaContext::FillRect(const ZRRectangle& rect, bool inside)
{
    AppendShape(kZRMarkRectangle, rect, false, inside);
}

void ZRMetaContext::FillRects(const ZRRectangle* rects, uint16_t count)
{
    for (uint16_t i = 0; i < count; i++)
        AppendShape(kZRMarkRectangle, rects[i], false, false);
}

void ZRMetaContext::FillPolygon(const ZRPoint* points, uint16_t count)
{
    if (ZRMark* mark = Append(kZRMarkPolygon, false, true)) {
        try {
            mark->points.assign(points, points + count);
        } catch (const std::bad_alloc&) {
        }
        mark->closed = true;
    }
}

void ZRMetaContext::DrawRoundRect(const ZRRectangle& rect, uint16_t radius, bool inside)
{
    if (ZRMark* mark = AppendShape(kZRMarkRoundRectangle, rect, true, inside))
        mark->radius = radius;
}

void ZRMetaContext::FillRoundRect(const ZRRectangle& rect, uint16_t radius, bool inside)
{
    if (ZRMark* mark = AppendShape(kZRMarkRoundRectangle, rect, false, inside))
        mark->radius = radius;
}

void ZRMetaContext::DrawArc(const ZRRectangle& rect, uint16_t start, uint16_t angle, bool inside)
{
    if (ZRMark* mark = AppendShape(kZRMarkArc, rect, true, inside)) {
        mark->start = start;
        mark->angle = angle;
    }
}

// Same mark as DrawArc, but closed. Replay uses that flag to choose between the two calls.
void ZRMetaContext::DrawSegment(const ZRRectangle& rect, uint16_t start, uint16_t angle, bool inside)
{
    if (ZRMark* mark = AppendShape(kZRMarkArc, rect, true, inside)) {
        mark->start = start;
        mark->angle = angle;
        mark->closed = true;
    }
}

void ZRMetaContext::FillArc(const ZRRectangle& rect, uint16_t start, uint16_t angle, bool inside)
{
    if (ZRMark* mark = AppendShape(kZRMarkArc, rect, false, inside)) {
        mark->start = start;
        mark->angle = angle;
        mark->closed = true;
    }
}

void ZRMetaContext::DrawPath(ZRPath* path)
{
    if (path == nullptr)
        return;
    // The mark holds a reference to the path, not a copy of its outline. The destructor gives the
    // reference back.
    if (ZRMark* mark = Append(kZRMarkPath, true, true))
        mark->path = path->Retain();
}

void ZRMetaContext::FillPath(ZRPath* path, bool evenOdd)
{
    if (path == nullptr)
        return;
    if (ZRMark* mark = Append(kZRMarkPath, false, true)) {
        mark->path = path->Retain();
        mark->evenOdd = evenOdd;
    }
}

// Records part of an image, drawn at the size given by sw and sh. The clip is narrowed to that
// destination first, so a group made for the image is no larger than the image itself, and the old
// clip is put back at the end.
void ZRMetaContext::DrawImage(const ZRImageDrawInfo& info, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh, int16_t dx,
                              int16_t dy)
{
    if (info.image == nullptr)
        return;
    // A translucent image, or one drawn in another ink, goes in a group that carries them.
    const bool grouped = !ZRGImageIsOpaque(info.image) || m_ink != kZRInkSrcCopy || m_opacity != 255;
    const ZRRectangle saved = m_clip;
    m_clip = ZRRectangleIntersect(m_clip, ZRRectangle{dx, dy, sw, sh});
    if (grouped)
        BeginLayer(true);
    if (ZRMark* mark = Append(kZRMarkImage, false, false)) {
        mark->image = info;
        // The assignment above copied only the handle. The mark needs its own reference, as the
        // caller may release the image right after the call, which UnlockGContext does.
        mark->image.image = ZRGImageRetain(info.image);
        mark->sx = sx;
        mark->sy = sy;
        mark->sw = sw;
        mark->sh = sh;
        mark->dx = dx;
        mark->dy = dy;
    }
    if (grouped)
        EndLayer();
    m_clip = saved;
}

void ZRMetaContext::DrawLink(ZRStringRef target, const ZRRectangle& region)
{
    // The target is copied and then owned by the mark, as with text. The region is stored
    // unclipped; CollectLinks cuts it to the clips around it.
    ZRStringRef copy = nullptr;
    if (target == nullptr || !ZRStringCopy(target, &copy)) {
        ZRErrorReset();
        return;
    }
    ZRMark* mark = Append(kZRMarkLink, false, false);
    if (mark == nullptr) {
        ZRValueRelease(copy);
        return;
    }
    mark->text = copy;
    mark->rect = region;
}

// Hands out a bitmap context covering the current clip, to be given back through UnlockGContext.
// One can be out at a time. An empty clip is refused, which also keeps the division below from
// having a zero area.
bool ZRMetaContext::LockGContext(ZRGContextRef* out)
{
    if (m_locked != nullptr || ZRRectangleIsEmpty(m_clip))
        return false;
    // What is drawn here (a widget's canvas, a vector drawing) reaches the page as an image: one
    // of four pixels a unit, as far as 4096 x 4096 pixels allow, so that it prints sharp.
    constexpr double kMaxPixels = 4096.0 * 4096.0;
    // For a clip of 100 x 100 the root gives 40.96, held to 4, so the bitmap is 400 x 400. For
    // 2048 x 2048 it gives 2 and the bitmap is 4096 x 4096. The scale does not go below one pixel
    // a unit.
    const double scale = std::clamp(std::sqrt(kMaxPixels / (double(m_clip.width) * m_clip.height)), 1.0, 4.0);
    if (!ZRGContextCreate(uint32_t(std::ceil(m_clip.width * scale)), uint32_t(std::ceil(m_clip.height * scale)), true,
                          &m_locked)) {
        ZRErrorReset();
        m_locked = nullptr;
        return false;
    }
    // With the scale set before the shift, the caller can draw in the recorder's own coordinates:
    // the clip's top left corner lands on pixel 0, 0.
    ZRGContextScaleCTM(m_locked, float(scale), float(scale));
    ZRGContextTranslateCTM(m_locked, -float(m_clip.x), -float(m_clip.y));
    m_lockedArea = m_clip;
    m_lockedScale = float(scale);
    // Keeps the clip for UnlockGContext to restore, so whatever clipping happens while the context
    // is out does not cut the resulting image.
    Save();
    *out = m_locked;
    return true;
}

void ZRMetaContext::UnlockGContext(ZRGContextRef context)
{
    if (context == nullptr || context != m_locked)
        return;
    // Must come before DrawImage, which intersects with the clip in force.
    Restore();
    ZRGRaster raster{kZRGRasterFormatPremultiplied, ZRGContextGetWidth(context), ZRGContextGetHeight(context),
                     ZRGContextGetWidth(context) * 4, ZRGContextGetPixels(context)};
    ZRGImageRef image = nullptr;
    // The raster only describes the context's own pixels, so they are copied into an image before
    // the context is released below.
    if (ZRGContextIsValid(context) && ZRGImageCreateWithRasterMutableCopy(&raster, &image)) {
        ZRImageDrawInfo info{};
        info.image = image;
        info.filter = m_lockedScale > 1 ? kZRGImageFilterHigh : kZRGImageFilterNone;
        // The image has m_lockedScale pixels to the unit, while the size passed to DrawImage is in
        // units. A 100 x 100 area locked at 4 is a 400 x 400 image drawn at 100 x 100.
        info.xScale = info.yScale = m_lockedScale;
        DrawImage(info, 0, 0, m_lockedArea.width, m_lockedArea.height, m_lockedArea.x, m_lockedArea.y);
        ZRGImageRelease(image);
    } else {
        ZRErrorReset();
    }
    ZRGContextRelease(m_locked);
    m_locked = nullptr;
}

const ZRColor& ZRMetaContext::GetBlackColor() const
{
    return ZRscreen != nullptr ? ZRscreen->GetBlack() : kBlack;
}

const ZRColor& ZRMetaContext::GetWhiteColor() const
{
    return ZRscreen != nullptr ? ZRscreen->GetWhite() : kWhite;
}

const ZRColor& ZRMetaContext::GetGrayColor() const
{
    return ZRscreen != nullptr ? ZRscreen->GetGray() : kGray;
}

const ZRColor& ZRMetaContext::GetBackgroundColor() const
{
    return ZRscreen != nullptr ? ZRscreen->GetBackground() : kBackground;
}

// --- Replay

void ZRMetaContext::Replay(ZRContext& target) const
{
    if (m_root == nullptr)
        return;
    target.SetOpacity(255);
    target.SetInk(kZRInkSrcCopy);
    // The root's children are replayed rather than the root, so the target does not get an extra
    // layer around everything.
    for (const auto& child : m_root->children)
        ReplayMarkInto(target, *child, m_root->clip);
}

namespace {

// Whether a group, or a group inside it, mixes its colours with what lies below it.
bool MixesInk(const ZRMark& group)
{
    if (!IsPlainInk(group.ink))
        return true;
    for (const auto& child : group.children)
        if (child->kind == kZRMarkGroup && MixesInk(*child))
            return true;
    return false;
}

// Whether a group shows no more than its marks drawn one over the other, so that they can go onto
// the page as they are: full opacity, plain ink, no effects, and no group inside that mixes.
bool IsPassThrough(const ZRMark& group)
{
    // Opacity and effects of inner groups do not matter here. DrawOntoPage goes down into a group
    // that passes and decides again for each child, so a translucent group inside an opaque one is
    // rasterised alone.
    return group.opacity == 255 && !group.hasEffects && !MixesInk(group);
}

}  // namespace

// Draws the record onto a page, keeping marks as drawing calls where possible and turning into
// images only the groups that need it. The index of the root's child is passed down so that
// RasteriseGroup knows what was drawn before it.
void ZRMetaContext::ReplayOntoPage(ZRGContextRef page, float rasterScale) const
{
    if (m_root == nullptr)
        return;
    ZRGraphicsContext target(page);
    for (size_t index = 0; index < m_root->children.size(); index++)
        DrawOntoPage(target, page, *m_root->children[index], m_root->clip, rasterScale, index);
}

namespace {

// Gathers links in recording order, with their areas cut to every group clip on the way down.
// Links that end up with no visible area are left out.
void CollectLinks(const ZRMark& group, const ZRRectangle& clip, std::vector<ZRMetaLink>* links)
{
    for (const auto& child : group.children) {
        const ZRRectangle inner = ZRRectangleIntersect(child->clip, clip);
        if (ZRRectangleIsEmpty(inner))
            continue;
        if (child->kind == kZRMarkGroup) {
            CollectLinks(*child, inner, links);
        } else if (child->kind == kZRMarkLink) {
            const ZRRectangle area = ZRRectangleIntersect(child->rect, inner);
            if (!ZRRectangleIsEmpty(area))
                links->push_back(ZRMetaLink{child->text, area});
        }
    }
}

}  // namespace

// Replaces the contents of the list. A context without a root has no links, which counts as
// success; running out of memory gives false and an empty list rather than part of one.
bool ZRMetaContext::GetLinks(std::vector<ZRMetaLink>* links) const
{
    links->clear();
    if (m_root == nullptr)
        return true;
    try {
        CollectLinks(*m_root, m_root->clip, links);
    } catch (const std::bad_alloc&) {
        links->clear();
        return false;
    }
    return true;
}

void ZRMetaContext::DrawOntoPage(ZRGraphicsContext& target, ZRGContextRef page, const ZRMark& mark,
                                 const ZRRectangle& clip, float rasterScale, size_t rootIndex) const
{
    if (mark.kind == kZRMarkGroup) {
        // The group's marks go straight onto the page, each cut to the group's clip, since no
        // layer is there to do it.
        if (IsPassThrough(mark)) {
            const ZRRectangle inner = ZRRectangleIntersect(mark.clip, clip);
            for (const auto& child : mark.children)
                DrawOntoPage(target, page, *child, inner, rasterScale, rootIndex);
            return;
        }
        if (RasteriseGroup(page, mark, clip, rasterScale, rootIndex))
            return;
    }
    // Reached by plain marks and by groups that could not be rasterised, which are then replayed
    // as layers on the page itself. Opacity and ink are reset because an earlier mark may have
    // left others.
    target.SetOpacity(255);
    target.SetInk(kZRInkSrcCopy);
    ReplayMarkInto(target, mark, clip);
}

// Draws a group into a bitmap and places that on the page. True means the group is dealt with,
// including when nothing of it shows. False means the page was not touched and the caller must
// draw the group another way.
bool ZRMetaContext::RasteriseGroup(ZRGContextRef page, const ZRMark& group, const ZRRectangle& clip, float rasterScale,
                                   size_t rootIndex) const
{
    // A raster of at most 4096 x 4096 pixels; a larger area is drawn at a lower scale.
    constexpr double kMaxPixels = 4096.0 * 4096.0;
    // Effects can show beyond the group's own shape, so their bounds are used instead of the
    // group's clip. Either way the part outside the surrounding clip is left off, to save pixels.
    const ZRRectangle area = ZRRectangleIntersect(
        group.hasEffects ? ZRBitmapEffectsComputeBounds(&group.effects, group.effectArea) : group.clip, clip);
    if (ZRRectangleIsEmpty(area))
        return true;
    const double limit = std::sqrt(kMaxPixels / (double(area.width) * area.height));
    // Below 1 the area would not fit at even one pixel a unit: 8192 x 4096 gives about 0.71, and
    // the group is left to the caller.
    if (limit < 1)
        return false;
    // A 1000 x 500 area allows about 5.79, so a wanted scale of 3 is kept and the raster is 3000 x
    // 1500. A 2048 x 2048 area allows 2, so a wanted 4 becomes 2. Wanted scales under 1 count as
    // 1.
    const double scale = std::min<double>(rasterScale >= 1 ? rasterScale : 1, limit);
    const auto width = uint32_t(std::ceil(area.width * scale)), height = uint32_t(std::ceil(area.height * scale));
    ZRGContextRef raster;
    if (!ZRGContextCreate(width, height, true, &raster)) {
        ZRErrorReset();
        return false;
    }
    ZRGContextScaleCTM(raster, float(scale), float(scale));
    ZRGContextTranslateCTM(raster, -float(area.x), -float(area.y));
    {
        // The block ends the drawing object before the pixels are read and the raster is released.
        ZRGraphicsContext drawing(raster);
        // A group in plain ink only covers what is below it; any other ink mixes with it, so what
        // was drawn before comes into the raster too, which then covers the page. (Only a group
        // of the root mixes: one that mixes inside another makes that one a raster.)
        if (!IsPlainInk(group.ink)) {
            // Replays the root's earlier children, in their order, cut to the same area. Later
            // ones are not included, as they are drawn over the result afterwards.
            for (size_t at = 0; at < rootIndex; at++) {
                drawing.SetOpacity(255);
                drawing.SetInk(kZRInkSrcCopy);
                ReplayMarkInto(drawing, *m_root->children[at], area);
            }
        }
        drawing.SetOpacity(255);
        drawing.SetInk(kZRInkSrcCopy);
        ReplayMarkInto(drawing, group, area);
    }
    const ZRGRaster pixels{kZRGRasterFormatPremultiplied, ZRGContextGetWidth(raster), ZRGContextGetHeight(raster),
                           ZRGContextGetWidth(raster) * 4, ZRGContextGetPixels(raster)};
    ZRGImageRef image = nullptr;
    const bool made = ZRGContextIsValid(raster) && ZRGImageCreateWithRasterMutableCopy(&pixels, &image);
    ZRGContextRelease(raster);
    if (!made) {
        ZRErrorReset();
        return false;
    }
    // The page is also being drawn on through the caller's target. Saving and restoring keeps the
    // clip, opacity and blend mode set here from leaking into the marks that follow.
    ZRGContextSave(page);
    ZRGContextSetOpacity(page, 1);
    ZRGContextSetBlendMode(page, kZRGBlendModeSourceOver);
    const ZRGRectangle place{{float(area.x), float(area.y)}, {float(area.width), float(area.height)}};
    ZRGContextSetClipToRect(page, place);
    // Rounding the raster up to whole pixels can make it slightly larger than the area. At scale
    // 1.5, a width of 333 needs 500 pixels, which cover 333.33 units. Drawing at that size avoids
    // squeezing the image, and the clip set above trims the excess.
    ZRGContextDrawImage(page, image, ZRGRectangle{place.origin, {float(width / scale), float(height / scale)}},
                        kZRGImageFilterHigh);
    ZRGContextRestore(page);
    ZRGImageRelease(image);
    return true;
}

// Replays one mark, and for a group everything in it, within the given clip. Each mark sets the
// clip and the state it needs, so nothing has to be restored between marks.
void ZRMetaContext::ReplayMarkInto(ZRContext& target, const ZRMark& mark, const ZRRectangle& clip)
{
    const ZRRectangle area = ZRRectangleIntersect(mark.clip, clip);
    if (ZRRectangleIsEmpty(area))
        return;
    if (mark.kind == kZRMarkGroup) {
        // Opacity, ink and clip are set before the layer begins, as they apply to the layer as a
        // whole. They are reset inside it, or the children would get them a second time.
        target.SetOpacity(mark.opacity);
        target.SetInk(mark.ink);
        target.SetClip(area);
        if (mark.hasEffects) {
            // False means no layer was opened, so EndLayer must not be called and the children are
            // skipped.
            if (!target.BeginLayerWithEffects(mark.effects, mark.effectArea))
                return;
        } else {
            target.BeginLayer(true);
        }
        target.SetOpacity(255);
        target.SetInk(kZRInkSrcCopy);
        // Children of a group with effects were recorded against the source area, which can reach
        // outside the visible one. Cutting them to the visible area would lose, for instance, the
        // part whose shadow falls into it.
        const ZRRectangle inner =
            mark.hasEffects ? ZRBitmapEffectsComputeSourceRect(&mark.effects, mark.effectArea, area) : area;
        for (const auto& child : mark.children)
            ReplayMarkInto(target, *child, inner);
        target.EndLayer();
        return;
    }
    if (mark.stroke != nullptr) {
        if (!mark.stroke->dashes.empty())
            target.SetDashes(mark.stroke->dashOffset, mark.stroke->dashes.data(), uint16_t(mark.stroke->dashes.size()));
        target.SetLineAttributes(mark.stroke->width, mark.stroke->style, mark.stroke->cap, mark.stroke->join);
        target.SetMiterLimit(mark.stroke->miterLimit);
    }
    if (mark.fill != nullptr) {
        target.SetForeground(mark.fill->color);
        target.SetFillStyle(mark.fill->style, mark.fill->pattern, mark.fill->originX, mark.fill->originY);
        // Null is passed on purpose when there is no gradient, so that one set by an earlier mark
        // does not stay in force.
        target.SetGradient(mark.fill->hasGradient ? &mark.fill->gradient : nullptr);
    }
    target.SetClip(area);
    // From here on, a stroke record means the outline call and its absence the fill call, for the
    // kinds that have both.
    const bool stroked = mark.stroke != nullptr;
    switch (mark.kind) {
    case kZRMarkLine:
        if (mark.points.size() == 2)
            target.DrawLine(mark.points[0].x, mark.points[0].y, mark.points[1].x, mark.points[1].y);
        break;
    case kZRMarkPolygon:
        if (stroked)
            target.DrawLines(mark.points.data(), uint16_t(mark.points.size()), mark.closed);
        else
            target.FillPolygon(mark.points.data(), uint16_t(mark.points.size()));
        break;
    case kZRMarkText:
        if (mark.background != nullptr)
            target.SetBackground(mark.background->color);
        // The background flag follows from the recorded background. The text was already cut to
        // its range when recorded, so the whole string is drawn.
        target.DrawText(mark.x, mark.y, mark.text, mark.font, mark.background != nullptr, true, false);
        break;
    case kZRMarkRectangle:
        if (stroked)
            target.DrawRect(mark.rect, mark.inset > 0);
        else
            target.FillRect(mark.rect, mark.inset > 0);
        break;
    case kZRMarkRoundRectangle:
        if (stroked)
            target.DrawRoundRect(mark.rect, mark.radius, mark.inset > 0);
        else
            target.FillRoundRect(mark.rect, mark.radius, mark.inset > 0);
        break;
    case kZRMarkArc:
        // Only outlines look at closed, to tell a segment from an open arc. A filled arc goes to
        // FillArc in any case.
        if (stroked && mark.closed)
            target.DrawSegment(mark.rect, mark.start, mark.angle, mark.inset > 0);
        else if (stroked)
            target.DrawArc(mark.rect, mark.start, mark.angle, mark.inset > 0);
        else
            target.FillArc(mark.rect, mark.start, mark.angle, mark.inset > 0);
        break;
    case kZRMarkImage:
        target.DrawImage(mark.image, mark.sx, mark.sy, mark.sw, mark.sh, mark.dx, mark.dy);
        break;
    case kZRMarkPath:
        if (stroked)
            target.DrawPath(mark.path);
        else
            target.FillPath(mark.path, mark.evenOdd);
        break;
    case kZRMarkLink:
        target.DrawLink(mark.text, mark.rect);
        break;
    // Groups have returned above. The case is here so that the switch names the kind.
    case kZRMarkGroup:
        break;
    }
}
