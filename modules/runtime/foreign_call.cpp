// Foreign handlers: parsing binding strings, binding a handler at its first use, and calling it.
// Arguments are marshalled into storages carved from a fixed arena on the caller's stack (32 slots,
// 4 KiB), so a call allocates nothing but the values it makes; every slot's cleanup runs on every
// path out. Builtin modules reach their natives through the generated shim table by index; other
// bindings name a C function of the program or of a library.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/handler.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system_library.h"
#include "foundation/type_info.h"
#include "modules/script_foreign.h"
#include "script_private.h"

// Turns the text of a foreign handler's binding into a callable address, kept with the handler's
// definition. The binder first tries the text as a shim index, then has the parser cut it into
// views and resolves a c binding through a library and a symbol lookup. Libraries come from one
// program handle shared by all modules or from a cache owned by each module, whose entries hold
// references to name and library. A definition with a state counts as bound, so later requests
// return at once until that state is released.
struct ZRScriptLibraryCacheEntry {
    ZRStringRef name;
    ZRSLibraryRef library;
};

namespace {

// Owned here and opened at the first request; the functions below that return it lend it without
// adding a reference.
ZRSLibraryRef programLibrary = nullptr;
// Null means that libraries are loaded directly by path.
ZRScriptLoadLibraryCallback loadLibrary = nullptr;

bool ThrowReason(const char* reason)
{
    return ZRErrorThrowGeneric(ZRSTR(reason));
}

// Splits text at the first occurrence of separator: the part before becomes the field and text the
// rest. When the separator is absent, or nothing follows it, the field is empty and text stays whole.
std::string_view SplitAt(std::string_view& text, char separator)
{
    size_t at = text.find(separator);
    if (at == std::string_view::npos || at + 1 == text.size())
        return {};
    std::string_view field = text.substr(0, at);
    text.remove_prefix(at + 1);
    return field;
}

bool EqualsCaseless(std::string_view a, std::string_view b)
{
    // The sizes are compared first, which also keeps strncasecmp inside both views, as neither
    // need end in a null byte.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// An absent thread gives 0 and "ui" in any letter case gives 1; other words raise an error and
// return false.
bool ParseThread(std::string_view thread, ZRScriptForeignBinding* out)
{
    if (thread.empty())
        out->thread = 0;
    else if (EqualsCaseless(thread, "ui"))
        out->thread = 1;
    else
        return ThrowReason("unknown thread affinity specified in binding string");
    return true;
}

// Divides text at its first '?' into the part before and the thread.
void DivideThread(std::string_view text, std::string_view* before, std::string_view* thread)
{
    // Without a '?', find gives npos and substr(0, npos) keeps the whole text, so "f" gives "f"
    // and no thread, while "f?ui" gives "f" and "ui".
    size_t at = text.find('?');
    *before = text.substr(0, at);
    *thread = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
}

ZRSLibraryRef ProgramLibrary()
{
    // While the handle is still null, each call tries to open it again, so callers must be ready
    // for null.
    if (programLibrary == nullptr)
        ZRSLibraryCreateForProgram(&programLibrary);
    return programLibrary;
}

}  // namespace

// The fields set in out are views into text, so text must outlive them. False means that an error
// was raised; a language that is not recognised still returns true, with the unknown kind, and is
// refused at binding.
bool ZRScriptForeignBindingParse(const char* text, size_t length, ZRScriptForeignBinding* out)
{
    *out = ZRScriptForeignBinding();
    std::string_view rest(text, length);
    if (rest == "<builtin>") {
        out->kind = kZRScriptForeignBindingKindBuiltin;
        return true;
    }
    // The language ends at the first colon, and a text without one is read as c. A c function
    // whose name holds colons therefore needs the prefix: "c:ns::f" gives language "c" and leaves
    // "ns::f".
    std::string_view language = SplitAt(rest, ':');
    std::string_view thread;
    if (language.empty() || language == "c") {
        out->kind = kZRScriptForeignBindingKindC;
        // A library with nothing after its ">" names no function.
        if (!rest.empty() && rest.back() == '>')
            return ThrowReason("no function specified in binding string");
        // "c:lib>f!cdecl?ui" gives library "lib", function "f", convention "cdecl" and thread
        // "ui". Without the '!', as in "lib>f?ui", the function comes out empty and "f" lands in
        // convention, from where it is moved just below.
        out->library = SplitAt(rest, '>');
        out->function = SplitAt(rest, '!');
        std::string_view convention;
        DivideThread(rest, &convention, &thread);
        if (out->function.empty() && !convention.empty())
            out->function = std::exchange(convention, std::string_view());
        // The convention's spelling is checked, in any letter case, but the word is not stored in
        // the result.
        static constexpr const char* kConventions[] = {"default", "sysv",  "stdcall", "thiscall",
                                                       "fastcall", "cdecl", "pascal",  "register"};
        if (!convention.empty() &&
            std::none_of(std::begin(kConventions), std::end(kConventions),
                         [convention](const char* name) { return EqualsCaseless(convention, name); }))
            return ThrowReason("unknown calling convention");
        if (out->function.empty())
            return ThrowReason("no function specified in binding string");
        return ParseThread(thread, out);
    }
    if (language == "objc") {
        // "objc:lib>Widget.+make?ui" gives library "lib", class "Widget", a class method, function
        // "make" and thread 1. A selector without a sign leaves classMethod at its default.
        out->kind = kZRScriptForeignBindingKindObjC;
        out->library = SplitAt(rest, '>');
        out->objcClass = SplitAt(rest, '.');
        std::string_view selector;
        DivideThread(rest, &selector, &thread);
        if (!selector.empty() && (selector[0] == '+' || selector[0] == '-')) {
            out->classMethod = selector[0] == '+';
            selector.remove_prefix(1);
        }
        if (selector.empty())
            return ThrowReason("no function specified in binding string");
        out->function = selector;
        return ParseThread(thread, out);
    }
    if (language == "java") {
        // "java:pkg.Cls>get.count()I!static?ui" gives class "pkg.Cls", accessor "get", member
        // "count()I", call word "static" and thread "ui". The class is split off first, so its own
        // dots are not taken for the accessor's.
        out->kind = kZRScriptForeignBindingKindJava;
        out->javaClass = SplitAt(rest, '>');
        std::string_view accessor = SplitAt(rest, '.');
        std::string_view member = SplitAt(rest, '!');
        std::string_view callWord;
        if (member.empty())
            DivideThread(rest, &member, &thread);
        else
            DivideThread(rest, &callWord, &thread);
        // The parameters keep their parentheses and the return type is what follows them:
        // "count()I" becomes "count", "()" and "I". A member without a well-ordered pair stays
        // whole.
        size_t open = member.find('(');
        size_t close = member.find(')');
        if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
            out->javaParameters = member.substr(open, close - open + 1);
            out->javaReturn = member.substr(close + 1);
            member = member.substr(0, open);
        }
        out->function = member;
        // The order of the tests decides: "new" and "interface" win over an accessor, and an
        // accessor over the call word. An unknown call word is therefore refused just for plain
        // methods; after "get" or "set", anything but "static" counts as an instance access.
        bool isStatic = EqualsCaseless(callWord, "static");
        if (member == "new")
            out->javaCallType = 3;
        else if (member == "interface")
            out->javaCallType = 4;
        else if (accessor == "get")
            out->javaCallType = isStatic ? 7 : 5;
        else if (accessor == "set")
            out->javaCallType = isStatic ? 8 : 6;
        else if (isStatic)
            out->javaCallType = 1;
        else if (EqualsCaseless(callWord, "nonvirtual"))
            out->javaCallType = 2;
        else if (callWord.empty() || EqualsCaseless(callWord, "instance"))
            out->javaCallType = 0;
        else
            return ThrowReason("unknown calling convention");
        return ParseThread(thread, out);
    }
    out->kind = kZRScriptForeignBindingKindUnknown;
    return true;
}

ZRSLibraryRef ZRScriptGetProgramLibrary()
{
    return ProgramLibrary();
}

void ZRScriptSetLoadLibraryCallback(ZRScriptLoadLibraryCallback callback)
{
    loadLibrary = callback;
}

void ZRScriptReleaseProgramLibrary()
{
    // The global is cleared before the release, so a later request opens the program again instead
    // of using the old handle.
    ZRValueRelease(std::exchange(programLibrary, nullptr));
}

void* ZRScriptLookupProgramSymbol(ZRStringRef symbol)
{
    ZRSLibraryRef program = ProgramLibrary();
    return program == nullptr ? nullptr : ZRSLibraryLookupSymbol(program, symbol);
}

// True when the binding is a decimal index of a filled shim entry; outIndex is written in that
// case alone. A module without a shim table has its digits treated as an ordinary binding.
bool ZRScriptBindingIsShimIndex(ZRScriptModuleRef module, ZRStringRef binding, uint32_t* outIndex)
{
    if (module->shims == nullptr)
        return false;
    uint32_t length = ZRStringGetLength(binding);
    // Six digits reach 999999 at most, so the sum below cannot overflow 32 bits.
    if (length == 0 || length > 6)
        return false;
    uint32_t index = 0;
    for (uint32_t i = 0; i < length; ++i) {
        char16_t unit = ZRStringGetCharAtIndex(binding, i);
        if (unit < u'0' || unit > u'9')
            return false;
        index = index * 10 + uint32_t(unit - u'0');
    }
    // The table ends with null entries; an index past the generated ones binds nothing.
    for (uint32_t i = 0; i <= index; ++i)
        if (module->shims[i] == nullptr)
            return false;
    *outIndex = index;
    return true;
}

// Drops the references the cache holds. GetLibrary lends libraries out of this cache, so a
// borrowed one must not be relied on afterwards. The fields are reset so that the next load starts
// a new array.
void ZRScriptClearLibraryCache(ZRScriptModuleRef module)
{
    for (uint32_t i = 0; i < module->libraryCacheCount; ++i) {
        ZRValueRelease(module->libraryCache[i].name);
        ZRValueRelease(module->libraryCache[i].library);
    }
    ZRMemoryDelete(module->libraryCache);
    module->libraryCache = nullptr;
    module->libraryCacheCount = 0;
}

// Without a state the definition counts as unbound, and the next bind resolves it afresh.
void ZRScriptReleaseForeignBinding(ZRScriptForeignHandlerDefinition* definition)
{
    ZRMemoryDelete(definition->state);
    definition->state = nullptr;
}

namespace {

// The library of a c binding: the program for an empty name, else the module's cache or a new load.
bool GetLibrary(ZRScriptModuleRef module, std::string_view name, ZRSLibraryRef* out)
{
    if (name.empty()) {
        *out = ProgramLibrary();
        return *out != nullptr;
    }
    // The binding was read as UTF-8, so a path in it is too.
    ZRAutoRef<ZRStringRef> path;
    if (!ZRStringCreateWithBytes(name.data(), name.size(), kZRStringEncodingUTF8, false, path.Out()))
        return false;
    for (uint32_t i = 0; i < module->libraryCacheCount; ++i) {
        // The match is exact, so two spellings of one path are loaded and cached separately.
        if (ZRStringIsEqualTo(module->libraryCache[i].name, path.Get(), kZRStringOptionExact)) {
            *out = module->libraryCache[i].library;
            return true;
        }
    }
    ZRSLibraryRef library = nullptr;
    bool loaded = loadLibrary != nullptr ? loadLibrary(module, path.Get(), &library)
                                         : ZRSLibraryCreateWithPath(path.Get(), &library);
    if (!loaded)
        return false;
    // The new pointer goes to a local first: if growing fails, the module keeps its old array and
    // count, and its entries can still be released. The new library has no entry to own it then,
    // so it is released here.
    void* grown;
    if (!ZRMemoryReallocate(module->libraryCache, (module->libraryCacheCount + 1) * sizeof(ZRScriptLibraryCacheEntry),
                            &grown)) {
        ZRValueRelease(library);
        return false;
    }
    module->libraryCache = static_cast<ZRScriptLibraryCacheEntry*>(grown);
    // Both references pass to the cache entry, and the caller gets the library borrowed.
    module->libraryCache[module->libraryCacheCount++] = {path.Take(), library};
    *out = library;
    return true;
}

bool BindingError(ZRScriptModuleRef module, ZRScriptForeignHandlerDefinition* definition)
{
    return ZRErrorCreateAndThrow(kZRScriptForeignHandlerBindingErrorTypeInfo, "module", module->record.name, "handler",
                                 ZRScriptModuleGetDefinitionNameOf(module, &definition->base), nullptr);
}

}  // namespace

// With outBound null the handler must bind, and failing to do so raises an error. With outBound
// given, a missing library, a missing symbol or a language this platform lacks returns true with
// *outBound false; a malformed binding or a failed allocation still returns false, leaving
// *outBound unwritten.
bool ZRScriptBindForeignHandler(ZRScriptModuleRef module, ZRScriptForeignHandlerDefinition* definition,
                                bool* outBound)
{
    if (definition->state != nullptr) {
        if (outBound != nullptr)
            *outBound = true;
        return true;
    }
    bool tryMode = outBound != nullptr;
    // Writes through outBound, so it may be called in try mode only.
    auto unbound = [outBound]() {
        *outBound = false;
        return true;
    };
    // Built on the stack and copied to the definition at the end, so a bind that fails on the way
    // leaves the handler unbound and a later call can try again.
    ZRScriptForeignBindingState state = {};
    uint32_t shim;
    if (ZRScriptBindingIsShimIndex(module, definition->binding, &shim)) {
        state.kind = kZRScriptForeignBindingKindBuiltin;
        state.shim = module->shims[shim];
    } else {
        // The parsed binding points into this buffer, so the cases below break rather than return,
        // and the buffer is freed once after the switch.
        char* text;
        if (!ZRStringConvertToUTF8String(definition->binding, &text))
            return false;
        ZRScriptForeignBinding binding;
        bool parsed = ZRScriptForeignBindingParse(text, strlen(text), &binding);
        bool bound = false;
        if (parsed) {
            switch (binding.kind) {
            case kZRScriptForeignBindingKindUnknown:
                // Raised in try mode too: an unknown language is an error in the binding, not an
                // absent function.
                parsed = ThrowReason("unknown language");
                break;
            case kZRScriptForeignBindingKindBuiltin:
                // Reached when the text is "<builtin>", which is not a shim index and so has no
                // native to bind to.
                parsed = tryMode ? true : BindingError(module, definition);
                break;
            case kZRScriptForeignBindingKindC: {
                ZRSLibraryRef library;
                if (!GetLibrary(module, binding.library, &library)) {
                    // A pending error fails both modes; a library that is absent with no error
                    // pending merely leaves the handler unbound in try mode.
                    if (ZRErrorIsPending())
                        parsed = false;
                    else if (!tryMode)
                        parsed = ThrowReason("unable to load foreign library");
                    break;
                }
                ZRAutoRef<ZRStringRef> symbol;
                if (!ZRStringCreateWithBytes(binding.function.data(), binding.function.size(), kZRStringEncodingUTF8,
                                             false, symbol.Out())) {
                    parsed = false;
                    break;
                }
                state.function = ZRSLibraryLookupSymbol(library, symbol.Get());
                if (state.function == nullptr) {
                    if (!tryMode)
                        parsed = BindingError(module, definition);
                    break;
                }
                void* callInterface;
                // Only success matters here, as the interface is not kept in the state: a handler
                // type without a call layout fails the bind, in try mode too, before the state is
                // marked as c.
                if (!ZRHandlerTypeInfoGetLayoutType(ZRScriptModuleGetTypeInfo(module, definition->type), 0,
                                                    &callInterface)) {
                    parsed = false;
                    break;
                }
                state.kind = kZRScriptForeignBindingKindC;
                state.thread = binding.thread;
                bound = true;
                break;
            }
            case kZRScriptForeignBindingKindObjC:
                if (!tryMode)
                    parsed = ThrowReason("objc binding not supported on this platform");
                break;
            case kZRScriptForeignBindingKindJava:
                // No Java VM is reachable on this platform: java bindings stay unbound.
                if (!tryMode)
                    parsed = BindingError(module, definition);
                break;
            }
        }
        ZRMemoryDeallocate(text);
        if (!parsed)
            return false;
        // When the handler must bind, an error already pending is kept, so the binding error does
        // not replace the first cause.
        if (!bound)
            return tryMode ? unbound() : (ZRErrorIsPending() ? false : BindingError(module, definition));
    }
    if (!ZRMemoryAllocateCopy(&state, sizeof state, reinterpret_cast<void**>(&definition->state)))
        return false;
    // Reported after the copy is in place, so true means that the definition has its state.
    if (outBound != nullptr)
        *outBound = true;
    return true;
}
