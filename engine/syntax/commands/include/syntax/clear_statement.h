// "delete" and "clear": of a variable or one of its elements ("delete local x[1]"), and of text
// chunks of variables ("delete line 2 of x and item 3 of y"). A whole chunk is deleted with its
// delimiter. "delete file path" and "delete folder path" delete from the disk. The forms that
// delete objects, URLs and the selection come with the script library's bodies; until then they
// do not parse.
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
    ZRChunk* m_targets = nullptr;
    ZRVarRef* m_variable = nullptr;
    ZRExpression* m_path = nullptr;  // "delete file" and "delete folder"
};
