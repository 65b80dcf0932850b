// Resolving a chunk to the object it names. The walk starts from the chunk's origin ("me", a
// variable or source naming an object by its text, an object function, the default stack) and,
// for a stack, card or group, goes on through the object terms from the outermost, asking one
// lookup of the script library for each step. A control ends the walk, seen on its card. A
// variable's text is read as a chunk of its own, kept for the next use of the same text when it
// means the same wherever it is read (reference_cache_private.h).
#include <memory>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "library/drag_and_drop.h"
#include "library/object_resolvers.h"
#include "objects/object.h"
#include "objects/object_type.h"
#include "reference_cache_private.h"
#include "syntax/literal.h"
#include "syntax/script_point.h"

namespace {

constexpr ZRScriptErrorCode kErrorBackgroundOrGroup = 62;
constexpr ZRScriptErrorCode kErrorCard = 63;
constexpr ZRScriptErrorCode kErrorControl = 69;
constexpr ZRScriptErrorCode kErrorStack = 72;
constexpr ZRScriptErrorCode kErrorNoObject = 92;
constexpr ZRScriptErrorCode kErrorNotInCardOrGroup = 94;

// Function codes of the object functions (origin 25), by what they name.
constexpr uint32_t kClickFieldFunctions[] = {27, 28, 29, 31, 34};
constexpr uint32_t kFoundFieldFunctions[] = {79, 80, 81, 83};
constexpr uint32_t kMouseControlFunctions[] = {134, 135, 138, 140, 143};
constexpr uint32_t kSelectedFieldFunctions[] = {194, 195, 197, 199};
constexpr uint32_t kFunctionFocusedObject = 73;
constexpr uint32_t kFunctionSelectedImage = 196;
constexpr uint32_t kFunctionDragDestination = 57;
constexpr uint32_t kFunctionDragSource = 58;
constexpr uint32_t kFunctionDropChunk = 61;

template <size_t N>
bool IsAmong(uint32_t code, const uint32_t (&codes)[N])
{
    for (uint32_t candidate : codes)
        if (candidate == code)
            return true;
    return false;
}

bool IsOrdinal(uint32_t selector)
{
    return selector >= kZRChunkTermRecent && selector <= kZRChunkTermAny;
}

// The object an object function names.
bool ResolveFunction(ZRExecContext& ctxt, uint32_t code, ZRObjectTarget& out)
{
    if (IsAmong(code, kClickFieldFunctions))
        return ZRInterfaceResolveClickField(ctxt, out);
    if (IsAmong(code, kFoundFieldFunctions))
        return ZRInterfaceResolveFoundField(ctxt, out);
    if (IsAmong(code, kMouseControlFunctions))
        return ZRInterfaceResolveMouseControl(ctxt, out);
    if (IsAmong(code, kSelectedFieldFunctions))
        return ZRInterfaceResolveSelectedField(ctxt, out);
    if (code == kFunctionFocusedObject)
        return ZRInterfaceResolveFocusedObject(ctxt, out);
    if (code == kFunctionSelectedImage)
        return ZRInterfaceResolveSelectedImage(ctxt, out);
    if (code == kFunctionDragSource)
        return ZRPasteboardResolveDragSource(ctxt, out);
    if (code == kFunctionDragDestination)
        return ZRPasteboardResolveDragDestination(ctxt, out);
    if (code == kFunctionDropChunk)
        return ZRPasteboardResolveDropField(ctxt, out);
    out.Clear();
    return ctxt.ThrowError(kErrorNoObject);
}

// A term's id (an unsigned integer) and name (a string), each with the step's error.
bool TermId(ZRExecContext& ctxt, const ZRChunkTerm& term, ZRScriptErrorCode code, uint32_t* out)
{
    return ctxt.EvalExprAsUInt(term.start, code, out);
}

bool TermName(ZRExecContext& ctxt, const ZRChunkTerm& term, ZRScriptErrorCode code, ZRAutoRef<ZRStringRef>& out)
{
    return ctxt.EvalExprAsString(term.start, code, out.Out());
}

// One stack term: the outermost among all stacks, a nested one among the substacks.
bool ResolveStackTerm(ZRExecContext& ctxt, const ZRChunkTerm& term, bool nested, ZRObjectTarget& io)
{
    if (term.selector == kZRChunkTermThis)
        return true;
    if (term.selector == kZRChunkSelectorById) {
        uint32_t id;
        if (!TermId(ctxt, term, kErrorStack, &id))
            return false;
        return nested ? ZRInterfaceResolveSubstackById(ctxt, io, id) : ZRInterfaceResolveStackById(ctxt, io, id);
    }
    if (term.selector == kZRChunkSelectorByExpression) {
        ZRAutoRef<ZRStringRef> name;
        if (!TermName(ctxt, term, kErrorStack, name))
            return false;
        return nested ? ZRInterfaceResolveSubstackByName(ctxt, io, name.Get())
                      : ZRInterfaceResolveStackByName(ctxt, io, name.Get());
    }
    return ctxt.ThrowError(kErrorStack);
}

bool ResolveClipTerm(ZRExecContext& ctxt, const ZRChunkTerm& term, ZRObjectTarget& io)
{
    const bool audio = term.code == kZRChunkTermAudioClip;
    ZRInterfaceResolveStackOfObject(io);
    if (IsOrdinal(term.selector))
        return audio ? ZRInterfaceResolveAudioClipByOrdinal(ctxt, io, term.selector)
                     : ZRInterfaceResolveVideoClipByOrdinal(ctxt, io, term.selector);
    if (term.selector == kZRChunkSelectorById) {
        uint32_t id;
        if (!TermId(ctxt, term, kErrorControl, &id))
            return false;
        return audio ? ZRInterfaceResolveAudioClipById(ctxt, io, id) : ZRInterfaceResolveVideoClipById(ctxt, io, id);
    }
    if (term.selector == kZRChunkSelectorByExpression) {
        ZRAutoRef<ZRStringRef> name;
        if (!TermName(ctxt, term, kErrorControl, name))
            return false;
        return audio ? ZRInterfaceResolveAudioClipByName(ctxt, io, name.Get())
                     : ZRInterfaceResolveVideoClipByName(ctxt, io, name.Get());
    }
    return ctxt.ThrowError(kErrorControl);
}

// What a background or card term names, evaluated before the step sets any filter of the stack's
// cards: an expression that fails then leaves none behind, and one that counts or names cards sees
// them all.
struct TermKey {
    uint32_t selector = 0;
    uint32_t id = 0;
    ZRAutoRef<ZRStringRef> name;
};

bool EvalTermKey(ZRExecContext& ctxt, const ZRChunkTerm& term, ZRScriptErrorCode code, TermKey& key)
{
    key.selector = term.selector;
    if (IsOrdinal(term.selector))
        return true;
    if (term.selector == kZRChunkSelectorById)
        return TermId(ctxt, term, code, &key.id);
    if (term.selector == kZRChunkSelectorByExpression)
        return TermName(ctxt, term, code, key.name);
    return ctxt.ThrowError(code);
}

// The background term: the target itself, or with a card term only a filter of the stack's cards.
bool ResolveBackgroundTerm(ZRExecContext& ctxt, const TermKey& key, bool filter, ZRObjectTarget& io)
{
    ZRInterfaceResolveStackOfObject(io);
    if (IsOrdinal(key.selector))
        return filter ? ZRInterfaceResolveBackgroundFilterByOrdinal(ctxt, io, key.selector)
                      : ZRInterfaceResolveBackgroundByOrdinal(ctxt, io, key.selector);
    if (key.selector == kZRChunkSelectorById)
        return filter ? ZRInterfaceResolveBackgroundFilterById(ctxt, io, key.id)
                      : ZRInterfaceResolveBackgroundById(ctxt, io, key.id);
    return filter ? ZRInterfaceResolveBackgroundFilterByName(ctxt, io, key.name.Get())
                  : ZRInterfaceResolveBackgroundByName(ctxt, io, key.name.Get());
}

bool ResolveCardTerm(ZRExecContext& ctxt, const TermKey& key, bool ofBackground, bool marked, ZRObjectTarget& io)
{
    ZRInterfaceResolveCardContainer(io);
    if (IsOrdinal(key.selector))
        return ofBackground ? ZRInterfaceResolveCardOfBackgroundByOrdinal(ctxt, io, key.selector, marked)
                            : ZRInterfaceResolveCardByOrdinal(ctxt, io, key.selector, marked);
    if (key.selector == kZRChunkSelectorById)
        return ofBackground ? ZRInterfaceResolveCardOfBackgroundById(ctxt, io, key.id, marked)
                            : ZRInterfaceResolveCardById(ctxt, io, key.id, marked);
    return ofBackground ? ZRInterfaceResolveCardOfBackgroundByName(ctxt, io, key.name.Get(), marked)
                        : ZRInterfaceResolveCardByName(ctxt, io, key.name.Get(), marked);
}

// A group term, on a card or inside a group; anywhere is the lookup by id of a chunk that wrote
// stacks but no card.
bool ResolveGroupTerm(ZRExecContext& ctxt, const ZRChunkTerm& term, bool anywhere, ZRObjectTarget& io)
{
    ZRObject* container = io.GetObject();
    const bool onCard = container != nullptr && container->GetType() == kZRObjectTypeCard;
    if (IsOrdinal(term.selector))
        return onCard ? ZRInterfaceResolveGroupOfCardByOrdinal(ctxt, io, term.part, term.selector)
                      : ZRInterfaceResolveGroupOfGroupByOrdinal(ctxt, io, term.selector);
    if (term.selector == kZRChunkSelectorById) {
        uint32_t id;
        if (!TermId(ctxt, term, kErrorBackgroundOrGroup, &id))
            return false;
        if (!onCard)
            return ZRInterfaceResolveGroupOfGroupById(ctxt, io, id);
        return anywhere ? ZRInterfaceResolveGroupOfCardByIdAnywhere(ctxt, io, term.part, id)
                        : ZRInterfaceResolveGroupOfCardById(ctxt, io, term.part, id);
    }
    if (term.selector == kZRChunkSelectorByExpression) {
        ZRAutoRef<ZRStringRef> name;
        if (!TermName(ctxt, term, kErrorBackgroundOrGroup, name))
            return false;
        return onCard ? ZRInterfaceResolveGroupOfCardByName(ctxt, io, term.part, name.Get())
                      : ZRInterfaceResolveGroupOfGroupByName(ctxt, io, name.Get());
    }
    return ctxt.ThrowError(kErrorBackgroundOrGroup);
}

// A control term, on a card or inside a group; anywhere: by id on a card without a card term.
bool ResolveControlTerm(ZRExecContext& ctxt, const ZRChunkTerm& term, bool anywhere, ZRObjectTarget& io)
{
    if (term.code == kZRChunkTermMenu && !ZRInterfaceResolveMenubar(ctxt, io))
        return false;
    ZRObject* container = io.GetObject();
    const ZRObjectType containerType = container != nullptr ? container->GetType() : kZRObjectTypeNone;
    if (containerType != kZRObjectTypeCard && containerType != kZRObjectTypeGroup) {
        io.Clear();
        return ctxt.ThrowError(kErrorNotInCardOrGroup);
    }
    const bool onCard = containerType == kZRObjectTypeCard;
    const ZRObjectType kind = ZRObjectType(term.code);
    if (IsOrdinal(term.selector))
        return onCard ? ZRInterfaceResolveControlOfCardByOrdinal(ctxt, io, kind, term.part, term.selector)
                      : ZRInterfaceResolveControlOfGroupByOrdinal(ctxt, io, kind, term.selector);
    if (term.selector == kZRChunkSelectorById) {
        uint32_t id;
        if (!TermId(ctxt, term, kErrorControl, &id))
            return false;
        if (!onCard)
            return ZRInterfaceResolveControlOfGroupById(ctxt, io, kind, id);
        return anywhere ? ZRInterfaceResolveControlOfCardByIdAnywhere(ctxt, io, kind, term.part, id)
                        : ZRInterfaceResolveControlOfCardById(ctxt, io, kind, term.part, id);
    }
    if (term.selector == kZRChunkSelectorByExpression) {
        ZRAutoRef<ZRStringRef> name;
        if (!TermName(ctxt, term, kErrorControl, name))
            return false;
        return onCard ? ZRInterfaceResolveControlOfCardByName(ctxt, io, kind, term.part, name.Get())
                      : ZRInterfaceResolveControlOfGroupByName(ctxt, io, kind, name.Get());
    }
    return ctxt.ThrowError(kErrorControl);
}

bool IsLiteralOrNone(const ZRExpression* expression)
{
    return expression == nullptr || dynamic_cast<const ZRLiteral*>(expression) != nullptr;
}

}  // namespace

bool ZRChunk::IsLiteralObjectReference() const
{
    if (m_origin != kZRChunkOriginNone || !HasObjectTerms() || m_url != nullptr || m_source != nullptr ||
        m_destination != nullptr || m_elements != nullptr || m_byte != nullptr || HasTextTerms() ||
        m_textSource != nullptr)
        return false;
    for (const ZRChunkTerm* chain : {m_stacks, m_background, m_card, m_groups, m_controls})
        for (const ZRChunkTerm* term = chain; term != nullptr; term = term->next)
            if (!IsLiteralOrNone(term->start) || !IsLiteralOrNone(term->end))
                return false;
    return true;
}

uint32_t ZRChunk::ResolveObject(ZRExecContext& ctxt, ZRObjectTarget& out, bool strict)
{
    out.Clear();
    if (m_textSource != nullptr) [[unlikely]] {
        delete m_textSource;
        m_textSource = nullptr;
        m_flags &= uint8_t(~kZRChunkFlagTextTermsTaken);
    }
    ZRObjectTarget current;
    switch (m_origin) {
    case kZRChunkOriginNone:
    case kZRChunkOriginDestination:
        if (!HasObjectTerms())
            return 0;
        if (m_url != nullptr) {
            // A stack given by its text; a url with objects but no stack names nothing.
            if (m_stacks == nullptr || m_stacks->selector != kZRChunkSelectorByExpression) {
                ctxt.ThrowError(kErrorStack);
                return 0;
            }
            ZRAutoRef<ZRStringRef> data;
            if (!ctxt.EvalExprAsString(m_url->start, kErrorStack, data.Out()) ||
                !ZRInterfaceResolveStackFromData(ctxt, data.Get(), current))
                return 0;
        } else if (!ZRInterfaceResolveDefaultStack(ctxt, current)) {
            return 0;
        }
        break;
    case kZRChunkOriginVariable:
    case kZRChunkOriginSource: {
        if (!strict)
            return 0;
        // The value's text names an object: it is read as a chunk of its own.
        ZRAutoRef<ZRStringRef> text;
        ZRExpression* named = m_origin == kZRChunkOriginVariable ? static_cast<ZRExpression*>(m_destination)
                                                                 : m_source;
        if (!ctxt.EvalExprAsString(named, kErrorControl, text.Out()))
            return 0;
        ZRKeptReference kept;
        ZRChunk* nested = kept.Find(text.Get());
        std::unique_ptr<ZRChunk> held;
        if (nested == nullptr) {
            ZRScriptPoint sp;
            if (!ZRScriptPointInitForContext(sp, ctxt, text.Get())) {
                ZRErrorReset();
                ctxt.ThrowError(kErrorControl, text.Get());
                return 0;
            }
            held.reset(new (std::nothrow) ZRChunk(false));
            if (held == nullptr) {
                ctxt.ThrowError(kErrorControl, text.Get());
                return 0;
            }
            const uint32_t lookups = ZRScriptPoint::GetWordLookups();
            ++ZRsuppresserrors;
            ZRParseStatus parsed = held->Parse(sp, false);
            ZRScriptSymbol symbol;
            if (parsed == kZRParseNormal && ZRScriptPointNextNonEmptyToken(sp, &symbol) != kZRParseEndOfScript)
                parsed = kZRParseError;
            --ZRsuppresserrors;
            ZRErrorReset();
            if (parsed == kZRParseNormal && held->m_origin != kZRChunkOriginSource &&
                held->m_origin != kZRChunkOriginVariable) {
                nested = held.get();
                // Read without asking the script anything, and literal throughout, it means the
                // same at every use of the text.
                if (ZRScriptPoint::GetWordLookups() == lookups && nested->IsLiteralObjectReference() &&
                    kept.Keep(text.Get(), nested))
                    held.release();
            }
        }
        ZRObjectTarget found;
        if (nested != nullptr) {
            // The reference may run handlers; a throw among them must not stand for the error below.
            ZRErrorSuppression suppressed;
            nested->ResolveObject(ctxt, found, false);
        }
        if (found.GetObject() == nullptr) {
            ctxt.SetStatus(kZRExecStatusNormal);
            ctxt.ThrowError(kErrorControl, text.Get());
            return 0;
        }
        // The text terms it has stand in for this chunk's for the operation that resolved; the
        // chunk's own stay as written for the next run. A kept chunk has none.
        if (held != nullptr && (held->HasTextTerms() || held->m_byte != nullptr)) {
            m_textSource = held.release();
            m_flags |= kZRChunkFlagTextTermsTaken;
        }
        // A stack, card or group named so is where this chunk's own object terms start from.
        current = found;
        break;
    }
    case kZRChunkOriginMe:
        if (ctxt.GetBehaviorUse() != nullptr)
            current = ZRObjectTarget(ctxt.GetObject(), ctxt.GetPartId());
        else
            current = ZRObjectTarget(m_scriptObject, 0);
        break;
    case kZRChunkOriginThisMe:
        current = ZRObjectTarget(m_scriptObject, 0);
        break;
    case kZRChunkOriginTarget:
        if (!ZRInterfaceResolveTarget(ctxt, current))
            return 0;
        break;
    case kZRChunkOriginSelectedObject:
        if (!ZRInterfaceResolveSelectedObject(ctxt, current))
            return 0;
        break;
    case kZRChunkOriginTopStack:
        if (!ZRInterfaceResolveTopStack(ctxt, current))
            return 0;
        break;
    case kZRChunkOriginClickStack:
        if (!ZRInterfaceResolveClickStack(ctxt, current))
            return 0;
        break;
    case kZRChunkOriginMouseStack:
        if (!ZRInterfaceResolveMouseStack(ctxt, current))
            return 0;
        break;
    case kZRChunkOriginFunction:
        if (!ResolveFunction(ctxt, m_functionCode, current))
            return 0;
        break;
    case kZRChunkOriginOwner: {
        ZRChunk* nested = static_cast<ZRChunk*>(m_source);
        nested->ResolveObject(ctxt, current, true);
        if (current.GetObject() == nullptr) {
            if (!ctxt.HasError())
                ctxt.ThrowError(kErrorControl);
            ctxt.SetStatus(kZRExecStatusError);
            return 0;
        }
        if (!ZRInterfaceResolveOwner(ctxt, current))
            return 0;
        break;
    }
    default:
        if (m_origin >= kZRChunkOriginTemplateButton && m_origin <= kZRChunkOriginTemplateStack) {
            if (!ZRInterfaceResolveTemplate(ctxt, m_origin, current))
                return 0;
            break;
        }
        ctxt.ThrowError(kErrorNoObject);
        return 0;
    }
    ZRObject* object = current.GetObject();
    if (object == nullptr) {
        ctxt.ThrowError(kErrorNoObject);
        return 0;
    }
    const ZRObjectType type = object->GetType();
    if (ZRObjectTypeIsControl(type) && type != kZRObjectTypeGroup) {
        // A control ends the walk, seen on its card.
        ZRObject* card = object->GetCard(current.part);
        if (card == nullptr)
            return 0;
        out = ZRObjectTarget(object, card->GetId());
        return out.part;
    }
    if (!WalkObjectTerms(ctxt, current))
        return 0;
    if (ctxt.HasError() || current.GetObject() == nullptr)
        return 0;
    out = current;
    return out.part;
}

bool ZRChunk::WalkObjectTerms(ZRExecContext& ctxt, ZRObjectTarget& current)
{
    if (m_stacks != nullptr) {
        ZRInterfaceResolveStackOfObject(current);
        bool nested = false;
        for (const ZRChunkTerm* term = m_stacks; term != nullptr; term = term->next, nested = true)
            if (!ResolveStackTerm(ctxt, *term, nested, current))
                return false;
    }
    if (m_controls != nullptr &&
        (m_controls->code == kZRChunkTermAudioClip || m_controls->code == kZRChunkTermVideoClip))
        return ResolveClipTerm(ctxt, *m_controls, current);
    TermKey backgroundKey, cardKey;
    if ((m_background != nullptr && !EvalTermKey(ctxt, *m_background, kErrorBackgroundOrGroup, backgroundKey)) ||
        (m_card != nullptr && !EvalTermKey(ctxt, *m_card, kErrorCard, cardKey)))
        return false;
    if (m_background != nullptr && !ResolveBackgroundTerm(ctxt, backgroundKey, m_card != nullptr, current)) {
        // A background that only filters the cards leaves the card lookup to report the miss.
        if (m_card == nullptr || ctxt.HasError())
            return false;
    }
    if (m_card != nullptr) {
        // A group's cards are those holding it: it filters the stack's cards as a background.
        const ZRObject* container = current.GetObject();
        const bool filtered =
            m_background != nullptr || (container != nullptr && container->GetType() == kZRObjectTypeGroup);
        if (container == nullptr) {
            ctxt.ThrowError(kZRErrorNoSuchCard);
            return false;
        }
        if (!ResolveCardTerm(ctxt, cardKey, filtered, (m_flags & kZRChunkFlagMarked) != 0, current))
            return false;
    } else if (m_groups != nullptr || m_controls != nullptr) {
        if (!ZRInterfaceResolveThisCard(ctxt, current))
            return false;
    }
    // Without a card term, an id may name a control on another card of the stack.
    const bool anywhere = m_card == nullptr;
    for (const ZRChunkTerm* term = m_groups; term != nullptr; term = term->next)
        if (!ResolveGroupTerm(ctxt, *term, anywhere && m_stacks != nullptr, current))
            return false;
    for (const ZRChunkTerm* term = m_controls; term != nullptr; term = term->next)
        if (!ResolveControlTerm(ctxt, *term, anywhere, current))
            return false;
    return true;
}

bool ZRChunk::GetObjectAndPart(ZRExecContext& ctxt, ZRObjectTarget& out, bool strict)
{
    ResolveObject(ctxt, out, strict);
    if (out.GetObject() == nullptr || ctxt.HasError()) {
        out.Clear();
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    return true;
}

bool ZRChunk::GetObject(ZRExecContext& ctxt, ZRObject** outObject, uint32_t* outPart, bool strict)
{
    ZRObjectTarget target;
    if (!GetObjectAndPart(ctxt, target, strict))
        return false;
    *outObject = target.GetObject();
    *outPart = target.part;
    return true;
}
