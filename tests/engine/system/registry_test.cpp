// The registry over a store in the test's folder: the error cases of each operation, caseless
// names, value kinds, the 32-bit view read apart from where writes go, the script functions, and
// the start-up settings read from it.
#include <string>

#include "engine/system/system_fixture.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "system/registry.h"
#include "system/system.h"

namespace {

class RegistryTest : public SystemTest {
protected:
    void SetUp() override
    {
        SystemTest::SetUp();
        // From here on the registry calls work on a file in the test's own folder, so each test
        // begins with an empty store.
        ZRSystemSetRegistryLocation(PathOf("config/registry").c_str());
    }
    void TearDown() override
    {
        // The location is process-wide. It is dropped before the base fixture is torn down, so no
        // later call goes to this test's store.
        ZRSystemSetRegistryLocation(nullptr);
        SystemTest::TearDown();
    }

    // The error text of a set ("" for none).
    std::string Set(const std::string& path, ZRValueRef value, uint32_t type)
    {
        // A refused set still returns true and gives its reason as a text here. A return of false
        // is a failure of another kind and fails the EXPECT below.
        ZRAutoRef<ZRStringRef> error;
        EXPECT_TRUE(ZRSystemSetRegistry(Str(path), value, type, error.Out()));
        return error.Get() ? Text(error.Get()) : "";
    }
    std::string SetText(const std::string& path, const std::string& text, uint32_t type = 1)
    {
        return Set(path, Str(text), type);
    }
    // Wraps the bytes as data, which the number types and unknown types are given in these tests.
    // The length is passed along, so zero bytes survive.
    std::string SetBytes(const std::string& path, const std::string& bytes, uint32_t type)
    {
        ZRAutoRef<ZRDataRef> data;
        EXPECT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()),
                                          data.Out()));
        return Set(path, data.Get(), type);
    }

    // Null is written out as "<null>" so that a missing value and an empty one stay distinct in
    // the comparisons.
    struct Answer {
        std::string value;  // the bytes of data, the text of a string, "<null>" for none
        std::string type;   // "<null>" for none
        std::string error;  // "" for none
        bool operator==(const Answer&) const = default;
    };
    Answer Query(const std::string& path)
    {
        ZRAutoRef<ZRValueRef> value;
        ZRAutoRef<ZRStringRef> type, error;
        EXPECT_TRUE(ZRSystemQueryRegistry(Str(path), value.Out(), type.Out(), error.Out()));
        Answer answer{"<null>", "<null>", ""};
        // Data is copied by its length and anything else is taken as text, so zero bytes in a
        // multisz or dword answer are kept.
        if (value.Get() != nullptr && ZRValueGetTypeCode(value.Get()) == kZRValueTypeCodeData) {
            ZRDataRef data = ZRDataRef(value.Get());
            answer.value.assign(reinterpret_cast<const char*>(ZRDataGetBytePtr(data)), ZRDataGetLength(data));
        } else if (value.Get() != nullptr) {
            answer.value = Text(value.Get());
        }
        if (type.Get() != nullptr)
            answer.type = Text(type.Get());
        if (error.Get() != nullptr)
            answer.error = Text(error.Get());
        return answer;
    }
    std::string List(const std::string& path)
    {
        ZRAutoRef<ZRStringRef> list, error;
        EXPECT_TRUE(ZRSystemListRegistry(Str(path), list.Out(), error.Out()));
        // The prefix keeps a failure apart from a list: an empty answer means a key without
        // subkeys.
        return error.Get() ? "error: " + Text(error.Get()) : Text(list.Get());
    }
    std::string Delete(const std::string& path)
    {
        ZRAutoRef<ZRStringRef> error;
        EXPECT_TRUE(ZRSystemDeleteRegistry(Str(path), error.Out()));
        return error.Get() ? Text(error.Get()) : "";
    }
    // Runs a handler of the card's script and answers the global g.
    std::string Script(const std::string& body)
    {
        // The body becomes the handler's lines and must leave its answer in g. The script is
        // replaced at each call, but the store stays, so later calls see what earlier ones wrote.
        EXPECT_TRUE(m_harness->SetScript("on t\nglobal g\n" + body + "\nend t\n", m_harness->Card()));
        m_harness->Send("t", {}, m_harness->Card());
        return m_harness->Global("g");
    }
};

TEST_F(RegistryTest, QueriesAnswerValuesAndErrors)
{
    const std::string test = "HKEY_CURRENT_USER\\Software\\Test\\";
    ASSERT_EQ(SetText(test + "Name", "hello"), "");
    ASSERT_EQ(SetText(test + "Sub\\x", "1"), "");
    // The length is given because a string made from the bare literal would stop at the first zero
    // byte. Type 7 is multisz: here "a" and "b", each ended by a zero.
    ASSERT_EQ(SetText(test + "List", std::string("a\0b\0", 4), 7), "");
    // Three bytes without the closing zero; the query below answers four, so the missing end is
    // supplied.
    ASSERT_EQ(SetText(test + "Trailing", std::string("a\0b", 3), 7), "");
    ASSERT_EQ(SetText(test + "Path", "%HOME%\\x", 2), "");
    // A dword is four bytes with the lowest first, so this is 1. The qword on the next line is the
    // same number in eight bytes.
    ASSERT_EQ(SetBytes(test + "Count", std::string("\x01\0\0\0", 4), 4), "");
    ASSERT_EQ(SetBytes(test + "Big", std::string("\x01\0\0\0\0\0\0\0", 8), 11), "");
    ASSERT_EQ(SetBytes(test + "Odd", "xyz", 99), "");
    // A null value with type 0 is stored, not refused: the query below finds it without an error
    // and answers null for both value and type.
    ASSERT_EQ(Set(test + "Nothing", nullptr, 0), "");
    struct Case {
        std::string path;
        Answer answer;
    };
    // The errors tell how far the path led: a root alone is "no key", an unknown root or missing
    // key is "bad key", and a missing value in an existing key is "can't find key". A path that
    // names a key, such as Sub, answers an empty value of type "none". Type 99 has no name, so its
    // type is empty, and %HOME% comes back unexpanded.
    const Case kCases[] = {
        {"HKEY_CURRENT_USER", {"", "<null>", "no key"}},
        {"HKEY_NOWHERE\\Software\\x", {"<null>", "<null>", "bad key"}},
        {"HKEY_CURRENT_USER\\Software\\Missing\\x", {"<null>", "<null>", "bad key"}},
        {test + "Missing", {"<null>", "<null>", "can't find key"}},
        {"hkey_current_user\\SOFTWARE\\test\\NAME", {"hello", "string", ""}},
        {test + "Sub", {"", "none", ""}},
        {test + "List", {std::string("a\0b\0", 4), "multisz", ""}},
        {test + "Trailing", {std::string("a\0b\0", 4), "multisz", ""}},
        {test + "Path", {"%HOME%\\x", "expandsz", ""}},
        {test + "Count", {std::string("\x01\0\0\0", 4), "dword", ""}},
        {test + "Big", {std::string("\x01\0\0\0\0\0\0\0", 8), "qword", ""}},
        {test + "Odd", {"xyz", "", ""}},
        {test + "Nothing", {"<null>", "<null>", ""}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        Answer got = Query(c.path);
        EXPECT_EQ(got.value, c.answer.value);
        EXPECT_EQ(got.type, c.answer.type);
        EXPECT_EQ(got.error, c.answer.error);
    }
}

TEST_F(RegistryTest, WritesReportTheirProblems)
{
    const std::string key = "HKEY_CURRENT_USER\\Software\\W\\";
    struct Case {
        const char* what;
        std::string outcome;
        std::string expected;
    };
    // The sets run while this array is being built, from top to bottom, and the loop just compares
    // their outcomes. The order matters: the value is written, rewritten under another case,
    // deleted by an empty text, and then missing for the second delete. A dword needs exactly 4
    // bytes and a qword 8, so 1 and 9 are refused.
    const Case kCases[] = {
        {"unknown root", SetText("HKEY_NOWHERE\\a\\b", "x"), "bad key"},
        {"root alone", SetText("HKEY_CURRENT_USER\\b", "x"), "bad key specified"},
        {"no separator", SetText("HKEY_CURRENT_USER", "x"), "bad key specified"},
        {"a write", SetText(key + "v", "x"), ""},
        {"a caseless rewrite", SetText(key + "V", "y"), ""},
        {"empty deletes", SetText(key + "v", ""), ""},
        {"nothing to delete", SetText(key + "v", ""), "can't delete value"},
        {"a short dword", SetBytes(key + "d", "1", 4), "can't set value"},
        {"a long qword", SetBytes(key + "q", "123456789", 11), "can't set value"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.outcome, c.expected);
    }
    // The key outlives its last value: the error is "can't find key" for the value, not "bad key"
    // for the key.
    EXPECT_EQ(Query(key + "v").error, "can't find key");
    // The refused dword left nothing behind in the store.
    EXPECT_EQ(Query(key + "d").error, "can't find key");
    // A string type needs text and a data type bytes: anything else fails without a text.
    ZRAutoRef<ZRStringRef> error;
    ZRAutoRef<ZRDataRef> data;
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("ab"), 2, data.Out()));
    // A mismatch of value and type makes the call itself return false, unlike the problems above,
    // which return true with a text.
    EXPECT_FALSE(ZRSystemSetRegistry(Str(key + "s"), data.Get(), 1, error.Out()));
    EXPECT_FALSE(ZRSystemSetRegistry(Str(key + "b"), Str("text"), 3, error.Out()));
    EXPECT_EQ(error.Get(), nullptr);
}

TEST_F(RegistryTest, TheThirtyTwoBitViewIsReadButNotWritten)
{
    const std::string native = "HKEY_LOCAL_MACHINE\\Software\\V\\v";
    const std::string view = "HKEY_LOCAL_MACHINE_32\\Software\\V\\v";
    // Nothing has been written yet, so the key is missing under the view's name.
    EXPECT_EQ(Query(view).error, "bad key");
    // A write through the view goes to the native key, as the next checks show: it is read back
    // under the plain root and the _64 root, but not through the view.
    ASSERT_EQ(SetText(view, "written"), "");
    EXPECT_EQ(Query(native).value, "written");
    EXPECT_EQ(Query("HKEY_LOCAL_MACHINE_64\\Software\\V\\v").value, "written");
    EXPECT_EQ(Query(view).error, "bad key");
    // The view's own keys live in the store beside the native ones.
    std::string store = ReadBytes("config/registry");
    // Adds a record by hand, since a set can't create one under the view. Its fields are parted by
    // tabs: the key, the value's name, type 1 and the text with its closing zero written as %00.
    // The queries that follow see the change, so the file is read again after it was altered from
    // outside.
    WriteBytes("config/registry", store + "V\tHKEY_LOCAL_MACHINE_32\\Software\\V\tv\t1\tthirty-two%00\n");
    EXPECT_EQ(Query(view).value, "thirty-two");
    // The same path exists twice now, and each root answers its own value.
    EXPECT_EQ(Query(native).value, "written");
    EXPECT_EQ(List("HKEY_LOCAL_MACHINE_32\\Software"), "V");
}

TEST_F(RegistryTest, KeysAreListedAndDeletedWithWhatIsUnderThem)
{
    // One set creates all the keys on the way, here A, B and C.
    ASSERT_EQ(SetText("HKEY_CURRENT_USER\\Software\\A\\B\\C\\v", "1"), "");
    ASSERT_EQ(SetText("HKEY_CURRENT_USER\\Software\\A\\Other\\v", "1"), "");
    // Alpha begins with the same letter as A, so a search by bare prefix would mix up the two
    // keys.
    ASSERT_EQ(SetText("HKEY_CURRENT_USER\\Software\\Alpha\\v", "1"), "");
    EXPECT_EQ(List("HKEY_CURRENT_USER\\Software"), "A\nAlpha");
    EXPECT_EQ(List("HKEY_CURRENT_USER\\software\\a"), "B\nOther");
    // C holds a value but no key, and just keys are listed, so the answer is empty without an
    // error.
    EXPECT_EQ(List("HKEY_CURRENT_USER\\Software\\A\\B\\C"), "");
    EXPECT_EQ(List("HKEY_CURRENT_USER\\Software\\Missing"), "error: bad key");
    EXPECT_EQ(List("HKEY_NOWHERE\\Software"), "error: bad key");
    EXPECT_EQ(Delete("HKEY_CURRENT_USER"), "no key");
    EXPECT_EQ(Delete("HKEY_NOWHERE\\Software"), "bad key");
    EXPECT_EQ(Delete("HKEY_CURRENT_USER\\Software\\Missing"), "could not delete key");
    // Deletes B together with C below it, although the path is written in another case.
    EXPECT_EQ(Delete("HKEY_CURRENT_USER\\SOFTWARE\\a\\b"), "");
    EXPECT_EQ(List("HKEY_CURRENT_USER\\Software\\A"), "Other");
    // The error is about the key, not the value: C has gone along with B.
    EXPECT_EQ(Query("HKEY_CURRENT_USER\\Software\\A\\B\\C\\v").error, "bad key");
    EXPECT_EQ(Query("HKEY_CURRENT_USER\\Software\\Alpha\\v").value, "1");
}

TEST_F(RegistryTest, TypeNamesAreCaseless)
{
    struct Case {
        const char* name;
        uint32_t type;
    };
    // An unknown name is no error but falls back to 1, the same type as "sz", and so does a null
    // name below.
    const Case kCases[] = {{"binary", 3}, {"DWORD", 4}, {"dwordBigEndian", 5}, {"multisz", 7},
                           {"none", 0},   {"sz", 1},    {"qwordlittleendian", 11}, {"nonsense", 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZRSystemRegistryTypeFromName(Str(c.name)), c.type);
    }
    EXPECT_EQ(ZRSystemRegistryTypeFromName(nullptr), 1u);
}

TEST_F(RegistryTest, ScriptsReadAndWriteTheStore)
{
    // Opens a quote in the script's text without closing it. Each use adds the name of the value
    // and the closing quote.
    const std::string key = "\"HKEY_CURRENT_USER\\Software\\S\\";
    EXPECT_EQ(Script("put setRegistry(" + key + "v\", \"hi\") & the result into g"), "true");
    // tType is filled in by the call and read afterwards in the same expression. The name is asked
    // for as V though it was set as v.
    EXPECT_EQ(Script("put queryRegistry(" + key + "V\", tType) & \",\" & tType & \",\" & the result into g"),
              "hi,string,");
    // The script has to pack a number into four bytes itself before storing it as a dword.
    EXPECT_EQ(Script("put setRegistry(" + key + "d\", binaryEncode(\"I\", 7), \"dword\") into g"), "true");
    // The leading 1 is the count of values decoded; then come the number 7 and the type's name.
    EXPECT_EQ(Script("put binaryDecode(\"I\", queryRegistry(" + key + "d\", tType), n) & \",\" & n & tType into g"),
              "1,7dword");
    // The number 7 passed directly is not four bytes of data, so the set is refused: the function
    // answers false and the reason is in the result.
    EXPECT_EQ(Script("put setRegistry(" + key + "d\", 7, \"dword\") & \",\" & the result into g"),
              "false,can't set value");
    EXPECT_EQ(Script("put queryRegistry(\"HKEY_CURRENT_USER\") & \",\" & the result into g"), ",no key");
    EXPECT_EQ(Script("put listRegistry(\"HKEY_CURRENT_USER\\Software\") into g"), "S");
    EXPECT_EQ(Script("put deleteRegistry(\"HKEY_CURRENT_USER\\Software\\S\") & \",\" & the result into g"), "true,");
    // The second delete finds no key, so the function answers false instead of failing the script.
    EXPECT_EQ(Script("put deleteRegistry(\"HKEY_CURRENT_USER\\Software\\S\") & \",\" & the result into g"),
              "false,could not delete key");
    EXPECT_EQ(Script("put listRegistry(\"HKEY_CURRENT_USER\\Software\\S\") & \",\" & the result into g"),
              ",bad key");
}

TEST_F(RegistryTest, SecureModeForbidsReadsAndWritesApart)
{
    struct Case {
        uint32_t mode;
        const char* call;
        bool denied;
    };
    // A mode is a set of bits, one for each forbidden category. Reading covers queries and lists,
    // writing covers sets and deletes, and the cases marked false show that forbidding one leaves
    // the other allowed.
    const Case kCases[] = {
        {1u << kZRSecurityCategoryRegistryRead, "queryRegistry(\"HKEY_CURRENT_USER\\a\\b\")", true},
        {1u << kZRSecurityCategoryRegistryRead, "listRegistry(\"HKEY_CURRENT_USER\\a\")", true},
        {1u << kZRSecurityCategoryRegistryRead, "setRegistry(\"HKEY_CURRENT_USER\\a\\b\", 1)", false},
        {1u << kZRSecurityCategoryRegistryWrite, "setRegistry(\"HKEY_CURRENT_USER\\a\\b\", 1)", true},
        {1u << kZRSecurityCategoryRegistryWrite, "deleteRegistry(\"HKEY_CURRENT_USER\\a\")", true},
        {1u << kZRSecurityCategoryRegistryWrite, "queryRegistry(\"HKEY_CURRENT_USER\\a\\b\")", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        ZRsecuremode = c.mode;
        m_harness->ClearErrors();
        Script(std::string("put ") + c.call + " into g");
        bool denied = false;
        // Looks for the one code that a denial gives, 682. An allowed call may fail in some other
        // way, since the keys need not exist, and that doesn't count here.
        for (const ScriptErrorRow& row : m_harness->ExecErrors())
            denied = denied || row.code == 682;
        EXPECT_EQ(denied, c.denied);
    }
    // The mode is a global, so the ban would carry over into later tests.
    ZRsecuremode = 0;
}

TEST_F(RegistryTest, StartUpTakesTheProxyAndNameServersFromTheStore)
{
    const std::string settings = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\";
    ASSERT_EQ(SetText(settings + "ProxyServer", "h:8080"), "");
    // Four zero bytes are the dword 0, which turns the proxy off while its address stays stored.
    ASSERT_EQ(SetBytes(settings + "ProxyEnable", std::string("\0\0\0\0", 4), 4), "");
    // A known earlier value shows whether start-up touches the property: it has to stay when the
    // proxy is off and be replaced when it is on.
    Script("set the httpProxy to \"before\"");
    // The store is consulted at start-up, so the system is shut down and started again after each
    // change to the settings.
    ZRSystemFinalize();
    ASSERT_TRUE(ZRSystemInitialize());
    EXPECT_EQ(Script("put the httpProxy into g"), "before");
    ASSERT_EQ(SetBytes(settings + "ProxyEnable", std::string("\x01\0\0\0", 4), 4), "");
    ZRSystemFinalize();
    ASSERT_TRUE(ZRSystemInitialize());
    EXPECT_EQ(Script("put the httpProxy into g"), "h:8080");

    const std::string noResolver = PathOf("no-resolver");
    // Points the resolver's configuration at a name the test hasn't created, so no server of the
    // real machine can show up in the answers.
    ZRSystemSetResolverConfigurationPath(noResolver.c_str());
    ZRAutoRef<ZRStringRef> servers;
    ASSERT_TRUE(ZRSystemGetDNSServers(servers.Out()));
    EXPECT_EQ(Text(servers.Get()), "");
    // One value holds both servers, parted by a blank; the answer gives one on each line. This
    // setting is read at each request, with no restart in between.
    ASSERT_EQ(SetText("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\NameServer",
                      "1.1.1.1 2.2.2.2"),
              "");
    ASSERT_TRUE(ZRSystemGetDNSServers(servers.Out()));
    EXPECT_EQ(Text(servers.Get()), "1.1.1.1\n2.2.2.2");
    // The path and the proxy are process-wide, so both are put back for the tests that follow.
    ZRSystemSetResolverConfigurationPath("/etc/resolv.conf");
    Script("set the httpProxy to empty");
}

}  // namespace
