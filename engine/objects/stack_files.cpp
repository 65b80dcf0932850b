// What a stack knows of files: its stack-file list (name to path, relative paths taken from the
// stack's own folder), its file name, paths relative to it, and the script of a script-only
// stack. On Linux only a leading "/" makes a path absolute.
#include <cstdio>
#include <string>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system_file.h"
#include "foundation/value.h"
#include "objects/card.h"
#include "objects/dispatcher.h"
#include "objects/path.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"
#include "stack_private.h"

namespace {

// An empty path counts as relative; the length test also keeps index 0 from being read on it.
bool BeginsWithSlash(ZRStringRef path)
{
    return ZRStringGetLength(path) > 0 && ZRStringGetCharAtIndex(path, 0) == '/';
}

// The index just past the last "/" of the path, or 0 when it has none.
uint32_t FolderLength(ZRStringRef path)
{
    // Runs from the end with i one past the character tested, so the unsigned counter stops at 0
    // without wrapping. For "/a/b.z" the last slash is at index 2 and the result is 3, the length
    // of "/a/".
    for (uint32_t i = ZRStringGetLength(path); i > 0; --i)
        if (ZRStringGetCharAtIndex(path, i - 1) == '/')
            return i;
    return 0;
}

// The path less a leading "./".
bool WithoutDotSlash(ZRStringRef path, ZRStringRef* out)
{
    uint32_t length = ZRStringGetLength(path);
    // One "./" is taken off, not a run of them: "./a/b" gives "a/b", and "././a" gives "./a". A
    // path of just "./" gives an empty range.
    if (length >= 2 && ZRStringGetCharAtIndex(path, 0) == '.' && ZRStringGetCharAtIndex(path, 1) == '/')
        return ZRStringCopySubstring(path, ZRRange{2, length - 2}, out);
    return ZRStringCopy(path, out);
}

// The folder of base (up to and including its last "/") followed by path.
bool JoinToFolder(ZRStringRef base, ZRStringRef path, ZRStringRef* out)
{
    // With base "/apps/main.z" and path "lib/b.z" the folder is "/apps/" and the result
    // "/apps/lib/b.z". The folder keeps its slash, so the format adds none; a base without a slash
    // leaves the path as it is.
    ZRAutoRef<ZRStringRef> folder;
    return ZRStringCopySubstring(base, ZRRange{0, FolderLength(base)}, folder.Out()) &&
           ZRStringFormat(out, "%@%@", folder.Get(), path);
}


}  // namespace

void ZRStackWriteToStandardError(const std::string& text)
{
    ZRAutoRef<ZRStreamRef> stream;
    if (ZRSStreamGetStandardError(stream.Out()))
        ZRStreamWrite(stream.Get(), text.data(), text.size());
    // A failure to open or write the stream is dropped here, and so is an error that was already
    // pending when the call was made.
    ZRErrorReset();
}

// The list owns one reference to each name and path, held as bare values, so they have to be
// released before the entries go.
void ZRStack::ClearStackFiles()
{
    for (StackFile& file : m_stackFiles) {
        ZRValueRelease(file.name);
        ZRValueRelease(file.path);
    }
    m_stackFiles.clear();
}

// Builds the same form that SetStackFiles reads: one "name,path" per line, with no newline after
// the last. The caller's out is written only once the whole text is built.
bool ZRStack::GetStackFiles(ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCopy(kZREmptyString, text.Out()))
        return false;
    for (size_t i = 0; i < m_stackFiles.size(); ++i) {
        ZRAutoRef<ZRStringRef> next;
        if (!ZRStringFormat(next.Out(), i == 0 ? "%@%@,%@" : "%@\n%@,%@", text.Get(), m_stackFiles[i].name,
                            m_stackFiles[i].path))
            return false;
        text.Reset(next.Take());
    }
    *out = text.Take();
    return true;
}

// Replaces the whole list; the old entries are gone before the new text is read. Each line is
// split at its first comma, so "a,b,c" gives the name "a" and the path "b,c".
bool ZRStack::SetStackFiles(ZRStringRef text)
{
    ClearStackFiles();
    uint32_t length = ZRStringGetLength(text);
    for (uint32_t start = 0; start < length;) {
        uint32_t end = start;
        while (end < length && ZRStringGetCharAtIndex(text, end) != '\n')
            ++end;
        uint32_t comma = start;
        while (comma < end && ZRStringGetCharAtIndex(text, comma) != ',')
            ++comma;
        // A line without a comma, or with nothing after it, is skipped without an error. For
        // "lib,x/l.z" start is 0, comma 3 and end 9, so the path is the 5 characters from index 4.
        if (comma < end && comma + 1 < end) {
            ZRAutoRef<ZRStringRef> name, path;
            if (!ZRStringCopySubstring(text, ZRRange{start, comma - start}, name.Out()) ||
                !ZRStringCopySubstring(text, ZRRange{comma + 1, end - comma - 1}, path.Out()))
                return false;
            // The auto references keep ownership until push_back has succeeded, so running out of
            // memory releases both strings. Only afterwards does Take hand them to the list entry.
            try {
                m_stackFiles.push_back(StackFile{name.Get(), path.Get()});
            } catch (const std::bad_alloc&) {
                return ZRErrorThrowOutOfMemory();
            }
            (void)name.Take();
            (void)path.Take();
        }
        start = end + 1;
    }
    // The flag follows the entries that were kept, so a text made only of skipped lines clears it.
    SetFlag(!m_stackFiles.empty(), kZRStackFlagHasStackFiles);
    return true;
}

// The first entry whose name matches without regard to case wins. No match is still a success,
// with kZREmptyString as the result, so callers must test for an empty path as well as for
// failure.
bool ZRStack::ResolveStackFile(ZRStringRef name, ZRStringRef* out)
{
    for (const StackFile& file : m_stackFiles) {
        if (!ZRStringIsEqualTo(file.name, name, kZRStringOptionCaseless))
            continue;
        // The path is returned as listed when it is absolute or when the stack's file name gives
        // no folder to put in front of it.
        if (ZRStringIsEmpty(m_fileName) || FolderLength(m_fileName) == 0 || BeginsWithSlash(file.path))
            return ZRStringCopy(file.path, out);
        return JoinToFolder(m_fileName, file.path, out);
    }
    return ZRStringCopy(kZREmptyString, out);
}

bool ZRStack::SetFileName(ZRStringRef path)
{
    ZRStringRef normalized = nullptr;
    // Normalizing comes before the release, so a failure leaves the old file name in place.
    if (!ZRPathNormalize(path, &normalized))
        return false;
    ZRValueRelease(m_fileName);
    m_fileName = normalized;
    return true;
}

uint32_t ZRStack::SaveStackFile(ZRStringRef path, int32_t format)
{
    // The saveStackRequest handler may delete this stack; the handle is what tells whether
    // GetMainStack may still be called afterwards.
    ZRObjectHandle self(this);
    if (ZRCard* card = EnsureCurrentCard()) {
        ZRExecStatus status = card->SendMessage(ZREngineName<"saveStackRequest">());
        // Any status but pass or not handled, an error included, ends the save here with 0 and
        // nothing is written.
        if (status != kZRExecStatusPass && status != kZRExecStatusNotHandled)
            return 0;
    } else {
        // A stack that can't get a card has nobody to ask, so the save goes ahead without the
        // message.
        ZRErrorReset();
    }
    ZRStack* main = self.IsValid() ? GetMainStack() : nullptr;
    if (main == nullptr || ZRdispatcher == nullptr)
        return 2;
    return ZRdispatcher->SaveStack(main, path, format);
}

// False means that no path could be made, not that an error is pending: the early exits throw none
// and the last one resets its own.
bool ZRStack::ResolveFilePath(ZRStringRef path, ZRStringRef* out)
{
    if (ZRStringIsEmpty(path))
        return false;
    // A stack with no file name of its own, such as a substack, borrows its parent's.
    ZRStringRef base = m_fileName;
    if (ZRStringIsEmpty(base)) {
        ZRObject* parent = GetParent();
        base = parent != nullptr ? parent->GetFileName() : nullptr;
    }
    if (base == nullptr || FolderLength(base) == 0)
        return false;
    ZRAutoRef<ZRStringRef> relative;
    if (!WithoutDotSlash(path, relative.Out()) || !JoinToFolder(base, relative.Get(), out)) {
        ZRErrorReset();
        return false;
    }
    return true;
}

bool ZRStack::ResolveExistingFilePath(ZRStringRef path, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> resolved;
    ZRSFileType type;
    // The resolved path counts only if the file system can give its type; otherwise the path goes
    // back as the caller wrote it.
    if (ResolveFilePath(path, resolved.Out()) && ZRSFileGetType(resolved.Get(), true, &type)) {
        *out = resolved.Take();
        return true;
    }
    ZRErrorReset();
    return ZRStringCopy(path, out);
}

// Unlike ResolveFilePath this starts from the process's current folder: with "/work" current,
// "./a.z" becomes "/work/a.z". An empty path stays empty.
bool ZRStack::ResolveDotPath(ZRStringRef path, ZRStringRef* out)
{
    if (ZRStringIsEmpty(path))
        return ZRStringCopy(path, out);
    ZRAutoRef<ZRStringRef> folder, relative;
    return ZRSFileGetCurrentDirectory(folder.Out()) && WithoutDotSlash(path, relative.Out()) &&
           ZRStringFormat(out, "%@/%@", folder.Get(), relative.Get());
}

bool ZRStack::CheckLoadedScript(ZRStringRef text, const char* fileName)
{
    SetScript(text);
    SetFlag(!ZRStringIsEmpty(text), kZRObjectFlagHasScript);
    // The old handler list goes before parsing, so that the count below can't include handlers of
    // the previous script.
    SetHandlerList(nullptr);
    // Cleared first, so that the position reported below belongs to this parse.
    ZRErrorListClear(&ZRparseerrors);
    if (!ParseScript(false, true)) {
        uint16_t line = 0, column = 0;
        ZRparseerrors.GetFirstPosition(&line, &column);
        ZRStackWriteToStandardError(std::string(fileName) + ": Script parsing error at line " + std::to_string(line) +
                             ", column " + std::to_string(column) + "\n");
        return false;
    }
    // An empty script compiles to no list at all.
    uint32_t handlers = 0;
    // Handler types are numbered from 1, so the loop includes kZRScriptHandlerTypeCount itself.
    for (uint32_t type = 1; GetHandlerList() != nullptr && type <= kZRScriptHandlerTypeCount; ++type)
        handlers += GetHandlerList()->GetHandlerCount(ZRScriptHandlerType(type));
    if (handlers == 0) {
        ZRStackWriteToStandardError(std::string(fileName) + ": Script has no handlers\n");
        return false;
    }
    return true;
}

// Sets the text without parsing it. Dropping the handler list and the failed-to-compile bit keeps
// the new text from being judged by the old one's result.
bool ZRStack::SetScriptFromText(ZRStringRef text)
{
    SetScript(text);
    SetFlag(!ZRStringIsEmpty(text), kZRObjectFlagHasScript);
    SetHandlerList(nullptr);
    SetHandlerFlags(uint8_t(GetHandlerFlags() & ~kZRObjectScriptFailedToCompile));
    m_scriptOnly = true;
    return EnsureCard();
}
