// The pixels of a field's styled runs drawn into a small canvas: their own and their links'
// colours, background colours, underline, strikeout and boxes, and selected text that shows in
// the background colour.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/field.h"
#include "controls/image.h"
#include "engine/fields/styled_text_helpers.h"
#include "engine/objects/object_fixture.h"
#include "exec/exec_context.h"
#include "graphics/graphics.h"
#include "images/image_bitmap.h"
#include "library/interface_display.h"
#include "library/object_resolvers.h"
#include "objects/link_attributes.h"
#include "objects/stack.h"
#include "objects/text_style.h"
#include "printing/meta_context.h"
#include "render/graphics_context.h"
#include "runtime/engine_names.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "support/pixel_canvas.h"

namespace {

constexpr ZRColor kBlack{0, 0, 0};
constexpr ZRColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr ZRColor kGreen{0, 0xFFFF, 0};

uint32_t Red(uint32_t pixel)
{
    return (pixel >> 16) & 0xFF;
}
uint32_t Green(uint32_t pixel)
{
    return (pixel >> 8) & 0xFF;
}
uint32_t Blue(uint32_t pixel)
{
    return pixel & 0xFF;
}

class Canvas : public PixelCanvas {
public:
    using PixelCanvas::PixelCanvas;
    // How many pixels of the area [left, right) x [top, bottom) answer the test.
    int Count(int32_t left, int32_t top, int32_t right, int32_t bottom, const std::function<bool(uint32_t)>& test) const
    {
        int count = 0;
        for (int32_t y = std::max(top, 0); y < std::min<int32_t>(bottom, int32_t(Height())); ++y)
            for (int32_t x = std::max(left, 0); x < std::min<int32_t>(right, int32_t(Width())); ++x)
                count += test(At(x, y)) ? 1 : 0;
        return count;
    }
};

class RunDrawing : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ASSERT_TRUE(ZREngineCreateNames());
        ASSERT_TRUE(ZRGInitialize());
        m_stack = std::make_unique<ZRStack>();
        m_field = std::make_unique<ZRField>();
        m_field->SetParent(m_stack.get());
        ZRAutoRef<ZRNameRef> font;
        ASSERT_TRUE(ZRNameCreate(ZRSTR("DejaVu Sans Mono"), font.Out()));
        m_field->SetTextFont(font.Get());
        m_field->SetTextSize(14);
        m_field->SetRect(ZRRectangle{0, 0, 200, 40});
        m_field->SetColor(0, kBlack, nullptr);
        m_field->SetColor(1, kWhite, nullptr);
        m_field->SetColor(3, kGreen, nullptr);
        m_field->SetFlag(true, kZRObjectFlagOpaque);
        m_field->Open();
    }
    void TearDown() override
    {
        m_field->Close();
        m_field.reset();
        m_stack.reset();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
        ZREngineReleaseNames();
        ObjectTest::TearDown();
    }

    // Sets the field's text from HTML and draws it: the text "ab", the run under test at 2..6
    // and "cd".
    std::unique_ptr<Canvas> Draw(const char* html, const std::function<void(ZRBlock&)>& change = nullptr)
    {
        ZRAutoRef<ZRStringRef> text(MakeString(html));
        bool refused = true;
        EXPECT_TRUE(m_field->SetHTMLText(0, 0, UINT32_MAX, true, text.Get(), &refused));
        if (change)
            change(RunAt2());
        return Draw();
    }
    std::unique_ptr<Canvas> Draw()
    {
        auto canvas = std::make_unique<Canvas>(200, 40);
        m_field->Draw(**canvas, ZRRectangle{0, 0, 200, 40}, true, false);
        return canvas;
    }
    // The run at 2..6 of the first paragraph, split from its neighbours when it is not one of its own.
    ZRBlock& RunAt2()
    {
        std::vector<ZRBlock>& blocks = (*m_field->GetParagraphs(0))[0]->GetBlocks();
        std::vector<ZRBlock> split;
        for (const ZRBlock& block : blocks) {
            int32_t from = block.GetIndex();
            for (const int32_t cut : {2, 6, block.GetEnd()}) {
                if (cut <= from || cut > block.GetEnd())
                    continue;
                split.push_back(block);
                split.back().SetRange(from, cut - from);
                from = cut;
            }
        }
        blocks = std::move(split);
        for (ZRBlock& block : blocks)
            if (block.GetIndex() == 2)
                return block;
        ADD_FAILURE() << "no run at 2";
        return blocks.front();
    }
    std::pair<int32_t, int32_t> Where(uint32_t index)
    {
        ZRAutoRef<ZRStringRef> location;
        EXPECT_TRUE(m_field->CopyLocation(index, location.Out()));
        const std::string text = ZRStringGetCString(location.Get());
        const size_t comma = text.find(',');
        return {std::stoi(text.substr(0, comma)), std::stoi(text.substr(comma + 1))};
    }
    // The area of the run at 2..6 on the line, and the line's baseline (the row under the
    // bottom of the "a" before it).
    struct Area {
        int32_t left, right, top, bottom, baseline;
    };
    Area RunArea(const Canvas& canvas)
    {
        Area area{};
        area.left = Where(2).first;
        area.right = Where(6).first;
        area.top = Where(2).second;
        area.bottom = area.top + 20;
        area.baseline = area.top;
        for (int32_t y = area.top; y < area.bottom; ++y)
            if (canvas.Count(Where(0).first, y, Where(1).first, y + 1, [](uint32_t p) { return p != 0xFFFFFFu; }) > 0)
                area.baseline = y + 1;
        return area;
    }

    std::unique_ptr<ZRStack> m_stack;
    std::unique_ptr<ZRField> m_field;
};

bool Inked(uint32_t pixel)
{
    return pixel != 0xFFFFFFu;
}

TEST_F(RunDrawing, RunsShowTheirOwnLinkAndBackgroundColours)
{
    struct Case {
        const char* html;
        std::function<void(ZRBlock&)> change;
        std::function<bool(uint32_t)> tinted;
    };
    const ZRColor red{0xFFFF, 0, 0}, green{0, 0xFFFF, 0};
    const auto ownColor = [&](ZRBlock& run) { ASSERT_TRUE(run.SetForeColor(&red)); };
    const auto reddish = [](uint32_t p) { return Red(p) > Green(p) + 0x60 && Green(p) == Blue(p); };
    const auto bluish = [](uint32_t p) { return Blue(p) > Red(p) + 0x60 && Red(p) == Green(p); };
    const auto greenish = [](uint32_t p) { return p == 0x00FF00u; };
    const Case cases[] = {
        {"<p>abWWWWcd</p>", ownColor, reddish},
        // A link takes the link colour, the engine's when its stack has none.
        {"<p>ab<a href=\"x\">WWWW</a>cd</p>", nullptr, bluish},
        // Its own colour wins over the link's.
        {"<p>ab<a href=\"x\">WWWW</a>cd</p>", ownColor, reddish},
        // Text with a background colour stands on a box of it.
        {"<p>abWWWWcd</p>", [&](ZRBlock& run) { ASSERT_TRUE(run.SetBackColor(&green)); }, greenish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const auto canvas = Draw(c.html, c.change);
        const Area area = RunArea(*canvas);
        EXPECT_GT(canvas->Count(area.left, area.top, area.right, area.bottom, c.tinted), 4);
        // The text around it keeps the field's text colour.
        EXPECT_EQ(canvas->Count(Where(0).first, area.top, area.left, area.bottom, c.tinted), 0);
        EXPECT_EQ(canvas->Count(Where(6).first, area.top, Where(8).first, area.bottom, c.tinted), 0);
        EXPECT_GT(
            canvas->Count(Where(6).first, area.top, Where(8).first, area.bottom, [](uint32_t p) { return p == 0; }), 0);
    }
}

TEST_F(RunDrawing, LinksTakeTheirStacksColoursAndUnderlining)
{
    ZRLinkAttributes* links = ZRLinkAttributesCreate();
    ASSERT_NE(links, nullptr);
    links->color = ZRColor{0xFFFF, 0, 0};
    links->visitedColor = ZRColor{0, 0xFFFF, 0};
    links->hiliteColor = ZRColor{0, 0, 0xFFFF};
    links->underline = false;
    m_stack->SetLinkAttributes(links);
    const auto reddish = [](uint32_t p) { return Red(p) > Green(p) + 0x60 && Green(p) == Blue(p); };
    const auto greenish = [](uint32_t p) { return Green(p) > Red(p) + 0x60 && Red(p) == Blue(p); };
    // Spaces show nothing but an underline.
    auto canvas = Draw("<p>ab<a href=\"x\">    </a>cd</p>");
    Area area = RunArea(*canvas);
    EXPECT_EQ(canvas->Count(area.left, area.top, area.right, area.bottom, Inked), 0);
    links->underline = true;
    canvas = Draw("<p>ab<a href=\"x\">    </a>cd</p>");
    EXPECT_GT(canvas->Count(area.left, area.baseline, area.right, area.bottom, reddish), area.right - area.left - 2);
    EXPECT_EQ(canvas->Count(area.left, area.top, area.right, area.baseline, Inked), 0);

    canvas = Draw("<p>ab<a href=\"x\">WWWW</a>cd</p>");
    EXPECT_GT(canvas->Count(area.left, area.top, area.right, area.bottom, reddish), 4);
    RunAt2().SetVisited(true);
    const auto visited = Draw();
    EXPECT_GT(visited->Count(area.left, area.top, area.right, area.bottom, greenish), 4);
    EXPECT_EQ(visited->Count(area.left, area.top, area.right, area.bottom, reddish), 0);
}

// A stack without link settings of its own draws its links as the engine's settings say, and
// "hide groups" takes their underline away.
TEST_F(RunDrawing, LinksOfAStackWithoutItsOwnSettingsFollowTheEngines)
{
    const auto greenish = [](uint32_t p) { return Green(p) > Red(p) + 0x60 && Red(p) == Blue(p); };
    ZRdefaultlinkattributes.color = ZRColor{0, 0xFFFF, 0};
    auto canvas = Draw("<p>ab<a href=\"x\">WWWW</a>cd</p>");
    const Area area = RunArea(*canvas);
    EXPECT_GT(canvas->Count(area.left, area.top, area.right, area.bottom, greenish), 4);
    canvas = Draw("<p>ab<a href=\"x\">    </a>cd</p>");
    EXPECT_GT(canvas->Count(area.left, area.baseline, area.right, area.bottom, greenish), area.right - area.left - 2);
    ZRExecContext context;
    ZRInterfaceExecHideGroups(context);
    canvas = Draw();
    EXPECT_EQ(canvas->Count(area.left, area.top, area.right, area.bottom, Inked), 0);
    ZRInterfaceExecShowGroups(context);
    canvas = Draw();
    EXPECT_GT(canvas->Count(area.left, area.baseline, area.right, area.bottom, greenish), area.right - area.left - 2);
    ZRLinkAttributesReset(&ZRdefaultlinkattributes);
}

// A run whose imageSource names an image control of the stack shows the image in place of its
// character: the piece is as wide as the image, the line as tall as it needs, the pixels are the
// image's; a line too narrow for it puts it on the next line.
TEST_F(RunDrawing, ARunShowsTheImageItsSourceNames)
{
    auto* image = new ZRImage();
    image->SetParent(m_stack.get());
    m_stack->AddControl(image);
    ASSERT_TRUE(image->SetNameFromCString("dot"));
    image->SetRect(ZRRectangle{300, 300, 10, 24});
    ZRImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(ZRImageBitmapCreate(10, 24, &bitmap));
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            ZRImageBitmapRow(bitmap, y)[x] = 0xFFFF0000;
    ASSERT_TRUE(image->SetBitmap(bitmap, true));
    ZRImageBitmapFree(bitmap);
    ZRAutoRef<ZRStringRef> source(MakeString("dot"));
    const auto red = [](uint32_t p) { return p == 0xFF0000u; };
    m_field->SetFlag(false, kZRFieldFlagFixedLineHeight);
    ZRAutoRef<ZRStringRef> text(MakeString("<p>ab c d</p>"));
    bool refused = true;
    ASSERT_TRUE(m_field->SetHTMLText(0, 0, UINT32_MAX, true, text.Get(), &refused));
    std::vector<ZRBlock>& blocks = (*m_field->GetParagraphs(0))[0]->GetBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    blocks.push_back(blocks[0]);
    blocks.push_back(blocks[0]);
    blocks[0].SetRange(0, 3);
    blocks[1].SetRange(3, 1);
    blocks[2].SetRange(4, 2);
    ASSERT_TRUE(blocks[1].SetImageSource(source.Get()));
    const auto canvas = Draw();
    const ZRParagraph& paragraph = *(*m_field->GetParagraphs(0))[0];
    ASSERT_EQ(paragraph.GetLines().size(), 1u);
    EXPECT_FLOAT_EQ(paragraph.XOfIndex(0, 4, false) - paragraph.XOfIndex(0, 3, false), 10);
    EXPECT_GE(paragraph.GetHeight(0), 26);
    EXPECT_EQ(canvas->Count(0, 0, 200, 40, red), 240);
    // Too narrow for "ab " and the image: the image starts the second line.
    m_field->SetRect(ZRRectangle{0, 0, 40, 40});
    ASSERT_TRUE(m_field->LayoutAll(false));
    ASSERT_GE(paragraph.GetLines().size(), 2u);
    EXPECT_EQ(paragraph.GetLineAt(2), 0u);
    EXPECT_EQ(paragraph.GetLineAt(3), 1u);
    // A source that names nothing shows the character.
    m_field->SetRect(ZRRectangle{0, 0, 200, 40});
    ZRAutoRef<ZRStringRef> missing(MakeString("none"));
    (*m_field->GetParagraphs(0))[0]->GetBlocks()[1].SetImageSource(missing.Get());
    EXPECT_EQ(Draw()->Count(0, 0, 200, 40, red), 0);
}

TEST_F(RunDrawing, UnderlineStrikeoutAndBoxesAreDrawnWhereTheyBelong)
{
    const auto black = [](uint32_t p) { return p == 0; };
    const auto border = [](uint32_t p) { return p == 0x00FF00u; };
    // Under spaces only the decoration shows: an underline below the baseline ...
    auto canvas = Draw("<p>ab<u>    </u>cd</p>");
    Area area = RunArea(*canvas);
    const int32_t width = area.right - area.left;
    EXPECT_GE(canvas->Count(area.left, area.baseline, area.right, area.bottom, black), width - 1);
    EXPECT_EQ(canvas->Count(area.left, area.top, area.right, area.baseline, Inked), 0);
    // ... that far lower in a run shifted down ...
    canvas = Draw("<p>ab<u>    </u>cd</p>", [](ZRBlock& run) { ASSERT_TRUE(run.SetTextShift(4)); });
    EXPECT_GE(canvas->Count(area.left, area.baseline + 4, area.right, area.bottom + 4, black), width - 1);
    EXPECT_EQ(canvas->Count(area.left, area.top, area.right, area.baseline + 4, Inked), 0);
    // ... a strikeout through the middle of small letters, above it ...
    canvas = Draw("<p>ab<strike>    </strike>cd</p>");
    EXPECT_GE(canvas->Count(area.left, area.top, area.right, area.baseline - 2, black), width - 1);
    EXPECT_EQ(canvas->Count(area.left, area.baseline - 2, area.right, area.bottom, Inked), 0);
    // ... and a box all round the run in the field's border colour, one pixel out from the text.
    canvas = Draw("<p>ab<box>    </box>cd</p>");
    EXPECT_GE(canvas->Count(area.left - 1, area.top, area.left, area.bottom, border), 10);
    EXPECT_GE(canvas->Count(area.right, area.top, area.right + 1, area.bottom, border), 10);
    EXPECT_GE(canvas->Count(area.left, area.top, area.right, area.baseline, border), width);
    EXPECT_GE(canvas->Count(area.left, area.baseline, area.right, area.bottom, border), width);
    // Boxed runs side by side share one box: no edge stands between them.
    canvas = Draw("<p>ab<box>    </box>cd</p>", [](ZRBlock&) {});
    std::vector<ZRBlock>& blocks = (*m_field->GetParagraphs(0))[0]->GetBlocks();
    const ZRBlock right = blocks[1];
    blocks[1].SetRange(2, 2);
    blocks.insert(blocks.begin() + 2, right);
    blocks[2].SetRange(4, 2);
    const ZRColor red{0xFFFF, 0, 0};
    ASSERT_TRUE(blocks[2].SetForeColor(&red));
    canvas = Draw();
    const int32_t middle = Where(4).first;
    EXPECT_EQ(canvas->Count(middle - 2, area.top + 3, middle + 2, area.baseline - 1, border), 0);
    EXPECT_GE(canvas->Count(area.left - 1, area.top, area.left, area.bottom, border), 10);
    EXPECT_GE(canvas->Count(area.right, area.top, area.right + 1, area.bottom, border), 10);
    // A raised box shows too, on a look that bevels: its shaded bottom and right edges.
    const uint16_t look = ZRlookandfeel;
    ZRlookandfeel = 2;
    canvas = Draw("<p>ab<threedbox>    </threedbox>cd</p>");
    ZRlookandfeel = look;
    EXPECT_GE(canvas->Count(area.left - 1, area.top, area.right + 1, area.bottom, Inked), width + 10);
}

// A line scrolled far to the left still shows its run's background where the run shows: the box
// behind the text keeps to the 16-bit range instead of wrapping round it.
TEST_F(RunDrawing, ARunScrolledFarLeftKeepsItsBackground)
{
    m_field->SetFlag(true, kZRFieldFlagDontWrap);
    const ZRColor green{0, 0xFFFF, 0};
    const auto canvas = Draw(("<p>" + std::string(6000, 'W') + "</p>").c_str(), [&](ZRBlock&) {
        for (ZRBlock& block : (*m_field->GetParagraphs(0))[0]->GetBlocks())
            ASSERT_TRUE(block.SetBackColor(&green));
    });
    m_field->HScroll(40000);
    ASSERT_EQ(m_field->GetHScroll(), 40000);
    const auto scrolled = Draw();
    EXPECT_GT(scrolled->Count(20, 5, 180, 35, [](uint32_t p) { return p == 0x00FF00u; }), 100);
}

TEST_F(RunDrawing, SelectedTextShowsInTheBackgroundColourWhereTheHiliteWouldHideIt)
{
    const uint16_t look = ZRlookandfeel;
    m_field->SetColor(2, kBlack, nullptr);
    ZRactivefield = ZRObjectHandle(m_field.get());
    const auto white = [](uint32_t p) { return p == 0xFFFFFFu; };
    int shown[2] = {0, 0};
    for (const uint16_t which : {uint16_t(2), uint16_t(4)}) {
        ZRlookandfeel = which;
        ZRAutoRef<ZRStringRef> text(MakeString("<p>abWWWWcd</p>"));
        bool refused = true;
        ASSERT_TRUE(m_field->SetHTMLText(0, 0, UINT32_MAX, true, text.Get(), &refused));
        m_field->SelectRange(2, 6);
        Canvas canvas(200, 40);
        m_field->Draw(*canvas, ZRRectangle{0, 0, 200, 40}, true, false);
        const auto [left, top] = Where(2);
        shown[which == 4] = canvas.Count(left + 1, top + 1, Where(6).first - 1, top + 14, white);
    }
    ZRactivefield.Clear();
    ZRlookandfeel = look;
    // Black on a black band shows nothing but on the "Macintosh" look.
    EXPECT_EQ(shown[0], 0);
    EXPECT_GT(shown[1], 4);
}

TEST_F(RunDrawing, AListLabelTheSelectionCoversHidesOnTheMacintoshLookOnlyWhereTheColoursAgree)
{
    const uint16_t look = ZRlookandfeel;
    m_field->SetColor(2, kGreen, nullptr);
    ZRactivefield = ZRObjectHandle(m_field.get());
    const auto black = [](uint32_t p) { return p == 0; };
    int shown[2] = {0, 0};
    for (const uint16_t which : {uint16_t(2), uint16_t(4)}) {
        ZRlookandfeel = which;
        ZRAutoRef<ZRStringRef> text(MakeString("<p>one</p><p>two</p>"));
        bool refused = true;
        ASSERT_TRUE(m_field->SetHTMLText(0, 0, UINT32_MAX, true, text.Get(), &refused));
        ZRParagraph& second = *(*m_field->GetParagraphs(0))[1];
        const int16_t indent = 30;
        ASSERT_TRUE(second.SetListStyle(kZRListStyleDisc));
        ASSERT_TRUE(second.SetListIndent(&indent));
        m_field->SelectRange(1, 6);
        const auto canvas = Draw();
        const auto [left, top] = Where(4);
        shown[which == 4] = canvas->Count(left - indent, top, left - 1, top + 16, black);
    }
    ZRactivefield.Clear();
    ZRlookandfeel = look;
    EXPECT_EQ(shown[0], 0);
    EXPECT_GT(shown[1], 0);
}

TEST_F(RunDrawing, APrintedPageShowsRunsAsTheScreenDoes)
{
    const ZRColor red{0xFFFF, 0, 0};
    ZRAutoRef<ZRStringRef> text(MakeString("<p>abWWWWcd</p>"));
    bool refused = true;
    ASSERT_TRUE(m_field->SetHTMLText(0, 0, UINT32_MAX, true, text.Get(), &refused));
    ZRBlock& run = RunAt2();
    ASSERT_TRUE(run.SetForeColor(&red));
    ASSERT_TRUE(run.SetTextStyle(uint16_t(kZRTextStylePlain | kZRTextStyleUnderline)));
    const auto screen = Draw();
    ZRMetaContext page(ZRRectangle{0, 0, 200, 40});
    m_field->Draw(page, ZRRectangle{0, 0, 200, 40}, true, false);
    Canvas printed(200, 40);
    page.Replay(*printed);
    const Area area = RunArea(*screen);
    const auto reddish = [](uint32_t p) { return Red(p) > Green(p) + 0x60 && Green(p) == Blue(p); };
    for (const Canvas* canvas : {screen.get(), &printed}) {
        EXPECT_GT(canvas->Count(area.left, area.top, area.right, area.baseline, reddish), 4);
        // The underline, in the run's colour.
        EXPECT_GE(canvas->Count(area.left, area.baseline, area.right, area.baseline + 3, reddish),
                  area.right - area.left - 1);
    }
}

}  // namespace
