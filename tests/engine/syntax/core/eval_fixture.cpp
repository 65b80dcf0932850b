/*
 * Turns a line of script text into a plain record that tests can compare: the text is parsed into
 * a tree, bound words are swapped for their values, the tree is evaluated in a new context, and
 * the result and error codes are copied out. The parse and exec error lists are shared by all
 * evaluations, so the table checks clear them between rows to keep one row's codes out of the
 * next. Arrays have a text form in both directions, which lets a whole array be compared as one
 * string.
 */
#include "eval_fixture.h"

#include <algorithm>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "exec/parameter.h"
#include "syntax/literal.h"
#include "syntax/simple_functions.h"
#include "syntax/statistical_functions.h"

namespace {

std::string Text(ZRStringRef string)
{
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(string, &length);
    return chars == nullptr ? std::string("?") : std::string(chars, length);
}

// Each line of the list's text must start with a number: std::stoi reads the leading digits,
// ignores what follows them, and throws if there are none.
std::vector<int> Codes(const ZRErrorList& list)
{
    std::vector<int> codes;
    ZRAutoRef<ZRStringRef> text;
    if (!list.CopyText(text.Out()))
        return codes;
    const std::string all = Text(text.Get());
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        codes.push_back(std::stoi(all.substr(start, end - start)));
        // Steps over the newline. For "112\n114" the starts are 0 and 4, then 8 ends the loop; a
        // trailing newline adds no entry.
        start = end + 1;
    }
    return codes;
}

// The slot is taken by reference so that a replacement lands in the parent's own pointer, or in
// the caller's root.
void Bind(ZRExpression*& slot, const Bindings& bindings)
{
    if (slot == nullptr)
        return;
    if (auto* literal = dynamic_cast<ZRLiteral*>(slot)) {
        ZRValueRef value = literal->GetValue();
        if (ZRValueGetTypeCode(value) == kZRValueTypeCodeName) {
            auto found = bindings.find(Text(ZRNameGetString(static_cast<ZRNameRef>(value))));
            if (found != bindings.end()) {
                ZRExpression* replacement = ZRLiteralCreate(found->second);
                // The parent link is copied before the old node is deleted, since it is read from
                // that node.
                replacement->m_parent = slot->m_parent;
                delete slot;
                slot = replacement;
            }
        }
        return;
    }
    Bind(slot->m_left, bindings);
    Bind(slot->m_right, bindings);
    // Functions keep their operands in fields of their own, which the walk over left and right
    // does not reach.
    if (auto* function = dynamic_cast<ZROneOperandFunction*>(slot))
        Bind(function->m_operand, bindings);
    if (auto* function = dynamic_cast<ZRTwoOperandFunction*>(slot)) {
        Bind(function->m_first, bindings);
        Bind(function->m_second, bindings);
    }
    if (auto* function = dynamic_cast<ZRStatisticalFunction*>(slot))
        for (ZRParameter* parameter = function->m_parameters; parameter != nullptr; parameter = parameter->m_next)
            Bind(parameter->m_expression, bindings);
}

}  // namespace

Evaluated EvalText(const std::string& text, const Bindings& bindings, void (*configure)(ZRExecContext&))
{
    Evaluated result;
    ZRScriptPoint sp;
    OpenLine(sp, text);
    // Starts as null so that the delete at the end is valid even if parsing stores no tree.
    ZRExpression* root = nullptr;
    result.parsed = sp.ParseExpression(false, false, &root) == kZRParseNormal;
    result.parseErrors = ParseErrorCodes();
    if (result.parsed) {
        Bind(root, bindings);
        ZRExecContext ctxt;
        if (configure != nullptr)
            configure(ctxt);
        ZRExecValue value;
        root->Eval(ctxt, value);
        result.ok = !ctxt.HasError();
        // The value is read only when evaluation left no error. If it cannot be converted, ok
        // stays true and text stays empty.
        if (result.ok) {
            result.type = value.m_type;
            ZRAutoRef<ZRValueRef> boxed;
            ZRAutoRef<ZRStringRef> string;
            if (ctxt.ExecValueToValueRef(value, boxed.Out())) {
                if (ZRValueGetTypeCode(boxed.Get()) == kZRValueTypeCodeArray)
                    result.text = ArrayText(static_cast<ZRArrayRef>(boxed.Get()));
                else if (ctxt.ConvertToString(boxed.Get(), string.Out()))
                    result.text = Text(string.Get());
            }
        }
        result.execErrors = Codes(ZRexecerrors);
    }
    delete root;
    return result;
}

// Splits at the first "=", so "a=b=c" stores "b=c" under "a". Without "=", npos + 1 wraps to 0 and
// the whole text becomes both key and value.
ZRArrayRef MakeArray(const std::vector<std::string>& pairs)
{
    ZRArrayRef array;
    ZRArrayCreateMutable(&array);
    for (const std::string& pair : pairs) {
        const size_t equals = pair.find('=');
        ZRAutoRef<ZRStringRef> keyText, value;
        ZRAutoRef<ZRNameRef> key;
        ZRStringCreateWithCString(pair.substr(0, equals).c_str(), keyText.Out());
        ZRNameCreate(keyText.Get(), key.Out());
        ZRStringCreateWithCString(pair.substr(equals + 1).c_str(), value.Out());
        ZRArrayStoreValue(array, false, key.Get(), value.Get());
    }
    ZRArrayRef frozen;
    ZRArrayCopyAndRelease(array, &frozen);
    return frozen;
}

// Nested arrays are written by recursion inside braces, and a value that has no text shows as "?".
std::string ArrayText(ZRArrayRef array)
{
    std::vector<std::string> pairs;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    ZRExecContext ctxt;
    while (ZRArrayIterate(array, &iterator, &key, &value)) {
        ZRAutoRef<ZRStringRef> text;
        std::string shown = "?";
        if (ZRValueGetTypeCode(value) == kZRValueTypeCodeArray)
            shown = std::string("{").append(ArrayText(static_cast<ZRArrayRef>(value))) + "}";
        else if (ctxt.ConvertToString(value, text.Out()))
            shown = Text(text.Get());
        pairs.push_back(Text(ZRNameGetString(key)) + "=" + shown);
    }
    // Whole pairs are compared, not keys alone: "10=b" comes before "1=a" because "0" sorts before
    // "=".
    std::sort(pairs.begin(), pairs.end());
    std::string joined;
    for (const std::string& pair : pairs)
        joined += (joined.empty() ? "" : ";") + pair;
    return joined;
}

void ExpectValues(std::initializer_list<ValueCase> cases, const Bindings& bindings,
                  void (*configure)(ZRExecContext&))
{
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        Evaluated e = EvalText(c.text, bindings, configure);
        EXPECT_TRUE(e.parsed);
        EXPECT_TRUE(e.ok);
        EXPECT_EQ(e.text, c.value);
        EXPECT_TRUE(e.execErrors.empty());
        ZRErrorListClear(&ZRexecerrors);
        ZRErrorListClear(&ZRparseerrors);
    }
}

void ExpectExecErrors(std::initializer_list<ErrorCase> cases, const Bindings& bindings)
{
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        Evaluated e = EvalText(c.text, bindings);
        EXPECT_TRUE(e.parsed);
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.execErrors, c.errors);
        ZRErrorListClear(&ZRexecerrors);
    }
}

void ExpectParseErrors(std::initializer_list<ErrorCase> cases)
{
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        Evaluated e = EvalText(c.text);
        EXPECT_FALSE(e.parsed);
        // Guards the iterator arithmetic below, which would run past the end if fewer codes came
        // back than expected. A failure here also leaves the remaining rows unchecked.
        ASSERT_GE(e.parseErrors.size(), c.errors.size());
        EXPECT_EQ(std::vector<int>(e.parseErrors.begin(), e.parseErrors.begin() + ptrdiff_t(c.errors.size())),
                  c.errors);
        ZRErrorListClear(&ZRparseerrors);
    }
}

void EvalTest::TearDown()
{
    ZRErrorListClear(&ZRexecerrors);
    ParseTest::TearDown();
}
