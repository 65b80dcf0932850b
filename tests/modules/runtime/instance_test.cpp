// Instances of modules: shared and widget instances, properties, calls by name and handler values.
#include <gtest/gtest.h>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/handler.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "modules/runtime/module_fixture.h"
#include "modules/script_instance.h"
#include "modules/script_module.h"
#include "support/allocation_faults.h"

namespace {

// Script instances are driven here the way a host would do it: created from modules, read and
// written through properties, called by handler name, and reached through handler values. Three
// tests share this module; the others assemble smaller ones suited to their question. Reference
// counts run through the whole: a handler value holds its instance and an instance holds its
// module, so the tests check both that a value keeps these alive and that an instance stored in
// its own variables can still be let go. A module has to be made usable before an instance can be
// created from it.
constexpr const char* kModule = R"(
module test.instance.props
use __builtin__
import type any from __builtin__
import type undefined from __builtin__
import type string from __builtin__
import type number from __builtin__
import handler Throw from __builtin__
variable name as string
variable unset as any
variable count as number
property Name get name set name public
property Unset get unset set unset public
property Fixed get GetFixed public
property Doubled get count set SetDoubled public
handler GetFixed() returns any
  assignconst t0, "fixed"
  return t0
end handler
handler SetDoubled(in value as number) returns nothing
  store value, count
  return
end handler
handler Hello(in who as string) returns any public
  return who
end handler
handler Handle() returns any public
  fetch t0, Hello
  return t0
end handler
handler CallValue(in handler as any) returns any public
  assignconst t0, "indirect"
  invokeindirect handler, t1, t0
  return t1
end handler
handler ThrowValue() returns any public
  fetch t0, Throw
  return t0
end handler
)";

TEST(Instance, SharedAndWidgetInstances)
{
    ScopedModule plain("module test.instance.plain\n");
    // Required before creating an instance; the last part of this test shows what happens when the
    // step is left out.
    ASSERT_TRUE(ZRScriptEnsureModuleIsUsable(plain.Get())) << TakeErrorMessage();
    ZRScriptInstanceRef first, second;
    ASSERT_TRUE(ZRScriptCreateInstanceOfModule(plain.Get(), &first));
    ASSERT_TRUE(ZRScriptCreateInstanceOfModule(plain.Get(), &second));
    // A module without a kind hands out one shared instance. Each creation still adds a reference,
    // so the count is 2 and two releases are due.
    EXPECT_EQ(first, second);
    EXPECT_EQ(ZRScriptGetRetainCountOfInstance(first), 2u);
    ZRScriptReleaseInstance(first);
    ZRScriptReleaseInstance(second);

    ScopedModule widget("module test.instance.widget kind 3\n");
    ASSERT_TRUE(ZRScriptEnsureModuleIsUsable(widget.Get())) << TakeErrorMessage();
    ASSERT_TRUE(ZRScriptCreateInstanceOfModule(widget.Get(), &first));
    ASSERT_TRUE(ZRScriptCreateInstanceOfModule(widget.Get(), &second));
    // For a module of kind 3 each creation gives an instance of its own, so state set on one must
    // not show on the other.
    EXPECT_NE(first, second);
    // Any distinct address will do as the host pointer, since it is stored and compared but not
    // followed here.
    ZRScriptSetInstanceHostPtr(first, &first);
    EXPECT_EQ(ZRScriptGetInstanceHostPtr(first), &first);
    EXPECT_EQ(ZRScriptGetInstanceHostPtr(second), nullptr);
    ZRScriptReleaseInstance(first);
    ZRScriptReleaseInstance(second);

    ScopedModule unlinked("module test.instance.unlinked\n");
    ZRScriptInstanceRef none = nullptr;
    // The module was never made usable. Creation then fails without raising an error, so a host
    // learns of it from the return value alone.
    EXPECT_FALSE(ZRScriptCreateInstanceOfModule(unlinked.Get(), &none));
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(Instance, Properties)
{
    ScopedModule module(kModule);
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);

    ZRAutoRef<ZRValueRef> value;
    // A string variable starts at its type's default, the empty string.
    ASSERT_TRUE(ZRScriptGetPropertyOfInstance(instance, ZRNAME("NAME"), value.Out())) << TakeErrorMessage();
    EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(value.Get())), "");
    ASSERT_TRUE(ZRScriptSetPropertyOfInstance(instance, ZRNAME("name"), ZRSTR("set")));
    ASSERT_TRUE(ZRScriptGetPropertyOfInstance(instance, ZRNAME("name"), value.Out()));
    EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(value.Get())), "set");
    // This property has no variable behind it; reading it runs the handler GetFixed.
    ASSERT_TRUE(ZRScriptGetPropertyOfInstance(instance, ZRNAME("fixed"), value.Out())) << TakeErrorMessage();
    EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(value.Get())), "fixed");

    ZRAutoRef<ZRNumberRef> seven;
    ASSERT_TRUE(ZRNumberCreateWithInteger(7, seven.Out()));
    // The write goes through the handler SetDoubled and the read straight to the variable count.
    // The handler stores its argument unchanged, so 7 comes back as 7.
    ASSERT_TRUE(ZRScriptSetPropertyOfInstance(instance, ZRNAME("doubled"), seven.Get())) << TakeErrorMessage();
    ASSERT_TRUE(ZRScriptGetPropertyOfInstance(instance, ZRNAME("doubled"), value.Out()));
    EXPECT_EQ(ZRNumberFetchAsInteger(reinterpret_cast<ZRNumberRef>(value.Get())), 7);

    // The value is used when setting and stays null for reads. A null message means that the error
    // type alone is compared.
    struct Case {
        const char* label;
        bool set;
        const char* property;
        ZRValueRef value;
        const char* type;
        const char* message;
    };
    // A variable typed any has no default to start from, so reading it before a write is an error,
    // unlike the string variable above. The messages differ in spelling: the unassigned one shows
    // the declared name Unset, while the read-only one repeats the name as the host wrote it,
    // fixed.
    const Case cases[] = {
        {"unassigned", false, "unset", nullptr, "quorvane.lang.PropertyUsedBeforeAssignedError",
         "Properties must be set before begin used - property test.instance.props.Unset"},
        {"missing", false, "nothing", nullptr, "quorvane.lang.PropertyNotFoundError",
         "No property nothing in module test.instance.props"},
        {"read-only", true, "fixed", kZRTrue, "quorvane.lang.CannotSetReadOnlyPropertyError",
         "Cannot set read-only property test.instance.props.fixed"},
        {"wrong type", true, "name", seven.Get(), "quorvane.lang.PropertyValueTypeError", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both calls report failure by returning false, so one check covers reading and writing.
        EXPECT_FALSE(c.set ? ZRScriptSetPropertyOfInstance(instance, ZRNAME(c.property), c.value)
                           : ZRScriptGetPropertyOfInstance(instance, ZRNAME(c.property), value.Out()));
        std::string message;
        EXPECT_EQ(TakeErrorTypeName(&message), c.type);
        if (c.message != nullptr) {
            EXPECT_EQ(message, c.message);
        }
    }
}

TEST(Instance, CallsByName)
{
    ScopedModule module(kModule);
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);
    ZRAutoRef<ZRValueRef> result;
    // Handler names ignore case as property names do; the module declares this one as Hello.
    ASSERT_TRUE(CallHandler(instance, "HELLO", {ZRSTR("you")}, result.Out())) << TakeErrorMessage();
    EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(result.Get())), "you");

    EXPECT_FALSE(CallHandler(instance, "absent", {}, result.Out()));
    EXPECT_EQ(TakeErrorMessage(), "No handler absent in module test.instance.props");
    // The same absent name as above, but this call treats a missing handler as a success with a
    // null result. It suits handlers that a module may leave out.
    ASSERT_TRUE(ZRScriptCallHandlerOfInstanceIfFound(instance, ZRNAME("absent"), nullptr, 0, result.Out()));
    EXPECT_EQ(result.Get(), kZRNull);
    // A host names handlers by literal; one whose name cannot be made is no missing handler.
    ExpectCleanAllocationFailures(
        [&] {
            // This name is used nowhere else in the file, so no earlier test here has already made
            // it. Making it is thus part of what can run out of memory.
            return ZRScriptCallHandlerOfInstanceIfFound(instance, ZRNAME("literalAbsentHandlerName"), nullptr, 0,
                                                        result.Out());
        },
        [] {});
    // Only handlers are called by name.
    EXPECT_FALSE(CallHandler(instance, "Name", {}, result.Out()));
    EXPECT_EQ(TakeErrorMessage(), "No handler Name in module test.instance.props");
}

TEST(Instance, HandlerValues)
{
    // Declared outside the inner block so that the handler value outlives the ScopedModule and can
    // be invoked once that is gone.
    ZRAutoRef<ZRValueRef> handler;
    {
        ScopedModule module(kModule);
        ZRScriptInstanceRef instance = module.Instance();
        ASSERT_NE(instance, nullptr);
        // The handler Handle does not call Hello but fetches it and returns it as a value.
        ASSERT_TRUE(CallHandler(instance, "Handle", {}, handler.Out())) << TakeErrorMessage();
        ASSERT_EQ(ZRValueGetTypeCode(handler.Get()), kZRValueTypeCodeHandler);
        EXPECT_TRUE(ZRScriptHandlerIsInternal(reinterpret_cast<ZRHandlerRef>(handler.Get())));
        ZRAutoRef<ZRStringRef> description;
        ASSERT_TRUE(ZRValueCopyDescription(handler.Get(), description.Out()));
        // The description is made of the module name and the handler name, followed by empty
        // brackets even though Hello takes a parameter.
        EXPECT_EQ(Utf8(description.Get()), "test.instance.props.Hello()");

        // The same definition gives the cached value again.
        ZRAutoRef<ZRValueRef> again;
        ASSERT_TRUE(CallHandler(instance, "Handle", {}, again.Out()));
        EXPECT_EQ(again.Get(), handler.Get());

        ZRAutoRef<ZRValueRef> result;
        // CallValue passes the string "indirect" to whatever handler it is given. Hello returns
        // its argument, so the same string comes back through both calls.
        ASSERT_TRUE(CallHandler(instance, "CallValue", {handler.Get()}, result.Out())) << TakeErrorMessage();
        EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(result.Get())), "indirect");
        // The parameter is typed any, so a boolean gets into the handler and is refused at the
        // indirect call.
        EXPECT_FALSE(CallHandler(instance, "CallValue", {kZRTrue}, result.Out()));
        EXPECT_EQ(TakeErrorMessage(), "Value is not a handler");

        // Throw is imported from the builtin module. It can be fetched as a value like a script
        // handler, but the host cannot invoke it directly, and the attempt must end in an error
        // and not in a call.
        ZRAutoRef<ZRValueRef> foreign;
        ASSERT_TRUE(CallHandler(instance, "ThrowValue", {}, foreign.Out())) << TakeErrorMessage();
        // The test owns this reference while the array is lent to the call, and gives it back
        // below whether or not the call worked.
        ZRValueRef argument = ZRValueRetain(ZRSTR("x"));
        EXPECT_FALSE(ZRHandlerInvoke(reinterpret_cast<ZRHandlerRef>(foreign.Get()), &argument, 1, result.Out()));
        EXPECT_EQ(TakeErrorMessage(), "out-of-frame indirect foreign handler calls not yet supported");
        ZRValueRelease(argument);
    }
    // The value keeps its instance, and so its module, alive after every other holder let go.
    ZRValueRef argument = ZRValueRetain(ZRSTR("later"));
    ZRAutoRef<ZRValueRef> result;
    // The module fixture has been destroyed by now, so Hello can run just because the value still
    // holds what it needs.
    ASSERT_TRUE(ZRHandlerInvoke(reinterpret_cast<ZRHandlerRef>(handler.Get()), &argument, 1, result.Out()))
        << TakeErrorMessage();
    EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(result.Get())), "later");
    ZRValueRelease(argument);
}

// A widget's instance whose variable holds a handler value of its own holds itself; its owner
// resets the variables when done with it, and then the instance and its module go.
TEST(Instance, ResettingItsVariablesLetsAnInstanceHoldingItselfGo)
{
    // Keep closes a circle: the instance owns mSelf, mSelf holds the handler value, and that value
    // holds the instance. Releasing the outside reference alone would never bring the count to
    // zero. mCount is set to 7 so that a reset can be told from a variable that was never touched.
    constexpr const char* kSelfKeeping = R"(
module test.instance.self kind 3
use __builtin__
import type any from __builtin__
import type undefined from __builtin__
import type number from __builtin__
variable mSelf as optional any
variable mCount as number
handler Keep() returns nothing public
  fetch t0, Keep
  store t0, mSelf
  assignconst t1, 7
  store t1, mCount
  return
end handler
handler Count() returns any public
  fetch t0, mCount
  return t0
end handler
)";
    // Assembled once and used in both rounds, so the second round loads a module of the same name
    // from the same bytes.
    ZRAutoRef<ZRDataRef> data(DataOf(AssembleModule(kSelfKeeping)));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ZRScriptModuleRef module = nullptr;
        ASSERT_TRUE(ZRScriptCreateModuleFromData(data.Get(), &module)) << TakeErrorMessage();
        ASSERT_TRUE(ZRScriptEnsureModuleIsUsable(module)) << TakeErrorMessage();
        ZRScriptInstanceRef instance = nullptr;
        ASSERT_TRUE(ZRScriptCreateInstanceOfModule(module, &instance));
        // Let go before any handler is called: from here on the instance is what keeps the module
        // loaded.
        ZRScriptReleaseModule(module);
        ZRAutoRef<ZRValueRef> result;
        ASSERT_TRUE(CallHandler(instance, "Keep", {}, result.Out())) << TakeErrorMessage();
        // One reference is the test's own, the other belongs to the handler value in mSelf.
        EXPECT_EQ(ZRScriptGetRetainCountOfInstance(instance), 2u);
        // Resetting drops the stored handler value and with it the instance's hold on itself,
        // which takes the count from 2 to 1.
        ZRScriptResetInstanceVariables(instance);
        EXPECT_EQ(ZRScriptGetRetainCountOfInstance(instance), 1u);
        // The instance must still work after the reset. Its number variable is back at 0 and no
        // longer holds the 7 that Keep stored.
        ASSERT_TRUE(CallHandler(instance, "Count", {}, result.Out())) << TakeErrorMessage();
        EXPECT_EQ(ZRNumberFetchAsInteger(reinterpret_cast<ZRNumberRef>(result.Get())), 0);
        // The last reference: the module leaves the loaded list, so the next round reads it again.
        ZRScriptReleaseInstance(instance);
    }
}

// An owner may reset an instance's variables only when nothing else can see it: handler values of
// the instance kept in its own variables count as the instance holding itself.
TEST(Instance, HeldOnlyByItselfCountsItsOwnHandlerValues)
{
    // Keep stores one handler value in two variables and also returns it, so a single call creates
    // both inner holders and one outside holder.
    ScopedModule module(R"(
module test.instance.held
use __builtin__
import type any from __builtin__
import type undefined from __builtin__
variable mFirst as optional any
variable mSecond as optional any
handler Keep() returns any public
  fetch t0, Keep
  store t0, mFirst
  store t0, mSecond
  return t0
end handler
)");
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);
    // The starting count is read and not assumed, because it includes whatever references the
    // fixture keeps. It is then passed along as the number of references the owner accounts for
    // itself.
    uint32_t held = ZRScriptGetRetainCountOfInstance(instance);
    // With nothing stored in the variables yet, the count equals the owner's references and the
    // answer is plainly yes.
    EXPECT_TRUE(ZRScriptIsInstanceHeldOnlyByItself(instance, held));
    ZRAutoRef<ZRValueRef> handler;
    ASSERT_TRUE(CallHandler(instance, "Keep", {}, handler.Out())) << TakeErrorMessage();
    // The value the caller holds sees the instance from outside.
    EXPECT_FALSE(ZRScriptIsInstanceHeldOnlyByItself(instance, held));
    // Dropping the caller's reference leaves the two variables as the remaining holders known to
    // this test.
    handler.Reset();
    // Kept twice in the variables, it is still one reference of the instance to itself.
    EXPECT_TRUE(ZRScriptIsInstanceHeldOnlyByItself(instance, held));
    // A plain retain counts as an outside holder just as a handler value does, and the answer
    // returns to no until it is released.
    ZRScriptRetainInstance(instance);
    EXPECT_FALSE(ZRScriptIsInstanceHeldOnlyByItself(instance, held));
    ZRScriptReleaseInstance(instance);
    // The variables still hold the handler value, so without this step the instance would keep
    // itself alive after the test. The count coming back to its start shows that no reference was
    // lost or left over.
    ZRScriptResetInstanceVariables(instance);
    EXPECT_EQ(ZRScriptGetRetainCountOfInstance(instance), held);
}

}  // namespace
