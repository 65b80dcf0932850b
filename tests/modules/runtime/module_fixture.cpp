// Helpers of the module runtime's tests.
#include "modules/runtime/module_fixture.h"

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "modules/script_assembler.h"

// Carries a test from module text to a running handler and back to plain C++ strings.
// AssembleModule and DataOf produce the input of the reader, ScopedModule owns the module and
// instance made from it, and CallHandler runs a handler whose failure the TakeError functions then
// turn into text. Failures are recorded with EXPECT, so the helpers go on and may return empty or
// null results that the caller has to check.
std::vector<uint8_t> AssembleModule(std::string_view text)
{
    ZRScriptAssembler assembler(false);
    std::vector<uint8_t> container;
    std::string error;
    EXPECT_TRUE(assembler.Assemble(text, &container, &error)) << error;
    return container;
}

ZRDataRef DataOf(const std::vector<uint8_t>& bytes)
{
    ZRDataRef data = nullptr;
    EXPECT_TRUE(ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), &data));
    return data;
}

ScopedModule::ScopedModule(std::string_view text)
{
    ZRDataRef data = DataOf(AssembleModule(text));
    EXPECT_TRUE(ZRScriptCreateModuleFromData(data, &m_module)) << TakeErrorMessage();
    // The reference from DataOf is needed only while reading.
    ZRValueRelease(data);
}

ScopedModule::~ScopedModule()
{
    // The instance was made from the module, so it goes first.
    ZRScriptReleaseInstance(m_instance);
    ZRScriptReleaseModule(m_module);
}

ZRScriptInstanceRef ScopedModule::Instance()
{
    // The first call links and creates; later calls return the same instance, which stays owned by
    // this object.
    if (m_instance == nullptr) {
        EXPECT_TRUE(ZRScriptEnsureModuleIsUsable(m_module)) << TakeErrorMessage();
        EXPECT_TRUE(ZRScriptCreateInstanceOfModule(m_module, &m_instance));
    }
    return m_instance;
}

std::string Utf8(ZRStringRef string)
{
    char* bytes = nullptr;
    // A null string, a failed conversion and an empty string all come out as "".
    if (string == nullptr || !ZRStringConvertToUTF8String(string, &bytes))
        return "";
    std::string text(bytes);
    ZRMemoryDeallocate(bytes);
    return text;
}

std::string TakeErrorTypeName(std::string* message)
{
    ZRErrorRef error;
    // With no error pending, message is left untouched, so callers should pass in an empty string.
    if (!ZRErrorCatch(&error))
        return "";
    if (message != nullptr)
        *message = Utf8(ZRErrorGetMessage(error));
    ZRTypeInfoRef type = ZRValueGetTypeInfo(error);
    std::string name = ZRTypeInfoIsNamed(type) ? Utf8(ZRNameGetString(ZRNamedTypeInfoGetName(type))) : "";
    ZRValueRelease(error);
    return name;
}

std::string TakeErrorMessage()
{
    std::string message;
    TakeErrorTypeName(&message);
    return message;
}

bool CallHandler(ZRScriptInstanceRef instance, const char* name, std::vector<ZRValueRef> arguments,
                 ZRValueRef* outResult)
{
    for (ZRValueRef& argument : arguments)
        ZRValueRetain(argument);
    // The handler works on this function's own copy of the vector, so values it puts into the
    // slots do not reach the caller.
    bool called = ZRScriptCallHandlerOfInstance(instance, ZRNAME(name), arguments.data(), uint32_t(arguments.size()),
                                                outResult);
    for (ZRValueRef argument : arguments)
        ZRValueRelease(argument);
    return called;
}
