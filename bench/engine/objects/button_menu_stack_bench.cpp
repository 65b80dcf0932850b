// Building the menu stack of a 500-line pulldown text (items measured and laid out, cascades as
// stacks of their own) and letting it go, as every opening does, beside making the same number of
// labelled buttons and measuring their labels alone, in one run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "objects/deletion_pool.h"
#include "objects/property_table.h"
#include "runtime/engine_names.h"
#include "runtime/font.h"

namespace {

constexpr int kLines = 500;

std::string MenuText()
{
    static const char* const kLineForms[] = {
        "Open/O", "Recent &Files", "\tFirst|first", "(Disabled", "Print/shift ctrl P", "-", "!rLeft", "Help/F1"};
    std::string text;
    for (int i = 0; i < kLines; ++i) {
        text += kLineForms[i % std::size(kLineForms)];
        text += std::to_string(i);
        // No LF after the last line, so the text has exactly kLines lines.
        if (i + 1 < kLines)
            text += '\n';
    }
    return text;
}

// Stops at the first part that fails and marks the run as skipped. On false the caller must return
// at once, without Teardown.
bool Setup(benchmark::State& state)
{
    if (!ZRDeletionPoolsInitialize() || !ZRGInitialize() || !ZREngineCreateNames()) {
        state.SkipWithError("no engine");
        return false;
    }
    return true;
}

// Undoes Setup in reverse, with the platform fonts freed while the graphics layer is still up and
// the deletion pools going last.
void Teardown()
{
    ZREngineReleaseNames();
    ZRFontFreePlatformFonts();
    ZRGFinalize();
    ZRDeletionPoolsFinalize();
}

void BM_ButtonMenuStack_Build(benchmark::State& state)
{
    if (!Setup(state))
        return;
    {
        // The inner block destroys the button and the text before Teardown takes away the engine
        // parts they were made under.
        ZRButton owner;
        owner.SetStyle(kZRButtonStyleMenu);
        owner.SetMenuMode(kZRButtonMenuPulldown);
        ZRAutoRef<ZRStringRef> text;
        ZRStringCreateWithCString(MenuText().c_str(), text.Out());
        owner.SetText(text.Get());
        for (auto _ : state) {
            // Passing the flush inside the loop makes each iteration pay for destroying its own
            // menu objects. Without it, queued objects would pile up from one iteration to the
            // next.
            benchmark::DoNotOptimize(owner.FindMenu(true));
            owner.FreeMenu(true);
            ZRDeletionPoolsFlush();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
    }
    Teardown();
}

void BM_ButtonMenuStack_LabelledButtonsBaseline(benchmark::State& state)
{
    if (!Setup(state))
        return;
    {
        // This one button does the measuring for all the labels; the buttons made in the loop just
        // carry them.
        ZRButton owner;
        std::vector<ZRAutoRef<ZRStringRef>> labels;
        // The label strings are made ahead of the loop, so the timed part covers the buttons and
        // the measuring, not the creation of text.
        for (int i = 0; i < kLines; ++i) {
            ZRAutoRef<ZRStringRef> label;
            ZRStringCreateWithCString(("Item " + std::to_string(i)).c_str(), label.Out());
            labels.push_back(std::move(label));
        }
        for (auto _ : state) {
            std::vector<ZRButton*> buttons;
            int32_t widest = 0;
            for (const ZRAutoRef<ZRStringRef>& label : labels) {
                auto* button = new ZRButton();
                button->SetLabel(label.Get());
                ZRRectangle32 bounds{0, 0, 0, 0};
                owner.MeasureText(label.Get(), false, &bounds);
                // Keeping the largest width gives the measurements a result that is used, as a
                // menu layout would need it.
                widest = std::max(widest, bounds.width);
                buttons.push_back(button);
            }
            benchmark::DoNotOptimize(widest);
            // Deleted directly and within the timing, so making and destroying are both counted,
            // as they are for the menu.
            for (ZRButton* button : buttons)
                delete button;
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
    }
    Teardown();
}

BENCHMARK(BM_ButtonMenuStack_Build);
BENCHMARK(BM_ButtonMenuStack_LabelledButtonsBaseline);

}  // namespace
