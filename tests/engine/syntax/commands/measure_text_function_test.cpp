// measureText and measureUnicodeText: what parses and the errors of a missing object. Answers
// in an object's font are checked end to end (e2e case measure_text) and in the objects' tests.
#include <gtest/gtest.h>

#include "engine/syntax/core/eval_fixture.h"

namespace {

using MeasureTextFunction = EvalTest;

TEST_F(MeasureTextFunction, ParseErrors)
{
    ExpectParseErrors({
        {"measureText \"a\", this card", {124}},
        {"measureText(), this card)", {114, 532}},
        {"measureText(\"a\")", {531}},
        {"measureText(\"a\", )", {114, 36, 531}},
        {"measureText(\"a\" this card)", {531}},
        {"measureText(\"a\", this card", {125}},
        {"measureText(\"a\", this card, )", {114, 533}},
        {"measureText(\"a\", this card, \"width\"", {125}},
        {"measureText(\"a\", this card, \"width\", 1)", {125}},
        {"measureUnicodeText(\"a\")", {531}},
    });
}

TEST_F(MeasureTextFunction, OperandsAreSingleFactors)
{
    // The text's and the mode's commas separate operands; a sum in parentheses is one factor.
    ExpectParseErrors({
        {"measureText(\"a\" & \"b\", this card)", {531}},
    });
    const Evaluated parsed = EvalText("measureText((\"a\" & \"b\"), card 1, (\"wid\" & \"th\"))");
    EXPECT_TRUE(parsed.parsed);
}

TEST_F(MeasureTextFunction, AMissingObjectFails)
{
    // The chunk reports why it found nothing (here: no default stack); the function adds its own.
    ExpectExecErrors({
        {"measureText(\"a\", card 9)", {91, 797}},
        {"measureUnicodeText(\"a\", card 9, \"size\")", {91, 797}},
    });
}

}  // namespace
