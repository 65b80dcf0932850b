// The module assembler: turns the text form of a module (dependencies, types, constants, variables,
// handlers with their instructions, foreign handlers, properties, events and groups) into a module
// container. Assembling the builtin modules in one run also numbers their natives, in order of first
// use, and the generated shim table follows the same numbering, so containers and shims agree.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One native function bound by a builtin module: a C function (its C result and parameter types,
// each parameter by value or by address) or a getter of a foreign type's type info.
struct ZRScriptAssemblerNative {
    std::string symbol;
    bool typeGetter = false;
    std::string result;  // the function's C result type, "void" for none
    bool writesResult = false;  // whether the shim stores the result (the handler returns something)
    std::vector<std::string> parameters;
    std::vector<bool> byAddress;
};

// The native start and end of one builtin module ("initializer SYMBOL", "finalizer SYMBOL"); empty for none.
struct ZRScriptAssemblerHooks {
    std::string initializer;
    std::string finalizer;
};

class ZRScriptAssembler {
public:
    // With builtin set, "native" bindings become indices of the shim table; otherwise they are refused.
    explicit ZRScriptAssembler(bool builtin) : m_builtin(builtin) {}

    // Assembles one module and appends its container to *container. False with *error saying where
    // ("line N: ...") and what is wrong.
    bool Assemble(std::string_view text, std::vector<uint8_t>* container, std::string* error);

    const std::vector<ZRScriptAssemblerNative>& Natives() const { return m_natives; }
    // One entry per module assembled, in order.
    const std::vector<ZRScriptAssemblerHooks>& Hooks() const { return m_hooks; }

private:
    friend class ZRScriptModuleAssembly;
    bool m_builtin;
    std::vector<ZRScriptAssemblerNative> m_natives;
    std::vector<ZRScriptAssemblerHooks> m_hooks;
    std::map<std::string, std::string> m_foreignCTypes;  // "module.type" -> C type, across modules
};
