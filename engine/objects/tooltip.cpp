// The tooltip stack. Its window draws the text itself instead of a card, and the tip keeps no
// plain pointer to what it belongs to: the target is a weak handle, so a target deleted while an
// opening is pending opens nothing.
#include "objects/tooltip.h"

#include <algorithm>
#include <new>

#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/card.h"
#include "objects/dispatcher.h"
#include "objects/rectangle.h"
#include "render/context.h"
#include "runtime/engine_names.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

// The inset counts twice in the width, left and right, while the line gap counts once a line in
// the height. OpenTip sizes the window with these and RenderCard places the text with them, so the
// two must stay in step.
constexpr int32_t kTextInset = 4;
constexpr int32_t kLineGap = 3;
constexpr int16_t kAnchorSize = 16;

// A weak handle that owns nothing: ZRTooltipCreate makes the tip and ZRTooltipDestroy deletes it.
ZRObjectHandle s_tooltip;

// Calls f(range) for each line of the text (lines end at line feeds).
template <typename F>
void ForEachLine(ZRStringRef text, F f)
{
    const uint32_t length = ZRStringGetLength(text);
    uint32_t start = 0;
    // The loop runs one step past the last character so that the final line is reported too.
    // "a\nb" gives {0, 1} and {2, 1}; empty text gives one empty range, and a line feed at the end
    // adds an empty last line.
    for (uint32_t i = 0; i <= length; ++i) {
        if (i == length || ZRStringGetCharAtIndex(text, i) == u'\n') {
            f(ZRRange{start, i - start});
            start = i + 1;
        }
    }
}

// The area pointer positions of the target are measured against: a control's rectangle, or a
// card's area in its stack.
ZRRectangle TargetArea(ZRObject* target)
{
    ZRRectangle area = target->GetRect();
    // A card with an empty rectangle would contain no point and its tip could not open, so the
    // size of its stack is used, with the origin at 0,0.
    if (target->GetType() == kZRObjectTypeCard && ZRRectangleIsEmpty(area)) {
        if (const ZRObject* stack = target->GetParent())
            area = ZRRectangle{0, 0, stack->GetRect().width, stack->GetRect().height};
    }
    return area;
}

}  // namespace

ZRTooltip::ZRTooltip()
{
    SetNameFromCString("Tool Tip");
    SetState(true, kZRObjectStateInternal);
}

ZRTooltip::~ZRTooltip()
{
    CancelPending();
    ZRFontRelease(m_font);
    ZRValueRelease(m_text);
}

bool ZRTooltip::Prepare()
{
    if (!EnsureCard())
        return false;
    GetCards()->SetState(true, kZRObjectStateInternal);
    return true;
}

void ZRTooltip::CancelPending()
{
    if (ZRscreen != nullptr)
        ZRscreen->CancelMessage(this, nullptr, nullptr);
}

bool ZRTooltip::Schedule(ZRNameRef message, uint32_t delay)
{
    if (ZRscreen != nullptr && !ZRscreen->DelayMessage(this, message, delay)) {
        ZRErrorReset();  // the tip does not show; nothing else is lost
        return false;
    }
    return true;
}

// Drops whatever was pending, then waits anew for the given position. An open tip gets a fresh
// closing message; a closed one gets an opening message unless m_shown says this text was shown
// already. SetText with a different text, or Close, clears that flag and lets the tip open again.
void ZRTooltip::Start(int16_t x, int16_t y, ZRObject* target)
{
    CancelPending();
    m_x = x;
    m_y = y;
    m_target.Assign(target);
    if (m_text == nullptr || ZRStringGetLength(m_text) == 0)
        return;
    if (IsOpenInWindow())
        Schedule(ZREngineName<"internal2">(), ZRtooltipdisplaytime);
    else if (!m_shown && ZRtooltipdelay != 0)
        Schedule(ZREngineName<"internal">(), ZRtooltipdelay);
}

void ZRTooltip::SetText(ZRStringRef text)
{
    const bool empty = text == nullptr || ZRStringGetLength(text) == 0;
    if (empty) {
        Close();
        return;
    }
    if (m_text != nullptr && ZRStringIsEqualTo(m_text, text, kZRStringOptionExact))
        return;
    // The copy is made before the old text is released, so running out of memory leaves the tip
    // with the text it had.
    ZRStringRef copy = nullptr;
    if (!ZRStringCopy(text, &copy)) {
        ZRErrorReset();
        return;
    }
    ZRValueRelease(m_text);
    m_text = copy;
    m_shown = false;
    if (IsOpenInWindow()) {
        // An open window has the size of the old text, so it is closed and opened again to be
        // measured anew. One that is already closing is left to finish.
        if (!GetState(kZRStackStateClosing)) {
            CloseWindow();
            OpenTip();
        }
    } else if (ZRtooltipdelay != 0) {
        Schedule(ZREngineName<"internal">(), ZRtooltipdelay);
    }
}

void ZRTooltip::Close()
{
    if (m_text != nullptr && ZRStringGetLength(m_text) != 0) {
        m_shown = false;
        if (IsOpenInWindow() && !GetState(kZRStackStateClosing))
            CloseWindow();
        CancelPending();
    }
    ZRValueRelease(m_text);
    m_text = nullptr;
    // A close of the stack itself (the engine closing every stack) comes here too.
    if (IsOpenInWindow() && !GetState(kZRStackStateClosing))
        CloseWindow();
}

// Drops the font so that the next OpenTip creates it from the font globals as they are then. Text
// and target are kept.
void ZRTooltip::Reset()
{
    ZRFontRelease(m_font);
    m_font = nullptr;
    CancelPending();
    if (IsOpenInWindow())
        CloseWindow();
}

void ZRTooltip::ForgetTarget(ZRObject* object)
{
    if (m_target.Refers(object))
        m_target.Clear();
}

// Close is overridden here and also forgets the text; this calls the stack's own version, which
// lets a tip time out and still keep its text.
void ZRTooltip::CloseWindow()
{
    ZRStack::Close();
}

void ZRTooltip::Timer(ZRNameRef message, const ZRMessageParameters*)
{
    if (message == ZREngineName<"internal">())
        OpenTip();
    else
        CloseWindow();
}

void ZRTooltip::OpenTip()
{
    ZRObject* target = m_target.Get();
    if (m_text == nullptr || ZRStringGetLength(m_text) == 0 || target == nullptr ||
        !ZRRectangleContainsPoint(TargetArea(target), m_x, m_y))
        return;
    // The tip opens only over a stack that is activated or is a palette, so a delay that ends
    // after the user went to another stack shows nothing.
    auto* stack = dynamic_cast<ZRStack*>(target->GetStack().Get());
    if (stack == nullptr || (stack->GetMode() != kZRStackModePalette && !stack->GetState(kZRStackStateActivated)))
        return;
    // The anchor is the pointer's square on the screen, in the coordinates stacks open against.
    const ZRRectangle place = stack->GetRect();
    // The sums are made as int and clamped before narrowing: a stack at 32700 with the pointer at
    // 100 gives 32767, not a wrapped negative position.
    const ZRRectangle anchor{int16_t(std::clamp(place.x + m_x, -32768, 32767)),
                             int16_t(std::clamp(place.y + m_y, -32768, 32767)), kAnchorSize, kAnchorSize};
    if (ZRdispatcher != nullptr)
        SetParent(ZRdispatcher);
    SetSizeLimits(1, 1, GetMaxWidth(), GetMaxHeight());

    ZRColor background{65535, 65535, 53199};
    if (ZRscreen == nullptr || ZRtooltipbackcolor == nullptr || !ZRscreen->LookupColor(ZRtooltipbackcolor, &background))
        ZRErrorReset();
    m_background = background;
    if (m_font == nullptr && !ZRFontCreate(ZRtooltipfont, 0, ZRtooltipfontsize, &m_font)) {
        ZRErrorReset();
        return;
    }

    m_lineHeight = int32_t(ZRFontGetAscent(m_font) + ZRFontGetDescent(m_font));
    int32_t width = 0, height = 0;
    // The widest line sets the width and each line adds its height and gap. With a line height of
    // 12 and two lines measuring 50 and 30, the tip is 58 wide and 30 high.
    ForEachLine(m_text, [&](ZRRange line) {
        width = std::max(width, ZRFontMeasureTextSubstring(m_font, m_text, line) + 2 * kTextInset);
        height += m_lineHeight + kLineGap;
    });
    ZRRectangle own = GetRect();
    own.width = uint16_t(std::clamp(width, 1, 65535));
    own.height = uint16_t(std::clamp(height, 1, 65535));
    ZRObject::SetRect(own);
    if (!OpenWithMode(anchor, kZRStackModeTooltip, nullptr, 0, 0) || !IsOpenInWindow())
        return;
    // Set only once the window is really open, so a failed opening does not keep Start from trying
    // again.
    m_shown = true;
    // A pointer that rests does not move the tip's display time on: it runs from the opening.
    Schedule(ZREngineName<"internal2">(), ZRtooltipdisplaytime);
}

// Uses the colour, font and line height OpenTip left in the members. The border is drawn last, so
// that neither the fill nor the text covers it.
void ZRTooltip::RenderCard(ZRContext& context, const ZRRectangle& dirty)
{
    const ZRRectangle box{0, 0, GetRect().width, GetRect().height};
    context.Save();
    context.ClipToRect(dirty);
    context.SetForeground(m_background);
    context.FillRect(box, false);
    if (m_text != nullptr && m_font != nullptr) {
        context.SetForeground(ZRscreen != nullptr ? ZRscreen->GetBlack() : ZRColor{0, 0, 0});
        int32_t line = 0;
        ForEachLine(m_text, [&](ZRRange range) {
            ++line;
            // With a line height of 12 the baselines fall at 12, 27 and 42, one line height plus
            // the gap apart.
            const int32_t baseline = line * m_lineHeight + (line - 1) * kLineGap;
            context.DrawTextSubstring(float(kTextInset), int16_t(std::clamp(baseline, -32768, 32767)), m_text, range,
                                      m_font, false, false, false);
        });
    }
    context.SetForeground(ZRscreen != nullptr ? ZRscreen->GetBlack() : ZRColor{0, 0, 0});
    context.DrawRect(box, true);
    context.Restore();
}

ZRTooltip* ZRTooltipGet()
{
    return dynamic_cast<ZRTooltip*>(s_tooltip.Get());
}

bool ZRTooltipCreate()
{
    if (ZRTooltipGet() != nullptr)
        return true;
    auto* tip = new (std::nothrow) ZRTooltip();
    if (tip == nullptr)
        return ZRErrorThrowOutOfMemory();
    if (!tip->Prepare()) {
        delete tip;
        return false;
    }
    if (ZRdispatcher != nullptr) {
        tip->SetParent(ZRdispatcher);
        ZRdispatcher->AddEngineStack(tip);
    }
    s_tooltip.Assign(tip);
    return true;
}

void ZRTooltipDestroy()
{
    ZRTooltip* tip = ZRTooltipGet();
    // Cleared before the teardown, so that ZRTooltipGet returns null to code that runs while the
    // tip closes. The tip then leaves the dispatcher's list before it is deleted.
    s_tooltip.Clear();
    if (tip == nullptr)
        return;
    tip->Close();
    if (ZRdispatcher != nullptr)
        ZRdispatcher->RemoveEngineStack(tip);
    delete tip;
}

void ZRTooltipClose()
{
    if (ZRTooltip* tip = ZRTooltipGet())
        tip->Close();
}
