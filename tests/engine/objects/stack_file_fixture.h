// Shared set-up of the tests that write and read stack files: a scratch folder, whole-file reads,
// UTF-8 conversions, and a stack test that has the result variables and writes big-endian files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "runtime/engine.h"
#include "runtime/globals.h"
#include "stack_fixture.h"

// A new folder under the temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-stackfiles-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline ZRAutoRef<ZRStringRef> Utf8(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, string.Out()));
    return string;
}

// The string's text as UTF-8; a null string reads as empty.
inline std::string ToUtf8(ZRStringRef string)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRStringEncode(string != nullptr ? string : kZREmptyString, kZRStringEncodingUTF8, false, data.Out()));
    return std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(data.Get())), ZRDataGetLength(data.Get()));
}

class StackFileTest : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (ZRresult == nullptr) {
            ASSERT_TRUE(ZRExecVariablesInitialize());
            m_ownVariables = true;
        }
        m_swap = ZRswapbytes;
        ZRswapbytes = true;
    }
    void TearDown() override
    {
        ZRswapbytes = m_swap;
        StackTest::TearDown();
        if (m_ownVariables)
            ZRExecVariablesFinalize();
    }

private:
    bool m_swap = false;
    bool m_ownVariables = false;
};
