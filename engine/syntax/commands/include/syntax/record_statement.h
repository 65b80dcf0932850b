// "record": "record pause" and "record resume", and "record [sound] [file] path", which records
// sound into the file (here it only answers, through the multimedia library).
#pragma once

#include "syntax/statement.h"

class ZRExpression;

class ZRRecordStatement : public ZRStatement {
public:
    ~ZRRecordStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_file = nullptr;
    bool m_pause = false;
};
