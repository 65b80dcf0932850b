// Font answers from constant texts and the screen's charset query.
#include "library/font_queries.h"

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/charset.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

void Text(ZRExecContext& ctxt, const char* text, ZRStringRef* out)
{
    if (!ZRStringCreateWithCString(text, out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

}  // namespace

void ZRInterfaceEvalFontNames(ZRExecContext& ctxt, ZRStringRef, ZRStringRef* out)
{
    // The special names, then the (empty) list of platform families after the last line feed.
    Text(ctxt, "(Default)\n(Styled Text)\n(Menu)\n(Text)\n(Message)\n(Tooltip)\n(System)\n", out);
}

void ZRInterfaceEvalFontSizes(ZRExecContext& ctxt, ZRStringRef, ZRStringRef* out)
{
    Text(ctxt, ZRnoui ? "" : "0", out);
}

void ZRInterfaceEvalFontStyles(ZRExecContext& ctxt, ZRStringRef, uint32_t, ZRStringRef* out)
{
    Text(ctxt, ZRnoui ? "" : "plain\nbold\nitalic\nbold-italic", out);
}

void ZRInterfaceEvalFontLanguage(ZRExecContext& ctxt, ZRStringRef font, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> face;
    const uint32_t length = ZRStringGetLength(font);
    uint32_t comma = 0;
    while (comma < length && ZRStringGetCharAtIndex(font, comma) != u',')
        ++comma;
    if (!ZRStringCopySubstring(font, ZRRange{0, comma}, face.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    const uint8_t charset = ZRscreen != nullptr ? ZRscreen->GetFontCharset(face.Get()) : 0;
    Text(ctxt, ZRCharsetGetName(charset), out);
}
