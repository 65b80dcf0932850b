// A stack test on an X screen of its own Xvfb display, with a second X client to drive it. Skipped
// when Xvfb is missing.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/objects/stack_fixture.h"
#include "platform/x11_display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "support/x_client.h"
#include "support/xvfb_server.h"
#include "x11_screen.h"

class X11ScreenTest : public StackTest {
protected:
    void SetUp() override
    {
        std::string why;
        m_name = XvfbDisplay(&why);
        if (m_name.empty())
            XVFB_SKIP_OR_FAIL(why);
        StackTest::SetUp();
        m_started = true;
        ZREventQueueInitialize();
        ZRHostDisplay* display = nullptr;
        ASSERT_TRUE(ZRHostDisplayOpen(m_name.c_str(), &display));
        m_screen = std::make_unique<ZRX11Screen>(display);
        ASSERT_TRUE(m_screen->Open());
        ZRscreen = m_screen.get();
        m_x = std::make_unique<XClient>(m_name);
        ASSERT_TRUE(m_x->IsOpen());
    }

    void TearDown() override
    {
        if (!m_started)
            return;
        m_x.reset();
        // The dispatcher deletes the stacks; their windows go with the screen.
        ZRscreen = nullptr;
        m_screen.reset();
        ZREventQueueFinalize();
        ZRmousestack.Clear();
        ZRclickstack.Clear();
        StackTest::TearDown();
    }

    // Runs dispatching waits until the condition holds; false after passes waits of 20 ms.
    bool WaitFor(const std::function<bool()>& condition, int passes = 150)
    {
        for (int pass = 0; pass < passes; ++pass) {
            m_x->Sync();
            m_screen->Wait(0.02, true, false);
            if (condition())
                return true;
        }
        return false;
    }

    std::string m_name;
    bool m_started = false;
    std::unique_ptr<ZRX11Screen> m_screen;
    std::unique_ptr<XClient> m_x;
};
