/*
 * Gives each system test a temporary folder to run in and puts the process back afterwards. SetUp
 * builds the harness before starting the system object and entering the folder; TearDown stops the
 * system object, leaves and deletes the folder, and drops the harness last. Strings from Str stay
 * in m_strings until then.
 */
#include "engine/system/system_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/string.h"
#include "foundation/value.h"
#include "foundation/string_encoding.h"
#include "system/system.h"

void SystemTest::SetUp()
{
    m_harness = std::make_unique<ScriptHarness>();
    ASSERT_TRUE(ZRSystemInitialize());
    std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-system-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Symbolic links are resolved so that paths built from m_folder agree with the current folder
    // the system reports.
    m_folder = std::filesystem::canonical(pattern).string();
    m_previousFolder = std::filesystem::current_path().string();
    std::filesystem::current_path(m_folder);
}

void SystemTest::TearDown()
{
    for (ZRValueRef value : m_strings)
        ZRValueRelease(value);
    ZRSystemFinalize();
    std::filesystem::current_path(m_previousFolder);
    std::error_code ignored;
    // A test may have taken rights away, which would stop the listing and removal. The iterator
    // enters a subfolder only after the loop body has restored its rights.
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, ignored);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_folder, ignored);
    m_harness.reset();
}

void SystemTest::WriteBytes(const std::string& name, const std::string& bytes) const
{
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
}

std::string SystemTest::ReadBytes(const std::string& name) const
{
    std::ifstream file(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

ZRStringRef SystemTest::Str(const std::string& text)
{
    ZRStringRef string = nullptr;
    EXPECT_TRUE(ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, &string));
    m_strings.push_back(string);
    return string;
}
