// URL work handed to the URL library's handlers (getURL, putURL, loadURL, unloadURL, postURL,
// getCachedURLs, getURLStatus) as scripts see it, the URL statements' parse errors, dnsServers,
// httpProxyForURL without a script environment, and the ftpProxy and urlResponse properties.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/script_harness.h"
#include "system/system.h"

namespace {

// The URL library as scripts write one: each handler notes what it got in gLog.
constexpr const char* kLibrary = R"(
on getURL pUrl
  global gLog
  put "get " & pUrl & "|" after gLog
  if pUrl contains "fail" then throw "broken"
  return empty with urlResult "page of " & pUrl
end getURL
on putURL pValue, pUrl
  global gLog
  put "put " & pValue & " " & pUrl & "|" after gLog
end putURL
on loadURL pUrl, pMessage
  global gLog
  put "load " & pUrl & " " & pMessage & "|" after gLog
end loadURL
on unloadURL pUrl
  global gLog
  put "unload " & pUrl & "|" after gLog
end unloadURL
on postURL pData, pUrl
  global gLog
  put "post " & pData & " " & pUrl & "|" after gLog
  return empty with urlResult "posted " & pData
end postURL
on getCachedURLs
  return "http://a/" & return & "http://b/"
end getCachedURLs
on getURLStatus pUrl
  return "cached " & pUrl
end getURLStatus
)";

TEST(NetworkURLs, URLWorkGoesToTheLibraryHandlers)
{
    struct Case {
        // A post leaves its answer in the local variable it, so such a case copies it into gIt,
        // the global the test can read.
        const char* lines;   // the body of the handler run; it leaves what it wants seen in gIt
        const char* log;     // what the library's handlers noted
        const char* it;      // gIt afterwards
        // An invalid URL is reported here and is no script error: the log stays empty because no
        // library handler is called.
        const char* result;  // the result afterwards
        // True only where getURL throws, which must reach the caller as an error status.
        bool fails;
    };
    const Case cases[] = {
        {"put url \"http://h/x\" into gIt", "get http://h/x|", "page of http://h/x", "", false},
        {"put \"abc\" into url \"http://h/y\"", "put abc http://h/y|", "", "", false},
        {"put \"d\" after url \"http://h/x\"", "get http://h/x|put page of http://h/xd http://h/x|", "", "", false},
        {"load url \"http://h/z\" with message \"done\"", "load http://h/z done|", "", "", false},
        {"load \"http://h/z\"", "load http://h/z |", "", "", false},
        {"unload url \"http://h/z\"", "unload http://h/z|", "", "", false},
        {"unload \"http://h/z\"", "unload http://h/z|", "", "", false},
        {"post \"a=1\" to url \"http://h/p\"\n  put it into gIt", "post a=1 http://h/p|", "posted a=1", "", false},
        {"post \"a\" to \"nowhere\"", "", "", "invalid URL: nowhere", false},
        // The handler's answer is read from the result, and stays there.
        {"put the cachedUrls into gIt", "", "http://a/\nhttp://b/", "http://a/\nhttp://b/", false},
        {"put urlStatus(\"http://h/x\") into gIt", "", "cached http://h/x", "cached http://h/x", false},
        {"get url \"http://h/q\"\n  put the urlResponse into gIt", "get http://h/q|", "page of http://h/q", "", false},
        // A drive name is no scheme, and a scheme needs something after its colon.
        {"put url \"C:/x\" into gIt", "", "", "invalid URL: C:/x", false},
        {"put \"v\" into url \"http:\"", "", "", "invalid URL: http:", false},
        {"put url \"http://fail/\" into gIt", "get http://fail/|", "", "", true},
    };
    ScriptHarness harness;
    // resetLog empties both globals, which otherwise keep their values from one Send to the next.
    std::string script = std::string(kLibrary) + "on resetLog\n  global gLog, gIt\n  put empty into gLog\n" +
                         "  put empty into gIt\nend resetLog\n";
    // Every case becomes a handler of its own, case0, case1 and so on, in one script beside the
    // library, so it all compiles once. A case with several statements brings its own line breaks.
    for (size_t index = 0; index < std::size(cases); index++)
        script += "on case" + std::to_string(index) + "\n  global gIt\n  " + cases[index].lines + "\nend case" +
                  std::to_string(index) + "\n";
    bool compiled = harness.SetScript(script);
    // Lists the parse errors before the assertion below ends the test, since one bad case stops
    // the whole script from compiling.
    for (const ScriptErrorRow& row : harness.ParseErrors())
        ADD_FAILURE() << row.code << " " << row.line << " " << row.hint;
    ASSERT_TRUE(compiled);
    for (size_t index = 0; index < std::size(cases); index++) {
        const Case& test = cases[index];
        SCOPED_TRACE(test.lines);
        harness.ClearErrors();
        harness.Send("resetLog");
        ZRExecStatus status = harness.Send("case" + std::to_string(index));
        EXPECT_EQ(status == kZRExecStatusError, test.fails);
        EXPECT_EQ(harness.Global("gLog"), test.log);
        EXPECT_EQ(harness.Global("gIt"), test.it);
        // After a throw the result is not compared; the status, the log and gIt are.
        if (!test.fails) {
            EXPECT_EQ(harness.Result(), test.result);
        }
    }
}

TEST(NetworkURLs, StatementsParseTheirWords)
{
    struct Case {
        const char* line;
        int parseError;  // 0: it compiles
    };
    // Statements are cut off or altered at successive words, and each place has its own code. For
    // load extension from data, a missing value gives 556, a wrong word after with 557, nothing
    // after resource 558 and a missing path value 559. Leaving out from gives 561, while from
    // without file or data gives 560.
    const Case cases[] = {
        {"load url \"http://h/\" with message \"m\"", 0},
        {"load \"http://h/\" with callback \"m\"", 0},
        {"load url", 216},
        {"load url \"http://h/\" with", 217},
        {"load extension from file \"x.qvm\"", 0},
        {"load extension from data \"x\" with resource path \"r\"", 0},
        {"load extension file \"x.qvm\"", 561},
        {"load extension from \"x.qvm\"", 560},
        {"load extension from data", 556},
        {"load extension from data \"x\" with path \"r\"", 557},
        {"load extension from data \"x\" with resource", 558},
        {"load extension from data \"x\" with resource path", 559},
        {"unload", 433},
        {"unload extension \"x\"", 0},
        {"post \"x\" to url \"http://h/\"", 0},
        {"post", 282},
        {"post \"x\" into url \"http://h/\"", 283},
        {"post \"x\" to", 284},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        // A fresh harness per line keeps the parse errors of one case out of the next. The script
        // is only compiled and never run, so no URL or extension is touched.
        ScriptHarness harness;
        bool compiled = harness.SetScript(std::string("on t\n  ") + test.line + "\nend t\n");
        EXPECT_EQ(compiled, test.parseError == 0);
        if (test.parseError != 0) {
            std::vector<ScriptErrorRow> errors = harness.ParseErrors();
            // Looks through all the reported rows, so further errors that follow from the first do
            // not matter, nor does their order.
            bool found = false;
            for (const ScriptErrorRow& row : errors)
                found = found || row.code == test.parseError;
            EXPECT_TRUE(found);
        }
    }
}

TEST(NetworkURLs, NameServersProxiesAndTheURLResponse)
{
    ScriptHarness harness;
    std::string path = testing::TempDir() + "network_urls_resolv.conf";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // Covers a comment line, a space and a tab as separators, a line with another keyword and a
    // comment after an address. Only the two nameserver addresses should come back, in file order.
    std::fputs("# test\nnameserver 10.1.2.3\nsearch example\nnameserver\t10.4.5.6 # second\n", file);
    std::fclose(file);
    // This has to precede the Send below, because the script asks for dnsServers, and the file
    // must exist until then.
    ZRSystemSetResolverConfigurationPath(path.c_str());
    // The steps on ftpProxy build on each other. Without a port the first gets 80, and the second
    // sets 2121. The ports 70000, x1 and -1 are unusable, so the host changes while 2121 carries
    // over; reordering the steps would change the expected text. Setting it to empty clears host
    // and port together.
    ASSERT_TRUE(harness.SetScript(R"(
on test
  global gOut
  put the dnsServers & "|" after gOut
  put httpProxyForURL("http://a.test/", "a.test") & "|" after gOut
  put httpProxyForURL("http://a.test/", "a.test", "function FindProxyForURL(u, h) { return 'PROXY p:1'; }") & "|" after gOut
  set the ftpProxy to "proxy.test"
  put the ftpProxy & "|" after gOut
  set the ftpProxy to "proxy.test:2121"
  put the ftpProxy & "|" after gOut
  set the ftpProxy to "other.test:70000"
  put the ftpProxy & "|" after gOut
  set the ftpProxy to "third.test:x1"
  put the ftpProxy & "|" after gOut
  set the ftpProxy to "fourth.test:-1"
  put the ftpProxy & "|" after gOut
  set the ftpProxy to empty
  put the ftpProxy & "|" after gOut
  set the httpHeaders to "X-A: 1"
  put the httpHeaders after gOut
  set the httpHeaders to empty
end test
)"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    // The path outlives this test's harness, so the usual one is put back before the temporary
    // file is removed.
    ZRSystemSetResolverConfigurationPath("/etc/resolv.conf");
    std::remove(path.c_str());
    // The three bars after the second address are its own separator and those of the two
    // httpProxyForURL calls, which both give empty, even the one handed a script that names a
    // proxy.
    EXPECT_EQ(harness.Global("gOut"), "10.1.2.3\n10.4.5.6|||proxy.test:80|proxy.test:2121|other.test:2121|"
                                      "third.test:2121|fourth.test:2121||X-A: 1");
}

}  // namespace
