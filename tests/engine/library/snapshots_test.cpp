// Exports to files: a file that an export was to replace keeps what it held when the export
// fails, whichever allocation fails, and nothing is left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "controls/button.h"
#include "engine/objects/stack_fixture.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "images/image_loader.h"
#include "library/snapshots.h"

namespace {

class Snapshots : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folders. An earlier process may have had the same id and left files behind, hence the
        // removal before the folder is created.
        m_folder = std::filesystem::temp_directory_path() / ("wexmoral-snapshots-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        StackTest::TearDown();
    }

    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::filesystem::path m_folder;
};

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string, which fails the comparisons below.
std::string Contents(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Makes the first allocation of the export fail, then the second, and so on, until an export makes
// fewer allocations than the number chosen and succeeds. That covers each failure point without
// the test knowing how many there are.
TEST_F(Snapshots, AFailedExportLeavesTheFileItWasToReplace)
{
    const std::filesystem::path path = m_folder / "shot.png";
    const std::string before = "what the file held";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the first export.
    std::ofstream(path, std::ios::binary) << before;
    ZRButton button;
    button.SetRect({0, 0, 24, 12});
    ZRAutoRef<ZRStringRef> file;
    ASSERT_TRUE(ZRStringCreateWithCString(path.c_str(), file.Out()));
    const ZRImageMetadata metadata{0, 72};
    uint32_t encodingFailures = 0;
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        ZRExecContext ctxt;
        // Armed right before the export and switched off with 0 right after it, so that the
        // allocations of the checks below are not the ones that fail.
        ZRTestingFailAllocation(nth);
        ZRInterfaceExecExportSnapshotOfObjectToFile(ctxt, &button, nullptr, false, nullptr, 7, nullptr, &metadata,
                                                    file.Get(), nullptr);
        const bool failed = ctxt.GetStatus() == kZRExecStatusError;
        ZRTestingFailAllocation(0);
        EXPECT_FALSE(ZRErrorIsPending());
        // Checked after success as well as failure: a working file left in the folder would appear
        // as a second name.
        EXPECT_EQ(Entries(), std::vector<std::string>{"shot.png"});
        if (!failed) {
            EXPECT_EQ(Contents(path).substr(0, 4), "\x89PNG");
            break;
        }
        ZRAutoRef<ZRStringRef> errors;
        ASSERT_TRUE(ZRexecerrors.CopyText(errors.Out()));
        // Counts the failures whose error text starts with code 190. The check after the loop
        // needs at least one, or the loop would have proved too little.
        encodingFailures += ZRStringBeginsWithCString(errors.Get(), "190,", kZRStringOptionExact) ? 1 : 0;
        // The next pass looks at the start of the error text, so it must not find this pass's
        // error there.
        ZRErrorListClear(&ZRexecerrors);
        // Fatal, because the file is written only once, before the loop: after one damaged copy
        // the later passes would have nothing sound to compare with.
        ASSERT_EQ(Contents(path), before);
    }
    // Some of the failures struck after the file would have been opened.
    EXPECT_GT(encodingFailures, 0u);
}

}  // namespace
