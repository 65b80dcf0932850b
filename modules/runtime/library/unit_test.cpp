// The natives behind the unit test module: results in the Test Anything Protocol, written to the
// standard output stream as UTF-8 lines.
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "foundation/utf8_text.h"
#include "foundation/value.h"
#include "modules/standard_library.h"

namespace {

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
    WriteLine(ZRStringToUTF8StdString(message));
}

void ZRUnitPlan(ZRNumberRef count)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRValueCopyDescription(count, text.Out()))
        return;
    const std::string written = ZRStringToUTF8StdString(text.Get());
    // A count given as a real is cut at its point.
    WriteLine("1.." + written.substr(0, written.find('.')));
}

void ZRUnitDiagnostic(ZRValueRef message)
{
    ZRAutoRef<ZRStringRef> description;
    if (!ZRValueCopyDescription(message, description.Out()))
        return;
    const std::string text = ZRStringToUTF8StdString(description.Get());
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
    std::string line = condition ? "ok" : "not ok";
    if (!ZRStringIsEmpty(description)) {
        line += " - ";
        line += ZRStringToUTF8StdString(description);
    }
    if (!ZRStringIsEmpty(directive)) {
        line += " # ";
        line += ZRStringToUTF8StdString(directive);
        // A reason stands only behind a directive.
        if (!ZRStringIsEmpty(reason)) {
            line += ' ';
            line += ZRStringToUTF8StdString(reason);
        }
    }
    WriteLine(std::move(line));
}
