// Reading module containers and the list of loaded modules.
#include <gtest/gtest.h>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "modules/runtime/module_fixture.h"
#include "modules/script_module.h"

namespace {

// Feeds containers, sound and damaged, to the module reader and watches the process-wide list of
// loaded modules. AssembleModule makes the bytes, DataOf wraps them, and the reader either hands
// back module references or leaves a pending error that TakeErrorMessage collects and clears. A
// module's name can be loaded once at a time, so a test must release what it read before another
// can read the same name.
constexpr const char* kPlain = R"(
module test.container.plain
constant answer = 42 public
constant greeting = "hello" public
)";

// Reads every container in the bytes and passes the module references on to the caller, who gives
// them back with ReleaseAll. The array itself is freed here after its pointers are copied out.
// Starting from null and 0 makes the result an empty list when a failed read sets neither.
bool ReadAll(const std::vector<uint8_t>& bytes, std::vector<ZRScriptModuleRef>* out)
{
    ZRAutoRef<ZRDataRef> data(DataOf(bytes));
    ZRScriptModuleRef* modules = nullptr;
    uint32_t count = 0;
    bool read = ZRScriptCreateModulesFromData(data.Get(), &modules, &count);
    out->assign(modules, modules + count);
    ZRMemoryDeallocate(modules);
    return read;
}

void ReleaseAll(const std::vector<ZRScriptModuleRef>& modules)
{
    for (ZRScriptModuleRef module : modules)
        ZRScriptReleaseModule(module);
}

// A module whose types each name the one before, depth of them in all.
std::string TypeChain(const char* name, int depth)
{
    // For a depth of 3 the text declares T1 = optional any, T2 = T1 and T3 = T2, so the last type
    // reaches any through every other one.
    std::string text = std::string("module ") + name + "\nuse __builtin__\nimport type any from __builtin__\n";
    text += "type T1 = optional any\n";
    for (int i = 2; i <= depth; ++i)
        text += "type T" + std::to_string(i) + " = T" + std::to_string(i - 1) + "\n";
    return text;
}

TEST(ModuleContainer, RefusesBadHeadersAndTruncatedRecords)
{
    std::vector<uint8_t> good = AssembleModule(kPlain);
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Each variant is a copy of the good container with a single defect, so the expected message
    // can be tied to that defect. The truncated one lacks its last three bytes.
    std::vector<uint8_t> letters = good, version = good, truncated(good.begin(), good.end() - 3);
    letters[1] = 'X';
    version[3] = 1;
    // Overwriting a byte keeps the length intact, so this container is refused for its content and
    // not for running short.
    std::vector<uint8_t> unknownVariant = AssembleModule("module test.container.variant\nconstant c = 1\n");
    // The definitions' variant kind of the single constant sits right before its value index.
    unknownVariant[unknownVariant.size() - 8] = 0;
    const Case cases[] = {
        {"letters", letters, "not a module"},
        {"version 2,1", version, "module format not supported"},
        {"truncated", truncated, "error reading module"},
        {"empty", {}, "not a module"},
        {"unknown definition kind", unknownVariant, "error reading module"},
        // Linking and releasing such types would recurse once per level.
        {"types nested without end", AssembleModule(TypeChain("test.container.plain", 200)), "error reading module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZRAutoRef<ZRDataRef> data(DataOf(c.bytes));
        ZRScriptModuleRef module = nullptr;
        EXPECT_FALSE(ZRScriptCreateModuleFromData(data.Get(), &module));
        // Taking the message also resets the pending error, so each case starts without one.
        EXPECT_EQ(TakeErrorMessage(), c.message);
        ZRScriptModuleRef found;
        // A refused container must not leave a half-read module in the loaded list. The nested
        // types use this same name so that the lookup covers them too.
        EXPECT_FALSE(ZRScriptLookupModule(ZRNAME("test.container.plain"), &found));
    }
}

TEST(ModuleContainer, TypesNestAsDeepAsModulesNeed)
{
    // A chain of 100 types still reads and links, while the refusal test above uses 200; the limit
    // has to stay between the two.
    ScopedModule module(TypeChain("test.container.nested", 100));
    EXPECT_TRUE(ZRScriptEnsureModuleIsUsable(module.Get())) << TakeErrorMessage();
}

TEST(ModuleContainer, ReadsContainersBackToBack)
{
    std::vector<uint8_t> bytes = AssembleModule(kPlain);
    std::vector<uint8_t> second = AssembleModule("module test.container.second kind 1\n");
    // Nothing separates the containers: the second starts at the byte after the first one ends.
    bytes.insert(bytes.end(), second.begin(), second.end());
    std::vector<ZRScriptModuleRef> modules;
    ASSERT_TRUE(ReadAll(bytes, &modules)) << TakeErrorMessage();
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_TRUE(ZRNameIsEqualToCaseless(ZRScriptGetNameOfModule(modules[0]), ZRNAME("test.container.plain")));
    EXPECT_TRUE(ZRNameIsEqualToCaseless(ZRScriptGetNameOfModule(modules[1]), ZRNAME("test.container.second")));
    // Kind 1 behaves as a plain module.
    EXPECT_FALSE(ZRScriptIsModuleALibrary(modules[1]));
    EXPECT_FALSE(ZRScriptIsModuleAWidget(modules[1]));
    EXPECT_TRUE(ZRScriptEnsureModuleIsUsable(modules[1])) << TakeErrorMessage();
    ReleaseAll(modules);

    std::vector<ZRScriptModuleRef> none;
    // Empty input counts as an error, not as a successful read of zero modules.
    EXPECT_FALSE(ReadAll({}, &none));
    EXPECT_EQ(TakeErrorMessage(), "not a module");
    EXPECT_TRUE(none.empty());
}

TEST(ModuleContainer, LoadedListFollowsReferences)
{
    std::vector<uint8_t> bytes = AssembleModule(kPlain);
    ZRAutoRef<ZRDataRef> data(DataOf(bytes));
    ZRScriptModuleRef module;
    ASSERT_TRUE(ZRScriptCreateModuleFromData(data.Get(), &module)) << TakeErrorMessage();
    ZRScriptModuleRef found = nullptr;
    // Lookup ignores case and gives back the very module that was read, not a copy.
    EXPECT_TRUE(ZRScriptLookupModule(ZRNAME("TEST.Container.PLAIN"), &found));
    EXPECT_EQ(found, module);

    ZRScriptModuleRef again = nullptr;
    // The first module is still loaded, so the same bytes are refused because of their name.
    EXPECT_FALSE(ZRScriptCreateModuleFromData(data.Get(), &again));
    EXPECT_EQ(TakeErrorMessage(), "module already loaded");

    // The count of 2 is made of the reference from reading and the one added here; the successful
    // lookup above added none. Two releases therefore bring it to zero.
    EXPECT_EQ(ZRScriptGetRetainCountOfModule(ZRScriptRetainModule(module)), 2u);
    ZRScriptReleaseModule(module);
    ZRScriptReleaseModule(module);
    // The last release takes the module off the list.
    EXPECT_FALSE(ZRScriptLookupModule(ZRNAME("test.container.plain"), &found));
    EXPECT_EQ(ZRScriptGetRetainCountOfModule(nullptr), 0u);

    // Released, the same container reads again.
    ASSERT_TRUE(ZRScriptCreateModuleFromData(data.Get(), &module)) << TakeErrorMessage();
    ZRScriptReleaseModule(module);
}

TEST(ModuleContainer, BuiltinModulesAreLoadedAndUsable)
{
    for (const char* name : {"__builtin__", "com.quorvane.foreign", "COM.QUORVANE.FOREIGN"}) {
        SCOPED_TRACE(name);
        ZRScriptModuleRef module = nullptr;
        // Lookup adds no reference, so there is nothing to release after each round.
        ASSERT_TRUE(ZRScriptLookupModule(ZRNAME(name), &module));
        // The modules are usable already, without this test linking them first.
        EXPECT_TRUE(ZRScriptIsModuleUsable(module));
    }
    // This module shares nothing but its name with the loaded one, and that is enough for the
    // refusal.
    std::vector<uint8_t> copy = AssembleModule("module __builtin__\n");
    ZRAutoRef<ZRDataRef> data(DataOf(copy));
    ZRScriptModuleRef module;
    EXPECT_FALSE(ZRScriptCreateModuleFromData(data.Get(), &module));
    EXPECT_EQ(TakeErrorMessage(), "module already loaded");
    // Every runtime error type exists.
    EXPECT_NE(kZRScriptPropertyNotFoundErrorTypeInfo, nullptr);
    EXPECT_NE(kZRScriptVariableUsedBeforeAssignedErrorTypeInfo, nullptr);
}

}  // namespace
