// Normalising line endings: every CR LF and every lone CR first becomes a line feed, the
// separator conversions follow, and the line feeds then become the chosen ending. The work is
// done on a private mutable copy with exact find-and-replace, so the source never changes.
#include "foundation/auto_ref.h"
#include "foundation/string_mutation.h"
#include "foundation/string_search.h"
#include "string_private.h"

namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kVerticalTab = 0x0B;

ZRLineEndingStyle DetectStyle(ZRStringRef string)
{
    uint32_t carriageReturn, lineFeed;
    if (!ZRStringFirstIndexOfChar(string, '\r', 0, kZRStringOptionExact, &carriageReturn))
        return kZRLineEndingStyleLineFeed;
    if (!ZRStringFirstIndexOfChar(string, '\n', 0, kZRStringOptionExact, &lineFeed))
        return kZRLineEndingStyleCarriageReturn;
    if (lineFeed == carriageReturn + 1)
        return kZRLineEndingStyleCarriageReturnLineFeed;
    return carriageReturn < lineFeed ? kZRLineEndingStyleCarriageReturn : kZRLineEndingStyleLineFeed;
}

bool Replace(ZRStringRef string, const char* pattern, const char* replacement)
{
    ZRStringRef from = ZRSTR(pattern), to = ZRSTR(replacement);
    return from != nullptr && to != nullptr && ZRStringFindAndReplace(string, from, to, kZRStringOptionExact);
}

}  // namespace

bool ZRStringNormalizeLineEndings(ZRStringRef string, ZRLineEndingStyle style, uint32_t options, ZRStringRef* out,
                                  ZRLineEndingStyle* outDetected)
{
    ZRAutoRef<ZRStringRef> copy;
    if (!ZRStringMutableCopy(string, copy.Out()) || !Replace(copy.Get(), "\r\n", "\n") ||
        !Replace(copy.Get(), "\r", "\n"))
        return false;
    if ((options & kZRLineEndingOptionLineSeparators) != 0 &&
        !ZRStringFindAndReplaceChar(copy.Get(), kLineSeparator, kVerticalTab, kZRStringOptionExact))
        return false;
    if ((options & kZRLineEndingOptionParagraphSeparators) != 0 &&
        !ZRStringFindAndReplaceChar(copy.Get(), kParagraphSeparator, '\n', kZRStringOptionExact))
        return false;
    if (style == kZRLineEndingStyleCarriageReturn && !Replace(copy.Get(), "\n", "\r"))
        return false;
    if (style == kZRLineEndingStyleCarriageReturnLineFeed && !Replace(copy.Get(), "\n", "\r\n"))
        return false;
    ZRStringRef frozen = copy.Take();
    if (!ZRStringCopyAndRelease(frozen, out)) {
        ZRValueRelease(frozen);
        return false;
    }
    if (outDetected != nullptr)
        *outDetected = DetectStyle(string);
    return true;
}
