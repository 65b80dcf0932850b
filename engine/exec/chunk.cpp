// The chunk node: its terms, the predicates callers ask of it, and its evaluation to text. The
// value a chunk's text terms apply to comes from its source expression, its destination variable,
// or the text of the object it names (error 77 when it names none).
#include "exec/chunk.h"

#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/url_contents.h"
#include "exec/var_ref.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/object_queries.h"
#include "library/object_resolvers.h"
#include "objects/object.h"

namespace {

// Holds a chunk as one term list for each kind, together with the source, destination or function
// it applies to, and evaluates it. The predicates tell callers what shape the chunk has by testing
// which lists are present. Eval first has EvalBase fetch the whole value, then passes it on as it
// is or turns it into marked text, which MarkTextTermsForEval narrows before the result is copied
// out. Errors are left in the ZRExecContext: the bool methods return false, while Eval returns
// nothing and leaves its output unset. The node owns its terms and expressions and deletes them.
constexpr ZRScriptErrorCode kErrorChunkVariable = 79;
constexpr ZRScriptErrorCode kErrorChunkNoObject = 77;
constexpr ZRScriptErrorCode kErrorChunkOwner = 69;
constexpr ZRScriptErrorCode kErrorChunkSource = 81;
constexpr ZRScriptErrorCode kErrorChunkElement = 94;
constexpr ZRScriptErrorCode kErrorElementPath = 66;
constexpr ZRPropertyCode kPropertyOwner = ZRPropertyCode(357);

// The function codes of origin-25 words that name a whole object rather than text of a field.
constexpr uint32_t kObjectFunctionCodes[] = {
    29,   // clickfield
    57,   // dragdestination
    58,   // dragsource
    73,   // focusedobject
    80,   // foundfield
    138,  // mousecontrol
    195,  // selectedfield
    196,  // selectedimage
};
// The line functions: clickline, foundline, mouseline, selectedline.
constexpr uint32_t kLineFunctionCodes[] = {31, 81, 140, 197};

bool IsAmong(uint32_t code, const uint32_t* codes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (codes[i] == code)
            return true;
    return false;
}

}  // namespace

// A term owns its two bound expressions but not the next term; ZRChunkTermListDelete walks the
// list.
ZRChunkTerm::~ZRChunkTerm()
{
    delete start;
    delete end;
}

// Being noexcept, it may return null, and the new expression then yields null without running the
// constructor. Code that makes a term must check for that.
void* ZRChunkTerm::operator new(size_t size, const std::nothrow_t&) noexcept
{
    void* block;
    return ZRMemoryAllocate(size, &block) ? block : nullptr;
}

void ZRChunkTerm::operator delete(void* block) noexcept
{
    ZRMemoryDeallocate(block);
}

// The next pointer is read before its term is deleted. A null head is an empty list, so callers
// need no test.
void ZRChunkTermListDelete(ZRChunkTerm* head)
{
    while (head != nullptr) {
        ZRChunkTerm* next = head->next;
        delete head;
        head = next;
    }
}

ZRChunkType ZRChunkTermCodeToChunkType(uint32_t code)
{
    switch (code) {
    case kZRChunkTermParagraph:
        return kZRChunkTypeParagraph;
    case kZRChunkTermSentence:
        return kZRChunkTypeSentence;
    case kZRChunkTermItem:
        return kZRChunkTypeItem;
    case kZRChunkTermTrueWord:
        return kZRChunkTypeTrueWord;
    case kZRChunkTermWord:
        return kZRChunkTypeWord;
    case kZRChunkTermToken:
        return kZRChunkTypeToken;
    case kZRChunkTermCharacter:
        return kZRChunkTypeChar;
    case kZRChunkTermCodepoint:
        return kZRChunkTypeCodepoint;
    case kZRChunkTermCodeunit:
        return kZRChunkTypeCodeunit;
    case kZRChunkTermByte:
        return kZRChunkTypeByte;
    // The line code and any code not listed above give a line, so an unsuitable code is not
    // reported.
    default:
        return kZRChunkTypeLine;
    }
}

ZRChunk::ZRChunk(bool isDestination) : m_origin(isDestination ? kZRChunkOriginDestination : kZRChunkOriginNone) {}

ZRChunk::~ZRChunk()
{
    // Each term list of the chunk must be named here, or its terms leak. Kinds that were not used
    // are null and cost nothing.
    for (ZRChunkTerm* head :
         {m_url, m_stacks, m_background, m_card, m_groups, m_controls, m_elements, m_line, m_token, m_item, m_word,
          m_character, m_codepoint, m_codeunit, m_byte, m_paragraph, m_sentence, m_trueWord})
        ZRChunkTermListDelete(head);
    delete m_source;
    delete m_destination;
    delete m_textSource;
}

// Deletes the chunks linked through GetNext and leaves the caller's head null, so a second call
// does nothing.
void ZRChunkListDelete(ZRChunk** head)
{
    while (*head != nullptr) {
        ZRChunk* next = (*head)->GetNext();
        delete *head;
        *head = next;
    }
}

// The destination goes before the source. A source is asked in turn, so a chunk around another
// expression can still lead to a variable; the result is null when there is neither.
ZRVarRef* ZRChunk::GetVariableReference()
{
    if (m_destination != nullptr)
        return m_destination;
    return m_source != nullptr ? m_source->GetVariableReference() : nullptr;
}

bool ZRChunk::HasObjectTerms() const
{
    return m_stacks != nullptr || m_background != nullptr || m_card != nullptr || m_groups != nullptr ||
           m_controls != nullptr;
}

// Leaves out the byte term, because Eval treats it differently: text terms need a string, a byte
// term alone can work on data. Callers that want either kind also test m_byte or use
// HasTextChunkTerms.
bool ZRChunk::HasTextTerms() const
{
    return m_line != nullptr || m_paragraph != nullptr || m_sentence != nullptr || m_item != nullptr ||
           m_trueWord != nullptr || m_word != nullptr || m_token != nullptr || m_character != nullptr ||
           m_codepoint != nullptr || m_codeunit != nullptr;
}

bool ZRChunk::HasTextChunkTerms() const
{
    // A function that names text counts as a text chunk even without terms: foundline (81) is true
    // at once, while foundfield (80) is in the object list and depends on its terms.
    if (m_origin == kZRChunkOriginFunction &&
        !IsAmong(m_functionCode, kObjectFunctionCodes, std::size(kObjectFunctionCodes)))
        return true;
    return HasTextTerms() || m_byte != nullptr;
}

bool ZRChunk::IsVariableChunk() const
{
    // An element path is not the whole variable: storing it as one would overwrite the array.
    return m_source == nullptr && !HasTextTerms() && m_byte == nullptr && m_elements == nullptr &&
           m_destination != nullptr;
}

// Any text or byte term will do here, but the variable must be the direct destination and must not
// carry an element path.
bool ZRChunk::IsVariableTextChunk() const
{
    return m_destination != nullptr && m_source == nullptr && m_elements == nullptr && HasTextChunkTerms();
}

bool ZRChunk::IsLineChunk() const
{
    // For a function the code alone decides; terms on the chunk are not looked at.
    if (m_origin == kZRChunkOriginFunction)
        return IsAmong(m_functionCode, kLineFunctionCodes, std::size(kLineFunctionCodes));
    // A reference's text terms just read by a resolution count with the chunk's own.
    const bool line = m_line != nullptr || (m_textSource != nullptr && m_textSource->m_line != nullptr);
    // A line term is not enough, it must also be the innermost: a word of a line has a line term
    // but answers false.
    return line && GetInnermostTextKindWith(m_textSource) == kZRChunkTermLine;
}

ZRChunkTermCode ZRChunk::GetInnermostTextKind() const
{
    return GetInnermostTextKindWith(nullptr);
}

// Takes the terms of both chunks together, as if they were one; a null named leaves only this
// chunk's own.
ZRChunkTermCode ZRChunk::GetInnermostTextKindWith(const ZRChunk* named) const
{
    // The order of this table is the rule: the first kind present wins, so a chunk with item and
    // line terms answers item. Moving an entry changes the answer for chunks that combine kinds,
    // and with it IsLineChunk.
    const struct {
        ZRChunkTerm* ZRChunk::*term;
        ZRChunkTermCode code;
    } kinds[] = {
        {&ZRChunk::m_byte, kZRChunkTermByte},           {&ZRChunk::m_codeunit, kZRChunkTermCodeunit},
        {&ZRChunk::m_codepoint, kZRChunkTermCodepoint}, {&ZRChunk::m_character, kZRChunkTermCharacter},
        {&ZRChunk::m_item, kZRChunkTermItem},           {&ZRChunk::m_trueWord, kZRChunkTermTrueWord},
        {&ZRChunk::m_word, kZRChunkTermWord},           {&ZRChunk::m_token, kZRChunkTermToken},
        {&ZRChunk::m_sentence, kZRChunkTermSentence},   {&ZRChunk::m_paragraph, kZRChunkTermParagraph},
        {&ZRChunk::m_line, kZRChunkTermLine},
    };
    for (const auto& kind : kinds)
        if (this->*kind.term != nullptr || (named != nullptr && named->*kind.term != nullptr))
            return kind.code;
    return kZRChunkTermNone;
}

// Returns the address of the list head, so that a caller can put terms in the list as well as read
// it. A code that is not a text kind gives null, which the caller must check for.
ZRChunkTerm** ZRChunk::TextSlot(uint32_t code)
{
    switch (code) {
    case kZRChunkTermLine:
        return &m_line;
    case kZRChunkTermParagraph:
        return &m_paragraph;
    case kZRChunkTermSentence:
        return &m_sentence;
    case kZRChunkTermItem:
        return &m_item;
    case kZRChunkTermWord:
        return &m_word;
    case kZRChunkTermTrueWord:
        return &m_trueWord;
    case kZRChunkTermToken:
        return &m_token;
    case kZRChunkTermCharacter:
        return &m_character;
    case kZRChunkTermCodepoint:
        return &m_codepoint;
    case kZRChunkTermCodeunit:
        return &m_codeunit;
    case kZRChunkTermByte:
        return &m_byte;
    default:
        return nullptr;
    }
}

// Builds the list of keys from the start expression of each element term, in order. An array among
// them is spread into its own elements: a term "a" followed by an array of "b" and "c" gives the
// path a, b, c. The output is set only on success, and the caller then owns the list.
bool ZRChunk::EvalElementPath(ZRExecContext& ctxt, ZRProperListRef* out)
{
    ZRAutoRef<ZRProperListRef> path;
    if (!ZRProperListCreateMutable(path.Out())) {
        // The foundation's pending error is cleared first, so that the script error is the only
        // one reported.
        ZRErrorReset();
        return ctxt.ThrowError(kErrorElementPath);
    }
    for (ZRChunkTerm* term = m_elements; term != nullptr; term = term->next) {
        ZRAutoRef<ZRValueRef> value;
        if (!ctxt.EvalExprAsValue(term->start, kErrorElementPath, value.Out()))
            return false;
        bool added;
        // A null value has no type code to ask for, so it goes on to the string conversion
        // instead.
        if (value.Get() != nullptr && ZRValueGetTypeCode(value.Get()) == kZRValueTypeCodeArray) {
            ZRAutoRef<ZRProperListRef> elements;
            added = ZRArrayConvertToProperList(static_cast<ZRArrayRef>(value.Get()), elements.Out()) &&
                    ZRProperListAppendList(path.Get(), elements.Get());
        } else {
            ZRAutoRef<ZRStringRef> text;
            if (!ctxt.ConvertToString(value.Get(), text.Out()))
                return ctxt.ThrowError(kErrorElementPath);
            added = ZRProperListPushElementOntoBack(path.Get(), text.Get());
        }
        // Covers both branches: an array that could not be converted or appended, and a key that
        // could not be added.
        if (!added) {
            ZRErrorReset();
            return ctxt.ThrowError(kErrorElementPath);
        }
    }
    *out = path.Take();
    return true;
}

// Fetches the value before any text term is applied. The cases are tried in order and the first
// that fits decides, so their order matters. On false the error is already in the context.
bool ZRChunk::EvalBase(ZRExecContext& ctxt, ZRExecValue& out)
{
    // A destination or object terms take precedence over the URL; such a chunk goes on to the
    // cases below.
    if (m_url != nullptr && m_url->code == kZRChunkTermURL && m_destination == nullptr && !HasObjectTerms()) {
        // A URL's contents: "file:" and "binfile:" read the disk.
        ZRAutoRef<ZRStringRef> url;
        ZRAutoRef<ZRValueRef> contents;
        if (!ctxt.EvalExprAsString(m_url->start, kErrorChunkVariable, url.Out()) ||
            !ZRExecContextGetURLContents(ctxt, url.Get(), contents.Out()))
            return false;
        ZRExecValueSetWithValueRef(out, contents.Take());
        return true;
    }
    if (m_origin == kZRChunkOriginOwner) {
        ZRObjectTarget owned;
        // Relies on a chunk with the owner origin having a chunk as its source. Resolving reports
        // no status, so a missing object is the sign of failure; an error raised on the way is
        // kept, and only a silent failure gets error 69.
        static_cast<ZRChunk*>(m_source)->ResolveObject(ctxt, owned, true);
        if (owned.GetObject() == nullptr)
            return ctxt.HasError() ? false : ctxt.ThrowError(kErrorChunkOwner);
        ZRStringRef owner = nullptr;
        if (!owned.GetObject()->GetStringProp(ctxt, owned.part, kPropertyOwner, false, &owner))
            return false;
        ZRExecValueSetWithValueRef(out, owner);
        return true;
    }
    if (m_origin == kZRChunkOriginSelectedObject && m_destination == nullptr && !HasObjectTerms()) {
        // Read as text, "the selectedObjects" is the function's list of the selection, not the
        // text of the first object selected.
        ZRStringRef names = nullptr;
        if (!ZRInterfaceEvalSelectedGraphic(ctxt, &names))
            return false;
        ZRExecValueSetWithValueRef(out, names);
        return true;
    }
    // The source expression is used only when neither a URL term nor object terms are present.
    // Otherwise the destination variable gives the value, and without one the chunk is resolved to
    // an object and its text is read.
    if (m_source == nullptr || m_url != nullptr || HasObjectTerms()) {
        if (m_destination != nullptr)
            return ctxt.EvalExpr(m_destination, kErrorChunkVariable, out);
        ZRObjectTarget object;
        ResolveObject(ctxt, object, true);
        if (object.GetObject() == nullptr)
            return ctxt.HasError() ? false : ctxt.ThrowError(kErrorChunkNoObject);
        ZRMarkedText text;
        if (!ZRInterfaceGetObjectText(ctxt, object, false, text))
            return false;
        ZRExecValueSetWithValueRef(out, text.text);
        // The output now holds this string, so the marked text lets go of it and does not release
        // it a second time.
        text.text = nullptr;
        return true;
    }
    return ctxt.EvalExpr(m_source, kErrorChunkSource, out);
}

void ZRChunk::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    // An element path is not evaluated as text here; callers that accept one use EvalElementPath.
    if (m_elements != nullptr) {
        ctxt.ThrowError(kErrorChunkElement);
        return;
    }
    ZRExecValue base;
    if (!EvalBase(ctxt, base))
        return;
    const bool text = HasTextTerms();
    // Without terms the value keeps its type, so a number is not turned into text on the way. Only
    // a value of no type is replaced, by the empty string.
    if (!text && m_byte == nullptr) {
        if (base.m_type == kZRExecValueTypeNone) {
            ZRExecValueRelease(base);  // it may hold the shared null
            ZRExecValueSetWithValueRef(out, ZRRetain(kZREmptyString));
        } else {
            out = base;
        }
        return;
    }
    ZRAutoRef<ZRValueRef> value;
    if (!ctxt.ExecValueToValueRef(base, value.Out()))
        return;
    ZRMarkedText marked;
    // Text terms count in characters, so any value becomes a string first, even if a byte term
    // follows.
    if (text) {
        ZRStringRef string;
        if (!ctxt.ConvertToString(value.Get(), &string))
            return;
        marked.Reset(string);
    } else if (value.Get() != nullptr && ZRValueGetTypeCode(value.Get()) == kZRValueTypeCodeString) {
        // The byte term makes text bytes, and need not convert all of it to read a few.
        marked.Reset(value.Take());
    } else {
        // Reached with only a byte term and a value that is not a string, null included, which
        // goes straight to data.
        ZRDataRef data;
        if (!ctxt.ConvertToData(value.Get(), &data))
            return;
        marked.Reset(data);
    }
    // The marked text holds what the terms need from here on, so the original value is let go
    // before the result is copied.
    value.Reset();
    if (!MarkTextTermsForEval(ctxt, marked))
        return;
    // A byte term reads bytes, even below text terms.
    if (m_byte == nullptr) {
        // The reference to the copy passes to the output. If copying fails, the output stays as it
        // was.
        ZRStringRef result;
        if (ZRMarkedTextCopySubstring(ctxt, marked, &result))
            ZRExecValueSetWithValueRef(out, result);
    } else {
        // With a byte of a word, the word was marked in the string above, and the bytes are taken
        // from that range.
        ZRDataRef result;
        if (ZRMarkedTextCopyBytes(ctxt, marked, &result))
            ZRExecValueSetWithValueRef(out, result);
    }
}
