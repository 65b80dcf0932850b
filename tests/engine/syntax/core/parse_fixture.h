// Helpers of the parser tests: a reader over one line of text, the parse error list as codes,
// and expression trees written as lists ("(+ 2 (* 3 4))").
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/error_list.h"
#include "syntax/expression.h"
#include "syntax/script_point.h"

// Opens sp over text as a script (line 1, column 1).
void OpenLine(ZRScriptPoint& sp, const std::string& text);
// The codes in the parse error list, innermost first.
std::vector<int> ParseErrorCodes();
// The tree as a list: literals as their text, operators as (symbol operands...), groups as
// (group x), user calls as (call name), the comma as (, a b), variables as (var name [key count]).
std::string TreeText(const ZRExpression* node);
// The text after the reading position, up to the line end.
std::string RestOfLine(ZRScriptPoint& sp);

// Clears the parse error list and explicitVariables around each test.
class ParseTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
