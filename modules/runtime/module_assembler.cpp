// The module assembler. The text form is line based ("--" starts a comment):
//
//   module NAME [kind N]              use MODULE                 file NAME (positions follow)
//   nonames                           (the container carries no definition names)
//   initializer SYMBOL                finalizer SYMBOL           (a builtin module's native start and end)
//   import KIND NAME from MODULE      (KIND: type constant variable handler property event)
//   type NAME = TYPE [public]         TYPE: NAME, optional TYPE, foreign "binding", native SYMBOL CTYPE,
//                                           aggregate "layout", record(f as TYPE, ...),
//                                           [foreign] handler(PARAMS) returns TYPE
//   constant NAME = LITERAL [public]  variable NAME as TYPE [public]
//   foreign handler NAME(PARAMS) returns TYPE (binds "binding" | native SYMBOL [CTYPE]) [public]
//   handler NAME(PARAMS) returns TYPE [unsafe] [public] ... end handler
//   property NAME get DEF set DEF [public]    event NAME(PARAMS) returns TYPE [public]
//   group NAME = DEF, DEF ... [public]
//
// PARAMS are "MODE NAME as TYPE" with MODE in, out, inout or variadic. Inside a handler: "local NAME as
// TYPE", "LABEL:", "line N" (the line later positions report), and one instruction per line: jump L,
// jumpiffalse R, L, jumpiftrue R, L, assignconst R, LITERAL, assign R, R, return [R], invoke DEF, R,
// R..., invokeindirect R, R, R..., fetch R, DEF, store R, DEF, list R, R..., array R, R..., reset R...,
// and "raw OPCODE N..." for an instruction written as numbers. Registers are parameter and local
// names, tN (temporary N) or rN (register N); definitions are names or #N.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "modules/script_assembler.h"
#include "script_private.h"

namespace {

// The kind matters where the text alone is ambiguous: Literal makes a string of a quoted "true"
// but a boolean of the bare word, and HandlerLine keeps a quoted comma as an operand while it
// drops a bare one.
struct Token {
    enum Kind { kWord, kString, kPunct } kind;
    std::string text;
};

// Splits one line into tokens. A comment is looked for only where a token would start, so "a--b"
// is one word, while "--" after a blank ends the line. Colon, hash and minus are not separators,
// which keeps "loop:", "#3" and "-5" whole.
bool Tokenize(std::string_view line, std::vector<Token>* out, std::string* error)
{
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '-' && i + 1 < line.size() && line[i + 1] == '-') {
            break;
        } else if (c == '"') {
            std::string text;
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    ++i;
                    text += line[i] == 'n' ? '\n' : line[i];
                } else {
                    text += line[i];
                }
                ++i;
            }
            // The end of the line came before a closing quote; a string cannot run on to the next
            // line.
            if (i == line.size()) {
                *error = "unterminated string";
                return false;
            }
            ++i;
            out->push_back({Token::kString, text});
        } else if (c == '(' || c == ')' || c == ',' || c == '=') {
            out->push_back({Token::kPunct, std::string(1, c)});
            ++i;
        } else {
            size_t start = i;
            while (i < line.size() && std::strchr(" \t\r(),=\"", line[i]) == nullptr)
                ++i;
            out->push_back({Token::kWord, std::string(line.substr(start, i - start))});
        }
    }
    return true;
}

// Used on both sides of each name lookup, so that names match whatever their case. The cast
// matters because tolower is undefined for a negative char, which a byte of UTF-8 text can be.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The mode is 0 for in, 1 for out, 2 for inout and 3 for variadic, and type is an index into the
// module's type table. The C type serves only the signatures of native functions and is not
// written to the container.
struct Parameter {
    uint32_t mode;
    std::string name;
    uint32_t type;
    std::string ctype;
};

// An operand is kept as text until FinishHandler, when all locals and labels of the handler are
// known. A literal keeps its whole token, because Literal must tell a quoted string from a word.
struct Operand {
    enum Kind { kNumber, kRegister, kDefinition, kLabel, kLiteral } kind;
    std::string text;
    Token literal;
};

// The line is the one that positions report for this instruction, which a "line N" statement can
// set apart from the line of the module text.
struct Instruction {
    uint32_t opcode;
    std::vector<Operand> operands;
    uint32_t line;
};

// One struct serves every kind of definition, and the kind decides which fields mean something. An
// index of a definition is its place in m_definitions.
struct Definition {
    Definition(uint32_t k, std::string n, bool e) : kind(k), name(std::move(n)), exported(e) {}
    uint32_t kind;
    std::string name;
    bool exported = false;
    uint32_t index = 0;          // external: import; constant: value; group/others unused
    uint32_t type = 0;           // type, variable, handler, foreign handler, event
    std::string binding;         // foreign handler
    // Both hold a definition index plus one, so that 0 can mean that the property has no getter or
    // no setter.
    uint32_t getter = 0, setter = 0;
    std::vector<uint32_t> members;  // group
    std::vector<std::string> memberNames;
    // These names, like memberNames, are turned into indices only in Finish, because they may
    // refer to definitions further down.
    std::string getterName, setterName;
    // handler
    std::vector<uint32_t> localTypes;
    std::vector<std::string> localNames;
    // Byte addresses in the bytecode of the whole module, not of the handler; finish is the
    // address just past the last instruction.
    uint32_t start = 0, finish = 0;
    uint32_t attributes = 0;
};

// The wire records are built in blocks owned here and released together.
class Holder {
public:
    // Runs when the assembly ends, after the container has been written, so the records may point
    // at these values without references of their own.
    ~Holder()
    {
        for (ZRValueRef value : m_values)
            ZRValueRelease(value);
    }
    // Takes over the caller's reference instead of adding one: a value passed here must not be
    // released by the caller.
    template <typename T>
    T Keep(T value)
    {
        m_values.push_back(value);
        return value;
    }
    // Gives zeroed memory for count records, so fields that are not set later read as 0 or null.
    // At least one record is allocated, which gives a valid pointer for a count of 0 as well.
    template <typename T>
    T* Block(size_t count)
    {
        m_blocks.push_back(std::make_unique<uint8_t[]>(sizeof(T) * std::max<size_t>(count, 1)));
        std::memset(m_blocks.back().get(), 0, sizeof(T) * std::max<size_t>(count, 1));
        return reinterpret_cast<T*>(m_blocks.back().get());
    }

private:
    std::vector<ZRValueRef> m_values;
    // Each block is a separate allocation, so pointers handed out earlier stay valid when this
    // vector grows.
    std::vector<std::unique_ptr<uint8_t[]>> m_blocks;
};

// Writes seven bits at a time, lowest first, with the top bit set on each byte but the last. 300
// becomes 0xAC 0x02: the low seven bits are 0x2C, plus 0x80, and then 2 remains. Zero still writes
// one byte.
void PutVarint(std::vector<uint8_t>* out, uint32_t value)
{
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        out->push_back(byte | (value != 0 ? 0x80 : 0));
    } while (value != 0);
}

}  // namespace

// Assembles one module and is then thrown away. Run numbers the definitions in a first pass, feeds
// each line to Line in a second, and lets Finish turn the collected tables into the container.
// FinishHandler closes each handler as its end is read.
class ZRScriptModuleAssembly {
public:
    ZRScriptModuleAssembly(ZRScriptAssembler& owner, std::string* error) : m_owner(owner), m_error(*error) {}

    bool Run(std::string_view text, std::vector<uint8_t>* container);

private:
    // Returns false so that a caller can report and leave in one statement. The line is the last
    // one read, so an error found in Finish carries the number of the text's last line.
    bool Fail(const std::string& message)
    {
        m_error = "line " + std::to_string(m_line) + ": " + message;
        return false;
    }

    bool Line(std::vector<Token>& tokens);
    bool HandlerLine(std::vector<Token>& tokens);
    bool FinishHandler();
    bool ParseType(const std::vector<Token>& tokens, size_t* at, uint32_t* out, std::string* ctype = nullptr);
    bool ParseParameters(const std::vector<Token>& tokens, size_t* at, std::vector<Parameter>* out);
    bool ParseSignature(const std::vector<Token>& tokens, size_t* at, uint32_t kind, uint32_t* outType,
                        std::vector<Parameter>* outParameters, std::string* outReturnCType);
    bool Literal(const Token& token, uint32_t* outIndex);
    bool Finish(std::vector<uint8_t>* container);
    bool ResolveRegister(const std::string& text, uint32_t* out);
    bool ResolveDefinition(const std::string& text, uint32_t* out);
    uint32_t AddDefinition(Definition definition);
    uint32_t AddNative(ZRScriptAssemblerNative native);

    // Type table entries, deduplicated by their key.
    struct TypeEntry {
        explicit TypeEntry(uint32_t k) : kind(k) {}
        uint32_t kind;
        uint32_t index = 0;  // defined: definition; optional: type
        // For a foreign type this is the binding text, or the decimal index of a native in the
        // owner's table.
        std::string binding;
        std::vector<Parameter> parameters;
        uint32_t returnType = 0;
        std::vector<std::pair<std::string, uint32_t>> fields;
    };
    // The key alone decides whether two types are the same, so it has to spell out everything that
    // tells them apart. When it is known, the new entry is dropped and the index of the first one
    // returned.
    uint32_t AddType(TypeEntry entry, const std::string& key)
    {
        auto found = m_typeKeys.find(key);
        if (found != m_typeKeys.end())
            return found->second;
        m_types.push_back(std::move(entry));
        return m_typeKeys[key] = uint32_t(m_types.size() - 1);
    }

    // The owner outlives this assembly. Its natives, foreign C types and hooks collect over all
    // modules it assembles, which is how a later module learns the C types of an earlier one.
    ZRScriptAssembler& m_owner;
    std::string& m_error;
    uint32_t m_line = 0;
    std::string m_name;
    uint32_t m_kind = 0;
    bool m_names = true;
    std::vector<std::string> m_dependencies;
    ZRScriptAssemblerHooks m_hooks;
    // Borrowed pointers: the references belong to m_holder. A constant or a literal operand is an
    // index into this table.
    std::vector<ZRValueRef> m_values;
    Holder m_holder;
    std::vector<TypeEntry> m_types;
    std::map<std::string, uint32_t> m_typeKeys;
    // Index of the dependency, kind of the definition and its name, in that order.
    std::vector<std::tuple<uint32_t, uint32_t, std::string>> m_imports;
    std::vector<Definition> m_definitions;
    // Holds only the definitions read so far. ParseType looks here, so a type has to stand above
    // its first use, while operands go through m_plannedIndex and may point forward.
    std::map<std::string, uint32_t> m_definitionIndex;
    std::map<std::string, uint32_t> m_plannedIndex;  // every definition's index, known before the pass
    std::map<std::string, std::string> m_ctypes;  // local type name -> C type
    std::vector<uint8_t> m_bytecode;
    std::vector<std::string> m_sourceFiles;
    // Each entry holds from its address until the address of the next one.
    std::vector<ZRScriptPosition> m_positions;

    // The handler being read.
    std::optional<uint32_t> m_handler;
    std::vector<Parameter> m_handlerParameters;
    std::vector<Instruction> m_instructions;
    std::map<std::string, size_t> m_labels;  // label -> instruction index
    // Counts only while m_lineSet is true; each new handler clears that flag and starts again with
    // the real line numbers.
    uint32_t m_reportedLine = 0;
    bool m_lineSet = false;
};

// The index given here must equal the one Run planned for the same statement. That holds as long
// as each statement counted in the first pass adds one definition here, in the same order.
uint32_t ZRScriptModuleAssembly::AddDefinition(Definition definition)
{
    m_definitionIndex[Lower(definition.name)] = uint32_t(m_definitions.size());
    m_definitions.push_back(std::move(definition));
    return uint32_t(m_definitions.size() - 1);
}

// The symbol is the key: a second use of a symbol gets the index of the first, and its own
// signature is dropped. Entries are only appended, so an index already written as a binding stays
// valid.
uint32_t ZRScriptModuleAssembly::AddNative(ZRScriptAssemblerNative native)
{
    std::vector<ZRScriptAssemblerNative>& natives = m_owner.m_natives;
    for (size_t i = 0; i < natives.size(); ++i)
        if (natives[i].symbol == native.symbol)
            return uint32_t(i);
    natives.push_back(std::move(native));
    return uint32_t(natives.size() - 1);
}

// Makes the value and gives its index in m_values, sharing one entry between equal literals.
// Constants and the operands of assignconst both come through here.
bool ZRScriptModuleAssembly::Literal(const Token& token, uint32_t* outIndex)
{
    ZRValueRef value = nullptr;
    // The quotes are checked before the words, so "null" or "12" in quotes stays a string.
    if (token.kind == Token::kString) {
        ZRStringRef string;
        if (!ZRStringCreateWithBytes(reinterpret_cast<const uint8_t*>(token.text.data()), uint32_t(token.text.size()),
                                     kZRStringEncodingUTF8, false, &string))
            return Fail("cannot make string");
        value = string;
    } else if (token.text == "null") {
        value = ZRValueRetain(kZRNull);
    } else if (token.text == "true") {
        value = ZRValueRetain(kZRTrue);
    } else if (token.text == "false") {
        value = ZRValueRetain(kZRFalse);
    } else {
        char* end = nullptr;
        // The whole token must be used up by the conversion: "12x" stops at the x and is refused,
        // as is a word that does not start as a number.
        double number = std::strtod(token.text.c_str(), &end);
        if (end == token.text.c_str() || *end != '\0')
            return Fail("not a literal: " + token.text);
        ZRNumberRef made;
        // The spelling counts as well as the value: 3 becomes an integer, while 3.0 and 3e0 become
        // reals. 3000000000 is past the 32-bit limit and becomes a real too, and so does
        // -2147483648, because the test is on the absolute value.
        bool integral = std::floor(number) == number && std::fabs(number) <= 2147483647.0 &&
                        token.text.find_first_of(".eE") == std::string::npos;
        if (!(integral ? ZRNumberCreateWithInteger(int32_t(number), &made) : ZRNumberCreateWithReal(number, &made)))
            return Fail("cannot make number");
        value = made;
    }
    for (size_t i = 0; i < m_values.size(); ++i) {
        // Numbers must also agree in being integer or real. Without that, 1 and 1.0 could share an
        // entry, and the second would lose the form it was written in.
        if (ZRValueGetTypeCode(m_values[i]) == ZRValueGetTypeCode(value) && ZRValueIsEqualTo(m_values[i], value) &&
            (ZRValueGetTypeCode(value) != kZRValueTypeCodeNumber ||
             ZRNumberIsInteger(reinterpret_cast<ZRNumberRef>(value)) ==
                 ZRNumberIsInteger(reinterpret_cast<ZRNumberRef>(m_values[i])))) {
            // The entry found already holds an equal value, so the reference just made is given
            // back.
            ZRValueRelease(value);
            *outIndex = uint32_t(i);
            return true;
        }
    }
    m_values.push_back(m_holder.Keep(value));
    *outIndex = uint32_t(m_values.size() - 1);
    return true;
}

// Reads one type at position at and moves past it. Handles a name, or optional before another
// type; the longer forms, such as record and handler, are read by the type statement in Line. The
// C type is worked out only when the caller asks.
bool ZRScriptModuleAssembly::ParseType(const std::vector<Token>& tokens, size_t* at, uint32_t* out, std::string* ctype)
{
    if (*at >= tokens.size())
        return Fail("type expected");
    std::string word = tokens[*at].text;
    ++*at;
    if (word == "optional") {
        uint32_t base;
        // An optional value arrives in the C type of what it holds (a value reference null for nothing).
        if (!ParseType(tokens, at, &base, ctype))
            return false;
        // The key uses the index of the base type, so each mention of the same optional type ends
        // in one entry.
        TypeEntry entry(kZRScriptTypeKindOptional);
        entry.index = base;
        *out = AddType(entry, "optional " + std::to_string(base));
        return true;
    }
    // There is no built-in type behind "nothing": the name undefined is looked up like any other,
    // so the module must define or import a type of that name before using it.
    if (word == "nothing")
        word = "undefined";
    auto found = m_definitionIndex.find(Lower(word));
    if (found == m_definitionIndex.end())
        return Fail("unknown type " + word);
    const Definition& definition = m_definitions[found->second];
    // An import counts as a type only when its import line said so, which the kind stored in
    // m_imports tells.
    if (definition.kind != kZRScriptDefinitionKindType &&
        !(definition.kind == kZRScriptDefinitionKindExternal &&
          std::get<1>(m_imports[definition.index]) == kZRScriptDefinitionKindType))
        return Fail(word + " is not a type");
    if (ctype != nullptr) {
        // A type without a recorded C type is passed as a plain pointer.
        auto known = m_ctypes.find(Lower(word));
        *ctype = known != m_ctypes.end() ? known->second : "void*";
    }
    TypeEntry entry(kZRScriptTypeKindDefined);
    entry.index = found->second;
    *out = AddType(entry, "defined " + std::to_string(found->second));
    return true;
}

// Expects at on the opening bracket and leaves it just past the closing one, ready for what
// follows the list.
bool ZRScriptModuleAssembly::ParseParameters(const std::vector<Token>& tokens, size_t* at,
                                             std::vector<Parameter>* out)
{
    if (*at >= tokens.size() || tokens[*at].text != "(")
        return Fail("( expected");
    ++*at;
    while (*at < tokens.size() && tokens[*at].text != ")") {
        // A parameter takes at least four tokens, mode, name, "as" and type, so the fourth must
        // exist before the first three are read.
        if (*at + 3 >= tokens.size())
            return Fail("parameter expected");
        static const std::map<std::string, uint32_t> kModes = {{"in", 0}, {"out", 1}, {"inout", 2}, {"variadic", 3}};
        auto mode = kModes.find(tokens[*at].text);
        if (mode == kModes.end())
            return Fail("parameter mode expected");
        Parameter parameter{mode->second, tokens[*at + 1].text, 0, {}};
        if (tokens[*at + 2].text != "as")
            return Fail("as expected");
        *at += 3;
        if (!ParseType(tokens, at, &parameter.type, &parameter.ctype))
            return false;
        out->push_back(parameter);
        if (*at < tokens.size() && tokens[*at].text == ",")
            ++*at;
    }
    if (*at >= tokens.size())
        return Fail(") expected");
    ++*at;
    return true;
}

// Reads parameters and result, and enters the whole as one type of the given kind. The last two
// outputs may be null; only a foreign handler needs the C type of the result.
bool ZRScriptModuleAssembly::ParseSignature(const std::vector<Token>& tokens, size_t* at, uint32_t kind,
                                            uint32_t* outType, std::vector<Parameter>* outParameters,
                                            std::string* outReturnCType)
{
    std::vector<Parameter> parameters;
    if (!ParseParameters(tokens, at, &parameters))
        return false;
    uint32_t returnType;
    std::string returnCType;
    if (*at < tokens.size() && tokens[*at].text == "returns") {
        ++*at;
        // Noted before ParseType runs, which would treat the word as the type undefined and answer
        // with a C type for it. A C function without a result has to be declared void.
        bool nothing = *at < tokens.size() && tokens[*at].text == "nothing";
        if (!ParseType(tokens, at, &returnType, &returnCType))
            return false;
        if (nothing)
            returnCType = "void";
    } else {
        // Without a returns clause the result type is undefined, obtained by parsing a made-up
        // token so that the lookup and the type entry are the same as for a written one.
        size_t none = 0;
        std::vector<Token> undefined = {{Token::kWord, "undefined"}};
        if (!ParseType(undefined, &none, &returnType))
            return false;
        returnCType = "void";
    }
    TypeEntry entry(kind);
    entry.parameters = parameters;
    entry.returnType = returnType;
    // The parameter names are part of the key because the container stores them with the type:
    // handlers that differ only in those names get entries of their own.
    std::string key = std::to_string(kind) + " (";
    for (const Parameter& p : parameters)
        key += std::to_string(p.mode) + " " + p.name + " " + std::to_string(p.type) + ",";
    key += ") " + std::to_string(returnType);
    *outType = AddType(entry, key);
    if (outParameters != nullptr)
        *outParameters = parameters;
    if (outReturnCType != nullptr)
        *outReturnCType = returnCType;
    return true;
}

// Handles one statement outside handlers. The first token picks the branch, and each branch moves
// through the rest with at, word and expect.
bool ZRScriptModuleAssembly::Line(std::vector<Token>& tokens)
{
    // While a handler is open each line belongs to its body, until FinishHandler clears m_handler.
    if (m_handler.has_value())
        return HandlerLine(tokens);
    const std::string& head = tokens[0].text;
    // Taken off here for all statements alike, so the branches see only their own tokens. The size
    // test keeps at least one token, and the reference in head stays valid because only the last
    // one is removed.
    bool exported = tokens.size() > 1 && tokens.back().text == "public";
    if (exported)
        tokens.pop_back();
    size_t at = 1;
    // Takes the next token whatever its kind, so names and files may be written bare or in quotes.
    auto word = [&tokens, &at](std::string* out) {
        if (at >= tokens.size())
            return false;
        *out = tokens[at++].text;
        return true;
    };
    // Moves on even when the text does not match; the branches that use it fail in that case, so
    // the lost token is not missed.
    auto expect = [&tokens, &at](const char* text) { return at < tokens.size() && tokens[at++].text == text; };

    if (head == "module") {
        if (!word(&m_name))
            return Fail("module name expected");
        if (at < tokens.size()) {
            std::string kind;
            if (!expect("kind") || !word(&kind))
                return Fail("kind expected");
            // A word that is not a number makes stoul throw, which Assemble turns into an error
            // result.
            m_kind = uint32_t(std::stoul(kind));
        }
        return true;
    }
    if (head == "use") {
        std::string name;
        if (!word(&name))
            return Fail("module name expected");
        // The place in this list is the dependency's index, which imports refer to.
        m_dependencies.push_back(name);
        return true;
    }
    if (head == "file") {
        std::string name;
        if (!word(&name))
            return Fail("file name expected");
        // Positions recorded from here on belong to this file, as FinishHandler uses the last one
        // in the list.
        m_sourceFiles.push_back(name);
        return true;
    }
    if (head == "initializer" || head == "finalizer") {
        std::string symbol;
        if (!word(&symbol))
            return Fail("symbol expected");
        if (!m_owner.m_builtin)
            return Fail("native hooks belong to builtin modules");
        (head == "initializer" ? m_hooks.initializer : m_hooks.finalizer) = symbol;
        return true;
    }
    if (head == "nonames") {
        m_names = false;
        return true;
    }
    if (head == "import") {
        // These numbers go into the import record, and ParseType compares them with
        // kZRScriptDefinitionKindType, so they must stay equal to the definition kinds.
        static const std::map<std::string, uint32_t> kKinds = {
            {"type", 2}, {"constant", 3}, {"variable", 4}, {"handler", 5}, {"property", 7}, {"event", 8}};
        std::string kindWord, name, module;
        if (!word(&kindWord) || !word(&name) || !expect("from") || !word(&module))
            return Fail("import KIND NAME from MODULE expected");
        auto kind = kKinds.find(kindWord);
        if (kind == kKinds.end())
            return Fail("unknown import kind " + kindWord);
        // The module has to be named by a use statement above this line. When the search reaches
        // the end of the list, there was none.
        uint32_t dependency = 0;
        while (dependency < m_dependencies.size() && Lower(m_dependencies[dependency]) != Lower(module))
            ++dependency;
        if (dependency == m_dependencies.size())
            return Fail("import from a module not used: " + module);
        m_imports.emplace_back(dependency, kind->second, name);
        Definition definition(kZRScriptDefinitionKindExternal, name, exported);
        definition.index = uint32_t(m_imports.size() - 1);
        // Known only when the same owner has already assembled the module that defines the type.
        // Otherwise ParseType falls back to a plain pointer, so modules whose C types matter must
        // be assembled before those that import them.
        auto ctype = m_owner.m_foreignCTypes.find(Lower(module + "." + name));
        if (ctype != m_owner.m_foreignCTypes.end())
            m_ctypes[Lower(name)] = ctype->second;
        AddDefinition(definition);
        return true;
    }
    if (head == "type") {
        std::string name;
        if (!word(&name) || !expect("="))
            return Fail("type NAME = TYPE expected");
        Definition definition(kZRScriptDefinitionKindType, name, exported);
        // Stays empty when nothing follows the equals sign; the last branch then fails in
        // ParseType with "type expected".
        std::string form = at < tokens.size() ? tokens[at].text : "";
        // Must come before the plain foreign form, which would take the word handler for a
        // binding.
        if (form == "foreign" && at + 1 < tokens.size() && tokens[at + 1].text == "handler") {
            at += 2;
            if (!ParseSignature(tokens, &at, kZRScriptTypeKindForeignHandler, &definition.type, nullptr, nullptr))
                return false;
        } else if (form == "foreign" || form == "native" || form == "aggregate") {
            TypeEntry entry(kZRScriptTypeKindForeign);
            std::string value;
            ++at;
            if (!word(&value))
                return Fail("binding expected");
            if (form == "aggregate") {
                entry.binding = "ZRAggregateTypeInfo:" + value;
            } else if (form == "native") {
                std::string ctype;
                if (!word(&ctype))
                    return Fail("C type expected");
                if (!m_owner.m_builtin)
                    return Fail("native bindings belong to builtin modules");
                // A native type is given by a C function that returns its type information, so it
                // takes a place in the table of natives and the binding is that place as decimal
                // text.
                ZRScriptAssemblerNative native;
                native.symbol = value;
                native.typeGetter = true;
                native.result = "void*";
                native.writesResult = true;
                entry.binding = std::to_string(AddNative(native));
                // Recorded twice: under the bare name for the rest of this module, and under the
                // module's name and a dot for modules that import it later.
                m_ctypes[Lower(name)] = ctype;
                m_owner.m_foreignCTypes[Lower(m_name + "." + name)] = ctype;
            } else {
                entry.binding = value;
            }
            // Two type names with the same binding share one entry in the type table, though each
            // remains a definition of its own.
            definition.type = AddType(entry, "foreign " + entry.binding);
        } else if (form == "record") {
            ++at;
            std::vector<Parameter> fields;
            if (!expect("("))
                return Fail("( expected");
            TypeEntry entry(kZRScriptTypeKindRecord);
            while (at < tokens.size() && tokens[at].text != ")") {
                std::string field;
                uint32_t type;
                if (!word(&field) || !expect("as") || !ParseType(tokens, &at, &type))
                    return Fail("field NAME as TYPE expected");
                entry.fields.emplace_back(field, type);
                if (at < tokens.size() && tokens[at].text == ",")
                    ++at;
            }
            // The size of the table makes the key unique, since it grows with each entry added.
            // Two records with the same fields are therefore two different types.
            std::string key = "record " + std::to_string(m_types.size());
            definition.type = AddType(entry, key);
        } else if (form == "handler") {
            ++at;
            if (!ParseSignature(tokens, &at, kZRScriptTypeKindHandler, &definition.type, nullptr, nullptr))
                return false;
        } else {
            // An alias passes its C type on, so natives may name the alias in their signatures.
            std::string ctype;
            if (!ParseType(tokens, &at, &definition.type, &ctype))
                return false;
            m_ctypes[Lower(name)] = ctype;
            m_owner.m_foreignCTypes[Lower(m_name + "." + name)] = ctype;
        }
        AddDefinition(definition);
        return true;
    }
    if (head == "constant") {
        std::string name;
        if (!word(&name) || !expect("=") || at >= tokens.size())
            return Fail("constant NAME = LITERAL expected");
        Definition definition(kZRScriptDefinitionKindConstant, name, exported);
        if (!Literal(tokens[at], &definition.index))
            return false;
        AddDefinition(definition);
        return true;
    }
    if (head == "variable") {
        std::string name;
        // Made before the name is known, because ParseType writes straight into its type field;
        // the name is filled in once the whole line has parsed.
        Definition definition(kZRScriptDefinitionKindVariable, "", exported);
        if (!word(&name) || !expect("as") || !ParseType(tokens, &at, &definition.type))
            return Fail("variable NAME as TYPE expected");
        definition.name = name;
        AddDefinition(definition);
        return true;
    }
    if (head == "foreign") {
        std::string name;
        if (!expect("handler") || !word(&name))
            return Fail("foreign handler NAME expected");
        Definition definition(kZRScriptDefinitionKindForeignHandler, name, exported);
        std::vector<Parameter> parameters;
        std::string returnCType;
        if (!ParseSignature(tokens, &at, kZRScriptTypeKindForeignHandler, &definition.type, &parameters, &returnCType))
            return false;
        std::string how, value;
        if (!word(&how) || !word(&value))
            return Fail("binds \"binding\" or native SYMBOL expected");
        if (how == "native") {
            if (!m_owner.m_builtin)
                return Fail("native bindings belong to builtin modules");
            ZRScriptAssemblerNative native;
            native.symbol = value;
            native.result = returnCType;
            // Decided by the handler's own result, before a separate C type is read. A handler
            // that returns nothing stays without a result even when its C function answers with a
            // value.
            native.writesResult = returnCType != "void";
            // The C function may answer more than the handler returns ("native SYMBOL CTYPE").
            if (at < tokens.size() && !word(&native.result))
                return Fail("C result type expected");
            for (const Parameter& p : parameters) {
                native.parameters.push_back(p.ctype);
                // Modes 1 and 2, out and inout, let the function write back, so these parameters
                // are passed by address.
                native.byAddress.push_back(p.mode == 1 || p.mode == 2);
            }
            definition.binding = std::to_string(AddNative(native));
        } else if (how == "binds") {
            definition.binding = value;
        } else {
            return Fail("binds or native expected");
        }
        AddDefinition(definition);
        return true;
    }
    if (head == "handler") {
        std::string name;
        if (!word(&name))
            return Fail("handler NAME expected");
        Definition definition(kZRScriptDefinitionKindHandler, name, exported);
        // Parameters go straight into m_handlerParameters, where they replace those of the
        // previous handler; ResolveRegister finds them there.
        if (!ParseSignature(tokens, &at, kZRScriptTypeKindHandler, &definition.type, &m_handlerParameters, nullptr))
            return false;
        if (at < tokens.size() && tokens[at].text == "unsafe")
            definition.attributes = 1;
        // From here until the end line, Line passes everything to HandlerLine. The definition is
        // added now, at the place Run planned for it, and its addresses are filled in by
        // FinishHandler.
        m_handler = AddDefinition(definition);
        m_instructions.clear();
        m_labels.clear();
        m_lineSet = false;
        return true;
    }
    if (head == "property") {
        std::string name;
        if (!word(&name))
            return Fail("property NAME expected");
        Definition definition(kZRScriptDefinitionKindProperty, name, exported);
        // Takes pairs of get or set and a name, in either order; a half left out keeps an empty
        // name and is stored as 0.
        while (at < tokens.size()) {
            std::string which, target;
            if (!word(&which) || !word(&target) || (which != "get" && which != "set"))
                return Fail("get DEF or set DEF expected");
            (which == "get" ? definition.getterName : definition.setterName) = target;
        }
        AddDefinition(definition);
        return true;
    }
    if (head == "event") {
        std::string name;
        if (!word(&name))
            return Fail("event NAME expected");
        Definition definition(kZRScriptDefinitionKindEvent, name, exported);
        if (!ParseSignature(tokens, &at, kZRScriptTypeKindHandler, &definition.type, nullptr, nullptr))
            return false;
        AddDefinition(definition);
        return true;
    }
    if (head == "group") {
        std::string name;
        if (!word(&name) || !expect("="))
            return Fail("group NAME = DEF, ... expected");
        Definition definition(kZRScriptDefinitionKindGroup, name, exported);
        while (at < tokens.size()) {
            std::string member;
            if (!word(&member))
                break;
            // The separators arrive as tokens of their own and are skipped.
            if (member != ",")
                definition.memberNames.push_back(member);
        }
        AddDefinition(definition);
        return true;
    }
    return Fail("unknown statement " + head);
}

// Handles one line of a handler's body. Instructions are only collected here, with operands as
// text; encoding waits for the end line.
bool ZRScriptModuleAssembly::HandlerLine(std::vector<Token>& tokens)
{
    const std::string& head = tokens[0].text;
    // The first word alone closes the handler, just as in the first pass of Run. The two tests
    // must agree, or the planned indices would no longer match.
    if (head == "end")
        return FinishHandler();
    Definition& handler = m_definitions[*m_handler];
    if (head == "local") {
        uint32_t type;
        size_t at = 3;
        if (tokens.size() < 4 || tokens[2].text != "as" || !ParseType(tokens, &at, &type))
            return Fail("local NAME as TYPE expected");
        // Names and types grow side by side. The position in the list, counted after the
        // parameters, is the local's register.
        handler.localNames.push_back(tokens[1].text);
        handler.localTypes.push_back(type);
        return true;
    }
    if (head == "line" && tokens.size() == 2) {
        m_reportedLine = uint32_t(std::stoul(tokens[1].text));
        m_lineSet = true;
        return true;
    }
    if (tokens.size() == 1 && head.size() > 1 && head.back() == ':') {
        // A label stands for the index of the next instruction. One placed after the last
        // instruction gets the instruction count, for which the address table in FinishHandler has
        // an extra entry.
        m_labels[head.substr(0, head.size() - 1)] = m_instructions.size();
        return true;
    }
    struct Shape {
        const char* name;
        uint32_t opcode;
        const char* operands;  // r register, d definition, l label, c literal, * registers to the end
    };
    // The opcode shares a byte with the operand count and has four bits there, so it cannot go
    // above 15.
    static constexpr Shape kShapes[] = {
        {"jump", 0, "l"},        {"jumpiffalse", 1, "rl"}, {"jumpiftrue", 2, "rl"},  {"assignconst", 3, "rc"},
        {"assign", 4, "rr"},     {"return", 5, "*"},       {"invoke", 6, "dr*"},     {"invokeindirect", 7, "rr*"},
        {"fetch", 8, "rd"},      {"store", 9, "rd"},       {"list", 10, "r*"},       {"array", 11, "r*"},
        {"reset", 12, "*"},
    };
    std::vector<Token> operands;
    // Commas only separate and are dropped, but a quoted comma is a literal, as in assignconst t0,
    // ",".
    for (size_t i = 1; i < tokens.size(); ++i)
        if (tokens[i].text != "," || tokens[i].kind == Token::kString)
            operands.push_back(tokens[i]);
    Instruction instruction{0, {}, m_lineSet ? m_reportedLine : m_line};
    if (head == "raw") {
        if (operands.empty())
            return Fail("opcode expected");
        instruction.opcode = uint32_t(std::stoul(operands[0].text));
        // Raw operands are kept as numbers and are not matched against a shape, so the count and
        // meaning are up to the text.
        for (size_t i = 1; i < operands.size(); ++i)
            instruction.operands.push_back({Operand::kNumber, operands[i].text, {}});
        m_instructions.push_back(instruction);
        return true;
    }
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes)
        if (head == s.name)
            shape = &s;
    if (shape == nullptr)
        return Fail("unknown instruction " + head);
    instruction.opcode = shape->opcode;
    const char* pattern = shape->operands;
    for (const Token& token : operands) {
        // A star stands for a register and stays in place, so it takes all that follow. For
        // "invoke f, t0, a, b" the pattern dr* gives f as definition, t0 as register, and the star
        // takes a and b.
        char want = *pattern == '*' ? 'r' : *pattern;
        if (want == '\0')
            return Fail("too many operands");
        Operand::Kind kind = want == 'r' ? Operand::kRegister
                             : want == 'd' ? Operand::kDefinition
                             : want == 'l' ? Operand::kLabel
                                           : Operand::kLiteral;
        instruction.operands.push_back({kind, token.text, token});
        if (*pattern != '*')
            ++pattern;
    }
    // A remaining star is satisfied by no operand at all, which is why "return" may stand alone.
    if (*pattern != '\0' && *pattern != '*')
        return Fail("too few operands");
    m_instructions.push_back(instruction);
    return true;
}

// Registers are numbered parameters first, then locals, then temporaries. With two parameters and
// one local, t0 is register 3 and r0 is register 0. Declared names are tried first, so a local
// called t1 hides the temporary.
bool ZRScriptModuleAssembly::ResolveRegister(const std::string& text, uint32_t* out)
{
    Definition& handler = m_definitions[*m_handler];
    for (size_t i = 0; i < m_handlerParameters.size(); ++i) {
        if (Lower(m_handlerParameters[i].name) == Lower(text)) {
            *out = uint32_t(i);
            return true;
        }
    }
    for (size_t i = 0; i < handler.localNames.size(); ++i) {
        if (Lower(handler.localNames[i]) == Lower(text)) {
            *out = uint32_t(m_handlerParameters.size() + i);
            return true;
        }
    }
    // The digit keeps a misspelt name that starts with t or r from being read as a number; it is
    // reported as unknown instead.
    if (text.size() > 1 && (text[0] == 't' || text[0] == 'r') && std::isdigit(static_cast<unsigned char>(text[1]))) {
        uint64_t number = std::stoull(text.substr(1));
        if (text[0] == 't')
            number += m_handlerParameters.size() + handler.localNames.size();
        *out = uint32_t(number);
        return true;
    }
    return Fail("unknown register " + text);
}

// A hash and number is used as the index itself, while a name is looked up in the indices planned
// by the first pass of Run.
bool ZRScriptModuleAssembly::ResolveDefinition(const std::string& text, uint32_t* out)
{
    if (text.size() > 1 && text[0] == '#') {
        *out = uint32_t(std::stoul(text.substr(1)));
        return true;
    }
    // Handlers may name definitions that come later in the text: their indices were planned.
    auto found = m_plannedIndex.find(Lower(text));
    if (found == m_plannedIndex.end())
        return Fail("unknown definition " + text);
    *out = found->second;
    return true;
}

// Resolves the operands, lays out the instructions and appends them to the module's bytecode. Runs
// while m_handler is still set, because ResolveRegister needs the parameters and locals of the
// open handler.
bool ZRScriptModuleAssembly::FinishHandler()
{
    // Operands other than jump targets are fixed; targets depend on the layout, which depends on the
    // targets' encoded lengths, so the layout is repeated until it settles.
    std::vector<std::vector<uint32_t>> fixed(m_instructions.size());
    for (size_t i = 0; i < m_instructions.size(); ++i) {
        for (const Operand& operand : m_instructions[i].operands) {
            uint32_t value = 0;
            switch (operand.kind) {
            case Operand::kNumber:
                value = uint32_t(std::stoull(operand.text));
                break;
            case Operand::kRegister:
                if (!ResolveRegister(operand.text, &value))
                    return false;
                break;
            case Operand::kDefinition:
                if (!ResolveDefinition(operand.text, &value))
                    return false;
                break;
            case Operand::kLiteral:
                if (!Literal(operand.literal, &value))
                    return false;
                break;
            case Operand::kLabel:
                // Checked only now, when all labels of the body have been read, so jumps may go
                // forward as well as back.
                if (m_labels.find(operand.text) == m_labels.end())
                    return Fail("unknown label " + operand.text);
                break;
            }
            // A label puts a 0 here as a placeholder, which keeps the values in step with the
            // operands; the layout below replaces it.
            fixed[i].push_back(value);
        }
    }
    // Addresses count from the start of the module's bytecode, so this handler begins where the
    // previous one ended.
    uint32_t base = uint32_t(m_bytecode.size());
    // The extra entry is the end of the code, the target of a label after the last instruction.
    // All entries start at base, so the first pass encodes each jump with displacement 0.
    std::vector<uint32_t> addresses(m_instructions.size() + 1, base);
    std::vector<uint8_t> code;
    for (int pass = 0; pass < 16; ++pass) {
        code.clear();
        std::vector<uint32_t> placed(m_instructions.size() + 1);
        for (size_t i = 0; i < m_instructions.size(); ++i) {
            placed[i] = base + uint32_t(code.size());
            const Instruction& instruction = m_instructions[i];
            uint32_t count = uint32_t(instruction.operands.size());
            // The upper four bits hold the operand count up to 14, so two operands with opcode 4
            // give 0x24. From 15 on they are all set and a second byte holds the rest: 20 operands
            // with opcode 10 give 0xFA 0x05. That byte ends at 255, hence the limit of 15 + 255 =
            // 270.
            if (count >= 15) {
                if (count > 270)
                    return Fail("more than 270 operands");
                code.push_back(uint8_t(0xF0 | instruction.opcode));
                code.push_back(uint8_t(count - 15));
            } else {
                code.push_back(uint8_t(count << 4 | instruction.opcode));
            }
            for (size_t j = 0; j < count; ++j) {
                uint32_t value = fixed[i][j];
                if (instruction.operands[j].kind == Operand::kLabel) {
                    // Measured from the start of the jump instruction itself. The lowest bit
                    // carries the sign: 6 forward is written as 12 and 6 back as 13, which keeps
                    // short backward jumps short as a varint.
                    int64_t displacement = int64_t(addresses[m_labels[instruction.operands[j].text]]) -
                                           int64_t(addresses[i]);
                    value = displacement >= 0 ? uint32_t(displacement * 2) : uint32_t(-displacement * 2 + 1);
                }
                PutVarint(&code, value);
            }
        }
        placed[m_instructions.size()] = base + uint32_t(code.size());
        // When the instructions land where the pass assumed they were, the displacements in code
        // are right and the layout is done. Otherwise the next pass starts from the new places.
        if (placed == addresses)
            break;
        addresses = placed;
    }
    Definition& handler = m_definitions[*m_handler];
    handler.start = base;
    handler.finish = base + uint32_t(code.size());
    if (!m_sourceFiles.empty()) {
        for (size_t i = 0; i < m_instructions.size(); ++i)
            if (m_positions.empty() || m_positions.back().line != m_instructions[i].line)
                m_positions.push_back({addresses[i], uint32_t(m_sourceFiles.size() - 1), m_instructions[i].line});
    }
    m_bytecode.insert(m_bytecode.end(), code.begin(), code.end());
    // Closes the handler, so the next line is read as a statement again.
    m_handler.reset();
    return true;
}

// Builds the wire records over the collected tables and writes them out. The records borrow from
// m_holder, from the members and from local vectors, so none of these may change or go away before
// the write is done.
bool ZRScriptModuleAssembly::Finish(std::vector<uint8_t>* container)
{
    Holder& h = m_holder;
    // Module texts are UTF-8, and so are the names and bindings they give.
    auto name = [&h, this](const std::string& text, ZRNameRef* out) {
        ZRAutoRef<ZRStringRef> string;
        ZRNameRef made;
        if (!ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, string.Out()) ||
            !ZRNameCreate(string.Get(), &made))
            return Fail("cannot make name");
        *out = h.Keep(made);
        return true;
    };
    // Properties and groups name definitions that may come after them.
    for (Definition& definition : m_definitions) {
        uint32_t index;
        if (!definition.getterName.empty()) {
            if (!ResolveDefinition(definition.getterName, &index))
                return false;
            // Stored one higher, since 0 already says that there is no getter.
            definition.getter = index + 1;
        }
        if (!definition.setterName.empty()) {
            if (!ResolveDefinition(definition.setterName, &index))
                return false;
            definition.setter = index + 1;
        }
        for (const std::string& member : definition.memberNames) {
            if (!ResolveDefinition(member, &index))
                return false;
            definition.members.push_back(index);
        }
    }

    ZRScriptModuleRecord record = {};
    record.moduleKind = m_kind;
    if (!name(m_name, &record.name))
        return false;
    record.dependencyCount = uint32_t(m_dependencies.size());
    record.dependencies = h.Block<ZRScriptDependency>(m_dependencies.size());
    for (size_t i = 0; i < m_dependencies.size(); ++i)
        if (!name(m_dependencies[i], &record.dependencies[i].name))
            return false;
    record.valueCount = uint32_t(m_values.size());
    record.values = m_values.data();

    record.typeCount = uint32_t(m_types.size());
    // A table of pointers, because each kind of type has a record of its own size. Each one starts
    // from a common base whose kind tells the reader which it is.
    record.types = h.Block<ZRScriptType*>(m_types.size());
    for (size_t i = 0; i < m_types.size(); ++i) {
        const TypeEntry& entry = m_types[i];
        switch (entry.kind) {
        case kZRScriptTypeKindDefined: {
            auto* type = h.Block<ZRScriptDefinedType>(1);
            type->index = entry.index;
            record.types[i] = &type->base;
            break;
        }
        case kZRScriptTypeKindForeign: {
            auto* type = h.Block<ZRScriptForeignType>(1);
            ZRStringRef binding;
            if (!ZRStringCreateWithBytes(entry.binding.data(), entry.binding.size(), kZRStringEncodingUTF8, false,
                                         &binding))
                return Fail("cannot make string");
            type->binding = h.Keep(binding);
            record.types[i] = &type->base;
            break;
        }
        case kZRScriptTypeKindOptional: {
            auto* type = h.Block<ZRScriptOptionalType>(1);
            type->type = entry.index;
            record.types[i] = &type->base;
            break;
        }
        case kZRScriptTypeKindRecord: {
            auto* type = h.Block<ZRScriptRecordType>(1);
            type->fieldCount = uint32_t(entry.fields.size());
            type->fields = h.Block<ZRScriptRecordTypeField>(entry.fields.size());
            for (size_t f = 0; f < entry.fields.size(); ++f) {
                if (!name(entry.fields[f].first, &type->fields[f].name))
                    return false;
                type->fields[f].type = entry.fields[f].second;
            }
            record.types[i] = &type->base;
            break;
        }
        // Handler and foreign handler types share this record; the kind set after the switch keeps
        // them apart.
        default: {
            auto* type = h.Block<ZRScriptHandlerType>(1);
            type->parameterCount = type->parameterNameCount = uint32_t(entry.parameters.size());
            type->parameters = h.Block<ZRScriptHandlerTypeParameter>(entry.parameters.size());
            type->parameterNames = h.Block<ZRNameRef>(entry.parameters.size());
            for (size_t p = 0; p < entry.parameters.size(); ++p) {
                type->parameters[p] = {entry.parameters[p].mode, entry.parameters[p].type};
                if (!name(entry.parameters[p].name, &type->parameterNames[p]))
                    return false;
            }
            type->returnType = entry.returnType;
            record.types[i] = &type->base;
            break;
        }
        }
        // Set in one place for all kinds, so a new case has only to put its record into the table.
        record.types[i]->kind = entry.kind;
    }

    std::vector<ZRScriptExportedDefinition> exports;
    record.definitionCount = uint32_t(m_definitions.size());
    record.definitions = h.Block<ZRScriptDefinition*>(m_definitions.size());
    record.definitionNames = h.Block<ZRNameRef>(m_definitions.size());
    // With nonames only the count becomes 0. The names themselves are still made, because the
    // exported definitions take theirs from this array.
    record.definitionNameCount = m_names ? uint32_t(m_definitions.size()) : 0;
    for (size_t i = 0; i < m_definitions.size(); ++i) {
        const Definition& d = m_definitions[i];
        if (!name(d.name, &record.definitionNames[i]))
            return false;
        if (d.exported)
            exports.push_back({record.definitionNames[i], uint32_t(i)});
        ZRScriptDefinition* made = nullptr;
        switch (d.kind) {
        case kZRScriptDefinitionKindExternal: {
            auto* x = h.Block<ZRScriptExternalDefinition>(1);
            x->index = d.index;
            made = &x->base;
            break;
        }
        case kZRScriptDefinitionKindType: {
            auto* x = h.Block<ZRScriptTypeDefinition>(1);
            x->type = d.type;
            made = &x->base;
            break;
        }
        case kZRScriptDefinitionKindConstant: {
            auto* x = h.Block<ZRScriptConstantDefinition>(1);
            x->value = d.index;
            made = &x->base;
            break;
        }
        case kZRScriptDefinitionKindVariable: {
            auto* x = h.Block<ZRScriptVariableDefinition>(1);
            x->type = d.type;
            made = &x->base;
            break;
        }
        case kZRScriptDefinitionKindHandler: {
            auto* x = h.Block<ZRScriptHandlerDefinition>(1);
            x->type = d.type;
            x->localTypeCount = uint32_t(d.localTypes.size());
            // The record points straight at the definition's own vector, without a copy. The cast
            // is there only because the record's field is not const.
            x->localTypes = const_cast<uint32_t*>(d.localTypes.data());
            x->localNameCount = uint32_t(d.localNames.size());
            x->localNames = h.Block<ZRNameRef>(d.localNames.size());
            for (size_t l = 0; l < d.localNames.size(); ++l)
                if (!name(d.localNames[l], &x->localNames[l]))
                    return false;
            x->startAddress = d.start;
            x->finishAddress = d.finish;
            x->attributes = d.attributes;
            made = &x->base;
            break;
        }
        case kZRScriptDefinitionKindForeignHandler: {
            auto* x = h.Block<ZRScriptForeignHandlerDefinition>(1);
            x->type = d.type;
            ZRStringRef binding;
            if (!ZRStringCreateWithBytes(d.binding.data(), d.binding.size(), kZRStringEncodingUTF8, false, &binding))
                return Fail("cannot make string");
            x->binding = h.Keep(binding);
            made = &x->base;
            break;
        }
        case kZRScriptDefinitionKindProperty: {
            auto* x = h.Block<ZRScriptPropertyDefinition>(1);
            x->getter = d.getter;
            x->setter = d.setter;
            made = &x->base;
            break;
        }
        case kZRScriptDefinitionKindEvent: {
            auto* x = h.Block<ZRScriptEventDefinition>(1);
            x->type = d.type;
            made = &x->base;
            break;
        }
        // What remains is a group; its members were resolved to indices at the top of this method.
        default: {
            auto* x = h.Block<ZRScriptGroupDefinition>(1);
            x->handlerCount = uint32_t(d.members.size());
            x->handlers = const_cast<uint32_t*>(d.members.data());
            made = &x->base;
            break;
        }
        }
        made->kind = d.kind;
        record.definitions[i] = made;
    }
    record.exportedDefinitionCount = uint32_t(exports.size());
    // Taken after the loop, because adding another export could move the vector and leave this
    // pointer behind. The imports below follow the same order.
    record.exportedDefinitions = exports.data();
    std::vector<ZRScriptImportedDefinition> imports;
    for (const auto& [module, kind, importName] : m_imports) {
        ZRScriptImportedDefinition import = {module, kind, nullptr, nullptr, nullptr};
        if (!name(importName, &import.name))
            return false;
        imports.push_back(import);
    }
    record.importedDefinitionCount = uint32_t(imports.size());
    record.importedDefinitions = imports.data();
    record.bytecodeSize = uint32_t(m_bytecode.size());
    record.bytecode = m_bytecode.data();
    record.sourceFileCount = uint32_t(m_sourceFiles.size());
    record.sourceFiles = h.Block<ZRNameRef>(m_sourceFiles.size());
    for (size_t i = 0; i < m_sourceFiles.size(); ++i)
        if (!name(m_sourceFiles[i], &record.sourceFiles[i]))
            return false;
    record.positionCount = uint32_t(m_positions.size());
    record.positions = m_positions.data();

    ZRAutoRef<ZRStreamRef> stream;
    if (!ZRMemoryOutputStreamCreate(stream.Out()))
        return Fail("out of memory");
    static constexpr uint8_t kHeader[] = {'Q', 'V', 2, 0};
    // The header must come first, in front of the data that the schema describes. A failure of
    // either write is reported with the same message.
    if (!ZRStreamWrite(stream.Get(), kHeader, sizeof kHeader) ||
        !ZRPickleWrite(stream.Get(), &kZRScriptModuleSchema, &record))
        return Fail("a value of the module cannot be written to a container");
    void* bytes;
    uint64_t size;
    ZRMemoryOutputStreamFinish(stream.Get(), &bytes, &size);
    // Appends, so whatever the caller already had in the container stays in front.
    container->insert(container->end(), static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
    // The finished stream hands its buffer over, so it has to be freed here once it has been
    // copied.
    ZRMemoryDeallocate(bytes);
    return true;
}

// Reads the text twice. The first pass only counts definitions, so that handler bodies can name
// those below them; the second does the work and reports the errors.
bool ZRScriptModuleAssembly::Run(std::string_view text, std::vector<uint8_t>* container)
{
    // Definitions are numbered in the order they appear, outside handler bodies.
    bool inHandler = false;
    uint32_t planned = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        std::vector<Token> tokens;
        // Errors are left for the second pass, which meets the same line again and knows its
        // number.
        std::string ignored;
        if (Tokenize(text.substr(start, end - start), &tokens, &ignored) && !tokens.empty()) {
            const std::string& head = tokens[0].text;
            if (inHandler) {
                // Lines of a body are skipped, since a word there that looks like a statement
                // defines nothing.
                inHandler = head != "end";
            } else if (tokens.size() > 1 && (head == "type" || head == "constant" || head == "variable" ||
                                             head == "handler" || head == "property" || head == "event" ||
                                             head == "group")) {
                // The list of words above has to match the statements that call AddDefinition.
                // With "type a" first and "handler b" second, a is planned as 0 and b as 1, the
                // places they take later.
                m_plannedIndex.emplace(Lower(tokens[1].text), planned++);
                inHandler = head == "handler";
            } else if (head == "import" && tokens.size() > 2) {
                // The name is the third word here, after the kind of import, as it is below in
                // "foreign handler NAME".
                m_plannedIndex.emplace(Lower(tokens[2].text), planned++);
            } else if (head == "foreign" && tokens.size() > 2) {
                m_plannedIndex.emplace(Lower(tokens[2].text), planned++);
            }
        }
        start = end + 1;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        // Counted before the line is split, so that errors and instructions of the first line
        // carry 1.
        ++m_line;
        std::vector<Token> tokens;
        std::string error;
        if (!Tokenize(text.substr(start, end - start), &tokens, &error))
            return Fail(error);
        // Blank lines and lines with only a comment have no tokens and must not reach Line, which
        // reads the first token without a test.
        if (!tokens.empty() && !Line(tokens))
            return false;
        start = end + 1;
    }
    // The text ended inside a body. Its code has not been laid out, so the module cannot be
    // written.
    if (m_handler.has_value())
        return Fail("handler without end");
    if (m_name.empty())
        return Fail("no module statement");
    if (!Finish(container))
        return false;
    // Added only once the container is complete, so the owner has one entry for each module
    // assembled, in order, even when a module has no hooks.
    m_owner.m_hooks.push_back(m_hooks);
    return true;
}

bool ZRScriptAssembler::Assemble(std::string_view text, std::vector<uint8_t>* container, std::string* error)
{
    // A new assembly for each call keeps the tables of one module from leaking into the next; only
    // what is stored in the owner carries over.
    ZRScriptModuleAssembly assembly(*this, error);
    // The number conversions throw on text that is no number or is too large. Catching here lets
    // the parsing methods use them without checks and still gives the caller a plain false.
    try {
        return assembly.Run(text, container);
    } catch (const std::exception& exception) {
        *error = std::string("malformed number: ") + exception.what();
        return false;
    }
}
