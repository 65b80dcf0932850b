// What the canvas tests share: the module started once for the program (with the graphics layer
// under it for fonts), lists, strings and data made from C++ literals, and the error an operation
// left pending, caught with its type, message and information.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "canvas/canvas_values.h"
#include "foundation/auto_ref.h"

ZRAutoRef<ZRProperListRef> Numbers(std::initializer_list<double> numbers);
ZRAutoRef<ZRProperListRef> Values(std::initializer_list<ZRValueRef> values);
ZRAutoRef<ZRStringRef> Text(const char* text);
std::string TextOf(ZRStringRef string);
std::vector<double> RealsOf(ZRProperListRef list);

// The pending error, taken out: its type (null when nothing was pending), message, and the text
// of one information key.
struct Caught {
    ZRTypeInfoRef type = nullptr;
    std::string message;
    ZRAutoRef<ZRErrorRef> error;
    std::string Info(const char* key) const;
};
Caught Catch();

// Checks that nothing is pending; clears what is, so one failure does not spill into the next case.
::testing::AssertionResult NothingPending();

template <typename T>
T Cast(ZRValueRef value)
{
    return static_cast<T>(static_cast<ZRCustomValueRef>(value));
}
