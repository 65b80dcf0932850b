// SSL on sockets against "openssl s_server" on 127.0.0.1 with certificates of a test authority
// made for each run: verified and refused handshakes with their texts, unverified ones, the
// certification authorities from files and folders, and the host-name rules.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/system/system_fixture.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "platform/clock.h"
#include "system/crypto.h"
#include "system/host_lookup.h"
#include "system/socket_ssl.h"

extern char** environ;

namespace {

// "openssl s_server" answering each line with its reverse, on a port that was free.
class TLSServer {
public:
    TLSServer(const std::string& certificate, const std::string& key)
    {
        FILE* probe = popen("/usr/bin/python3 -c \"import socket\ns=socket.socket()\ns.bind(('127.0.0.1',0))\n"
                            "print(s.getsockname()[1])\"",
                            "r");
        char line[32] = {};
        if (probe != nullptr) {
            if (fgets(line, sizeof line, probe) == nullptr)
                line[0] = 0;
            pclose(probe);
        }
        m_port = std::string(line, strcspn(line, "\n"));
        std::vector<std::string> words = {"openssl", "s_server", "-accept", m_port, "-cert", certificate,
                                          "-key", key, "-rev", "-quiet"};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&m_pid, "openssl", &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Until it listens.
        for (int tries = 0; tries < 100; tries++) {
            std::string check = "/usr/bin/python3 -c \"import socket\nsocket.create_connection(('127.0.0.1'," + m_port +
                                "),0.1).close()\" 2>/dev/null";
            if (system(check.c_str()) == 0)
                break;
            usleep(50000);
        }
    }
    ~TLSServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    std::string m_port;
};

// A python3 TLS server given the certificate and key of the test folder; its first line of output
// is the port it listens on. The program ends by itself within a few seconds.
class PythonTLSServer {
public:
    PythonTLSServer(const std::string& program, const std::string& certificate, const std::string& key)
    {
        std::string command = "/usr/bin/python3 -c '" + program + "' " + certificate + " " + key;
        m_pipe = popen(command.c_str(), "r");
        char line[32] = {};
        if (m_pipe != nullptr && fgets(line, sizeof line, m_pipe) == nullptr)
            line[0] = 0;
        m_port = std::string(line, strcspn(line, "\n"));
    }
    ~PythonTLSServer()
    {
        if (m_pipe != nullptr)
            pclose(m_pipe);
    }
    const std::string& Port() const { return m_port; }

private:
    FILE* m_pipe = nullptr;
    std::string m_port;
};

// The start of every python server: listening, then one connection taken (a client that never
// comes ends the server, so that a failed test does not wait for it).
constexpr const char* kPythonTLSPrelude = R"(
import socket, ssl, sys, time
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[1], sys.argv[2])
ctx.num_tickets = 0
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
s.settimeout(10)
c, _ = s.accept()
)";

// A handler that opens a secure socket to name unverified, writes "go", reads until the end of
// the data and keeps what came and the result in gOut, then closes the socket.
std::string ReadToTheEndScript(const std::string& name)
{
    return "on test\n  global gOut\n  open socket to \"" + name + "\"\n  secure socket \"" + name +
           "\" without verification\n  write \"go\" & return to socket \"" + name + "\"\n  read from socket \"" +
           name + "\" until numToChar(4)\n  put it & \"|\" & the result into gOut\n  close socket \"" + name +
           "\"\nend test\n";
}

class SocketSSL : public SystemTest {
protected:
    void SetUp() override
    {
        SystemTest::SetUp();
        ZRPlatformClockSetTestClock(nullptr);
        Shell("openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj '/CN=Test CA' && "
              "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj '/CN=localhost' && "
              "printf 'subjectAltName=DNS:localhost\\n' > san.cnf && "
              "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
              "-extfile san.cnf && "
              "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out expired.pem -days -1 "
              "-extfile san.cnf && "
              "openssl req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days 2 -subj '/CN=localhost'");
        SetAuthorities(PathOf("ca.pem"));
    }
    void TearDown() override
    {
        ZRValueRelease(std::exchange(ZRsslcertificates, nullptr));
        SystemTest::TearDown();
    }
    // Sets the property to UTF-8 text, as a script would.
    static void SetAuthorities(const std::string& paths)
    {
        ZRStringRef text;
        ASSERT_TRUE(ZRStringCreateWithBytes(paths.data(), paths.size(), kZRStringEncodingUTF8, false, &text));
        ZRValueRelease(std::exchange(ZRsslcertificates, text));
    }
    static void Shell(const std::string& command) { ASSERT_EQ(system((command + " >/dev/null 2>&1").c_str()), 0); }

    // Starts a server with the certificate (s_server answers one connection), connects, secures
    // with the clause given (and again with the second clause, when there is one), sends a line
    // and reads the answer: "it|result".
    std::string Exchange(const std::string& certificate, const std::string& secureClause,
                         const std::string& secondClause = std::string())
    {
        std::string stem = certificate.substr(0, certificate.find('.'));
        TLSServer server(PathOf(certificate), PathOf((stem == "expired" ? "server" : stem) + ".key"));
        std::string name = "127.0.0.1:" + server.Port();
        std::string script =
            "on test\n  global gOut\n  open socket to \"" + name + "\"\n  secure socket \"" + name + "\" " +
            secureClause + "\n" +
            (secondClause.empty() ? std::string() : "  secure socket \"" + name + "\" " + secondClause + "\n") +
            "  write \"hello\" & return to socket \"" + name + "\"\n  read from socket \"" + name +
            "\" until return\n  put it & \"|\" & the result into gOut\n  close socket \"" + name + "\"\nend test\n";
        EXPECT_TRUE(m_harness->SetScript(script));
        EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
        return m_harness->Global("gOut");
    }
};

TEST_F(SocketSSL, HandshakesVerifyTheChainAndTheHost)
{
    struct Case {
        const char* clause;
        const char* expected;
    };
    const Case cases[] = {
        {"with verification for host \"localhost\"", "olleh\n|"},
        {"with verification for host \"LocalHost\"", "olleh\n|"},
        {"with verification for host \"wrong.example\"", "|application verification failure"},
        {"without verification", "olleh\n|"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.clause);
        EXPECT_EQ(Exchange("server.pem", test.clause), test.expected);
    }
}

TEST_F(SocketSSL, VerificationAskedOfASecureSocketIsNeverDropped)
{
    // Secured without verification, then with it before the handshake: the handshake verifies.
    EXPECT_EQ(Exchange("server.pem", "without verification", "with verification for host \"wrong.example\""),
              "|application verification failure");
    EXPECT_EQ(Exchange("server.pem", "without verification", "with verification for host \"localhost\""), "olleh\n|");
    std::string out = Exchange("self.pem", "without verification", "with verification for host \"localhost\"");
    EXPECT_NE(out.find("  err 18:self-signed certificate\n"), std::string::npos) << out;
    // Asking for less keeps what was asked before.
    EXPECT_EQ(Exchange("server.pem", "with verification for host \"wrong.example\"", "without verification"),
              "|application verification failure");

    // After a handshake that checked nothing, the peer is checked at once: a failure closes the
    // socket with its text, and what the script writes next is refused with it. (The refusals
    // above reach their owner too, after their blocking reads: only this socket's count here.)
    struct Case {
        const char* certificate;
        const char* host;
        const char* expected;
    };
    const Case cases[] = {
        {"server.pem", "localhost", "olleh\n|;;olleh\n;[]"},
        {"server.pem", "wrong.example", "olleh\n|;application verification failure;[application verification failure]"},
        {"self.pem", "localhost", "olleh\n|;self-signed certificate;[self-signed certificate]"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.certificate) + " " + test.host);
        std::string stem = std::string(test.certificate).substr(0, std::string(test.certificate).find('.'));
        PythonTLSServer server(std::string(kPythonTLSPrelude) + R"(
c = ctx.wrap_socket(c, server_side=True)
f = c.makefile("rb")
for line in f:
    c.sendall(line[::-1][1:] + b"\n")
)",
                               PathOf(test.certificate), PathOf(stem + ".key"));
        std::string name = "127.0.0.1:" + server.Port();
        const std::string socket = "socket \"" + name + "\"";
        ASSERT_TRUE(m_harness->SetScript(
            "on test\n  global gOut, gErrors\n  put empty into gErrors\n  open " + socket + "\n  secure " + socket +
            " without verification\n  write \"hello\" & return to " + socket + "\n  read from " + socket +
            " until return\n  put it & \"|\" & the result into gOut\n  secure " + socket +
            " with verification for host \"" + test.host + "\"\n  write \"hello\" & return to " + socket +
            "\n  put the result into tWritten\n  put \";\" & tWritten after gOut\n  if tWritten is empty then\n"
            "    read from " +
            socket + " until return\n    put \";\" & it after gOut\n  end if\n  close " + socket +
            "\n  repeat 10 times\n    wait 0 with messages\n  end repeat\n  put \";[\" & gErrors & \"]\" after gOut\n"
            "end test\non socketError pName, pError\n  global gErrors\n  if pName is \"" + name +
            "\" then put pError after gErrors\nend socketError\n"));
        ASSERT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
        EXPECT_EQ(m_harness->Global("gOut"), test.expected);
    }
}

TEST_F(SocketSSL, ALongLineGoesOutAndComesBackInRecords)
{
    // Many records each way, the writes queued before the read waits.
    TLSServer server(PathOf("server.pem"), PathOf("server.key"));
    std::string name = "127.0.0.1:" + server.Port();
    ASSERT_TRUE(m_harness->SetScript("on test\n  global gOut\n  put \"\" into tLine\n  repeat with i = 1 to 1200\n"
                                     "    put char (i mod 26) + 1 of \"abcdefghijklmnopqrstuvwxyz\" & \"123456789\" after tLine\n"
                                     "  end repeat\n  open socket to \"" + name + "\"\n  secure socket \"" + name +
                                     "\" with verification for host \"localhost\"\n  write tLine & return to socket \"" +
                                     name + "\"\n  read from socket \"" + name +
                                     "\" until return\n  put it & \"|\" & the result into gOut\n  close socket \"" + name +
                                     "\"\nend test\n"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    std::string line;
    for (int i = 1; i <= 1200; i++)
        line += std::string(1, char('a' + i % 26)) + "123456789";
    std::string reversed(line.rbegin(), line.rend());
    EXPECT_TRUE(m_harness->Global("gOut") == reversed + "\n|") << m_harness->Global("gOut").size();
}

TEST_F(SocketSSL, RejectedChainsGiveTheFourLineReport)
{
    struct Case {
        const char* certificate;
        const char* error;
    };
    const Case cases[] = {
        {"expired.pem", "  err 10:certificate has expired\n"},
        {"self.pem", "  err 18:self-signed certificate\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.certificate);
        std::string out = Exchange(test.certificate, "with verification for host \"localhost\"");
        EXPECT_EQ(out.rfind("|-Error with certificate at depth: 0\n  issuer   = ", 0), 0u) << out;
        EXPECT_NE(out.find("\n  subject  = /CN=localhost\n"), std::string::npos) << out;
        EXPECT_EQ(out.substr(out.size() - strlen(test.error)), test.error) << out;
        // Without verification the same server is spoken to.
        EXPECT_EQ(Exchange(test.certificate, "without verification"), "olleh\n|");
    }
}

TEST_F(SocketSSL, AuthoritiesComeFromFilesAndPemFilesOfFolders)
{
    Shell("mkdir -p cas && cp ca.pem cas/Test.PEM && echo 'not a certificate' > cas/broken.crt");
    SetAuthorities(PathOf("cas"));
    EXPECT_EQ(Exchange("server.pem", "with verification for host \"localhost\""), "olleh\n|");
    SetAuthorities(PathOf("nowhere"));
    EXPECT_EQ(Exchange("server.pem", "with verification for host \"localhost\""),
              "|Error loading CA file and/or directory " + PathOf("nowhere"));
    // A folder without the authority verifies nothing.
    Shell("mkdir -p empty");
    SetAuthorities(PathOf("empty"));
    std::string out = Exchange("server.pem", "with verification for host \"localhost\"");
    EXPECT_NE(out.find("err 20:"), std::string::npos) << out;
}

// The property holds the paths as they were given; the files and folders are found by the names
// the system gives them (UTF-8 here), as the file commands find them, native or not.
TEST_F(SocketSSL, AuthoritiesUnderNamesBeyondASCII)
{
    Shell("mkdir -p 'caf\xc3\xa9' 'd\xc3\xa9p\xc3\xb4t' 'pr\xc3\xa8s\xe2\x86\x92ici' && "
          "cp ca.pem 'caf\xc3\xa9/autorit\xc3\xa9.pem' && cp ca.pem 'd\xc3\xa9p\xc3\xb4t/autorit\xc3\xa9.pem' && "
          "cp ca.pem 'pr\xc3\xa8s\xe2\x86\x92ici/x\xe2\x86\x92y.pem'");
    for (const char* path : {"caf\xc3\xa9/autorit\xc3\xa9.pem", "d\xc3\xa9p\xc3\xb4t",
                             "pr\xc3\xa8s\xe2\x86\x92ici/x\xe2\x86\x92y.pem", "pr\xc3\xa8s\xe2\x86\x92ici"}) {
        SCOPED_TRACE(path);
        SetAuthorities(PathOf(path));
        EXPECT_EQ(Exchange("server.pem", "with verification for host \"localhost\""), "olleh\n|");
    }
}

TEST_F(SocketSSL, AFailedCryptoCallLeavesConnectionsAlone)
{
    // The reply comes as one record in two pieces, so the read first finds half a record and must
    // wait for the rest, after an RSA call failed on a locked key with the wrong pass phrase.
    Shell("openssl rsa -in self.key -aes256 -passout pass:right -out locked.pem");
    PythonTLSServer server(std::string(kPythonTLSPrelude) + R"(
incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
tls = ctx.wrap_bio(incoming, outgoing, server_side=True)
def pump():
    data = outgoing.read()
    if data:
        c.sendall(data)
while True:
    try:
        tls.do_handshake()
        break
    except ssl.SSLWantReadError:
        pump()
        incoming.write(c.recv(65536))
pump()
line = b""
while not line.endswith(b"\n"):
    try:
        line += tls.read(100)
    except ssl.SSLWantReadError:
        incoming.write(c.recv(65536))
tls.write(b"hello\n")
record = outgoing.read()
c.sendall(record[:5])
time.sleep(0.5)
c.sendall(record[5:])
time.sleep(1)
)",
                           PathOf("self.pem"), PathOf("self.key"));
    ASSERT_FALSE(server.Port().empty());
    std::string name = "127.0.0.1:" + server.Port();
    ASSERT_TRUE(m_harness->SetScript("on test\n  global gOut\n  open socket to \"" + name + "\"\n  secure socket \"" +
                                     name + "\" without verification\n  write \"go\" & return to socket \"" + name +
                                     "\"\n  encrypt \"x\" using rsa with private key url \"binfile:" + PathOf("locked.pem") +
                                     "\" and passphrase \"wrong\"\n  put the result & \"|\" into gOut\n  read from socket \"" +
                                     name + "\" until return\n  put it & \"|\" & the result after gOut\n  close socket \"" +
                                     name + "\"\nend test\n"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    // Which reason the key's decoders queue first varies from run to run (bad decrypt, or
    // unsupported when another decoder was tried first); the connection is what this is about.
    const std::string out = m_harness->Global("gOut");
    EXPECT_EQ(out.rfind("error: invalid key (SSL error: ", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.find(")|") + 1), "|hello\n|") << out;
}

TEST_F(SocketSSL, APeerThatClosesWithoutNoticeEndsTheReadWithItsBytes)
{
    // Many servers end a response by closing the connection without the closing alert.
    PythonTLSServer server(std::string(kPythonTLSPrelude) + R"(
t = ctx.wrap_socket(c, server_side=True)
t.recv(100)
t.sendall(b"hello\nworld")
time.sleep(0.3)
c.close()
t.close()
)",
                           PathOf("self.pem"), PathOf("self.key"));
    ASSERT_FALSE(server.Port().empty());
    std::string name = "127.0.0.1:" + server.Port();
    ASSERT_TRUE(m_harness->SetScript(ReadToTheEndScript(name)));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gOut"), "hello\nworld|eof");
}

TEST_F(SocketSSL, APeerThatResetsTheConnectionEndsTheReadWithAnError)
{
    // A reset is no close: what came before it may be cut short, so the read reports the error as
    // it does on a plain socket, rather than the end of the data.
    PythonTLSServer server(std::string(kPythonTLSPrelude) + R"(
import struct
t = ctx.wrap_socket(c, server_side=True)
t.recv(100)
t.sendall(b"hello\n")
time.sleep(0.3)
t.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
t.close()
)",
                           PathOf("self.pem"), PathOf("self.key"));
    ASSERT_FALSE(server.Port().empty());
    std::string name = "127.0.0.1:" + server.Port();
    ASSERT_TRUE(m_harness->SetScript(ReadToTheEndScript(name)));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gOut"), "|Error 10054 reading socket");

    // Writes that meet the reset fail with the socket's error too, not as a peer that closed.
    PythonTLSServer writes(std::string(kPythonTLSPrelude) + R"(
import struct
t = ctx.wrap_socket(c, server_side=True)
t.recv(100)
t.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
t.close()
)",
                           PathOf("self.pem"), PathOf("self.key"));
    ASSERT_FALSE(writes.Port().empty());
    name = "127.0.0.1:" + writes.Port();
    ASSERT_TRUE(m_harness->SetScript("on test\n  global gOut\n  put \"" + name + "\" into tName\n" + R"(
  open socket to tName
  secure socket tName without verification
  write "go" & return to socket tName
  put "x" into tBlock
  repeat 16 times
    put tBlock after tBlock
  end repeat
  put empty into gOut
  repeat 200 times
    write tBlock to socket tName
    if the result is not empty then
      put the result into gOut
      exit repeat
    end if
  end repeat
  close socket tName
end test
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    const std::string out = m_harness->Global("gOut");
    // The reset may reach the connection's reading side first.
    EXPECT_EQ(out.rfind("Error 100", 0), 0u) << out;

    // A reset in the middle of the handshake fails it with the socket's error too.
    PythonTLSServer handshake(std::string(kPythonTLSPrelude) + R"(
import struct
c.recv(5)
c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
c.close()
time.sleep(2)
)",
                              PathOf("self.pem"), PathOf("self.key"));
    ASSERT_FALSE(handshake.Port().empty());
    name = "127.0.0.1:" + handshake.Port();
    ASSERT_TRUE(m_harness->SetScript("on test\n  global gOut\n  put \"" + name + "\" into tName\n" + R"(
  open socket to tName
  secure socket tName without verification
  write "go" & return to socket tName
  put the result into gOut
  if gOut is empty then
    read from socket tName until return
    put the result into gOut
  end if
  close socket tName
end test
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    const std::string failed = m_harness->Global("gOut");
    EXPECT_EQ(failed.rfind("Error 100", 0), 0u) << failed;
}

// A handshake can fail at its very first step, on bytes that were already waiting (a server that
// speaks first, not in TLS): a read that started it must end with the error, not wait for more.
TEST_F(SocketSSL, AHandshakeThatFailsAtTheFirstReadEndsTheRead)
{
    PythonTLSServer server(std::string(kPythonTLSPrelude) + R"(
c.sendall(b"220 plain text greeting\r\n")
time.sleep(4)
)",
                           PathOf("self.pem"), PathOf("self.key"));
    ASSERT_FALSE(server.Port().empty());
    std::string name = "127.0.0.1:" + server.Port();
    // No event loop runs between the open and the read, so the greeting waits unread.
    ASSERT_TRUE(m_harness->SetScript("on test\n  global gOut\n  set the socketTimeoutInterval to 3000\n"
                                     "  open socket to \"" + name + "\"\n  secure socket \"" + name +
                                     "\" without verification\n  put the milliseconds + 500 into tUntil\n"
                                     "  repeat until the milliseconds > tUntil\n  end repeat\n  read from socket \"" +
                                     name + "\" until return\n  put it & \"|\" & the result into gOut\n"
                                     "  close socket \"" + name + "\"\nend test\n"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    const std::string out = m_harness->Global("gOut");
    EXPECT_EQ(out.rfind("|error:", 0), 0u) << out;
}

// Answers "peer.test" with the loopback address, slowly enough that a script goes on before its
// socket connects.
int SlowResolver(const char* host, uint32_t* addresses, uint32_t capacity, uint32_t* count)
{
    usleep(300000);
    *count = 0;
    if (strcmp(host, "peer.test") != 0 || capacity == 0)
        return 1;
    addresses[0] = 0x7F000001;
    *count = 1;
    return 0;
}

// A secure socket opened with a message connects once its name is looked up; a read asked for at
// once, with or without a message, waits for the connection before the handshake starts.
TEST_F(SocketSSL, AReadBeforeTheConnectionWaitsForIt)
{
    const char* kReads[] = {
        "read from socket tName until return with message \"got\"\n"
        "  repeat 150 times\n    if gOut is not empty then exit repeat\n    wait 20 milliseconds with messages\n"
        "  end repeat",
        "read from socket tName until return\n  put it & \"|\" & the result into gOut",
    };
    ZRHostLookupSetResolvers(SlowResolver, nullptr);
    for (const char* read : kReads) {
        SCOPED_TRACE(read);
        PythonTLSServer server(std::string(kPythonTLSPrelude) + R"(
t = ctx.wrap_socket(c, server_side=True)
t.sendall(b"hello\n")
t.recv(1)
)",
                               PathOf("self.pem"), PathOf("self.key"));
        ASSERT_FALSE(server.Port().empty());
        ASSERT_TRUE(m_harness->SetScript(
            "on test\n  global gOut\n  put empty into gOut\n  put \"peer.test:" + server.Port() + "\" into tName\n" +
            "  open secure socket to tName with message \"opened\" without verification\n"
            "  " +
            read + "\n  close socket tName\nend test\n" + R"(
on got pName, pData
  global gOut
  put pData & "|" & the result into gOut
end got
on socketError pName, pError
  global gOut
  put "|" & pError into gOut
end socketError
)"));
        EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
        EXPECT_EQ(m_harness->Global("gOut"), "hello\n|");
    }
    ZRHostLookupSetResolvers(nullptr, nullptr);
}

TEST_F(SocketSSL, AnAddressMatchesTheCertificatesAddressesOnly)
{
    // Signed by the test authority for the same key: one naming the address as an address, one
    // naming it as text among the DNS names, one for another address.
    Shell("cp server.key address.key && cp server.key dnstext.key && cp server.key otheraddress.key && "
          "printf 'subjectAltName=IP:127.0.0.1\\n' > address.cnf && "
          "printf 'subjectAltName=DNS:127.0.0.1,DNS:*.0.0.1\\n' > dnstext.cnf && "
          "printf 'subjectAltName=IP:127.0.0.2\\n' > otheraddress.cnf && "
          "for name in address dnstext otheraddress; do openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key "
          "-CAcreateserial -out $name.pem -days 2 -extfile $name.cnf || exit 1; done");
    struct Case {
        const char* certificate;
        const char* clause;
        const char* expected;
    };
    const Case cases[] = {
        {"address.pem", "with verification", "olleh\n|"},
        {"address.pem", "with verification for host \"127.0.0.1\"", "olleh\n|"},
        {"address.pem", "with verification for host \"127.0.0.2\"", "|application verification failure"},
        {"dnstext.pem", "with verification", "|application verification failure"},
        {"otheraddress.pem", "with verification", "|application verification failure"},
        {"server.pem", "with verification for host \"127.0.0.1\"", "|application verification failure"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.certificate) + " " + test.clause);
        EXPECT_EQ(Exchange(test.certificate, test.clause), test.expected);
    }
}

TEST_F(SocketSSL, AlternativeNamesOverruleTheCommonName)
{
    // Signed by the test authority for the same key: the common name is the host, but the DNS name
    // among the alternative names is another; no common name and only an address; the host as the
    // common name alone.
    Shell("cp server.key othername.key && cp server.key nameless.key && cp server.key commonname.key && "
          "openssl req -new -key server.key -out nameless.csr -subj '/O=Nobody' && "
          "printf 'subjectAltName=DNS:other.example\\n' > othername.cnf && "
          "printf 'subjectAltName=IP:127.0.0.2\\n' > nameless.cnf && "
          "printf 'basicConstraints=CA:FALSE\\n' > commonname.cnf && "
          "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out othername.pem -days 2 "
          "-extfile othername.cnf && "
          "openssl x509 -req -in nameless.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out nameless.pem -days 2 "
          "-extfile nameless.cnf && "
          "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out commonname.pem -days 2 "
          "-extfile commonname.cnf");
    struct Case {
        const char* certificate;
        const char* clause;
        const char* expected;
    };
    const Case cases[] = {
        {"othername.pem", "with verification for host \"localhost\"", "|application verification failure"},
        {"othername.pem", "with verification for host \"other.example\"", "olleh\n|"},
        {"nameless.pem", "with verification for host \"localhost\"", "|application verification failure"},
        {"commonname.pem", "with verification for host \"localhost\"", "olleh\n|"},
        {"commonname.pem", "with verification for host \"LOCALHOST\"", "olleh\n|"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.certificate) + " " + test.clause);
        EXPECT_EQ(Exchange(test.certificate, test.clause), test.expected);
    }
}

TEST(HostNameMatch, WildcardsAreWholeLeftmostLabels)
{
    struct Case {
        const char* pattern;
        const char* host;
        bool match;
    };
    const Case cases[] = {
        {"*.example.com", "A.EXAMPLE.com", true},  {"*.example.com", "example.com", false},
        {"*.example.com", "a.b.example.com", false}, {"a*.example.com", "a.example.com", false},
        {"a*.example.com", "ab.example.com", false}, {"*.com", "example.com", false},
        {"Example.COM", "example.com", true},      {"example.com", "www.example.com", false},
        {"*", "localhost", false},                 {"www.*.com", "www.example.com", false},
        {"", "", false},                           {"example.com.", "example.com", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.pattern) + " / " + test.host);
        EXPECT_EQ(ZRHostNameMatch(test.pattern, test.host), test.match);
    }
}

}  // namespace
