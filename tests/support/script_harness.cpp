// The script harness: engine start and stop around one test, objects with scripts, sending, and
// reading what scripts leave behind.
#include "support/script_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>

#include "engine/objects/object_fixture.h"
#include "exec/error_list.h"
#include "exec/handler_list.h"
#include "exec/message_path.h"
#include "exec/parameter.h"
#include "exec/parent_script.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "runtime/engine_names.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/handler_provider.h"
#include "runtime/ui_context.h"

// The harness's objects: test objects that name their type as scripts do.
class HarnessObject : public TestObject {
public:
    using TestObject::TestObject;
    // ZRObjectTypeGetScriptName may give null for a type, and the fallback word keeps this from
    // handing null to code that wants a C string.
    const char* GetTypeName() const override
    {
        const char* word = ZRObjectTypeGetScriptName(GetType());
        return word != nullptr ? word : "control";
    }
};

namespace {

// HasHandler and CallHandler are static and get no harness passed in, so they find the running one
// here. The constructor sets it, and the destructor clears it as its last step.
ScriptHarness* s_harness = nullptr;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// byte above 127 would be as a plain char. Command names pass through here both when added and
// when looked up.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string NameText(ZRNameRef name)
{
    return ScriptHarness::Text(ZRNameGetString(name));
}

// Rows of an error list's text: "code,line,column[,hint]" per line.
std::vector<ScriptErrorRow> Rows(const ZRErrorList& list)
{
    std::vector<ScriptErrorRow> rows;
    ZRAutoRef<ZRStringRef> text;
    if (!list.CopyText(text.Out())) {
        // The test is marked as failed and the pending error dropped, so that the destructor's
        // check for a pending error does not report the same trouble again.
        ADD_FAILURE() << "cannot read an error list";
        ZRErrorReset();
        return rows;
    }
    std::string lines = ScriptHarness::Text(text.Get());
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(start, end - start);
        ScriptErrorRow row{0, 0, 0, {}};
        size_t first = line.find(','), second = line.find(',', first + 1), third = line.find(',', second + 1);
        // atoi stops at the first character that is no digit, so the rest of the line can stay
        // attached.
        row.code = std::atoi(line.c_str());
        if (first != std::string::npos)
            row.line = std::atoi(line.c_str() + first + 1);
        if (second != std::string::npos)
            row.column = std::atoi(line.c_str() + second + 1);
        // The hint runs to the end of the line, so commas within it are kept.
        if (third != std::string::npos)
            row.hint = line.substr(third + 1);
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
}

std::vector<int> Codes(const std::vector<ScriptErrorRow>& rows)
{
    std::vector<int> codes;
    for (const ScriptErrorRow& row : rows)
        codes.push_back(row.code);
    return codes;
}

// Arrays are named before a value is asked for, so only plain variables get as far as GetValueRef.
std::string VariableText(ZRVariable* variable)
{
    if (variable == nullptr)
        return "(none)";
    if (variable->IsArray())
        return "(array)";
    return ScriptHarness::Text(variable->GetValueRef());
}

// The value a reference reads as, as text.
std::string ReferenceText(ZRExecContext& ctxt, ZRVarRef* reference)
{
    ZRExecValue value;
    reference->Eval(ctxt, value);
    ZRAutoRef<ZRValueRef> boxed;
    // Eval returns nothing, so its failure shows only in the context. The status is set back to
    // normal because the context can be that of a running handler, which should go on after a
    // probe that could not read one variable.
    if (ctxt.HasError() || !ctxt.ExecValueToValueRef(value, boxed.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusNormal);
        return "(no value)";
    }
    return ScriptHarness::Text(boxed.Get());
}

}  // namespace

// Writes a row in the form the error list's text has, with no trailing comma when the hint is
// empty. GoogleTest uses it to print rows when a comparison fails.
std::ostream& operator<<(std::ostream& stream, const ScriptErrorRow& row)
{
    stream << row.code << "," << row.line << "," << row.column;
    if (!row.hint.empty())
        stream << "," << row.hint;
    return stream;
}

// Brings the engine up in dependency order: pools, globals, names and variables, then the screen
// and the command provider, and the objects last. The test clock is a member, so it is installed
// before this body runs. EXPECT is used throughout because the ASSERT macros return, which a
// constructor does not allow.
ScriptHarness::ScriptHarness()
{
    EXPECT_EQ(s_harness, nullptr) << "one script harness at a time";
    s_harness = this;
    EXPECT_TRUE(ZRDeletionPoolsInitialize());
    EXPECT_TRUE(ZREngineInitGlobals());
    EXPECT_TRUE(ZREngineCreateNames());
    EXPECT_TRUE(ZRExecVariablesInitialize());
    ZREventQueueInitialize();
    m_screen = std::make_unique<ZRUIContext>();
    // The global only borrows the screen that m_screen owns, so the destructor clears the global
    // before it frees the screen.
    ZRscreen = m_screen.get();
    ZRnoui = true;
    // The recursion guard measures stack depth from this frame. The update call comes after the
    // assignment so that it works from the new base.
    ZRstackbase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    ZRRecursionGuardUpdate();

    // The table is static because it is registered by address, and so it outlives any single
    // harness. Earlier providers are removed first, which leaves this one alone to answer for
    // commands.
    static const ZRHandlerProviderOperations kOperations = {HasHandler, CallHandler};
    ZRHandlerProviderUnregisterAll();
    EXPECT_TRUE(ZRHandlerProviderRegister(kZRHandlerProviderKindNamed, &kOperations));

    // The card is adopted by the stack and the button by the card, so the destructor deletes only
    // the stack.
    m_stack = new HarnessObject(kZRObjectTypeStack);
    m_card = static_cast<HarnessObject*>(m_stack->Adopt(new HarnessObject(kZRObjectTypeCard)));
    m_button = static_cast<HarnessObject*>(m_card->Adopt(new HarnessObject(kZRObjectTypeButton)));
    m_stack->SetId(1001);
    m_card->SetId(1002);
    m_button->SetId(1003);
    EXPECT_TRUE(m_stack->SetNameFromCString("Harness"));
    EXPECT_TRUE(m_button->SetNameFromCString("Probe"));
}

// Takes things down roughly in reverse. The captures end first, so that failures reported from
// here on reach the real output. The provider goes before the objects, so no command is answered
// while they are being deleted.
ScriptHarness::~ScriptHarness()
{
    TakeOutput();
    TakeErrorOutput();
    ZRHandlerProviderUnregisterAll();
    // These globals can refer to the harness's objects, so they are emptied while the objects
    // still exist.
    ZRfrontscripts.clear();
    ZRbackscripts.clear();
    ZRtarget.Clear();
    ZRerrorobject.Clear();
    ZRerrorlockowner.Clear();
    delete m_stack;
    ZRParentScriptsDestroy();
    ZRExecVariablesFinalize();
    ZRscreen = nullptr;
    m_screen.reset();
    ZREventQueueFinalize();
    ZRdefaultstack.Clear();
    ZREngineReleaseNames();
    ZREngineReleaseGlobals();
    ZRDeletionPoolsFinalize();
    // Checked after the whole teardown, so an error left by any of its steps counts too. The reset
    // keeps it from reaching the next test.
    EXPECT_FALSE(ZRErrorIsPending());
    ZRErrorReset();
    s_harness = nullptr;
}

ZRObject* ScriptHarness::Stack() const
{
    return m_stack;
}

ZRObject* ScriptHarness::Card() const
{
    return m_card;
}

ZRObject* ScriptHarness::Button() const
{
    return m_button;
}

// Null stands for the button. The cast is unchecked, so an object passed in must be a
// HarnessObject, as those from Stack(), Card() and Button() are.
HarnessObject* ScriptHarness::Target(ZRObject* object) const
{
    return object != nullptr ? static_cast<HarnessObject*>(object) : m_button;
}

bool ScriptHarness::SetScript(const std::string& script, ZRObject* object)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateWithNativeChars(script.data(), uint32_t(script.size()), text.Out())) {
        ADD_FAILURE() << "cannot make the script text";
        return false;
    }
    // Cleared first so that ParseErrors() tells of this script alone and not of one compiled
    // earlier.
    ZRErrorListClear(&ZRparseerrors);
    HarnessObject* target = Target(object);
    target->SetScript(text.Get());
    // Compiled without reporting, so that the parse errors stay to be read.
    bool compiled = target->ParseScript(false, true);
    // The return value and the parse error list carry the outcome. An error left pending would
    // make the check after the next send fail.
    ZRErrorReset();
    return compiled;
}

ZRExecStatus ScriptHarness::Send(const std::string& message, const std::vector<std::string>& parameters,
                                 ZRObject* object)
{
    // This vector holds the references to the strings while values has only bare pointers to them,
    // so it has to live until the send is over.
    std::vector<ZRAutoRef<ZRStringRef>> texts(parameters.size());
    std::vector<ZRValueRef> values;
    for (size_t index = 0; index < parameters.size(); ++index) {
        const std::string& parameter = parameters[index];
        if (!ZRStringCreateWithNativeChars(parameter.data(), uint32_t(parameter.size()), texts[index].Out())) {
            ADD_FAILURE() << "cannot make a parameter";
            return kZRExecStatusError;
        }
        values.push_back(texts[index].Get());
    }
    ZRParameter* list = nullptr;
    if (!ZRParameterListCreateWithValues(values, &list)) {
        ADD_FAILURE() << "cannot make the parameters";
        return kZRExecStatusError;
    }
    ZRExecStatus status = SendParameters(message, list, object);
    // SendParameters only borrows the list, so it is deleted here whatever the status was.
    ZRParameterListDelete(list);
    return status;
}

ZRExecStatus ScriptHarness::SendParameters(const std::string& message, ZRParameter* parameters, ZRObject* object)
{
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreateWithNativeChars(message.data(), uint32_t(message.size()), name.Out())) {
        ADD_FAILURE() << "cannot make the message name";
        return kZRExecStatusError;
    }
    ZRExecStatus status = Target(object)->SendMessage(name.Get(), parameters, true, true, false);
    // A failing script is told by the status and the error list, so a foundation error still
    // pending here fails the test. It is then reset, to be reported once.
    EXPECT_FALSE(ZRErrorIsPending()) << "a send left a foundation error pending";
    ZRErrorReset();
    return status;
}

void ScriptHarness::AddCommand(const std::string& name, Command command)
{
    m_commands[Lower(name)] = std::move(command);
}

const ScriptProbe& ScriptHarness::Probe() const
{
    // Static, so that the reference returned stays valid when there is no probe. A reference to a
    // real probe holds only until the next probe runs or ClearProbes is called, as both change the
    // vector.
    static const ScriptProbe kNone;
    if (m_probes.empty()) {
        ADD_FAILURE() << "no probe ran";
        return kNone;
    }
    return m_probes.back();
}

// Has to accept the same names as CallHandler: "probe" and the added commands, compared in lower
// case.
bool ScriptHarness::HasHandler(ZRNameRef name)
{
    std::string key = Lower(NameText(name));
    return s_harness != nullptr && (key == "probe" || s_harness->m_commands.count(key) != 0);
}

// The return value tells whether the name is one of the harness's, and the outcome of the command
// goes to status. A command that fails therefore still returns true.
bool ScriptHarness::CallHandler(ZRExecContext* context, ZRNameRef name, ZRParameter* parameters, int32_t* status)
{
    if (s_harness == nullptr)
        return false;
    std::string key = Lower(NameText(name));
    auto command = s_harness->m_commands.find(key);
    if (key != "probe" && command == s_harness->m_commands.end())
        return false;
    std::vector<std::string> arguments;
    // All parameters are evaluated, in order, before the command starts. The first one that fails
    // ends the call with an error status, and the command does not run.
    for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next) {
        ZRAutoRef<ZRValueRef> value;
        if (!parameter->Eval(*context, value.Out())) {
            ZRErrorReset();
            *status = kZRExecStatusError;
            return true;
        }
        arguments.push_back(Text(value.Get()));
    }
    // Added commands are tried before the built-in one, so a command added as "probe" replaces it
    // and nothing is recorded.
    if (command != s_harness->m_commands.end()) {
        *status = command->second(*context, arguments);
        return true;
    }
    s_harness->RunProbe(*context, arguments);
    *status = kZRExecStatusNormal;
    return true;
}

// Takes the values as they are at the moment of the call. Without an "it" in the context its text
// stays empty, and without a handler so does the map of variables.
void ScriptHarness::RunProbe(ZRExecContext& ctxt, const std::vector<std::string>& arguments)
{
    ScriptProbe probe;
    probe.parameters = arguments;
    if (ZRVarRef* it = ctxt.GetIt())
        probe.it = ReferenceText(ctxt, it);
    if (ZRScriptHandler* handler = ctxt.GetHandler()) {
        // Looks a variable up by name and leaves it out of the map if it is not found.
        // FindVariable makes a new reference, which is deleted here, while the one from GetIt is
        // only lent.
        auto snapshot = [&](ZRNameRef name) {
            ZRVarRef* reference = nullptr;
            if (handler->FindVariable(name, &reference) != kZRParseNormal) {
                ZRErrorReset();
                return;
            }
            probe.variables[NameText(name)] = ReferenceText(ctxt, reference);
            delete reference;
        };
        for (uint32_t index = 0; index < handler->GetFormalParameterCount(); ++index)
            snapshot(handler->GetFormalParameter(index).name);
        for (uint32_t index = 0; index < handler->GetLocalCount(); ++index)
            snapshot(handler->GetLocal(index).name);
    }
    m_probes.push_back(std::move(probe));
}

std::string ScriptHarness::ScriptLocal(const std::string& name, ZRObject* object) const
{
    HarnessObject* target = Target(object);
    ZRScriptHandlerList* list = target->GetHandlerList();
    ZRAutoRef<ZRNameRef> key;
    ZRVarRef* reference = nullptr;
    // The tests run left to right, so the list is known to exist before it is searched. No list,
    // no name and no such variable all read as "(none)".
    if (list == nullptr || !ZRNameCreateWithNativeChars(name.data(), uint32_t(name.size()), key.Out()) ||
        ZRScriptHandlerListFindVariable(list, key.Get(), false, &reference) != kZRParseNormal) {
        ZRErrorReset();
        return "(none)";
    }
    // No handler is running here, so the context is made from the object and its handler list
    // alone, which is enough to read a script local.
    ZRExecContext ctxt(target, list, nullptr);
    std::string text = ReferenceText(ctxt, reference);
    delete reference;
    return text;
}

std::string ScriptHarness::Global(const std::string& name) const
{
    return VariableText(ZRVariableFindGlobalByCString(name.c_str()));
}

std::string ScriptHarness::Result() const
{
    return VariableText(ZRresult);
}

std::string ScriptHarness::Msg() const
{
    return VariableText(ZRmessagevariable);
}

std::vector<ScriptErrorRow> ScriptHarness::ExecErrors() const
{
    return Rows(ZRexecerrors);
}

std::vector<ScriptErrorRow> ScriptHarness::ParseErrors() const
{
    return Rows(ZRparseerrors);
}

std::vector<int> ScriptHarness::ExecErrorCodes() const
{
    return Codes(ExecErrors());
}

std::vector<int> ScriptHarness::ParseErrorCodes() const
{
    return Codes(ParseErrors());
}

void ScriptHarness::ClearErrors()
{
    ZRErrorListClear(&ZRexecerrors);
    ZRErrorListClear(&ZRparseerrors);
}

void ScriptHarness::CaptureOutput()
{
    // GoogleTest allows one capture of a stream at a time, so a repeated call keeps the running
    // capture and what it has gathered.
    if (!m_capturing)
        testing::internal::CaptureStdout();
    m_capturing = true;
}

std::string ScriptHarness::TakeOutput()
{
    // Asking without a capture is allowed and gives an empty text, which lets the destructor call
    // this every time.
    if (!m_capturing)
        return {};
    m_capturing = false;
    return testing::internal::GetCapturedStdout();
}

void ScriptHarness::CaptureErrorOutput()
{
    if (!m_capturingErrors)
        testing::internal::CaptureStderr();
    m_capturingErrors = true;
}

std::string ScriptHarness::TakeErrorOutput()
{
    if (!m_capturingErrors)
        return {};
    m_capturingErrors = false;
    return testing::internal::GetCapturedStderr();
}

std::string ScriptHarness::Text(ZRValueRef value)
{
    if (value == nullptr)
        return "(none)";
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeArray)
        return "(array)";
    // A context of its own keeps a failed conversion from touching the state of a running script.
    ZRExecContext context;
    ZRAutoRef<ZRStringRef> string;
    if (!context.ConvertToString(value, string.Out())) {
        ZRErrorReset();
        return "(no text)";
    }
    uint32_t length = 0;
    // The native characters are used when the string can give them, with the length, so that a
    // zero byte inside does not cut the text. Otherwise the string is converted to UTF-8 in a
    // buffer that is freed below.
    const char* chars = ZRStringGetNativeCharPtrAndLength(string.Get(), &length);
    if (chars != nullptr)
        return std::string(chars, length);
    void* utf8 = nullptr;
    size_t count = 0;
    if (!ZRStringConvertToBytes(string.Get(), kZRStringEncodingUTF8, false, &utf8, &count)) {
        ZRErrorReset();
        return "(no text)";
    }
    std::string text(static_cast<const char*>(utf8), count);
    ZRMemoryDeallocate(utf8);
    return text;
}
