// Password-protected stacks: the "password" and "passkey" rows and their refusals, the tag-22
// record (nothing of the password or the scripts in the file, the key text kept, save and load
// and save again to the same bytes, substacks read under the key, the key in force restored),
// the lock on scripts, copies, and passwords that never reach the error list or the result.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/objects/stack_file_fixture.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "mode/protected_stack.h"
#include "mode/stack_factory.h"
#include "objects/property_set.h"
#include "runtime/engine.h"
#include "storage/io_handle.h"
#include "storage/stack_security.h"
#include "storage/value_utilities.h"
#include "syntax/property_code.h"

namespace {

// Where the first record's tag byte lies in a saved file. The tests expect 22 there for a
// protected stack and 3 for a plain one, at each version they save.
constexpr size_t kTagOffset = 12;

// An object's script text, through the readers that undo the hidden form.
std::string ScriptText(const ZRObject* object)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(object->CopyScriptText(text.Out()));
    return ToUtf8(text.Get());
}

// Kept at file scope because the pause hook is a plain function pointer and cannot carry a fixture
// with it. SetUp empties it, so one test's pauses do not count in the next.
std::vector<uint32_t> s_pauses;

void RecordPause(uint32_t milliseconds)
{
    s_pauses.push_back(milliseconds);
}

// Gives each test its own folder, a fixed byte order and a recorded pause in place of a real one.
// Save, Load, Get and Set reduce files and properties to strings, so that a test can compare whole
// outcomes.
class ProtectedStackTest : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        // The variables may already exist when this fixture starts. They are made only when
        // missing, and m_ownVariables records that, so TearDown does not take away what another
        // owner set up.
        if (ZRresult == nullptr) {
            ASSERT_TRUE(ZRExecVariablesInitialize());
            m_ownVariables = true;
        }
        m_swap = ZRswapbytes;
        ZRswapbytes = true;
        // A wrong passkey calls this hook. Replacing it spares the tests the real wait and lets
        // them check how long it would have been.
        m_sleep = ZRprotectedstacksleep;
        ZRprotectedstacksleep = RecordPause;
        s_pauses.clear();
        // mkdtemp writes the folder's final name over the X characters, so the pattern has to be a
        // modifiable string that outlives the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-protect-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        ZRprotectedstacksleep = m_sleep;
        ZRswapbytes = m_swap;
        StackTest::TearDown();
        // Done last, after the base fixture has finished with its stacks, and only if SetUp made
        // the variables.
        if (m_ownVariables)
            ZRExecVariablesFinalize();
    }

    // A main stack of the build's class, named, with n cards.
    ZRProtectedStack* NewProtectable(const char* name, uint32_t cards)
    {
        ZRStack* stack = nullptr;
        EXPECT_TRUE(ZRModeCreateStack(&stack));
        EXPECT_TRUE(stack->SetNameFromCString(name));
        stack->SetParent(ZRdispatcher);
        ZRdispatcher->AddMainStack(stack);
        for (uint32_t i = 1; i <= cards; ++i)
            AppendCard(stack, std::string("c").append(std::to_string(i)).c_str());
        // The cast is unchecked: it relies on ZRModeCreateStack making objects of the protected
        // class in this build.
        return static_cast<ZRProtectedStack*>(stack);
    }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    // Saves the stack at the version; the file's bytes.
    std::string Save(ZRStack* stack, const std::string& name, uint32_t version = 8100)
    {
        ZRAutoRef<ZRStringRef> path = Utf8(Path(name));
        // A status of 0 means success. A failed save is reported here, and the caller still gets
        // whatever bytes the path holds.
        EXPECT_EQ(ZRdispatcher->SaveStackFile(stack, path.Get(), version), 0u);
        return ReadFile(Path(name));
    }

    // Reads a saved file as one main stack, not registered; null when refused.
    ZRProtectedStack* Load(const std::string& name)
    {
        ZRAutoRef<ZRStringRef> path = Utf8(Path(name));
        ZRIOHandle* handle = ZRFileOpen(path.Get(), 0, false, false, 0);
        EXPECT_NE(handle, nullptr);
        ZRStack* stack = nullptr;
        const char* error = nullptr;
        uint32_t status = ZRdispatcher->ReadStack(path.Get(), handle, ZRdispatcher, &stack, &error);
        // Released before the status is looked at, so that a refused file does not leave its
        // handle open.
        ZRIOHandleRelease(&handle);
        // Whether the file was read or refused, no key may be left in force. This makes Load unfit
        // for a test that keeps an outer key around the read; such a test calls ReadStack itself.
        EXPECT_FALSE(ZRStackSecurityHasKey());
        if (status != 0)
            return nullptr;
        auto* loaded = dynamic_cast<ZRProtectedStack*>(stack);
        EXPECT_NE(loaded, nullptr);
        return loaded;
    }

    // The property as text, or "error <list>" (the list then emptied).
    std::string Get(ZRObject* object, ZRPropertyCode code)
    {
        ZRAutoRef<ZRStringRef> text;
        if (!object->GetStringProp(m_context, 0, code, false, text.Out())) {
            // m_context is shared by all calls in a test, so the error status is cleared here.
            // Otherwise one refused property would carry over into the next call.
            m_context.SetStatus(kZRExecStatusNormal);
            return "error " + Errors();
        }
        return ToUtf8(text.Get());
    }
    // Gives the empty string on success and "error ..." on refusal, so one comparison checks both
    // that a call failed and why.
    std::string Set(ZRObject* object, ZRPropertyCode code, const std::string& value)
    {
        if (!object->SetStringProp(m_context, 0, code, false, Utf8(value).Get())) {
            m_context.SetStatus(kZRExecStatusNormal);
            return "error " + Errors();
        }
        return "";
    }
    static std::string Errors()
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
        std::string errors = ToUtf8(text.Get());
        // Emptied on each call, so the text covers only errors raised since the last one. A second
        // call straight after a first gives an empty string.
        ZRErrorListClear(&ZRexecerrors);
        return errors;
    }
    static std::string ResultText()
    {
        ZRAutoRef<ZRValueRef> value;
        // A missing result and one that has no text form both count as empty, so callers can
        // append the value without a check.
        if (ZRresult == nullptr || !ZRresult->CopyValueRef(value.Out()))
            return "";
        ZRAutoRef<ZRStringRef> text;
        if (!ZRValueCopyAsString(value.Get(), text.Out()))
            return "";
        return ToUtf8(text.Get());
    }

    ZRExecContext m_context;
    std::string m_folder;
    bool m_swap = false;
    bool m_ownVariables = false;
    void (*m_sleep)(uint32_t) = nullptr;
};

// A plain byte search, which works on binary file contents as well as on text. An empty search
// text is found in everything, so callers must not pass one.
bool Contains(const std::string& bytes, const std::string& text)
{
    return bytes.find(text) != std::string::npos;
}

}  // namespace

// Follows one password from being set, through a save and a locked reload, to a wrong and a right
// passkey and then its removal, with a substack that shares the lock throughout.
TEST_F(ProtectedStackTest, APasswordLocksTheReloadedStackUntilTheRightPasskey)
{
    ZRProtectedStack* stack = NewProtectable("Vault", 2);
    stack->SetScript(Utf8("on openStack\n  put \"the hidden handler\"\nend openStack\n").Get());
    ZRStack* substack;
    ASSERT_TRUE(ZRModeCreateStack(&substack));
    ASSERT_TRUE(substack->SetNameFromCString("Inner"));
    stack->AddSubstack(substack);
    substack->SetScript(Utf8("on closeStack\nend closeStack\n").Get());
    EXPECT_EQ(Get(stack, kZRPropertyPassword), "");
    // Without a password there is nothing to unlock, so the passkey reads as true while the
    // password reads as empty.
    EXPECT_EQ(Get(stack, kZRPropertyPassKey), "true");
    EXPECT_EQ(Set(stack, kZRPropertyPassword, "secret"), "");
    EXPECT_EQ(Get(stack, kZRPropertyPassword), "true");
    // Setting a password does not lock out whoever set it: the stack stays open in memory, and the
    // lock appears on the copy read from the file.
    EXPECT_EQ(Get(stack, kZRPropertyPassKey), "true");
    // Setting the password also gave the stack a key text of eight characters, without the test
    // supplying one.
    EXPECT_EQ(ToUtf8(stack->GetKeyText()).size(), 8u);

    std::string file = Save(stack, "vault");
    // Stops the test on a short file, since the next line indexes at the tag offset.
    ASSERT_GT(file.size(), kTagOffset);
    EXPECT_EQ(uint8_t(file[kTagOffset]), 22);
    EXPECT_FALSE(Contains(file, "secret"));
    EXPECT_FALSE(Contains(file, "hidden handler"));
    EXPECT_FALSE(Contains(file, "openStack"));

    ZRProtectedStack* loaded = Load("vault");
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsStoredProtected());
    // The comparison goes round the property, so it shows the script was read whole although the
    // stack is still locked.
    EXPECT_EQ(ScriptText(loaded), ScriptText(stack));
    EXPECT_EQ(Get(loaded, kZRPropertyPassKey), "false");
    EXPECT_EQ(Get(loaded, kZRPropertyPassword), "true");
    // Locked: its scripts cannot be read or changed, nor its password.
    EXPECT_EQ(Get(loaded, kZRPropertyScript), "error 564,0,0");
    EXPECT_EQ(Set(loaded, kZRPropertyScript, "on x\nend x"), "error 564,0,0");
    EXPECT_EQ(Set(loaded, kZRPropertyPassword, "other"), "error 564,0,0");
    // Refusals because of the lock cost no pause; the pause belongs to a failed passkey.
    EXPECT_TRUE(s_pauses.empty());

    // Differs from the password in the case of one letter, so this also shows that case counts.
    // The refusal has its own error, 558, where the lock gives 564.
    EXPECT_EQ(Set(loaded, kZRPropertyPassKey, "Secret"), "error 558,0,0");
    EXPECT_EQ(s_pauses, (std::vector<uint32_t>{1000}));
    EXPECT_EQ(Get(loaded, kZRPropertyPassKey), "false");

    // Its substacks are read under its key and locked with it.
    ZRStack* inner = loaded->GetSubstacks();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Get(inner, kZRPropertyPassKey), "false");
    EXPECT_EQ(Get(inner, kZRPropertyScript), "error 564,0,0");

    // Given to the main stack alone, yet the next line reads the substack's script: the substack
    // follows its owner's lock.
    EXPECT_EQ(Set(loaded, kZRPropertyPassKey, "secret"), "");
    EXPECT_EQ(Get(inner, kZRPropertyScript), "on closeStack\nend closeStack\n");
    // Still the single pause from the wrong attempt, so the right passkey added none.
    EXPECT_EQ(s_pauses.size(), 1u);
    EXPECT_EQ(Get(loaded, kZRPropertyPassKey), "true");
    EXPECT_EQ(Get(loaded, kZRPropertyScript), ScriptText(stack));

    // Unlocked, an empty password removes the protection: the next save is the plain record.
    EXPECT_EQ(Set(loaded, kZRPropertyPassword, ""), "");
    EXPECT_EQ(Get(loaded, kZRPropertyPassword), "");
    std::string plain = Save(loaded, "plain");
    EXPECT_EQ(uint8_t(plain[kTagOffset]), 3);
    EXPECT_TRUE(Contains(plain, "hidden handler"));
    ZRdispatcher->DestroyStack(loaded, true);
}

// The names of handlers and variables would give away part of a script, so listing them is under
// the same lock as the text.
TEST_F(ProtectedStackTest, ALockedStackListsNoneOfItsHandlersOrVariables)
{
    ZRProtectedStack* stack = NewProtectable("Lister", 1);
    stack->SetScript(Utf8("local sSecretLocal\non secretHandler\nend secretHandler\n").Get());
    stack->GetCurrentCard()->SetScript(Utf8("on cardHandler\nend cardHandler\n").Get());
    EXPECT_EQ(Set(stack, kZRPropertyPassword, "secret"), "");
    Save(stack, "lister");
    ZRProtectedStack* loaded = Load("lister");
    ASSERT_NE(loaded, nullptr);
    ZRCard* card = loaded->GetCurrentCard();
    ASSERT_NE(card, nullptr);
    // Like Get, but lets the caller choose the effective form of the property, which for a card
    // also takes in the handlers along its message path.
    auto get = [&](ZRObject* object, ZRPropertyCode code, bool effective) {
        ZRAutoRef<ZRStringRef> text;
        if (!object->GetStringProp(m_context, 0, code, effective, text.Out())) {
            m_context.SetStatus(kZRExecStatusNormal);
            return "error " + Errors();
        }
        return ToUtf8(text.Get());
    };
    // Locked: asking the stack itself is refused, and its handlers stay out of a card's path.
    EXPECT_EQ(get(loaded, kZRPropertyWexAvailableHandlers, false), "error 564,0,0");
    EXPECT_EQ(get(loaded, kZRPropertyWexAvailableVariables, false), "error 564,0,0");
    EXPECT_EQ(get(card, kZRPropertyWexAvailableHandlers, false), "error 564,0,0");
    // The effective list is not refused as a whole. It comes back without the handlers of the
    // locked objects, so the test looks for names and not for an error.
    std::string path = get(card, kZRPropertyWexAvailableHandlers, true);
    EXPECT_EQ(path.find("secretHandler"), std::string::npos) << path;
    EXPECT_EQ(path.find("cardHandler"), std::string::npos) << path;

    EXPECT_EQ(Set(loaded, kZRPropertyPassKey, "secret"), "");
    EXPECT_NE(get(loaded, kZRPropertyWexAvailableHandlers, false).find("secretHandler"), std::string::npos);
    EXPECT_NE(get(loaded, kZRPropertyWexAvailableVariables, false).find("sSecretLocal"), std::string::npos);
    // Once unlocked, the same request on the card lists its own handler and the one of the stack
    // above it.
    path = get(card, kZRPropertyWexAvailableHandlers, true);
    EXPECT_NE(path.find("secretHandler"), std::string::npos) << path;
    EXPECT_NE(path.find("cardHandler"), std::string::npos) << path;
    ZRdispatcher->DestroyStack(loaded, true);
}

// Tests the rule from both sides, since each property has to refuse while the other is in force.
// Both refusals give error 887.
TEST_F(ProtectedStackTest, ScriptOnlyStacksAndPasswordsExcludeEachOther)
{
    ZRProtectedStack* stack = NewProtectable("Script", 1);
    stack->SetScriptOnly(true);
    EXPECT_EQ(Set(stack, kZRPropertyPassword, "secret"), "error 887,0,0");
    // A refused password must leave nothing behind, or the stack would count as protected in spite
    // of the error.
    EXPECT_FALSE(stack->HasPassword());
    // Nor does a stack with a password become script-only.
    stack->SetScriptOnly(false);
    EXPECT_EQ(Set(stack, kZRPropertyPassword, "secret"), "");
    EXPECT_EQ(Set(stack, kZRPropertyScriptOnly, "true"), "error 887,0,0");
    EXPECT_FALSE(stack->IsScriptOnly());
}

// Fills a stack with a label, a font, nested properties, a long script and a substack, then asks
// at four versions that a save, a load and a second save give identical files.
TEST_F(ProtectedStackTest, ProtectedFilesSaveLoadAndSaveToTheSameBytes)
{
    ZRProtectedStack* stack = NewProtectable("Keeper", 3);
    stack->SetLabel(Utf8("Titre \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC").Get());
    // 70000 characters is more than a 16-bit length can count (65535), so the script has to pass
    // through the long form of a string at every version.
    stack->SetScript(Utf8(std::string(70000, 'x')).Get());
    stack->SetTextFont(ZRNAME("Arial"));
    ZRObjectPropertySet* set;
    ASSERT_TRUE(stack->EnsurePropertySet(kZREmptyName, true, &set));
    ASSERT_TRUE(set->EnsureProperties());
    ZRAutoRef<ZRArrayRef> inner;
    ASSERT_TRUE(ZRArrayCreateMutable(inner.Out()));
    // One value lies inside an inner array and one directly in the set, so that both levels are
    // covered when the file is searched for plain text.
    ASSERT_TRUE(ZRArrayStoreValue(inner.Get(), false, ZRNAME("x"), Utf8("nested secret").Get()));
    ASSERT_TRUE(ZRArrayStoreValue(set->properties, false, ZRNAME("point"), inner.Get()));
    ASSERT_TRUE(ZRArrayStoreValue(set->properties, false, ZRNAME("plain"), Utf8("plain secret").Get()));
    ZRStack* substack;
    ASSERT_TRUE(ZRModeCreateStack(&substack));
    ASSERT_TRUE(substack->SetNameFromCString("Inner"));
    stack->AddSubstack(substack);
    AppendCard(substack, "s1");
    substack->SetScript(Utf8("on openStack\n  beep\nend openStack\n").Get());
    EXPECT_EQ(Set(stack, kZRPropertyPassword, "secret"), "");

    for (uint32_t version : {2700u, 5500u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        // A key in force around the save and the load (as an enclosing stack's is) is the one in
        // force after each.
        ZRAutoRef<ZRDataRef> outer;
        ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("outer"), 5, outer.Out()));
        ZRStackSecuritySetKey(outer.Get());
        std::string first = Save(stack, "first" + std::to_string(version), version);
        // Compares the references and not the bytes: the very same key object must be back in
        // force, not an equal one.
        EXPECT_EQ(ZRStackSecurityGetKey(), outer.Get());
        EXPECT_EQ(uint8_t(first[kTagOffset]), 22);
        // Each word comes from another part of the stack: the password and property values, the
        // long script, the substack's script, the nested array, the label and the substack's name.
        // A part written outside the protection would show by its own word.
        for (const char* hidden : {"secret", "xxxxxxxx", "beep", "nested", "Titre", "Inner"})
            EXPECT_FALSE(Contains(first, hidden)) << hidden;

        ZRAutoRef<ZRStringRef> path = Utf8(Path("first" + std::to_string(version)));
        ZRIOHandle* handle = ZRFileOpen(path.Get(), 0, false, false, 0);
        ZRStack* read = nullptr;
        const char* error = nullptr;
        // The read is done without Load, which insists that no key is in force afterwards.
        EXPECT_EQ(ZRdispatcher->ReadStack(path.Get(), handle, nullptr, &read, &error), 0u);
        ZRIOHandleRelease(&handle);
        EXPECT_EQ(ZRStackSecurityGetKey(), outer.Get());
        ZRStackSecuritySetKey(nullptr);
        auto* loaded = dynamic_cast<ZRProtectedStack*>(read);
        ASSERT_NE(loaded, nullptr);

        // The stored script is in its hidden form here, and that form has as many characters as
        // the text.
        EXPECT_EQ(ZRStringGetLength(loaded->GetStoredScript()), 70000u);
        // The label has characters without a native form, which a 2700 file cannot keep, so it is
        // compared from 5500 on.
        if (version >= 5500) {
            EXPECT_EQ(ToUtf8(loaded->GetLabel()), ToUtf8(stack->GetLabel()));
        }
        ASSERT_NE(loaded->GetSubstacks(), nullptr);
        EXPECT_EQ(ToUtf8(ZRNameGetString(loaded->GetSubstacks()->GetName())), "Inner");
        EXPECT_EQ(ScriptText(loaded->GetSubstacks()), ScriptText(substack));
        EXPECT_EQ(ToUtf8(loaded->GetKeyText()), ToUtf8(stack->GetKeyText()));
        ZRAutoRef<ZRDataRef> password;
        ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("secret"), 6, password.Out()));
        // CheckPassword takes the password's bytes, here the six of "secret", and does not involve
        // the lock or its pause.
        EXPECT_TRUE(loaded->CheckPassword(password.Get()));

        // The outer key goes back in force so that the second save runs under the same conditions
        // as the first.
        ZRStackSecuritySetKey(outer.Get());
        std::string second = Save(loaded, "second" + std::to_string(version), version);
        ZRStackSecuritySetKey(nullptr);
        EXPECT_EQ(second, first);
        ZRdispatcher->DestroyStack(loaded, true);
    }
}

// The key text is part of what the file is protected with, so it must come back exactly, and a
// second save must give the same bytes.
TEST_F(ProtectedStackTest, KeyTextsComeBackAfterSaveAndLoad)
{
    // Nine characters are stored transformed, with a marker; other lengths as they are.
    for (const char* keyText : {"ABCDEFGH", "NINECHARS", "\xE9t\xE9 ABCDE", "A"}) {
        SCOPED_TRACE(keyText);
        ZRProtectedStack* stack = NewProtectable("Keyed", 1);
        EXPECT_EQ(Set(stack, kZRPropertyPassword, "pw"), "");
        ZRAutoRef<ZRStringRef> text;
        // Made from native bytes and not from UTF-8, so that 0xE9 is one character. The third text
        // is therefore nine characters long, like "NINECHARS", and takes the transformed form too.
        ASSERT_TRUE(ZRStringCreateWithNativeChars(keyText, uint32_t(strlen(keyText)), text.Out()));
        stack->SetKeyText(text.Get());
        std::string file = Save(stack, "keyed");
        // Applies to the two texts of nine characters. The others are stored as they are, so the
        // file may well contain them.
        if (strlen(keyText) == 9) {
            EXPECT_FALSE(Contains(file, keyText));
        }
        ZRProtectedStack* loaded = Load("keyed");
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(ZRStringIsEqualTo(loaded->GetKeyText(), text.Get(), kZRStringOptionExact));
        EXPECT_EQ(Save(loaded, "again"), file);
        ZRdispatcher->DestroyStack(loaded, true);
        // Each pass makes a stack of the same name, so the old one is taken from the dispatcher
        // and freed before the next. RemoveMainStack hands the stack back to the caller, hence the
        // delete.
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}

TEST_F(ProtectedStackTest, PasswordsNeverReachTheErrorListOrTheResult)
{
    // Text counts by its UTF-8 bytes, so two texts that have no native form never pass for each
    // other (nor for question marks).
    struct Case { const char* password; const char* wrong; };
    // The wrong texts are near misses: one letter short, an umlaut replaced by a plain vowel,
    // question marks for three characters without a native form, and another case. The empty
    // password stands for a stack with no protection.
    static constexpr Case kCases[] = {
        {"plain ascii", "plain asci"},
        {"p\xC3\xA4sswort", "passwort"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "???"},
        {"ninechars", "NINECHARS"},
        {"", "anything"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.password);
        ZRProtectedStack* stack = NewProtectable("Quiet", 1);
        ZRExecContextClearResult(nullptr);
        // Collects what a script could have seen after each step, so that one search at the end
        // covers property values, results and errors together.
        std::string seen;
        EXPECT_EQ(Set(stack, kZRPropertyPassword, c.password), "");
        seen += Get(stack, kZRPropertyPassword) + "|" + ResultText() + "|";
        Save(stack, "quiet");
        ZRProtectedStack* loaded = Load("quiet");
        ASSERT_NE(loaded, nullptr);
        bool protectedStack = *c.password != '\0';
        EXPECT_EQ(Get(loaded, kZRPropertyPassKey), protectedStack ? "false" : "true");
        std::string wrong = Set(loaded, kZRPropertyPassKey, c.wrong);
        // Without protection there is nothing to check a passkey against, so "anything" is
        // accepted in silence.
        EXPECT_EQ(wrong, protectedStack ? "error 558,0,0" : "");
        // Set has already emptied the list into its own text, so Errors() here picks up whatever
        // was left beyond that.
        seen += wrong + "|" + ResultText() + "|" + Errors() + "|";
        EXPECT_EQ(Set(loaded, kZRPropertyPassKey, c.password), "");
        EXPECT_EQ(Get(loaded, kZRPropertyPassKey), "true");
        seen += Get(loaded, kZRPropertyPassword) + "|" + ResultText() + "|" + Errors();
        // Skipped for the empty password, because an empty text is found in any string and the
        // check would fail without cause.
        if (protectedStack) {
            EXPECT_FALSE(Contains(seen, c.password)) << seen;
            EXPECT_FALSE(Contains(seen, c.wrong)) << seen;
        }
        ZRdispatcher->DestroyStack(loaded, true);
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}

// A copy must not be a way round the lock: copying a locked stack gives one that is protected and
// locked as well.
TEST_F(ProtectedStackTest, CopiesKeepThePasswordAndTheLock)
{
    ZRProtectedStack* stack = NewProtectable("Original", 1);
    EXPECT_EQ(Set(stack, kZRPropertyPassword, "secret"), "");
    Save(stack, "original");
    ZRProtectedStack* loaded = Load("original");
    ASSERT_NE(loaded, nullptr);
    ZRStack* copy = nullptr;
    ASSERT_TRUE(ZRModeCopyStack(loaded, &copy));
    auto* protectedCopy = dynamic_cast<ZRProtectedStack*>(copy);
    ASSERT_NE(protectedCopy, nullptr);
    EXPECT_TRUE(protectedCopy->HasPassword());
    EXPECT_TRUE(protectedCopy->IsStoredProtected());
    EXPECT_EQ(Get(protectedCopy, kZRPropertyPassKey), "false");
    EXPECT_EQ(Set(protectedCopy, kZRPropertyPassKey, "secret"), "");
    // The lock state belongs to each stack by itself, so unlocking the copy leaves its source
    // locked.
    EXPECT_EQ(Get(loaded, kZRPropertyPassKey), "false");
    // The copy was not registered with the dispatcher, so it is deleted directly, while the loaded
    // stack is destroyed through the dispatcher.
    delete copy;
    ZRdispatcher->DestroyStack(loaded, true);

    // A plain stack copies as an unprotected one of the build's class.
    ZRStack plain;
    // The source is a base ZRStack, which holds no password or lock. The copy still has to be of
    // the protected class, so that it can be given a password later.
    ASSERT_TRUE(ZRModeCopyStack(&plain, &copy));
    ASSERT_NE(dynamic_cast<ZRProtectedStack*>(copy), nullptr);
    EXPECT_FALSE(copy->HasPassword());
    EXPECT_TRUE(copy->IsContentAccessible());
    delete copy;
}

namespace {

// Each object's script is held hidden (and not as its text) exactly when hidden says so, and
// always reads back as its text.
void ExpectScripts(const std::vector<std::pair<ZRObject*, std::string>>& objects, bool hidden)
{
    // Takes the objects with their expected texts, so one list can be checked before and after
    // each change of password. The text serves as the trace, which tells a failing object from the
    // rest.
    for (const auto& [object, text] : objects) {
        SCOPED_TRACE(text);
        EXPECT_EQ(object->IsScriptHidden(), hidden);
        EXPECT_EQ(ScriptText(object), text);
        // Hiding keeps the number of UTF-16 units, so lengths agree in both states. Utf8(text) is
        // measured, not the std::string, since a character outside ASCII takes more bytes than
        // units.
        EXPECT_EQ(ZRStringGetLength(object->GetStoredScript()), ZRStringGetLength(Utf8(text).Get()));
        if (hidden) {
            EXPECT_NE(ToUtf8(object->GetStoredScript()), text);
            // "handler" occurs in every script used with this check, so finding it would mean that
            // part of the text was left as it was.
            EXPECT_FALSE(Contains(ToUtf8(object->GetStoredScript()), "handler"));
        }
    }
}

}  // namespace

// Follows the scripts of a stack, its cards and a substack through setting a password, four file
// versions, a copy and removing the passwords again.
TEST_F(ProtectedStackTest, AProtectedStackKeepsItsScriptsHiddenInMemory)
{
    // Texts of every width: the hidden form must give back every unit, surrogates included.
    const std::string stackScript = "on openStack\n  put \"stack handler\"\nend openStack\n";
    // The three scripts differ in width: the first is plain ASCII, this one adds an accented
    // letter that fits native text, and the next has a CJK character and an emoji that takes two
    // UTF-16 units.
    const std::string cardScript = "on openCard\n  put \"card handler \xC3\xA9t\xC3\xA9\"\nend openCard\n";
    const std::string innerScript = "on closeStack\n  put \"inner handler \xE6\x97\xA5\xF0\x9F\x98\x80\"\nend closeStack\n";
    ZRProtectedStack* stack = NewProtectable("Hidden", 2);
    stack->SetScript(Utf8(stackScript).Get());
    stack->GetCards()->SetScript(Utf8(cardScript).Get());
    ZRStack* inner;
    ASSERT_TRUE(ZRModeCreateStack(&inner));
    ASSERT_TRUE(inner->SetNameFromCString("Inner"));
    stack->AddSubstack(inner);
    ZRCard* innerCard = AppendCard(inner, "s1");
    inner->SetScript(Utf8(innerScript).Get());
    innerCard->SetScript(Utf8(cardScript).Get());
    // The order counts, because the last checks pick entries by index: 0 and 1 are the stack and
    // its card, 2 and 3 the substack and its card.
    std::vector<std::pair<ZRObject*, std::string>> objects = {
        {stack, stackScript}, {stack->GetCards(), cardScript}, {inner, innerScript}, {innerCard, cardScript}};
    ExpectScripts(objects, false);

    // A password hides every script of the family at once; they still compile and read.
    EXPECT_EQ(Set(stack, kZRPropertyPassword, "secret"), "");
    ExpectScripts(objects, true);
    // The stack is unlocked for whoever set the password, so the property gives the plain text
    // although it is held hidden.
    EXPECT_EQ(Get(stack->GetCards(), kZRPropertyScript), cardScript);
    ASSERT_TRUE(stack->ParseScript(false, true));
    EXPECT_NE(stack->FindHandler(kZRScriptHandlerTypeCommand, ZRNAME("openStack")), nullptr);
    ASSERT_TRUE(inner->ParseScript(false, true));
    EXPECT_NE(inner->FindHandler(kZRScriptHandlerTypeCommand, ZRNAME("closeStack")), nullptr);

    // A script set by a script joins them.
    ZRCard* second = stack->GetCards()->Next<ZRCard>();
    const std::string setScript = "on mouseUp\n  put \"set handler\"\nend mouseUp\n";
    EXPECT_EQ(Set(second, kZRPropertyScript, setScript), "");
    // Becomes entry 4, a card of the outer stack, and so follows the outer password in the checks
    // at the end.
    objects.emplace_back(second, setScript);
    ExpectScripts(objects, true);

    // Saved as text under the key at every format, read back hidden, and the same bytes again.
    for (uint32_t version : {2700u, 5500u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        // The same name is saved over for each version, so the load that follows reads the version
        // just written.
        std::string file = Save(stack, "hidden", version);
        EXPECT_FALSE(Contains(file, "handler"));
        ZRProtectedStack* loaded = Load("hidden");
        ASSERT_NE(loaded, nullptr);
        ZRCard* loadedCard = loaded->GetCards();
        ZRStack* loadedInner = loaded->GetSubstacks();
        ASSERT_NE(loadedCard, nullptr);
        ASSERT_NE(loadedInner, nullptr);
        ASSERT_NE(loadedInner->GetCards(), nullptr);
        // The scripts that fit native text come first, the outer stack and its two cards, because
        // versions below 7000 cut the list after the third entry.
        std::vector<std::pair<ZRObject*, std::string>> read = {{loaded, stackScript},
                                                               {loadedCard, cardScript},
                                                               {loadedCard->Next<ZRCard>(), setScript},
                                                               {loadedInner, innerScript},
                                                               {loadedInner->GetCards(), cardScript}};
        if (version < 7000) {
            // Native text holds no CJK: only the scripts that fit are compared.
            read.resize(3);
        }
        ExpectScripts(read, true);
        // Compiling starts from the hidden script just read, so finding the handler shows that the
        // compiler gets the real text even while the stack is locked.
        ASSERT_TRUE(loadedCard->ParseScript(false, true));
        EXPECT_NE(loadedCard->FindHandler(kZRScriptHandlerTypeCommand, ZRNAME("openCard")), nullptr);
        EXPECT_EQ(Save(loaded, "again", version), file);
        ZRdispatcher->DestroyStack(loaded, true);
    }

    // A copy of a hidden object reads the same text.
    ZRStack* copy = nullptr;
    ASSERT_TRUE(ZRModeCopyStack(stack, &copy));
    // The copy holds its script hidden too, so its text is checked through the same reader and not
    // by comparing the stored forms.
    EXPECT_TRUE(copy->IsScriptHidden());
    EXPECT_EQ(ScriptText(copy), stackScript);
    delete copy;

    // Without a password the scripts are text again, but for a substack's own password.
    EXPECT_EQ(Set(inner, kZRPropertyPassword, "own"), "");
    EXPECT_EQ(Set(stack, kZRPropertyPassword, ""), "");
    // Removing the outer password turns entries 0, 1 and 4 back to text, while the substack and
    // its card, entries 2 and 3, stay hidden under "own".
    ExpectScripts({objects[0], objects[1], objects[4]}, false);
    ExpectScripts({objects[2], objects[3]}, true);
    // With the last password gone, all five scripts must be plain again and equal to what was
    // first set.
    EXPECT_EQ(Set(inner, kZRPropertyPassword, ""), "");
    ExpectScripts(objects, false);
}
