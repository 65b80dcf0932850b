// The load, unload and post statements. The extension forms of load and unload hand module
// extensions to the extension registry, which reports in "the result".
#include "syntax/url_statements.h"

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "library/network.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/socket_statements.h"
#include "widgets/extension.h"

namespace {

// Turns three statements into owned expressions and flags at parse time, and into a single call to
// the network library or the extension code at run time. The flags record which form was written,
// and Exec picks its call by them. Operands are evaluated anew on each run, so a statement inside
// a loop sees their current values. If an operand fails to evaluate, Exec returns before that call
// is made.
constexpr uint16_t kErrorLoadBadURL = 216;
constexpr uint16_t kErrorLoadBadMessage = 217;
constexpr uint16_t kErrorUnloadBadURL = 433;
constexpr uint16_t kErrorExtensionBadSource = 556;
constexpr uint16_t kErrorExtensionNoResource = 557;
constexpr uint16_t kErrorExtensionNoPath = 558;
constexpr uint16_t kErrorExtensionBadPath = 559;
constexpr uint16_t kErrorExtensionNoKind = 560;
constexpr uint16_t kErrorExtensionNoFrom = 561;
constexpr uint16_t kErrorPostBadData = 282;
constexpr uint16_t kErrorPostNoTo = 283;
constexpr uint16_t kErrorPostBadURL = 284;
// From here on the codes are execution errors, passed to the context's Eval calls; the ones above
// go to ZRScriptPointThrowParseError. Load and unload share 288 for a URL that fails to evaluate.
constexpr ZRScriptErrorCode kErrorURL = 288;
constexpr ZRScriptErrorCode kErrorMessage = 289;
constexpr ZRScriptErrorCode kErrorPostURL = 398;
constexpr ZRScriptErrorCode kErrorPostData = 399;
constexpr ZRScriptErrorCode kErrorExtensionSource = 867;
constexpr ZRScriptErrorCode kErrorExtensionResourcePath = 868;

// A code has meaning only together with the table and token type it is looked up in: 30 belongs to
// the factor table, 7 to the repeat forms, the rest to the options.
constexpr uint32_t kChunkTermURL = 30;
constexpr uint32_t kFormWith = 7;
constexpr uint32_t kOptionExtension = 34;
constexpr uint32_t kOptionFile = 27;
constexpr uint32_t kOptionData = 37;
constexpr uint32_t kOptionResource = 35;
constexpr uint32_t kOptionPath = 36;

// A word that does not match has to stay unread, since Parse tries "file" on the same word after
// "data" has failed.
bool SkipOption(ZRScriptPoint& sp, uint32_t code)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, code);
}

bool SkipExtensionWord(ZRScriptPoint& sp)
{
    return SkipOption(sp, kOptionExtension);
}

// The optional "url" before a URL: without it skipped, the URL's expression would read the URL's
// contents.
void SkipURLWord(ZRScriptPoint& sp)
{
    ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kChunkTermURL);
}

}  // namespace

// --- load

ZRLoadStatement::~ZRLoadStatement()
{
    // The statement owns its operand expressions. An operand that was not written is null, which
    // delete accepts.
    delete m_url;
    delete m_message;
}

ZRParseStatus ZRLoadStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // The extension form reuses the two operand fields: after "from file A with resource path B",
    // m_url holds A and m_message holds B. Exec must therefore test m_extension before it gives
    // either field a meaning.
    if (SkipExtensionWord(sp)) {
        m_extension = true;
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeFrom, 0))
            return ZRScriptPointThrowParseError(sp, kErrorExtensionNoFrom);
        // One of the two kinds is required. "data" sets the flag, "file" leaves it false, and any
        // other word is error 560.
        m_fromData = SkipOption(sp, kOptionData);
        if (!m_fromData && !SkipOption(sp, kOptionFile))
            return ZRScriptPointThrowParseError(sp, kErrorExtensionNoKind);
        if (sp.ParseExpression(false, true, &m_url) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorExtensionBadSource);
        // The resource path is optional, but once "with" has been read both "resource" and "path"
        // must follow, each with its own error.
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith))
            return kZRParseNormal;
        if (!SkipOption(sp, kOptionResource))
            return ZRScriptPointThrowParseError(sp, kErrorExtensionNoResource);
        if (!SkipOption(sp, kOptionPath))
            return ZRScriptPointThrowParseError(sp, kErrorExtensionNoPath);
        if (sp.ParseExpression(false, true, &m_message) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorExtensionBadPath);
        return kZRParseNormal;
    }
    SkipURLWord(sp);
    if (sp.ParseExpression(false, true, &m_url) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorLoadBadURL);
    // Without "with", m_message stays null and Exec sends the empty name as the message.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith)) {
        ZRSkipMessageWord(sp);
        if (sp.ParseExpression(false, true, &m_message) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorLoadBadMessage);
    }
    return kZRParseNormal;
}

void ZRLoadStatement::Exec(ZRExecContext& ctxt)
{
    if (m_extension) {
        ZRAutoRef<ZRStringRef> resourcePath;
        // The resource path is evaluated before the source, so a failure here leaves the source
        // unevaluated and nothing loaded. With no path written the evaluation is skipped.
        if (m_message != nullptr && !ctxt.EvalExprAsString(m_message, kErrorExtensionResourcePath, resourcePath.Out()))
            return;
        if (m_fromData) {
            ZRAutoRef<ZRDataRef> data;
            if (ctxt.EvalExprAsData(m_url, kErrorExtensionSource, data.Out()))
                ZRExtensionLoadFromData(ctxt, data.Get(), resourcePath.Get());
        } else {
            ZRAutoRef<ZRStringRef> path;
            if (ctxt.EvalExprAsString(m_url, kErrorExtensionSource, path.Out()))
                ZRExtensionLoadFromFile(ctxt, path.Get(), resourcePath.Get());
        }
        return;
    }
    ZRAutoRef<ZRNameRef> message;
    ZRAutoRef<ZRStringRef> url;
    // The message is evaluated before the URL, and the || stops at the first failure, so the URL's
    // side effects do not happen when the message fails.
    if (!ctxt.EvalOptionalExprAsName(m_message, kZREmptyName, kErrorMessage, message.Out()) ||
        !ctxt.EvalExprAsString(m_url, kErrorURL, url.Out()))
        return;
    ZRNetworkExecLoad(ctxt, url.Get(), message.Get());
}

// --- unload

ZRUnloadStatement::~ZRUnloadStatement()
{
    delete m_url;
}

ZRParseStatus ZRUnloadStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // The optional "url" word belongs to the network form alone; after the extension word the
    // expression starts at once.
    m_extension = SkipExtensionWord(sp);
    if (!m_extension)
        SkipURLWord(sp);
    if (sp.ParseExpression(false, true, &m_url) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorUnloadBadURL);
    return kZRParseNormal;
}

void ZRUnloadStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> url;
    // Both forms evaluate the operand as a string and report 288 on failure; only the call that
    // receives the string differs.
    if (!ctxt.EvalExprAsString(m_url, kErrorURL, url.Out()))
        return;
    if (m_extension)
        ZRExtensionUnload(ctxt, url.Get());
    else
        ZRNetworkExecUnload(ctxt, url.Get());
}

// --- post

ZRPostStatement::~ZRPostStatement()
{
    delete m_data;
    delete m_url;
}

ZRParseStatus ZRPostStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (sp.ParseExpression(false, true, &m_data) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorPostBadData);
    // ZRScriptPointSkipToken returns a parse status, unlike the bool of ZRScriptPointSkipWord, so
    // it has to be compared with kZRParseNormal.
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorPostNoTo);
    SkipURLWord(sp);
    if (sp.ParseExpression(false, true, &m_url) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorPostBadURL);
    return kZRParseNormal;
}

void ZRPostStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRValueRef> data;
    ZRAutoRef<ZRStringRef> url;
    // The data is fetched as a value, not as a string, which leaves its conversion to the network
    // library. It is evaluated before the URL.
    if (!ctxt.EvalExprAsValue(m_data, kErrorPostData, data.Out()) || !ctxt.EvalExprAsString(m_url, kErrorPostURL, url.Out()))
        return;
    ZRNetworkExecPost(ctxt, data.Get(), url.Get());
}
