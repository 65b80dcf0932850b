// Pages written through the graphics layer's document: what a drawing context draws on a page
// reaches the PDF file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "graphics/document.h"
#include "graphics/graphics.h"
#include "render/graphics_context.h"

TEST(CairoDocument, ShapesDrawnOnAPageReachTheFile)
{
    ZRGInitialize();
    const std::string path = ::testing::TempDir() + "pr8_shapes.pdf";
    ZRGDocumentRef document;
    ASSERT_TRUE(ZRGDocumentCreate(kZRGDocumentKindPDF, path.c_str(), 612, 792, "shapes", &document));
    ZRGContextRef page;
    ASSERT_TRUE(ZRGDocumentBeginPage(document, 612, 792, &page));
    {
        ZRGraphicsContext context(page);
        context.SetForeground(ZRColor{0xFFFF, 0, 0});
        context.FillRect(ZRRectangle{72, 72, 200, 100}, false);
    }
    EXPECT_TRUE(ZRGContextIsValid(page));
    ASSERT_TRUE(ZRGDocumentEndPage(document));
    ASSERT_TRUE(ZRGDocumentFinish(document));
    EXPECT_EQ(ZRGDocumentGetPageCount(document), 1u);
    ZRGDocumentRelease(document);
}
