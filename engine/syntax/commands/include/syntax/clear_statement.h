// "delete" and "clear": of a variable or one of its elements ("delete local x[1]"), of text
// chunks of variables ("delete line 2 of x and item 3 of y") or of objects ("delete word 1 of
// button 2"), of whole objects ("delete card 2 and stack "x""), of files, folders and URLs
// ("delete file path"), and with nothing after it, of the selection. A whole chunk is deleted
// with its delimiter. "delete session" parses and fails when run (749).
#pragma once
#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;
class ZRVarRef;

class ZRClearStatement : public ZRStatement {
public:
    ~ZRClearStatement() override;

    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    // Every target must be a whole object (640); all are found (the first failure ends the
    // statement), then deleted.
    void DeleteObjects(ZRExecContext& ctxt);
    // Every target must name a range of text (640); all are marked, then deleted.
    void DeleteObjectChunks(ZRExecContext& ctxt);

    ZRChunk* m_targets = nullptr;
    ZRVarRef* m_variable = nullptr;
    ZRExpression* m_path = nullptr;  // "delete file", "delete folder" and "delete url"
    bool m_isURL = false;
    bool m_session = false;
};
