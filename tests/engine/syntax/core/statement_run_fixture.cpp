/*
 * Runs script text in a test's own execution context and turns what it leaves behind into plain
 * strings to compare. SetUp creates the names and variables that running needs, Run executes the
 * text and returns the context's status, and the accessors then read the global error lists, the
 * result and the message variable. Those globals outlive a single Run, which resets only the
 * status itself.
 */
#include "engine/syntax/core/statement_run_fixture.h"

#include "exec/error_list.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "runtime/engine_names.h"

namespace {

// The first number of each line of an error list's text.
std::string Codes(const ZRErrorList& list)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(list.CopyText(text.Out()));
    std::string all = ZRStringGetCString(text.Get());
    std::string codes;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        if (!codes.empty())
            codes += ",";
        // Without a comma, find returns npos and the whole line is kept. "573,3,1" followed by
        // "603,1,1" gives "573,603".
        codes += line.substr(0, line.find(','));
        start = end + 1;
    }
    return codes;
}

}  // namespace

ZRAutoRef<ZRStringRef> NativeText(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

std::string ValueText(ZRExecContext& ctxt, ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> text;
    if (value == nullptr || !ctxt.ConvertToString(value, text.Out())) {
        // A failed conversion reads as empty text, and the status is reset so that looking at a
        // value does not leave the context in error.
        ctxt.SetStatus(kZRExecStatusNormal);
        return "";
    }
    uint32_t length = 0;
    const char* chars = ZRStringGetNativeCharPtrAndLength(text.Get(), &length);
    return chars == nullptr ? std::string() : std::string(chars, length);
}

void StatementRunTest::SetUp()
{
    ASSERT_TRUE(ZREngineCreateNames());
    ASSERT_TRUE(ZRExecVariablesInitialize());
    ClearErrors();
}

void StatementRunTest::TearDown()
{
    // Undoes SetUp in reverse order, variables before names.
    ZRExecVariablesFinalize();
    ZREngineReleaseNames();
    ZRErrorReset();
}

ZRExecStatus StatementRunTest::Run(const std::string& text)
{
    // Clears the status an earlier Run may have left, so the one returned belongs to this text.
    m_context.SetStatus(kZRExecStatusNormal);
    m_context.DoScriptText(NativeText(text).Get(), 1, 1);
    return m_context.GetStatus();
}

std::string StatementRunTest::ExecErrorCodes()
{
    return Codes(ZRexecerrors);
}

std::string StatementRunTest::ParseErrorCodes()
{
    return Codes(ZRparseerrors);
}

std::string StatementRunTest::ResultText()
{
    return ValueText(m_context, ZRresult->GetValueRef());
}

std::string StatementRunTest::MessageText()
{
    return ValueText(m_context, ZRmessagevariable->GetValueRef());
}

void StatementRunTest::ClearErrors()
{
    ZRErrorListClear(&ZRparseerrors);
    ZRErrorListClear(&ZRexecerrors);
}
