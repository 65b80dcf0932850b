// EPS controls without a PostScript interpreter: the size a box shows at the screen's 96 pixels
// per inch, the header scan (box, "(atend)", preview cut, pages, DOS files, and the boxes and
// sections that do not fit refused rather than wrapped or read past), the scales a new size
// derives, the import of a file, and the record: the same bytes written again after a read, the
// vertical scale only when independent, no pages before 1301, and damaged records refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/eps.h"
#include "controls/group.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "stack_file_fixture.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The control as its header shows it: box and page offsets.
std::string Scanned(const std::string& text)
{
    ZREPS eps;
    eps.SetPostScript(text);
    // Setting the text is not enough: the box and the page offsets come from this scan, which may
    // also cut the text down.
    eps.ScanHeader();
    std::string out = std::to_string(eps.GetBoxLeft()) + "," + std::to_string(eps.GetBoxBottom()) + "," +
                      std::to_string(eps.GetBoxWidth()) + "," + std::to_string(eps.GetBoxHeight());
    // Each page adds " p" and its offset, so a default box with pages at 3 and 17 reads
    // "0,0,612,792 p3 p17".
    for (uint32_t offset : eps.GetPageOffsets())
        out += " p" + std::to_string(offset);
    return out;
}

// Builds a DOS EPS file: four signature bytes, offset and length, 18 zero bytes, then the
// PostScript. That makes a header of 4 + 8 + 18 = 30 bytes, so 30 is the true offset; the
// arguments are written unchecked so that cases can give wrong ones.
std::string DosFile(const std::string& postScript, uint32_t offset, uint32_t length)
{
    std::string file = "\xC5\xD0\xD3\xC6";
    for (uint32_t value : {offset, length})
        for (int shift = 0; shift < 32; shift += 8)
            file += char((value >> shift) & 0xFF);
    file += std::string(18, '\0');
    return file + postScript;
}

class EPSTest : public StackFileTest {
protected:
    // The id is taken from the stack so that it is unique there and the control can be found by it
    // after a reload. The control is not yet attached; the caller still has to give it to a stack
    // or a group.
    ZREPS* MakeEPS(ZRStack* stack, const char* name, const std::string& text)
    {
        auto* eps = new ZREPS();
        eps->SetId(stack->NewId());
        eps->SetNameFromCString(name);
        eps->SetPostScript(text);
        eps->ScanHeader();
        return eps;
    }

    // Returns the reader's status, 0 for success, and releases the handle either way. The handle
    // is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    uint32_t ReadFileStack(const std::string& path, ZRStack** stack)
    {
        ZRAutoRef<ZRStringRef> name = Utf8(path);
        ZRIOHandle* handle = ZRFileOpen(name.Get(), 0, false, false, 0);
        EXPECT_NE(handle, nullptr);
        const char* error = nullptr;
        uint32_t status = ZRdispatcher->ReadStack(name.Get(), handle, nullptr, stack, &error);
        ZRIOHandleRelease(&handle);
        return status;
    }
};

}  // namespace

TEST_F(EPSTest, ANewControlShowsTheLetterPageAtHalfSize)
{
    ZREPS eps;
    // The border lies outside the page on both sides, hence twice its width.
    const int border = eps.GetFlag(kZRObjectFlagShowBorder) ? 2 * eps.GetBorderWidth() : 0;
    // A point is 1/72 inch and a pixel 1/96, so points are divided by 0.75: 612 x 0.5 / 0.75 = 408
    // wide and 792 x 0.5 / 0.75 = 528 high.
    EXPECT_EQ(eps.GetRect().width, 408 + border);
    EXPECT_EQ(eps.GetRect().height, 528 + border);
    EXPECT_TRUE(eps.GetFlag(kZREPSFlagNew));
    EXPECT_EQ(eps.GetXScale(), 0.5);
    EXPECT_EQ(eps.GetYScale(), 0.5);
    EXPECT_EQ(eps.GetCurrentPage(), 1);
    EXPECT_STREQ(eps.GetTypeName(), "EPS");
}

// A box that cannot be used leaves the letter page, "0,0,612,792", so that result in a case means
// the comment was refused.
TEST_F(EPSTest, TheHeaderGivesTheBoxAndThePages)
{
    struct Case {
        const char* what;
        std::string text;
        const char* scanned;
    };
    // Corners become left, bottom, width and height. Sizes are taken before fractions are dropped:
    // 94.9 - (-5.7) = 100.6 gives 100, where cut corners would give 99. Page offsets count bytes
    // in the text kept after a preview is cut, hence 28 in that case. The page comment is matched
    // by case, so "%%page:" adds nothing, while the box comment is not. A DOS section that starts
    // past the end is ignored, but one that is only too long is clipped.
    const Case cases[] = {
        {"plain box", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 70\n", "10,20,100,50"},
        {"fractions, signs and exponents", "%!\n%%BoundingBox:\t-5.7 +2e1 94.9 45.5\n", "-5,20,100,25"},
        {"caseless comment", "%!\n%%boundingbox: 0 0 30 40\n", "0,0,30,40"},
        {"box at the end", "%!\n%%BoundingBox: (atend)\nshow\n%%BoundingBox: 1 2 3 4\n", "1,2,2,2"},
        {"no box after (atend)", "%!\n%%BoundingBox: (atend)\nshow\n", "0,0,612,792"},
        {"(atend) as the last text", "%!\n%%BoundingBox: (atend)", "0,0,612,792"},
        {"comment cut short", "%!\n%%BoundingBox:", "0,0,612,792"},
        {"three numbers", "%!\n%%BoundingBox: 1 2 3 x\n", "0,0,612,792"},
        {"no hexadecimal or infinity", "%!\n%%BoundingBox: 0 0 inf 0x10\n", "0,0,612,792"},
        {"box without area", "%!\n%%BoundingBox: 5 5 5 90\n", "0,0,612,792"},
        {"box inside out", "%!\n%%BoundingBox: 50 50 10 10\n", "0,0,612,792"},
        {"box wider than 16 bits", "%!\n%%BoundingBox: 0 0 70000 10\n", "0,0,612,792"},
        {"corner beyond 16 bits", "%!\n%%BoundingBox: 40000 0 40010 10\n", "0,0,612,792"},
        {"comment not at a line's start", "%!%%BoundingBox: 1 1 9 9\n", "0,0,612,792"},
        {"pages", "%!\n%%Page: 1 1\nA\n%%Page: 2 2\nB\n%%page: 3 3\n", "0,0,612,792 p3 p17"},
        {"preview cut out",
         "%!\n%%BeginPreview: 1 1 1 1\n%%BoundingBox: 9 9 99 99\n%%EndPreview\n%%BoundingBox: 0 0 20 10\n%%Page: 1 1\n",
         "0,0,20,10 p28"},
        {"preview without its end kept",
         "%!\n%%BeginPreview: 1 1 1 1\n%%BoundingBox: 9 9 99 99\n", "9,9,90,90"},
        {"DOS file", DosFile("%!\n%%BoundingBox: 0 0 50 60\n", 30, 28) + "trailing binary", "0,0,50,60"},
        {"DOS section beyond the file", DosFile("%!\n%%BoundingBox: 0 0 50 60\n", 1000, 28), "0,0,612,792"},
        {"DOS section longer than the file", DosFile("%!\n%%BoundingBox: 0 0 50 60\n", 30, 100000),
         "0,0,50,60"},
        {"DOS header cut short", std::string("\xC5\xD0\xD3\xC6\x01", 5), "0,0,612,792"},
        {"empty", "", "0,0,612,792"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Scanned(c.text), c.scanned);
    }

    ZREPS dos;
    // The scan replaces the stored text with the section the header names: five bytes from offset
    // 30, without the binary tail.
    dos.SetPostScript(DosFile("%!PS\n", 30, 5) + "TIFF");
    dos.ScanHeader();
    EXPECT_EQ(dos.GetPostScript(), "%!PS\n");

    ZREPS preview;
    // The end comment is matched without regard to case, and the cut takes in both comment lines
    // with their line ends, leaving the text before and after joined.
    preview.SetPostScript("%!\n%%BeginPreview: 1\nxx\n%%ENDPREVIEW\nrest");
    preview.ScanHeader();
    EXPECT_EQ(preview.GetPostScript(), "%!\nrest");
}

// A scale is the pixels available x 0.75 / the box size in points. With one shared scale the
// smaller of the two results wins so that the whole box fits; with independent scales each side
// keeps its own.
TEST_F(EPSTest, ANewSizeDerivesTheScales)
{
    struct Case {
        const char* what;
        bool independent;
        uint16_t width;
        uint16_t height;
        double xScale;
        double yScale;
    };
    // A box of 600 by 300 points shown in a control without a border, 400 by 200 at half size.
    const Case cases[] = {
        {"twice as wide: the height limits", false, 800, 200, 0.5, 0.5},
        {"twice as wide and high", false, 800, 400, 1.0, 1.0},
        {"twice as high: the width limits", false, 400, 400, 0.5, 0.5},
        {"narrower: the width limits", false, 200, 200, 0.25, 0.25},
        {"independent scales follow each side", true, 800, 100, 1.0, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZREPS eps;
        eps.SetFlag(false, kZRObjectFlagShowBorder);
        eps.SetFlag(c.independent, kZREPSFlagScaleIndependently);
        eps.SetPostScript("%!\n%%BoundingBox: 0 0 600 300\n");
        eps.ScanHeader();
        // Brings the control to a known half size first: 400 x 0.75 / 600 and 200 x 0.75 / 300 are
        // both 0.5. The next call is the change under test. For 800 by 200 the width would allow
        // 1.0 but the height only 0.5, so 0.5 is kept.
        eps.SetRect(ZRRectangle{0, 0, 400, 200});
        eps.SetRect(ZRRectangle{0, 0, c.width, c.height});
        EXPECT_DOUBLE_EQ(eps.GetXScale(), c.xScale);
        EXPECT_DOUBLE_EQ(eps.GetYScale(), c.yScale);
        // A move alone keeps the scales.
        eps.SetRect(ZRRectangle{50, 60, c.width, c.height});
        EXPECT_DOUBLE_EQ(eps.GetXScale(), c.xScale);
    }

    // The border is not part of what the document fills.
    ZREPS bordered;
    bordered.SetFlag(true, kZRObjectFlagShowBorder);
    bordered.SetBorderWidth(10);
    // The inner size is 408 by 528, the letter page at half size; the 20 added is the border of 10
    // on two sides. Counting the border as page would give a scale above 0.5.
    bordered.SetRect(ZRRectangle{0, 0, 306 * 4 / 3 + 20, 396 * 4 / 3 + 20});
    EXPECT_DOUBLE_EQ(bordered.GetXScale(), 0.5);

    // A record may hold a box without area: it has no scale to derive.
    ZREPS plain;
    // The scan refuses such a box, so the only way to get one into a control is to alter a saved
    // record.
    Bytes record = SavedRecord(plain, 8100);
    // Width and height stand side by side in the record, two bytes each with the high byte first,
    // so this pattern finds them.
    const Bytes box = {612 >> 8, 612 & 0xFF, 792 >> 8, 792 & 0xFF};
    const auto at = std::search(record.begin(), record.end(), box.begin(), box.end());
    ASSERT_NE(at, record.end());
    // Zeroes both bytes of the width and leaves the height at 792.
    at[0] = 0;
    at[1] = 0;
    ZREPS flat;
    ASSERT_EQ(LoadedRecord(flat, record, 8100), kZRIOStatusNormal);
    ASSERT_EQ(flat.GetBoxWidth(), 0);
    const double kept = flat.GetXScale();
    // Deriving a scale would divide by the width of zero, so the resize must leave both scales as
    // they were loaded.
    flat.SetRect(ZRRectangle{0, 0, 100, 100});
    EXPECT_EQ(flat.GetXScale(), kept);
    EXPECT_EQ(flat.GetYScale(), kept);
}

TEST_F(EPSTest, ImportTakesTheWholeFileAndItsName)
{
    const std::string file = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 300 150\n%%Page: 1 1\nshowpage\n";
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(file.data(), file.size());
    ZREPS eps;
    eps.SetFlag(false, kZRObjectFlagShowBorder);
    // Importing also scans the header and sizes the control from the box. The name is the part of
    // the path after the last slash.
    ASSERT_TRUE(eps.Import(Utf8("/pictures/art/Logo.eps").Get(), stream));
    // The stream remains the caller's to release after the import.
    ZRIOHandleRelease(&stream);
    EXPECT_EQ(eps.GetPostScript(), file);
    EXPECT_EQ(ToUtf8(ZRNameGetString(eps.GetName())), "Logo.eps");
    EXPECT_EQ(eps.GetBoxWidth(), 300);
    // The page comment follows the first line of 24 bytes and the box line of 27, so it starts at
    // 51.
    EXPECT_EQ(eps.GetPageOffsets(), std::vector<uint32_t>{51});
    // 300 x 0.5 / 0.75 and 150 x 0.5 / 0.75.
    EXPECT_EQ(eps.GetRect().width, 200);
    EXPECT_EQ(eps.GetRect().height, 100);

    // The first reader has been used up and released, so the second import gets a new one. A path
    // without a slash is taken whole as the name.
    stream = ZRIOHandleCreateMemoryReader(file.data(), file.size());
    ZREPS bare;
    ASSERT_TRUE(bare.Import(Utf8("Bare.eps").Get(), stream));
    ZRIOHandleRelease(&stream);
    EXPECT_EQ(ToUtf8(ZRNameGetString(bare.GetName())), "Bare.eps");
}

TEST_F(EPSTest, RecordsKeepTheDocument)
{
    // The null and the 0xFF byte check that the text is stored by length and not as a C string.
    const char kText[] = "%!\n%%BoundingBox: -20 -10 280 190\n%%Page: 1 1\n\0binary\xff";
    for (uint32_t version : {2400u, 5500u, 8100u}) {
        for (bool independent : {false, true}) {
            SCOPED_TRACE(testing::Message() << version << (independent ? " independent" : " one scale"));
            ZREPS eps;
            eps.SetId(7);
            eps.SetFlag(independent, kZREPSFlagScaleIndependently);
            // The size less one keeps the null inside the text and drops only the terminator of
            // the literal.
            eps.SetPostScript(std::string(kText, sizeof kText - 1));
            eps.ScanHeader();
            eps.SetRect(ZRRectangle{10, 20, 333, 111});
            Bytes record = SavedRecord(eps, version);
            ASSERT_FALSE(record.empty());
            EXPECT_EQ(record[0], kZRObjectRecordEPS);
            ZREPS read;
            ASSERT_EQ(LoadedRecord(read, record, version), kZRIOStatusNormal);
            EXPECT_EQ(read.GetPostScript(), eps.GetPostScript());
            EXPECT_EQ(read.GetBoxLeft(), -20);
            EXPECT_EQ(read.GetBoxBottom(), -10);
            EXPECT_EQ(read.GetBoxWidth(), 300);
            EXPECT_EQ(read.GetBoxHeight(), 200);
            // The record holds a scale in limited precision, so a loaded one may differ slightly
            // from the one that was set.
            EXPECT_NEAR(read.GetXScale(), eps.GetXScale(), 1.0 / 65535);
            EXPECT_NEAR(read.GetYScale(), eps.GetYScale(), 1.0 / 65535);
            // 3 bytes for the first line and 31 for the box line put the page comment at 34.
            EXPECT_EQ(read.GetPageOffsets(), std::vector<uint32_t>{34});
            EXPECT_TRUE(read.GetRect() == eps.GetRect());
            // The rounding must happen only once: saving what was loaded gives the same bytes, so
            // repeated saves do not drift.
            EXPECT_EQ(SavedRecord(read, version), record);
        }
    }

    // Files up to version 1300 have no current page and no page offsets.
    ZREPS pageless;
    Bytes old = SavedRecord(pageless, 2400);
    // Turns a newer record into an old one by removing the four bytes of page data that stand just
    // before the last byte. The last byte has to stay, as it belongs to the old layout too.
    old.erase(old.end() - 5, old.end() - 1);
    ZREPS read;
    ASSERT_EQ(LoadedRecord(read, old, 1300), kZRIOStatusNormal);
    // With no page in the record, the control must still end up on page 1 and not 0.
    EXPECT_EQ(read.GetCurrentPage(), 1);
    EXPECT_TRUE(read.GetPageOffsets().empty());

    // The vertical scale has its own four bytes only when the scales are independent.
    ZREPS one, two;
    two.SetFlag(true, kZREPSFlagScaleIndependently);
    EXPECT_EQ(SavedRecord(two, 8100).size(), SavedRecord(one, 8100).size() + 4);
}

TEST_F(EPSTest, DamagedRecordsAreRefused)
{
    ZREPS eps;
    eps.SetPostScript("%!\n%%Page: 1 1\n");
    eps.ScanHeader();
    const Bytes record = SavedRecord(eps, 8100);

    // Every record cut short fails rather than reading past its end.
    for (size_t length = 2; length < record.size(); ++length) {
        SCOPED_TRACE(length);
        ZREPS read;
        Bytes cut(record.begin(), record.begin() + long(length));
        // A control's Load expects the stream just after the type byte, so the reader starts at
        // the second byte.
        ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(cut.data() + 1, cut.size() - 1);
        EXPECT_NE(read.Load(handle, 8100), kZRIOStatusNormal);
        ZRIOHandleRelease(&handle);
    }

    // A preview flag without the preview's record is damage.
    ZREPS withPreview;
    // The flag is set with no preview attached, so the saved record announces something that does
    // not follow it.
    withPreview.SetFlag(true, kZREPSFlagPreview);
    ZREPS read;
    EXPECT_NE(LoadedRecord(read, SavedRecord(withPreview, 8100), 8100, false), kZRIOStatusNormal);
}

TEST_F(EPSTest, ACloneKeepsTheDocument)
{
    ZREPS eps;
    eps.SetId(3);
    eps.SetPostScript("%!\n%%BoundingBox: 0 0 100 100\n%%Page: 1 1\n");
    eps.ScanHeader();
    // A size far from the default gives a scale of its own to copy: 90 x 0.75 / 100 = 0.675, the
    // smaller of the two sides.
    eps.SetRect(ZRRectangle{0, 0, 500, 90});
    ZRControl* copy = eps.Clone();
    ASSERT_NE(copy, nullptr);
    auto* clone = static_cast<ZREPS*>(copy);
    EXPECT_EQ(clone->GetType(), kZRObjectTypeEPS);
    // The clone keeps the id of its source, so whoever puts both into one stack has to deal with
    // the duplicate.
    EXPECT_EQ(clone->GetId(), 3u);
    EXPECT_EQ(clone->GetPostScript(), eps.GetPostScript());
    EXPECT_EQ(clone->GetXScale(), eps.GetXScale());
    EXPECT_EQ(clone->GetBoxWidth(), 100);
    EXPECT_EQ(clone->GetPageOffsets(), eps.GetPageOffsets());
    // Comparing whole records also covers saved fields that are not checked one by one above.
    EXPECT_EQ(SavedRecord(*clone, 8100), SavedRecord(eps, 8100));
    // The clone belongs to the caller and was not attached to anything, so it is deleted here.
    delete copy;
}

// Goes through real stack files rather than single records, with one control directly on the card
// and one inside a group, so that both ways of storing a control are read back.
TEST_F(EPSTest, AStackHoldingThemReadsBackAndWritesTheSameBytes)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Documents", 1);
    ZRCard* card = stack->GetCards();
    ZREPS* page = MakeEPS(stack, "page", "%!\n%%BoundingBox: 0 0 200 100\n%%Page: 1 1\nshowpage\n");
    page->SetRect(ZRRectangle{10, 20, 300, 80});
    ZREPS* tall = MakeEPS(stack, "tall", "%!\n%%BoundingBox: 5 5 50 500\n");
    tall->SetFlag(true, kZREPSFlagScaleIndependently);
    tall->SetRect(ZRRectangle{0, 0, 90, 45});
    auto* group = new ZRGroup();
    group->SetId(stack->NewId());
    group->SetFlag(true, kZRGroupFlagCardGroup);
    // The second control belongs to the group alone; only the group is added to the stack and
    // placed on the card in the loop below.
    group->AddControl(tall);
    for (ZRControl* control : {static_cast<ZRControl*>(page), static_cast<ZRControl*>(group)}) {
        control->SetParent(stack);
        stack->AddControl(control);
        card->AddObject(control);
    }

    // One stack is saved in each format version in turn, and each version gets its own pair of
    // files.
    for (uint32_t version : {2400u, 2700u, 5500u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        const std::string firstPath = folder / ("first-" + std::to_string(version));
        const std::string secondPath = folder / ("second-" + std::to_string(version));
        ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, Utf8(firstPath).Get(), version), 0u);
        ZRStack* loaded = nullptr;
        ASSERT_EQ(ReadFileStack(firstPath, &loaded), 0u);
        ASSERT_NE(loaded, nullptr);
        for (ZREPS* source : {page, tall}) {
            // Looked up by type and id, which must survive the file, and this has to find the
            // control inside the group as well.
            auto* copy = static_cast<ZREPS*>(loaded->GetObjectById(kZRObjectTypeEPS, source->GetId(), true));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetType(), kZRObjectTypeEPS);
            EXPECT_EQ(copy->GetRect(), source->GetRect());
            EXPECT_EQ(copy->GetPostScript(), source->GetPostScript());
            EXPECT_EQ(copy->GetBoxHeight(), source->GetBoxHeight());
            EXPECT_NEAR(copy->GetYScale(), source->GetYScale(), 1.0 / 65535);
        }
        ASSERT_EQ(ZRdispatcher->SaveStackFile(loaded, Utf8(secondPath).Get(), version), 0u);
        // The second file is written from the loaded copy, so equal bytes mean that reading lost
        // nothing the format stores.
        EXPECT_EQ(ReadFile(secondPath), ReadFile(firstPath));
        // The loaded copy is destroyed in each round so that it is not left beside the original
        // when the next version is read.
        ZRdispatcher->DestroyStack(loaded, true);
    }
}
