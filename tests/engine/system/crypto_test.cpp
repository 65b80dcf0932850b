// The crypto services and their statements against the openssl program: "Salted__" output both
// ways, key mode, RSA sizes and keys, cipher names, random bytes, and a machine without the
// library.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/system/system_fixture.h"
#include "foundation/testing.h"
#include "system/crypto.h"
#include "system/system.h"

namespace {

// Checks the crypto functions by encrypting on one side and decrypting on the other, with the
// openssl program as the second side, and then drives the same features from scripts. Data passes
// to the program through files written in the test's folder and comes back through its standard
// output, so shell commands use plain file names. The direct calls report failure through a
// ZRCryptoFailure, while scripts see it in the result or as an error that stops them. Several
// tests change process-wide state, such as the memory room, the default key or the library's name,
// and undo it before they end so that later tests start from the usual state.
class Crypto : public SystemTest {
protected:
    // Runs a shell command in the test's folder; its standard output.
    static std::string Run(const std::string& command)
    {
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        // A pipe that cannot be opened gives empty output, and the exit status is dropped at the
        // end, so a command that fails shows up in the caller's comparison of the text.
        if (pipe == nullptr)
            return out;
        char buffer[4096];
        size_t count;
        // The count read is passed on to append because ciphertext may hold zero bytes, which
        // would end a C string early.
        while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, count);
        pclose(pipe);
        return out;
    }
    static std::string Hex(const std::string& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        // The bytes are taken as unsigned so that the shift gives an index from 0 to 15. For 0xE9,
        // c >> 4 is 14 and c & 15 is 9, giving "e9"; as a negative char the index would fall
        // before the table.
        for (unsigned char c : bytes) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }
};

TEST_F(Crypto, SaltedOutputGoesBothWaysWithTheOpensslProgram)
{
    std::string plain = "The quick brown fox\njumps over the lazy dog.";
    std::string salted;
    ZRCryptoFailure failure;
    // The first argument is the direction, false to encrypt, and the flag after the secret says it
    // is a password rather than a key. Then come the salt and the initial vector, null when not
    // given, and the key size in bits, 0 when the test names none.
    ASSERT_TRUE(ZRCryptoEncryptWithCipher(false, "aes-256-cbc", plain, "secret", true, nullptr, nullptr, 0, &salted,
                                          &failure))
        << failure.text;
    ASSERT_EQ(salted.compare(0, 8, "Salted__"), 0);
    WriteBytes("ours.bin", salted);
    // The digest is named because the program derives key and vector from password and salt
    // through it; with a different digest on either side the password would not open the data.
    EXPECT_EQ(Run("openssl enc -d -aes-256-cbc -md md5 -pass pass:secret -in ours.bin"), plain);

    WriteBytes("plain.txt", plain);
    std::string theirs = Run("openssl enc -e -aes-256-cbc -md md5 -pass pass:secret -in plain.txt");
    std::string back;
    ASSERT_TRUE(ZRCryptoEncryptWithCipher(true, "aes-256-cbc", theirs, "secret", true, nullptr, nullptr, 0, &back,
                                          &failure))
        << failure.text;
    EXPECT_EQ(back, plain);

    // A second encryption salts afresh; the salt given explicitly decrypts too.
    std::string again;
    ASSERT_TRUE(ZRCryptoEncryptWithCipher(false, "aes-256-cbc", plain, "secret", true, nullptr, nullptr, 0, &again,
                                          &failure));
    EXPECT_NE(again, salted);
    // The output starts with the 8 bytes "Salted__", followed by 8 bytes of salt, so the salt is
    // bytes 8 to 15 and the ciphertext begins at byte 16.
    std::string salt = salted.substr(8, 8);
    // The data still carries its header although the salt is also given, so those 16 bytes must be
    // skipped and not decrypted for the plain text to come back.
    ASSERT_TRUE(ZRCryptoEncryptWithCipher(true, "aes-256-cbc", salted, "secret", true, &salt, nullptr, 0, &back,
                                          &failure));
    EXPECT_EQ(back, plain);
}

TEST_F(Crypto, KeyModeTakesExactKeysAndCutsLongVectors)
{
    const std::string key(16, 'k');
    // This is 21 bytes, while AES takes a vector of one 16-byte block; the last five, "EXTRA",
    // have to be dropped for the output to match the program's.
    const std::string vector = "0123456789abcdefEXTRA";
    std::string ours;
    ZRCryptoFailure failure;
    ASSERT_TRUE(ZRCryptoEncryptWithCipher(false, "aes-128-cbc", "attack at dawn", key, false, nullptr, &vector, 0,
                                          &ours, &failure))
        << failure.text;
    WriteBytes("plain.txt", "attack at dawn");
    // With -K and -iv the program uses the key and vector as given, in hex, with no derivation and
    // no "Salted__" header. It gets the first 16 bytes of the vector, which is what the function
    // is expected to cut it to.
    std::string theirs = Run("openssl enc -e -aes-128-cbc -K " + Hex(key) + " -iv " + Hex(vector.substr(0, 16)) +
                             " -in plain.txt");
    EXPECT_EQ(Hex(ours), Hex(theirs));

    struct Case {
        const char* cipher;
        std::string secret;
        const char* text;
    };
    // AES-128 needs 16 bytes of key, so 15 and 17 lie just on either side. The unknown cipher gets
    // a key of 16 bytes, which leaves its name as the reason for the refusal.
    const Case cases[] = {
        {"aes-128-cbc", std::string(15, 'k'), "invalid keystring for specified keysize"},
        {"aes-128-cbc", std::string(17, 'k'), "invalid keystring for specified keysize"},
        {"no-such-cipher", std::string(16, 'k'), "invalid cipher name"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.cipher);
        ZRCryptoFailure refused;
        std::string out;
        EXPECT_FALSE(ZRCryptoEncryptWithCipher(false, test.cipher, "x", test.secret, false, nullptr, nullptr, 0, &out,
                                               &refused));
        EXPECT_EQ(refused.text, test.text);
    }
    // Modes whose output cannot be decrypted without the tag this format has no room for are
    // refused both ways, rather than giving output that nothing opens again.
    for (const char* cipher : {"aes-128-gcm", "id-aes256-GCM", "aes-128-ccm", "aes-128-ocb", "aes-128-siv"}) {
        SCOPED_TRACE(cipher);
        // When decrypting, the 40 bytes of 'x' have no salt header either, yet the expected text
        // is still the one about the cipher name, so the refusal of the mode must win over
        // complaints about the data.
        for (bool decrypt : {false, true}) {
            ZRCryptoFailure refused;
            std::string out;
            EXPECT_FALSE(ZRCryptoEncryptWithCipher(decrypt, cipher, std::string(40, 'x'), "pw", true, nullptr, nullptr,
                                                   0, &out, &refused));
            EXPECT_EQ(refused.text, "invalid cipher name");
        }
    }
    // A key longer than a derived one can be, at the size asked for; every byte of it counts.
    std::string longKey(128, 'k'), otherKey(128, 'k');
    // The keys are 128 bytes, or 1024 bits, and differ at byte 100. OpenSSL's derived keys end at
    // 64 bytes, so a key cut to that length would make both outputs the same.
    otherKey[100] = 'K';
    std::string sealed, sealedOther, opened;
    ASSERT_TRUE(ZRCryptoEncryptWithCipher(false, "rc4", "attack at dawn", longKey, false, nullptr, nullptr, 1024,
                                          &sealed, &failure))
        << failure.text;
    ASSERT_TRUE(ZRCryptoEncryptWithCipher(false, "rc4", "attack at dawn", otherKey, false, nullptr, nullptr, 1024,
                                          &sealedOther, &failure))
        << failure.text;
    // RC4 uses no vector and key mode adds no salt, so the same key and text would give the same
    // bytes; a difference can come from the changed key byte alone.
    EXPECT_NE(sealed, sealedOther);
    ASSERT_TRUE(ZRCryptoEncryptWithCipher(true, "rc4", sealed, longKey, false, nullptr, nullptr, 1024, &opened,
                                          &failure))
        << failure.text;
    EXPECT_EQ(opened, "attack at dawn");
    // In password mode at the same size the salt travels in the output, so the decryption below
    // derives the same long key without being given a salt.
    ASSERT_TRUE(ZRCryptoEncryptWithCipher(false, "rc4", "attack at dawn", "pw", true, nullptr, nullptr, 1024, &sealed,
                                          &failure))
        << failure.text;
    ASSERT_TRUE(ZRCryptoEncryptWithCipher(true, "rc4", sealed, "pw", true, nullptr, nullptr, 1024, &opened, &failure))
        << failure.text;
    EXPECT_EQ(opened, "attack at dawn");
    // A legacy cipher of the list works through the legacy provider.
    std::string legacy;
    ASSERT_TRUE(ZRCryptoEncryptWithCipher(false, "bf-cbc", "x", "pw", true, nullptr, nullptr, 0, &legacy, &failure))
        << failure.text;
}

TEST_F(Crypto, RsaChecksSizesAndInteroperates)
{
    // A 1024-bit key has a modulus of 128 bytes, which fixes the sizes in the cases below. The
    // commands are chained with &&, so public.pem is written only if the private key was made, and
    // checking it for content covers both steps.
    Run("openssl genrsa -out key.pem 1024 2>/dev/null && openssl rsa -in key.pem -pubout -out public.pem 2>/dev/null");
    const std::string privateKey = ReadBytes("key.pem");
    const std::string publicKey = ReadBytes("public.pem");
    ASSERT_FALSE(publicKey.empty());

    struct Case {
        bool encrypt;
        // Picks both the flag passed to the function and the PEM text that goes with it, so the
        // two cannot disagree.
        bool publicKey;
        size_t size;
        const char* text;  // empty: succeeds
    };
    // PKCS#1 padding takes 11 of the 128 bytes, leaving 117, and the limit expected here is one
    // lower: 116 bytes pass and 117 are refused. Data to decrypt must be 128 bytes long, so 127
    // and 129 test both sides of that.
    const Case cases[] = {
        {true, true, 116, ""},
        {true, true, 117, "error: message too large"},
        {true, false, 116, ""},
        {false, false, 127, "error: invalid message size"},
        {false, true, 129, "error: invalid message size"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.size);
        std::string out;
        ZRCryptoFailure failure;
        bool done = ZRCryptoEncryptWithRSA(test.encrypt, test.publicKey, std::string(test.size, 'm'),
                                           test.publicKey ? publicKey : privateKey, "", &out, &failure);
        EXPECT_EQ(done, *test.text == 0) << failure.text;
        // A refusal is compared only over the length of the expected text, so further detail may
        // follow it. A success must give one full block of 128 bytes, whatever the length of the
        // message.
        if (*test.text != 0)
            EXPECT_EQ(failure.text.compare(0, strlen(test.text), test.text), 0) << failure.text;
        else
            EXPECT_EQ(out.size(), 128u);
    }

    std::string sealed;
    ZRCryptoFailure failure;
    ASSERT_TRUE(ZRCryptoEncryptWithRSA(true, true, "for your eyes only", publicKey, "", &sealed, &failure));
    WriteBytes("sealed.bin", sealed);
    EXPECT_EQ(Run("openssl pkeyutl -decrypt -inkey key.pem -pkeyopt rsa_padding_mode:pkcs1 -in sealed.bin"),
              "for your eyes only");
    std::string opened;
    ASSERT_TRUE(ZRCryptoEncryptWithRSA(false, false, sealed, privateKey, "", &opened, &failure));
    EXPECT_EQ(opened, "for your eyes only");

    std::string out;
    EXPECT_FALSE(ZRCryptoEncryptWithRSA(true, true, "x", "not a key", "", &out, &failure));
    EXPECT_EQ(failure.text.compare(0, 18, "error: invalid key"), 0) << failure.text;
}

TEST_F(Crypto, AFailureReportsItsOwnReasonAndLeavesNoneBehind)
{
    // One key is written in three forms: plain, locked with the password "right", and as a public
    // key in the PKCS#1 format, which differs from the format of public.pem in the test above.
    Run("openssl genrsa -out key.pem 1024 2>/dev/null && openssl rsa -in key.pem -aes256 -passout pass:right "
        "-out locked.pem 2>/dev/null && openssl rsa -in key.pem -RSAPublicKey_out -out pkcs1.pem 2>/dev/null");
    const std::string locked = ReadBytes("locked.pem");
    const std::string pkcs1 = ReadBytes("pkcs1.pem");
    ASSERT_FALSE(locked.empty());
    ASSERT_FALSE(pkcs1.empty());
    std::string sealed, out;
    ZRCryptoFailure failure;
    ASSERT_TRUE(ZRCryptoEncryptWithCipher(false, "aes-128-cbc", "plain", "right", true, nullptr, nullptr, 0, &sealed,
                                          &failure));

    // Each failure alone, then again after a failure that queued several errors of its own.
    auto wrongPassword = [&] {
        ZRCryptoFailure refused;
        ZRCryptoEncryptWithCipher(true, "aes-128-cbc", sealed, "wrong", true, nullptr, nullptr, 0, &out, &refused);
        return refused.text;
    };
    // Twelve bytes are exactly the 96 bits asked for, so key and size agree with each other; what
    // does not fit is AES-128, whose keys are 16 bytes.
    auto keyLength = [&] {
        ZRCryptoFailure refused;
        ZRCryptoEncryptWithCipher(false, "aes-128-cbc", "x", std::string(12, 'k'), false, nullptr, nullptr, 96, &out,
                                  &refused);
        return refused.text;
    };
    auto notAKey = [&] {
        ZRCryptoFailure refused;
        ZRCryptoEncryptWithRSA(true, true, "x", "not a key", "", &out, &refused);
        return refused.text;
    };
    auto lockedKey = [&] {
        ZRCryptoFailure refused;
        ZRCryptoEncryptWithRSA(true, false, "x", locked, "wrong", &out, &refused);
        return refused.text;
    };
    const std::pair<const char*, std::function<std::string()>> failures[] = {
        {"wrong password", wrongPassword},
        {"key length", keyLength},
        {"not a key", notAKey},
        {"locked key", lockedKey},
    };
    for (const auto& [name, fail] : failures) {
        SCOPED_TRACE(name);
        const std::string alone = fail();
        EXPECT_NE(alone, "");
        // Its return value is not needed: the call is there to have the library queue errors just
        // before the failure under test runs again. If a failure reported a queued error left by
        // an earlier call, the second text would differ from the first.
        lockedKey();
        EXPECT_EQ(fail(), alone);
        EXPECT_EQ(ZRCryptoSSLErrorString(), "");
    }
    // A key read in its second format succeeds with nothing queued from the first attempt.
    EXPECT_TRUE(ZRCryptoEncryptWithRSA(true, true, "x", pkcs1, "", &out, &failure)) << failure.text;
    // The key read succeeded in the end, so an error kept from the format tried first would later
    // be mistaken for the reason of some other failure.
    EXPECT_EQ(ZRCryptoSSLErrorString(), "");
}

TEST_F(Crypto, StatementsAndFunctionsFromScripts)
{
    // A successful encrypt or decrypt leaves its output in "it", while a refused one leaves its
    // reason in "the result". The handler appends one field after each step, separated by "|", so
    // the final text shows which step went wrong.
    ASSERT_TRUE(m_harness->SetScript(R"(
on test
  global gResults
  encrypt "hello" using "aes-256-cbc" with password "pw"
  put (char 1 to 8 of it is "Salted__") & "|" after gResults
  decrypt it using "aes-256-cbc" with password "pw"
  put it & "|" after gResults
  encrypt "hello" using "aes-128-cbc" with key "short"
  put the result & "|" after gResults
  put the number of bytes of randomBytes(16) & "|" & the number of bytes of randomBytes(0) & "|" after gResults
  put ("aes-256-cbc,256" is among the lines of the cipherNames) after gResults
  -- A mode whose output only opens with its tag is refused, so it is not offered either.
  put "|" & ("aes-256-gcm,256" is among the lines of the cipherNames) after gResults
end test
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gResults"), "true|hello|invalid keystring for specified keysize|16|0|true|false");
}

// A count the host cannot hold is the function's failure (its result text and empty data), not
// a block granted by the kernel and the engine ended when it is filled.
TEST_F(Crypto, RandomBytesBeyondTheHostsMemoryFail)
{
    ASSERT_TRUE(m_harness->SetScript(R"(
on test
  global gResults
  put the number of bytes of randomBytes(1e30) & "|" & the result & "|" after gResults
  put the number of bytes of randomBytes(16) & "|" & the result after gResults
end test
)"));
    // The room is set to 64 MiB, far below the 1e30 bytes asked for but ample for the 16 of the
    // second call. It is lifted right after the run, before the results are read back.
    ZRTestingSetHostMemoryRoom(uint64_t(64) << 20);
    const ZRExecStatus status = m_harness->Send("test");
    ZRTestingSetHostMemoryRoom(0);
    EXPECT_EQ(status, kZRExecStatusNormal);
    // The second call leaves "the result" empty, which shows that the error of the first does not
    // stay behind after a success.
    EXPECT_EQ(m_harness->Global("gResults"), "0|error: could not get random bytes|16|");
}

TEST_F(Crypto, KeySizesBeyondTheLimitsStopTheStatement)
{
    // The handler first puts "before" into "it" to tell whether the statement touched it. A
    // successful encrypt replaces it, giving "went on|false"; a stopped one must leave it alone,
    // giving "stopped|true".
    ASSERT_TRUE(m_harness->SetScript(R"(
on test pBits, pCipher
  global gOut
  put empty into gOut
  put "before" into it
  try
    encrypt "x" using pCipher with password "p" at pBits bit
    put "went on" after gOut
  catch tError
    put "stopped" after gOut
  end try
  put "|" & (it is "before") after gOut
end test
)"));
    struct Case {
        const char* bits;
        const char* cipher;
        const char* out;
    };
    // A size under a byte would leave a variable-length cipher with no key at all.
    const Case cases[] = {
        {"128", "aes-128-cbc", "went on|false"},  {"8", "bf-cbc", "went on|false"},
        {"7", "bf-cbc", "stopped|true"},          {"1", "rc4", "stopped|true"},
        {"2049", "aes-128-cbc", "stopped|true"},  {"65536", "aes-128-cbc", "stopped|true"},
        {"4294967296", "aes-128-cbc", "stopped|true"},
    };
    m_harness->CaptureErrorOutput();
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.bits) + " " + test.cipher);
        EXPECT_EQ(m_harness->Send("test", {test.bits, test.cipher}), kZRExecStatusNormal);
        EXPECT_EQ(m_harness->Global("gOut"), test.out);
    }
    m_harness->TakeErrorOutput();
}

TEST_F(Crypto, ZrencryptKeepsLengthsAndUndoesItself)
{
    // Needs no crypto library.
    ASSERT_TRUE(m_harness->SetScript(R"(
on test pText
  global gResults
  put zrencrypt(pText) into tCoded
  put the number of chars of tCoded & "," & (tCoded is pText) & "," & (zrencrypt(tCoded) is pText) into gResults
end test
)"));
    struct Case {
        const char* text;
        const char* results;
    };
    // The function is its own inverse, so a second call gives the text back. The last text is 48
    // bytes long and holds a byte above 127, which covers long input and high bytes; empty text
    // codes to itself.
    const Case cases[] = {
        {"", "0,true,true"},
        {"a", "1,false,true"},
        {"secret password", "15,false,true"},
        {"caf\xE9 and more than thirty-two bytes of text here", "48,false,true"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(m_harness->Send("test", {test.text}), kZRExecStatusNormal);
        EXPECT_EQ(m_harness->Global("gResults"), test.results);
    }
}

TEST_F(Crypto, ZrencryptKeepsItsOldBytesUnlessTheDefaultKeyIsSet)
{
    // The coded bytes are turned into hex digits so that they can be compared as plain text: 15
    // bytes for "secret password" become 30 digits.
    ASSERT_TRUE(m_harness->SetScript(R"(
on test pText
  global gResults
  get binaryDecode("H*", zrencrypt(pText), tHex)
  put tHex & "," & (zrencrypt(zrencrypt(pText)) is pText) into gResults
end test
)"));
    struct Case {
        const char* setting;  // null: unset
        const char* results;
    };
    // Unset, the bytes are those coded texts were always made with.
    const Case cases[] = {
        {nullptr, "2f46060e9c2e23e4601b1f52fe5067,true"},
        {"another key", "34d5e92d2553100869eb0ae1f111eb,true"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.setting != nullptr ? test.setting : "(unset)");
        if (test.setting != nullptr)
            setenv("WEXMORAL_DEFAULT_KEY", test.setting, 1);
        else
            unsetenv("WEXMORAL_DEFAULT_KEY");
        // The setting is read when the system starts.
        ZRSystemFinalize();
        // The restart has to come after the variable is changed and before the handler runs, or
        // the coded text would still be made with the key of the previous case.
        ASSERT_TRUE(ZRSystemInitialize());
        EXPECT_EQ(m_harness->Send("test", {"secret password"}), kZRExecStatusNormal);
        EXPECT_EQ(m_harness->Global("gResults"), test.results);
    }
    // The variable is removed before the restart, so the system comes up with its built-in key
    // again for the tests that follow.
    unsetenv("WEXMORAL_DEFAULT_KEY");
    ZRSystemFinalize();
    ASSERT_TRUE(ZRSystemInitialize());
}

TEST_F(Crypto, WithoutTheLibraryEachFeatureSaysSoAndTriesAgainLater)
{
    // The library is let go first, because one already loaded would keep serving and the changed
    // name would not be tried.
    ZRCryptoFinalize();
    const std::string saved = ZRcryptolibraryname;
    ZRcryptolibraryname = "libwexmoral-no-such-crypto.so.3";
    ASSERT_TRUE(m_harness->SetScript(R"(
on test
  global gResults
  encrypt "x" using "aes-256-cbc" with password "pw"
  put the result & "|" after gResults
  put the cipherNames into tNames
  put the result & "|" after gResults
end test
on needRandom
  put randomBytes(4) into tBytes
end needRandom
)"));
    EXPECT_EQ(m_harness->Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(m_harness->Global("gResults"), "ssl library not found|ssl library not found|");
    std::string out;
    ZRCryptoFailure failure;
    // The key text "k" is no key either, but the missing library is what must be reported.
    EXPECT_FALSE(ZRCryptoEncryptWithRSA(true, true, "x", "k", "", &out, &failure));
    EXPECT_EQ(failure.text, "error: ssl library initialization failed");
    m_harness->CaptureErrorOutput();
    EXPECT_EQ(m_harness->Send("needRandom"), kZRExecStatusError);
    m_harness->TakeErrorOutput();
    std::vector<int> codes = m_harness->ExecErrorCodes();
    // For randomBytes the missing library is an execution error that ends the handler, unlike the
    // statement above, which fills "the result". Code 720 must be in the list, and other codes may
    // stand beside it.
    EXPECT_NE(std::find(codes.begin(), codes.end(), 720), codes.end());

    // The name goes back before the library is initialized again. That this succeeds shows that
    // the earlier failed loads are not remembered.
    ZRcryptolibraryname = saved;
    EXPECT_TRUE(ZRCryptoInitialize());
}

}  // namespace
