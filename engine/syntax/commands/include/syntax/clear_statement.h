// "delete" and "clear": of a variable or one of its elements ("delete local x[1]"), of text
// chunks of variables ("delete line 2 of x and item 3 of y"), of whole objects ("delete card
// 2 and stack "x""), and of files and folders ("delete file path"). A whole chunk is deleted with
// its delimiter. The forms that delete text of objects, URLs and the selection come with the
// script library's bodies; until then they do not parse.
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

    ZRChunk* m_targets = nullptr;
    ZRVarRef* m_variable = nullptr;
    ZRExpression* m_path = nullptr;  // "delete file", "delete folder" and "delete url"
    bool m_isURL = false;
};
