// A camera control shown in a real stack: the stack tells it when it goes, and the control, deleted
// later, leaves the gone stack alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/objects/stack_fixture.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "library/camera_control.h"
#include "objects/deletion_pool.h"
#include "objects/default_stack.h"
#include "runtime/handler_provider.h"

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
        ZRParameter* parameter = nullptr;
        if (text != nullptr) {
            ZRAutoRef<ZRStringRef> value;
            EXPECT_TRUE(ZRStringCreateWithCString(text, value.Out()));
            parameter = new (std::nothrow) ZRParameter;
            parameter->SetValue(value.Get());
        }
        ZRExecContext ctxt;
        int32_t status = -1;
        EXPECT_TRUE(ZRHandlerProviderCallHandler(&ctxt, ZRNAME(command), parameter, &status));
        delete parameter;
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

}  // namespace
