// Pages written through the graphics layer's document: what a drawing context draws on a page
// reaches the file, and anchors, links and bookmarks become the PDF's destinations, link
// annotations and outline.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/error.h"
#include "graphics/document.h"
#include "graphics/graphics.h"
#include "render/graphics_context.h"

namespace {

// A file that cannot be opened reads as an empty string, so the searches below fail rather than
// crash. Binary mode keeps the bytes as written.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(CairoDocument, PagesAndTheirStructureReachTheFile)
{
    ZRGInitialize();
    const std::string path = ::testing::TempDir() + "printing_structure.pdf";
    ZRGDocumentRef document;
    ASSERT_TRUE(ZRGDocumentCreate(kZRGDocumentKindPDF, path.c_str(), 612, 792, "shapes", &document));
    for (int page = 0; page < 2; page++) {
        ZRGContextRef context;
        ASSERT_TRUE(ZRGDocumentBeginPage(document, 612, 792, &context));
        ZRGraphicsContext drawing(context);
        drawing.SetForeground(ZRColor{0xFFFF, 0, 0});
        drawing.FillRect(ZRRectangle{72, 72, 200, 100}, false);
        EXPECT_TRUE(ZRGContextIsValid(context));
    }
    EXPECT_TRUE(ZRGDocumentAddAnchor(document, "second", 72, 72));
    // The rectangle is an origin and a size, the same 200 x 100 area at (72, 72) that the page
    // fills.
    EXPECT_TRUE(ZRGDocumentAddLink(document, "http://example.com/", false, ZRGRectangle{{72, 72}, {200, 100}}));
    EXPECT_TRUE(ZRGDocumentAddBookmark(document, "Chapter", 72, 72, 0, false));
    EXPECT_TRUE(ZRGDocumentAddBookmark(document, "Section", 72, 200, 1, true));
    ASSERT_TRUE(ZRGDocumentEndPage(document));
    ASSERT_TRUE(ZRGDocumentFinish(document));
    EXPECT_EQ(ZRGDocumentGetPageCount(document), 1u);
    ZRGDocumentRelease(document);

    const std::string bytes = ReadFile(path);
    // With a start position of 0, rfind can match only at the very beginning, which makes it a
    // prefix test.
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    // The search runs over the raw bytes, so it relies on the link annotation and the outline
    // titles being written uncompressed.
    for (const char* part : {"/Subtype /Link", "http://example.com/", "/Outlines", "Chapter", "Section"}) {
        SCOPED_TRACE(part);
        EXPECT_NE(bytes.find(part), std::string::npos);
    }
}

TEST(CairoDocument, PostScriptFilesAndUnwritablePaths)
{
    ZRGInitialize();
    const std::string path = ::testing::TempDir() + "printing_pages.ps";
    ZRGDocumentRef document;
    ASSERT_TRUE(ZRGDocumentCreate(kZRGDocumentKindPostScript, path.c_str(), 612, 792, nullptr, &document));
    for (int page = 0; page < 3; page++) {
        ZRGContextRef context;
        ASSERT_TRUE(ZRGDocumentBeginPage(document, 612, 792, &context));
        ASSERT_TRUE(ZRGDocumentEndPage(document));
    }
    ASSERT_TRUE(ZRGDocumentFinish(document));
    EXPECT_EQ(ZRGDocumentGetPageCount(document), 3u);
    ZRGDocumentRelease(document);
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.rfind("%!PS", 0), 0u);
    // The page total may stand in the header or the trailer of a PostScript file, so the whole
    // text is searched.
    EXPECT_NE(bytes.find("%%Pages: 3"), std::string::npos);

    EXPECT_FALSE(ZRGDocumentCreate(kZRGDocumentKindPDF, "/no/such/folder/x.pdf", 612, 792, nullptr, &document));
    // Clears whatever error the refused path left, so that it does not carry over into the next
    // test.
    ZRErrorReset();
}

TEST(CairoDocument, AWriterTakesTheBytesAndItsRefusalFailsTheDocument)
{
    ZRGInitialize();
    struct Sink {
        std::string bytes;
        bool refuse = false;
    };
    // The lambda captures nothing and reaches its sink through the closure pointer. It stores the
    // bytes before it refuses them, which is why the header check below holds in both rounds.
    const ZRGDocumentWriter write = [](void* closure, const uint8_t* bytes, size_t count) {
        auto* sink = static_cast<Sink*>(closure);
        sink->bytes.append(reinterpret_cast<const char*>(bytes), count);
        return !sink->refuse;
    };
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "taken");
        Sink sink{"", refuse};
        ZRGDocumentRef document;
        ASSERT_TRUE(ZRGDocumentCreateWithWriter(kZRGDocumentKindPDF, write, &sink, 612, 792, "sunk", &document));
        ZRGContextRef context;
        ASSERT_TRUE(ZRGDocumentBeginPage(document, 612, 792, &context));
        // The page is still open here, so finishing has to complete it as well. Creating the
        // document and beginning the page are expected to succeed even with a refusing writer; the
        // refusal has to show by this call at the latest.
        EXPECT_EQ(ZRGDocumentFinish(document), !refuse);
        ZRErrorReset();
        ZRGDocumentRelease(document);
        EXPECT_EQ(sink.bytes.rfind("%PDF-", 0), 0u);
        // The end marker is looked for only when the bytes were taken, because a refused document
        // need not be written to its end.
        if (!refuse) {
            EXPECT_NE(sink.bytes.find("%%EOF"), std::string::npos);
        }
    }
}
