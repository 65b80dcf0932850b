// The extension registry seen from C++: what the load and unload statements leave in "the result"
// while something else still holds an extension's module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "modules/script_assembler.h"
#include "modules/script_instance.h"
#include "modules/script_module.h"
#include "support/script_harness.h"
#include "widgets/extension.h"

namespace {

class RuntimeEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(ZRScriptInitialize()); }
    void TearDown() override { ZRScriptFinalize(); }
};

const testing::Environment* const kRuntime = testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

ZRAutoRef<ZRDataRef> Container(const std::string& text)
{
    ZRScriptAssembler assembler(false);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(assembler.Assemble(text, &bytes, &error)) << error;
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
    return data;
}

ZRAutoRef<ZRStringRef> Text(const char* text)
{
    ZRAutoRef<ZRStringRef> made;
    EXPECT_TRUE(ZRStringCreateWithCString(text, made.Out()));
    return made;
}

class Extensions : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ZRExtensionsInitialize()); }
    void TearDown() override
    {
        ZRExtensionsFinalize();
        EXPECT_FALSE(ZRErrorIsPending());
    }

    std::vector<std::string> Loaded()
    {
        ZRAutoRef<ZRProperListRef> list;
        EXPECT_TRUE(ZRExtensionGetLoadedExtensions(m_ctxt, list.Out()));
        std::vector<std::string> names;
        for (uint32_t i = 0; list && i < ZRProperListGetLength(list.Get()); ++i)
            names.push_back(ScriptHarness::Text(ZRProperListFetchElementAtIndex(list.Get(), i)));
        return names;
    }

    ScriptHarness m_harness;
    ZRExecContext m_ctxt{nullptr, nullptr, nullptr};
};

// A module is in use while anything but its extension holds it: a widget's instance of a widget
// module, or a reference kept to a library module. Once that goes, the same unload succeeds.
TEST_F(Extensions, UnloadWaitsUntilNothingElseHoldsTheModule)
{
    struct Case {
        const char* kind;
        const char* name;
    };
    for (const Case& c : {Case{"2", "test.library"}, Case{"3", "test.widget"}}) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRDataRef> data =
            Container(std::string("module ") + c.name + " kind " + c.kind + "\nuse __builtin__\n");
        ZRExtensionLoadFromData(m_ctxt, data.Get(), nullptr);
        EXPECT_EQ(m_harness.Result(), "");
        EXPECT_EQ(Loaded(), std::vector<std::string>{c.name});

        ZRScriptModuleRef module = nullptr;
        ASSERT_TRUE(ZRScriptLookupModule(ZRNAME(c.name), &module));
        ZRScriptInstanceRef instance = nullptr;
        ZRScriptModuleRef held = nullptr;
        if (ZRScriptIsModuleAWidget(module))
            ASSERT_TRUE(ZRScriptCreateInstanceOfModule(module, &instance));
        else
            held = ZRScriptRetainModule(module);
        ZRExtensionUnload(m_ctxt, Text(c.name).Get());
        EXPECT_EQ(m_harness.Result(), "module in use");
        EXPECT_EQ(Loaded(), std::vector<std::string>{c.name});

        ZRScriptReleaseInstance(instance);
        ZRScriptReleaseModule(held);
        ZRExecContextClearResult(&m_ctxt);
        ZRExtensionUnload(m_ctxt, Text(c.name).Get());
        EXPECT_EQ(m_harness.Result(), "");
        EXPECT_TRUE(Loaded().empty());
        EXPECT_FALSE(ZRScriptLookupModule(ZRNAME(c.name), &module));
    }
}

// A module that does not link leaves the linker's message in "the result", is not registered,
// and can be read again.
TEST_F(Extensions, ModulesThatDoNotLinkAreNotRegistered)
{
    ZRAutoRef<ZRDataRef> data = Container("module test.broken kind 2\nuse test.nowhere\n");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ZRExecContextClearResult(&m_ctxt);
        ZRExtensionLoadFromData(m_ctxt, data.Get(), nullptr);
        EXPECT_NE(m_harness.Result(), "");
        EXPECT_NE(m_harness.Result(), "module already loaded");
        EXPECT_TRUE(Loaded().empty());
    }
}

}  // namespace
