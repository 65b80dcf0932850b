// Helpers of the browser tests: module handlers that record their calls as text, and small value
// makers.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/types.h"

// A handler that records each call's arguments, joined by "|", and answers what its text says:
// "true", "false", "1", "\"true\"" (the string), "fail" (the call fails), or nothing.
class RecordingHandler {
public:
    explicit RecordingHandler(const char* answer = "");
    ~RecordingHandler();
    RecordingHandler(const RecordingHandler&) = delete;
    RecordingHandler& operator=(const RecordingHandler&) = delete;
    ZRHandlerRef Get() const { return m_handler; }

    std::vector<std::string> calls;
    std::string answer;

private:
    ZRHandlerRef m_handler = nullptr;
};

// A value as the recorded text: strings as they are, numbers, booleans, <null>, <pointer>,
// lists as (a,b), arrays as {key:value,...}.
std::string Describe(ZRValueRef value);
ZRStringRef Str(const char* text);
std::string Text(ZRStringRef string);
// An immutable list of the values, taking over their references.
ZRProperListRef List(std::initializer_list<ZRValueRef> values);
