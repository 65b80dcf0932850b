// A camera control shown in a real stack: the stack tells it when it goes, and the control, deleted
// later, leaves the gone stack alone; its preview shows the source's frames in the stack's window
// where the control puts it, and a new frame redraws it there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/objects/stack_fixture.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/context.h"
#include "graphics/graphics.h"
#include "library/camera_control.h"
#include "objects/card.h"
#include "objects/deletion_pool.h"
#include "objects/default_stack.h"
#include "runtime/handler_provider.h"
#include "runtime/notification.h"
#include "runtime/ui_context.h"

namespace {

class CameraStackTest : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        setenv("WEXMORAL_CAMERA_VIDEO_SOURCE", "", 1);
        setenv("WEXMORAL_CAMERA_AUDIO_SOURCE", "", 1);
        ZRHandlerProviderUnregisterAll();
        ASSERT_TRUE(ZRCameraControlRegister());
    }
    void TearDown() override
    {
        ZRCameraControlDeleteAll();
        ZRHandlerProviderUnregisterAll();
        ZRdefaultstack.Clear();
        unsetenv("WEXMORAL_CAMERA_VIDEO_SOURCE");
        unsetenv("WEXMORAL_CAMERA_AUDIO_SOURCE");
        StackTest::TearDown();
    }
    // Runs the command with one text parameter (none for null); its status.
    int32_t Call(const char* command, const char* text)
    {
        return text != nullptr ? Call(command, std::vector<std::string>{text})
                               : Call(command, std::vector<std::string>{});
    }
    // Runs the command with text parameters; its status.
    int32_t Call(const char* command, const std::vector<std::string>& texts)
    {
        ZRParameter* first = nullptr;
        ZRParameter** link = &first;
        for (const std::string& text : texts) {
            ZRAutoRef<ZRStringRef> value;
            EXPECT_TRUE(ZRStringCreateWithCString(text.c_str(), value.Out()));
            *link = new (std::nothrow) ZRParameter;
            (*link)->SetValue(value.Get());
            link = &(*link)->m_next;
        }
        ZRExecContext ctxt;
        int32_t status = -1;
        EXPECT_TRUE(ZRHandlerProviderCallHandler(&ctxt, ZRNAME(command), first, &status));
        while (first != nullptr) {
            ZRParameter* next = first->m_next;
            delete first;
            first = next;
        }
        return status;
    }
};

TEST_F(CameraStackTest, AControlForgetsTheStackDeletedBeforeIt)
{
    NewMainStack("Home", 1);
    ZRStack* stack = NewMainStack("Shown", 1);
    ZRdefaultstack.Assign(stack);
    EXPECT_EQ(Call("cameraControlCreate", "Cam"), kZRExecStatusNormal);
    ASSERT_TRUE(stack->Delete(false));
    stack->DetachPool(false);
    ZRDeletionPoolsFlush();
    // Deleting the control reaches no freed stack (the sanitizer would tell).
    EXPECT_EQ(Call("cameraControlDelete", "Cam"), kZRExecStatusNormal);
    EXPECT_EQ(Call("cameraControls", nullptr), kZRExecStatusNormal);
}

TEST_F(CameraStackTest, AControlDeletedFirstLeavesItsStackAttachmentsClean)
{
    NewMainStack("Home", 1);
    ZRStack* stack = NewMainStack("Shown", 1);
    ZRdefaultstack.Assign(stack);
    EXPECT_EQ(Call("cameraControlCreate", "Cam"), kZRExecStatusNormal);
    EXPECT_EQ(Call("cameraControlDelete", "cam"), kZRExecStatusNormal);
    // The stack's deletion calls no callback of the control that went.
    ASSERT_TRUE(stack->Delete(false));
    stack->DetachPool(false);
    ZRDeletionPoolsFlush();
}

// A window with a camera's preview in it, the source a steady colour.
class CameraPreviewTest : public CameraStackTest {
protected:
    void SetUp() override
    {
        CameraStackTest::SetUp();
        ASSERT_TRUE(ZRNotifyInitialize());
        ASSERT_TRUE(ZRGInitialize());
        setenv("WEXMORAL_CAMERA_VIDEO_SOURCE",
               "videotestsrc is-live=true pattern=solid-color foreground-color=0xFF00C000 ! "
               "capsfilter caps=\"video/x-raw,width=80,height=60,framerate=15/1\"",
               1);
        m_screen = std::make_unique<OneDisplayScreen>();
        ZRscreen = m_screen.get();
        m_stack = NewMainStack("Shown", 1);
        m_stack->SetRect(ZRRectangleSet(0, 0, 240, 160));
        ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
        m_stack->GetCurrentCard()->SetColor(1, ZRColor{0xFFFF, 0xFFFF, 0xFFFF}, nullptr);
        ZRdefaultstack.Assign(m_stack);
        ASSERT_EQ(Call("cameraControlCreate", "Cam"), kZRExecStatusNormal);
    }
    void TearDown() override
    {
        ZRCameraControlDeleteAll();
        ZRscreen = nullptr;
        m_screen.reset();
        CameraStackTest::TearDown();
        ZRGFinalize();
        ZRNotifyFinalize();
    }
    void Redraw() { m_stack->RedrawWindow(); }
    uint32_t* Pixel(int x, int y)
    {
        bool fresh = false;
        ZRGContextRef surface = ZRscreen->GetWindowSurface(m_stack->GetWindow(), &fresh);
        auto* pixels = static_cast<uint32_t*>(ZRGContextGetPixels(surface));
        return pixels + size_t(y) * ZRGContextGetWidth(surface) + x;
    }
    // The colour at the point, without its alpha byte.
    uint32_t At(int x, int y) { return *Pixel(x, y) & 0xFFFFFF; }

    std::unique_ptr<OneDisplayScreen> m_screen;
    ZRStack* m_stack = nullptr;
};

constexpr uint32_t kGreen = 0x00C000, kWhite = 0xFFFFFF;

TEST_F(CameraPreviewTest, TheFramesShowWhereTheControlPutsThePreview)
{
    ASSERT_EQ(Call("cameraControlSet", {"Cam", "rect", "40,30,120,90"}), kZRExecStatusNormal);
    ASSERT_EQ(Call("cameraControlSet", {"Cam", "videodevice", "default"}), kZRExecStatusNormal);
    Redraw();
    // Not visible yet: the card shows.
    EXPECT_EQ(At(60, 50), kWhite);
    ASSERT_EQ(Call("cameraControlSet", {"Cam", "visible", "true"}), kZRExecStatusNormal);
    Redraw();
    EXPECT_EQ(At(40, 30), kGreen);
    EXPECT_EQ(At(119, 89), kGreen);
    EXPECT_EQ(At(39, 30), kWhite);
    EXPECT_EQ(At(120, 89), kWhite);
    EXPECT_EQ(At(40, 90), kWhite);

    // Moved and made larger, the preview leaves the card behind where it was.
    ASSERT_EQ(Call("cameraControlSet", {"Cam", "rect", "100,60,220,150"}), kZRExecStatusNormal);
    Redraw();
    EXPECT_EQ(At(50, 40), kWhite);
    EXPECT_EQ(At(101, 61), kGreen);
    EXPECT_EQ(At(219, 149), kGreen);

    // Each frame that comes redraws the preview: a spoiled pixel comes back once the engine
    // thread has heard of the next frame.
    *Pixel(150, 100) = 0xFF000000;
    Redraw();
    for (int tries = 0; tries < 50 && At(150, 100) != kGreen; tries++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ZRNotifyDispatch(true);
        Redraw();
    }
    EXPECT_EQ(At(150, 100), kGreen);

    ASSERT_EQ(Call("cameraControlSet", {"Cam", "visible", "false"}), kZRExecStatusNormal);
    Redraw();
    EXPECT_EQ(At(150, 100), kWhite);
}

TEST_F(CameraPreviewTest, APreviewGoesWithItsWindowAndItsControl)
{
    ASSERT_EQ(Call("cameraControlSet", {"Cam", "rect", "0,0,80,60"}), kZRExecStatusNormal);
    ASSERT_EQ(Call("cameraControlSet", {"Cam", "videodevice", "default"}), kZRExecStatusNormal);
    ASSERT_EQ(Call("cameraControlSet", {"Cam", "visible", "true"}), kZRExecStatusNormal);
    Redraw();
    ASSERT_EQ(At(10, 10), kGreen);
    ASSERT_EQ(Call("cameraControlDelete", "Cam"), kZRExecStatusNormal);
    Redraw();
    EXPECT_EQ(At(10, 10), kWhite);
}

}  // namespace
