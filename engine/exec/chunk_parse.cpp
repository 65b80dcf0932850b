// Reading a chunk expression. Terms are written from the finest kind to the coarsest ("char 1 of
// word 2 of line 3"), so each kind code must not be above the last one; stacks, groups, controls
// and elements may nest. What follows the terms is the container: a variable (for a destination),
// an object function ("me", "target" ...), "owner of" another chunk, or any single factor as the
// source. A source is read with the whole expression parser, so "line 2 of x & y" is the line
// joined with y. Backing up over a token is done by restoring a saved point, since the reader
// can step back only once.
#include <cstdio>
#include <cstring>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "syntax/expression_parser.h"
#include "syntax/script_point.h"

namespace {

// Function codes of the words that start a container.
constexpr uint32_t kFunctionClickStack = 33;
constexpr uint32_t kFunctionMe = 124;
constexpr uint32_t kFunctionMenuObject = 126;
constexpr uint32_t kFunctionMouseStack = 142;
constexpr uint32_t kFunctionOwner = 159;
constexpr uint32_t kFunctionSelectedObject = 200;
constexpr uint32_t kFunctionTarget = 220;
constexpr uint32_t kFunctionTemplateButton = 222;
constexpr uint32_t kFunctionTemplateStack = 233;
constexpr uint32_t kFunctionTopStack = 242;
// The field-or-object functions (origin 25).
constexpr uint32_t kFieldFunctionCodes[] = {27, 28, 29, 31, 34, 57, 58, 61, 73, 79, 80, 81, 83,
                                            134, 135, 138, 140, 143, 194, 195, 196, 197, 199};

// How deep "the owner of" may nest a chunk inside a chunk. Reading, resolving and deleting the
// chain recurse once per level, so a chain deeper than anyone writes (a text read as an object
// reference) is refused before it could exhaust the machine stack.
constexpr uint32_t kOwnerNestingLimit = 256;
uint32_t s_ownerNesting = 0;

bool IsFieldFunction(uint32_t code)
{
    for (uint32_t candidate : kFieldFunctionCodes)
        if (candidate == code)
            return true;
    return false;
}

bool IsTextKind(uint32_t code)
{
    return code >= kZRChunkTermLine && code <= kZRChunkTermByte;
}

// Writes a diagnostic line to the standard error stream; nothing is reported when it cannot.
void WriteDiagnostic(const char* text)
{
    ZRAutoRef<ZRStreamRef> stream;
    if (ZRSStreamGetStandardError(stream.Out()))
        ZRStreamWrite(stream.Get(), text, std::strlen(text));
    ZRErrorReset();
}

}  // namespace

// The parse state of one chunk; the chunk's friend.
class ZRChunkParser {
public:
    ZRChunkParser(ZRChunk& chunk, ZRScriptPoint& sp, bool afterThe)
        : m_chunk(chunk), m_sp(sp), m_beforeToken(sp), m_beforeThe(sp), m_theSeen(afterThe), m_theHere(false)
    {
    }

    ZRParseStatus Run();

private:
    enum Step { kContinue, kFinish, kFail };

    Step ChunkWord(const ZRKeywordRow& row);
    Step Term(uint32_t code);
    Step FunctionWord(uint32_t code);
    Step ObjectFunction(ZRChunkOrigin origin);
    Step Owner();
    Step RangeEnd();
    Step ContainerWord();
    // Steps back over the token (and over "the" before it) and reads a single factor as the
    // source.
    Step Source();
    // Steps back over the token and finishes.
    Step Finish()
    {
        m_sp.Assign(m_beforeToken);
        return kFinish;
    }
    Step Error(uint16_t code)
    {
        ZRScriptPointThrowParseError(m_sp, code);
        return kFail;
    }
    // Reads the next token, keeping the point before it.
    ZRParseStatus Next(ZRScriptSymbol* symbol)
    {
        m_beforeToken.Assign(m_sp);
        return ZRScriptPointNext(m_sp, symbol);
    }
    // Whether the next token is the word of the factor table with the type; consumed when it is.
    bool SkipWord(ZRTokenType type) { return ZRScriptPointSkipToken(m_sp, kZRKeywordTableFactors, type, 0) == kZRParseNormal; }
    // An optional "()" after an object function; "(" alone is error 36.
    Step EmptyParentheses();
    void Place(ZRChunkTerm* term);

    ZRChunk& m_chunk;
    ZRScriptPoint& m_sp;
    ZRScriptPoint m_beforeToken;
    ZRScriptPoint m_beforeThe;
    bool m_theSeen;
    bool m_theHere;  // "the" was read here, not before the chunk: m_beforeThe is before it
    bool m_expectContainer = true;
    uint32_t m_lastKind = 0;
    uint32_t m_pendingOrdinal = 0;
    ZRChunkTerm* m_lastTerm = nullptr;
};

ZRParseStatus ZRChunkParser::Run()
{
    m_chunk.SetPosition(m_sp);
    ZRScriptSymbol symbol;
    ZRParseStatus read = Next(&symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return ZRScriptPointThrowParseError(m_sp, kZRParseErrorChunkNoContainer);
    for (;;) {
        Step step;
        const ZRKeywordRow* row = nullptr;
        if (symbol != kZRScriptSymbolIdentifier) {
            if (!m_expectContainer)
                step = Finish();
            else if (m_chunk.HasObjectTerms())
                step = Error(kZRParseErrorChunkNoContainer);
            else if (m_chunk.m_origin != kZRChunkOriginNone)
                step = Error(kZRParseErrorChunkOriginSet);
            else
                step = Source();
        } else if (m_sp.LookupKeyword(kZRKeywordTableFactors, &row) != kZRParseNormal) {
            step = ContainerWord();
        } else {
            switch (row->type) {
            case kZRTokenTypeThe:
                if (m_chunk.m_origin != kZRChunkOriginDestination && m_chunk.HasTextTerms() &&
                    !m_chunk.HasObjectTerms()) {
                    step = Source();
                } else {
                    m_theSeen = m_theHere = true;
                    m_beforeThe.Assign(m_beforeToken);
                    step = kContinue;
                }
                break;
            case kZRTokenTypeChunk:
                step = ChunkWord(*row);
                break;
            case kZRTokenTypeFunction:
                step = FunctionWord(row->code);
                break;
            case kZRTokenTypeProperty:
                step = ContainerWord();
                break;
            case kZRTokenTypePreposition:
                step = m_expectContainer ? Error(kZRParseErrorChunkPreposition) : Finish();
                break;
            case kZRTokenTypeOf:
                m_expectContainer = true;
                step = kContinue;
                break;
            case kZRTokenTypeIn:
                step = m_expectContainer ? kContinue : Finish();
                break;
            case kZRTokenTypeTo:
                step = RangeEnd();
                break;
            case kZRTokenTypePluralChunk:
                if (row->code != kZRChunkTermMarked)
                    step = Error(kZRParseErrorChunkNoContainer);
                else {
                    // "card 3 of marked cards": the plural after "marked" belongs to it.
                    m_chunk.m_flags |= kZRChunkFlagMarked;
                    m_expectContainer = false;
                    ZRScriptPoint here(m_sp);
                    const ZRKeywordRow* cards;
                    ZRScriptSymbol after;
                    if (ZRScriptPointNext(m_sp, &after) != kZRParseNormal ||
                        m_sp.LookupKeyword(kZRKeywordTableFactors, &cards) != kZRParseNormal ||
                        cards->type != kZRTokenTypePluralChunk || cards->code != kZRChunkTermCard)
                        m_sp.Assign(here);
                    step = kContinue;
                }
                break;
            default:
                if (!m_expectContainer)
                    step = Finish();
                else if (m_chunk.HasObjectTerms())
                    step = Error(kZRParseErrorChunkNoContainer);
                else if (m_chunk.m_origin != kZRChunkOriginNone)
                    step = Error(kZRParseErrorChunkOriginSet);
                else
                    step = Source();
                break;
            }
        }
        if (step == kFail)
            return kZRParseError;
        if (step == kFinish)
            return kZRParseNormal;
        read = Next(&symbol);
        if (read == kZRParseError)
            return kZRParseError;
        if (read != kZRParseNormal) {
            if (m_expectContainer)
                return ZRScriptPointThrowParseError(m_sp, kZRParseErrorChunkNoContainer);
            return kZRParseNormal;
        }
    }
}

ZRChunkParser::Step ZRChunkParser::ChunkWord(const ZRKeywordRow& row)
{
    const uint32_t code = row.code;
    if (code == kZRChunkTermThis) {
        // "this me" names the script's own object even inside a behavior.
        ZRScriptPoint here(m_sp);
        ZRScriptSymbol symbol;
        const ZRKeywordRow* next;
        if (ZRScriptPointNext(m_sp, &symbol) == kZRParseNormal &&
            m_sp.LookupKeyword(kZRKeywordTableFactors, &next) == kZRParseNormal &&
            next->type == kZRTokenTypeFunction && next->code == kFunctionMe) {
            m_chunk.m_origin = kZRChunkOriginThisMe;
            m_chunk.m_scriptObject = m_sp.GetObject();
            return kFinish;
        }
        m_sp.Assign(here);
    }
    if (code < kZRChunkTermURL) {
        m_pendingOrdinal = code;
        return kContinue;
    }
    return Term(code);
}

ZRChunkParser::Step ZRChunkParser::Term(uint32_t code)
{
    const bool nestable = code == kZRChunkTermStack || code == kZRChunkTermGroup || code == kZRChunkTermControl ||
                          code == kZRChunkTermElement;
    if (m_lastKind != 0 && (code > m_lastKind || (code == m_lastKind && !nestable)))
        return Error(kZRParseErrorChunkTermOrder);
    ZRChunkTerm* term = new (std::nothrow) ZRChunkTerm;
    if (term == nullptr)
        return kFail;
    term->code = ZRChunkTermCode(code);
    if (code == kZRChunkTermBackground || code == kZRChunkTermCard) {
        // "card button 3" is one button term reached through the card.
        ZRScriptPoint here(m_sp);
        ZRScriptSymbol symbol;
        const ZRKeywordRow* next;
        if (ZRScriptPointNext(m_sp, &symbol) == kZRParseNormal &&
            m_sp.LookupKeyword(kZRKeywordTableFactors, &next) == kZRParseNormal && next->type == kZRTokenTypeChunk &&
            next->code >= kZRChunkTermControl && next->code <= kZRChunkTermField) {
            term->part = code;
            term->code = ZRChunkTermCode(next->code);
        } else {
            m_sp.Assign(here);
        }
    }
    if (m_pendingOrdinal != 0) {
        term->selector = m_pendingOrdinal;
        m_pendingOrdinal = 0;
    } else {
        if (SkipWord(kZRTokenTypeProperty))
            term->selector = kZRChunkSelectorById;
        if (m_sp.ParseExpression(term->code <= kZRChunkTermField, false, &term->start) != kZRParseNormal) {
            delete term;
            if (ZRErrorIsPending())
                return kFail;
            return Error(kZRParseErrorChunkTermExpression);
        }
    }
    const uint32_t kind = term->code;
    if (kind == kZRChunkTermAlias || kind == kZRChunkTermDocument) {
        char text[48];
        std::snprintf(text, sizeof text, "ZRChunk: ERROR bad chunk type %u\n", unsigned(kind));
        WriteDiagnostic(text);
        delete term;
    } else {
        Place(term);
    }
    if (kind <= kZRChunkTermField)
        m_expectContainer = false;
    // "card field 1" is a field term: a card may follow it ("of card 2").
    m_lastKind = kind;
    m_theSeen = m_theHere = false;
    return kContinue;
}

void ZRChunkParser::Place(ZRChunkTerm* term)
{
    ZRChunk& c = m_chunk;
    ZRChunkTerm** slot;
    switch (term->code) {
    case kZRChunkTermURL:
    case kZRChunkTermURLHeader:
        slot = &c.m_url;
        break;
    case kZRChunkTermStack:
        slot = &c.m_stacks;
        break;
    case kZRChunkTermBackground:
        slot = &c.m_background;
        break;
    case kZRChunkTermCard:
        slot = &c.m_card;
        break;
    case kZRChunkTermGroup:
        slot = &c.m_groups;
        break;
    case kZRChunkTermElement:
        slot = &c.m_elements;
        break;
    default:
        slot = IsTextKind(term->code) ? c.TextSlot(term->code) : &c.m_controls;
        break;
    }
    // Terms are read innermost first: pushing at the front leaves the outermost first. A slot that
    // takes one term keeps the last one written.
    term->next = *slot;
    *slot = term;
    m_lastTerm = term;
}

ZRChunkParser::Step ZRChunkParser::FunctionWord(uint32_t code)
{
    m_chunk.m_functionCode = code;
    if (IsFieldFunction(code)) {
        if (m_chunk.m_origin != kZRChunkOriginDestination && m_chunk.HasTextTerms())
            return Source();
        return ObjectFunction(kZRChunkOriginFunction);
    }
    if (code >= kFunctionTemplateButton && code <= kFunctionTemplateStack)
        return ObjectFunction(ZRChunkOrigin(kZRChunkOriginTemplateButton + (code - kFunctionTemplateButton)));
    switch (code) {
    case kFunctionClickStack:
        return ObjectFunction(kZRChunkOriginClickStack);
    case kFunctionMe:
        m_chunk.m_scriptObject = m_sp.GetObject();
        return ObjectFunction(kZRChunkOriginMe);
    case kFunctionMenuObject:
        return ObjectFunction(kZRChunkOriginMenuObject);
    case kFunctionMouseStack:
        return ObjectFunction(kZRChunkOriginMouseStack);
    case kFunctionSelectedObject:
        return ObjectFunction(kZRChunkOriginSelectedObject);
    case kFunctionTarget:
        return ObjectFunction(kZRChunkOriginTarget);
    case kFunctionTopStack:
        return ObjectFunction(kZRChunkOriginTopStack);
    case kFunctionOwner:
        return Owner();
    default:
        if (!m_expectContainer)
            return Finish();
        if (m_chunk.m_origin == kZRChunkOriginDestination) {
            m_sp.Assign(m_beforeToken);
            return kFail;
        }
        return Source();
    }
}

ZRChunkParser::Step ZRChunkParser::ObjectFunction(ZRChunkOrigin origin)
{
    m_chunk.m_origin = origin;
    m_expectContainer = false;
    return EmptyParentheses();
}

ZRChunkParser::Step ZRChunkParser::EmptyParentheses()
{
    ZRScriptPoint here(m_sp);
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(m_sp, &symbol) != kZRParseNormal || symbol != kZRScriptSymbolOpenParenthesis) {
        m_sp.Assign(here);
        return kContinue;
    }
    if (ZRScriptPointNext(m_sp, &symbol) != kZRParseNormal || symbol != kZRScriptSymbolCloseParenthesis)
        return Error(kZRParseErrorChunkSource);
    return kContinue;
}

ZRChunkParser::Step ZRChunkParser::Owner()
{
    m_chunk.m_origin = kZRChunkOriginOwner;
    if (!SkipWord(kZRTokenTypeOf) && !m_theSeen)
        return Error(kZRParseErrorChunkOwnerOf);
    if (s_ownerNesting >= kOwnerNestingLimit)
        return Error(kZRParseErrorChunkOwner);
    ZRChunk* nested = new (std::nothrow) ZRChunk(false);
    if (nested == nullptr)
        return kFail;
    m_chunk.m_source = nested;
    ++s_ownerNesting;
    const ZRParseStatus parsed = nested->Parse(m_sp, false);
    --s_ownerNesting;
    if (parsed != kZRParseNormal)
        return ZRErrorIsPending() ? kFail : Error(kZRParseErrorChunkOwner);
    m_expectContainer = false;
    return kFinish;
}

ZRChunkParser::Step ZRChunkParser::RangeEnd()
{
    // Once a container is read, "to" belongs to the statement ("set ... of line 1 of me to 2").
    ZRChunkTerm* term = m_lastTerm;
    if (term == nullptr || !IsTextKind(term->code) ||
        (m_chunk.m_origin != kZRChunkOriginNone && m_chunk.m_origin != kZRChunkOriginDestination))
        return Finish();
    if (term->selector != kZRChunkSelectorByExpression)
        return Error(kZRParseErrorChunkRangeSelector);
    term->selector = kZRChunkSelectorRange;
    if (m_sp.ParseExpression(false, false, &term->end) != kZRParseNormal)
        return ZRErrorIsPending() ? kFail : Error(kZRParseErrorChunkRangeEnd);
    return kContinue;
}

ZRChunkParser::Step ZRChunkParser::ContainerWord()
{
    if (!m_expectContainer)
        return Finish();
    if (m_chunk.m_origin != kZRChunkOriginDestination)
        return Source();
    if (m_chunk.HasObjectTerms() || m_theSeen)
        return Error(kZRParseErrorChunkDestination);
    ZRNameRef name;
    if (!ZRScriptPointGetTokenName(m_sp, &name))
        return kFail;
    ZRVarRef* variable = nullptr;
    if (m_sp.FindVariable(name, &variable) != kZRParseNormal) {
        ZRExpression* constant = nullptr;
        const ZRParseStatus isConstant = m_sp.FindConstant(&constant);
        delete constant;
        if (isConstant == kZRParseError)
            return kFail;
        if (ZRexplicitvariables || isConstant == kZRParseNormal)
            return Error(kZRParseErrorChunkDestination);
        if (m_sp.FindOrDeclareVariable(name, kZREmptyString, &variable) != kZRParseNormal)
            return ZRErrorIsPending() ? kFail : Error(kZRParseErrorChunkDestination);
    }
    m_chunk.m_destination = variable;
    m_chunk.m_origin = kZRChunkOriginVariable;
    if (variable->ParseKeys(m_sp) != kZRParseNormal)
        return kFail;
    return kFinish;
}

ZRChunkParser::Step ZRChunkParser::Source()
{
    m_sp.Assign(m_theSeen && m_theHere ? m_beforeThe : m_beforeToken);
    if (m_sp.ParseExpression(true, false, &m_chunk.m_source) != kZRParseNormal)
        return ZRErrorIsPending() ? kFail : Error(kZRParseErrorChunkSource);
    m_chunk.m_origin = kZRChunkOriginSource;
    return kFinish;
}

ZRParseStatus ZRChunk::Parse(ZRScriptPoint& sp, bool afterThe)
{
    ZRChunkParser parser(*this, sp, afterThe);
    return parser.Run();
}
