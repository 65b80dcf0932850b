// "_internal" verb [second word] operands: the engine's own commands behind one keyword, such as
// the installer's payload verbs. The verb names the inner statement, which reads and runs the
// rest of the line.
#pragma once

#include "syntax/statement.h"

class ZRInternalStatement : public ZRStatement {
public:
    ~ZRInternalStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRStatement* m_inner = nullptr;
};
