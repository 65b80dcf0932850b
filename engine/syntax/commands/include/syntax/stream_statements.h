// Statements of stream input and output. "write" reads every form of its grammar; it runs onto
// the standard output and error streams, and names a stream kind of the stream-kinds keyword
// table (directory 1, driver 2, file 3, printing 5, process 6, socket 7, stderr 8, stdin 9,
// stdout 10).
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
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

// open [elevated | secure | datagram] kind [from address] [to] name [for [encoding] [text |
// binary] mode] [with [message] message] [with verification [for host host]] [without
// verification]. Files, drivers, processes and sockets open; the standard streams and folders
// have nothing to open. Anything else ("open stack s") is a "go" statement.
class ZROpenStatement : public ZRStatement {
public:
    ~ZROpenStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    ZRParseStatus ParsePrinting(ZRScriptPoint& sp);

    ZRStatement* m_go = nullptr;  // "open" of what is not a stream runs as "go"
    ZRExpression* m_name = nullptr;
    ZRExpression* m_encoding = nullptr;
    ZRExpression* m_message = nullptr;
    ZRExpression* m_from = nullptr;
    ZRExpression* m_host = nullptr;
    uint32_t m_kind = 0;
    uint32_t m_mode = 5;  // update
    bool m_text = true;
    bool m_elevated = false;
    bool m_datagram = false;
    bool m_secure = false;
    bool m_verify = true;
    // open printing [with dialog [as sheet]] | open printing to device file [with options options]
    ZRStringRef m_device = nullptr;
    ZRExpression* m_options = nullptr;
    bool m_dialog = false;
    bool m_sheet = false;
};

// close kind name; close [effect word ["window"]] closes the default stack; close stack.
class ZRCloseStatement : public ZRStatement {
public:
    ~ZRCloseStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_name = nullptr;
    ZRChunk* m_stack = nullptr;  // the stack to close (kind 4); none: the default stack
    uint32_t m_kind = 0;
};

// read from kind [name] [at position] (for count [unit] | until terminator) [in time]
// [with message m]; read from socket name with [message] m reads what comes.
class ZRReadStatement : public ZRStatement {
public:
    ~ZRReadStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_name = nullptr;
    ZRExpression* m_position = nullptr;
    ZRExpression* m_amount = nullptr;  // the count, or the terminator (null: none given)
    ZRExpression* m_time = nullptr;
    ZRExpression* m_message = nullptr;
    uint32_t m_kind = 0;
    uint32_t m_form = 0;  // 2 "for", 5 "until"
    uint32_t m_unit = 2;  // characters
    int16_t m_timeUnit = 0;
};

// seek (to | relative) position in file name
class ZRSeekStatement : public ZRStatement {
public:
    ~ZRSeekStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_position = nullptr;
    ZRExpression* m_name = nullptr;
    bool m_relative = false;
};

// kill [signal] process name
class ZRKillStatement : public ZRStatement {
public:
    ~ZRKillStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_signal = nullptr;
    ZRExpression* m_name = nullptr;
};

// rename [file | folder] old [to] new
class ZRRenameStatement : public ZRStatement {
public:
    ~ZRRenameStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_from = nullptr;
    ZRExpression* m_to = nullptr;
};
