// wexmoral-pack: packs a project into a copy of the engine program. The stacks and the start-up
// script become a capsule (prologue, main stack, further stacks, start-up script, digest,
// epilogue), stored in the copy's ".project" section, or in the side file "<output>.dat" with
// only the size word (top bit set) in the section. A ZIP archive, when given, goes into the
// ".payload" section after its 32-bit length. Sections are added with objcopy as sections that
// are not loaded, and the copy leaves out the program's debug sections unless --keep-debug is
// given: they are most of a program built with them, and no one who runs a project reads them.
// Exit 0; 1 with one line on standard error when packing fails; 2 with the usage there for a
// command line the tool cannot take (--help prints the usage to standard output and exits 0). Two
// stacks of one name, or a payload that is no ZIP archive, are refused: the program would lose the
// one or fail on the other.
// The start-up script file is read as script-only stack files are (UTF-8 with or without a mark,
// else native) and stored in native characters; one it cannot hold is refused, not turned to '?'.
//
// Damaged or unusual projects, for testing the start-up: --section KIND=FILE adds a section of
// any kind holding the file's bytes, and --digest a digest section, both where they stand among
// the stacks; --bare leaves out the prologue, digest and epilogue added otherwise (and needs no
// stack); --stored FILE takes the stored capsule as given; --size-word N writes N as the size
// word.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foundation.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/native_charset.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/script_only_stack.h"
#include "runtime/engine.h"
#include "storage/capsule_writer.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"
#include "storage/zip_archive.h"

extern char** environ;

namespace {

// The section kinds the installer's start-up understands.
enum SectionKind : uint32_t {
    kEpilogue = 0,
    kPrologue = 1,
    kDigest = 2,
    kMainStack = 3,
    kScriptOnlyMainStack = 4,
    kAuxiliaryStack = 7,
    kScriptOnlyAuxiliaryStack = 8,
    kStartupScript = 10,
};

constexpr char kPrologue8[8] = {'w', 'e', 'x', 'm', 'o', 'r', 'a', 'l'};
constexpr uint32_t kSideFileFlag = 0x80000000;

// One section of the capsule as the command line orders them.
struct Item {
    enum Type { kStack, kSection, kDigest } type;
    std::string path;
    uint32_t kind = 0;
};

struct Options {
    std::string engine;
    std::string output;
    std::vector<Item> items;
    bool hasStack = false;
    bool bare = false;
    std::optional<std::string> stored;
    std::optional<uint32_t> sizeWord;
    std::optional<std::string> startupScript;
    std::optional<std::string> payload;
    bool dataFile = false;
    bool keepDebug = false;
    bool help = false;
};

constexpr char kUsage[] =
    "usage: wexmoral-pack --engine PROGRAM --output FILE --stack MAIN [--stack AUX]...\n"
    "                     [--startup-script FILE] [--payload ZIP] [--data-file] [--keep-debug]\n"
    "\n"
    "Writes FILE, a copy of the bare engine PROGRAM that runs the project packed into it.\n"
    "  --engine PROGRAM       the bare program to copy (engine/wexmoral-bare in a build folder)\n"
    "  --output FILE          the program to write\n"
    "  --stack FILE           a stack file, binary or script-only; the first is the main stack\n"
    "  --startup-script FILE  a script run as the project loads, before \"startUp\"\n"
    "  --payload ZIP          a ZIP archive the installer commands read from inside the program\n"
    "  --data-file            the project goes in FILE.dat beside the program instead\n"
    "  --keep-debug           keep the debug sections of PROGRAM (left out otherwise)\n"
    "  -h, --help             print this text\n"
    "Damaged projects, for testing the start-up: --section KIND=FILE, --digest, --bare (no\n"
    "prologue, digest or epilogue), --stored FILE (the stored capsule as given), --size-word N.\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "wexmoral-pack: %s\n", message.c_str());
    return 1;
}

// A command line the tool cannot take: what is wrong with it (when there is more to say than the
// usage), then the usage.
int FailUsage(const std::string& message)
{
    if (!message.empty())
        std::fprintf(stderr, "wexmoral-pack: %s\n", message.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// False when the file cannot be opened or read to its end (a folder opens, then fails to read).
bool ReadFile(const std::string& path, std::string* out)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    out->clear();
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) != 0)
        out->append(buffer, count);
    bool read = std::ferror(file) == 0;
    std::fclose(file);
    return read;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    file.close();
    return !file.fail();
}

std::string LittleEndianWord(uint32_t value)
{
    std::string word(4, '\0');
    for (int i = 0; i < 4; ++i)
        word[size_t(i)] = char(value >> (8 * i));
    return word;
}

// A stack file begins with its binary header or the old text header; anything else is a
// script-only stack.
bool IsBinaryStack(const std::string& bytes)
{
    return bytes.compare(0, 4, "WEXM") == 0 || bytes.substr(0, 64).find("# Fenwarra") != std::string::npos;
}

// The name of the stack in a binary stack file: its header, prologue and the stack record's id
// before the name. None when the file shows no plain stack record (a protected stack hides it).
ZRAutoRef<ZRNameRef> BinaryStackName(const std::string& bytes)
{
    ZRAutoRef<ZRNameRef> name;
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    if (handle == nullptr)
        return name;
    // Stack files are big-endian, which the readers honour only while this is set, as the
    // program sets it when it starts.
    const bool swapped = ZRswapbytes;
    ZRswapbytes = true;
    ZRStackFileVersion version;
    bool translate;
    uint8_t tag;
    uint32_t id;
    if (ZRStackFileReadHeader(handle, &version) == kZRStackFileHeaderBinary &&
        ZRStackFileReadPrologue(handle, &translate) == kZRIOStatusNormal &&
        ZRIOReadUInt8(&tag, handle) == kZRIOStatusNormal && tag == kZRObjectRecordStack &&
        ZRIOReadUInt32(&id, handle) == kZRIOStatusNormal &&
        ZRIOReadName(name.Out(), handle, version >= 7000, 2) != kZRIOStatusNormal)
        name = ZRAutoRef<ZRNameRef>();
    ZRswapbytes = swapped;
    ZRIOHandleRelease(&handle);
    return name;
}

// The name of the stack a stack file holds, binary or script-only; none when it cannot be told,
// and then the program's own start-up is left to judge the file.
ZRAutoRef<ZRNameRef> StackName(const std::string& bytes)
{
    ZRAutoRef<ZRNameRef> name;
    if (IsBinaryStack(bytes)) {
        name = BinaryStackName(bytes);
    } else {
        ZRScriptOnlyStackText text;
        bool isStack = false;
        if (ZRScriptOnlyStackParseBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &text,
                                        &isStack) &&
            isStack && text.name != nullptr && !ZRNameCreate(text.name, name.Out()))
            name = ZRAutoRef<ZRNameRef>();
    }
    ZRErrorReset();
    return name;
}

std::string Utf8(ZRNameRef name)
{
    void* bytes = nullptr;
    size_t count = 0;
    std::string text;
    if (ZRStringConvertToBytes(ZRNameGetString(name), kZRStringEncodingUTF8, false, &bytes, &count))
        text.assign(static_cast<const char*>(bytes), count);
    ZRMemoryDeallocate(bytes);
    ZRErrorReset();
    return text;
}

// The start-up script's section holds native characters, so the file, read as script-only stack
// files are read, is narrowed to them; a character without a native form is refused rather than
// left to become '?'. False with *error set.
bool NativeScript(const std::string& path, const std::string& bytes, std::string* out,
                  std::optional<std::string>* error)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRScriptOnlyStackDecodeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text.Out())) {
        ZRErrorReset();
        *error = "out of memory";
        return false;
    }
    const uint32_t length = ZRStringGetLength(text.Get());
    out->clear();
    out->reserve(length);
    uint32_t line = 1;
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t unit = ZRStringGetCharAtIndex(text.Get(), i);
        uint8_t native;
        if (!ZRUnicodeCharMapToNative(unit, &native)) {
            char codepoint[16];
            std::snprintf(codepoint, sizeof codepoint, "U+%04X", ZRStringGetCodepointAtIndex(text.Get(), i));
            *error = "startup script " + path + ", line " + std::to_string(line) + ": " + codepoint +
                     " has no Windows-1252 form, which the packed startup script is stored in";
            return false;
        }
        if (unit == u'\n')
            line++;
        out->push_back(char(native));
    }
    return true;
}

// The program keeps only the first of two stacks whose names match caselessly, and the other
// would be lost without a word.
std::optional<std::string> DuplicateStackName(const Options& options)
{
    std::vector<std::pair<ZRAutoRef<ZRNameRef>, std::string>> seen;
    for (const Item& item : options.items) {
        std::string bytes;
        if (item.type != Item::kStack || !ReadFile(item.path, &bytes))
            continue;
        ZRAutoRef<ZRNameRef> name = StackName(bytes);
        if (name.Get() == nullptr)
            continue;
        for (const auto& [other, path] : seen)
            if (ZRNameIsEqualToCaseless(other.Get(), name.Get()))
                return "two stacks are named \"" + Utf8(name.Get()) + "\": " + path + " and " + item.path;
        seen.emplace_back(std::move(name), item.path);
    }
    return std::nullopt;
}

// True when the bytes are a ZIP archive whose directory the program's own reader takes.
bool IsZipArchive(const std::string& bytes)
{
    if (bytes.size() > UINT32_MAX)
        return false;
    ZRZipArchive* archive = nullptr;
    bool opened = ZRZipOpen(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), &archive);
    ZRZipClose(archive);
    ZRErrorReset();
    return opened;
}

// A decimal or 0x-prefixed 32-bit number.
std::optional<uint32_t> ParseNumber(const std::string& text)
{
    errno = 0;
    char* end;
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || value > UINT32_MAX || text[0] == '-')
        return std::nullopt;
    return uint32_t(value);
}

// False with *error set (empty when the usage says it all) for a command line the tool cannot
// take. --help ends the reading: the rest of the line does not matter then.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            options->help = true;
            return true;
        }
        if (option == "--data-file")
            options->dataFile = true;
        else if (option == "--keep-debug")
            options->keepDebug = true;
        else if (option == "--bare")
            options->bare = true;
        else if (option == "--digest")
            options->items.push_back({Item::kDigest, {}});
        else if (option == "--engine" || option == "--output" || option == "--stack" || option == "--section" ||
                 option == "--stored" || option == "--size-word" || option == "--startup-script" ||
                 option == "--payload") {
            if (i + 1 >= argc) {
                *error = "missing value after " + option;
                return false;
            }
            const std::string value = argv[++i];
            if (option == "--engine") {
                options->engine = value;
            } else if (option == "--output") {
                options->output = value;
            } else if (option == "--stack") {
                options->items.push_back({Item::kStack, value});
                options->hasStack = true;
            } else if (option == "--section") {
                size_t equals = value.find('=');
                std::optional<uint32_t> kind = ParseNumber(value.substr(0, equals));
                if (equals == std::string::npos || !kind) {
                    *error = "--section needs KIND=FILE, not " + value;
                    return false;
                }
                options->items.push_back({Item::kSection, value.substr(equals + 1), *kind});
            } else if (option == "--stored") {
                options->stored = value;
            } else if (option == "--size-word") {
                if (!(options->sizeWord = ParseNumber(value))) {
                    *error = "--size-word needs a number, not " + value;
                    return false;
                }
            } else if (option == "--startup-script") {
                options->startupScript = value;
            } else {
                options->payload = value;
            }
        } else {
            *error = (option.rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ") + option;
            return false;
        }
    }
    if (options->engine.empty() || options->output.empty() ||
        (!options->hasStack && !options->bare && !options->stored)) {
        error->clear();
        return false;
    }
    return true;
}

// The stored capsule of the project, or an error message.
std::optional<std::string> BuildCapsule(const Options& options, std::string* stored)
{
    ZRCapsuleWriter* writer;
    if (!ZRCapsuleWriterCreate(&writer))
        return "out of memory";
    std::optional<std::string> error;
    auto add = [&](uint32_t kind, const std::string& bytes) {
        if (!error && (bytes.size() > UINT32_MAX || !ZRCapsuleWriterAddSection(writer, kind, bytes.data(),
                                                                                uint32_t(bytes.size()))))
            error = "cannot add a section of kind " + std::to_string(kind) + " holding " +
                    std::to_string(bytes.size()) + " bytes";
    };
    if (!options.bare)
        add(kPrologue, std::string(kPrologue8, sizeof kPrologue8));
    bool first = true;
    for (const Item& item : options.items) {
        if (error)
            break;
        if (item.type == Item::kDigest) {
            if (!ZRCapsuleWriterAddDigest(writer, kDigest))
                error = "out of memory";
            continue;
        }
        std::string bytes;
        if (!ReadFile(item.path, &bytes)) {
            error = (item.type == Item::kStack ? "cannot read stack " : "cannot read section ") + item.path;
            break;
        }
        if (item.type == Item::kSection) {
            add(item.kind, bytes);
            continue;
        }
        bool binary = IsBinaryStack(bytes);
        add(first ? (binary ? kMainStack : kScriptOnlyMainStack)
                  : (binary ? kAuxiliaryStack : kScriptOnlyAuxiliaryStack),
            bytes);
        first = false;
    }
    if (!error && options.startupScript) {
        std::string bytes, script;
        if (!ReadFile(*options.startupScript, &bytes))
            error = "cannot read startup script " + *options.startupScript;
        else if (NativeScript(*options.startupScript, bytes, &script, &error))
            add(kStartupScript, script + '\0');
    }
    if (!options.bare) {
        if (!error && !ZRCapsuleWriterAddDigest(writer, kDigest))
            error = "out of memory";
        add(kEpilogue, std::string());
    }
    uint8_t* bytes;
    uint64_t length;
    if (!error && !ZRCapsuleWriterFinish(writer, &bytes, &length))
        error = "cannot compress the capsule";
    ZRCapsuleWriterDestroy(writer);
    if (error)
        return error;
    stored->assign(reinterpret_cast<char*>(bytes), length);
    ZRMemoryDeallocate(bytes);
    if (stored->size() > 0x7FFFFFFB)
        return std::string("the capsule is too large");
    return std::nullopt;
}

// Runs the program with its arguments, its error output silenced (the tool reports one line of
// its own); true when it exits with 0.
bool Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child;
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when both names lead to one existing file (links and other spellings included).
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// True when the name itself, not what a link there leads to, is the input's own entry: a rename
// onto the name then takes the input's place.
bool SameEntry(const std::string& input, const std::string& name)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(input, error);
    if (error)
        return false;
    std::filesystem::path path = std::filesystem::absolute(name, error);
    if (error || !path.has_filename())
        return false;
    std::filesystem::path folder = std::filesystem::weakly_canonical(path.parent_path(), error);
    return !error && folder / path.filename() == resolved;
}

// An input the run would lose: one whose own entry is a name the run renames onto or removes, or
// whose file a temporary is written into.
std::optional<std::string> InputOverwritten(const Options& options, const std::vector<std::string>& renamed,
                                            const std::vector<std::string>& written)
{
    std::vector<std::string> inputs = {options.engine};
    for (const Item& item : options.items)
        if (item.type != Item::kDigest)
            inputs.push_back(item.path);
    for (const std::optional<std::string>& input : {options.stored, options.startupScript, options.payload})
        if (input)
            inputs.push_back(*input);
    for (const std::string& input : inputs) {
        for (const std::string& name : renamed)
            if (SameEntry(input, name))
                return input;
        for (const std::string& file : written)
            if (SameEntry(input, file) || SameFile(input, file))
                return input;
    }
    return std::nullopt;
}

int Pack(const Options& options)
{
    if (!std::ifstream(options.engine, std::ios::binary))
        return Fail("cannot read engine " + options.engine);
    std::string stored;
    if (options.stored) {
        if (!ReadFile(*options.stored, &stored))
            return Fail("cannot read stored capsule " + *options.stored);
        if (stored.size() > 0x7FFFFFFB)
            return Fail("the capsule is too large");
    } else if (std::optional<std::string> error = DuplicateStackName(options)) {
        return Fail(*error);
    } else if (std::optional<std::string> error = BuildCapsule(options, &stored)) {
        return Fail(*error);
    }
    uint32_t total = uint32_t(stored.size() + 4);
    std::string payload;
    if (options.payload) {
        std::string archive;
        if (!ReadFile(*options.payload, &archive))
            return Fail("cannot read payload " + *options.payload);
        if (archive.size() > UINT32_MAX - 4)
            return Fail("the payload is too large");
        if (!IsZipArchive(archive))
            return Fail("the payload " + *options.payload + " is not a ZIP archive");
        payload = LittleEndianWord(uint32_t(archive.size())) + archive;
    }
    std::string project = options.dataFile ? LittleEndianWord(options.sizeWord.value_or(total | kSideFileFlag))
                                           : LittleEndianWord(options.sizeWord.value_or(total)) + stored;
    // The section contents, the new program and its side file are written as files beside the
    // output and the temporary ones removed whatever happens; the program and the side file take
    // their names only once both are complete, so that a failed run leaves an earlier program and
    // its side file as they were (a new side file beside an old program would start another
    // project, and objcopy removes an output it fails to write).
    std::string projectFile = options.output + ".project-section";
    std::string payloadFile = options.output + ".payload-section";
    std::string newProgram = options.output + ".new";
    std::string sideFile = options.output + ".dat";
    std::string newSideFile = sideFile + ".new";
    // A folder cannot be replaced by the program, and finding that out only at the last rename
    // would leave the side file already placed beside it.
    struct stat status;
    if (stat(options.output.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return Fail("the output " + options.output + " is a folder");
    // The program and the side file are renamed onto their names; the temporaries are written
    // through whatever their names lead to, then removed.
    std::vector<std::string> renamed = {options.output};
    if (options.dataFile)
        renamed.push_back(sideFile);
    if (std::optional<std::string> input =
            InputOverwritten(options, renamed, {projectFile, payloadFile, newProgram, newSideFile}))
        return Fail("the output would overwrite the input " + *input);
    std::vector<std::string> objcopy = {"objcopy", "--remove-section=.project", "--remove-section=.payload",
                                        "--add-section", ".project=" + projectFile,
                                        "--set-section-flags", ".project=contents,readonly"};
    // The symbol table stays, so a crash report still names functions.
    if (!options.keepDebug)
        objcopy.push_back("--strip-debug");
    bool sideWritten = !options.dataFile || WriteFile(newSideFile, stored);
    bool written = sideWritten && WriteFile(projectFile, project);
    if (options.payload) {
        written = written && WriteFile(payloadFile, payload);
        objcopy.insert(objcopy.end(), {"--add-section", ".payload=" + payloadFile, "--set-section-flags",
                                       ".payload=contents,readonly"});
    }
    // After "--" a file name that begins with "-" stays a file name: as an option it could make
    // objcopy rewrite the engine in place.
    objcopy.insert(objcopy.end(), {"--", options.engine, newProgram});
    bool copied = written && Run(objcopy);
    bool placed = copied && (!options.dataFile || std::rename(newSideFile.c_str(), sideFile.c_str()) == 0) &&
                  std::rename(newProgram.c_str(), options.output.c_str()) == 0;
    for (const std::string& file : {projectFile, payloadFile, newProgram, newSideFile})
        unlink(file.c_str());
    if (!sideWritten)
        return Fail("cannot write " + sideFile);
    if (!written)
        return Fail("cannot write the section contents beside " + options.output);
    if (!copied)
        return Fail("objcopy could not write " + options.output + " from " + options.engine);
    if (!placed)
        return Fail("cannot replace " + options.output);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error))
        return FailUsage(error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!ZRFoundationInitialize())
        return Fail("cannot start the foundation");
    int result = Pack(options);
    ZRFoundationFinalize();
    return result;
}
