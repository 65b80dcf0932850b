// Statements of stream input and output. "write" reads every form of its grammar; it runs onto
// the standard output and error streams, and names a stream kind of the stream-kinds keyword
// table (directory 1, driver 2, file 3, printing 5, process 6, socket 7, stderr 8, stdin 9,
// stdout 10).
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRExpression;

// The stream kinds of the stream-kinds keyword table.
enum ZRStreamKind : uint32_t {
    kZRStreamKindDirectory = 1,
    kZRStreamKindDriver = 2,
    kZRStreamKindFile = 3,
    kZRStreamKindPrinting = 5,
    kZRStreamKindProcess = 6,
    kZRStreamKindSocket = 7,
    kZRStreamKindStderr = 8,
    kZRStreamKindStdin = 9,
    kZRStreamKindStdout = 10,
};

// write data to kind [name] [at position | with message m] [preposition unit]
class ZRWriteStatement : public ZRStatement {
public:
    ~ZRWriteStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_data = nullptr;
    uint32_t m_kind = 0;
    ZRExpression* m_name = nullptr;
    uint32_t m_unit = 2;  // characters
    // The position after "at", or the callback message after "with message".
    ZRExpression* m_position = nullptr;
    bool m_isMessage = false;
};
