// The canvas module run from module code: its handlers reach the natives through the builtin
// shims with their parameter modes and types (floats, lists, inout values), and its errors come
// back as the handler's failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "canvas_fixture.h"
#include "foundation/data.h"
#include "foundation/foreign.h"
#include "foundation/number.h"
#include "graphics/context.h"
#include "modules/runtime/module_fixture.h"
#include "modules/script_instance.h"

namespace {

// Values pass from one invoke to the next in registers. In Draw the canvas is made in t1, the
// colour (1, 0, 0, 1) in t4, the paint in t5, the rectangle in t6, the path in t7 and the pixel
// data in t8. MovedLeft hands t1 to the setter as an inout value, so the getter after it sees the
// changed rectangle.
constexpr const char* kDrawing = R"(module test.canvas.drawing
use __builtin__
use com.quorvane.canvas
import type any from __builtin__
import type list from __builtin__
import handler CanvasNewCanvasWithSize from com.quorvane.canvas
import handler CanvasColorMakeRGBA from com.quorvane.canvas
import handler CanvasSolidPaintMakeWithColor from com.quorvane.canvas
import handler CanvasSetPaint from com.quorvane.canvas
import handler CanvasRectangleMakeWithList from com.quorvane.canvas
import handler CanvasRectangleSetRight from com.quorvane.canvas
import handler CanvasRectangleGetLeft from com.quorvane.canvas
import handler CanvasPathMakeWithRectangle from com.quorvane.canvas
import handler CanvasFillPath from com.quorvane.canvas
import handler CanvasGetPixelDataOfCanvas from com.quorvane.canvas
import handler CanvasThisCanvas from com.quorvane.canvas
handler Draw(in size as list, in box as list) returns optional any public
  invoke CanvasNewCanvasWithSize, t0, size, t1
  assignconst t2, 1
  assignconst t3, 0
  invoke CanvasColorMakeRGBA, t0, t2, t3, t3, t2, t4
  invoke CanvasSolidPaintMakeWithColor, t0, t4, t5
  invoke CanvasSetPaint, t0, t5, t1
  invoke CanvasRectangleMakeWithList, t0, box, t6
  invoke CanvasPathMakeWithRectangle, t0, t6, t7
  invoke CanvasFillPath, t0, t7, t1
  invoke CanvasGetPixelDataOfCanvas, t0, t1, t8
  return t8
end handler
handler PaintThis(in box as list) returns optional any public
  invoke CanvasThisCanvas, t0, t1
  invoke CanvasRectangleMakeWithList, t0, box, t2
  invoke CanvasPathMakeWithRectangle, t0, t2, t3
  invoke CanvasFillPath, t0, t3, t1
  return t0
end handler
handler MovedLeft(in box as list, in right as any) returns optional any public
  invoke CanvasRectangleMakeWithList, t0, box, t1
  invoke CanvasRectangleSetRight, t0, right, t1
  invoke CanvasRectangleGetLeft, t0, t1, t2
  return t2
end handler
)";

std::vector<uint8_t> Bytes(ZRValueRef value)
{
    // The cast checks nothing, so the handler's result must really be data.
    ZRDataRef data = reinterpret_cast<ZRDataRef>(value);
    return {ZRDataGetBytePtr(data), ZRDataGetBytePtr(data) + ZRDataGetLength(data)};
}

TEST(CanvasModule, HandlersDrawAndReadPixels)
{
    ScopedModule module(kDrawing);
    ZRScriptInstanceRef instance = module.Instance();
    // The message is streamed when the assertion fails and not otherwise, so a pending error is
    // taken out just when it is about to be reported.
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    ZRAutoRef<ZRValueRef> pixels;
    // The canvas is 2 x 1 and the box runs from 0, 0 to 1, 1, so the left pixel is filled with
    // opaque red and the right one keeps the canvas's opaque black, FF 00 00 00.
    ASSERT_TRUE(CallHandler(instance, "Draw", {Numbers({2, 1}).Get(), Numbers({0, 0, 1, 1}).Get()}, pixels.Out()))
        << TakeErrorMessage();
    EXPECT_EQ(Bytes(pixels.Get()), (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0}));

    ZRAutoRef<ZRValueRef> left;
    ZRAutoRef<ZRNumberRef> right;
    // The edge goes in as a script number and reaches the setter as a float. The box 10, 20, 30,
    // 60 is 20 wide.
    ASSERT_TRUE(ZRNumberCreateWithReal(50, right.Out()));
    ASSERT_TRUE(CallHandler(instance, "MovedLeft", {Numbers({10, 20, 30, 60}).Get(), right.Get()}, left.Out()))
        << TakeErrorMessage();
    // The right edge moved the rectangle: its left is 50 - 20, answered as a C float.
    ASSERT_EQ(ZRValueGetTypeCode(left.Get()), kZRValueTypeCodeForeignValue);
    EXPECT_EQ(*static_cast<const float*>(ZRForeignValueGetContentsPtr(reinterpret_cast<ZRForeignValueRef>(left.Get()))),
              30);
}

TEST(CanvasModule, ThisCanvasPaintsTheInstalledContext)
{
    ScopedModule module(kDrawing);
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    ZRAutoRef<ZRValueRef> result;
    // No context is installed yet, so asking for the current canvas fails. That error ends the
    // handler and reaches the caller with its type name and message.
    EXPECT_FALSE(CallHandler(instance, "PaintThis", {Numbers({0, 0, 1, 1}).Get()}, result.Out()));
    std::string message;
    EXPECT_EQ(TakeErrorTypeName(&message), "quorvane.lang.GenericError");
    EXPECT_EQ(message, "no current canvas");

    ZRGContextRef context = nullptr;
    ASSERT_TRUE(ZRGContextCreate(2, 1, true, &context));
    ZRCanvasRef previous = nullptr;
    // Makes the context the current canvas and stores what was current before. The pop has to get
    // that value back to restore it.
    ZRCanvasPushThisCanvas(context, &previous);
    EXPECT_TRUE(CallHandler(instance, "PaintThis", {Numbers({0, 0, 1, 1}).Get()}, result.Out())) << TakeErrorMessage();
    ZRCanvasPopThisCanvas(previous);
    const auto* pixels = static_cast<const uint32_t*>(ZRGContextGetPixels(context));
    // The handler sets no paint, so the fill uses the default opaque black. The context starts as
    // zeros, which is why the pixel outside the box is 0 here, where a canvas made by size would
    // be opaque black.
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_EQ(pixels[1], 0u);
    ZRGContextRelease(context);
}

TEST(CanvasModule, ErrorsFailTheHandler)
{
    ScopedModule module(kDrawing);
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    struct Case {
        // Initializer lists do not own their elements. Brace initialization of the array below
        // keeps their storage alive as long as the array itself.
        std::initializer_list<double> size, box;
        const char* type;
    };
    // The first row fails when the canvas is made from an empty size. The second needs a good size
    // to get past that step and then fails on a box of three numbers.
    const Case cases[] = {
        {{}, {0, 0, 1, 1}, "com.quorvane.canvas.ScaleListFormatError"},
        {{2}, {0, 0, 1}, "com.quorvane.canvas.RectangleListFormatError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ZRAutoRef<ZRValueRef> result;
        // Both arguments are well formed lists, so the call itself is accepted; the failure comes
        // from a native called inside the handler.
        EXPECT_FALSE(CallHandler(instance, "Draw", {Numbers(c.size).Get(), Numbers(c.box).Get()}, result.Out()));
        EXPECT_EQ(TakeErrorTypeName(), c.type);
    }
}

}  // namespace
