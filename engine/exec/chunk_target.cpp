// Chunks as targets: puts into a variable or a chunk of one, or into an object's text, and
// counting the chunks or objects of what a chunk names. A variable target marks the variable's
// own text; the put releases that reference before it splices, so a variable that owns a mutable
// string is changed in place rather than copied, and what the line, item and word searches found
// before the change stays for the next ones. A put past the end inserts the missing delimiters
// in place too. A URL target rewrites the URL's contents: a text chunk of them is spliced into a
// copy, a whole URL takes the value (or the old contents joined with it), and the result is
// stored back.
#include <memory>
#include <utility>

#include "exec/chunk.h"
#include "exec/chunk_marking.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/url_contents.h"
#include "exec/var_ref.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_mutation.h"
#include "foundation/value.h"
#include "library/object_resolvers.h"
#include "objects/object.h"
#include "objects/stack.h"

namespace {

constexpr ZRScriptErrorCode kErrorNoVariable = 65;
constexpr ZRScriptErrorCode kErrorCountSource = 66;
constexpr ZRScriptErrorCode kErrorNoObject = 77;
constexpr ZRScriptErrorCode kErrorMarking = 83;
constexpr ZRScriptErrorCode kErrorVariableValue = 96;
constexpr ZRScriptErrorCode kErrorCannotPut = 97;
constexpr ZRScriptErrorCode kErrorValueNotText = 85;
constexpr ZRScriptErrorCode kErrorBinaryPut = 766;
constexpr uint32_t kWholeObjectFinish = 0x7FFFFFFF;

// The new contents of a whole URL: the value itself for "into"; otherwise the old contents joined
// with it, as text when both are text and as bytes otherwise, and *encoding the old contents' own.
// Null, with the read's result, when the URL names a file that is there but could not be read.
bool JoinURLContents(ZRExecContext& ctxt, ZRStringRef url, ZRChunkPreposition preposition, ZRValueRef value,
                     ZRValueRef* out, ZRTextEncoding* encoding)
{
    if (preposition == kZRChunkPrepositionInto) {
        *out = ZRRetain(value);
        return true;
    }
    ZRAutoRef<ZRValueRef> old;
    bool unreadable;
    if (!ZRExecContextGetURLContents(ctxt, url, old.Out(), &unreadable, encoding))
        return false;
    if (unreadable) {
        *out = nullptr;  // the read's result says why nothing is written
        return true;
    }
    const bool after = preposition == kZRChunkPrepositionAfter;
    ZRValueRef first = after ? old.Get() : value;
    ZRValueRef second = after ? value : old.Get();
    if (ZRValueGetTypeCode(old.Get()) == kZRValueTypeCodeString && ZRValueGetTypeCode(value) == kZRValueTypeCodeString) {
        ZRAutoRef<ZRStringRef> joined;
        if (!ZRStringMutableCopy(static_cast<ZRStringRef>(first), joined.Out()) ||
            !ZRStringAppend(joined.Get(), static_cast<ZRStringRef>(second))) {
            ZRErrorReset();
            return ctxt.ThrowError(kErrorCannotPut);
        }
        *out = joined.Take();
        return true;
    }
    ZRAutoRef<ZRDataRef> head, tail, joined;
    if (!ctxt.ConvertToData(first, head.Out()) || !ctxt.ConvertToData(second, tail.Out()))
        return ctxt.ThrowError(kErrorCannotPut);
    if (!ZRDataCreateMutable(0, joined.Out()) || !ZRDataAppend(joined.Get(), head.Get()) ||
        !ZRDataAppend(joined.Get(), tail.Get())) {
        ZRErrorReset();
        return ctxt.ThrowError(kErrorCannotPut);
    }
    *out = joined.Take();
    return true;
}

}  // namespace

bool ZRChunk::PutIntoURL(ZRExecContext& ctxt, ZRChunkPreposition preposition, ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> url;
    if (!ctxt.EvalExprAsString(m_url->start, kErrorNoObject, url.Out()))
        return false;
    ZRAutoRef<ZRValueRef> contents;
    ZRTextEncoding encoding = kZRTextEncodingNative;  // a file's old contents are written back in it
    if (HasTextTerms() || m_byte != nullptr) {
        // A chunk of the URL's contents: spliced into a copy of them, as text, or as bytes for
        // a byte chunk.
        ZRAutoRef<ZRValueRef> old;
        ZRMarkedText marked;
        bool unreadable;
        if (!ZRExecContextGetURLContents(ctxt, url.Get(), old.Out(), &unreadable, &encoding))
            return ctxt.HasError() ? false : ctxt.ThrowError(kErrorValueNotText);
        // A file that is there but was not read is not written over with the put alone; the
        // read's result says why.
        if (unreadable)
            return true;
        if (HasTextTerms()) {
            ZRStringRef oldText;
            if (!ctxt.ConvertToString(old.Get(), &oldText))
                return ctxt.HasError() ? false : ctxt.ThrowError(kErrorValueNotText);
            marked.Reset(oldText);
        } else {
            ZRDataRef oldBytes;
            if (!ctxt.ConvertToData(old.Get(), &oldBytes))
                return ctxt.HasError() ? false : ctxt.ThrowError(kErrorValueNotText);
            marked.Reset(oldBytes);
        }
        if (!MarkTextTerms(ctxt, true, false, marked) || ctxt.HasError())
            return ctxt.ThrowError(kErrorMarking);
        ZRRange range{marked.start, marked.GetLength()};
        if (preposition == kZRChunkPrepositionAfter)
            range = ZRRange{marked.finish, 0};
        else if (preposition == kZRChunkPrepositionBefore)
            range = ZRRange{marked.start, 0};
        if (ZRValueGetTypeCode(marked.text) == kZRValueTypeCodeData) {
            ZRAutoRef<ZRDataRef> bytes, spliced;
            if (!ctxt.ConvertToData(value, bytes.Out()))
                return ctxt.HasError() ? false : ctxt.ThrowError(kErrorValueNotText);
            if (!ZRDataMutableCopy(static_cast<ZRDataRef>(marked.text), spliced.Out()) ||
                !ZRDataReplace(spliced.Get(), range, bytes.Get())) {
                ZRErrorReset();
                return ctxt.ThrowError(kErrorCannotPut);
            }
            contents = ZRAutoRef<ZRValueRef>(spliced.Take());
        } else {
            ZRAutoRef<ZRStringRef> text, spliced;
            if (!ctxt.ConvertToString(value, text.Out()))
                return ctxt.HasError() ? false : ctxt.ThrowError(kErrorValueNotText);
            if (!ZRStringMutableCopy(static_cast<ZRStringRef>(marked.text), spliced.Out()) ||
                !ZRStringReplace(spliced.Get(), range, text.Get())) {
                ZRErrorReset();
                return ctxt.ThrowError(kErrorCannotPut);
            }
            contents = ZRAutoRef<ZRValueRef>(spliced.Take());
        }
    } else if (!JoinURLContents(ctxt, url.Get(), preposition, value, contents.Out(), &encoding)) {
        return false;
    } else if (contents.Get() == nullptr) {
        return true;
    }
    ZRExecContextClearResult(&ctxt);
    return ZRExecContextSetURLContents(ctxt, url.Get(), contents.Get(), encoding) && !ctxt.HasError();
}

bool ZRChunk::EvalVariableChunk(ZRExecContext& ctxt, bool wholeChunk, bool fill, ZRVariableChunkTarget& out)
{
    if (m_destination == nullptr)
        return ctxt.ThrowError(kErrorNoVariable);
    out.variable = m_destination;
    out.kind = GetInnermostTextKind();
    if (!HasTextTerms() && m_byte == nullptr)
        return true;
    ZRExecValue current;
    ZRAutoRef<ZRValueRef> value;
    if (!m_destination->EvalContainer(ctxt, out.container) || !out.container.EvalExecValue(ctxt, current) ||
        !ctxt.ExecValueToValueRef(current, value.Out()))
        return ctxt.ThrowError(kErrorVariableValue);
    // Data keeps its bytes for a byte chunk; anything else is marked as text, also for bytes,
    // whose range is then one of the text.
    ZRValueRef held = value.Get();
    if (m_byte != nullptr && !HasTextTerms() && held != nullptr && ZRValueGetTypeCode(held) == kZRValueTypeCodeData) {
        out.text.Reset(value.Take());
    } else {
        ZRStringRef text;
        if (!ctxt.ConvertToString(held, &text))
            return ctxt.ThrowError(kErrorVariableValue);
        out.text.Reset(text);
        value.Reset();
    }
    ZRAutoRef<ZRValueRef> marked(ZRRetain(out.text.text));
    if (!MarkTextTerms(ctxt, fill, wholeChunk, out.text) || ctxt.HasError())
        return ctxt.ThrowError(kErrorMarking);
    if (out.text.added > 0 && ZRValueGetTypeCode(marked.Get()) == kZRValueTypeCodeString)
        out.unfilled.Reset(static_cast<ZRStringRef>(marked.Take()));
    return true;
}

bool ZRVariableChunkRead(ZRExecContext& ctxt, ZRChunk& chunk, ZRVariableChunkTarget& target, ZRValueRef* out)
{
    *out = nullptr;
    chunk.GetVariableReference()->ClearUnsetMarker(ctxt);
    if (!chunk.EvalVariableChunk(ctxt, false, true, target))
        return false;
    const ZRMarkedText& text = target.text;
    if (text.text != nullptr && ZRValueGetTypeCode(text.text) == kZRValueTypeCodeData) {
        ZRDataRef bytes;
        if (!ZRMarkedTextCopyBytes(ctxt, text, &bytes))
            return false;
        *out = bytes;
        return true;
    }
    ZRStringRef part;
    if (!ZRMarkedTextCopySubstring(ctxt, text, &part))
        return false;
    *out = part;
    return true;
}

namespace {

// Whether the text a target marked (marked) is the variable's whole text as it stands, or that of
// the element the target names.
bool IsVariableText(ZRExecContext& ctxt, const ZRVariableChunkTarget& target, ZRValueRef marked)
{
    if (marked == nullptr || ZRValueGetTypeCode(marked) != kZRValueTypeCodeString)
        return false;
    const ZRKeyPath path = target.container.GetPath();
    if (path.m_count != 0)
        return target.container.GetVariable()->PeekValueAtPath(path, ctxt.GetKeysCaseSensitive()) == marked;
    ZRValueRef held = target.container.GetVariable()->GetValueRef();
    if (held == marked)
        return true;
    if (held == nullptr || ZRValueGetTypeCode(held) != kZRValueTypeCodeString ||
        !ZRStringIsMutable(static_cast<ZRStringRef>(held)))
        return false;
    // A mutable text reads as the immutable text it shares, which is what was marked.
    ZRStringRef shared;
    if (!ZRStringCopy(static_cast<ZRStringRef>(held), &shared)) {
        ZRErrorReset();
        return false;
    }
    ZRValueRelease(shared);
    return shared == marked;
}

// The text a target marked when it is the variable's text and what chunk searches found in it is
// still known: a change of that text in place can keep it. Not when announcing the change may run
// script, which could change the text again.
ZRStringRef FollowableText(ZRExecContext& ctxt, const ZRVariableChunkTarget& target, ZRValueRef marked)
{
    if (target.container.GetVariable()->IsAnnounced() || !IsVariableText(ctxt, target, marked) ||
        !ZRChunkMarksWatch(static_cast<ZRStringRef>(marked)))
        return nullptr;
    return static_cast<ZRStringRef>(marked);
}

// The delimiters that filling added and the text after them, to go into the variable's own text
// where the delimiters were missing (*at): the same text as the filled copy, made in place. False
// when the put is not that insertion (the copy is then stored whole), or memory ran out.
bool FilledInsertion(ZRExecContext& ctxt, const ZRVariableChunkTarget& target, ZRRange range, ZRStringRef text,
                     ZRStringRef* out, uint32_t* at)
{
    const ZRMarkedText& marked = target.text;
    if (target.unfilled.Get() == nullptr || range.length != 0 || range.offset != marked.start ||
        marked.start < marked.added || !IsVariableText(ctxt, target, target.unfilled.Get()))
        return false;
    *at = marked.start - marked.added;
    ZRAutoRef<ZRStringRef> insertion;
    if (!ZRStringMutableCopySubstring(static_cast<ZRStringRef>(marked.text), ZRRange{*at, marked.added},
                                      insertion.Out()) ||
        !ZRStringAppend(insertion.Get(), text)) {
        ZRErrorReset();
        return false;
    }
    *out = insertion.Take();
    return true;
}

// After the put: the next chunk search of the variable's text marks the immutable text that the
// changed text shares, or the element's own text, so that is what the kept searches now belong to.
void FollowReplace(ZRExecContext& ctxt, ZRVariable* variable, ZRKeyPath path, ZRStringRef before, ZRRange range,
                   uint32_t kept)
{
    if (path.m_count != 0) {
        ZRValueRef element = variable->PeekValueAtPath(path, ctxt.GetKeysCaseSensitive());
        if (element != nullptr && ZRValueGetTypeCode(element) == kZRValueTypeCodeString &&
            ZRStringGetLength(static_cast<ZRStringRef>(element)) != 0)
            ZRChunkMarksFollowReplace(before, static_cast<ZRStringRef>(element), range,
                                      ZRStringGetLength(static_cast<ZRStringRef>(element)) - kept);
        return;
    }
    ZRValueRef held = variable->GetValueRef();
    if (held == nullptr || ZRValueGetTypeCode(held) != kZRValueTypeCodeString ||
        !ZRStringIsMutable(static_cast<ZRStringRef>(held)) || ZRStringGetLength(static_cast<ZRStringRef>(held)) == 0)
        return;
    ZRStringRef now;
    if (!ZRStringCopy(static_cast<ZRStringRef>(held), &now)) {
        ZRErrorReset();
        return;
    }
    ZRValueRelease(now);  // the variable's text holds it
    ZRChunkMarksFollowReplace(before, now, range, ZRStringGetLength(now) - kept);
}

// The text a chunk search of the container's text marks as it stands (borrowed), when what the
// searches found in it is still known and a change in place can keep it; else null.
ZRStringRef FollowableCurrentText(ZRExecContext& ctxt, const ZRContainer& container)
{
    ZRVariable* variable = container.GetVariable();
    if (variable->IsAnnounced())
        return nullptr;
    const ZRKeyPath path = container.GetPath();
    ZRValueRef held =
        path.m_count != 0 ? variable->PeekValueAtPath(path, ctxt.GetKeysCaseSensitive()) : variable->GetValueRef();
    if (held == nullptr || ZRValueGetTypeCode(held) != kZRValueTypeCodeString)
        return nullptr;
    auto* text = static_cast<ZRStringRef>(held);
    if (path.m_count == 0 && ZRStringIsMutable(text)) {
        // A mutable text reads as the immutable text it shares.
        ZRStringRef shared;
        if (!ZRStringCopy(text, &shared)) {
            ZRErrorReset();
            return nullptr;
        }
        ZRValueRelease(shared);  // the variable's text holds it
        text = shared;
    }
    return ZRChunkMarksWatch(text) ? text : nullptr;
}

// Replaces range of the container's text. before is the text the searches to keep were made in,
// or null to keep none; it was told of the change (ZRChunkMarksBeforeReplace) while it was alive,
// and kept is its length less the range's.
bool ReplaceKeepingSearches(ZRExecContext& ctxt, const ZRContainer& container, ZRStringRef before, uint32_t kept,
                            ZRValueRef value, ZRRange range)
{
    ZRVariable* variable = container.GetVariable();
    const ZRKeyPath path = container.GetPath();
    if (value != nullptr ? !variable->ReplaceRange(ctxt, value, range, path)
                         : !variable->DeleteRange(ctxt, range, path))
        return false;
    if (before != nullptr)
        FollowReplace(ctxt, variable, path, before, range, kept);
    return true;
}

}  // namespace

bool ZRVariableChunkReplace(ZRExecContext& ctxt, ZRVariableChunkTarget& target, ZRValueRef value, ZRRange range)
{
    ZRValueRef marker = target.unfilled.Get() != nullptr ? target.unfilled.Get() : target.text.text;
    ZRStringRef before = FollowableText(ctxt, target, marker);
    const uint32_t kept = before != nullptr ? ZRStringGetLength(before) - range.length : 0;
    if (before != nullptr)
        ZRChunkMarksBeforeReplace(before, range);
    target.text.Release();
    target.unfilled.Reset();
    return ReplaceKeepingSearches(ctxt, target.container, before, kept, value, range);
}

bool ZRVariableDeleteRangeKeepingSearches(ZRExecContext& ctxt, const ZRContainer& container, ZRRange range)
{
    ZRStringRef before = FollowableCurrentText(ctxt, container);
    // A range marked in a text that a term's handler has since changed is no range of this one.
    if (before != nullptr && uint64_t(range.offset) + range.length > ZRStringGetLength(before))
        before = nullptr;
    const uint32_t kept = before != nullptr ? ZRStringGetLength(before) - range.length : 0;
    if (before != nullptr)
        ZRChunkMarksBeforeReplace(before, range);
    return ReplaceKeepingSearches(ctxt, container, before, kept, nullptr, range);
}

bool ZRVariableChunkPut(ZRExecContext& ctxt, ZRVariableChunkTarget& target, ZRValueRef value,
                        ZRChunkPreposition preposition)
{
    target.variable->ClearUnsetMarker(ctxt);
    if (target.kind == kZRChunkTermNone)
        return target.variable->Set(ctxt, value, ZRChunkPutModeOf(preposition));
    ZRMarkedText& marked = target.text;
    ZRRange range{marked.start, marked.GetLength()};
    if (preposition == kZRChunkPrepositionAfter)
        range = ZRRange{marked.finish, 0};
    else if (preposition == kZRChunkPrepositionBefore)
        range.length = 0;
    ZRAutoRef<ZRValueRef> bytes;
    if (target.kind == kZRChunkTermByte) {
        ZRDataRef data;
        if (!ctxt.ConvertToData(value, &data))
            return false;
        bytes.Reset(data);
        value = data;
    }
    ZRAutoRef<ZRStringRef> insertion;
    if (marked.added > 0) {
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.ConvertToString(value, text.Out()))
            return false;
        uint32_t at;
        if (FilledInsertion(ctxt, target, range, text.Get(), insertion.Out(), &at)) {
            range = ZRRange{at, 0};
            value = insertion.Get();
        } else {
            // Filling made a text of the target's own: splice into it and store it whole.
            if (!ZRStringReplace(static_cast<ZRStringRef>(marked.text), range, text.Get())) {
                ZRErrorReset();
                ctxt.SetStatus(kZRExecStatusError);
                return false;
            }
            target.unfilled.Reset();
            ZRAutoRef<ZRValueRef> filled(marked.text);
            marked.text = nullptr;
            return target.container.Set(ctxt, filled.Get(), kZRPutInto);
        }
    }
    return ZRVariableChunkReplace(ctxt, target, value, range);
}

bool ZRChunk::EvalObjectChunk(ZRExecContext& ctxt, bool wholeChunk, bool fill, ZRObjectChunkTarget& out)
{
    ResolveObject(ctxt, out.object, true);
    if (out.object.GetObject() == nullptr) {
        ctxt.SetStatus(kZRExecStatusError);
        return ctxt.ThrowError(kErrorNoObject);
    }
    return MarkObjectText(ctxt, wholeChunk, fill, out);
}

bool ZRChunk::MarkObjectText(ZRExecContext& ctxt, bool wholeChunk, bool fill, ZRObjectChunkTarget& out)
{
    // The text terms of a reference that the resolution read stand in for the chunk's own.
    std::unique_ptr<ZRChunk> named(std::exchange(m_textSource, nullptr));
    const bool namedText = named != nullptr && (named->HasTextTerms() || named->m_byte != nullptr);
    if (!HasTextTerms() && m_byte == nullptr && !namedText) {
        out.kind = kZRChunkTermNone;
        out.text.Release();
        out.text.finish = kWholeObjectFinish;
        return true;
    }
    if (!ZRInterfaceGetObjectText(ctxt, out.object, wholeChunk, out.text))
        return false;
    if (!MarkTextTermsOf(ctxt, named.get(), fill, wholeChunk, out.text) || ctxt.HasError())
        return ctxt.ThrowError(kErrorMarking);
    // A term's expression may have run a handler that deleted the object.
    if (out.object.GetObject() == nullptr) {
        ctxt.SetStatus(kZRExecStatusError);
        return ctxt.ThrowError(kErrorNoObject);
    }
    out.kind = GetInnermostTextKindWith(named.get());
    return true;
}

bool ZRChunk::Put(ZRExecContext& ctxt, ZRChunkPreposition preposition, ZRValueRef value, bool binary)
{
    if (m_elements != nullptr)
        return ctxt.ThrowError(kErrorCannotPut);
    if (m_destination == nullptr) {
        if (m_url != nullptr && m_url->code == kZRChunkTermURL && !HasObjectTerms())
            return PutIntoURL(ctxt, preposition, value);
        if (m_url != nullptr)
            return ctxt.ThrowError(kErrorNoObject);
        ZRObjectChunkTarget target;
        if (!EvalObjectChunk(ctxt, false, true, target))
            return false;
        const ZRObjectType type = target.object.GetObject()->GetType();
        if (binary) {
            // Binary text goes into fields alone: UTF-16 in host order, stored as the field's text.
            ZRAutoRef<ZRDataRef> data;
            if (type != kZRObjectTypeField || !ctxt.ConvertToData(value, data.Out()))
                return ctxt.ThrowError(kErrorBinaryPut);
            ZRAutoRef<ZRStringRef> text;
            if (!ZRStringDecode(data.Get(), kZRStringEncodingUTF16, false, text.Out())) {
                ZRErrorReset();
                ctxt.SetStatus(kZRExecStatusError);
                return false;
            }
            return ZRObjectPutText(ctxt, target, text.Get(), preposition) && !ctxt.HasError();
        }
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.ConvertToString(value, text.Out()))
            return ctxt.ThrowError(kErrorValueNotText);
        switch (type) {
        case kZRObjectTypeField:
        case kZRObjectTypeAudioClip:
        case kZRObjectTypeVideoClip:
        case kZRObjectTypeButton:
        case kZRObjectTypeImage:
            return ZRObjectPutText(ctxt, target, text.Get(), preposition) && !ctxt.HasError();
        default:
            return ctxt.ThrowError(kErrorCannotPut);
        }
    }
    // A variable that read as its own name is empty once it is put into.
    m_destination->ClearUnsetMarker(ctxt);
    ZRVariableChunkTarget target;
    if (!EvalVariableChunk(ctxt, false, true, target) || !ZRVariableChunkPut(ctxt, target, value, preposition))
        return false;
    return !ctxt.HasError();
}

ZRPutMode ZRChunkPutModeOf(ZRChunkPreposition preposition)
{
    switch (preposition) {
    case kZRChunkPrepositionAfter:
        return kZRPutAfter;
    case kZRChunkPrepositionBefore:
        return kZRPutBefore;
    default:
        return kZRPutInto;
    }
}

bool ZRChunk::PutExecValue(ZRExecContext& ctxt, ZRChunkPreposition preposition, ZRExecValue& value, bool binary)
{
    if (IsVariableChunk() && !binary) {
        // A whole variable takes the value as it is (a number stays unboxed), or appends or
        // prepends its text in place.
        return m_destination->PutExecValue(ctxt, value, ZRChunkPutModeOf(preposition)) && !ctxt.HasError();
    }
    ZRAutoRef<ZRValueRef> boxed;
    if (!ctxt.ExecValueToValueRef(value, boxed.Out()))
        return false;
    return Put(ctxt, preposition, boxed.Get(), binary);
}

bool ZRChunk::CountChunks(ZRExecContext& ctxt, ZRChunkTermCode kind, uint32_t part, uint32_t* out)
{
    if (kind == kZRChunkTermByte) {
        ZRAutoRef<ZRDataRef> data;
        if (!ctxt.EvalExprAsData(this, kErrorCountSource, data.Out()))
            return false;
        *out = ZRDataGetLength(data.Get());
        return true;
    }
    if (kind == kZRChunkTermElement) {
        ZRAutoRef<ZRValueRef> value;
        if (!ctxt.EvalExprAsValue(this, kErrorCountSource, value.Out()))
            return false;
        const bool isArray = value.Get() != nullptr && ZRValueGetTypeCode(value.Get()) == kZRValueTypeCodeArray;
        *out = isArray ? ZRArrayGetCount(static_cast<ZRArrayRef>(value.Get())) : 0;
        return true;
    }
    if (kind >= kZRChunkTermLine && kind <= kZRChunkTermCodeunit) {
        ZRAutoRef<ZRStringRef> text;
        return ctxt.EvalExprAsString(this, kErrorCountSource, text.Out()) && ctxt.CountChunks(kind, text.Get(), out);
    }
    // Objects of a kind in the object the chunk names, else in the default stack.
    ctxt.SetStatus(kZRExecStatusNormal);
    ZRObjectTarget container;
    ResolveObject(ctxt, container, true);
    if (container.GetObject() == nullptr) {
        if (m_stacks != nullptr || ctxt.HasError()) {
            ctxt.SetStatus(kZRExecStatusError);
            return false;
        }
        if (!ZRInterfaceResolveDefaultStack(ctxt, container))
            return false;
    }
    return ZRInterfaceCountObjects(ctxt, container, ZRObjectType(kind), part, out);
}
