// The patch applier over patches written by hand (runs past the old file, backward steps, control
// lengths that are not whole words, and every kind of damage), and against the bsdiff and bspatch
// programs on random pairs of files, through the converter in tools/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/io_test_support.h"
#include "foundation/error.h"
#include "foundation/system/system_test_support.h"
#include "storage/binary_patch.h"

namespace {

using storage_test::Bytes;
using system_test::CommandOutput;
using system_test::ReadWithStdio;
using system_test::ScratchFolder;
using system_test::ShellQuote;
using system_test::WriteWithStdio;

// Most significant byte first, so 0x01020304 is stored as 01 02 03 04. The shift has to be signed:
// it ends the loop by going from 0 to -8.
void PutWord(Bytes& out, uint32_t word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(word >> shift));
}

// Filled by position in the case tables below, so the order of the fields matters.
struct Patch {
    // Triples of diff run, extra run and old-file step. With old bytes 10 20 30 40 50, {2, 1, -2,
    // 2, 0, 0} takes two old bytes plus diff, copies one extra byte, moves the old position from 2
    // back to 0 and takes two more.
    std::vector<int32_t> control;
    Bytes diff;
    Bytes extra;
    uint32_t newSize;
    int controlPadding = 0;  // added to the control length; the diff block still follows the words
};

// Lays out four header words (control length in bytes, diff length, extra length, new size), then
// the three blocks in that order. Nothing is checked, so a case can encode lengths and runs that
// contradict each other.
Bytes Encode(const Patch& patch)
{
    Bytes out;
    // Padding changes only the declared length. Three words with a padding of 3 declare 15 bytes
    // while 12 are present, so the applier must look for the diff block after the last whole word.
    PutWord(out, uint32_t(4 * patch.control.size() + patch.controlPadding));
    PutWord(out, uint32_t(patch.diff.size()));
    PutWord(out, uint32_t(patch.extra.size()));
    PutWord(out, patch.newSize);
    // Negative words go out in two's complement: -2 becomes 0xFFFFFFFE.
    for (int32_t word : patch.control)
        PutWord(out, uint32_t(word));
    out.insert(out.end(), patch.diff.begin(), patch.diff.end());
    out.insert(out.end(), patch.extra.begin(), patch.extra.end());
    return out;
}

// Applies the patch: true with the new file in *out.
bool Apply(const Bytes& patchBytes, const Bytes& oldBytes, Bytes* out)
{
    ZRPatchReader patch(patchBytes.data(), patchBytes.size());
    ZRPatchReader old(oldBytes.data(), oldBytes.size());
    storage_test::Handle handle = storage_test::Writer();
    ZRPatchWriter writer(handle.Get());
    // The output is collected whatever the result, so that the damage cases can check that a
    // refused patch left it empty.
    bool applied = ZRBinaryPatchApply(patch, old, writer);
    *out = storage_test::Written(handle.Get());
    return applied;
}

TEST(BinaryPatch, RunsBuildTheNewFile)
{
    const Bytes old = {10, 20, 30, 40, 50};
    struct Case {
        const char* what;
        Patch patch;
        Bytes expected;
    };
    // In the step before the start, the old position goes from 0 to -2: the first two diff bytes
    // have no old byte to add to and stay 5, and the third meets old byte 0 and gives 10 + 5 = 15.
    // In the leftover case the first triple already makes both new bytes, so the 99s are never
    // used as runs.
    const Case cases[] = {
        {"no new bytes need no control word", {{}, {}, {}, 0}, {}},
        {"diff bytes add to the old ones", {{3, 0, 0}, {1, 2, 3}, {}, 3}, {11, 22, 33}},
        {"sums wrap at 256", {{1, 0, 0}, {250}, {}, 1}, {4}},
        {"extra bytes are copied", {{0, 2, 0}, {}, {7, 8}, 2}, {7, 8}},
        {"a diff run past the old end takes the rest as it is", {{7, 0, 0}, {1, 1, 1, 1, 1, 1, 1}, {}, 7},
         {11, 21, 31, 41, 51, 1, 1}},
        {"a forward step skips old bytes", {{1, 0, 2, 1, 0, 0}, {0, 0}, {}, 2}, {10, 40}},
        {"a negative step moves back", {{2, 1, -2, 2, 0, 0}, {0, 0, 0, 0}, {9}, 5}, {10, 20, 9, 10, 20}},
        {"a step before the start adds nothing there", {{0, 0, -2, 3, 0, 0}, {5, 5, 5}, {}, 3}, {5, 5, 15}},
        {"a control length that is not whole words", {{2, 0, 0}, {1, 2}, {}, 2, 3}, {11, 22}},
        {"leftover control words and block bytes are ignored", {{1, 1, 0, 99, 99, 99}, {0, 0, 0}, {6, 6}, 2},
         {10, 6}},
        {"empty triples are passed over", {{0, 0, 0, 0, 0, 0, 1, 0, 0}, {1}, {}, 1}, {11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        ASSERT_TRUE(Apply(Encode(c.patch), old, &out));
        EXPECT_EQ(out, c.expected);
    }
}

// Some damage shows only after a good triple: in "control words run out" the first triple yields a
// byte and the second lacks its third word. The output must still be empty, so no byte may be
// written before the whole control block is known to be good.
TEST(BinaryPatch, DamagedPatchesWriteNothing)
{
    const Bytes old = {1, 2, 3, 4};
    struct Case {
        const char* what;
        Bytes patch;
    };
    // Builds a header from arbitrary lengths, followed by body zero bytes, for lengths that Encode
    // would always make agree with the blocks.
    auto raw = [](uint32_t c, uint32_t d, uint32_t e, uint32_t n, size_t body) {
        Bytes out;
        for (uint32_t word : {c, d, e, n})
            PutWord(out, word);
        out.resize(out.size() + body, 0);
        return out;
    };
    // Each case is meant to break one rule. In the last one, 12 + 1 + 1 matches the 14 body bytes
    // exactly, and only the new size of 3 is more than the 2 bytes the blocks can supply.
    const Case cases[] = {
        {"shorter than the header", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"only empty triples", Encode({{0, 0, 0, 0, 0, 0}, {1}, {}, 1})},
        {"control words run out", Encode({{1, 0, 0, 1, 0}, {1, 1}, {}, 2})},
        {"a negative diff run", Encode({{-1, 0, 0}, {1}, {}, 1})},
        {"a diff run past the new size", Encode({{2, 0, 0}, {1, 1}, {}, 1})},
        {"a diff run past the diff block", Encode({{2, 0, 0}, {1}, {1}, 2})},
        {"a negative extra run", Encode({{0, -1, 0}, {}, {1}, 1})},
        {"an extra run past the new size", Encode({{0, 2, 0}, {}, {1, 1}, 1})},
        {"an extra run past the extra block", Encode({{1, 2, 0}, {1, 1}, {1}, 3})},
        {"blocks longer than the patch", raw(12, 100, 0, 1, 12)},
        {"lengths of 2^31 or more", raw(0x80000000, 0, 0, 0, 0)},
        {"a huge new size from a tiny patch", raw(12, 1, 0, 0x7FFFFFFF, 13)},
        {"a new size above diff plus extra", raw(12, 1, 1, 3, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        EXPECT_FALSE(Apply(c.patch, old, &out));
        EXPECT_TRUE(out.empty());
        // Refusal is reported by the return value alone.
        EXPECT_FALSE(ZRErrorIsPending());
    }
}

TEST(BinaryPatch, AgreesWithBspatchOnBsdiffPatches)
{
    const char* source = std::getenv("WEXMORAL_SOURCE_DIR");
    if (source == nullptr)
        GTEST_SKIP() << "WEXMORAL_SOURCE_DIR is not set";
    if (CommandOutput("command -v bsdiff >/dev/null && command -v bspatch >/dev/null && echo yes") != "yes\n")
        GTEST_SKIP() << "bsdiff is not installed (tools/setup.sh)";
    ScratchFolder folder;
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(39);
    constexpr int kRounds = 12;
    std::vector<std::string> olds, news;
    std::string programs, convert = "python3 " + ShellQuote(std::string(source) + "/tools/bsdiff_convert.py");
    for (int round = 0; round < kRounds; ++round) {
        // Edited copies of a random file: bytes changed, runs inserted and removed, and once a
        // file of its own.
        std::string old(size_t(random() % 20000), '\0');
        // Every third round draws from four byte values, which gives many repeated stretches and
        // so many possible matches.
        for (char& c : old)
            c = char(random() % (round % 3 == 0 ? 4 : 256));
        std::string changed = old;
        // Erasing can empty the file, and the position below is taken modulo its size, hence the
        // second condition.
        for (int edit = 0; edit < 20 && !changed.empty(); ++edit) {
            size_t at = random() % changed.size();
            switch (random() % 3) {
            case 0:
                changed[at] = char(random());
                break;
            case 1:
                changed.insert(at, std::string(random() % 300, char(random())));
                break;
            default:
                changed.erase(at, random() % 300);
            }
        }
        if (round == kRounds - 1)
            changed = std::string(5000, 'z');
        std::string name = std::to_string(round);
        WriteWithStdio(folder / ("old" + name), old);
        WriteWithStdio(folder / ("new" + name), changed);
        // Each round adds a bsdiff and a bspatch run, joined by && so that the first failure stops
        // everything after it, the converter included.
        programs += "bsdiff " + ShellQuote(folder / ("old" + name)) + " " + ShellQuote(folder / ("new" + name)) + " " +
                    ShellQuote(folder / ("patch" + name)) + " && bspatch " + ShellQuote(folder / ("old" + name)) +
                    " " + ShellQuote(folder / ("theirs" + name)) + " " + ShellQuote(folder / ("patch" + name)) +
                    " && ";
        // One converter run takes all the patches, as pairs of input and output paths.
        convert += " " + ShellQuote(folder / ("patch" + name)) + " " + ShellQuote(folder / ("ours" + name));
        olds.push_back(old);
        news.push_back(changed);
    }
    // The output is not looked at; a failure in the chain shows up in the files read below.
    CommandOutput(programs + convert);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::string name = std::to_string(round);
        std::string ours = ReadWithStdio(folder / ("ours" + name)), theirs = ReadWithStdio(folder / ("theirs" + name));
        ASSERT_FALSE(ours.empty());
        // Checks bspatch against the real new file first, so that its result can serve as the
        // expected one.
        ASSERT_EQ(theirs, news[round]);
        Bytes out;
        ASSERT_TRUE(Apply(Bytes(ours.begin(), ours.end()), Bytes(olds[round].begin(), olds[round].end()), &out));
        EXPECT_EQ(std::string(out.begin(), out.end()), theirs);
    }
}

}  // namespace
