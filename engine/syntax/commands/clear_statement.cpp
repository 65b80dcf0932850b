// Deleting variables, text chunks of variables and of objects, objects, and the selection. Every
// target's range is found before any text is removed, and ranges are removed from the last to the
// first, so that deleting line 1 and line 2 of a variable removes the two lines that were there
// when the statement began; a chunk whose followers all go takes the delimiter before it, as the
// last chunk does. Every object is found before any is deleted.
#include "syntax/clear_statement.h"

#include <algorithm>
#include <vector>

#include "exec/chunk.h"
#include "exec/chunk_marking.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/url_contents.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "library/files.h"
#include "library/object_commands.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/statement_targets.h"

namespace {

constexpr uint16_t kErrorNoVariable = 78;
constexpr uint16_t kErrorBadPath = 77;
constexpr ZRScriptErrorCode kErrorPath = 143;
// The words "delete" takes a path after.
constexpr uint32_t kThereIsFolder = 1;
constexpr uint32_t kThereIsFile = 2;
constexpr uint32_t kThereIsURL = 4;
constexpr ZRScriptErrorCode kErrorMixedTargets = 640;
constexpr ZRScriptErrorCode kErrorSession = 749;
// "session" among the start and stop words.
constexpr uint32_t kStartStopSession = 7;

bool IsVariableTextChunk(const ZRChunk& chunk)
{
    return const_cast<ZRChunk&>(chunk).GetVariableReference() != nullptr && chunk.GetSource() == nullptr &&
           chunk.HasTextChunkTerms();
}

// A whole object: object terms, an origin naming an object, or a value whose text names one (the
// long id that "it" holds after "clone"), and no text.
bool IsWholeObject(const ZRChunk& chunk)
{
    const ZRChunkOrigin origin = chunk.GetOrigin();
    return (chunk.HasObjectTerms() || origin >= kZRChunkOriginMe || origin == kZRChunkOriginVariable ||
            origin == kZRChunkOriginSource) &&
           !chunk.HasTextChunkTerms();
}

// Whether two containers are one variable's same element (the same key names).
bool IsSameText(const ZRContainer& a, const ZRContainer& b)
{
    const ZRKeyPath pa = a.GetPath(), pb = b.GetPath();
    if (a.GetVariable() != b.GetVariable() || pa.m_count != pb.m_count)
        return false;
    return std::equal(pa.m_data, pa.m_data + pa.m_count, pb.m_data);
}

}  // namespace

ZRClearStatement::~ZRClearStatement()
{
    ZRChunkListDelete(&m_targets);
    delete m_variable;
    delete m_path;
}

ZRParseStatus ZRClearStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptPoint start(sp);
    ZRScriptSymbol symbol;
    const ZRKeywordRow* row;
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal &&
        sp.LookupKeyword(kZRKeywordTableHandlerTypes, &row) == kZRParseNormal &&
        row->type == kZRTokenTypeDeclaration) {
        ZRNameRef name;
        if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || !ZRScriptPointGetTokenName(sp, &name) ||
            sp.FindVariable(name, &m_variable) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorNoVariable);
        return m_variable->ParseKeys(sp);
    }
    sp.Assign(start);
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal &&
        sp.LookupKeyword(kZRKeywordTableThereIs, &row) == kZRParseNormal &&
        (row->code == kThereIsFolder || row->code == kThereIsFile || row->code == kThereIsURL)) {
        m_isURL = row->code == kThereIsURL;
        if (sp.ParseExpression(false, true, &m_path) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorBadPath);
        return kZRParseNormal;
    }
    sp.Assign(start);
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal &&
        sp.LookupKeyword(kZRKeywordTableStartStop, &row) == kZRParseNormal && row->code == kStartStopSession) {
        m_session = true;
        return kZRParseNormal;
    }
    sp.Assign(start);
    ++ZRsuppresserrors;
    const ZRParseStatus targets = ZRStatementParseTargetList(sp, &m_targets, true);
    --ZRsuppresserrors;
    if (targets == kZRParseNormal)
        return kZRParseNormal;
    // No targets: the selection. Anything else written after the word is an error, not a second
    // statement.
    ZRChunkListDelete(&m_targets);
    if (ZRErrorIsPending())
        return kZRParseError;
    sp.Assign(start);
    const ZRParseStatus next = ZRScriptPointNext(sp, &symbol);
    sp.Assign(start);
    if (next == kZRParseEndOfLine || next == kZRParseEndOfScript)
        return kZRParseNormal;
    return kZRParseError;
}

void ZRClearStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    if (m_variable != nullptr) {
        m_variable->Remove(ctxt);
        return;
    }
    if (m_path != nullptr) {
        ZRAutoRef<ZRStringRef> path;
        if (!ctxt.EvalExprAsString(m_path, kErrorPath, path.Out()))
            return;
        if (m_isURL)
            ZRExecContextDeleteURL(ctxt, path.Get());
        else
            ZRFilesExecDeleteFile(ctxt, path.Get());
        return;
    }
    if (m_session) {
        ctxt.ThrowError(kErrorSession);
        return;
    }
    if (m_targets == nullptr) {
        ZRInterfaceExecDeleteSelection(ctxt);
        return;
    }
    if (!IsVariableTextChunk(*m_targets)) {
        if (m_targets->HasTextChunkTerms())
            DeleteObjectChunks(ctxt);
        else
            DeleteObjects(ctxt);
        return;
    }
    uint32_t count = 0;
    for (ZRChunk* target = m_targets; target != nullptr; target = target->GetNext(), ++count) {
        if (!IsVariableTextChunk(*target)) {
            ctxt.ThrowError(kErrorMixedTargets);
            return;
        }
    }
    if (count == 1) {
        ZRVariableChunkTarget marked;
        if (!m_targets->EvalVariableChunk(ctxt, true, false, marked))
            return;
        const ZRRange range{marked.text.start, marked.text.GetLength()};
        ZRVariableChunkReplace(ctxt, marked, nullptr, range);
        return;
    }
    // Each range is removed from the element it was marked in; the marked texts are let go first,
    // so that the variables change in place.
    std::vector<ZRVariableChunkTarget> marked(count);
    std::vector<ZRWholeChunkRange> chunks(count);
    std::vector<ZRRange> ranges(count);
    std::vector<uint32_t> group(count), order(count);
    uint32_t index = 0;
    for (ZRChunk* target = m_targets; target != nullptr; target = target->GetNext(), ++index) {
        if (!target->EvalVariableChunk(ctxt, true, false, marked[index]))
            return;
        chunks[index] = ZRMarkedTextWholeRange(marked[index].text);
        marked[index].text.Release();
        order[index] = group[index] = index;
        for (uint32_t j = 0; j < index; ++j) {
            if (IsSameText(marked[j].container, marked[index].container)) {
                group[index] = group[j];
                break;
            }
        }
    }
    ZRWholeChunksTakeLastDelimiters(chunks, group);
    for (uint32_t i = 0; i < count; ++i)
        ranges[i] = chunks[i].range;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return group[a] != group[b] ? group[a] < group[b] : ranges[a].offset > ranges[b].offset;
    });
    std::vector<ZRRange> removed;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = order[k];
        if (k > 0 && group[order[k - 1]] != group[i])
            removed.clear();
        const ZRRange left = ZRRangeLeftAfterRemovals(removed, ranges[i]);
        if (!ZRVariableDeleteRangeKeepingSearches(ctxt, marked[i].container, left))
            return;
    }
}

void ZRClearStatement::DeleteObjects(ZRExecContext& ctxt)
{
    for (ZRChunk* target = m_targets; target != nullptr; target = target->GetNext()) {
        if (!IsWholeObject(*target)) {
            ctxt.ThrowError(kErrorMixedTargets);
            return;
        }
    }
    std::vector<ZRObjectTarget> objects;
    for (ZRChunk* target = m_targets; target != nullptr; target = target->GetNext()) {
        ZRObjectTarget object;
        if (!target->GetObjectAndPart(ctxt, object, true))
            return;
        objects.push_back(object);
    }
    ZRInterfaceExecDeleteObjects(ctxt, objects.data(), uint32_t(objects.size()));
}

void ZRClearStatement::DeleteObjectChunks(ZRExecContext& ctxt)
{
    uint32_t count = 0;
    for (ZRChunk* target = m_targets; target != nullptr; target = target->GetNext(), ++count) {
        if (!target->HasTextChunkTerms()) {
            ctxt.ThrowError(kErrorMixedTargets);
            return;
        }
    }
    std::vector<ZRObjectChunkTarget> targets(count);
    uint32_t index = 0;
    for (ZRChunk* target = m_targets; target != nullptr; target = target->GetNext())
        if (!target->EvalObjectChunk(ctxt, true, false, targets[index++]))
            return;
    ZRInterfaceExecDeleteObjectChunks(ctxt, targets.data(), uint32_t(targets.size()));
}
