// The graphic's property rows and the bodies behind them: stroke and fill settings, angles and
// sizes (each clamped to what it can hold), style words, the label, the point lists, the dash
// pattern and the two gradients, whole or one key at a time. Every change ends with a redraw of
// the area the graphic covered before and covers now.
#include <new>
#include <string>

#include "controls/graphic.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/point_list.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"

namespace {

// Raised when SetPoints, SetMarkerPoints or one of the two filled setters answers false. Those
// refusals come before the new list or flag is stored.
constexpr ZRScriptErrorCode kErrorTooManyPoints = 896;
// Raised for any dash length outside 0 to 255, so a negative length gets the same error as one
// that is too long.
constexpr ZRScriptErrorCode kErrorDashTooLong = 233;
constexpr ZRScriptErrorCode kErrorNoSuchGradientKey = 664;

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

// The cast is unchecked: the rows are reached through the table that ZRGraphic::GetPropertyTable
// returns, so the target has to be a graphic.
ZRGraphic* Of(Target target)
{
    return static_cast<ZRGraphic*>(target.GetObject());
}

// Clears the pending foundation error and leaves just an error status on the context, for failures
// that have no script error code of their own.
void Fail(Context context)
{
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
}

// A point list handed to the execution core, which frees it.
bool HandOver(const std::vector<ZRPoint>& points, uint32_t& count, ZRPoint*& out)
{
    // The points are copied into a block from the foundation allocator because the receiver frees
    // it; handing out the vector's own storage would leave two owners. The out values are written
    // after the copy succeeds, so on failure the caller's count and pointer are untouched.
    void* block;
    if (!ZRMemoryAllocateCopy(points.data(), points.size() * sizeof(ZRPoint), &block))
        return false;
    out = static_cast<ZRPoint*>(block);
    count = uint32_t(points.size());
    return true;
}

}  // namespace

// The bodies that reach the graphic's members; a friend of the graphic.
struct ZRGraphicProperties {
    // The members the rows reach.
    static constexpr auto kLineSize = &ZRGraphic::m_lineSize;
    static constexpr auto kPolySides = &ZRGraphic::m_polySides;
    static constexpr auto kStartAngle = &ZRGraphic::m_startAngle;
    static constexpr auto kArcAngle = &ZRGraphic::m_arcAngle;
    static constexpr auto kRoundRadius = &ZRGraphic::m_roundRadius;
    static constexpr auto kArrowSize = &ZRGraphic::m_arrowSize;
    static constexpr auto kMarkerLineSize = &ZRGraphic::m_markerLineSize;

    template <uint32_t Flag>
    static void GetFlag(Context, Target target, bool& out)
    {
        out = Of(target)->GetFlag(Flag);
    }

    // A flag that only redraws; with Geometry the rectangle follows it first.
    template <uint32_t Flag, bool Geometry = false>
    static void SetFlag(Context, Target target, bool value)
    {
        // The rectangle is taken before the flag changes, since Redraw needs the old area to erase
        // what was drawn there. ChangeFlag reports whether the bit really changed, so setting a
        // flag to the value it has costs no redraw. Arrows and the drawn marker pass Geometry
        // because they alter how far the graphic reaches.
        ZRGraphic* graphic = Of(target);
        const ZRRectangle before = graphic->GetRect();
        if (!graphic->ChangeFlag(value, Flag))
            return;
        if (Geometry)
            graphic->ComputeRect();
        graphic->Redraw(before);
    }

    static void GetFillRule(Context, Target target, uint32_t& out) { out = Of(target)->GetFillRule(); }
    static void SetFillRule(Context, Target target, uint32_t value)
    {
        ZRGraphic* graphic = Of(target);
        if (graphic->GetFillRule() == value)
            return;
        // The fill rule changes which inner areas are painted but not the outline, so the
        // rectangle is not refitted and the current one serves as the area before.
        graphic->StoreFillRule(ZRGraphicFillRule(value));
        graphic->Redraw(graphic->GetRect());
    }

    static void GetEditMode(Context, Target target, uint32_t& out) { out = Of(target)->GetEditMode(); }
    static void SetEditMode(Context, Target target, uint32_t value)
    {
        Of(target)->SetEditMode(ZRGraphicEditMode(value));
    }

    static void GetCapStyle(Context, Target target, uint32_t& out) { out = Of(target)->GetCapStyle(); }
    static void SetCapStyle(Context, Target target, uint32_t value)
    {
        ZRGraphic* graphic = Of(target);
        if (graphic->GetCapStyle() == value)
            return;
        // A cap can reach past the end of a line, so the order matters: remember the old
        // rectangle, store the style, refit, then redraw with the old one. Refitting first would
        // measure the old cap, and reading the rectangle late would leave the old edges on screen.
        const ZRRectangle before = graphic->GetRect();
        graphic->StoreCapStyle(ZRGraphicCapStyle(value));
        graphic->ComputeRect();
        graphic->Redraw(before);
    }

    static void GetJoinStyle(Context, Target target, uint32_t& out) { out = Of(target)->GetJoinStyle(); }
    static void SetJoinStyle(Context, Target target, uint32_t value)
    {
        ZRGraphic* graphic = Of(target);
        if (graphic->GetJoinStyle() == value)
            return;
        // Joins follow the same order as caps, because a pointed corner reaches further out than a
        // round or cut one.
        const ZRRectangle before = graphic->GetRect();
        graphic->StoreJoinStyle(ZRGraphicJoinStyle(value));
        graphic->ComputeRect();
        graphic->Redraw(before);
    }

    static void GetMiterLimit(Context, Target target, double& out) { out = Of(target)->m_miterLimit; }
    static void SetMiterLimit(Context, Target target, double value) { Of(target)->SetMiterLimitProperty(value); }
    static void SetLineSize(Context, Target target, int32_t value) { Of(target)->SetLineSizeProperty(value); }

    // The 16-bit members a script sets as integers, clamped to them; Geometry refits the rectangle.
    template <uint16_t ZRGraphic::*Member>
    static void GetNumber(Context, Target target, int32_t& out)
    {
        out = Of(target)->*Member;
    }
    template <uint16_t ZRGraphic::*Member, bool Geometry>
    static void SetNumber(Context, Target target, int32_t value)
    {
        // The value is pinned to the 16-bit range before it is stored: 70000 becomes 65535 and -5
        // becomes 0, where a plain cast would wrap to 4464 and 65531. There is no test for an
        // equal value, so setting the same number again still redraws.
        ZRGraphic* graphic = Of(target);
        const ZRRectangle before = graphic->GetRect();
        graphic->*Member = ZRPropertyClampTo<uint16_t>(value);
        if (Geometry)
            graphic->ComputeRect();
        graphic->Redraw(before);
    }

    // A polygon needs at least three sides, so 2, 0 or a negative number is stored as 3. The upper
    // limit comes from the clamp in SetNumber.
    static void SetPolySides(Context context, Target target, int32_t value)
    {
        SetNumber<&ZRGraphic::m_polySides, false>(context, target, value < 3 ? 3 : value);
    }

    // Brings any angle into 0 to 359. The remainder in C++ takes the sign of the dividend, so a
    // negative one is lifted by a full turn: 725 gives 5, -90 gives 270, and 360 gives 0.
    static int32_t Degrees(int32_t value)
    {
        const int32_t degrees = value % 360;
        return degrees < 0 ? degrees + 360 : degrees;
    }

    // The angle property has two homes: for an oval it is the start angle of the arc, for other
    // styles the separate angle member. GetAngle and SetAngle must choose by the same test, or a
    // script would read back a different number from the one it set.
    static void GetAngle(Context, Target target, int32_t& out)
    {
        ZRGraphic* graphic = Of(target);
        out = graphic->GetStyle() == kZRGraphicStyleOval ? graphic->m_startAngle : graphic->m_angle;
    }
    static void SetAngle(Context context, Target target, int32_t value)
    {
        if (Of(target)->GetStyle() == kZRGraphicStyleOval)
            SetNumber<&ZRGraphic::m_startAngle, false>(context, target, Degrees(value));
        else
            SetNumber<&ZRGraphic::m_angle, false>(context, target, Degrees(value));
    }
    static void SetStartAngle(Context context, Target target, int32_t value)
    {
        SetNumber<&ZRGraphic::m_startAngle, false>(context, target, Degrees(value));
    }
    // An arc is a length and not a direction, so it is clamped instead of wrapped: 360 stays 360,
    // a whole oval, where Degrees would turn it into 0. -30 becomes 0 and 400 becomes 360.
    static void SetArcAngle(Context context, Target target, int32_t value)
    {
        SetNumber<&ZRGraphic::m_arcAngle, false>(context, target, value < 0 ? 0 : value > 360 ? 360 : value);
    }

    static void SetMarkerFilled(Context context, Target target, bool value)
    {
        if (!Of(target)->SetMarkerFilledProperty(value))
            context.ThrowError(kErrorTooManyPoints);
    }

    // Text is not a stored style but a combination: a rectangle with no line that shows its name.
    // SetStyleProperty sets up the name flag and zero line size that this test looks for, so the
    // two have to change together. Giving such a graphic a line size of 1 makes it report
    // rectangle again.
    static void GetStyle(Context, Target target, uint32_t& out)
    {
        ZRGraphic* graphic = Of(target);
        const ZRGraphicStyle style = graphic->GetStyle();
        out = style == kZRGraphicStyleRectangle && graphic->m_lineSize == 0 && graphic->GetFlag(kZRGraphicFlagShowName)
                  ? kZRGraphicStyleText
                  : style;
    }
    static void SetStyle(Context, Target target, uint32_t value)
    {
        Of(target)->SetStyleProperty(ZRGraphicStyle(value));
    }

    // The label, or the object's name where it has none.
    static ZRStringRef LabelOrName(ZRGraphic* graphic)
    {
        // A graphic with neither a label nor a name yields its empty label. The reference returned
        // is borrowed from the graphic or its name, so callers that keep it must retain it, as
        // GetLabel does.
        if (!ZRStringIsEmpty(graphic->m_label.Get()) || graphic->GetName() == nullptr)
            return graphic->m_label.Get();
        return ZRNameGetString(graphic->GetName());
    }
    template <bool Effective>
    static void GetLabel(Context, Target target, ZRStringRef& out)
    {
        // The caller receives a reference of its own, which stays valid if the label is replaced
        // afterwards.
        out = ZRRetain(Effective ? LabelOrName(Of(target)) : Of(target)->m_label.Get());
    }
    static void SetLabel(Context, Target target, ZRStringRef value) { Of(target)->SetLabel(value); }
    template <bool Effective>
    static void GetUnicodeLabel(Context context, Target target, ZRDataRef& out)
    {
        // The effective form encodes the name when the label is empty, just as GetLabel does; the
        // plain form encodes the stored label even when it is empty.
        ZRStringRef label = Effective ? LabelOrName(Of(target)) : Of(target)->m_label.Get();
        if (!ZRStringEncode(label, kZRStringEncodingUTF16, false, &out))
            Fail(context);
    }
    static void SetUnicodeLabel(Context context, Target target, ZRDataRef value)
    {
        // The decoded string belongs to this scope and is released on return; the graphic's
        // SetLabel takes its own reference. If decoding fails the old label stays in place.
        ZRAutoRef<ZRStringRef> label;
        if (!ZRStringDecode(value, kZRStringEncodingUTF16, false, label.Out())) {
            Fail(context);
            return;
        }
        Of(target)->SetLabel(label.Get());
    }

    static void SetFilled(Context context, Target target, bool value)
    {
        if (!Of(target)->SetFilledProperty(value))
            context.ThrowError(kErrorTooManyPoints);
    }

    // --- Gradients.
    // The handles of a tool on the gradient being set are redrawn where they were and where they
    // go.
    class GradientToolRedraw {
    public:
        // Works by scope: the constructor redraws the handles at their old place, the caller
        // changes the gradient, and the destructor redraws them at the new one. The object must
        // therefore be created before the gradient is touched and live until the change is
        // finished, early returns included.
        GradientToolRedraw(ZRGraphic* graphic, bool fill) : m_graphic(graphic)
        {
            const ZRGraphicEditTool* tool = graphic->GetEditTool();
            // The answer is kept for the destructor, so both redraws are made or neither is. A
            // tool on the fill gradient is not disturbed by a change to the stroke gradient, and
            // the other way round.
            m_active = tool != nullptr &&
                       tool->GetMode() == (fill ? kZRGraphicEditFillGradient : kZRGraphicEditStrokeGradient);
            if (m_active)
                graphic->RedrawEditTool();
        }
        ~GradientToolRedraw()
        {
            if (m_active)
                m_graphic->RedrawEditTool();
        }
        GradientToolRedraw(const GradientToolRedraw&) = delete;
        GradientToolRedraw& operator=(const GradientToolRedraw&) = delete;

    private:
        ZRGraphic* m_graphic;
        bool m_active = false;
    };

    template <bool Fill>
    static void GetGradientKey(Context context, Target target, ZRValueRef& out)
    {
        const ZRGradientKey key = ZRGradientKeyFromName(target.key);
        // The key count doubles as the answer for an unknown name, so it has to be ruled out
        // before the key is used.
        if (key == kZRGradientKeyCount) {
            context.ThrowError(kErrorNoSuchGradientKey, ZRNameGetString(target.key));
            return;
        }
        // The slot is empty when the graphic has no gradient, in which case a null pointer goes to
        // the getter.
        if (!ZRGradientFillGetKeyValue(Of(target)->GradientSlot(Fill).get(), key, &out))
            Fail(context);
    }
    template <bool Fill>
    static void SetGradientKey(Context context, Target target, ZRValueRef value)
    {
        const ZRGradientKey key = ZRGradientKeyFromName(target.key);
        if (key == kZRGradientKeyCount) {
            context.ThrowError(kErrorNoSuchGradientKey, ZRNameGetString(target.key));
            return;
        }
        // Created after the key name is checked, so an unknown key raises its error without
        // redrawing any handles.
        const GradientToolRedraw redraw(Of(target), Fill);
        SetGradient(context, Of(target), Fill, [&](ZRGradientFill& gradient, bool* changed) {
            return ZRGradientFillSetKeyValue(context, gradient, key, value, changed);
        });
    }
    template <bool Fill>
    static void GetGradientArray(Context context, Target target, ZRArrayRef& out)
    {
        if (!ZRGradientFillGetArray(Of(target)->GradientSlot(Fill).get(), &out))
            Fail(context);
    }
    template <bool Fill>
    static void SetGradientArray(Context context, Target target, ZRArrayRef value)
    {
        ZRGraphic* graphic = Of(target);
        const GradientToolRedraw redraw(graphic, Fill);
        // An empty array removes the gradient. Colours and patterns are left alone here, unlike in
        // SetGradient, and a graphic that had no gradient is not redrawn.
        if (ZRArrayIsEmpty(value)) {
            if (graphic->GradientSlot(Fill) != nullptr) {
                graphic->GradientSlot(Fill).reset();
                graphic->Redraw(graphic->GetRect());
            }
            return;
        }
        SetGradient(context, graphic, Fill, [&](ZRGradientFill& gradient, bool* changed) {
            // A bad value of one key does not keep the others from being set.
            ++ZRsuppresserrors;
            for (uint32_t i = 0; i < kZRGradientKeyCount; ++i) {
                ZRAutoRef<ZRNameRef> name;
                ZRGradientKey key = ZRGradientKey(i);
                // The words are looked up by the number of the key, so their order must match
                // ZRGradientKey and there must be one for each value below kZRGradientKeyCount. A
                // new key without a word here would read past the end.
                static constexpr const char* kWords[] = {"type",    "ramp",   "from",   "to",  "via",
                                                         "quality", "mirror", "repeat", "wrap"};
                ZRValueRef element = nullptr;
                if (!ZRNameCreateWithNativeChars(kWords[i], uint32_t(std::char_traits<char>::length(kWords[i])),
                                                 name.Out()) ||
                    !ZRArrayFetchValue(value, false, name.Get(), &element) || element == nullptr) {
                    // A key missing from the array is skipped and keeps its present value, or the
                    // default one in a new gradient. The reset stops a failed lookup from
                    // lingering as a pending error.
                    ZRErrorReset();
                    continue;
                }
                bool keyChanged = false;
                ZRGradientFillSetKeyValue(context, gradient, key, element, &keyChanged);
                *changed |= keyChanged;
                // A refused value can leave an error status on the context, which would make the
                // whole assignment fail; it is put back to normal before the next key.
                context.SetStatus(kZRExecStatusNormal);
            }
            --ZRsuppresserrors;
            return true;
        });
    }

    // Runs set on the graphic's gradient, or on a new default one that is kept when something
    // changed; then the colour slot the gradient stands for is cleared.
    template <typename Set>
    static void SetGradient(Context context, ZRGraphic* graphic, bool fill, Set set)
    {
        // The slot is held by reference, so moving a new gradient into it below stores it in the
        // graphic itself.
        std::unique_ptr<ZRGradientFill>& slot = graphic->GradientSlot(fill);
        std::unique_ptr<ZRGradientFill> made;
        if (slot == nullptr) {
            // The default gradient is fitted to the graphic's present rectangle. It stays in a
            // local owner until set succeeds, so a failure frees it and leaves the graphic without
            // a gradient, as before.
            made.reset(ZRGradientFillCreateDefault(graphic->GetRect()));
            if (made == nullptr) {
                ZRErrorThrowOutOfMemory();
                Fail(context);
                return;
            }
        }
        bool changed = false;
        const bool done = set(made != nullptr ? *made : *slot, &changed);
        if (!done) {
            // An error that set has already raised is kept; the plain error status is added just
            // where set failed without reporting one.
            if (!context.HasError())
                context.SetStatus(kZRExecStatusError);
            return;
        }
        if (made != nullptr)
            slot = std::move(made);
        // Slot 1 is the fill and slot 0 the stroke. Both the colour and the pattern of that slot
        // are dropped, since the gradient now takes their place.
        const uint32_t colorSlot = fill ? 1 : 0;
        graphic->RemoveColor(colorSlot);
        graphic->RemovePattern(colorSlot);
        graphic->Redraw(graphic->GetRect());
    }

    // --- Point lists.
    static void GetPoints(Context context, Target target, uint32_t& count, ZRPoint*& out)
    {
        ZRGraphic* graphic = Of(target);
        // A graphic whose style has no points answers with an empty list and not an error, even if
        // m_points still holds points from an earlier style.
        static const std::vector<ZRPoint> kNone;
        if (!HandOver(graphic->IsPointStyle() ? graphic->m_points : kNone, count, out))
            Fail(context);
    }
    template <bool Effective>
    static void GetRelativePoints(Context context, Target target, uint32_t& count, ZRPoint*& out)
    {
        ZRGraphic* graphic = Of(target);
        std::vector<ZRPoint> points;
        try {
            if (Effective) {
                if (!graphic->GetEffectivePoints(points)) {
                    Fail(context);
                    return;
                }
            } else if (graphic->IsPointStyle()) {
                points = graphic->m_points;
            }
        } catch (const std::bad_alloc&) {
            Fail(context);
            return;
        }
        // Relative points are measured from the corner of the inner rectangle. With that corner at
        // 10,20 a stored point 15,25 is reported as 5,5, and SetPoints with Relative adds the same
        // offset back. The shift is made on a copy, so the graphic's own points do not move.
        const ZRRectangle inner = graphic->GetInnerRect(graphic->GetRect());
        ZRPointsOffset(points.data(), uint32_t(points.size()), -inner.x, -inner.y);
        if (!HandOver(points, count, out))
            Fail(context);
    }
    static void GetEffectivePoints(Context context, Target target, uint32_t& count, ZRPoint*& out)
    {
        std::vector<ZRPoint> points;
        if (!Of(target)->GetEffectivePoints(points) || !HandOver(points, count, out))
            Fail(context);
    }
    template <bool Relative>
    static void SetPoints(Context context, Target target, uint32_t count, const ZRPoint* points)
    {
        if (!Of(target)->SetPoints(points, count, Relative))
            context.ThrowError(kErrorTooManyPoints);
    }
    static void GetMarkerPoints(Context context, Target target, uint32_t& count, ZRPoint*& out)
    {
        if (!HandOver(Of(target)->m_markerPoints, count, out))
            Fail(context);
    }
    static void SetMarkerPoints(Context context, Target target, uint32_t count, const ZRPoint* points)
    {
        if (!Of(target)->SetMarkerPoints(points, count))
            context.ThrowError(kErrorTooManyPoints);
    }

    static void GetDashes(Context context, Target target, uint32_t& count, int32_t*& out)
    {
        const std::vector<uint8_t>& dashes = Of(target)->m_dashes;
        void* block;
        // The lengths are stored as bytes but handed out as 32-bit integers, so the block is sized
        // for the wider type and filled one by one; a block copy would pack four lengths into each
        // integer.
        if (!ZRMemoryAllocate(dashes.size() * sizeof(int32_t), &block)) {
            Fail(context);
            return;
        }
        out = static_cast<int32_t*>(block);
        for (size_t i = 0; i < dashes.size(); ++i)
            out[i] = dashes[i];
        count = uint32_t(dashes.size());
    }
    static void SetDashes(Context context, Target target, uint32_t count, const int32_t* values)
    {
        if (!Of(target)->SetDashes(values, count))
            context.ThrowError(kErrorDashTooLong);
    }
};

namespace {

using P = ZRGraphicProperties;

// The four builders fill the same record. Row is for a property with a single form, Plain and
// Effective are the two halves of one that also has an effective form, and Keyed marks a row whose
// target carries a key.
constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter, ZRPropertySetter setter,
                             ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, setter};
}
// Each Plain row has an Effective partner with the same code and type further down the table; the
// flag set last is shared by both halves.
constexpr ZRPropertyInfo Plain(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                               ZRPropertySetter setter)
{
    return {code, false, type, {}, getter, setter, true};
}
// The setter is left empty, so an effective value can be read but not set.
constexpr ZRPropertyInfo Effective(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter)
{
    return {code, true, type, {}, getter, {}, true};
}
constexpr ZRPropertyInfo Keyed(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                               ZRPropertySetter setter)
{
    return {code, false, type, {}, getter, setter, false, true};
}

// The rows stand outside the struct that is a friend of the graphic, so they name its members
// through that struct's constants.
constexpr auto kLineSize = P::kLineSize;

// Several codes share one member: line size, pen width and pen height all set m_lineSize, filled
// and opaque are one flag, and text is the label. Setting one therefore changes what its partners
// read. The gradients have two rows each, one for a single key and one for the whole array.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyAntialiased, kZRPropertyTypeBool, P::GetFlag<kZRGraphicFlagAntialiased>,
        P::SetFlag<kZRGraphicFlagAntialiased>),
    Row(kZRPropertyFillRule, kZRPropertyTypeEnum, P::GetFillRule, P::SetFillRule, &kZRVocabularyGraphicFillRule),
    Row(kZRPropertyEditMode, kZRPropertyTypeEnum, P::GetEditMode, P::SetEditMode, &kZRVocabularyGraphicEditMode),
    Row(kZRPropertyCapStyle, kZRPropertyTypeEnum, P::GetCapStyle, P::SetCapStyle, &kZRVocabularyGraphicCapStyle),
    Row(kZRPropertyJoinStyle, kZRPropertyTypeEnum, P::GetJoinStyle, P::SetJoinStyle, &kZRVocabularyGraphicJoinStyle),
    Row(kZRPropertyMiterLimit, kZRPropertyTypeDouble, P::GetMiterLimit, P::SetMiterLimit),
    Row(kZRPropertyLineSize, kZRPropertyTypeInt32, P::GetNumber<kLineSize>, P::SetLineSize),
    Row(kZRPropertyPenWidth, kZRPropertyTypeInt32, P::GetNumber<kLineSize>, P::SetLineSize),
    Row(kZRPropertyPenHeight, kZRPropertyTypeInt32, P::GetNumber<kLineSize>, P::SetLineSize),
    Row(kZRPropertyPolySides, kZRPropertyTypeInt32, P::GetNumber<P::kPolySides>, P::SetPolySides),
    Row(kZRPropertyAngle, kZRPropertyTypeInt32, P::GetAngle, P::SetAngle),
    Row(kZRPropertyStartAngle, kZRPropertyTypeInt32, P::GetNumber<P::kStartAngle>, P::SetStartAngle),
    Row(kZRPropertyArcAngle, kZRPropertyTypeInt32, P::GetNumber<P::kArcAngle>, P::SetArcAngle),
    Row(kZRPropertyRoundHeight, kZRPropertyTypeInt32, P::GetNumber<P::kRoundRadius>,
        P::SetNumber<P::kRoundRadius, false>),
    Row(kZRPropertyArrowSize, kZRPropertyTypeInt32, P::GetNumber<P::kArrowSize>, P::SetNumber<P::kArrowSize, true>),
    Row(kZRPropertyStartArrow, kZRPropertyTypeBool, P::GetFlag<kZRGraphicFlagStartArrow>,
        P::SetFlag<kZRGraphicFlagStartArrow, true>),
    Row(kZRPropertyEndArrow, kZRPropertyTypeBool, P::GetFlag<kZRGraphicFlagEndArrow>,
        P::SetFlag<kZRGraphicFlagEndArrow, true>),
    Row(kZRPropertyMarkerLineSize, kZRPropertyTypeInt32, P::GetNumber<P::kMarkerLineSize>,
        P::SetNumber<P::kMarkerLineSize, true>),
    Row(kZRPropertyMarkerDrawn, kZRPropertyTypeBool, P::GetFlag<kZRGraphicFlagMarkerDrawn>,
        P::SetFlag<kZRGraphicFlagMarkerDrawn, true>),
    Row(kZRPropertyMarkerFilled, kZRPropertyTypeBool, P::GetFlag<kZRGraphicFlagMarkerFilled>, P::SetMarkerFilled),
    Row(kZRPropertyRoundEnds, kZRPropertyTypeBool, P::GetFlag<kZRGraphicFlagRoundCaps>,
        P::SetFlag<kZRGraphicFlagRoundCaps>),
    Row(kZRPropertyDontResize, kZRPropertyTypeBool, P::GetFlag<kZRGraphicFlagDontResize>,
        P::SetFlag<kZRGraphicFlagDontResize>),
    Row(kZRPropertyStyle, kZRPropertyTypeEnum, P::GetStyle, P::SetStyle, &kZRVocabularyGraphicStyle),
    Row(kZRPropertyShowName, kZRPropertyTypeBool, P::GetFlag<kZRGraphicFlagShowName>,
        P::SetFlag<kZRGraphicFlagShowName>),
    Plain(kZRPropertyLabel, kZRPropertyTypeString, P::GetLabel<false>, P::SetLabel),
    Effective(kZRPropertyLabel, kZRPropertyTypeString, P::GetLabel<true>),
    Plain(kZRPropertyUnicodeLabel, kZRPropertyTypeBinaryString, P::GetUnicodeLabel<false>, P::SetUnicodeLabel),
    Effective(kZRPropertyUnicodeLabel, kZRPropertyTypeBinaryString, P::GetUnicodeLabel<true>),
    Plain(kZRPropertyText, kZRPropertyTypeString, P::GetLabel<false>, P::SetLabel),
    Effective(kZRPropertyText, kZRPropertyTypeString, P::GetLabel<true>),
    Plain(kZRPropertyUnicodeText, kZRPropertyTypeBinaryString, P::GetUnicodeLabel<false>, P::SetUnicodeLabel),
    Effective(kZRPropertyUnicodeText, kZRPropertyTypeBinaryString, P::GetUnicodeLabel<true>),
    Row(kZRPropertyFilled, kZRPropertyTypeBool, P::GetFlag<kZRGraphicFlagFilled>, P::SetFilled),
    Row(kZRPropertyOpaque, kZRPropertyTypeBool, P::GetFlag<kZRGraphicFlagFilled>, P::SetFilled),
    Keyed(kZRPropertyFillGradient, kZRPropertyTypeAny, P::GetGradientKey<true>, P::SetGradientKey<true>),
    Row(kZRPropertyFillGradient, kZRPropertyTypeArray, P::GetGradientArray<true>, P::SetGradientArray<true>),
    Keyed(kZRPropertyStrokeGradient, kZRPropertyTypeAny, P::GetGradientKey<false>, P::SetGradientKey<false>),
    Row(kZRPropertyStrokeGradient, kZRPropertyTypeArray, P::GetGradientArray<false>, P::SetGradientArray<false>),
    Row(kZRPropertyMarkerPoints, kZRPropertyTypePointList, P::GetMarkerPoints, P::SetMarkerPoints),
    Row(kZRPropertyDashes, kZRPropertyTypeItemsOfInt, P::GetDashes, P::SetDashes),
    Plain(kZRPropertyPoints, kZRPropertyTypePointList, P::GetPoints, P::SetPoints<false>),
    Plain(kZRPropertyRelativePoints, kZRPropertyTypePointList, P::GetRelativePoints<false>, P::SetPoints<true>),
    Effective(kZRPropertyPoints, kZRPropertyTypePointList, P::GetEffectivePoints),
    Effective(kZRPropertyRelativePoints, kZRPropertyTypePointList, P::GetRelativePoints<true>),
};

}  // namespace

// Linked to the control's table, which holds the properties common to controls. The row count is
// taken from the array, so adding a row needs no other change here.
constinit const ZRPropertyTable kZRGraphicPropertyTable = {&kZRControlPropertyTable, uint32_t(std::size(kRows)), kRows};

const ZRPropertyTable* ZRGraphic::GetPropertyTable() const
{
    return &kZRGraphicPropertyTable;
}

void ZRGraphic::SetLineSizeProperty(int32_t size)
{
    // A thicker line widens the graphic, so the old rectangle is kept for the redraw and the new
    // one is computed after the size is stored.
    const ZRRectangle before = GetRect();
    m_lineSize = ZRPropertyClampTo<uint16_t>(size);
    ComputeRect();
    Redraw(before);
}

void ZRGraphic::SetMiterLimitProperty(double limit)
{
    // Limits below 1 are raised to 1. The comparison is made after narrowing to float, because the
    // member is compared in that precision: 0.5 on a graphic already at 1 counts as no change and
    // redraws nothing.
    const float value = limit < 1 ? 1.0f : float(limit);
    if (value == m_miterLimit)
        return;
    const ZRRectangle before = GetRect();
    m_miterLimit = value;
    ComputeRect();
    Redraw(before);
}

void ZRGraphic::SetStyleProperty(ZRGraphicStyle style)
{
    const ZRRectangle before = GetRect();
    // The style bits are cleared as a group first; setting the new bits over the old would mix two
    // styles.
    SetFlag(false, kZRGraphicFlagStyle);
    if (style == kZRGraphicStyleText) {
        SetFlag(true, kZRGraphicFlagShowName);
        m_lineSize = 0;
    } else if (style == kZRGraphicStyleArc) {
        // An arc is kept as an oval with a quarter turn of arc, so it has no style bits of its
        // own. The start angle stays as it was.
        SetFlag(true, kZRGraphicStyleOval);
        m_arcAngle = 90;
    } else {
        SetFlag(true, style & kZRGraphicFlagStyle);
        if (IsPointStyle())
            ComputeRect();
    }
    Redraw(before);
}

bool ZRGraphic::SetPoints(const ZRPoint* points, uint32_t count, bool relative)
{
    if (count > kZRGraphicMaxPoints)
        return false;
    // All that can be refused happens on this copy: the allocation, the shift from relative points
    // and the closing of polygons. The graphic is changed only after these have passed, so an
    // answer of false leaves its old points in place.
    std::vector<ZRPoint> copy;
    try {
        copy.assign(points, points + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (relative) {
        // The offset is taken from the rectangle before the new points are stored. With the inner
        // corner at 10,20 a relative point 5,5 becomes 15,25.
        const ZRRectangle inner = GetInnerRect(GetRect());
        ZRPointsOffset(copy.data(), uint32_t(copy.size()), inner.x, inner.y);
    }
    // A filled graphic needs closed outlines. This runs after the count check above, on points
    // already shifted.
    if (GetFlag(kZRGraphicFlagFilled) && !ClosePolygons(copy))
        return false;
    const ZRRectangle before = GetRect();
    const bool pointTool = m_editTool != nullptr && m_editTool->GetMode() == kZRGraphicEditPolygon;
    // The handles of the polygon tool sit on the points, so they are redrawn once with the old
    // list and once more with the new list and rectangle.
    if (pointTool)
        RedrawEditTool();
    DropResizeBase();
    m_points.swap(copy);
    ComputeRect();
    Redraw(before);
    if (pointTool)
        RedrawEditTool();
    return true;
}

bool ZRGraphic::SetMarkerPoints(const ZRPoint* points, uint32_t count)
{
    if (count > kZRGraphicMaxPoints)
        return false;
    const ZRRectangle before = GetRect();
    // An empty list also turns the marker off, and a list with points turns it on, so a script
    // need not set the drawn flag itself.
    if (count == 0) {
        SetFlag(false, kZRGraphicFlagMarkerDrawn);
        m_markerPoints.clear();
    } else {
        std::vector<ZRPoint> copy;
        try {
            copy.assign(points, points + count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (GetFlag(kZRGraphicFlagMarkerFilled) && !ClosePolygons(copy))
            return false;
        m_markerPoints.swap(copy);
        SetFlag(true, kZRGraphicFlagMarkerDrawn);
    }
    // Both branches meet here because adding or removing a marker changes how far the graphic
    // reaches.
    ComputeRect();
    Redraw(before);
    return true;
}

bool ZRGraphic::SetDashes(const int32_t* values, uint32_t count)
{
    std::vector<uint8_t> dashes;
    bool allZero = true;
    try {
        for (uint32_t i = 0; i < count; ++i) {
            // A length is a byte: a negative one is refused as a long one is, never wrapped.
            if (values[i] > 255 || values[i] < 0)
                return false;
            dashes.push_back(uint8_t(values[i]));
            allZero &= values[i] == 0;
        }
    } catch (const std::bad_alloc&) {
        return true;
    }
    // A pattern of zeros has no visible dash, so it is stored as no pattern: 0,0 and an empty list
    // both clear the dashes, while 10,0 is kept as given. The flag below follows the stored list,
    // so the two agree.
    if (allZero)
        dashes.clear();
    m_dashes.swap(dashes);
    SetFlag(!m_dashes.empty(), kZRGraphicFlagHasDashes);
    Redraw(GetRect());
    return true;
}

bool ZRGraphic::SetFilledProperty(bool on)
{
    // The outlines are closed before the flag is set, so a failure leaves the graphic's fill
    // setting as it was. Other styles skip this because they are not drawn as polygons.
    if (on && GetStyle() == kZRGraphicStylePolygon && !ClosePolygons(m_points))
        return false;
    if (ChangeFlag(on, kZRGraphicFlagFilled))
        Redraw(GetRect());
    return true;
}

bool ZRGraphic::SetMarkerFilledProperty(bool on)
{
    // The marker's outlines are closed just when the fill is being switched on; SetMarkerPoints
    // closes later lists while the flag is set.
    if (on && !GetFlag(kZRGraphicFlagMarkerFilled) && !ClosePolygons(m_markerPoints))
        return false;
    if (ChangeFlag(on, kZRGraphicFlagMarkerFilled))
        Redraw(GetRect());
    return true;
}

void ZRGraphic::SetLabel(ZRStringRef label)
{
    if (ZRStringIsEqualTo(label, m_label.Get(), kZRStringOptionExact))
        return;
    // The new string is retained before the old one is let go, and the mark for a Unicode label is
    // brought up to date before the redraw. An exactly equal label returns earlier, but one that
    // differs in case alone is stored.
    m_label.Reset(ZRRetain(label));
    MarkUnicodeLabel();
    Redraw(GetRect());
}
