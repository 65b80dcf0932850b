// The tooltip: one engine-made stack, "Tool Tip", that shows the tooltip of the control under the
// pointer. The card tells it of pointer moves and the control the pointer entered gives it its
// text; once the pointer has rested for "the toolTipDelay" milliseconds the tip opens below the
// pointer, sized to its text, and it closes when the pointer leaves, the text is cleared, or the
// display time runs out. The same text does not open again by itself until it is cleared or
// replaced. Main thread only.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/object_handle.h"
#include "objects/stack.h"

struct ZRFont;

class ZRTooltip : public ZRStack {
public:
    // Named "Tool Tip", engine-made, with an empty text and no target.
    ZRTooltip();
    ~ZRTooltip() override;
    // Gives the tip its card; false with out-of-memory pending.
    bool Prepare();

    // The pointer moved to (x, y) of the target's stack over target: pending openings and
    // closings start again; an open tip closes after the display time, a closed one that has
    // not shown this text opens after the tooltip delay (never when the delay is 0).
    void Start(int16_t x, int16_t y, ZRObject* target);
    // A new text (compared exactly) replaces an open tip's at once, or waits the tooltip delay;
    // empty text is Close.
    void SetText(ZRStringRef text);
    // Clears the text, closes the window and cancels what is pending.
    void Close() override;
    // Lets the font go, cancels what is pending and closes the window; the text stays.
    void Reset();
    // The target goes away.
    void ForgetTarget(ZRObject* object);

    // "internal" opens the tip, any other message closes its window.
    void Timer(ZRNameRef message, const ZRMessageParameters* parameters) override;
    void RenderCard(ZRContext& context, const ZRRectangle& dirty) override;

    ZRStringRef GetText() const { return m_text; }
    ZRObject* GetTarget() const { return m_target.Get(); }
    // Whether the current text has been shown (it then does not open again by itself).
    bool WasShown() const { return m_shown; }
    // The line height and the size the tip had when it last opened.
    int32_t GetLineHeight() const { return m_lineHeight; }

private:
    // The tip opens at the pointer when its target's stack has the focus or is a palette.
    void OpenTip();
    void CloseWindow();
    void CancelPending();
    bool Schedule(ZRNameRef message, uint32_t delay);

    ZRStringRef m_text = nullptr;
    int16_t m_x = 0;
    int16_t m_y = 0;
    ZRObjectHandle m_target;
    ZRFont* m_font = nullptr;
    ZRColor m_background{65535, 65535, 53199};
    int32_t m_lineHeight = 0;
    bool m_shown = false;
};

// The tooltip stack, or null before engine open and after engine close.
ZRTooltip* ZRTooltipGet();
// Makes the tooltip stack and lists it among the engine's stacks (engine open); false with
// out-of-memory pending. ZRTooltipDestroy closes and deletes it (engine close).
bool ZRTooltipCreate();
void ZRTooltipDestroy();
// The tip closes, when there is one: the paths that take the pointer's window away.
void ZRTooltipClose();
