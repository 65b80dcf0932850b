// The screen without a window system: its neutral answers, the beep sound, the colours it sets,
// the pointer and click positions, and the display cache over a screen that lists displays.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "graphics/platform_text.h"
#include "runloop_fixture.h"
#include "runtime/globals.h"
#include "runtime/runloop_services.h"

namespace {

// Checks the base screen class through the fixture's `m_screen`, and its display handling through
// a small subclass. The base screen is asked for its fixed answers, then given sounds, fonts and
// pointer positions whose effects are read back from it or from globals such as `ZRmousex`.
// `DisplayScreen` overrides just the validity answer and the listing, so the inherited caching,
// change detection and rectangle lookup run over a vector the test edits between calls.
class UIContext : public RunloopTest {};

// The caller owns the string and releases it. A failure is recorded with EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
ZRStringRef String(const char* text)
{
    ZRStringRef string = nullptr;
    EXPECT_TRUE(ZRStringCreateWithCString(text, &string));
    return string;
}

// A screen whose displays a test sets.
class DisplayScreen : public ZRUIContext {
public:
    std::vector<ZRDisplayInfo> displays;
    bool valid = true;
    // Counts calls to `ListDisplays`, including those that fail on an empty vector, so a test can
    // tell a cached answer from a fresh listing.
    int listings = 0;

    bool IsDisplayCacheValid() override { return valid; }
    bool ListDisplays(bool workArea, ZRDisplayInfo** out, uint32_t* count) override
    {
        ++listings;
        // With no displays the listing fails and leaves both out-parameters untouched.
        if (displays.empty())
            return false;
        // The caller gets a block of its own, so a later edit of `displays` does not reach a list
        // already handed out. That is what lets a change between the two be noticed.
        void* block;
        if (!ZRMemoryAllocateCopy(displays.data(), displays.size() * sizeof(ZRDisplayInfo), &block))
            return false;
        *out = static_cast<ZRDisplayInfo*>(block);
        *count = uint32_t(displays.size());
        // Without the work area flag, the copy's work area is widened to the whole viewport; the
        // vector keeps its own values.
        for (uint32_t i = 0; i < *count; ++i)
            if (!workArea)
                (*out)[i].workarea = (*out)[i].viewport;
        return true;
    }
};

// Viewport and work area get the same rectangle, so displays made here look alike under either
// flag.
ZRDisplayInfo Display(uint32_t index, int16_t x, int16_t y, uint16_t width, uint16_t height, float scale = 1)
{
    ZRRectangle rect = ZRRectangleSet(x, y, width, height);
    return {index, rect, rect, scale};
}

}  // namespace

TEST_F(UIContext, AnswersNeutrallyWithoutAWindowSystem)
{
    ZRUIContext& screen = *m_screen;
    EXPECT_EQ(screen.GetDepth(), 0);
    EXPECT_EQ(screen.GetScreenWidth(), 1);
    EXPECT_EQ(screen.GetScreenHeight(), 1);
    EXPECT_EQ(screen.GetWidthMM(), 1);
    EXPECT_EQ(screen.GetHeightMM(), 1);
    EXPECT_EQ(screen.GetMaxPoints(), 1);
    EXPECT_EQ(screen.GetVisualClass(), 1);
    EXPECT_EQ(screen.GetImageDepth(), 32);
    EXPECT_FALSE(screen.HasFeature(1));
    EXPECT_TRUE(screen.Open());
    EXPECT_TRUE(screen.Close(false));
    EXPECT_EQ(screen.GetDisplayName(), kZREmptyName);
    EXPECT_FALSE(screen.IsDisplayCacheValid());
    EXPECT_FALSE(screen.AbortKey());
    EXPECT_EQ(screen.QueryModifiers(), 0);
    EXPECT_EQ(screen.GetNativeWindow(nullptr), 1u);
    EXPECT_EQ(screen.DoDragDrop(nullptr, 7, nullptr, nullptr), 0u);

    ZRRectangle rect{};
    EXPECT_TRUE(screen.GetWindowContentRect(nullptr, &rect));
    EXPECT_EQ(rect, ZRRectangleSet(0, 0, 32, 32));
    // Unequal sides and a negative origin would show up a swapped, clamped or shifted coordinate.
    ZRRectangle r = ZRRectangleSet(-5, 7, 30, 40);
    EXPECT_EQ(screen.LogicalToScreenRect(r), r);
    EXPECT_EQ(screen.ScreenToLogicalPoint(ZRPoint{3, -4}), (ZRPoint{3, -4}));

    ZRWindowRef window = nullptr;
    EXPECT_TRUE(screen.WrapNativeWindow(1234, &window));
    EXPECT_EQ(window, screen.GetRootWindow());
    // Starts as true so that the false checked below must have been written by the call. The 9s
    // given to `x` and `y` serve the same end.
    bool abort = true;
    EXPECT_FALSE(screen.GetMouseButtonState(1, &abort));
    EXPECT_FALSE(abort);
    int16_t x = 9, y = 9;
    screen.QueryMouse(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    ZRStringRef keys;
    // ASSERT ends the test on failure, before the uninitialised `keys` could be read or released.
    ASSERT_TRUE(screen.ListKeysDown(&keys));
    EXPECT_TRUE(ZRStringIsEmpty(keys));
    ZRValueRelease(keys);
    ZRStringRef printers;
    ASSERT_TRUE(screen.ListPrinters(&printers));
    EXPECT_TRUE(ZRStringIsEmpty(printers));
    ZRValueRelease(printers);
}

TEST_F(UIContext, FontFilesNeedNoWindowSystem)
{
    ZRGPlatformTextInitialize();
    // The test needs this font installed at this path on the machine that runs it.
    ZRStringRef font = ZRSTR("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_TRUE(m_screen->LoadFontFile(font, false));
    EXPECT_TRUE(m_screen->UnloadFontFile(font, false));
    // A file that is not there is no font; unloading it has nothing to do.
    ZRStringRef missing = ZRSTR("a.ttf");
    EXPECT_FALSE(m_screen->LoadFontFile(missing, false));
    EXPECT_TRUE(ZRErrorIsPending());
    // The failed load leaves an error pending; it is cleared so that it does not carry over into
    // the calls that follow.
    ZRErrorReset();
    EXPECT_TRUE(m_screen->UnloadFontFile(missing, false));
    ZRGPlatformTextFinalize();
}

TEST_F(UIContext, BeepSoundIsInternalOrSystem)
{
    EXPECT_STREQ(m_screen->GetBeepSound(), "system");
    struct Case { const char* sound; bool accepted; const char* after; };
    // The rows depend on their order, since each starts from the sound the row before left.
    // "chime" is refused and leaves "internal" from the first row. Names match in any case and
    // read back in lower case.
    static constexpr Case kCases[] = {
        {"Internal", true, "internal"},
        {"chime", false, "internal"},
        {"SYSTEM", true, "system"},
        {"", false, "system"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sound);
        ZRStringRef sound = String(c.sound);
        EXPECT_EQ(m_screen->SetBeepSound(sound), c.accepted);
        ZRValueRelease(sound);
        EXPECT_STREQ(m_screen->GetBeepSound(), c.after);
    }
}

TEST_F(UIContext, SetsTheColoursWhenMade)
{
    // Channels are 16 bits wide, an 8-bit level times 257: 255 gives 65535, 128 gives 32896 and
    // 192 gives 49344.
    EXPECT_EQ(m_screen->GetWhite(), (ZRColor{65535, 65535, 65535}));
    EXPECT_EQ(m_screen->GetGray(), (ZRColor{32896, 32896, 32896}));
    EXPECT_EQ(m_screen->GetBackground(), (ZRColor{49344, 49344, 49344}));
    EXPECT_EQ(ZRpencolor, (ZRColor{0, 0, 0}));
    EXPECT_EQ(ZRselectionhandlecolor, (ZRColor{0, 0, 0}));
    EXPECT_EQ(ZRbrushcolor, (ZRColor{65535, 65535, 65535}));
    EXPECT_EQ(ZRaccentcolor, (ZRColor{0, 0, 32896}));
    EXPECT_EQ(ZRhilitecolor, (ZRColor{0, 0, 32896}));
}

TEST_F(UIContext, MouseAndClickPositionsFollowTheirStack)
{
    LoggingObject* stack = NewObject("stack");
    // The two conversions are inverses that shift x by 100 and leave y alone, so a converted
    // position is easy to tell from a raw one: 5 is stored as 105 and read back as 5.
    ZRrunloopservices.windowToStackPoint = [](ZRObject*, ZRPoint p) { return ZRPoint{int16_t(p.x + 100), p.y}; };
    ZRrunloopservices.stackToWindowPoint = [](ZRObject*, ZRPoint p) { return ZRPoint{int16_t(p.x - 100), p.y}; };
    m_screen->SetMouseStack(stack, ZRPoint{5, 6});
    EXPECT_EQ(ZRmousex, 105);
    EXPECT_EQ(ZRmousey, 6);
    m_screen->SetClickStack(stack, ZRPoint{7, 8});
    EXPECT_EQ(ZRclickx, 107);

    ZRObject* found;
    ZRPoint point;
    m_screen->GetMouseStackAndPosition(&found, &point);
    EXPECT_EQ(found, stack);
    EXPECT_EQ(point, (ZRPoint{5, 6}));
    // Once the stack is gone the stored position comes back unconverted.
    DeleteObject(stack);
    m_screen->GetClickStackAndPosition(&found, &point);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(point, (ZRPoint{107, 8}));
    // Without a stack the point is stored as given.
    m_screen->SetMouseStack(nullptr, ZRPoint{1, 2});
    EXPECT_EQ(ZRmousex, 1);
}

TEST_F(UIContext, DisplayCacheListsOncePerFlagWhileValid)
{
    DisplayScreen screen;
    screen.displays = {Display(0, 0, 0, 100, 100, 1), Display(1, 100, 0, 100, 100, 2)};
    const ZRDisplayInfo* displays;
    // The first call lists and the second is answered from the cache. The other flag value has a
    // list of its own, hence the second listing below.
    EXPECT_EQ(screen.GetDisplays(false, &displays), 2u);
    EXPECT_EQ(screen.GetDisplays(false, &displays), 2u);
    EXPECT_EQ(screen.listings, 1);
    EXPECT_EQ(screen.GetDisplays(true, &displays), 2u);
    EXPECT_EQ(screen.listings, 2);
    // An invalid cache is listed again even for a flag already asked for.
    screen.valid = false;
    screen.GetDisplays(true, &displays);
    EXPECT_EQ(screen.listings, 3);
    EXPECT_EQ(screen.GetMaxDisplayScale(), 2.0f);

    bool changed = true;
    screen.DisplaysChanged(&changed);
    EXPECT_FALSE(changed);  // the same displays in the same order
    // A new scale alone counts as a change, with the rectangles and the number of displays as
    // before.
    screen.displays[1].pixelScale = 1.5f;
    screen.DisplaysChanged(&changed);
    EXPECT_TRUE(changed);
    screen.displays.pop_back();
    screen.DisplaysChanged(&changed);
    EXPECT_TRUE(changed);

    // A failed listing reads as no displays, and the largest scale falls back to 1.
    screen.displays.clear();
    EXPECT_EQ(screen.GetDisplays(false, &displays), 0u);
    EXPECT_EQ(screen.GetMaxDisplayScale(), 1.0f);
    EXPECT_EQ(screen.FindDisplayForRect(ZRRectangleSet(0, 0, 10, 10)), nullptr);
}

TEST_F(UIContext, FindsTheDisplayARectangleBelongsTo)
{
    DisplayScreen screen;
    // The displays span x 0 to 100, 100 to 200 and 300 to 400, leaving a gap before the last.
    // Their centres lie at 50, 150 and 350. A rectangle from 85 to 125 covers 15 of the first and
    // 25 of the second. In the gap, one centred at 240 is 90 from the second and 110 from the
    // third, while one centred at 270 is 120 and 80 away.
    screen.displays = {Display(0, 0, 0, 100, 100), Display(1, 100, 0, 100, 100), Display(2, 300, 0, 100, 100)};
    struct Case { ZRRectangle rect; uint32_t display; };
    const Case cases[] = {
        {ZRRectangleSet(10, 10, 20, 20), 0},
        {ZRRectangleSet(150, 10, 20, 20), 1},
        {ZRRectangleSet(80, 10, 40, 20), 0},   // overlapping two displays equally: the first
        {ZRRectangleSet(85, 10, 40, 20), 1},   // overlapping the second more
        {ZRRectangleSet(230, 10, 20, 20), 1},  // between two, touching neither: the nearer centre
        {ZRRectangleSet(260, 10, 20, 20), 2},
        {ZRRectangleSet(-500, -500, 10, 10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << "," << c.rect.width << "," << c.rect.height);
        const ZRDisplayInfo* display = screen.FindDisplayForRect(c.rect);
        // Even a rectangle far outside must find a display; ASSERT stops before a null one is
        // dereferenced.
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->index, c.display);
    }
}
