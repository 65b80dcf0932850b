// The digests against the standards' vectors, against the system's own digest programs on random
// and boundary-length inputs, and against themselves fed in pieces.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/system/system_test_support.h"
#include "storage/digest.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Pieces = std::vector<std::pair<const uint8_t*, size_t>>;

// Lower-case digits, two to a byte, as the digest programs print them; the buffer's third place is
// for the closing zero.
std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// One algorithm behind a uniform face: digest the pieces in order.
struct Algorithm {
    // StandardVectors picks an algorithm's cases by this name, so the spelling must be the same in
    // both tables.
    const char* name;
    // File paths are appended to this text, and the output line must begin with the digest and a
    // space.
    const char* command;  // the system program that computes the same digest
    std::function<std::string(const Pieces&)> run;
};

// Only the state type is named by the caller; the functions are deduced. The length says how many
// bytes of the output are the digest, because one Final can serve several sizes: SHA-224 and
// SHA-256 share theirs and differ in Init and in length, 28 against 32.
template <typename State, typename Init, typename Update, typename Final>
std::function<std::string(const Pieces&)> Runner(size_t length, Init init, Update update, Final final)
{
    // The captures are copies because the returned function outlives the call. A new state is set
    // up on every run, so one run cannot affect the next.
    return [=](const Pieces& pieces) {
        State state;
        init(&state);
        for (auto [bytes, count] : pieces)
            update(&state, bytes, count);
        // Room for the longest digest in the table, the 64 bytes of SHA-512 and SHA3-512.
        uint8_t out[64];
        final(&state, out);
        return Hex(out, length);
    };
}

std::vector<Algorithm> Algorithms()
{
    // MD5 and SHA-1 take their counts in 32 bits, so these two wrappers narrow the size_t. The
    // longest message here, 100003 bytes, fits easily.
    auto md5Update = [](ZRMD5State* s, const uint8_t* b, size_t n) { ZRMD5Update(s, b, int32_t(n)); };
    auto sha1Update = [](ZRSHA1State* s, const uint8_t* b, size_t n) { ZRSHA1Update(s, b, uint32_t(n)); };
    // The -r option makes openssl print the digest before the file name, as the sum programs do,
    // so one way of reading the line serves for every row.
    return {
        {"md5", "md5sum", Runner<ZRMD5State>(16, ZRMD5Init, md5Update, ZRMD5Final)},
        {"sha1", "sha1sum", Runner<ZRSHA1State>(20, ZRSHA1Init, sha1Update, ZRSHA1Final)},
        {"sha224", "sha224sum", Runner<ZRSHA256State>(28, ZRSHA224Init, ZRSHA256Update, ZRSHA256Final)},
        {"sha256", "sha256sum", Runner<ZRSHA256State>(32, ZRSHA256Init, ZRSHA256Update, ZRSHA256Final)},
        {"sha384", "sha384sum", Runner<ZRSHA512State>(48, ZRSHA384Init, ZRSHA512Update, ZRSHA512Final)},
        {"sha512", "sha512sum", Runner<ZRSHA512State>(64, ZRSHA512Init, ZRSHA512Update, ZRSHA512Final)},
        {"sha3-224", "openssl dgst -sha3-224 -r", Runner<ZRSHA3State>(28, ZRSHA3Init224, ZRSHA3Update, ZRSHA3Final)},
        {"sha3-256", "openssl dgst -sha3-256 -r", Runner<ZRSHA3State>(32, ZRSHA3Init256, ZRSHA3Update, ZRSHA3Final)},
        {"sha3-384", "openssl dgst -sha3-384 -r", Runner<ZRSHA3State>(48, ZRSHA3Init384, ZRSHA3Update, ZRSHA3Final)},
        {"sha3-512", "openssl dgst -sha3-512 -r", Runner<ZRSHA3State>(64, ZRSHA3Init512, ZRSHA3Update, ZRSHA3Final)},
    };
}

std::string Digest(const Algorithm& algorithm, const Bytes& message)
{
    return algorithm.run({{message.data(), message.size()}});
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// run and a failure can be repeated.
Bytes RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

}  // namespace

TEST(Digest, StandardVectors)
{
    struct Case {
        const char* algorithm;
        const char* message;
        const char* digest;
    };
    static const Case kCases[] = {
        {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"sha1", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"sha224", "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {"sha256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha256", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"sha384", "abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {"sha512", "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e"
         "2a9ac94fa54ca49f"},
        {"sha3-224", "", "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7"},
        {"sha3-256", "abc", "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
        {"sha3-384", "abc",
         "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25"},
        {"sha3-512", "abc",
         "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3934057340b4cf408d5a"
         "56592f8274eec53f0"},
    };
    for (const Algorithm& algorithm : Algorithms())
        for (const Case& c : kCases) {
            // A case whose name matches no algorithm is passed over in silence, so a new case
            // needs the exact name from Algorithms().
            if (std::strcmp(c.algorithm, algorithm.name) != 0)
                continue;
            SCOPED_TRACE(testing::Message() << c.algorithm << " of \"" << c.message << "\"");
            EXPECT_EQ(Digest(algorithm, Bytes(c.message, c.message + std::strlen(c.message))), c.digest);
        }
}

// MD2 is called here in one step on the whole message, with no state to feed in pieces, so it has
// its own table and stands outside Algorithms().
TEST(Digest, MD2MatchesRfc1319)
{
    struct Case {
        const char* message;
        const char* digest;
    };
    static const Case kCases[] = {
        {"", "8350e5a3e24c153df2275c9f80692773"},
        {"a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
        {"abc", "da853b0d3f88d99b30283a69e6ded6bb"},
        {"message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
        {"abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "da33def2a42df13975352846c30338cd"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "d5976f79d83d3a0dc9806c3c66f3efd8"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        uint8_t digest[16];
        ZRMD2RawDigest(c.message, std::strlen(c.message), digest);
        EXPECT_EQ(Hex(digest, 16), c.digest);
    }
    // An empty value's bytes may be no pointer at all.
    uint8_t empty[16];
    ZRMD2RawDigest(nullptr, 0, empty);
    EXPECT_EQ(Hex(empty, 16), kCases[0].digest);
    // The key form: 8 characters of the base-32 alphabet from the digest's first 40 bits.
    char* key = ZRMD2Digest("", 0);
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key, "QNIOLI7C");  // 83 50 e5 a3 e2
    ZRMemoryDeallocate(key);
}

TEST(Digest, PiecesGiveTheDigestOfTheWhole)
{
    Bytes message = RandomBytes(1000, 7);
    // A copy one byte off, so that blocks are read from an odd address.
    Bytes shifted(message.size() + 1);
    std::memcpy(shifted.data() + 1, message.data(), message.size());
    for (const Algorithm& algorithm : Algorithms()) {
        SCOPED_TRACE(algorithm.name);
        std::string whole = Digest(algorithm, message);
        EXPECT_EQ(algorithm.run({{shifted.data() + 1, message.size()}}), whole) << "odd address";
        // The sizes lie below, at and above the 64-byte blocks of MD5, SHA-1 and SHA-256 and the
        // 128-byte blocks of SHA-512; 136 is the block of SHA3-256. Small pieces leave a block
        // partly filled between updates, and large ones cross its end in one call.
        for (size_t piece : {1, 3, 63, 64, 65, 127, 128, 129, 136, 200}) {
            SCOPED_TRACE(testing::Message() << "pieces of " << piece);
            Pieces pieces;
            for (size_t at = 0; at < message.size(); at += piece)
                pieces.emplace_back(message.data() + at, std::min(piece, message.size() - at));
            // Even pieces of 200 bytes give five entries, so there is a second place to insert at.
            // The empty update then falls between two others, where a buffer may be partly full.
            pieces.insert(pieces.begin() + 1, {message.data(), 0});  // empty updates change nothing
            EXPECT_EQ(algorithm.run(pieces), whole);
        }
    }
}

TEST(Digest, AgreesWithTheSystemDigestPrograms)
{
    if (system_test::CommandOutput("command -v openssl sha1sum md5sum 2>/dev/null").empty())
        GTEST_SKIP() << "the system's digest programs are not installed";
    system_test::ScratchFolder folder;
    // The boundaries of the final block of every block size, and random messages; one file each,
    // and one run of each program over all of them.
    std::vector<Bytes> messages;
    // MD5, SHA-1 and SHA-256 add one byte and an 8-byte length, so 55 bytes still fit a 64-byte
    // block and 56 need another. With a 16-byte length and 128-byte blocks the same step lies
    // between 111 and 112. The SHA-3 blocks are 72, 104, 136 and 144 bytes, each tried full and
    // one byte short.
    for (size_t length : {0, 1, 55, 56, 63, 64, 65, 71, 72, 103, 104, 111, 112, 127, 128, 135, 136, 143, 144, 1000})
        messages.push_back(RandomBytes(length, uint32_t(length)));
    messages.push_back(RandomBytes(100003, 99));
    std::string paths;
    for (size_t i = 0; i < messages.size(); ++i) {
        std::string path = folder / std::to_string(i);
        system_test::WriteWithStdio(path, std::string(messages[i].begin(), messages[i].end()));
        // The leading space parts each path from the command or from the path before it. The paths
        // stand in the order of the messages, which is how output lines are matched to messages
        // below.
        paths += " " + system_test::ShellQuote(path);
    }
    for (const Algorithm& algorithm : Algorithms()) {
        std::istringstream lines(system_test::CommandOutput(algorithm.command + paths));
        for (const Bytes& message : messages) {
            SCOPED_TRACE(testing::Message() << algorithm.name << " of " << message.size() << " bytes");
            std::string line;
            // If the program printed too few lines, the line stays empty and the comparison fails.
            std::getline(lines, line);
            EXPECT_EQ(line.substr(0, line.find(' ')), Digest(algorithm, message));
        }
    }
}

TEST(Digest, MD5PeekLooksMidStream)
{
    Bytes message = RandomBytes(300, 3);
    ZRMD5State state;
    ZRMD5Init(&state);
    ZRMD5Update(&state, message.data(), 100);
    uint8_t peeked[16], prefix[16], whole[16], final[16];
    // After 100 bytes one 64-byte block is done and 36 bytes wait in the buffer. Peeking has to
    // finish the digest without touching that state, or the 200 bytes added below would give a
    // wrong result for the whole 300.
    ZRMD5PeekDigest(&state, peeked);
    ZRMD5Digest(message.data(), 100, prefix);
    EXPECT_EQ(Hex(peeked, 16), Hex(prefix, 16));
    ZRMD5Update(&state, message.data() + 100, 200);
    ZRMD5Final(&state, final);
    ZRMD5Digest(message.data(), message.size(), whole);
    EXPECT_EQ(Hex(final, 16), Hex(whole, 16));
}

TEST(Digest, SHA3IgnoresUpdatesOnceFinished)
{
    ZRSHA3State state;
    ZRSHA3Init256(&state);
    ZRSHA3Update(&state, "abc", 3);
    uint8_t first[32], second[32];
    ZRSHA3Final(&state, first);
    // The first Final closes the state: this update is dropped and the second Final gives the same
    // digest again. The comparison with the known digest of "abc" rules out two results that are
    // equal but both wrong.
    ZRSHA3Update(&state, "more", 4);
    ZRSHA3Final(&state, second);
    EXPECT_EQ(Hex(first, 32), Hex(second, 32));
    EXPECT_EQ(Hex(first, 32), "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
}
