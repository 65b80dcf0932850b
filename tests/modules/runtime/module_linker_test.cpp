// Linking modules: dependencies, imports, foreign types and the checks of handlers' bytecode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/c_types.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "modules/runtime/module_fixture.h"
#include "modules/script_module.h"

namespace {

std::string LinkError(ScopedModule& module)
{
    EXPECT_FALSE(ZRScriptEnsureModuleIsUsable(module.Get()));
    EXPECT_FALSE(ZRScriptIsModuleUsable(module.Get()));
    return TakeErrorMessage();
}

TEST(ModuleLinker, DependenciesAndImports)
{
    ScopedModule library(R"(
module test.link.library
use __builtin__
import type number from __builtin__
import type undefined from __builtin__
variable counter as number public
foreign handler Throw(in reason as number) returns nothing binds "c:ZRScriptBuiltinThrow" public
)");
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"module test.link.a\nuse TEST.LINK.LIBRARY\nimport variable counter from test.link.library\n", ""},
        {"module test.link.a\nuse test.link.library\nimport handler throw from test.link.library\n", ""},
        {"module test.link.a\nuse test.link.library\nimport variable Throw from test.link.library\n",
         "test.link.a not usable - test.link.library.Throw expected to be variable, but is handler"},
        {"module test.link.a\nuse test.link.library\nimport handler missing from test.link.library\n",
         "test.link.a not usable - test.link.library.missing not found"},
        {"module test.link.a\nuse test.link.nowhere\n",
         "test.link.a not usable - dependent module not found test.link.nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedModule module(c.text);
        if (*c.message == '\0')
            EXPECT_TRUE(ZRScriptEnsureModuleIsUsable(module.Get())) << TakeErrorMessage();
        else
            EXPECT_EQ(LinkError(module), c.message);
    }
}

TEST(ModuleLinker, WidgetDependencyAndCycle)
{
    ScopedModule widget("module test.link.widget kind 3\n");
    ScopedModule user("module test.link.user\nuse test.link.widget\n");
    EXPECT_EQ(LinkError(user), "test.link.user not usable - depends on widget module test.link.widget");

    ScopedModule first("module test.link.first\nuse test.link.second\n");
    ScopedModule second("module test.link.second\nuse test.link.first\n");
    EXPECT_EQ(LinkError(first), "cyclic module dependency");
    // The failed link leaves both modules ready for another attempt, which fails the same way.
    EXPECT_EQ(LinkError(second), "cyclic module dependency");

    ScopedModule itself("module test.link.itself\nuse TEST.LINK.ITSELF\n");
    EXPECT_EQ(LinkError(itself), "cyclic module dependency");
}

// Modules test.link.<stem>.1 to count, each using the one before. With levels, each exports a type
// Top<n> that wraps the one before's (any for the first) levels deep.
std::vector<std::unique_ptr<ScopedModule>> Chain(const std::string& stem, int count, int levels)
{
    std::vector<std::unique_ptr<ScopedModule>> modules;
    for (int n = 1; n <= count; ++n) {
        std::string name = "test.link." + stem + "." + std::to_string(n);
        std::string previous = "test.link." + stem + "." + std::to_string(n - 1);
        std::string text = "module " + name + "\nuse __builtin__\nimport type any from __builtin__\n";
        if (n > 1)
            text += "use " + previous + "\n";
        if (levels > 0) {
            if (n > 1)
                text += "import type Top" + std::to_string(n - 1) + " from " + previous + "\n";
            text += "type T1 = optional " + (n > 1 ? "Top" + std::to_string(n - 1) : std::string("any")) + "\n";
            for (int i = 2; i <= levels; ++i)
                text += "type T" + std::to_string(i) + " = T" + std::to_string(i - 1) + "\n";
            text += "type Top" + std::to_string(n) + " = T" + std::to_string(levels) + " public\n";
        }
        modules.push_back(std::make_unique<ScopedModule>(text));
    }
    return modules;
}

// Each container keeps its own types shallow, but types built on other modules' types, and modules
// using other modules, would each add up without end across a long enough chain: linking (and later
// releasing) it recursed once per level and per module.
TEST(ModuleLinker, ChainsOfModulesStopAtALimit)
{
    auto typed = Chain("typed", 3, 100);
    ASSERT_TRUE(ZRScriptEnsureModuleIsUsable(typed[1]->Get())) << TakeErrorMessage();
    EXPECT_EQ(LinkError(*typed[2]), "test.link.typed.3 not usable - types nest too deeply");

    // Linked all at once, the recursion stops where the links nest too deep.
    auto deep = Chain("deep", 300, 0);
    EXPECT_EQ(LinkError(*deep.back()), "test.link.deep.44 not usable - dependencies nest too deeply");

    // Linked one at a time, each link is shallow but the chain still grows (__builtin__ is its first
    // link).
    auto grown = Chain("grown", 256, 0);
    for (int n = 0; n < 255; ++n)
        ASSERT_TRUE(ZRScriptEnsureModuleIsUsable(grown[n]->Get())) << n << ": " << TakeErrorMessage();
    EXPECT_EQ(LinkError(*grown.back()), "test.link.grown.256 not usable - dependencies nest too deeply");
}

// A module names each type it exports once. Two exports whose names match caselessly would bind one
// name twice, the second time to a record of the first: a type that contains itself.
TEST(ModuleLinker, TypeNamesAreBoundOnce)
{
    const char* kHead = "module test.link.names\nuse __builtin__\nimport type any from __builtin__\n";
    struct Case {
        const char* label;
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {"one name", "type Point = record(x as any) public\nvariable a as Point\nvariable b as Point\n", ""},
        {"two names",
         "type Point = record(x as any) public\ntype Pair = record(p as Point) public\nvariable v as Pair\n", ""},
        {"one name twice", "type q = record(g as any) public\ntype Q = record(f as q) public\nvariable v as Q\n",
         "test.link.names not usable - type Q defined twice"},
        // The first attempt binds the name, then fails; the second binds it afresh and fails the same way.
        {"bound, then a bad handler",
         "type Point = record(x as any) public\nvariable a as Point\n"
         "handler h() returns any\nraw 13\nreturn\nend handler\n",
         "test.link.names is not valid - malformed bytecode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedModule module(std::string(kHead) + c.body);
        if (*c.message == '\0') {
            EXPECT_TRUE(ZRScriptEnsureModuleIsUsable(module.Get())) << TakeErrorMessage();
            continue;
        }
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_EQ(LinkError(module), c.message);
    }
}

TEST(ModuleLinker, ForeignTypes)
{
    ScopedModule byName("module test.link.foreign\ntype d = foreign \"ZRForeignDoubleTypeInfo\" public\n");
    EXPECT_TRUE(ZRScriptEnsureModuleIsUsable(byName.Get())) << TakeErrorMessage();

    // Decimal bindings are shim indices only in modules that carry the shim table.
    ScopedModule number("module test.link.twelve\ntype d = foreign \"12\" public\n");
    EXPECT_EQ(LinkError(number), "test.link.twelve not usable - unable to resolve foreign type '12'");

    ScopedModule constructor("module test.link.aggregate\ntype p = aggregate \"ff\" public\n");
    EXPECT_TRUE(ZRScriptEnsureModuleIsUsable(constructor.Get())) << TakeErrorMessage();
    ScopedModule noConstructor("module test.link.noctor\ntype p = foreign \"NoSuchConstructor:ff\"\n");
    EXPECT_EQ(LinkError(noConstructor),
              "test.link.noctor not usable - unable to resolve foreign type constructor 'NoSuchConstructor'");
}

TEST(ModuleLinker, RefusesMalformedBytecode)
{
    const char* kHead = "module test.link.code\nuse __builtin__\nimport type any from __builtin__\n"
                        "constant c = 1\nvariable v as any\nhandler h() returns any\n";
    struct Case {
        const char* label;
        const char* body;
        bool valid;
    };
    const Case cases[] = {
        {"return", "return\n", true},
        {"ends with a jump", "start:\njump start\n", false},
        {"opcode 13", "raw 13\nreturn\n", false},
        {"jump outside", "raw 0 40\nreturn\n", false},
        {"jump of 0 and 1 stay", "raw 0 1\nreturn\n", true},
        {"jump onto the next instruction", "raw 0 4\nraw 4 0 0\nreturn\n", true},
        // Its operands would run as an instruction nobody checked.
        {"jump into an instruction's operands", "raw 0 6\nraw 4 0 0\nreturn\n", false},
        {"conditional jump into an instruction's operands", "raw 2 0 8\nraw 4 0 0\nreturn\n", false},
        {"fetch past the definitions", "raw 8 0 4\nreturn\n", false},
        {"fetch the variable", "fetch t0, v\nreturn t0\n", true},
        {"store into a constant", "raw 9 0 0\nreturn\n", false},
        {"constant index past the values", "raw 3 0 9\nreturn\n", false},
        {"all-ones register", "raw 4 4294967295 0\nreturn\n", false},
        // Frames would take gigabytes at every call.
        {"register far past what the code names", "raw 4 268435455 0\nreturn\n", false},
        {"the last register a handler may have", "reset r65535\nreturn\n", true},
        {"one register more", "reset r65536\nreturn\n", false},
        {"assign array with a pair", "raw 11 0 1 2\nreturn\n", true},
        {"assign array with half a pair", "raw 11 0 1\nreturn\n", false},
        {"two return operands", "raw 5 0 1\n", false},
    };
    // More operands than the 256 slots, though the count byte could say up to 270.
    std::string tooMany = "raw 12";
    for (int i = 0; i < 257; ++i)
        tooMany += " 0";
    tooMany += "\nreturn\n";
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({"257 operands", tooMany.c_str(), false});
    for (const Case& c : all) {
        SCOPED_TRACE(c.label);
        ScopedModule module(std::string(kHead) + c.body + "end handler\n");
        if (c.valid)
            EXPECT_TRUE(ZRScriptEnsureModuleIsUsable(module.Get())) << TakeErrorMessage();
        else
            EXPECT_EQ(LinkError(module), "test.link.code is not valid - malformed bytecode");
    }
}

}  // namespace
