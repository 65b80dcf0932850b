/*
 * Makes handlers whose calls and answers a test can compare as plain strings. When library code
 * calls a RecordingHandler's handler value, Invoke finds the C++ object through the context,
 * appends the described arguments to its calls and answers by its text. Describe calls itself for
 * the elements of lists and arrays and leaves strings to Text. Str and List go the other way and
 * return references that the caller must release.
 */
#include "browser_fixture.h"

#include <gtest/gtest.h>

#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/handler.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/type_info.h"
#include "foundation/value.h"

namespace {

struct Context {
    RecordingHandler* owner;
};

// The call is recorded before the answer is chosen, so a failing call counts too. A null and the
// string save are recorded as <null>|save. On success outResult holds a reference for the caller,
// hence the retained constants; on failure it is not written and an error is pending.
bool Invoke(void* context, ZRValueRef* arguments, uint32_t count, ZRValueRef* outResult)
{
    RecordingHandler* owner = static_cast<Context*>(context)->owner;
    std::string call;
    for (uint32_t i = 0; i < count; ++i)
        call += (i > 0 ? "|" : "") + Describe(arguments[i]);
    owner->calls.push_back(call);
    if (owner->answer == "fail") {
        ZRStringRef reason = Str("handler failed");
        ZRErrorThrowUnimplemented(reason);
        ZRValueRelease(reason);
        return false;
    }
    if (owner->answer == "true" || owner->answer == "false") {
        *outResult = ZRValueRetain(owner->answer == "true" ? kZRTrue : kZRFalse);
    } else if (owner->answer == "1") {
        ZRNumberRef one;
        ZRNumberCreateWithInteger(1, &one);
        *outResult = one;
    } else if (owner->answer == "\"true\"") {
        *outResult = Str("true");
    } else {
        *outResult = ZRValueRetain(kZRNull);
    }
    return true;
}

// Nothing to free: the context points at its RecordingHandler without owning it.
void Release(void*) {}

const ZRHandlerCallbacks kCallbacks = {sizeof(Context), Release, Invoke, nullptr};

}  // namespace

RecordingHandler::RecordingHandler(const char* text) : answer(text)
{
    ZRTypeInfoRef type = nullptr;
    EXPECT_TRUE(ZRHandlerTypeInfoCreate(nullptr, 0, kZRAnyTypeInfo, &type));
    // Calls find their way back through this pointer, so the object must stay at its address; the
    // class cannot be copied.
    Context context = {this};
    EXPECT_TRUE(ZRHandlerCreate(type, &kCallbacks, &context, &m_handler));
    ZRValueRelease(type);
}

RecordingHandler::~RecordingHandler()
{
    // Other holders of the handler must not call it from here on, as its context points at this
    // object.
    ZRValueRelease(m_handler);
    // A failing handler leaves its error pending, as the library does not report it.
    ZRErrorReset();
}

std::string Describe(ZRValueRef value)
{
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeNull:
        return "<null>";
    case kZRValueTypeCodeBoolean:
        return value == kZRTrue ? "true" : "false";
    case kZRValueTypeCodeNumber: {
        auto* number = reinterpret_cast<ZRNumberRef>(value);
        if (ZRNumberIsInteger(number))
            return std::to_string(ZRNumberFetchAsInteger(number));
        // %g keeps six significant digits, so 1234567.5 is recorded as 1.23457e+06.
        char text[32];
        std::snprintf(text, sizeof text, "%g", ZRNumberFetchAsReal(number));
        return text;
    }
    case kZRValueTypeCodeString:
        return Text(reinterpret_cast<ZRStringRef>(value));
    case kZRValueTypeCodeForeignValue:
        return "<pointer>";
    case kZRValueTypeCodeProperList: {
        auto* list = reinterpret_cast<ZRProperListRef>(value);
        std::string text = "(";
        for (uint32_t i = 0; i < ZRProperListGetLength(list); ++i)
            text += (i > 0 ? "," : "") + Describe(ZRProperListFetchElementAtIndex(list, i));
        return text + ")";
    }
    case kZRValueTypeCodeArray: {
        auto* array = reinterpret_cast<ZRArrayRef>(value);
        std::string text = "{";
        // Zero starts the iteration. The text follows its order, which matters when an array of
        // several keys is compared.
        uintptr_t iterator = 0;
        ZRNameRef key;
        ZRValueRef element;
        bool first = true;
        while (ZRArrayIterate(array, &iterator, &key, &element)) {
            text += (first ? "" : ",") + Text(ZRNameGetString(key)) + ":" + Describe(element);
            first = false;
        }
        return text + "}";
    }
    default:
        return "<other>";
    }
}

ZRStringRef Str(const char* text)
{
    ZRStringRef string = nullptr;
    EXPECT_TRUE(
        ZRStringCreateWithBytes(text, std::char_traits<char>::length(text), kZRStringEncodingUTF8, false, &string));
    return string;
}

std::string Text(ZRStringRef string)
{
    char* bytes = nullptr;
    size_t count = 0;
    if (!ZRStringConvertToUTF8(string, &bytes, &count))
        return "<unconvertible>";
    std::string text(bytes, count);
    ZRMemoryDeallocate(bytes);
    return text;
}

ZRProperListRef List(std::initializer_list<ZRValueRef> values)
{
    ZRProperListRef list = nullptr;
    EXPECT_TRUE(ZRProperListCreateMutable(&list));
    for (ZRValueRef value : values) {
        EXPECT_TRUE(ZRProperListPushElementOntoBack(list, value));
        ZRValueRelease(value);
    }
    // This call also consumes the mutable list, so it is not released separately.
    ZRProperListRef frozen = nullptr;
    EXPECT_TRUE(ZRProperListCopyAndRelease(list, &frozen));
    return frozen;
}
