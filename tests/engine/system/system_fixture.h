// A fixture for the system object's tests: the script harness (for the result and the error
// lists), the system object started, and a fresh temporary folder made the current folder for
// the test's files. Everything is undone at the end.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/types.h"
#include "support/script_harness.h"

class SystemTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder's absolute path, and a path inside it.
    const std::string& Folder() const { return m_folder; }
    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }
    // Files written and read byte for byte.
    void WriteBytes(const std::string& name, const std::string& bytes) const;
    std::string ReadBytes(const std::string& name) const;

    // A new string for text; the fixture releases it at the end.
    ZRStringRef Str(const std::string& text);
    static std::string Text(ZRValueRef value) { return ScriptHarness::Text(value); }

    std::unique_ptr<ScriptHarness> m_harness;

private:
    std::string m_folder;
    std::string m_previousFolder;
    std::vector<ZRValueRef> m_strings;
};
