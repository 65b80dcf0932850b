/*
 * Calls property setters and getters directly, without a script, and checks what is stored and who
 * can see it. Matching options, delimiters and the number format belong to an execution context,
 * so a change made in a callee must not appear in its caller. The recursion limit, stack limit and
 * security mode are engine-wide globals, so those tests save them first and write them back at the
 * end. The last test sends text through the output hook and reads it back from the message
 * variable, which exists only between initializing and finalizing the exec variables.
 */
#include <gtest/gtest.h>

#include <string>

#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/message_path.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/hooks.h"
#include "library/message_box.h"
#include "library/runtime_settings.h"
#include "objects/keyed_object_target.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"
#include "runtime/engine.h"
#include "runtime/globals.h"

namespace {

// A string without native characters reads as "?", so a failed lookup cannot pass for an empty
// string in a comparison.
std::string Text(ZRStringRef string)
{
    uint32_t length = 0;
    const char* chars = ZRStringGetNativeCharPtrAndLength(string, &length);
    return chars == nullptr ? std::string("?") : std::string(chars, length);
}

// The length comes from the terminating zero, so this suits literals only, not text with embedded
// zeros.
ZRAutoRef<ZRStringRef> String(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

TEST(RuntimeSettings, ContextSettingsStayWithTheirContext)
{
    ZRExecContext caller;
    // The callee is built from the caller, as for a nested call, and then changed. Nothing may
    // flow back.
    ZRExecContext callee(caller);
    ZRKeyedObjectTarget target;
    ZRRuntimeSetCaseSensitive(callee, target, true);
    ZRRuntimeSetWholeMatches(callee, target, true);
    bool value = false;
    ZRRuntimeGetCaseSensitive(callee, target, value);
    EXPECT_TRUE(value);
    // The variable is still true from the read above, so a getter that wrote nothing would be
    // caught here.
    ZRRuntimeGetCaseSensitive(caller, target, value);
    EXPECT_FALSE(value);
    ZRRuntimeGetWholeMatches(caller, target, value);
    EXPECT_FALSE(value);
    ZRRuntimeGetFormSensitive(caller, target, value);
    EXPECT_FALSE(value);
}

TEST(RuntimeSettings, RecursionLimitRule)
{
    struct Case {
        uint32_t requested;
        uint64_t used;
        uint64_t stack;
        uint32_t limit;
    };
    // The limit is at least 65536 and at least three times the stack in use: 100000 used gives
    // 300000. It also stays 65536 below the whole stack, so asking for 2000000 of 1048576 gives
    // 983040. In the last case three times 2^31 is 6442450944, which cut to 32 bits would be
    // 2147483648; it is held at the maximum instead.
    const Case cases[] = {
        {1, 0, 1u << 20, 65536},
        {1, 100000, 1u << 20, 300000},
        {2000000, 0, 1u << 20, (1u << 20) - 65536},
        // Three times a huge stack in use does not wrap round to a small limit.
        {1, uint64_t(1) << 31, uint64_t(1) << 40, UINT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(ZRRuntimeComputeRecursionLimit(c.requested, c.used, c.stack), c.limit);
    }
    uint32_t saved = ZRrecursionlimit;
    ZRExecContext ctxt;
    ZRKeyedObjectTarget target;
    ZRRuntimeSetRecursionLimit(ctxt, target, 1);
    uint32_t limit = 0;
    ZRRuntimeGetRecursionLimit(ctxt, target, limit);
    // The setter measures the real stack, whose use varies, so only the lower bound can be
    // checked.
    EXPECT_GE(limit, 65536u);
    // Writing the global directly bypasses the setter, so the guard has to be updated by hand
    // afterwards.
    ZRrecursionlimit = saved;
    ZRRecursionGuardUpdate();
}

TEST(RuntimeSettings, DelimitersAndNumberFormatStayWithTheirContext)
{
    ZRExecContext caller;
    ZRExecContext callee(caller);
    ZRKeyedObjectTarget target;
    ZRAutoRef<ZRStringRef> semicolon = String(";");
    ZRRuntimeSetItemDelimiter(callee, target, semicolon.Get());
    ZRRuntimeSetLineDelimiter(callee, target, semicolon.Get());
    ZRAutoRef<ZRStringRef> item, line, column, row;
    ZRRuntimeGetItemDelimiter(callee, target, *item.Out());
    ZRRuntimeGetLineDelimiter(callee, target, *line.Out());
    EXPECT_EQ(Text(item.Get()), ";");
    EXPECT_EQ(Text(line.Get()), ";");
    ZRRuntimeGetItemDelimiter(caller, target, *item.Out());
    ZRRuntimeGetColumnDelimiter(caller, target, *column.Out());
    ZRRuntimeGetRowDelimiter(caller, target, *row.Out());
    // The caller still has the defaults: comma for items, tab for columns and line feed for rows.
    EXPECT_EQ(Text(item.Get()), ",");
    EXPECT_EQ(Text(column.Get()), "\t");
    EXPECT_EQ(Text(row.Get()), "\n");

    // An equal delimiter set again leaves the string the context holds.
    ZRStringRef held = callee.GetItemDelimiter();
    // This is a separately created string with the same text, so an unchanged pointer shows that
    // the setter compares content before replacing what it holds.
    ZRRuntimeSetItemDelimiter(callee, target, String(";").Get());
    EXPECT_EQ(callee.GetItemDelimiter(), held);

    ZRNumberFormatValue format{};
    const ZRPropertyCustomDescriptor& type = kZRPropertyCustomNumberFormat;
    // Parsing writes through an untyped pointer, so the size must agree before the local struct is
    // handed over.
    ASSERT_EQ(type.valueSize, sizeof(ZRNumberFormatValue));
    type.parse(callee, String("0.00##").Get(), &format);
    ZRRuntimeSetNumberFormat(callee, target, &format);
    ZRNumberFormatValue read{};
    ZRRuntimeGetNumberFormat(callee, target, &read);
    // "0.00##" is six characters wide with four places after the point, of which the two zeros are
    // forced and the two # are optional.
    EXPECT_EQ(read.width, 6);
    EXPECT_EQ(read.trailing, 4);
    EXPECT_EQ(read.forced, 2);
    ZRAutoRef<ZRStringRef> pattern;
    // Formatting the stored numbers must give back the pattern they were parsed from.
    type.format(callee, &read, pattern.Out());
    EXPECT_EQ(Text(pattern.Get()), "0.00##");
    ZRRuntimeGetNumberFormat(caller, target, &read);
    // The caller keeps the default: eight characters, six optional places and none forced.
    EXPECT_EQ(read.width, 8);
    EXPECT_EQ(read.trailing, 6);
    EXPECT_EQ(read.forced, 0);
}

TEST(RuntimeSettings, SecureModeOnlyTightens)
{
    // The setters can only take permissions away, so these globals must be saved here and restored
    // directly; no property call could undo the test.
    uint32_t savedMode = ZRsecuremode;
    bool savedFiles = ZRnofiles;
    ZRExecContext ctxt;
    ZRKeyedObjectTarget target;

    // Zero means that nothing is restricted yet. The flag below starts as true so that the getter
    // has to write the false.
    ZRsecuremode = 0;
    bool secure = true;
    ZRRuntimeGetSecureMode(ctxt, target, secure);
    EXPECT_FALSE(secure);
    uint32_t categories = 0;
    ZRRuntimeGetSecurityCategories(ctxt, target, categories);
    // 2047 is 2^11 - 1, one bit for each of eleven categories.
    EXPECT_EQ(categories, 2047u);

    // "disk,network" leaves those two; asking for every category later gives nothing back.
    ZRExecValue words;
    ASSERT_TRUE(ZRStringCreateWithCString("disk,network", reinterpret_cast<ZRStringRef*>(&words.m_valueRef)));
    // The type tag tells the parser which member of the value to read, so it has to be set before
    // the call.
    words.m_type = kZRExecValueTypeValueRef;
    uint32_t allowed = 0;
    ASSERT_TRUE(ctxt.ParseSetValue(kZRVocabularySecurityCategories, words, &allowed));
    ZRRuntimeSetSecurityPermissions(ctxt, target, allowed);
    ZRRuntimeSetSecurityPermissions(ctxt, target, categories);
    uint32_t permissions = 0;
    ZRRuntimeGetSecurityPermissions(ctxt, target, permissions);
    // Each set keeps only what was already allowed: the two bits combined with all eleven are
    // still just those two.
    EXPECT_EQ(permissions, (1u << kZRSecurityCategoryDisk) | (1u << kZRSecurityCategoryNetwork));
    ZRRuntimeGetSecureMode(ctxt, target, secure);
    // Losing nine of eleven categories is not yet secure mode, which is reported only when none is
    // left.
    EXPECT_FALSE(secure);

    // Setting secure mode to false still turns it on.
    ZRRuntimeSetSecureMode(ctxt, target, false);
    ZRRuntimeGetSecureMode(ctxt, target, secure);
    EXPECT_TRUE(secure);
    ZRRuntimeGetSecurityPermissions(ctxt, target, permissions);
    EXPECT_EQ(permissions, 0u);
    // Secure mode also switches on the separate file flag, which is why that global is saved as
    // well.
    EXPECT_TRUE(ZRnofiles);

    ZRsecuremode = savedMode;
    ZRnofiles = savedFiles;
}

TEST(RuntimeSettings, StackLimitAndEngineFlags)
{
    uint32_t savedLimit = ZRstacklimit, savedEffective = ZReffectivestacklimit;
    ZRExecContext ctxt;
    ZRKeyedObjectTarget target;
    // Both limits start from the same known value, so the difference seen below can only come from
    // the setter.
    ZRstacklimit = ZReffectivestacklimit = kZRDefaultStackLimit;
    ZRRuntimeSetStackLimit(ctxt, target, 1u << 24);
    uint32_t asked = 0, inForce = 0;
    ZRRuntimeGetStackLimit(ctxt, target, asked);
    ZRRuntimeGetEffectiveStackLimit(ctxt, target, inForce);
    EXPECT_EQ(asked, 1u << 24);
    // The request for 16777216 is recorded, but the limit in force does not move with it. The two
    // getters must therefore not be swapped.
    EXPECT_EQ(inForce, kZRDefaultStackLimit);
    ZRstacklimit = savedLimit;
    ZReffectivestacklimit = savedEffective;
    ZRRecursionGuardUpdate();

    bool flag = false;
    ZRRuntimeSetAllowInterrupts(ctxt, target, false);
    ZRRuntimeGetAllowInterrupts(ctxt, target, flag);
    EXPECT_FALSE(flag);
    // These flags outlast the context, so each is put back once it has been checked.
    ZRRuntimeSetAllowInterrupts(ctxt, target, true);
    ZRRuntimeSetExplicitVariables(ctxt, target, true);
    ZRRuntimeGetExplicitVariables(ctxt, target, flag);
    EXPECT_TRUE(flag);
    ZRRuntimeSetExplicitVariables(ctxt, target, false);
    ZRRuntimeSetPreserveVariables(ctxt, target, true);
    ZRRuntimeGetPreserveVariables(ctxt, target, flag);
    EXPECT_TRUE(flag);
    ZRRuntimeSetPreserveVariables(ctxt, target, false);
}

TEST(RuntimeHooks, OutputGoesToTheMessageBox)
{
    // This has to come first, because the hook writes into the message variable.
    ASSERT_TRUE(ZRExecVariablesInitialize());
    ZRExecContext ctxt;
    struct Step {
        uint32_t kind;
        const char* value;
        bool accepted;
        const char* msg;
    };
    // The steps build on each other, so their order matters: "b", then "c" after it, then "a"
    // before it make "abc", and the plain output kind replaces it all with "2". The unknown kinds
    // 0 and 5 are refused and leave that text alone.
    const Step steps[] = {
        {kZRMessageBoxInto, "b", true, "b"},
        {kZRMessageBoxAfter, "c", true, "bc"},
        {kZRMessageBoxBefore, "a", true, "abc"},
        {kZRHookOutputMessage, "2", true, "2"},
        {0, "x", false, "2"},
        {5, "x", false, "2"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.kind);
        EXPECT_EQ(ZRHookOutput(ctxt, step.kind, String(step.value).Get()), step.accepted);
        ZRAutoRef<ZRValueRef> msg;
        ASSERT_TRUE(ZRmessagevariable->CopyValueRef(msg.Out()));
        ZRAutoRef<ZRStringRef> text;
        // The variable may hold any kind of value, so it is converted before its text is compared.
        ASSERT_TRUE(ctxt.ConvertToString(msg.Get(), text.Out()));
        EXPECT_EQ(Text(text.Get()), step.msg);
    }
    ZRExecVariablesFinalize();
    // A refused kind is reported by the return value alone and leaves no error pending.
    EXPECT_FALSE(ZRErrorIsPending());
}

}  // namespace
