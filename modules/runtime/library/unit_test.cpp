// The natives behind the unit test module: results in the Test Anything Protocol, written to the
// standard output stream as UTF-8 lines.
#include <cstdlib>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/proper_list.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_mutation.h"
#include "foundation/system_file.h"
#include "foundation/value.h"
#include "modules/standard_library.h"

namespace {

// The string as UTF-8; false with an error pending when it cannot be converted.
bool Utf8(ZRStringRef string, std::string* out)
{
    char* bytes;
    size_t count;
    if (!ZRStringConvertToUTF8(string, &bytes, &count))
        return false;
    out->assign(bytes, count);
    ZRMemoryDelete(bytes);
    return true;
}

void WriteLine(std::string line)
{
    if (line.empty() || line.back() != '\n')
        line += '\n';
    ZRAutoRef<ZRStreamRef> output;
    if (ZRSStreamGetStandardOutput(output.Out()))
        ZRStreamWrite(output.Get(), line.data(), line.size());
}

}  // namespace

void ZRUnitOutput(ZRStringRef message)
{
    std::string line;
    if (Utf8(message, &line))
        WriteLine(std::move(line));
}

void ZRUnitPlan(ZRNumberRef count)
{
    ZRAutoRef<ZRStringRef> text;
    std::string written;
    if (!ZRValueCopyDescription(count, text.Out()) || !Utf8(text.Get(), &written))
        return;
    // A count given as a real is cut at its point.
    WriteLine("1.." + written.substr(0, written.find('.')));
}

void ZRUnitDiagnostic(ZRValueRef message)
{
    ZRAutoRef<ZRStringRef> description;
    std::string text;
    if (!ZRValueCopyDescription(message, description.Out()) || !Utf8(description.Get(), &text))
        return;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        WriteLine("# " + text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void ZRUnitOutputTest(bool condition, ZRStringRef description, ZRStringRef directive, ZRStringRef reason)
{
    std::string line = condition ? "ok" : "not ok", part;
    if (!ZRStringIsEmpty(description)) {
        if (!Utf8(description, &part))
            return;
        line += " - " + part;
    }
    if (!ZRStringIsEmpty(directive)) {
        if (!Utf8(directive, &part))
            return;
        line += " # " + part;
        // A reason stands only behind a directive.
        if (!ZRStringIsEmpty(reason)) {
            if (!Utf8(reason, &part))
                return;
            line += " " + part;
        }
    }
    WriteLine(std::move(line));
}
