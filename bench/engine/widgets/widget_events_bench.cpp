// Mouse moves across a widget holding 100 child widgets in a row: each move hit-tests the children
// and calls "OnMouseMove" (and, on crossing into the next child, "OnMouseLeave" and
// "OnMouseEnter") on the child and its owner; beside it, the hit test alone over the same points.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "modules/script_assembler.h"
#include "modules/script_module.h"
#include "objects/deletion_pool.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "widget/widget_event_manager.h"
#include "widget/widget_object.h"
#include "widgets/widget.h"

namespace {

// Builds a script engine, a small module and a widget with a row of children in Scene, then times
// two sweeps of a pointer along that row. One benchmark sends each point through MouseMove on the
// widget, the other passes the same points straight to HitTest on its root, so the difference is
// what the events add. Each benchmark makes its own Scene and must ask Ready() first, because a
// failed constructor has already marked the state as skipped and may have left no widget.
constexpr int kChildren = 100;
// A whole number of at least 2 is needed here: the sweeps step by int(kCellWidth) / 2, and a step
// of 0 would never end. The row is 100 * 10 = 1000 wide, which fits both the uint16_t rectangle
// and the int16_t mouse position.
constexpr float kCellWidth = 10;

// The handlers return at once, so the time goes to reaching them and not to script work.
constexpr const char* kCell = R"(module bench.cell kind 3
use __builtin__
import type undefined from __builtin__
handler OnMouseMove() returns nothing public
  return
end handler
handler OnMouseEnter() returns nothing public
  return
end handler
handler OnMouseLeave() returns nothing public
  return
end handler
)";

// The module read from the text (a reference the caller releases), or null.
ZRScriptModuleRef Load(const char* text)
{
    ZRScriptAssembler assembler(false);
    std::vector<uint8_t> bytes;
    std::string error;
    ZRAutoRef<ZRDataRef> data;
    // Starts as null because the shared failure path passes it to the deallocator even when
    // assembling failed before any array was made.
    ZRScriptModuleRef* modules = nullptr;
    uint32_t count = 0;
    if (!assembler.Assemble(text, &bytes, &error) ||
        !ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()) ||
        !ZRScriptCreateModulesFromData(data.Get(), &modules, &count) || count != 1) {
        ZRMemoryDeallocate(modules);
        return nullptr;
    }
    ZRScriptModuleRef module = modules[0];
    // Frees the array alone, so its one reference has to be read out first.
    ZRMemoryDeallocate(modules);
    return module;
}

// The engine and a bound widget whose root holds the children, for one benchmark.
class Scene {
public:
    explicit Scene(benchmark::State& state)
    {
        if (!ZRScriptInitialize() || !ZRDeletionPoolsInitialize() || !ZREngineCreateNames()) {
            state.SkipWithError("no engine");
            return;
        }
        if ((m_module = Load(kCell)) == nullptr) {
            state.SkipWithError("no module");
            return;
        }
        ZRtool = 1;
        m_widget = new ZRWidget();
        m_widget->SetRect(ZRRectangle{0, 0, uint16_t(kChildren * kCellWidth), 20});
        if (!m_widget->Bind(ZRNAME("bench.cell"), nullptr)) {
            state.SkipWithError("no widget");
            return;
        }
        ZRWidgetBase* root = ZRWidgetFromValue(m_widget->GetRootWidget());
        // Child i covers x from i * 10 to i * 10 + 10, so child 3 spans 30 to 40 and the row has
        // no gaps.
        for (int i = 0; i < kChildren; ++i) {
            ZRAutoRef<ZRValueRef> child;
            if (!ZRChildWidgetCreate(ZRNAME("bench.cell"), child.Out()) ||
                !ZRWidgetFromValue(child.Get())->SetFrame(ZRGRectangle{{i * kCellWidth, 0}, {kCellWidth, 20}}) ||
                !root->PlaceChild(child.Get(), nullptr, false)) {
                state.SkipWithError("no children");
                return;
            }
        }
        // Set last, so every early return above leaves Ready() false.
        m_ready = true;
    }
    ~Scene()
    {
        // The widget is still null when the engine or module step failed.
        if (m_widget != nullptr)
            m_widget->MouseLeave();
        delete m_widget;
        ZRWidgetEventManagerDestroy();
        ZRScriptReleaseModule(m_module);
        ZRErrorReset();
        ZREngineReleaseNames();
        ZRDeletionPoolsFinalize();
        ZRScriptFinalize();
    }
    bool Ready() const { return m_ready; }
    ZRWidget& Widget() { return *m_widget; }

private:
    ZRScriptModuleRef m_module = nullptr;
    ZRWidget* m_widget = nullptr;
    bool m_ready = false;
};

void BM_Widget_MouseMovesOverChildren(benchmark::State& state)
{
    Scene scene(state);
    if (!scene.Ready())
        return;
    // x runs 0, 5, 10 and so on to 995: two points per child, the first crossing into it and the
    // second staying inside.
    for (auto _ : state)
        for (int x = 0; x < kChildren * int(kCellWidth); x += int(kCellWidth) / 2)
            benchmark::DoNotOptimize(scene.Widget().MouseMove(int16_t(x), 10));
    state.SetItemsProcessed(int64_t(state.iterations()) * kChildren * 2);
}
BENCHMARK(BM_Widget_MouseMovesOverChildren);

void BM_Widget_HitTestOnly(benchmark::State& state)
{
    Scene scene(state);
    if (!scene.Ready())
        return;
    // Fetched once outside the loop so that only HitTest is timed.
    ZRWidgetBase* root = ZRWidgetFromValue(scene.Widget().GetRootWidget());
    for (auto _ : state)
        for (int x = 0; x < kChildren * int(kCellWidth); x += int(kCellWidth) / 2)
            benchmark::DoNotOptimize(root->HitTest(ZRGPoint{float(x), 10}));
    state.SetItemsProcessed(int64_t(state.iterations()) * kChildren * 2);
}
BENCHMARK(BM_Widget_HitTestOnly);

}  // namespace
