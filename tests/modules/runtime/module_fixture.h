// Helpers of the module runtime's tests: modules assembled from text, read and released in scope, and
// the pending error's texts.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/types.h"
#include "modules/script_instance.h"
#include "modules/script_module.h"

// The container of one module's text; fails the test when the text does not assemble.
std::vector<uint8_t> AssembleModule(std::string_view text);
// The data value of the bytes (a reference the caller releases).
ZRDataRef DataOf(const std::vector<uint8_t>& bytes);

// Reads a module from its text and releases it at the end of the scope.
class ScopedModule {
public:
    explicit ScopedModule(std::string_view text);
    ~ScopedModule();
    ScopedModule(const ScopedModule&) = delete;
    ScopedModule& operator=(const ScopedModule&) = delete;
    ZRScriptModuleRef Get() const { return m_module; }
    // Links the module and makes (or takes) its instance.
    ZRScriptInstanceRef Instance();

private:
    ZRScriptModuleRef m_module = nullptr;
    ZRScriptInstanceRef m_instance = nullptr;
};

// The pending error's message and its type's name, and resets it; empty when none is pending.
std::string TakeErrorMessage();
std::string TakeErrorTypeName(std::string* message = nullptr);
std::string Utf8(ZRStringRef string);
// Calls an exported handler of the instance with the given arguments (each retained for the call).
bool CallHandler(ZRScriptInstanceRef instance, const char* name, std::vector<ZRValueRef> arguments,
                 ZRValueRef* outResult);
