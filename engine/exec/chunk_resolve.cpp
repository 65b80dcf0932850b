// Resolving a chunk to the object it names. The walk starts from the chunk's origin ("me", a
// variable or source naming an object by its text, the default stack) and, for a stack, card or
// group, goes on through the object terms from the outermost. A control ends the walk, seen on
// its card. The lookups of the terms by ordinal, id and name come with the stacks and cards.
#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/default_stack.h"
#include "objects/object.h"
#include "objects/object_type.h"
#include "syntax/script_point.h"

namespace {

constexpr ZRScriptErrorCode kErrorBackgroundOrGroup = 62;
constexpr ZRScriptErrorCode kErrorCard = 63;
constexpr ZRScriptErrorCode kErrorControl = 69;
constexpr ZRScriptErrorCode kErrorStack = 72;
constexpr ZRScriptErrorCode kErrorStackGone = 91;
constexpr ZRScriptErrorCode kErrorNoObject = 92;

}  // namespace

uint32_t ZRChunk::ResolveObject(ZRExecContext& ctxt, ZRObjectTarget& out, bool strict)
{
    out.Clear();
    ZRObject* object = nullptr;
    uint32_t part = 0;
    switch (m_origin) {
    case kZRChunkOriginNone:
    case kZRChunkOriginDestination:
        if (!HasObjectTerms())
            return 0;
        object = ZRdefaultstack.Get();
        if (object == nullptr) {
            ctxt.ThrowError(kErrorStackGone);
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
        ZRScriptPoint sp;
        if (!ZRScriptPointInitForContext(sp, ctxt, text.Get())) {
            ZRErrorReset();
            ctxt.ThrowError(kErrorControl, text.Get());
            return 0;
        }
        ZRChunk nested(false);
        ++ZRsuppresserrors;
        ZRParseStatus parsed = nested.Parse(sp, false);
        ZRScriptSymbol symbol;
        if (parsed == kZRParseNormal && ZRScriptPointNextNonEmptyToken(sp, &symbol) != kZRParseEndOfScript)
            parsed = kZRParseError;
        --ZRsuppresserrors;
        ZRErrorReset();
        ZRObjectTarget found;
        if (parsed == kZRParseNormal && nested.m_origin != kZRChunkOriginSource &&
            nested.m_origin != kZRChunkOriginVariable)
            nested.ResolveObject(ctxt, found, false);
        if (found.GetObject() == nullptr) {
            ctxt.ThrowError(kErrorControl, text.Get());
            return 0;
        }
        TakeTextTerms(nested);
        out = found;
        return out.part;
    }
    case kZRChunkOriginMe:
        if (ctxt.GetBehaviorUse() != nullptr) {
            object = ctxt.GetObject();
            part = ctxt.GetPartId();
        } else {
            object = m_scriptObject;
        }
        break;
    case kZRChunkOriginThisMe:
        object = m_scriptObject;
        break;
    default:
        ctxt.ThrowError(kErrorNoObject);
        return 0;
    }
    if (object == nullptr) {
        ctxt.ThrowError(kErrorNoObject);
        return 0;
    }
    const ZRObjectType type = object->GetType();
    if (ZRObjectTypeIsControl(type) && type != kZRObjectTypeGroup) {
        // A control ends the walk, seen on its card.
        ZRObject* card = object->GetCard(part);
        if (card == nullptr)
            return 0;
        out = ZRObjectTarget(object, card->GetId());
        return out.part;
    }
    if (m_origin != kZRChunkOriginNone && m_origin != kZRChunkOriginDestination && !HasObjectTerms()) {
        out = ZRObjectTarget(object, part);
        return part;
    }
    // The term lookups come with the stacks and cards: until then a term names nothing.
    if (m_stacks != nullptr && !(m_stacks->selector == kZRChunkTermThis && m_stacks->next == nullptr)) {
        ctxt.ThrowError(kErrorStack);
        return 0;
    }
    if (m_background != nullptr || m_groups != nullptr) {
        ctxt.ThrowError(kErrorBackgroundOrGroup);
        return 0;
    }
    if (m_card != nullptr) {
        ctxt.ThrowError(kErrorCard);
        return 0;
    }
    if (m_controls != nullptr) {
        ctxt.ThrowError(kErrorControl);
        return 0;
    }
    out = ZRObjectTarget(object, part);
    return part;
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
