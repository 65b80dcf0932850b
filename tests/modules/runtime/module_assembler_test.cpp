// The module assembler: what it writes reads back as the module it describes, instructions are
// encoded as the container format says, and builtin natives are numbered once in order of first use.
#include <gtest/gtest.h>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "modules/runtime/module_fixture.h"
#include "modules/script_assembler.h"
#include "script_private.h"

namespace {

// Assembles small modules from text and checks the results in two ways. Two tests go through
// ScopedModule, which assembles the text and reads the container back, so the loaded record, its
// bytecode and a runtime error message can be compared with what the text says. The last test
// drives ZRScriptAssembler directly, because it asks the assembler itself for the natives and
// hooks gathered over several Assemble calls.
TEST(ModuleAssembler, ReadsBackWhatItWrote)
{
    ScopedModule module(R"(
module test.assembler.round kind 2
use __builtin__
import type any from __builtin__
constant answer = 42 public
constant text = "a \"quoted\" line" public
variable v as optional any public
handler Wide(in a as any) returns any public
  reset r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13
  reset r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14
  return a
end handler
)");
    ASSERT_NE(module.Get(), nullptr);
    const ZRScriptModuleRecord& record = module.Get()->record;
    EXPECT_EQ(record.moduleKind, 2u);
    EXPECT_TRUE(ZRScriptIsModuleALibrary(module.Get()));
    // The single use line gives the single dependency.
    ASSERT_EQ(record.dependencyCount, 1u);
    EXPECT_EQ(Utf8(ZRNameGetString(record.dependencies[0].name)), "__builtin__");
    ASSERT_EQ(record.valueCount, 2u);
    EXPECT_EQ(ZRNumberFetchAsInteger(reinterpret_cast<ZRNumberRef>(record.values[0])), 42);
    EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(record.values[1])), "a \"quoted\" line");
    // Definitions follow the order of the text, and the import counts as one: the type any, two
    // constants, the variable and the handler make five. The handler is therefore definition 4,
    // which the bytecode checks below rely on.
    ASSERT_EQ(record.definitionCount, 5u);
    const uint32_t kinds[] = {kZRScriptDefinitionKindExternal, kZRScriptDefinitionKindConstant,
                              kZRScriptDefinitionKindConstant, kZRScriptDefinitionKindVariable,
                              kZRScriptDefinitionKindHandler};
    for (uint32_t i = 0; i < record.definitionCount; ++i)
        EXPECT_EQ(record.definitions[i]->kind, kinds[i]) << i;
    // Four of the five definitions are marked public; the imported type is not among the exports.
    EXPECT_EQ(record.exportedDefinitionCount, 4u);
    ASSERT_EQ(record.importedDefinitionCount, 1u);
    EXPECT_EQ(record.importedDefinitions[0].kind, uint32_t(kZRScriptDefinitionKindType));

    // Fourteen operands fit the first byte; fifteen take a second byte holding the count less 15.
    auto* handler = ZRScriptAs<ZRScriptHandlerDefinition>(record.definitions[4]);
    // Start addresses are offsets into the bytecode shared by the whole module, so code[0] is the
    // handler's first byte.
    const uint8_t* code = record.bytecode + handler->startAddress;
    EXPECT_EQ(code[0], (14 << 4) | kZRScriptBytecodeOpReset);
    // The first reset takes one byte plus fourteen one-byte registers, bytes 0 to 14, so the
    // second begins at 15. Its high nibble is 15, which announces the count byte at 16 with 15 -
    // 15 = 0.
    EXPECT_EQ(code[15], 0xF0 | kZRScriptBytecodeOpReset);
    EXPECT_EQ(code[16], 0);
    // Fifteen registers fill bytes 17 to 31, which puts the return at 32 with its one operand at
    // 33. That makes 34 bytes, so finishAddress lies just past the last one.
    EXPECT_EQ(code[32], (1 << 4) | kZRScriptBytecodeOpReturn);
    EXPECT_EQ(handler->finishAddress - handler->startAddress, 34u);
}

TEST(ModuleAssembler, NamelessModulesNameNothing)
{
    ScopedModule module(R"(
module test.assembler.nameless
nonames
use __builtin__
import type any from __builtin__
handler h() returns any public
  return t0
end handler
)");
    ASSERT_NE(module.Get(), nullptr);
    EXPECT_EQ(module.Get()->record.definitionNameCount, 0u);
    ScopedModule& m = module;
    ZRScriptInstanceRef instance = m.Instance();
    ASSERT_NE(instance, nullptr);
    ZRAutoRef<ZRValueRef> result;
    // The handler is still found by its name; the call fails inside it, because t0 is returned
    // without ever being assigned.
    EXPECT_FALSE(CallHandler(instance, "h", {}, result.Out()));
    // The two spaces after "variable" surround an empty name: without definition names the message
    // has nothing to put there.
    EXPECT_EQ(TakeErrorMessage(),
              "Variables must be assigned before being used - variable  in test.assembler.nameless.");
}

TEST(ModuleAssembler, NumbersBuiltinNativesOnce)
{
    ZRScriptAssembler assembler(true);
    std::vector<uint8_t> containers;
    std::string error;
    ASSERT_TRUE(assembler.Assemble(R"(
module test.first
initializer FirstStart
type Real = native ZRForeignDoubleTypeInfo double public
type undefined = native ZRScriptBuiltinUndefinedTypeInfo void* public
foreign handler Half(in value as Real, out result as Real) returns nothing native HalfOf public
)", &containers, &error)) << error;
    // The same assembler takes the second module, so both type symbols are already numbered and
    // TwiceOf is the one new entry, which makes four in all.
    ASSERT_TRUE(assembler.Assemble(R"(
module test.second
finalizer SecondEnd
use test.first
import type Real from test.first
type undefined = native ZRScriptBuiltinUndefinedTypeInfo void*
type Same = native ZRForeignDoubleTypeInfo double
foreign handler Twice(inout value as Real) returns Real native TwiceOf double
)", &containers, &error)) << error;
    const std::vector<ZRScriptAssemblerNative>& natives = assembler.Natives();
    ASSERT_EQ(natives.size(), 4u);
    EXPECT_EQ(natives[0].symbol, "ZRForeignDoubleTypeInfo");
    EXPECT_TRUE(natives[0].typeGetter);
    EXPECT_EQ(natives[2].symbol, "HalfOf");
    EXPECT_EQ(natives[2].parameters, (std::vector<std::string>{"double", "double"}));
    // The in parameter is passed by value and the out parameter by address.
    EXPECT_EQ(natives[2].byAddress, (std::vector<bool>{false, true}));
    // Half returns nothing, so there is no result to write; Twice below returns Real and does
    // write one.
    EXPECT_FALSE(natives[2].writesResult);
    // The imported type keeps its C type in the second module.
    EXPECT_EQ(natives[3].symbol, "TwiceOf");
    EXPECT_EQ(natives[3].parameters, (std::vector<std::string>{"double"}));
    EXPECT_TRUE(natives[3].writesResult);
    ASSERT_EQ(assembler.Hooks().size(), 2u);
    EXPECT_EQ(assembler.Hooks()[0].initializer, "FirstStart");
    EXPECT_EQ(assembler.Hooks()[1].finalizer, "SecondEnd");

    ZRScriptAssembler plain(false);
    EXPECT_FALSE(plain.Assemble("module test.plain\ntype R = native X double\n", &containers, &error));
    EXPECT_EQ(error, "line 2: native bindings belong to builtin modules");
}

}  // namespace
