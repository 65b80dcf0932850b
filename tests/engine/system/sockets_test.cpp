// The sockets against python3 peers on 127.0.0.1, run from scripts: reads that end at the close,
// at a terminator or at the time-out, writes queued past a close, accepted connections and
// datagrams, refused connections; the host:port syntax; the network global properties.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/system/system_fixture.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "foundation/testing.h"
#include "objects/object.h"
#include "platform/clock.h"
#include "runtime/runloop_services.h"
#include "system/host_lookup.h"
#include "system/sockets.h"

extern char** environ;

namespace {

// A python3 program run beside the test: it gets its arguments, and its first line of output
// (read at start) is usually the port it listens on.
class Peer {
public:
    Peer(const std::string& program, const std::vector<std::string>& arguments = {})
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The system's own interpreter starts fastest; any python3 on the path does otherwise.
        const char* interpreter = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        std::vector<std::string> words = {interpreter, "-c", program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, interpreter, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_out = out[0];
        m_first = Line();
    }
    ~Peer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }
    const std::string& First() const { return m_first; }
    // The next line of output, without its line feed (empty at the end).
    std::string Line()
    {
        std::string line;
        char c;
        while (m_out >= 0 && read(m_out, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_first;
};

constexpr const char* kServerPrelude = R"(
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
c, _ = s.accept()
)";

std::string Server(const std::string& body)
{
    return std::string(kServerPrelude) + body;
}

// Waits with messages until gDone is set, five seconds at most.
constexpr const char* kWaitForDone = R"(
on waitForDone
  global gDone
  repeat 250 times
    if gDone is true then exit repeat
    wait 20 milliseconds with messages
  end repeat
end waitForDone
)";

class Sockets : public SystemTest {
protected:
    void SetUp() override
    {
        SystemTest::SetUp();
        // The peers run in real time, so the waits here do too.
        ZRPlatformClockSetTestClock(nullptr);
    }
    bool Script(const std::string& handlers) { return m_harness->SetScript(handlers + kWaitForDone); }
};

TEST_F(Sockets, ReadsEndAtTheCloseAtTheTerminatorOrAtTheCount)
{
    struct Case {
        const char* peer;     // what the peer sends after accepting, then it closes
        const char* read;     // the read statement's form after the socket name
        const char* it;       // "it" afterwards
        const char* result;   // the result afterwards
    };
    const Case cases[] = {
        {"c.sendall(b'abc')", "for 5", "abc", "eof"},
        {"c.sendall(b'abcdef')", "for 4", "abcd", ""},
        {"c.sendall(b'one\\ntwo\\n')", "for 1 line", "one\n", ""},
        {"c.sendall(b'a,b')", "for 1 item", "a,", ""},
        {"c.sendall(b'abc'); time.sleep(0.2); c.sendall(b'de|fg')", "until \"|\"", "abcde|", ""},
        {"c.sendall(b'abc'); time.sleep(0.2); c.sendall(b'def')", "until numToChar(4)", "abcdef", "eof"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.read);
        Peer peer(Server(test.peer + std::string("\nc.close()\ntime.sleep(5)\n")));
        ASSERT_FALSE(peer.First().empty());
        const std::string name = "127.0.0.1:" + peer.First();
        ASSERT_TRUE(Script("on test\n  global gIt, gResult\n  open socket to \"" + name + "\"\n  read from socket \"" + name + "\" " +
                           test.read + "\n  put it into gIt\n  put the result into gResult\n  close socket \"" +
                           name + "\"\nend test\n"));
        EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
        EXPECT_EQ(m_harness->Global("gIt"), test.it);
        EXPECT_EQ(m_harness->Global("gResult"), test.result);
    }
}

TEST_F(Sockets, ReadsInPiecesDeliverEveryByteInOrder)
{
    // 40,000 numbered lines (about 430 KB) taken by reads of every kind in turn, blocking and with
    // messages, until a read gives nothing: the pieces put together are the whole text. Reads
    // that complete after the peer's close say "eof" even while bytes remain; once a message read
    // took the last bytes the closed socket is gone.
    Peer peer(Server("c.sendall(b''.join(b'line %d\\n' % i for i in range(40000)))\nc.close()\ntime.sleep(30)\n"));
    const std::string name = "127.0.0.1:" + peer.First();
    ASSERT_TRUE(Script("on test\n  global gAll, gOther, gDone, gPiece\n  put \"" + name + "\" into tName\n" + R"(
  open socket to tName
  put 0 into tKind
  repeat
    add 1 to tKind
    switch tKind mod 6
    case 0
      read from socket tName for 7
      break
    case 1
      read from socket tName until return
      break
    case 2
      read from socket tName for 65536
      break
    case 3
      read from socket tName for 3 lines
      break
    case 4
      put false into gDone
      read from socket tName for 100000 with message "got"
      if the result is not empty then
        put the result & "|" after gOther
        exit repeat
      end if
      waitForDone
      if gPiece is empty then exit repeat
      next repeat
    default
      read from socket tName until "99"
    end switch
    if the result is not among the items of ",eof" then
      put the result & "|" after gOther
      exit repeat
    end if
    if it is empty then exit repeat
    put it after gAll
  end repeat
end test
on got pName, pData
  global gAll, gDone, gPiece
  put pData after gAll
  put pData into gPiece
  put true into gDone
end got
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    std::string expected;
    for (int line = 0; line < 40000; line++)
        expected += "line " + std::to_string(line) + "\n";
    std::string all = m_harness->Global("gAll");
    EXPECT_EQ(all.size(), expected.size());
    EXPECT_TRUE(all == expected);
    std::string other = m_harness->Global("gOther");
    EXPECT_TRUE(other.empty() || other == "socket is not open|") << other;
}

TEST_F(Sockets, AnIdleConnectionLeavesUnaskedBytesWithTheSystem)
{
    // The peer sends 8 MB and closes. Nobody reads for a while: the engine holds no more than one
    // receive's worth; the read until the close then takes every byte.
    Peer peer(Server("c.sendall(b'x' * (8 << 20))\nc.close()\ntime.sleep(30)\n"));
    const std::string name = "127.0.0.1:" + peer.First();
    ASSERT_TRUE(Script("on idle\n  open socket to \"" + name + "\"\n  wait 300 milliseconds with messages\nend idle\n" +
                       "on test\n  global gLength, gResult\n  read from socket \"" + name +
                       "\" until numToChar(4)\n  put the length of it into gLength\n  put the result into gResult\n" +
                       "end test\n" + "on pause\n  wait 100 milliseconds with messages\nend pause\n"));
    EXPECT_EQ(m_harness->Send("idle"), kZRExecStatusNormal);
    ZRSocket* socket = nullptr;
    for (ZRSocket* listed : ZRsockets)
        socket = listed->name == name ? listed : socket;
    ASSERT_NE(socket, nullptr);
    // A loaded machine may start the peer's sending late: give it up to ten seconds.
    for (int tries = 0; tries < 100 && socket->Buffered() == 0; tries++)
        m_harness->Send("pause");
    EXPECT_GT(socket->Buffered(), 0u);
    EXPECT_LE(socket->Buffered(), size_t(1) << 20);
    EXPECT_GE(socket->handle, 0);
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gLength"), std::to_string(8 << 20));
    EXPECT_EQ(m_harness->Global("gResult"), "eof");
}

TEST(SocketBuffer, KeepsBytesInOrderWhileItGrowsAndCloses)
{
    // Steps of receiving (positive) and taking (negative), checked against a plain string: the gap
    // left by takes is closed when room is needed, and the block grows past what it holds.
    struct Case {
        const char* name;
        std::vector<long> steps;
    };
    const Case cases[] = {
        {"take everything each time", {100, -100, 5000, -5000, 70000, -70000}},
        {"a gap closed before growing", {3000, -2990, 1100, -10, 4000, -4100}},
        {"growing with bytes held", {10, 8000, -3, 100000, 1 << 20, -50, 17, -(100000 + (1 << 20))}},
        {"a take of nothing", {0, -0, 4, -4, -0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ZRSocketBuffer buffer;
        std::string model;
        unsigned char next = 0;
        for (long step : test.steps) {
            if (step > 0) {
                char* room = buffer.Room(size_t(step));
                for (long index = 0; index < step; index++)
                    model += char(room[index] = char(next++));
                buffer.Commit(size_t(step));
            } else {
                size_t count = std::min(size_t(-step), model.size());
                EXPECT_TRUE(buffer.Take(count) == model.substr(0, count));
                model.erase(0, count);
            }
            ASSERT_EQ(buffer.Size(), model.size());
            EXPECT_EQ(std::string(buffer.Data(), buffer.Size()) == model, true);
        }
    }
    // A line that never ends costs its bytes about once: the block never holds half again as
    // much as the bytes in it, whatever the size it stopped at.
    for (size_t total : {size_t(3) << 20, (size_t(33) << 20) + 1, size_t(100) << 20}) {
        SCOPED_TRACE(total);
        ZRSocketBuffer growing;
        for (size_t held = 0; held < total;) {
            const size_t part = std::min(total - held, size_t(65536));
            std::memset(growing.Room(part), 'x', part);
            growing.Commit(part);
            held += part;
            EXPECT_LE(growing.Capacity(), held + held / 2 + 65536 + 4096);
        }
    }
    ZRSocketBuffer buffer;
    EXPECT_THROW(buffer.Room(SIZE_MAX - 10), std::bad_alloc);
    // Growth the host has no memory for is refused before it is taken; what it can hold is given.
    ZRTestingSetHostMemoryRoom(size_t(96) << 20);
    EXPECT_THROW(buffer.Room(size_t(128) << 20), std::bad_alloc);
    EXPECT_NE(buffer.Room(size_t(80) << 20), nullptr);
    ZRTestingSetHostMemoryRoom(0);
}

int s_polls = 0;

bool CountingPoll(double timeout, bool* activity)
{
    s_polls++;
    return ZRSocketsPoll(timeout, activity);
}

TEST_F(Sockets, AListenerOutOfDescriptorsWaitsForOne)
{
    // Connections wait to be accepted while the process has no descriptor left: the listener
    // stays readable, so looking at it again at once would spin. It is looked at again after a
    // pause, and accepts once descriptors are free.
    ASSERT_TRUE(Script(R"(
on testListen
  global gPort, gAccepted
  put 0 into gAccepted
  accept connections on port 0 with message "testAccepted"
  put it into gPort
end testListen
on testAccepted pName
  global gAccepted
  add 1 to gAccepted
end testAccepted
on testFill pCount, pPort
  global gPort, gClients
  put gPort into tPort
  if pPort is not empty then put pPort into tPort
  repeat with i = 1 to pCount
    put "127.0.0.1:" & tPort & "|" & i into tName
    open socket to tName
    if the result is not empty then return the result
    put tName & return after gClients
  end repeat
end testFill
on testRelease
  global gClients
  repeat for each line tName in gClients
    close socket tName
  end repeat
  put empty into gClients
end testRelease
on testPause
  wait 300 milliseconds with messages
end testPause
)"));
    EXPECT_EQ(m_harness->Send("testListen"), kZRExecStatusNormal);
    // Every path the script takes runs once before descriptors run out: the sanitizers' checks
    // need descriptors of their own the first time they see a path.
    EXPECT_EQ(m_harness->Send("testFill", {"1", ""}), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Send("testFill", {"1", "99999"}), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Send("testPause"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Send("testRelease"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Send("testPause"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gAccepted"), "1");

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    size_t open = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        open++;
    rlimit lowered = saved;
    lowered.rlim_cur = open + 8;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const ZRExecStatus filled = m_harness->Send("testFill", {"1000", ""});
    const ZRRunloopServices services = ZRrunloopservices;
    ZRrunloopservices.poll = CountingPoll;
    s_polls = 0;
    const ZRExecStatus paused = m_harness->Send("testPause");
    const int polls = s_polls;
    ZRrunloopservices = services;
    const std::string acceptedWhileFull = m_harness->Global("gAccepted");
    // Descriptors free again: the waiting connections are accepted.
    const ZRExecStatus released = m_harness->Send("testRelease");
    const ZRExecStatus pausedAgain = m_harness->Send("testPause");
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(filled, kZRExecStatusNormal);
    EXPECT_EQ(paused, kZRExecStatusNormal);
    EXPECT_EQ(released, kZRExecStatusNormal);
    EXPECT_EQ(pausedAgain, kZRExecStatusNormal);
    EXPECT_EQ(acceptedWhileFull, "1");
    EXPECT_LT(polls, 50);
    EXPECT_NE(m_harness->Global("gAccepted"), "1");
    for (ZRSocket* socket : ZRsockets)
        socket->Close();
}

TEST_F(Sockets, AClosedNameOpensAgainAtOnce)
{
    // Two connections one after the other under one name, as a client of one request per
    // connection makes them; the first is still listed while the second opens.
    Peer peer(Server("c.sendall(b'first')\nc.close()\nc, _ = s.accept()\nc.sendall(b'second')\nc.close()\n"
                     "time.sleep(5)\n"));
    const std::string name = "127.0.0.1:" + peer.First();
    ASSERT_TRUE(Script("on test\n  global gOut\n  put \"" + name + "\" into tName\n" + R"(
  repeat 2 times
    open socket to tName
    put the result & ":" after gOut
    read from socket tName until numToChar(4)
    put it & "|" after gOut
    close socket tName
  end repeat
end test
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gOut"), ":first|:second|");
}

TEST_F(Sockets, NamesMatchCaselessly)
{
    Peer peer(Server("c.sendall(b'hello')\nc.close()\ntime.sleep(5)\n"));
    ASSERT_TRUE(Script("on test\n  global gOut\n  put \"" + peer.First() + "\" into tPort\n" + R"(
  open socket to "LocalHost:" & tPort
  read from socket "LOCALHOST:" & tPort until numToChar(4)
  put the result & ":" & it after gOut
  close socket "localhost:" & tPort
  put ":" & the openSockets after gOut
end test
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gOut"), "eof:hello:");
}

TEST_F(Sockets, ATerminatorThatNeverComesTimesOutOnTheTestClock)
{
    Peer peer(Server("c.sendall(b'abc')\ntime.sleep(30)\n"));
    const std::string name = "127.0.0.1:" + peer.First();
    ASSERT_TRUE(Script("on test\n  global gIt, gResult\n  open socket to \"" + name + "\"\n  wait 300 milliseconds\n" +
                       "  read from socket \"" + name +
                       "\" until return\n  put it into gIt\n  put the result into gResult\nend test\n"));
    // The wait for the connection runs in real time; the read runs on the test clock.
    TestClock clock;
    double start = clock.Seconds();
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gResult"), "timeout");
    EXPECT_EQ(m_harness->Global("gIt"), "");
    // Ten seconds after the last byte moved; how long the bytes took to come on the test clock
    // depends on the machine.
    EXPECT_GE(clock.Seconds() - start, 10.0);
}

TEST_F(Sockets, AReadThatEndedUnfinishedLeavesItsBytesWholeForTheNext)
{
    // A read until a terminator that does not come ends at the time-out; the reads after it find
    // their terminators in the same bytes, the first of them at the very start.
    Peer peer(Server("c.sendall(b'X=abc;def')\ntime.sleep(30)\n"));
    const std::string name = "127.0.0.1:" + peer.First();
    ASSERT_TRUE(Script("on test\n  global gOut\n  set the socketTimeoutInterval to 300\n  open socket to \"" + name +
                       "\"\n  wait 200 milliseconds\n  read from socket \"" + name +
                       "\" until \"END\"\n  put it & \"|\" & the result & \"|\" after gOut\n  read from socket \"" + name +
                       "\" until \"X\"\n  put it & \"|\" & the result & \"|\" after gOut\n  read from socket \"" + name +
                       "\" until \";\"\n  put it & \"|\" & the result after gOut\n  close socket \"" + name +
                       "\"\nend test\n"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gOut"), "|timeout|X||=abc;|");
}

TEST_F(Sockets, AConnectionThatEndsInAnErrorIsToldOnce)
{
    // The peer's bytes wait in the engine when its connection is reset: the owner hears of the
    // error, and a read still gets the bytes, but no "socketClosed" follows the "socketError".
    Peer peer(Server("import struct\nc.sendall(b'abc')\ntime.sleep(0.3)\n"
                     "c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))\nc.close()\n"
                     "time.sleep(30)\n"));
    const std::string name = "127.0.0.1:" + peer.First();
    ASSERT_TRUE(Script("on test\n  global gOut, gDone\n  open socket to \"" + name + "\"\n" + R"(
  repeat 100 times
    wait 20 milliseconds with messages
    if gOut is not empty then exit repeat
  end repeat
  read from socket the openSockets for 3 with message "got"
  put true into gDone
  repeat 10 times
    wait 20 milliseconds with messages
  end repeat
end test
on got pName, pData
  global gOut
  put "got " & pData & "|" after gOut
end got
on socketError pName, pError
  global gOut
  put "error " & pError & "|" after gOut
end socketError
on socketClosed pName
  global gOut
  put "closed|" after gOut
end socketClosed
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gOut"), "error Error 10054 reading socket|got abc|");
}

TEST_F(Sockets, AReadWithAMessageThatCompletedDuringABlockingOneIsDelivered)
{
    // The blocking read waits behind the one with a message, which its bytes complete while no
    // message may be posted; once the blocking read gives up, the other is delivered, though no
    // more bytes come to set it off.
    Peer peer(Server("time.sleep(0.2)\nc.sendall(b'12345678')\ntime.sleep(30)\n"));
    const std::string name = "127.0.0.1:" + peer.First();
    ASSERT_TRUE(Script("on test\n  global gOut\n  put \"" + name + "\" into tName\n" + R"(
  set the socketTimeoutInterval to 600
  open socket to tName
  read from socket tName for 5 with message "got"
  read from socket tName for 3
  put it & "|" & the result & "|" after gOut
  repeat 25 times
    wait 20 milliseconds with messages
    if gOut contains "got" then exit repeat
  end repeat
  close socket tName
end test
on got pName, pData
  global gOut
  put "got " & pData after gOut
end got
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gOut"), "|timeout|got 12345");
}

TEST_F(Sockets, QueuedWritesGoOutAfterTheCloseSilently)
{
    Peer peer(Server("n = 0\nwhile True:\n  b = c.recv(65536)\n  if not b: break\n  n += len(b)\nprint(n, flush=True)\n"));
    const std::string name = "127.0.0.1:" + peer.First();
    ASSERT_TRUE(Script("on test\n  global gDone\n  open socket to \"" + name + "\" with message \"opened\"\n" +
                       "  waitForDone\n  put \"x\" into tData\n  repeat 21 times\n    put tData after tData\n" +
                       "  end repeat\n  write tData to socket \"" + name + "\" with message \"written\"\n" +
                       "  close socket \"" + name + "\"\n  put false into gDone\n  wait 1 second with messages\n" +
                       "end test\non opened\n  global gDone\n  put true into gDone\nend opened\n" +
                       "on written\n  global gMessages\n  put \"written\" after gMessages\nend written\n" +
                       "on socketClosed\n  global gMessages\n  put \"closed\" after gMessages\nend socketClosed\n" +
                       "on socketError\n  global gMessages\n  put \"error\" after gMessages\nend socketError\n"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(peer.Line(), std::to_string(1 << 21));
    // The write's own message comes; neither "socketClosed" nor "socketError" does.
    EXPECT_EQ(m_harness->Global("gMessages"), "written");
}

TEST_F(Sockets, AnAcceptedConnectionIsNamedByItsDescriptor)
{
    // The client starts once the port is known.
    std::unique_ptr<Peer> client;
    m_harness->AddCommand("startClientNow", [&](ZRExecContext&, const std::vector<std::string>& arguments) {
        client = std::make_unique<Peer>(
            "import socket, sys, time\nc = socket.create_connection(('127.0.0.1', int(sys.argv[1])))\n"
            "print(c.getsockname()[1], flush=True)\ntime.sleep(5)\n",
            arguments);
        return kZRExecStatusNormal;
    });
    ASSERT_TRUE(Script(R"(
on test
  global gDone, gPort
  accept connections on port 0 with message "gotConnection"
  put it into gPort
  startClientNow it
  waitForDone
  close socket gPort
end test
on gotConnection pName, pListener
  global gDone, gName, gListener
  put pName into gName
  put pListener into gListener
  put true into gDone
end gotConnection
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    ASSERT_NE(client, nullptr);
    std::string name = m_harness->Global("gName");
    EXPECT_EQ(m_harness->Global("gListener"), m_harness->Global("gPort"));
    ASSERT_EQ(name.rfind("127.0.0.1:", 0), 0u) << name;
    std::string number = name.substr(10);
    EXPECT_NE(number, client->First());
    ZRSocket* accepted = nullptr;
    for (ZRSocket* socket : ZRsockets)
        accepted = socket->name == name ? socket : accepted;
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(std::to_string(accepted->handle), number);
}

TEST_F(Sockets, ASecureListenersVerificationReachesItsConnections)
{
    std::unique_ptr<Peer> client;
    m_harness->AddCommand("startClientNow", [&](ZRExecContext&, const std::vector<std::string>& arguments) {
        client = std::make_unique<Peer>(
            "import socket, sys, time\nc = socket.create_connection(('127.0.0.1', int(sys.argv[1])))\n"
            "print('connected', flush=True)\ntime.sleep(5)\n",
            arguments);
        return kZRExecStatusNormal;
    });
    struct Case {
        const char* form;
        bool verify;
    };
    const Case kCases[] = {
        {"secure connections on port 0 with message \"gotConnection\" with verification", true},
        {"secure connections on port 0 with message \"gotConnection\"", false},
        {"secure connections on port 0 with message \"gotConnection\" without verification", false},
        {"connections on port 0 with message \"gotConnection\" with verification", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.form);
        ASSERT_TRUE(Script(std::string("on test\n  global gDone, gPort\n  put empty into gDone\n  accept ") + c.form +
                           "\n  put it into gPort\n  startClientNow it\n  waitForDone\nend test\n"
                           "on gotConnection pName\n  global gDone, gName\n  put pName into gName\n"
                           "  put true into gDone\nend gotConnection\n"));
        ASSERT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
        ZRSocket* listener = nullptr;
        ZRSocket* accepted = nullptr;
        for (ZRSocket* socket : ZRsockets) {
            listener = socket->name == m_harness->Global("gPort") ? socket : listener;
            accepted = socket->name == m_harness->Global("gName") ? socket : accepted;
        }
        ASSERT_NE(listener, nullptr);
        ASSERT_NE(accepted, nullptr);
        EXPECT_EQ(listener->verify, c.verify);
        EXPECT_EQ(accepted->verify, c.verify);
        ASSERT_TRUE(
            m_harness->SetScript("on test pPort, pName\n  close socket pName\n  close socket pPort\nend test\n"));
        EXPECT_EQ(m_harness->Send("test", {m_harness->Global("gPort"), m_harness->Global("gName")}),
                  kZRExecStatusNormal);
        client.reset();
    }
}

TEST_F(Sockets, AConnectionGivenADescriptorAgainIsTheOneItsNameFinds)
{
    // The first client sends a line and a half and resets the connection; the half stays unread,
    // so its entry stays listed after the system took the descriptor back. The second client,
    // started beside it but connecting only once the file "go" exists, is given the same
    // descriptor, so the same name: reads and writes by that name reach the second.
    ASSERT_TRUE(Script(R"(
on listen
  global gPort
  accept connections on port 0 with message "gotConnection"
  put it into gPort
end listen
on test
  global gDone, gPort, gNames, gLines
  waitForDone
  -- until the engine has seen the close and given the descriptor back
  wait 300 milliseconds with messages
  put false into gDone
  put "x" into url "binfile:go"
  waitForDone
  write "reply" to socket line 2 of gNames
  put the result after gLines
  close socket line 2 of gNames
  close socket gPort
end test
on gotConnection pName
  global gNames
  put pName & return after gNames
  read from socket pName until return with message "gotLine"
end gotConnection
on gotLine pName, pData
  global gDone, gLines
  put pData after gLines
  put true into gDone
end gotLine
)"));
    EXPECT_EQ(m_harness->Send("listen"), kZRExecStatusNormal);
    const std::string port = m_harness->Global("gPort");
    Peer first("import socket, struct, sys, time\nc = socket.create_connection(('127.0.0.1', int(sys.argv[1])))\n"
               "c.sendall(b'one\\ntw')\ntime.sleep(0.2)\n"
               "c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))\nc.close()\n"
               "print('sent', flush=True)\n",
               {port});
    Peer second("import os, socket, sys, time\nprint('started', flush=True)\n"
                "for _ in range(500):\n  if os.path.exists('go'): break\n  time.sleep(0.01)\n"
                "c = socket.create_connection(('127.0.0.1', int(sys.argv[1])))\nc.sendall(b'three\\n')\n"
                "c.settimeout(5)\nprint(c.recv(100).decode(), flush=True)\n",
                {port});
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    std::string names = m_harness->Global("gNames");
    size_t end = names.find('\n');
    ASSERT_NE(end, std::string::npos);
    // Only a descriptor given again makes the case.
    ASSERT_EQ(names, names.substr(0, end + 1) + names.substr(0, end + 1));
    EXPECT_EQ(m_harness->Global("gLines"), "one\nthree\n");
    EXPECT_EQ(second.Line(), "reply");
}

TEST_F(Sockets, DatagramsPostTheSenderAndTheReplyEntryAnswers)
{
    ASSERT_TRUE(Script(R"(
on test
  global gDone, gPort
  accept datagram connections on port 0 with message "gotDatagram"
  put it into gPort
end test
on gotDatagram pSender, pData, pSocket
  global gDone, gSender, gData, gSocket
  put pSender into gSender
  put pData into gData
  put pSocket into gSocket
  write "reply" to socket pSender
  put true into gDone
end gotDatagram
on waitHere
  waitForDone
end waitHere
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    std::string port = m_harness->Global("gPort");
    Peer peer("import socket, sys\nu = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\nu.bind(('127.0.0.1', 0))\n"
              "print(u.getsockname()[1], flush=True)\nu.sendto(b'hello', ('127.0.0.1', int(sys.argv[1])))\n"
              "u.settimeout(5)\nprint(u.recv(100).decode(), flush=True)\n",
              {port});
    EXPECT_EQ(m_harness->Send("waitHere"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gSender"), "127.0.0.1:" + peer.First());
    EXPECT_EQ(m_harness->Global("gData"), "hello");
    EXPECT_EQ(m_harness->Global("gSocket"), port);
    EXPECT_EQ(peer.Line(), "reply");
}

TEST_F(Sockets, AReplyEntryGoesWithItsListener)
{
    // Once the listening socket is closed its reply entry has nothing to send through, even when
    // a socket opened next is given the same descriptor.
    Peer other("import socket\nu = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\nu.bind(('127.0.0.1', 0))\n"
               "print(u.getsockname()[1], flush=True)\nu.settimeout(5)\nu.recv(100)\n");
    ASSERT_TRUE(Script("on test\n  global gOther\n  put \"" + other.First() + "\" into gOther\n" + R"(
  accept datagram connections on port 0 with message "gotDatagram"
end test
on gotDatagram pSender, pData, pSocket
  global gDone, gOther, gResult
  close socket pSocket
  open datagram socket to "127.0.0.1:" & gOther
  write "reply" to socket pSender
  put the result into gResult
  put true into gDone
end gotDatagram
on waitHere
  waitForDone
end waitHere
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    ZRSocket* listener = ZRsockets.empty() ? nullptr : ZRsockets.back();
    ASSERT_NE(listener, nullptr);
    Peer peer("import socket, sys\nu = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\nu.bind(('127.0.0.1', 0))\n"
              "print(u.getsockname()[1], flush=True)\nu.sendto(b'hello', ('127.0.0.1', int(sys.argv[1])))\n"
              "u.settimeout(1)\ntry:\n  print(u.recv(100).decode(), flush=True)\nexcept OSError:\n"
              "  print('nothing', flush=True)\n",
              {listener->name});
    EXPECT_EQ(m_harness->Send("waitHere"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gResult"), "error sending datagram");
    EXPECT_EQ(peer.Line(), "nothing");
}

TEST_F(Sockets, AClosedPortIsRefused)
{
    // A port that was just free: bound, read back and closed.
    Peer probe("import socket\ns = socket.socket()\ns.bind(('127.0.0.1', 0))\nprint(s.getsockname()[1], flush=True)\n"
               "s.close()\n");
    const std::string name = "127.0.0.1:" + probe.First();
    ASSERT_TRUE(Script("on test\n  open socket to \"" + name + "\" with message \"opened\"\n  waitForDone\nend test\n" +
                       "on socketError pName, pError\n  global gDone, gError\n  put pName & \"/\" & pError into gError\n" +
                       "  put true into gDone\nend socketError\n"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gError"), name + "/Error 10061 on socket");
}

// Names answered by the test: "peer.test" is the loopback address, everything else is unknown.
int TestResolver(const char* host, uint32_t* addresses, uint32_t capacity, uint32_t* count)
{
    *count = 0;
    if (std::string(host) != "peer.test" || capacity == 0)
        return -2;
    addresses[0] = 0x7F000001;
    *count = 1;
    return 0;
}

int TestReverseResolver(uint32_t address, char* name, size_t size)
{
    if (address != 0x7F000001 || size < 10)
        return -2;
    strcpy(name, "peer.test");
    return 0;
}

// A datagram socket opened with a message is told of no connection: a datagram written at once
// waits for the name's lookup, and goes out, or fails with the lookup's error.
TEST_F(Sockets, ADatagramWrittenAtOnceWaitsForTheLookup)
{
    ZRHostLookupSetResolvers(TestResolver, TestReverseResolver);
    ASSERT_TRUE(Script(R"(
on test
  global gOut
  accept datagram connections on port 0 with message "gotDatagram"
  put it into tPort
  put "peer.test:" & tPort into tName
  open datagram socket to tName with message "gotReply"
  write "ping" to socket tName
  put "[" & the result & "]" after gOut
  open datagram socket to "nowhere.test:1" with message "gotReply"
  write "lost" to socket "nowhere.test:1"
  put "[" & the result & "]" after gOut
  waitForDone
  close socket tName
  close socket tPort
end test
on gotDatagram pSender, pData
  global gDone, gOut
  put pData after gOut
  put gOut contains "hostname" into gDone
end gotDatagram
on socketError pName, pError
  global gDone, gOut
  put pName & ":" & pError after gOut
  put gOut contains "ping" into gDone
end socketError
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    ZRHostLookupSetResolvers(nullptr, nullptr);
    const std::string out = m_harness->Global("gOut");
    EXPECT_EQ(out.rfind("[][error sending datagram]", 0), 0u) << out;
    EXPECT_NE(out.find("ping"), std::string::npos) << out;
    EXPECT_NE(out.find("nowhere.test:1:can't resolve hostname"), std::string::npos) << out;
}

TEST_F(Sockets, NamesResolveInTheBackground)
{
    ZRHostLookupSetResolvers(TestResolver, TestReverseResolver);
    Peer peer(Server("c.sendall(b'via the name')\nc.close()\ntime.sleep(5)\n"));
    const std::string name = "peer.test:" + peer.First();
    ASSERT_TRUE(Script("on test\n  global gOut\n  open socket to \"" + name + "\" with message \"opened\"\n" +
                       "  open socket to \"nowhere.test:1\" with message \"opened\"\n  waitForDone\n" +
                       "  put hostAddressToName(\"127.0.0.1\") & \"|\" after gOut\n" +
                       "  put hostAddressToName(\"10.9.8.7\") & \"|\" & the result after gOut\nend test\n" +
                       "on opened pName\n  read from socket pName until numToChar(4) with message \"got\"\nend opened\n" +
                       "on got pName, pData\n  global gDone, gError, gOut\n  put pData & \"|\" after gOut\n" +
                       "  put gError is not empty into gDone\nend got\n" +
                       // The unknown name's error comes from the resolver's thread, which a loaded
                       // machine may run after the peer's bytes have come: both are waited for.
                       "on socketError pName, pError\n  global gDone, gError, gOut\n" +
                       "  put pName & \":\" & pError into gError\n  put gOut is not empty into gDone\n" +
                       "end socketError\n"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    ZRHostLookupSetResolvers(nullptr, nullptr);
    EXPECT_EQ(m_harness->Global("gOut"), "via the name|peer.test||invalid host address");
    EXPECT_EQ(m_harness->Global("gError"), "nowhere.test:1:can't resolve hostname");
}

TEST_F(Sockets, HostNameToAddressAnswersNowOrThroughTheMessage)
{
    ZRHostLookupSetResolvers(TestResolver, TestReverseResolver);
    ASSERT_TRUE(Script(R"(
on test
  global gOut
  put hostNameToAddress("peer.test") & "|" & the result & "|" after gOut
  put hostNameToAddress("peer.test:8080|tag") & "|" after gOut
  put hostNameToAddress("nowhere.test") & "|" & the result & "|" after gOut
  put hostNameToAddress("peer.test", "answered") & "|" & the result & "|" after gOut
  waitForDone
end test
on answered pName, pAddresses
  global gDone, gOut
  put pName & "=" & pAddresses after gOut
  put true into gDone
end answered
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    ZRHostLookupSetResolvers(nullptr, nullptr);
    EXPECT_EQ(m_harness->Global("gOut"), "127.0.0.1||127.0.0.1||invalid host address|||peer.test=127.0.0.1");
}

int SlowTestResolver(const char* host, uint32_t* addresses, uint32_t capacity, uint32_t* count)
{
    usleep(50000);
    return TestResolver(host, addresses, capacity, count);
}

int SlowTestReverseResolver(uint32_t address, char* name, size_t size)
{
    usleep(50000);
    return TestReverseResolver(address, name, size);
}

// The time-out interval is how long a socket may go without its bytes moving; a lookup that
// takes longer than a short interval still answers.
TEST_F(Sockets, ALookupOutlastsAShortTimeOutInterval)
{
    ZRHostLookupSetResolvers(SlowTestResolver, SlowTestReverseResolver);
    Peer peer(Server("c.sendall(b'hello')\nc.close()\ntime.sleep(5)\n"));
    ASSERT_TRUE(Script(R"(
on test pName
  global gOut
  set the socketTimeoutInterval to 1
  put hostNameToAddress("peer.test") & "|" & the result & "|" after gOut
  put hostAddressToName("127.0.0.1") & "|" & the result & "|" after gOut
  open socket to pName
  put the result & "|" after gOut
  set the socketTimeoutInterval to 10000
  read from socket pName until numToChar(4)
  put it after gOut
  close socket pName
end test
)"));
    EXPECT_EQ(m_harness->Send("test", {"peer.test:" + peer.First()}), kZRExecStatusNormal);
    ZRHostLookupSetResolvers(nullptr, nullptr);
    EXPECT_EQ(m_harness->Global("gOut"), "127.0.0.1||peer.test|||hello");
}

TEST_F(Sockets, ANameWithAZeroByteIsNoName)
{
    // The system's resolver takes a name up to its first zero byte: what follows must not be
    // dropped so that the name asked about becomes another one that does resolve.
    ZRHostLookupSetResolvers(TestResolver, TestReverseResolver);
    ASSERT_TRUE(Script(R"(
on test
  global gOut
  put "peer.test" & numToChar(0) & ".elsewhere" into tName
  put hostNameToAddress(tName) & "|" & the result & "|" after gOut
  put hostAddressToName(tName) & "|" & the result & "|" after gOut
  open socket to tName & ":80"
  put the result & "|" after gOut
  put hostNameToAddress(tName, "answered") & "|" & the result & "|" after gOut
  waitForDone
end test
on answered pName, pAddresses
  global gDone, gOut
  put "[" & pAddresses & "]" after gOut
  put true into gDone
end answered
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    ZRHostLookupSetResolvers(nullptr, nullptr);
    EXPECT_EQ(m_harness->Global("gOut"),
              "|invalid host address||invalid host address|can't resolve hostname|||[]");
}

int s_lookups = 0;

int CountingResolver(const char* host, uint32_t* addresses, uint32_t capacity, uint32_t* count)
{
    s_lookups++;
    return TestResolver(host, addresses, capacity, count);
}

int CountingReverseResolver(uint32_t address, char* name, size_t size)
{
    s_lookups++;
    return TestReverseResolver(address, name, size);
}

TEST_F(Sockets, WithoutNetworkPermissionNoNameIsLookedUp)
{
    // A lookup is a query that leaves the machine (the name itself can carry data out), so a
    // script without network permission makes none, whatever it would do with the answer.
    ZRHostLookupSetResolvers(CountingResolver, CountingReverseResolver);
    s_lookups = 0;
    ASSERT_TRUE(Script(R"(
on test pFunction, pArgument
  global gOut
  put empty into gOut
  try
    if pFunction is "name" then
      put hostAddressToName(pArgument) into tAnswer
    else
      put hostNameToAddress(pArgument) into tAnswer
    end if
    put "answered:" & tAnswer after gOut
  catch tError
    put "refused" after gOut
  end try
end test
)"));
    ZRsecuremode = 1u << kZRSecurityCategoryNetwork;
    struct Case {
        const char* function;
        const char* argument;
    };
    const Case cases[] = {
        {"name", "peer.test"}, {"name", "nowhere.test"}, {"name", "127.0.0.1"}, {"address", "peer.test"},
    };
    m_harness->CaptureErrorOutput();
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.function) + " " + test.argument);
        m_harness->Send("test", {test.function, test.argument});
        EXPECT_EQ(m_harness->Global("gOut"), "refused");
    }
    m_harness->TakeErrorOutput();
    ZRsecuremode = 0;
    ZRHostLookupSetResolvers(nullptr, nullptr);
    EXPECT_EQ(s_lookups, 0);
}

// An object of no particular kind, to own sockets and be deleted.
class PlainObject : public ZRObject {
public:
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
};

TEST_F(Sockets, ADeletedObjectTakesItsSocketsWithIt)
{
    ZRObject* doomed = new PlainObject;
    ZRSocket* listener = ZRSocketAccept(0, doomed, nullptr, false, false, false);
    ZRSocket* datagrams = ZRSocketAccept(0, doomed, nullptr, true, false, false);
    ZRSocket* kept = ZRSocketAccept(0, m_harness->Button(), nullptr, false, false, false);
    ASSERT_NE(listener, nullptr);
    ASSERT_NE(datagrams, nullptr);
    ASSERT_NE(kept, nullptr);
    delete doomed;
    for (ZRSocket* socket : {listener, datagrams}) {
        SCOPED_TRACE(socket->name);
        EXPECT_TRUE(socket->closing);
        EXPECT_LT(socket->handle, 0);
    }
    EXPECT_FALSE(kept->closing);
    EXPECT_GE(kept->handle, 0);
    EXPECT_EQ(ZRSocketsListOpen(), kept->name);
    kept->Close();
}

TEST_F(Sockets, NamesThatAreNotOpenSocketsAreReported)
{
    ASSERT_TRUE(Script(R"(
on test
  global gResults
  write "x" to socket "nowhere:1"
  put the result & "|" after gResults
  close socket "nowhere:1"
  put the result & "|" after gResults
  read from socket "nowhere:1" for 1
  put the result & "|" after gResults
  secure socket "nowhere:1"
  put the result & "|" after gResults
  put hostAddress("nowhere:1") & "|" & peerAddress("nowhere:1") & "|" & the openSockets after gResults
end test
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gResults"),
              "socket is not open|socket is not open|socket is not open|socket is not open|not an open socket|not an "
              "open socket|");
}

TEST_F(Sockets, OnlyConnectionsCanBeSecured)
{
    // A datagram socket or a listener cannot carry SSL: securing one is refused, not taken for
    // done while the bytes go on in plain text.
    ASSERT_TRUE(Script(R"(
on test
  global gResults
  accept datagram connections on port 0 with message "gotDatagram"
  put it into tDatagramPort
  accept connections on port 0 with message "gotConnection"
  put it into tPort
  open datagram socket to "127.0.0.1:" & tDatagramPort
  secure socket "127.0.0.1:" & tDatagramPort with verification
  put the result & "|" after gResults
  secure socket tDatagramPort
  put the result & "|" after gResults
  secure socket tPort without verification
  put the result & "|" after gResults
  open socket to "127.0.0.1:" & tPort
  secure socket "127.0.0.1:" & tPort
  put the result & "|" after gResults
  close socket "127.0.0.1:" & tPort
  close socket "127.0.0.1:" & tDatagramPort
  close socket tPort
  close socket tDatagramPort
end test
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gResults"),
              "can't secure this socket|can't secure this socket|can't secure this socket||");
}

TEST_F(Sockets, HostAndPortSplitsAndChecksThePort)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;  // -1: none given
    };
    const Case cases[] = {
        {"example.com", true, "example.com", -1}, {"h:http", true, "h", 80},  {"h:https", true, "h", 443},
        {"h:8080", true, "h", 8080},              {":21", true, "", 21},      {"h:0", true, "h", 0},
        {"h:65535", true, "h", 65535},            {"h:foo", false, "", 0},    {"h:70000", false, "", 0},
        {"h:-1", false, "", 0},                   {"h:8.5", false, "", 0},    {"h:HTTP", false, "", 0},
        {"h:", false, "", 0},                     {"h:80 ", true, "h", 80},   {"h: 443", true, "h", 443},
        {"h:0x1p3", false, "", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        ZRExecContextClearResult(nullptr);
        std::string host;
        bool hasPort = false;
        uint16_t port = 0;
        ASSERT_EQ(ZRSplitHostAndPort(test.text, &host, &hasPort, &port), test.ok);
        if (!test.ok) {
            EXPECT_EQ(m_harness->Result(), "not a valid port");
            continue;
        }
        EXPECT_EQ(host, test.host);
        EXPECT_EQ(hasPort, test.port >= 0);
        if (test.port >= 0) {
            EXPECT_EQ(port, test.port);
        }
    }
    std::string host;
    uint16_t port = 0;
    ASSERT_TRUE(ZRSocketSplitName("peer.test|tag", &host, &port));
    EXPECT_EQ(host, "peer.test");
    EXPECT_EQ(port, 80);
}

TEST(ServiceNames, TheFirstRowOfANameWins)
{
    int echo = -1;
    for (const ZRServiceName& row : ZRServiceNames) {
        if (std::string(row.name) == "echo" && echo < 0)
            echo = row.port;
    }
    EXPECT_EQ(echo, 7);
    EXPECT_EQ(std::string(ZRServiceNames[203].name), "swat");
}

TEST_F(Sockets, NetworkGlobalProperties)
{
    ASSERT_TRUE(Script(R"(
on test
  global gResults
  set the socketTimeoutInterval to 0.5
  put the socketTimeoutInterval & "|" after gResults
  set the socketTimeoutInterval to 2500
  put the socketTimeoutInterval & "|" after gResults
  set the defaultNetworkInterface to "127.0.0.1"
  put the defaultNetworkInterface & "|" after gResults
  set the defaultNetworkInterface to empty
  put the defaultNetworkInterface & "|" after gResults
  set the allowDatagramBroadcasts to true
  put the allowDatagramBroadcasts after gResults
  set the allowDatagramBroadcasts to false
  set the socketTimeoutInterval to 10000
end test
on bad
  set the defaultNetworkInterface to "x 10.0.0.1"
end bad
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gResults"), "1|2500|127.0.0.1||true");
    m_harness->CaptureErrorOutput();
    EXPECT_EQ(m_harness->Send("bad"), kZRExecStatusError);
    m_harness->TakeErrorOutput();
    std::vector<int> codes = m_harness->ExecErrorCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 742), codes.end());
}

}  // namespace
