// Tests that lay text out in a 12-point monospaced face: the graphics layer up, the face's name,
// and the advance of one of its characters, so that widths are counted in characters.
#pragma once

#include <gtest/gtest.h>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "runtime/font.h"

class MonospacedFaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZRGInitialize());
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString("DejaVu Sans Mono", text.Out()));
        ASSERT_TRUE(ZRNameCreate(text.Get(), m_font.Out()));
        ZRFont* font = nullptr;
        ASSERT_TRUE(ZRFontCreate(m_font.Get(), 0, 12, &font));
        ZRAutoRef<ZRStringRef> ten;
        ASSERT_TRUE(ZRStringCreateWithCString("xxxxxxxxxx", ten.Out()));
        m_advance = ZRFontMeasureTextFloat(font, ten.Get()) / 10;
        ZRFontRelease(font);
        ASSERT_GT(m_advance, 0);
    }
    void TearDown() override
    {
        ZRFontFreePlatformFonts();
        ZRGFinalize();
        EXPECT_FALSE(ZRErrorIsPending());
    }

    ZRAutoRef<ZRNameRef> m_font;
    float m_advance = 0;
};
