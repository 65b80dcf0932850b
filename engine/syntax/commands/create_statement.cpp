// The "create" command: stacks, cards and controls through the object bodies, folders and aliases
// through the file bodies; the "launch" command through the file bodies.
#include "syntax/create_statement.h"

#include <new>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "library/card_navigation.h"
#include "library/object_commands.h"
#include "library/files.h"
#include "objects/object_target.h"
#include "controls/group.h"
#include "objects/stack.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/property_code.h"
#include "syntax/script_point.h"
#include "widgets/widget.h"
#include "widgets/widget_commands.h"

namespace {

// Parse errors.
constexpr uint16_t kParseErrorCreateContainer = 65;
constexpr uint16_t kParseErrorCreateTarget = 66;
constexpr uint16_t kParseErrorCreateKind = 67;
constexpr uint16_t kParseErrorCreateTo = 68;
constexpr uint16_t kParseErrorCreateName = 69;
constexpr uint16_t kParseErrorCreateWord = 70;
constexpr uint16_t kParseErrorCreateNothing = 71;
constexpr uint16_t kParseErrorLaunch = 212;
constexpr uint16_t kParseErrorLaunchWidget = 568;

// Execution errors.
constexpr ZRScriptErrorCode kErrorCreateContainer = 131;
constexpr ZRScriptErrorCode kErrorCreateName = 132;
constexpr ZRScriptErrorCode kErrorCreateAliasName = 133;
constexpr ZRScriptErrorCode kErrorLaunch = 280;
constexpr ZRScriptErrorCode kErrorLaunchWidget = 880;

// Parse copies the code of a chunk row in the factors table straight into m_kind, so these values
// have to stay equal to the codes in that table.
constexpr uint32_t kKindStack = 41;
constexpr uint32_t kKindBackground = 45;
constexpr uint32_t kKindCard = 46;
constexpr uint32_t kKindGroup = 48;
constexpr uint32_t kKindButton = 50;
constexpr uint32_t kKindMenu = 51;
constexpr uint32_t kKindScrollbar = 52;
constexpr uint32_t kKindPlayer = 53;
constexpr uint32_t kKindImage = 54;
constexpr uint32_t kKindGraphic = 55;
constexpr uint32_t kKindEps = 56;
constexpr uint32_t kKindWidget = 59;
constexpr uint32_t kKindField = 60;
constexpr uint32_t kOptionOnly = 32;
constexpr uint32_t kRepeatWith = 7;
constexpr uint16_t kParseErrorClone = 48;
constexpr uint16_t kParseErrorCloneName = 49;
constexpr uint32_t kPrepositionAs = 2;
constexpr ZRScriptErrorCode kErrorCloneObject = 106;
constexpr ZRScriptErrorCode kErrorCloneName = 103;

// The kinds "create" makes.
bool IsMadeKind(uint32_t kind)
{
    return kind == kKindStack || kind == kKindCard || kind == kKindBackground || kind == kKindGroup ||
           kind == kKindButton || kind == kKindMenu || kind == kKindField || kind == kKindWidget ||
           kind == kKindScrollbar || kind == kKindPlayer || kind == kKindGraphic || kind == kKindImage ||
           kind == kKindEps;
}

}  // namespace

ZRCreateStatement::~ZRCreateStatement()
{
    delete m_name;
    delete m_target;
    delete m_widgetKind;
    delete m_container;
}

// Reads an optional invisible word, the kind, an optional name, and then the tail the kind calls
// for: an alias needs its target, a folder ends after its name, a widget needs a kind of its own,
// and the object kinds may name a container. The outcome is left in m_folder, m_alias,
// m_scriptOnly and m_kind, by which Exec picks its body.
ZRParseStatus ZRCreateStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeProperty, kZRPropertyInvisible))
        m_visible = false;
    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseErrorCreateNothing);
    const ZRKeywordRow* row;
    // The quote test comes first so that a quoted word such as "card" is not taken for the
    // keyword.
    if (sp.GetLastSymbol() == kZRScriptSymbolQuote ||
        sp.LookupKeyword(kZRKeywordTableFactors, &row) != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseErrorCreateWord);
    if (row->type == kZRTokenTypeChunk) {
        if (sp.TokenIs("alias"))
            m_alias = true;
        else if (IsMadeKind(row->code))
            m_kind = row->code;
        else
            return ZRScriptPointFail(sp, kParseErrorCreateKind);
    } else if (row->type == kZRTokenTypeProperty && row->code == kZRPropertyDefaultFolder) {
        m_folder = true;
    } else if (row->type == kZRTokenTypeProperty && row->code == kZRPropertyScript) {
        // Both words must follow. If reading them already raised an error, that one is kept;
        // otherwise the kind error is reported.
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionOnly) ||
            !ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kKindStack))
            return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorCreateKind);
        m_kind = kKindStack;
        m_scriptOnly = true;
    }

    // The name is optional but for folders and aliases.
    ZRScriptPoint saved(sp);
    // Failing to read a name does not make the statement wrong, so errors are suppressed during
    // the attempt. The counter is global to the parse and must be lowered again below, so no
    // return may be placed between the two.
    ++ZRsuppresserrors;
    bool named = false;
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal) {
        // An unquoted "in" opens the container clause and is not a name. In create button in group
        // "Tools" no name is read here, and the clause is parsed further down; a quoted "in" would
        // still be read as a name.
        bool isIn = sp.GetLastSymbol() != kZRScriptSymbolQuote &&
                    sp.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal && row->type == kZRTokenTypeIn;
        ZRScriptPointBackup(sp);
        if (!isIn && sp.ParseExpression(false, false, &m_name) == kZRParseNormal)
            named = true;
    }
    --ZRsuppresserrors;
    if (!named) {
        // The failed attempt may have left part of an expression, a moved script point and a
        // pending error. All three are undone so that parsing goes on right after the kind;
        // without the reset, the ZRErrorIsPending tests below would turn a valid unnamed create
        // into a failure.
        delete m_name;
        m_name = nullptr;
        sp.Assign(saved);
        ZRErrorReset();
        if (m_folder || m_alias)
            return ZRScriptPointFail(sp, kParseErrorCreateName);
    }
    if (m_alias) {
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0))
            return ZRScriptPointFail(sp, kParseErrorCreateTo);
        if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal) {
            // The word file, folder or directory before the target is optional and is dropped
            // without being recorded. Another token is given back, as it begins the target
            // expression.
            if (!sp.TokenIs("file") && !sp.TokenIs("folder") && !sp.TokenIs("directory"))
                ZRScriptPointBackup(sp);
        }
        if (sp.ParseExpression(false, true, &m_target) != kZRParseNormal)
            return ZRScriptPointFail(sp, kParseErrorCreateTarget);
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    }
    if (m_folder)
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    if (m_kind == kKindWidget) {
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAs) ||
            sp.ParseExpression(false, true, &m_widgetKind) != kZRParseNormal)
            return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorCreateKind);
    }
    // A stack may introduce its container with a second word, looked up among the repeat forms.
    // The kind is tested before that lookup, so for other kinds the word is not consumed.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeIn, 0) ||
        (m_kind == kKindStack && ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith))) {
        if (m_scriptOnly)
            return ZRScriptPointFail(sp, kParseErrorCreateKind);
        m_container = new (std::nothrow) ZRChunk(false);
        if (m_container == nullptr || m_container->Parse(sp, false) != kZRParseNormal)
            return ZRScriptPointFail(sp, kParseErrorCreateContainer);
    }
    if (m_kind == 0)
        return kZRParseError;
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

// The folder, alias and script-only forms each return on their own; the rest serves the object
// kinds, with or without a container. An operand that fails to evaluate ends the statement before
// a body is called.
void ZRCreateStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    if (m_folder) {
        ZRAutoRef<ZRStringRef> path;
        if (ctxt.EvalExprAsString(m_name, kErrorCreateName, path.Out()))
            ZRFilesExecCreateFolder(ctxt, path.Get());
        return;
    }
    if (m_alias) {
        ZRAutoRef<ZRStringRef> alias, target;
        if (ctxt.EvalExprAsString(m_name, kErrorCreateAliasName, alias.Out()) &&
            ctxt.EvalExprAsString(m_target, kErrorCreateName, target.Out()))
            ZRFilesExecCreateAlias(ctxt, alias.Get(), target.Get());
        return;
    }
    ZRAutoRef<ZRStringRef> name;
    if (!ctxt.EvalOptionalExprAsNullableString(m_name, kErrorCreateName, name.Out()))
        return;
    if (m_scriptOnly) {
        ZRInterfaceExecCreateScriptOnlyStack(ctxt, name.Get());
        return;
    }
    ZRAutoRef<ZRNameRef> widgetKind;
    if (m_kind == kKindWidget && !ctxt.EvalExprAsName(m_widgetKind, kErrorCreateName, widgetKind.Out()))
        return;
    // The container is resolved after the name and the widget kind, so evaluating those cannot
    // delete it between the lookup and its use.
    ZRObjectTarget target;
    ZRObject* container = nullptr;
    if (m_container != nullptr) {
        // A failed lookup gives null, which counts as kZRObjectTypeNone and fails the test below,
        // so a container that is not found and one of the wrong type end in the same error.
        container = m_container->GetObjectAndPart(ctxt, target, true) ? target.GetObject() : nullptr;
        const ZRObjectType type = container != nullptr ? container->GetType() : kZRObjectTypeNone;
        // A stack goes into a stack or a group, a card into a stack, and the other kinds into a
        // group or a card: a button in a card passes, a card in a group does not. The static casts
        // below are valid only because of this test.
        const bool fits = m_kind == kKindStack  ? type == kZRObjectTypeStack || type == kZRObjectTypeGroup
                          : m_kind == kKindCard ? type == kZRObjectTypeStack
                                                : type == kZRObjectTypeGroup || type == kZRObjectTypeCard;
        if (!fits) {
            ctxt.ThrowError(kErrorCreateContainer);
            return;
        }
    }
    // The group case has to come before the general stack case, which casts the container to
    // ZRStack. Once groups are taken out, the container there is either null or a stack.
    if (m_kind == kKindStack && container != nullptr && container->GetType() == kZRObjectTypeGroup)
        ZRInterfaceExecCreateStackWithGroup(ctxt, static_cast<ZRGroup*>(container), name.Get(), !m_visible);
    else if (m_kind == kKindStack)
        ZRInterfaceExecCreateStack(ctxt, static_cast<ZRStack*>(container), name.Get(), !m_visible);
    else if (m_kind == kKindCard)
        ZRInterfaceExecCreateCard(ctxt, name.Get(), static_cast<ZRStack*>(container), !m_visible);
    else if (m_kind == kKindWidget)
        ZRInterfaceExecCreateWidget(ctxt, name.Get(), widgetKind.Get(), container, !m_visible);
    else
        ZRInterfaceExecCreateControl(ctxt, name.Get(), m_kind, container, !m_visible);
}

// --- launch

ZRLaunchStatement::~ZRLaunchStatement()
{
    delete m_document;
    delete m_application;
    delete m_widget;
}

// The forms differ in which member they fill. After the word document or url, the operand goes to
// m_document; a lone operand goes to m_application; and in launch "notes.txt" with "editor" the
// first goes to m_document and the second to m_application.
ZRParseStatus ZRLaunchStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseErrorLaunch);
    // Only the unquoted words document and url select a form; in quotes they are ordinary
    // operands.
    const bool quoted = sp.GetLastSymbol() == kZRScriptSymbolQuote;
    if (!quoted && (sp.TokenIs("document") || sp.TokenIs("url"))) {
        // Recorded before the expression is parsed, because parsing moves the current token on.
        m_url = sp.TokenIs("url");
        if (sp.ParseExpression(false, true, &m_document) != kZRParseNormal)
            return ZRScriptPointFail(sp, kParseErrorLaunch);
        if (m_url && ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeIn, 0)) {
            m_widget = new (std::nothrow) ZRChunk(false);
            if (m_widget == nullptr || m_widget->Parse(sp, false) != kZRParseNormal)
                return ZRScriptPointFail(sp, kParseErrorLaunchWidget);
        }
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    }
    ZRScriptPointBackup(sp);
    if (sp.ParseExpression(false, true, &m_application) != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseErrorLaunch);
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal) {
        if (sp.GetLastSymbol() != kZRScriptSymbolQuote && sp.TokenIs("with")) {
            // What was read as the application turns out to be the document. m_application is
            // cleared before the next parse so that the expression has one owner; if that parse
            // failed with both members still set to it, the destructor would delete it twice.
            m_document = m_application;
            m_application = nullptr;
            if (sp.ParseExpression(false, true, &m_application) != kZRParseNormal)
                return ZRScriptPointFail(sp, kParseErrorLaunch);
        } else {
            ZRScriptPointBackup(sp);
        }
    }
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

void ZRLaunchStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    ZRAutoRef<ZRNameRef> application;
    ZRAutoRef<ZRStringRef> document;
    if (!ctxt.EvalOptionalExprAsNullableName(m_application, kErrorLaunch, application.Out()) ||
        !ctxt.EvalOptionalExprAsNullableString(m_document, kErrorLaunch, document.Out()))
        return;
    // An application takes precedence over the other forms. The document is null when the script
    // gave a lone operand, and is passed on as it is.
    if (application.Get() != nullptr) {
        ZRFilesExecLaunchApp(ctxt, application.Get(), document.Get());
    } else if (m_url && m_widget != nullptr) {
        // The address is evaluated before the widget is looked up, and nothing is launched when
        // the lookup gives null. The cast relies on kZRObjectTypeWidget being the type asked for.
        auto* widget = static_cast<ZRWidget*>(ZRStatementResolveObjectOfType(ctxt, m_widget, kZRObjectTypeWidget,
                                                                             kErrorLaunchWidget, kErrorLaunchWidget));
        if (widget != nullptr)
            ZRInterfaceExecLaunchUrlInWidget(ctxt, document.Get(), widget);
    } else if (m_url) {
        ZRFilesExecLaunchUrl(ctxt, document.Get());
    } else {
        ZRFilesExecLaunchDocument(ctxt, document.Get());
    }
}

// --- define, undefine

ZRDefineStatement::~ZRDefineStatement()
{
    delete m_object;
}

ZRParseStatus ZRDefineStatement::Parse(ZRScriptPoint& sp)
{
    constexpr uint16_t kParseErrorDefineName = 76;
    constexpr uint16_t kParseErrorDefineObject = 75;
    SetPosition(sp);
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    const ZRKeywordRow* row;
    // The name has to be an identifier that is not in the factors table, so a word the expression
    // grammar already knows cannot be defined.
    if (read != kZRParseNormal || symbol != kZRScriptSymbolIdentifier ||
        sp.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal)
        return ZRScriptPointFail(sp, kParseErrorDefineName);
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0) == kZRParseError)
        return kZRParseError;
    if ((m_object = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, kParseErrorDefineObject);
    return kZRParseNormal;
}

// --- clone

ZRCloneStatement::~ZRCloneStatement()
{
    delete m_object;
    delete m_name;
}

ZRParseStatus ZRCloneStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeProperty, kZRPropertyInvisible))
        m_visible = false;
    if ((m_object = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, kParseErrorClone);
    // The name is optional, but once its preposition has been read an expression must follow.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAs) &&
        sp.ParseExpression(false, true, &m_name) != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseErrorCloneName);
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

void ZRCloneStatement::Exec(ZRExecContext& ctxt)
{
    // The object is asked of target each time and not kept in a pointer, because target can come
    // to hold null while the name is evaluated. A plain ZRObject pointer taken before that would
    // go stale unnoticed.
    ZRObjectTarget target;
    if (!m_object->GetObjectAndPart(ctxt, target, true) || target.GetObject() == nullptr) {
        ctxt.ThrowError(kErrorCloneObject);
        return;
    }
    ZRAutoRef<ZRStringRef> name;
    if (!ctxt.EvalOptionalExprAsNullableString(m_name, kErrorCloneName, name.Out()))
        return;
    // Evaluating the name may have deleted the object.
    if (target.GetObject() == nullptr) {
        ctxt.ThrowError(kErrorCloneObject);
        return;
    }
    ZRInterfaceExecClone(ctxt, target.GetObject(), name.Get(), !m_visible);
}
