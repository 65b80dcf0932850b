// Styled paragraphs for the interchange tests: made from a short description of their runs, and
// described back as text ("plain", "bold{style=57}", one line per paragraph) so that a test
// compares what a reader made, or what survived a round trip, in one string.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fields/card_data.h"
#include "fields/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/memory.h"
#include "support/allocation_faults.h"

// One run: its text (UTF-8) and what it sets; 0 and null set nothing.
struct RunSpec {
    const char* text = "";
    uint16_t style = 0;
    uint16_t size = 0;
    const char* font = nullptr;
    int32_t color = -1;  // 0xRRGGBB
    int32_t back = -1;
    const char* link = nullptr;
    const char* metadata = nullptr;
    const char* image = nullptr;
    int16_t shift = 0;
};

inline ZRStringRef MakeString(const char* utf8)
{
    ZRStringRef string = nullptr;
    ZRStringCreateWithBytes(utf8, std::char_traits<char>::length(utf8), kZRStringEncodingUTF8, false, &string);
    return string;
}

inline std::u16string Units(const char* utf8)
{
    ZRAutoRef<ZRStringRef> string(MakeString(utf8));
    std::u16string units(ZRStringGetLength(string.Get()), u'\0');
    ZRStringGetChars(string.Get(), ZRRange{0, uint32_t(units.size())}, units.data());
    return units;
}

inline std::string UTF8(const char16_t* units, size_t count)
{
    ZRAutoRef<ZRStringRef> string;
    if (!ZRStringCreateWithChars(units, uint32_t(count), string.Out()))
        return "?";
    char* bytes = nullptr;
    size_t length = 0;
    if (!ZRStringConvertToUTF8(string.Get(), &bytes, &length))
        return "?";
    std::string text(bytes, length);
    ZRMemoryDeallocate(bytes);
    return text;
}

inline std::string UTF8(ZRStringRef string)
{
    std::u16string units(ZRStringGetLength(string), u'\0');
    ZRStringGetChars(string, ZRRange{0, uint32_t(units.size())}, units.data());
    return UTF8(units.data(), units.size());
}

inline ZRColor ColorOf(int32_t word)
{
    return ZRColor{uint16_t((word >> 16 & 0xFF) * 257), uint16_t((word >> 8 & 0xFF) * 257),
                   uint16_t((word & 0xFF) * 257)};
}

// Paragraphs, one per list of runs.
inline ZRParagraphList MakeParagraphs(const std::vector<std::vector<RunSpec>>& description)
{
    ZRParagraphList paragraphs;
    for (const auto& runs : description) {
        auto paragraph = std::make_unique<ZRParagraph>();
        for (const RunSpec& run : runs) {
            const std::u16string units = Units(run.text);
            ZRBlock* block = paragraph->AppendRun(units.data(), units.size());
            if (run.style != 0)
                block->SetTextStyle(run.style);
            if (run.size != 0)
                block->SetTextSize(run.size);
            if (run.font != nullptr)
                block->SetFontName(ZRNAME(run.font));
            if (run.color != -1) {
                const ZRColor color = ColorOf(run.color);
                block->SetForeColor(&color);
            }
            if (run.back != -1) {
                const ZRColor color = ColorOf(run.back);
                block->SetBackColor(&color);
            }
            ZRAutoRef<ZRStringRef> link(run.link != nullptr ? MakeString(run.link) : nullptr);
            ZRAutoRef<ZRStringRef> metadata(run.metadata != nullptr ? MakeString(run.metadata) : nullptr);
            ZRAutoRef<ZRStringRef> image(run.image != nullptr ? MakeString(run.image) : nullptr);
            block->SetLinkText(link.Get());
            block->SetMetadata(metadata.Get());
            block->SetImageSource(image.Get());
            block->SetTextShift(run.shift);
        }
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

// Each paragraph's runs on a line: the run's text, then in braces what it sets.
inline std::string Describe(ZRParagraphList& paragraphs)
{
    std::string out;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            out += '\n';
        ZRParagraph& paragraph = *paragraphs[p];
        for (const ZRBlock& block : paragraph.GetBlocks()) {
            out += UTF8(paragraph.GetText().data() + block.GetIndex(), size_t(block.GetSize()));
            std::string attributes;
            char buffer[64];
            auto add = [&](const std::string& item) { attributes += (attributes.empty() ? "" : " ") + item; };
            uint16_t value;
            if (block.GetTextStyle(&value)) {
                std::snprintf(buffer, sizeof buffer, "style=%x", value);
                add(buffer);
            }
            if (block.GetTextSize(&value))
                add("size=" + std::to_string(value));
            ZRNameRef name;
            if (block.GetFontName(&name))
                add("font=" + UTF8(ZRNameGetString(name)));
            ZRColor color;
            if (block.GetForeColor(&color)) {
                std::snprintf(buffer, sizeof buffer, "color=%02x%02x%02x", color.red >> 8, color.green >> 8,
                              color.blue >> 8);
                add(buffer);
            }
            if (block.GetBackColor(&color)) {
                std::snprintf(buffer, sizeof buffer, "back=%02x%02x%02x", color.red >> 8, color.green >> 8,
                              color.blue >> 8);
                add(buffer);
            }
            if (ZRStringRef link = block.GetLinkText())
                add("link=" + UTF8(link));
            if (block.GetFlags() & kZRBlockFlagMetadata)
                add("meta=" + UTF8(block.GetMetadata()));
            if (ZRStringRef image = block.GetImageSource())
                add("img=" + UTF8(image));
            int16_t shift;
            if (block.GetTextShift(&shift))
                add("shift=" + std::to_string(shift));
            if (!attributes.empty())
                out += "{" + attributes + "}";
        }
    }
    return out;
}

// Runs run(out) with each allocation failing in turn, strings taken from the allocator rather than
// their pool so that the failures reach them: a run that fails has out-of-memory pending and leaves
// out untouched (untouched(out) checks it); a run that succeeds, whether or not a failure was met on
// the way, passes check(out) (nothing was dropped). what names the run in the failure message.
template <typename Out, typename Run, typename Check, typename Untouched>
void ExpectFailsCleanly(Run run, Check check, Untouched untouched, const char* what)
{
    for (uint64_t nth = 1; nth < 10000; ++nth) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        auto held = DrainPool(kZRValueTypeCodeString, [] {
            ZRStringRef string = nullptr;
            EXPECT_TRUE(ZRStringCreateWithCString("drained", &string));
            return string;
        });
        Out out;
        ZRTestingFailAllocation(nth);
        const bool done = run(out);
        const bool met = !ZRTestingAllocationFailurePending();
        ZRTestingFailAllocation(0);
        if (done) {
            EXPECT_FALSE(ZRErrorIsPending());
            check(out);
            if (!met)
                return;
            continue;
        }
        EXPECT_TRUE(met);
        EXPECT_TRUE(ZRErrorIsPending());
        ZRErrorReset();
        untouched(out);
    }
    ADD_FAILURE() << "the " << what << " never succeeded";
}

// Reads as ExpectFailsCleanly runs: a read that fails hands nothing over. read(out) reads into out;
// check(out) looks at what it read.
template <typename Read, typename Check>
void ExpectReadsFailCleanly(Read read, Check check)
{
    ExpectFailsCleanly<ZRParagraphList>(
        read, check, [](const ZRParagraphList& out) { EXPECT_TRUE(out.empty()); }, "read");
}

// Writes as ExpectFailsCleanly runs: a write that fails makes no text; one that succeeds makes the
// expected text. write(out) writes into out.
template <typename Write>
void ExpectWritesFailCleanly(Write write, const std::string& expected)
{
    using Text = ZRAutoRef<ZRStringRef>;
    ExpectFailsCleanly<Text>([&](Text& out) { return write(out.Out()); },
                             [&](const Text& out) { EXPECT_EQ(UTF8(out.Get()), expected); },
                             [](const Text& out) { EXPECT_EQ(out.Get(), nullptr); }, "write");
}
