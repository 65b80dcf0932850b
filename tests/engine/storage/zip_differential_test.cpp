// The payload archive reader against archives of python's zipfile and the system's zip program:
// names, CRC-32 and sizes must agree with `unzip -Z`, and every byte with `unzip -p`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system/system_test_support.h"
#include "storage/zip_archive.h"

namespace {

using system_test::CommandOutput;
using system_test::ReadWithStdio;
using system_test::ScratchFolder;
using system_test::ShellQuote;
using system_test::Text;
using system_test::Utf8;

// Splits on newlines with std::getline, so a final newline adds no extra empty element and empty
// text gives an empty vector. That lets command output be compared directly with a list of names.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The first word after "label:" on the report's line that starts with the label.
std::string Field(const std::string& report, const std::string& label)
{
    for (const std::string& line : Lines(report)) {
        size_t start = line.find_first_not_of(' ');
        // The match is anchored at the line's first non-space character and includes the colon, so
        // asking for "compressed size" passes over a line that starts with "uncompressed size:".
        if (start == std::string::npos || line.compare(start, label.size() + 1, label + ":") != 0)
            continue;
        std::istringstream rest(line.substr(start + label.size() + 1));
        std::string word;
        rest >> word;
        return word;
    }
    return "(missing)";
}

// Receives extracted bytes for ZRZipExtractEntry. The context is the std::string to fill, and
// appending makes the result the same whether an entry arrives in one piece or several.
bool Append(void* context, const uint8_t* bytes, uint32_t count, uint32_t, uint32_t)
{
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
    return true;
}

TEST(ZipArchiveDifferential, AgreesWithUnzip)
{
    const char* source = std::getenv("WEXMORAL_SOURCE_DIR");
    if (source == nullptr)
        GTEST_SKIP() << "WEXMORAL_SOURCE_DIR is not set";
    ScratchFolder folder;
    std::string made = CommandOutput("python3 " + ShellQuote(std::string(source) + "/tests/engine/storage/zip_fixtures.py") +
                                     " " + ShellQuote(folder.Path()));
    std::vector<std::string> archives = Lines(made);
    ASSERT_EQ(archives.size(), 7u) << made;
    for (const std::string& line : archives) {
        // The file name ends at the first space; a line without one is taken whole, because substr
        // accepts npos as a count.
        std::string file = line.substr(0, line.find(' '));
        bool bzip2 = line.ends_with("bzip2");
        SCOPED_TRACE(file);
        std::string path = folder / file;
        // The buffer stays in scope until after ZRZipClose, so it outlives the archive opened on
        // it.
        std::string bytes = ReadWithStdio(path);
        ZRZipArchive* archive = nullptr;
        ASSERT_TRUE(ZRZipOpen(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), &archive));
        std::vector<std::string> names;
        // The lambda captures nothing, so it can convert to a plain function pointer; the names
        // reach the vector through the context argument.
        ZRZipForEachEntry(
            archive,
            [](void* context, ZRStringRef name) {
                static_cast<std::vector<std::string>*>(context)->push_back(Utf8(name));
                return true;
            },
            &names);
        // Comparing vectors checks order and repeats as well as the names themselves.
        EXPECT_EQ(names, Lines(CommandOutput("unzip -Z1 " + ShellQuote(path))));
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            ZRAutoRef<ZRStringRef> entry = Text(name);
            std::string report = CommandOutput("unzip -Zv " + ShellQuote(path) + " " + ShellQuote(name));
            ZRZipEntryInfo info;
            ASSERT_TRUE(ZRZipDescribeEntry(archive, entry.Get(), &info));
            // Eight hex digits and the terminator. Zero padding matters: 0x1a2b must read
            // "00001a2b" to equal the report's text.
            char crc[9];
            snprintf(crc, sizeof crc, "%08x", info.crc32);
            EXPECT_EQ(crc, Field(report, "32-bit CRC value (hex)"));
            EXPECT_EQ(std::to_string(info.compressedSize), Field(report, "compressed size"));
            EXPECT_EQ(std::to_string(info.uncompressedSize), Field(report, "uncompressed size"));
            std::string extracted;
            // In the bzip2 archive only the entries that unzip reports as "bzipped" are expected
            // to be refused; its other entries must still extract.
            bool extractable = !bzip2 || Field(report, "compression method") != "bzipped";
            EXPECT_EQ(ZRZipExtractEntry(archive, entry.Get(), Append, &extracted), extractable);
            if (extractable)
                EXPECT_EQ(extracted, CommandOutput("unzip -p " + ShellQuote(path) + " " + ShellQuote(name)));
            else
                EXPECT_EQ(ZRZipGetLastError(), kZRZipErrorUnsupportedMethod);
        }
        ZRZipClose(archive);
    }
    // Refused entries report through ZRZipGetLastError and must leave no engine error pending.
    EXPECT_FALSE(ZRErrorIsPending());
}

}  // namespace
