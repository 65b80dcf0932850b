// Running scripts from tests. A ScriptHarness brings the engine up without a user interface on a
// test clock, with a stack, a card and a button whose scripts a test sets; it sends messages with
// parameters and then reads what the scripts left: globals, script locals, the result, "msg",
// both error lists as rows, standard output and error, and what the "probe" command saw.
//
// "probe" is a command answered from C++: it records the values of its parameters and, in the
// handler that runs it, "it" and every formal and local by name. Tests add their own C++ commands
// the same way, so scripts can be tried before the commands they would otherwise need exist.
// One harness at a time; it undoes what it set when it ends.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "support/test_clock.h"

class ZRObject;
class ZRParameter;
class ZRUIContext;
class HarnessObject;

// One line of an error list.
struct ScriptErrorRow {
    int code;
    int line;
    int column;
    std::string hint;

    friend bool operator==(const ScriptErrorRow&, const ScriptErrorRow&) = default;
};
std::ostream& operator<<(std::ostream& stream, const ScriptErrorRow& row);

// What one run of "probe" saw. Values are their text; an array reads as "(array)".
struct ScriptProbe {
    std::vector<std::string> parameters;
    std::string it;
    std::map<std::string, std::string> variables;  // formals and locals by name
};

class ScriptHarness {
public:
    // A C++ command: the values of its parameters as text; it answers a status (1 normal, 0 error).
    using Command = std::function<ZRExecStatus(ZRExecContext& ctxt, const std::vector<std::string>& arguments)>;

    ScriptHarness();
    ~ScriptHarness();
    ScriptHarness(const ScriptHarness&) = delete;
    ScriptHarness& operator=(const ScriptHarness&) = delete;

    // The objects: the button is on the card, the card in the stack.
    ZRObject* Stack() const;
    ZRObject* Card() const;
    ZRObject* Button() const;
    TestClock& Clock() { return m_clock; }

    // Gives the object (the button by default) the script and compiles it. False when it does not
    // compile; ParseErrors() then tells why.
    bool SetScript(const std::string& script, ZRObject* object = nullptr);
    // Sends the message as a script would ("send"), with the texts as its parameters, to the
    // object (the button by default), and gives the status of the send. Errors stay in the lists.
    ZRExecStatus Send(const std::string& message, const std::vector<std::string>& parameters = {},
                      ZRObject* object = nullptr);
    // The same with a list the caller made (borrowed).
    ZRExecStatus SendParameters(const std::string& message, ZRParameter* parameters, ZRObject* object = nullptr);

    // Adds a C++ command by name (caseless); later ones of a name win. A script reaches it only when
    // compiled after it was added.
    void AddCommand(const std::string& name, Command command);
    // Every probe run since the start (or ClearProbes), in order; Probe() is the last one.
    const std::vector<ScriptProbe>& Probes() const { return m_probes; }
    const ScriptProbe& Probe() const;
    void ClearProbes() { m_probes.clear(); }

    // Values as text. A missing global reads as "(none)".
    std::string Global(const std::string& name) const;
    // A script local of the object's script (the button's by default); "(none)" when it has none.
    std::string ScriptLocal(const std::string& name, ZRObject* object = nullptr) const;
    std::string Result() const;
    std::string Msg() const;

    // The error lists, innermost first; ClearErrors empties both.
    std::vector<ScriptErrorRow> ExecErrors() const;
    std::vector<ScriptErrorRow> ParseErrors() const;
    std::vector<int> ExecErrorCodes() const;
    std::vector<int> ParseErrorCodes() const;
    void ClearErrors();

    // Standard output (error) is captured from CaptureOutput (CaptureErrorOutput) on; Take gives
    // what was written and ends the capture. While stdout is captured, the test's own failure
    // messages are caught with it, so capture only around the sends that write.
    void CaptureOutput();
    std::string TakeOutput();
    void CaptureErrorOutput();
    std::string TakeErrorOutput();

    // The text of any value as scripts see it; "(array)" for arrays, "(none)" for null.
    static std::string Text(ZRValueRef value);

private:
    static bool HasHandler(ZRNameRef name);
    static bool CallHandler(ZRExecContext* context, ZRNameRef name, ZRParameter* parameters, int32_t* status);
    void RunProbe(ZRExecContext& ctxt, const std::vector<std::string>& arguments);
    HarnessObject* Target(ZRObject* object) const;

    TestClock m_clock;
    std::unique_ptr<ZRUIContext> m_screen;
    HarnessObject* m_stack = nullptr;
    HarnessObject* m_card = nullptr;
    HarnessObject* m_button = nullptr;
    std::map<std::string, Command> m_commands;  // keyed by the lower-case name
    std::vector<ScriptProbe> m_probes;
    bool m_capturing = false;
    bool m_capturingErrors = false;
};
