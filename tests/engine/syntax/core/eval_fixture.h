// Evaluating one line of script text in C++: parse it as an expression, put array values in place
// of the words that name them, evaluate it in a fresh context, and read the outcome as text.
#pragma once
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "foundation/types.h"
#include "parse_fixture.h"

class ZRExecContext;

struct Evaluated {
    bool parsed = false;
    bool ok = false;
    std::string text;              // the value's text under the default number format
    uint32_t type = 0;             // its exec value type
    std::vector<int> parseErrors;  // codes, innermost first
    std::vector<int> execErrors;
};

// Words of the text that stand for values (arrays, data) rather than for themselves.
using Bindings = std::map<std::string, ZRValueRef>;

// configure, when given, adjusts the context before evaluation.
Evaluated EvalText(const std::string& text, const Bindings& bindings = {},
                   void (*configure)(ZRExecContext&) = nullptr);

// An immutable array of "key=value" pairs (values stay texts); the caller releases it.
ZRArrayRef MakeArray(const std::vector<std::string>& pairs);
// The array's pairs as "key=value" sorted by key, joined by ";", values as text.
std::string ArrayText(ZRArrayRef array);

// Table checks: each text parses, evaluates and gives its value with no error line; or parses and
// fails with exactly these error codes; or does not parse, its parse errors beginning with these
// codes (the expression parser may add its own after them).
struct ValueCase {
    const char* text;
    const char* value;
};
struct ErrorCase {
    const char* text;
    std::vector<int> errors;
};
void ExpectValues(std::initializer_list<ValueCase> cases, const Bindings& bindings = {},
                  void (*configure)(ZRExecContext&) = nullptr);
void ExpectExecErrors(std::initializer_list<ErrorCase> cases, const Bindings& bindings = {});
void ExpectParseErrors(std::initializer_list<ErrorCase> cases);

// Clears both error lists around each test.
class EvalTest : public ParseTest {
protected:
    void TearDown() override;
};
