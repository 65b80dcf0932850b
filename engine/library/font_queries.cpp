// Font answers from constant texts, the platform text layer's families and the screen's charset
// query, and the font files scripts load, kept by the runtime's list of them.
#include "library/font_queries.h"

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "exec/result.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "graphics/platform_text.h"
#include "objects/charset.h"
#include "runtime/font_files.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "system/system.h"

namespace {

// Constant answers are made here. A text that cannot be made has its pending error cleared and
// shows only as an error status on the context, as in the queries below.
void Text(ZRExecContext& ctxt, const char* text, ZRStringRef* out)
{
    if (!ZRStringCreateWithCString(text, out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

// The sort hands over pointers to the list's elements, hence the dereference before the cast. The
// cast holds only because the sorted list contains strings.
int CompareNames(const ZRValueRef* a, const ZRValueRef* b)
{
    return ZRStringCompareTo(static_cast<ZRStringRef>(*a), static_cast<ZRStringRef>(*b), kZRStringOptionExact);
}

// The platform's family names sorted ascending, one a line; empty without a user interface.
bool ListFamilies(ZRStringRef* out)
{
    ZRAutoRef<ZRListRef> lines;
    if (!ZRListCreateMutable('\n', lines.Out()))
        return false;
    // Without a user interface the text layer is not asked for names and the list stays empty, so
    // ZRInterfaceEvalFontNames then answers just its seven built-in entries.
    if (!ZRnoui) {
        ZRAutoRef<ZRProperListRef> names;
        if (!ZRGPlatformFontListNames(names.Out()) || !ZRProperListSort(names.Get(), false, CompareNames))
            return false;
        uint64_t iterator = 0;
        ZRValueRef name = nullptr;
        while (ZRProperListIterate(names.Get(), &iterator, &name))
            if (!ZRListAppend(lines.Get(), name))
                return false;
    }
    return ZRListCopyAsString(lines.Get(), out);
}

// The path a script names, made absolute against the current folder.
bool ResolvePath(ZRExecContext& ctxt, ZRStringRef path, ZRStringRef* out)
{
    // Loading and unloading both resolve the path this way, so a relative path names the same file
    // in both as long as the current folder has not changed in between.
    if (ZRSystemResolvePath(path, out))
        return true;
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

}  // namespace

void ZRInterfaceEvalFontNames(ZRExecContext& ctxt, ZRStringRef, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> families;
    if (!ListFamilies(families.Out()) ||
        !ZRStringFormat(out, "(Default)\n(Styled Text)\n(Menu)\n(Text)\n(Message)\n(Tooltip)\n(System)\n%@",
                        families.Get())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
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
    // Only the part before the first comma is the face: "Serif,bold" stops at 5 and gives "Serif".
    // Without a comma the scan runs to the end and the whole text is used.
    while (comma < length && ZRStringGetCharAtIndex(font, comma) != u',')
        ++comma;
    if (!ZRStringCopySubstring(font, ZRRange{0, comma}, face.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // With no screen the charset is taken as 0 and its name is still answered, so the query does
    // not fail there.
    const uint8_t charset = ZRscreen != nullptr ? ZRscreen->GetFontCharset(face.Get()) : 0;
    Text(ctxt, ZRCharsetGetName(charset), out);
}

void ZRInterfaceExecStartUsingFont(ZRExecContext& ctxt, ZRStringRef path, bool globally)
{
    ZRAutoRef<ZRStringRef> resolved;
    if (!ResolvePath(ctxt, path, resolved.Out()))
        return;
    // A file that will not load raises no script error: the reason goes into the result, which a
    // success empties. Only a path that cannot be resolved sets the error status.
    if (ZRFontLoadFile(resolved.Get(), globally)) {
        ZRExecContextClearResult(&ctxt);
        return;
    }
    ZRErrorReset();
    ZRExecContextSetResultToCString(&ctxt, "can't load font file");
}

void ZRInterfaceExecStopUsingFont(ZRExecContext& ctxt, ZRStringRef path)
{
    ZRAutoRef<ZRStringRef> resolved;
    if (!ResolvePath(ctxt, path, resolved.Out()))
        return;
    if (ZRFontUnloadFile(resolved.Get(), false)) {
        ZRExecContextClearResult(&ctxt);
        return;
    }
    ZRErrorReset();
    ZRExecContextSetResultToCString(&ctxt, "can't unload font file");
}

void ZRInterfaceGetFontFilesInUse(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, uint32_t& count, ZRStringRef*& lines)
{
    if (!ZRFontListLoadedFiles(&lines, &count)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}
