// The system board as the display's CLIPBOARD and the selection board as PRIMARY, seen from
// another program (xclip): what scripts copy reaches it in the forms it asks for, large data in
// pieces; what it copies reaches scripts; ownership and foreign data move as programs take the
// clipboard from each other; an owner that never answers costs one time-out, not a hang, and one
// that feeds tiny pieces slowly costs the whole transfer's time-out.
// Skipped when Xvfb or xclip is missing.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "images/image_bitmap.h"
#include "images/image_compressed.h"
#include "platform/raw_clipboard.h"
#include "platform/x11_display.h"
#include "runtime/clipboard.h"
#include "support/script_harness.h"
#include "support/x_selection_owner.h"
#include "support/xvfb_server.h"

extern char** environ;

namespace {

class X11Clipboard : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        m_name = XvfbDisplay(&why);
        if (m_name.empty())
            XVFB_SKIP_OR_FAIL(why);
        if (std::system("command -v xclip >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xclip is not installed";
        m_harness = std::make_unique<ScriptHarness>();
        ASSERT_TRUE(ZRHostDisplayOpen(m_name.c_str(), &m_display));
        ZRClipboardsSetPeers(ZRHostDisplayGetSelectionPeer(m_display, ZRHostSelection::kClipboard),
                             ZRHostDisplayGetSelectionPeer(m_display, ZRHostSelection::kPrimary), nullptr);
        char folder[] = "/tmp/wexmoral-clipboard-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }

    void TearDown() override
    {
        if (m_display == nullptr)
            return;
        // Taking both selections back ends the xclip processes that held them.
        ZRClipboard::System().Clear();
        ZRClipboard::Selection().Clear();
        ZRClipboardsSetPeers(nullptr, nullptr, nullptr);
        ZRHostDisplayClose(m_display);
        m_harness.reset();
        std::system(("rm -rf " + m_folder).c_str());
    }

    // Answers what other programs ask of the engine's selections, as the run loop does.
    void Pump()
    {
        ZRHostMessage message;
        while (ZRHostDisplayNextMessage(m_display, &message)) {
        }
    }

    // Runs xclip with the arguments and the input, answering the display while it runs; its
    // output. An xclip that owns a selection ("-i") goes on in the background, and this returns
    // once it has taken the selection.
    std::string Xclip(const std::string& arguments, const std::string& input = "")
    {
        const bool owning = arguments.find("-i") != std::string::npos;
        const char* selection = arguments.find("primary") != std::string::npos ? "PRIMARY" : "CLIPBOARD";
        const unsigned long before = owning ? XSelectionOwnerOf(m_name, selection) : 0;
        const std::string in = m_folder + "/in", out = m_folder + "/out";
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = "xclip " + arguments + " <" + in + " >" + out + " 2>/dev/null";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            return "(no xclip)";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            Pump();
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return "(xclip hung)";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        while (owning && XSelectionOwnerOf(m_name, selection) == before) {
            Pump();
            if (std::chrono::steady_clock::now() > deadline)
                return "(xclip took nothing)";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::ostringstream read;
        read << std::ifstream(out, std::ios::binary).rdbuf();
        return read.str();
    }

    // Runs the lines as the body of a handler; gives what they put into gOut.
    std::string Run(const std::string& lines)
    {
        EXPECT_TRUE(m_harness->SetScript("on test\nglobal gOut\nput empty into gOut\n" + lines + "\nend test"));
        m_harness->Send("test");
        EXPECT_EQ(m_harness->ExecErrors().size(), 0u);
        m_harness->ClearErrors();
        return m_harness->Global("gOut");
    }

    // A script copies the lines 100000 to 199999, about 700 KB: large enough to go in pieces. The
    // text it copied.
    std::string CopyNumberedLines()
    {
        std::string big;
        for (int line = 0; line < 100000; ++line)
            big += std::to_string(100000 + line) + "\n";
        big.pop_back();
        Run("repeat with i = 100000 to 199999\nput i & return after tText\nend repeat\ndelete char -1 of tText\n"
            "set the clipboardData[\"text\"] to tText");
        return big;
    }

    static bool IsSelectionNotify(const XEvent& event) { return event.type == SelectionNotify; }

    // The next event of the reader's that matches, with the engine's events handled meanwhile;
    // false after ten seconds without one.
    template <typename Matches>
    bool NextEvent(Display* reader, Matches matches, XEvent* event)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Pump();
            while (XPending(reader) > 0) {
                XNextEvent(reader, event);
                if (matches(*event))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Takes the property's value away, which asks the owner for the next piece; 32-bit items
    // come as longs, as Xlib gives them.
    static std::string TakeProperty(Display* reader, Window window, Atom property, Atom* type)
    {
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string bytes;
        if (XGetWindowProperty(reader, window, property, 0, 1 << 24, True, AnyPropertyType, type, &format, &items,
                               &after, &data) == Success &&
            data != nullptr) {
            bytes.assign(reinterpret_cast<char*>(data), items * (format == 32 ? sizeof(long) : format / 8));
            XFree(data);
        }
        XFlush(reader);
        return bytes;
    }

    // Reads the clipboard's UTF8_STRING as another program would, on a connection of its own, in
    // pieces when it comes in pieces; after pieces pieces it quits without reading the rest (a
    // negative count reads it all). What it read.
    std::string ReadAsAnotherProgram(int pieces)
    {
        Display* reader = XOpenDisplay(m_name.c_str());
        if (reader == nullptr)
            return "(no connection)";
        const Window window = XCreateSimpleWindow(reader, DefaultRootWindow(reader), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(reader, window, PropertyChangeMask);
        const Atom property = XInternAtom(reader, "WEXMORAL_TEST_OUT", False);
        const Atom incr = XInternAtom(reader, "INCR", False);
        XConvertSelection(reader, XInternAtom(reader, "CLIPBOARD", False), XInternAtom(reader, "UTF8_STRING", False),
                          property, window, CurrentTime);
        XFlush(reader);
        std::string read;
        XEvent event;
        Atom type = None;
        auto newValue = [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
        };
        if (NextEvent(reader, IsSelectionNotify, &event) && event.xselection.property != None) {
            read = TakeProperty(reader, window, property, &type);
            if (type == incr) {
                read.clear();
                for (int piece = 0; piece != pieces && NextEvent(reader, newValue, &event);) {
                    const std::string bytes = TakeProperty(reader, window, property, &type);
                    if (bytes.empty())
                        break;
                    read += bytes;
                    ++piece;
                }
            }
        }
        XCloseDisplay(reader);
        return read;
    }

    // Asks for the clipboard's UTF8_STRING under count properties at once (MULTIPLE), as another
    // program on a connection of its own; how many pairs were granted, and the text read in
    // pieces from the first of them.
    std::string ReadManyAsAnotherProgram(int count, int* granted)
    {
        *granted = -1;
        Display* reader = XOpenDisplay(m_name.c_str());
        if (reader == nullptr)
            return "(no connection)";
        const Window window = XCreateSimpleWindow(reader, DefaultRootWindow(reader), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(reader, window, PropertyChangeMask);
        const Atom utf8 = XInternAtom(reader, "UTF8_STRING", False);
        const Atom incr = XInternAtom(reader, "INCR", False);
        const Atom pairsProperty = XInternAtom(reader, "WEXMORAL_TEST_PAIRS", False);
        std::vector<long> pairs;
        for (int index = 0; index < count; ++index) {
            pairs.push_back(long(utf8));
            pairs.push_back(long(XInternAtom(reader, ("WEXMORAL_TEST_OUT_" + std::to_string(index)).c_str(), False)));
        }
        XChangeProperty(reader, window, pairsProperty, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(pairs.data()), int(pairs.size()));
        XConvertSelection(reader, XInternAtom(reader, "CLIPBOARD", False), XInternAtom(reader, "MULTIPLE", False),
                          pairsProperty, window, CurrentTime);
        XFlush(reader);
        std::string read;
        XEvent event;
        if (NextEvent(reader, IsSelectionNotify, &event) && event.xselection.property != None) {
            Atom type = None;
            const std::string answer = TakeProperty(reader, window, pairsProperty, &type);
            std::vector<long> answered(answer.size() / sizeof(long));
            std::memcpy(answered.data(), answer.data(), answered.size() * sizeof(long));
            *granted = 0;
            Atom first = None;
            for (size_t index = 0; index + 1 < answered.size(); index += 2)
                if (Atom(answered[index]) == utf8) {
                    ++*granted;
                    if (first == None)
                        first = Atom(answered[index + 1]);
                }
            if (first != None && TakeProperty(reader, window, first, &type).size() == sizeof(long) && type == incr) {
                auto piece = [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.atom == first &&
                           e.xproperty.state == PropertyNewValue;
                };
                while (NextEvent(reader, piece, &event)) {
                    const std::string bytes = TakeProperty(reader, window, first, &type);
                    if (bytes.empty())
                        break;
                    read += bytes;
                }
            }
        }
        XCloseDisplay(reader);
        return read;
    }

    std::string m_name;
    std::string m_folder;
    std::unique_ptr<ScriptHarness> m_harness;
    ZRHostDisplay* m_display = nullptr;
};

TEST_F(X11Clipboard, WhatAScriptCopiesReachesAnotherProgramInTheFormsItAsks)
{
    Run("set the clipboardData[\"text\"] to \"caf\" & numToCodepoint(233) & return & \"line\"");
    EXPECT_TRUE(ZRClipboard::System().IsOwned());
    const std::string targets = Xclip("-selection clipboard -o -t TARGETS");
    for (const char* target : {"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "STRING", "TEXT", "text/plain"})
        EXPECT_NE(targets.find(std::string(target) + "\n"), std::string::npos) << target << " in " << targets;
    struct {
        const char* target;
        std::string text;
    } const forms[] = {{"UTF8_STRING", "caf\xC3\xA9\nline"},
                       {"text/plain;charset=utf-8", "caf\xC3\xA9\nline"},
                       {"STRING", "caf\xE9\nline"}};
    for (const auto& form : forms)
        EXPECT_EQ(Xclip(std::string("-selection clipboard -o -t '") + form.target + "'"), form.text) << form.target;

    // Styled text brings HTML and RTF beside the text; HTML goes out as the document alone.
    Run("set the clipboardData[\"htmltext\"] to \"<p><b>bold</b> words</p>\"");
    EXPECT_EQ(Xclip("-selection clipboard -o -t UTF8_STRING"), "bold words");
    const std::string html = Xclip("-selection clipboard -o -t text/html");
    EXPECT_EQ(html.rfind("<html>", 0), 0u) << html;
    EXPECT_NE(html.find("bold"), std::string::npos) << html;
    EXPECT_EQ(Xclip("-selection clipboard -o -t text/rtf").rfind("{\\rtf1", 0), 0u);
}

TEST_F(X11Clipboard, APictureIsOfferedAsABitmapToo)
{
    // A 2 x 2 picture: a top row of red and half-transparent green, a bottom row of blue and white.
    ZRImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(ZRImageBitmapCreate(2, 2, &bitmap));
    const uint32_t pixels[] = {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0xFFFFFFFF};
    std::copy(std::begin(pixels), std::end(pixels), bitmap->pixels);
    ZRImageBitmapCheckTransparency(bitmap);
    ZRAutoRef<ZRDataRef> png;
    ASSERT_TRUE(ZRImageBitmapEncodePNG(bitmap, png.Out()));
    ZRImageBitmapFree(bitmap);
    ASSERT_TRUE(ZRClipboard::System().AddImage(png.Get()));

    const std::string targets = Xclip("-selection clipboard -o -t TARGETS");
    for (const char* target : {"image/png", "image/bmp"})
        EXPECT_NE(targets.find(std::string(target) + "\n"), std::string::npos) << target << " in " << targets;
    const std::string bmp = Xclip("-selection clipboard -o -t image/bmp");
    ASSERT_EQ(bmp.size(), 14u + 124u + 16u);
    auto word = [&bmp](size_t at) {
        return uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint32_t(uint8_t(bmp[at + 2])) << 16 |
               uint32_t(uint8_t(bmp[at + 3])) << 24;
    };
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(word(2), bmp.size());
    EXPECT_EQ(word(10), 138u);  // the pixels follow the version-5 header
    EXPECT_EQ(word(14), 124u);
    EXPECT_EQ(word(18), 2u);
    EXPECT_EQ(word(22), 2u);
    // Bottom-up rows of straight 0xAARRGGBB words.
    EXPECT_EQ(word(138), 0xFF0000FFu);
    EXPECT_EQ(word(142), 0xFFFFFFFFu);
    EXPECT_EQ(word(146), 0xFFFF0000u);
    EXPECT_EQ(word(150), 0x8000FF00u);
    EXPECT_EQ(Xclip("-selection clipboard -o -t image/png"),
              std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(png.Get())), ZRDataGetLength(png.Get())));
}

TEST_F(X11Clipboard, LargeDataGoesInPiecesBothWays)
{
    std::string big(700000, 'x');
    big[0] = 'a';
    big.back() = 'z';
    Run("repeat 70000 times\nput \"xxxxxxxxxx\" after tText\nend repeat\n"
        "put \"a\" into char 1 of tText\nput \"z\" into char -1 of tText\n"
        "set the clipboardData[\"text\"] to tText");
    const std::string read = Xclip("-selection clipboard -o -t UTF8_STRING");
    EXPECT_TRUE(read == big) << read.size() << " bytes: " << read.substr(0, 40);

    big[1] = 'b';
    Xclip("-selection clipboard -i -t UTF8_STRING", big);
    const std::string taken = Run("put the clipboardData[\"text\"] into gOut");
    EXPECT_TRUE(taken == big) << taken.size() << " bytes: " << taken.substr(0, 40);
    EXPECT_FALSE(ZRClipboard::System().IsOwned());
}

// A reader that quits while the pieces come leaves nothing behind: the program after it, which the
// server gives the same window, reads the whole text and nothing else.
TEST_F(X11Clipboard, AReaderThatQuitsMidwayLeavesNothingForTheNext)
{
    const std::string big = CopyNumberedLines();
    EXPECT_EQ(ReadAsAnotherProgram(1).size(), 256u * 1024);
    const std::string whole = ReadAsAnotherProgram(-1);
    EXPECT_TRUE(whole == big) << whole.size() << " bytes of " << big.size();
}

// Large data goes in pieces to a bounded number of readers at once. A program that asks for it
// under a thousand properties in one request, or in a thousand requests, made the engine copy the
// data once for each, until memory ran out; past the bound a request is refused until a reader is
// done, and the readers it serves read the whole text.
TEST_F(X11Clipboard, LargeDataGoesInPiecesToABoundedNumberOfReadersAtOnce)
{
    const std::string big = CopyNumberedLines();
    int granted = 0;
    const std::string first = ReadManyAsAnotherProgram(int(kZRClipboardMaxConcurrentTransfers) + 8, &granted);
    EXPECT_EQ(granted, int(kZRClipboardMaxConcurrentTransfers));
    EXPECT_TRUE(first == big) << first.size() << " bytes of " << big.size();
    // The reader that asked so much is gone, and its transfers with it.
    const std::string whole = ReadAsAnotherProgram(-1);
    EXPECT_TRUE(whole == big) << whole.size() << " bytes of " << big.size();
}

// Forms a script names are offered to other programs under their names, but for a name longer
// than any program gives its forms: as an atom it would have broken the connection to the display
// (an atom's name has at most 65535 bytes), and the engine with it, once a program asked what the
// clipboard holds.
TEST_F(X11Clipboard, AFormWithANameTooLongForTheDisplayIsNotOffered)
{
    Run("put \"x\" into tName\nrepeat 19 times\nput tName after tName\nend repeat\n"
        "lock clipboard\nset the rawClipboardData[\"application/x-wexmoral-short\"] to \"short\"\n"
        "set the rawClipboardData[tName] to \"long\"\nunlock clipboard");
    const std::string targets = Xclip("-selection clipboard -o -t TARGETS");
    EXPECT_NE(targets.find("application/x-wexmoral-short\n"), std::string::npos) << targets;
    EXPECT_EQ(targets.find("xxxx"), std::string::npos);
    EXPECT_EQ(Xclip("-selection clipboard -o -t application/x-wexmoral-short"), "short");
}

TEST_F(X11Clipboard, AnotherProgramsCopyReachesScriptsAndIsReplacedWholeByTheEngines)
{
    Run("set the fullClipboardData[\"private\"] to \"mine\"");
    EXPECT_TRUE(ZRClipboard::System().HasPrivateData());
    Xclip("-selection clipboard -i", "from outside\n\xE2\x82\xAC");
    // The harness reads text in the native character set, where the euro sign is 0x80.
    EXPECT_EQ(Run("put the clipboardData[\"text\"] into gOut"), "from outside\n\x80");
    EXPECT_FALSE(ZRClipboard::System().HasPrivateData());
    ZRClipboard& board = ZRClipboard::System();
    board.Lock();
    EXPECT_TRUE(board.GetRawClipboard()->IsExternalData());
    EXPECT_FALSE(board.IsOwned());
    board.Unlock();
    EXPECT_EQ(Run("lock clipboard\nput the keys of the rawClipboardData into gOut\nunlock clipboard"),
              "CF_UNICODETEXT");

    // Writing starts afresh: nothing of the other program's stays beside the engine's data, and
    // the other program then reads the engine's.
    Run("set the fullClipboardData[\"html\"] to \"<i>x</i>\"");
    EXPECT_TRUE(board.IsOwned());
    EXPECT_EQ(Run("lock clipboard\nput the keys of the rawClipboardData into gOut\nunlock clipboard"), "HTML Format");
    EXPECT_EQ(Xclip("-selection clipboard -o -t TARGETS").find("UTF8_STRING"), std::string::npos);
    EXPECT_NE(Xclip("-selection clipboard -o -t text/html").find("<i>x</i>"), std::string::npos);

    // Forms xclip names in X's terms read as the board's.
    Xclip("-selection clipboard -i -t text/html", "<b>outside</b>");
    EXPECT_NE(Run("put the fullClipboardData[\"html\"] into gOut").find("<b>outside</b>"), std::string::npos);
    Xclip("-selection clipboard -i -t text/uri-list", "# a comment\r\nfile:///tmp/a%20b.txt\r\nhttp://x/\r\n");
    EXPECT_EQ(Run("put the fullClipboardData[\"files\"] into gOut"), "/tmp/a b.txt");
    // A BMP file cut short within its header is no picture.
    Xclip("-selection clipboard -i -t image/bmp", std::string("BM\0", 3));
    EXPECT_EQ(Run("put the number of bytes of the clipboardData[\"image\"] && the result into gOut"),
              "0 format not available");
    Xclip("-selection clipboard -i -t application/x-wexmoral-test", "raw");
    EXPECT_EQ(Run("lock clipboard\nput the rawClipboardData[\"application/x-wexmoral-test\"] into gOut\n"
                  "unlock clipboard"),
              "raw");
}

TEST_F(X11Clipboard, AnOwnerThatNeverAnswersCostsOneTimeOut)
{
    XSilentOwner owner(m_name, "CLIPBOARD");
    ASSERT_TRUE(owner.Owns());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run("put the clipboardData[\"text\"] into gOut"), "");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, kZRClipboardReplyTimeout * 0.9);
    EXPECT_LT(waited, kZRClipboardReplyTimeout * 2.5);
    // The engine's own copy takes the clipboard back at once.
    Run("set the clipboardData[\"text\"] to \"back\"");
    EXPECT_EQ(Xclip("-selection clipboard -o"), "back");
}

TEST_F(X11Clipboard, AnOwnerFeedingTinyPiecesSlowlyIsGivenUpAfterTheTransfersTime)
{
    // A piece well within each wait's time-out, the transfer ended only long after the whole
    // transfer's time: a reader without that bound would take it all.
    XTricklingOwner owner(m_name, "CLIPBOARD", kZRClipboardReplyTimeout / 8, kZRClipboardTransferTimeout * 3);
    ASSERT_TRUE(owner.Owns());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run("put the clipboardData[\"text\"] into gOut"), "");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(owner.Pieces(), 2);
    EXPECT_GE(waited, kZRClipboardTransferTimeout * 0.9);
    EXPECT_LT(waited, kZRClipboardTransferTimeout + 2 * kZRClipboardReplyTimeout);
    Run("set the clipboardData[\"text\"] to \"back\"");
    EXPECT_EQ(Xclip("-selection clipboard -o"), "back");
}

TEST_F(X11Clipboard, TheSelectionBoardIsThePrimarySelection)
{
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRStringCreateWithCString("picked", text.Out()));
    ASSERT_TRUE(ZRClipboard::Selection().AddText(text.Get()));
    EXPECT_EQ(Xclip("-selection primary -o"), "picked");
    EXPECT_EQ(Xclip("-selection clipboard -o"), "");
    Xclip("-selection primary -i", "chosen elsewhere");
    ZRAutoRef<ZRStringRef> read;
    ASSERT_TRUE(ZRClipboard::Selection().CopyAsText(read.Out()));
    EXPECT_EQ(ScriptHarness::Text(read.Get()), "chosen elsewhere");
}

// File URIs name files by their bytes. Bytes that are not UTF-8 read as file names do, both ways,
// so the path names the file the other program meant; a path whose escapes hold a line end or a
// zero is left out rather than read as two paths or a shorter one.
TEST_F(X11Clipboard, FileURIsNameTheSameFilesBothWays)
{
    Xclip("-selection clipboard -i -t text/uri-list",
          "file:///tmp/caf%E9.txt\r\nfile:///tmp/a%0A/etc/passwd\r\nfile://host/tmp/b%00c\r\nfile:///tmp/d%0De\r\n"
          "file:///tmp/f%20g\r\n");
    ZRClipboard& board = ZRClipboard::System();
    board.Lock();
    ZRAutoRef<ZRStringRef> paths;
    ASSERT_TRUE(board.CopyAsFileList(paths.Out()));
    board.Unlock();
    char* bytes = nullptr;
    ASSERT_TRUE(ZRSFilePathCopyNativeBytes(paths.Get(), &bytes));
    EXPECT_EQ(std::string(bytes), "/tmp/caf\xE9.txt\n/tmp/f g");
    ZRMemoryDeallocate(bytes);

    ASSERT_TRUE(board.AddFileList(paths.Get()));
    EXPECT_EQ(Xclip("-selection clipboard -o -t text/uri-list"), "file:///tmp/caf%E9.txt\r\nfile:///tmp/f%20g\r\n");
}

}  // namespace
