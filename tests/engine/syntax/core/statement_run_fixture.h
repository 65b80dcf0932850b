// Running statements from script text in tests: a fresh context runs a text as "do" would, with
// the engine names and variables made, and the outcome read back as text.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/types.h"

// A string of native text.
ZRAutoRef<ZRStringRef> NativeText(const std::string& text);
// A value's text as the script sees it ("" for what has none).
std::string ValueText(ZRExecContext& ctxt, ZRValueRef value);

class StatementRunTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs text as statements in m_context at line 1, column 1; the status it leaves.
    ZRExecStatus Run(const std::string& text);
    // The codes of the execution and parse error lists, comma-separated ("" when empty).
    std::string ExecErrorCodes();
    std::string ParseErrorCodes();
    // The texts of the result and of "msg".
    std::string ResultText();
    std::string MessageText();
    void ClearErrors();

    ZRExecContext m_context;
};
