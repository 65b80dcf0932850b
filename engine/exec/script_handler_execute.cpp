// Running a handler's body: its statements in order with the debugger's per-statement hooks, and
// the rules that turn the statuses statements leave into the handler's own.
#include "exec/debugger.h"
#include "exec/exec_context.h"
#include "exec/script_handler.h"
#include "runtime/globals.h"
#include "syntax/statement.h"

namespace {

// Execution error of a statement that failed in a handler.
constexpr ZRScriptErrorCode kErrorStatementFailed = 241;

// Whether a statement's failure goes to the debugger: it is active, no try runs and error dialogs
// are not locked.
bool DebuggerTakesErrors()
{
    return ZRDebugIsActive() && ZRtrydepth == 0 && !ZRlockerrordialogs;
}

}  // namespace

ZRExecStatus ZRScriptHandler::RunBody(ZRExecContext& ctxt)
{
    if (ZRDebugIsActive() && m_statements != nullptr) {
        ctxt.DebugAtLine(uint16_t(m_firstLine), 0);
        if (ZRexittotop)
            return kZRExecStatusNormal;
    }
    ZRExecStatus status = kZRExecStatusNormal;
    for (ZRStatement* statement = m_statements; statement != nullptr; statement = statement->m_next) {
        if (ZRDebugIsActive()) {
            ctxt.DebugAtLine(statement->m_line, statement->m_column);
            if (ZRexittotop)
                return kZRExecStatusNormal;
        }
        if (!RunStatement(ctxt, statement, &status))
            break;
    }
    if (!ZRexittotop && ZRDebugIsActive())
        ctxt.DebugAtLine(uint16_t(m_lastLine), 0);
    if (status == kZRExecStatusPass)
        ZRmessagepassed = true;
    return status;
}

bool ZRScriptHandler::RunStatement(ZRExecContext& ctxt, ZRStatement* statement, ZRExecStatus* end)
{
    *end = kZRExecStatusNormal;
    bool retried = false;
    for (;;) {
        ctxt.SetLineAndColumn(statement->m_line, statement->m_column);
        statement->Exec(ctxt);
        ZRExecStatus status = ctxt.GetStatus();
        ctxt.SetStatus(kZRExecStatusNormal);
        switch (status) {
        case kZRExecStatusNormal:
            return !ZRexittotop;
        case kZRExecStatusError:
        case kZRExecStatusNextRepeat:
        case kZRExecStatusExitRepeat:
            // The debugger may repair the statement and have it run again; once it has, only while
            // tracing goes on. A debugger that does not take the message repairs nothing, so the
            // statement is not run twice for it.
            if (DebuggerTakesErrors() && (!retried || ZRtrace) &&
                ctxt.DebugOnError(statement->m_line, statement->m_column, kErrorStatementFailed)) {
                retried = true;
                continue;
            }
            ctxt.SetLineAndColumn(statement->m_line, statement->m_column);
            ctxt.ThrowError(kErrorStatementFailed, m_name);
            ctxt.SetStatus(kZRExecStatusNormal);
            if (!ZRexittotop)
                *end = kZRExecStatusError;
            return false;
        case kZRExecStatusExitHandler:
        case kZRExecStatusExitSwitch:
        case kZRExecStatusReturn:
            return false;
        default:
            // Pass, pass to top, not handled: the body ends with that status. A stop that must
            // not leave the handler running (exit to top met in passing) ends it too.
            *end = status;
            return false;
        }
    }
}
