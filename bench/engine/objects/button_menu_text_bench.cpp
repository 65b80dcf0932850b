// Parsing a 500-line menu text (nested items, marks, mnemonics, accelerators and tags) into a
// builder that only counts, beside splitting the same text into its lines, in one run.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "controls/button_menu_text.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

constexpr int kLines = 500;

std::string MenuText()
{
    static const char* const kLineForms[] = {
        "Open/O", "\tRecent &Files", "\t\t!cFirst|first", "(Disabled", "Print/shift ctrl P", "-", "!rLeft", "Help/F1"};
    std::string text;
    for (int i = 0; i < kLines; ++i) {
        text += kLineForms[i % std::size(kLineForms)];
        text += std::to_string(i);
        if (i + 1 < kLines)
            text += '\n';
    }
    return text;
}

class CountingBuilder : public ZRButtonMenuBuilder {
public:
    bool AddItem(const ZRMenuItem& item) override
    {
        // Adding one to the depth lets top-level items count too, and makes the result depend on
        // the parsed depth: depths 0, 1 and 2 add 1, 2 and 3.
        count += item.depth + 1;
        return true;
    }
    void End(bool) override {}
    uint32_t count = 0;
};

void BM_MenuText_Parse(benchmark::State& state)
{
    ZRAutoRef<ZRStringRef> text;
    ZRStringCreateWithCString(MenuText().c_str(), text.Out());
    for (auto _ : state) {
        // A new builder for each parse, so that the count starts from zero.
        CountingBuilder builder;
        ZRParseMenuText(text.Get(), builder, kZRButtonMenuPulldown);
        benchmark::DoNotOptimize(builder.count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}

void BM_MenuText_SplitBaseline(benchmark::State& state)
{
    const std::string native = MenuText();
    // Widened before the loop, so that the baseline scans 16-bit units without paying for the
    // conversion.
    const std::u16string text(native.begin(), native.end());
    for (auto _ : state) {
        std::u16string_view rest(text);
        uint32_t count = 0;
        while (!rest.empty()) {
            const size_t end = rest.find(u'\n');
            count += uint32_t(rest.substr(0, end).size());
            // The last line has no LF, so find returns npos and the view must be emptied to end
            // the loop. Adding one to npos would wrap to 0 and take the same text again without
            // end.
            rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}

BENCHMARK(BM_MenuText_Parse);
BENCHMARK(BM_MenuText_SplitBaseline);

}  // namespace
