// Fuzz target over reading files from scripts: the input's first byte picks how the file is
// opened (text in an encoding, a byte-order mark detected, or binary) and the next bytes pick a
// series of reads (units, counts, terminators, positions); the rest is the file. The statements
// are the target's own; only the file's bytes and the choice among them come from the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/deletion_pool.h"
#include "objects/stack.h"
#include "storage/open_files.h"
#include "support/fuzz_engine.h"
#include "support/fuzz_input.h"
#include "system/system.h"

namespace {

ZRStack* s_owner = nullptr;
std::string s_path;

constexpr const char* kOpenings[] = {
    "for read", "for binary read", "for utf8 text read", "for \"utf16le\" text read", "for \"utf16be\" text read",
    "for \"utf16\" text read", "for \"utf32le\" text read", "for \"utf32be\" text read", "for update",
};

constexpr const char* kUnits[] = {
    "",       " chars",   " lines",      " words",  " items",    " codepoints", " codeunits", " bytes",
    " int1",  " uint2",   " int4",       " uint8",  " real4",    " real8",      " paragraphs", " sentences",
    " tokens", " truewords", " elements", " keys",
};

constexpr const char* kTerminators[] = {"return", "eof", "\"e\"", "\"ab\"", "cr", "crlf", "space", "empty"};

// One read statement from two bytes of the input.
std::string Statement(uint8_t what, uint8_t count)
{
    const std::string file = " file \"" + s_path + "\"";
    switch (what % 4) {
    case 0:
    case 1:
        return "read from" + file + " for " + std::to_string(count % 17) + kUnits[what / 4 % std::size(kUnits)];
    case 2: return "read from" + file + " until " + kTerminators[what / 4 % std::size(kTerminators)];
    default:
        return "read from" + file + " at " + std::to_string(int(count % 9) - 4) + " for " +
               std::to_string(what / 4 % 5) + kUnits[count / 16 % std::size(kUnits)];
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_owner = fuzz::StartEngine();
    if (s_owner == nullptr || !ZRSystemInitialize())
        return 1;
    char pattern[] = "/tmp/wexmoral-fuzz-reads-XXXXXX";
    int descriptor = mkstemp(pattern);
    if (descriptor < 0)
        return 1;
    close(descriptor);
    s_path = pattern;
    atexit([] { unlink(s_path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t opening = input.Byte();
    const uint8_t reads = input.Byte() % 8;
    std::string script = "open file \"" + s_path + "\" " + kOpenings[opening % std::size(kOpenings)] + "\n";
    for (uint8_t i = 0; i < reads; ++i) {
        const uint8_t what = input.Byte();
        script += Statement(what, input.Byte()) + "\n";
    }
    script += "close file \"" + s_path + "\"\n";
    FILE* file = std::fopen(s_path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(input.Rest(), 1, input.RestSize(), file);
    std::fclose(file);

    ZRAutoRef<ZRStringRef> text;
    if (ZRStringCreateWithBytes(script.data(), script.size(), kZRStringEncodingUTF8, false, text.Out()))
        s_owner->Do(text.Get(), nullptr, true);
    ZROpenFilesCloseAll();
    ZRDeletionPoolsFlush();
    fuzz::Forget();
    return 0;
}
