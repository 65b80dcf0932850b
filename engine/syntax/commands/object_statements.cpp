// Enabling, hiliting, grouping, placing and relayering: each statement reads its operands and
// hands the resolved objects to the interface bodies.
#include "syntax/object_statements.h"

#include <new>
#include <vector>

#include "controls/group.h"
#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/error.h"
#include "library/object_grouping.h"
#include "library/object_relayer.h"
#include "library/object_state.h"
#include "objects/card.h"
#include "objects/object_target.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"
#include "syntax/statement_targets.h"

namespace {

// Parse errors.
constexpr uint16_t kParseErrorDisableTarget = 79;
// The parse errors and the execution errors below are separate numberings; place, for one, uses
// 272 and 273 while parsing and 387 to 390 while running.
constexpr uint16_t kParseErrorPlaceGroup = 272;
constexpr uint16_t kParseErrorPlaceCard = 273;
constexpr uint16_t kParseErrorRelayerControl = 519;
constexpr uint16_t kParseErrorRelayerEnd = 520;
constexpr uint16_t kParseErrorRelayerTarget = 521;

// Execution errors.
constexpr ZRScriptErrorCode kErrorDisableTarget = 145;
constexpr ZRScriptErrorCode kErrorPlaceGroup = 387;
constexpr ZRScriptErrorCode kErrorPlaceCard = 388;
constexpr ZRScriptErrorCode kErrorPlaceNotGroup = 389;
constexpr ZRScriptErrorCode kErrorPlaceNotCard = 390;
constexpr ZRScriptErrorCode kErrorUngroupObject = 606;
constexpr ZRScriptErrorCode kErrorUngroupNotGroup = 607;
constexpr ZRScriptErrorCode kErrorRelayerTarget = 768;
constexpr ZRScriptErrorCode kErrorRelayerControl = 769;
constexpr ZRScriptErrorCode kErrorRelayerLayer = 773;

// Words.
constexpr uint32_t kPositionBack = 0;
constexpr uint32_t kPositionFront = 1;
constexpr uint32_t kPrepositionAfter = 1;
constexpr uint32_t kPrepositionBefore = 4;
// This is the code under which owner is also created as a function. Relayer only matches the word
// with it, and no expression is built.
constexpr uint32_t kFunctionOwner = 159;

// An optional operand: what does not parse is dropped with its errors and the point restored.
template <typename ParseFunction>
ZRParseStatus ParseOptional(ZRScriptPoint& sp, ZRChunk** out, ParseFunction parse)
{
    // The start is saved before the attempt, since a failed parse may already have moved the point
    // past several symbols.
    ZRScriptPoint start(sp);
    // This is a counter, so attempts can nest; each increment needs its decrement before any
    // return, or later errors would stay hidden.
    ++ZRsuppresserrors;
    const bool parsed = parse(sp, out);
    --ZRsuppresserrors;
    if (parsed)
        return kZRParseNormal;
    // Exec reads a null operand as the form without one, so a partly built list must not remain.
    ZRChunkListDelete(out);
    // An error still pending after the suppressed attempt is passed on and not mistaken for an
    // operand that was left out.
    if (ZRErrorIsPending())
        return kZRParseError;
    // After a bare "group", the attempt fails, the point returns to just behind the word, and the
    // statement counts as parsed with no targets.
    sp.Assign(start);
    return kZRParseNormal;
}

bool IsControlType(ZRObjectType type)
{
    // The test depends on the order of ZRObjectType: a type added between group and field counts
    // as a control unless it is excluded here as the menu is.
    return type >= kZRObjectTypeGroup && type <= kZRObjectTypeField && type != kZRObjectTypeMenu;
}

}  // namespace

// --- disable, enable, hilite, unhilite

ZRDisableStatement::~ZRDisableStatement()
{
    ZRChunkListDelete(&m_targets);
}

ZRParseStatus ZRDisableStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ZRStatementParseTargetList(sp, &m_targets, false) == kZRParseNormal)
        return kZRParseNormal;
    // An error that is already pending takes precedence; code 79 is raised only when nothing else
    // has been reported.
    return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorDisableTarget);
}

void ZRDisableStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    // One class carries four statements. With the disabled property, m_value true disables and
    // false enables; with the other property, true hilites and false unhilites.
    const bool disabled = m_property == kZRPropertyDisabled;
    if (m_targets->HasTextChunkTerms()) {
        // The object is checked before its text is read: only a button has menu items.
        ZRObjectChunkTarget item;
        if (!m_targets->GetObjectAndPart(ctxt, item.object, true) || item.object.GetObject() == nullptr ||
            item.object.GetObject()->GetType() != kZRObjectTypeButton) {
            ctxt.ThrowError(kErrorDisableTarget);
            return;
        }
        // The item's text range is filled in only now, after the object is known to be a button.
        if (!m_targets->MarkObjectText(ctxt, false, false, item))
            return;
        if (disabled)
            (m_value ? ZRInterfaceExecDisableMenuItem : ZRInterfaceExecEnableMenuItem)(ctxt, item);
        else
            (m_value ? ZRInterfaceExecHiliteMenuItem : ZRInterfaceExecUnhiliteMenuItem)(ctxt, item);
        return;
    }
    ZRObjectTarget object;
    // Without a text chunk the statement applies to the whole object, so its type is not checked
    // here.
    if (!m_targets->GetObjectAndPart(ctxt, object, true) || object.GetObject() == nullptr) {
        ctxt.ThrowError(kErrorDisableTarget);
        return;
    }
    if (disabled)
        (m_value ? ZRInterfaceExecDisableObject : ZRInterfaceExecEnableObject)(ctxt, object);
    else
        (m_value ? ZRInterfaceExecHiliteObject : ZRInterfaceExecUnhiliteObject)(ctxt, object);
}

// --- group, ungroup

ZRGroupStatement::~ZRGroupStatement()
{
    ZRChunkListDelete(&m_targets);
}

ZRParseStatus ZRGroupStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // The operand is optional, so a failed target list ends in a normal parse with m_targets null.
    return ParseOptional(sp, &m_targets, [](ZRScriptPoint& point, ZRChunk** out) {
        return ZRStatementParseTargetList(point, out, false) == kZRParseNormal;
    });
}

void ZRGroupStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    // A statement without targets groups whatever is selected when it runs.
    if (m_targets == nullptr) {
        ZRInterfaceExecGroupSelection(ctxt);
        return;
    }
    // All targets are resolved and checked before anything is grouped, so one bad target stops the
    // statement with no group made.
    std::vector<ZRObjectTarget> controls;
    for (ZRChunk* target = m_targets; target != nullptr; target = target->GetNext()) {
        ZRObjectTarget control;
        if (!target->GetObjectAndPart(ctxt, control, true) || control.GetObject() == nullptr ||
            !IsControlType(control.GetObject()->GetType())) {
            // Only the status is set here; the other statements throw a code of their own when a
            // target is wrong.
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        controls.push_back(control);
    }
    // The list holds at least one control, because m_targets was not null. The pointer belongs to
    // the vector and is good only for the duration of the call.
    ZRInterfaceExecGroupControls(ctxt, controls.data(), uint32_t(controls.size()));
}

ZRUngroupStatement::~ZRUngroupStatement()
{
    delete m_group;
}

ZRParseStatus ZRUngroupStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    return ParseOptional(sp, &m_group, [](ZRScriptPoint& point, ZRChunk** out) {
        // The chunk is stored and tested in one step, so when nothing parses m_group is null,
        // which Exec takes to mean the selection.
        return (*out = ZRStatementParseObjectChunk(point)) != nullptr;
    });
}

void ZRUngroupStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    if (m_group == nullptr) {
        ZRInterfaceExecUngroupSelection(ctxt);
        return;
    }
    // The two codes separate a chunk that names no object, 606, from one that names something
    // other than a group, 607. Asking for the group type is also what makes the cast below valid.
    ZRObject* group = ZRStatementResolveObjectOfType(ctxt, m_group, kZRObjectTypeGroup, kErrorUngroupObject,
                                                     kErrorUngroupNotGroup);
    if (group != nullptr)
        ZRInterfaceExecUngroupObject(ctxt, static_cast<ZRGroup*>(group));
}

// --- place

ZRPlaceStatement::~ZRPlaceStatement()
{
    delete m_group;
    delete m_card;
}

ZRParseStatus ZRPlaceStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if ((m_group = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorPlaceGroup);
    // The empty loop steps over repeated prepositions and also accepts none, so the card may
    // follow the group directly.
    while (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, 0)) {
    }
    if ((m_card = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorPlaceCard);
    return kZRParseNormal;
}

void ZRPlaceStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    ZRObject* group =
        ZRStatementResolveObjectOfType(ctxt, m_group, kZRObjectTypeGroup, kErrorPlaceGroup, kErrorPlaceNotGroup);
    if (group == nullptr)
        return;
    // The handle has to be made before the card is resolved, because a raw pointer cannot show
    // that its object has been deleted since.
    ZRObjectHandle held(group);
    ZRObject* card =
        ZRStatementResolveObjectOfType(ctxt, m_card, kZRObjectTypeCard, kErrorPlaceCard, kErrorPlaceNotCard);
    if (card == nullptr)
        return;
    // Resolving the card may have run a handler that deleted the group.
    if (!held.IsValid()) {
        ctxt.ThrowError(kErrorPlaceGroup);
        return;
    }
    // Both casts rest on the types asked for when the objects were resolved.
    ZRInterfaceExecPlace(ctxt, static_cast<ZRGroup*>(group), static_cast<ZRCard*>(card));
}

// --- relayer

ZRRelayerStatement::~ZRRelayerStatement()
{
    // At most one of the layer and the target is set, depending on the form parsed; deleting the
    // null one does nothing.
    delete m_control;
    delete m_layer;
    delete m_target;
}

// The grammar is a control, then a relation, then a reference. The relation is "to front of", "to
// back of", "before" or "after"; the reference is a layer number, the owner, or another object.
ZRParseStatus ZRRelayerStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if ((m_control = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorRelayerControl);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0)) {
        if (ZRScriptPointSkipWord(sp, kZRKeywordTableScriptPosition, kZRTokenTypeOption, kPositionFront))
            m_relation = kZRRelayerToFront;
        else if (ZRScriptPointSkipWord(sp, kZRKeywordTableScriptPosition, kZRTokenTypeOption, kPositionBack))
            m_relation = kZRRelayerToBack;
        else
            return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorRelayerEnd);
        // The word "of" is required after front or back, and leaving it out is reported as a
        // missing target.
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0))
            return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorRelayerTarget);
    } else if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionBefore)) {
        m_relation = kZRRelayerBefore;
    } else if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAfter)) {
        m_relation = kZRRelayerAfter;
    }
    // The layer and owner words are tried first, and whatever is neither is parsed as an object.
    // The form recorded here tells Exec which of m_layer and m_target it may use.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeProperty, kZRPropertyLayer)) {
        m_form = kFormLayer;
        if (sp.ParseExpression(false, true, &m_layer) != kZRParseNormal)
            return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorRelayerTarget);
    } else if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeFunction, kFunctionOwner)) {
        m_form = kFormOwner;
    } else {
        m_form = kFormObject;
        if ((m_target = ZRStatementParseObjectChunk(sp)) == nullptr)
            return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorRelayerTarget);
    }
    // A word test that returns false may also have left an error pending, so the state is checked
    // once more before success is reported.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

void ZRRelayerStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    ZRObjectTarget control;
    // The control is resolved before the layer or the target, so error 769 comes first when both
    // are wrong.
    if (!m_control->GetObjectAndPart(ctxt, control, true) || control.GetObject() == nullptr) {
        ctxt.ThrowError(kErrorRelayerControl);
        return;
    }
    const auto relation = static_cast<ZRRelayerRelation>(m_relation);
    if (m_form == kFormLayer) {
        uint32_t layer;
        // The layer is evaluated each time the statement runs, so it can be any expression that
        // gives an unsigned number; a failure ends the statement with nothing moved.
        if (!ctxt.EvalExprAsUInt(m_layer, kErrorRelayerLayer, &layer))
            return;
        ZRInterfaceExecRelayerToLayer(ctxt, relation, control, layer);
    } else if (m_form == kFormObject) {
        ZRObjectTarget target;
        // The reference object has its own code, 768, so the script can tell it from a bad
        // control.
        if (!m_target->GetObjectAndPart(ctxt, target, true) || target.GetObject() == nullptr) {
            ctxt.ThrowError(kErrorRelayerTarget);
            return;
        }
        ZRInterfaceExecRelayerRelativeToObject(ctxt, relation, control, target);
    } else {
        // The owner form has no operand to evaluate, because the body works from the control
        // alone.
        ZRInterfaceExecRelayerRelativeToOwner(ctxt, relation, control);
    }
}
