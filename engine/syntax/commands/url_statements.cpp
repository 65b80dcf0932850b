// The load, unload and post statements. The extension forms of load and unload are refused while
// parsing: the engine loads no extensions.
#include "syntax/url_statements.h"

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "library/network.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/socket_statements.h"

namespace {

constexpr uint16_t kErrorLoadBadURL = 216;
constexpr uint16_t kErrorLoadBadMessage = 217;
constexpr uint16_t kErrorUnloadBadURL = 433;
constexpr uint16_t kErrorPostBadData = 282;
constexpr uint16_t kErrorPostNoTo = 283;
constexpr uint16_t kErrorPostBadURL = 284;
constexpr ZRScriptErrorCode kErrorURL = 288;
constexpr ZRScriptErrorCode kErrorMessage = 289;
constexpr ZRScriptErrorCode kErrorPostURL = 398;
constexpr ZRScriptErrorCode kErrorPostData = 399;

constexpr uint32_t kChunkTermURL = 30;
constexpr uint32_t kFormWith = 7;
constexpr uint32_t kOptionExtension = 34;

bool SkipExtensionWord(ZRScriptPoint& sp)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionExtension);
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
    delete m_url;
    delete m_message;
}

ZRParseStatus ZRLoadStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (SkipExtensionWord(sp))
        return ZRScriptPointThrowParseError(sp, kErrorLoadBadURL);
    SkipURLWord(sp);
    if (sp.ParseExpression(false, true, &m_url) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorLoadBadURL);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith)) {
        ZRSkipMessageWord(sp);
        if (sp.ParseExpression(false, true, &m_message) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorLoadBadMessage);
    }
    return kZRParseNormal;
}

void ZRLoadStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRNameRef> message;
    ZRAutoRef<ZRStringRef> url;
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
    if (SkipExtensionWord(sp))
        return ZRScriptPointThrowParseError(sp, kErrorUnloadBadURL);
    SkipURLWord(sp);
    if (sp.ParseExpression(false, true, &m_url) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorUnloadBadURL);
    return kZRParseNormal;
}

void ZRUnloadStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> url;
    if (ctxt.EvalExprAsString(m_url, kErrorURL, url.Out()))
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
    if (!ctxt.EvalExprAsValue(m_data, kErrorPostData, data.Out()) || !ctxt.EvalExprAsString(m_url, kErrorPostURL, url.Out()))
        return;
    ZRNetworkExecPost(ctxt, data.Get(), url.Get());
}
