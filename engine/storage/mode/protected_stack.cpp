// The protected stack: its record forms, its lock, the "password" and "passkey" rows, and the
// stack factories. Key data is SHA-256(key text as UTF-8, a zero byte, password bytes); a
// password that is data counts by its bytes, any other value by its text in UTF-8. Every copy of
// a password's bytes made here is cleared before it is released.
#include "mode/protected_stack.h"

#include <new>

#include "exec/exec_context.h"
#include "exec/script_error.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system.h"
#include "foundation/value.h"
#include "mode/stack_factory.h"
#include "objects/object_visitor.h"
#include "objects/property_table.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "storage/digest.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"
#include "storage/stack_security.h"

namespace {

constexpr ZRScriptErrorCode kErrorWrongPasskey = 558;
constexpr ZRScriptErrorCode kErrorStackLocked = 564;
constexpr ZRScriptErrorCode kErrorScriptOnly = 887;
constexpr uint32_t kKeyTextLength = 8;
// A key text of this length is stored transformed, with a marker character after it.
constexpr uint32_t kShortKeyTextLength = 9;
// Save appends this character to a transformed nine-byte key text, which makes it ten bytes long.
// LoadStack recognises the form by that length alone and does not compare the character.
constexpr char kShortKeyTextMarker = '0';
constexpr uint32_t kKeyDataLength = 32;
constexpr uint32_t kWrongPasskeyPause = 1000;

void SleepMilliseconds(uint32_t milliseconds)
{
    // The clock is counted in microseconds, so a pause of 1000 milliseconds sets the deadline
    // 1,000,000 ticks ahead. The cast comes first so that the product is formed in 64 bits.
    uint64_t deadline = ZRPlatformClockNow() + uint64_t(milliseconds) * 1000;
    ZRPlatformWaitOutcome outcome;
    // A wake meant for the run loop must not cut the pause short.
    while (ZRPlatformClockNow() < deadline && ZRPlatformWait(deadline, &outcome) &&
           outcome != ZRPlatformWaitOutcome::kTimedOut) {
    }
    // A wait that fails ends the loop early. Its error is dropped here so that it does not mix
    // with the one the caller raises next.
    ZRErrorReset();
}

// Clears the bytes of a data value made here, before it is released.
void ClearOwned(ZRDataRef data)
{
    if (data != nullptr && ZRDataGetLength(data) != 0)
        ZRMemoryClearSecure(const_cast<uint8_t*>(ZRDataGetBytePtr(data)), ZRDataGetLength(data));
}

// A password or passkey value as bytes: a data value's own (borrowed into *out, *owned false),
// any other value's text as UTF-8 (a copy of ours, *owned true). False with the context's status
// at error.
bool SecretBytes(ZRExecContext& context, ZRValueRef value, ZRDataRef* out, bool* owned)
{
    // Data is taken byte for byte, with no trip through text. The bytes still belong to the
    // script's value, so they must not be cleared, and *owned stays false to say so.
    if (value != nullptr && ZRValueGetTypeCode(value) == kZRValueTypeCodeData) {
        *out = static_cast<ZRDataRef>(ZRValueRetain(value));
        *owned = false;
        return true;
    }
    ZRAutoRef<ZRStringRef> text;
    if (!context.ConvertToString(value, text.Out()))
        return false;
    // The encoded copy is a new data value that only this code holds, which is why *owned is set
    // once it exists.
    if (!ZRStringEncode(text.Get(), kZRStringEncodingUTF8, false, out)) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return false;
    }
    *owned = true;
    return true;
}

// Holds a secret's bytes and clears them when they are ours.
class Secret {
public:
    ~Secret()
    {
        // Clearing has to come before the release, since the bytes may be gone afterwards.
        // Borrowed data is only released: wiping it would destroy the value the script still
        // holds.
        if (m_owned)
            ClearOwned(m_data);
        ZRValueRelease(m_data);
    }
    // Call this once per Secret, because a second call would overwrite m_data without releasing
    // it. After a failure the destructor still copes with the null m_data.
    bool Take(ZRExecContext& context, ZRValueRef value) { return SecretBytes(context, value, &m_data, &m_owned); }
    ZRDataRef Get() const { return m_data; }

private:
    ZRDataRef m_data = nullptr;
    bool m_owned = false;
};

// SetPassword and CheckPassword both come through here, so the order of the parts must not change
// or stored key data stops matching. With key text "ABCDEFGH" and password "x" the hash covers ten
// bytes: eight letters, the zero byte and one password byte.
void Digest(ZRStringRef keyText, ZRDataRef password, uint8_t out[kKeyDataLength])
{
    ZRSHA256State state;
    ZRSHA256Init(&state);
    char* text = nullptr;
    size_t length = 0;
    if (ZRStringConvertToUTF8(keyText, &text, &length))
        ZRSHA256Update(&state, text, length);
    else
        ZRErrorReset();
    ZRMemoryDeallocate(text);
    // The separator keeps the two parts apart: without it "AB" with "C" and "A" with "BC" would
    // hash the same bytes.
    const uint8_t zero = 0;
    ZRSHA256Update(&state, &zero, 1);
    ZRSHA256Update(&state, ZRDataGetBytePtr(password), ZRDataGetLength(password));
    ZRSHA256Final(&state, out);
    // The hash state has taken in password bytes, so it is wiped like any other copy.
    ZRMemoryClearSecure(&state, sizeof state);
}

// Eight random upper-case letters.
bool MakeKeyText(ZRStringRef* out)
{
    // Each random byte is reduced modulo 26, so a byte of 27 gives 'B'. Eight letters also keep
    // new key texts clear of the nine-byte length that Save has to transform.
    ZRAutoRef<ZRDataRef> random;
    if (!ZRSRandomData(kKeyTextLength, random.Out()))
        return false;
    char text[kKeyTextLength];
    for (uint32_t i = 0; i < kKeyTextLength; ++i)
        text[i] = char('A' + ZRDataGetByteAtIndex(random.Get(), i) % 26);
    return ZRStringCreateWithNativeChars(text, kKeyTextLength, out);
}

// Restores the key in force when it goes.
class KeyScope {
public:
    // Save, LoadStack and LoadSubstacks open one of these before changing the key. It holds its
    // own reference, so the outer key outlives the change and comes back on every return path,
    // early error returns included.
    KeyScope() : m_outer(static_cast<ZRDataRef>(ZRValueRetain(ZRStackSecurityGetKey()))) {}
    ~KeyScope()
    {
        ZRStackSecuritySetKey(m_outer);
        ZRValueRelease(m_outer);
    }
    // A copy would release m_outer a second time and restore the key twice, so copying is ruled
    // out.
    KeyScope(const KeyScope&) = delete;
    KeyScope& operator=(const KeyScope&) = delete;

private:
    ZRDataRef m_outer;
};

// Reads a key string of the record as its raw bytes (untranslated) into *out.
ZRIOStatus ReadKeyBytes(ZRIOHandle* handle, ZRDataRef* out)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    // The arguments mirror the two-byte counted strings that Save writes, so the two sides must
    // change together.
    ZRIOStatus status = ZRIOReadCStringWithLength(&bytes, &length, handle, 2, true, false);
    if (status != kZRIOStatusNormal)
        return status;
    // The result is kept in a flag and tested later, so that the raw buffer is cleared and freed
    // whether or not the data value could be made.
    bool made = ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(bytes), length, out);
    if (bytes != nullptr) {
        ZRMemoryClearSecure(bytes, length);
        ZRMemoryDeallocate(bytes);
    }
    if (!made) {
        ZRErrorReset();
        return kZRIOStatusError;
    }
    return kZRIOStatusNormal;
}

// Brings every script of the stack, its cards, controls and substacks into the form its own
// stack keeps it in now: hidden while that stack (or its main stack) has a password, else text.
class ScriptHider : public ZRObjectVisitor {
public:
    bool OnObject(ZRObject* object) override
    {
        // The decision is made per object from the stack that owns it, so a substack with its own
        // password hides its scripts even under an open main stack. An object whose stack is not a
        // ZRProtectedStack, or that has none, counts as unprotected.
        auto* owner = dynamic_cast<ZRProtectedStack*>(object->GetStack().Get());
        bool hide = owner != nullptr && owner->HidesScripts();
        if (!(hide ? object->HideScript() : object->UnhideScript()))
            ZRErrorReset();
        return true;
    }
};

// Call this after m_keyData has changed: the visitor asks HidesScripts, which reads the new state,
// and an earlier call would leave the scripts in their old form.
void RefreshScripts(ZRStack* stack)
{
    ScriptHider hider;
    stack->Traverse(kZRObjectTraverseChildren | kZRObjectTraverseOwned, 0, hider);
}

ZRProtectedStack* ProtectedOf(const ZRKeyedObjectTarget& target)
{
    // The unchecked cast relies on the rows below being reachable only through the table that
    // ZRProtectedStack::GetPropertyTable returns. Don't put these handlers into a table of another
    // class.
    return static_cast<ZRProtectedStack*>(target.GetObject());
}

void GetPassword(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRValueRef& value)
{
    // Scripts learn only whether a password is set: true, or empty data when there is none.
    // Neither the password nor its digest is ever handed out.
    value = ZRValueRetain(ProtectedOf(target)->HasPassword() ? ZRValueRef(kZRTrue) : ZRValueRef(kZREmptyData));
}

void SetPasswordRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRValueRef value)
{
    // The result is dropped because a failure is already recorded in the context.
    ProtectedOf(target)->SetPassword(context, value);
}

void GetPasskey(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRValueRef& value)
{
    // This reports whether the content is open, not the passkey. A substack that is itself
    // unlocked still gives false while its main stack is locked.
    value = ZRValueRetain(ProtectedOf(target)->IsContentAccessible() ? ZRValueRef(kZRTrue) : ZRValueRef(kZRFalse));
}

void SetPasskeyRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRValueRef value)
{
    ProtectedOf(target)->SetPasskey(context, value);
}

constinit const ZRPropertyInfo kRows[] = {
    {kZRPropertyPassword, false, kZRPropertyTypeAny, {}, GetPassword, SetPasswordRow},
    {kZRPropertyPassKey, false, kZRPropertyTypeAny, {}, GetPasskey, SetPasskeyRow},
};

constinit const ZRPropertyTable kProtectedStackPropertyTable = {&kZRStackPropertyTable,
                                                                uint32_t(sizeof kRows / sizeof kRows[0]), kRows};

}  // namespace

// SetPasskey pauses through this pointer, so the pause can be swapped for another function. It
// must not be null, as it is called without a check.
void (*ZRprotectedstacksleep)(uint32_t milliseconds) = SleepMilliseconds;

// --- Factories ---

bool ZRModeCreateStack(ZRStack** out)
{
    // The nothrow form turns lack of memory into a null pointer, which is reported as an error
    // instead of an exception. *out is written only on success.
    ZRStack* stack = new (std::nothrow) ZRProtectedStack;
    if (stack == nullptr)
        return ZRErrorThrowOutOfMemory();
    *out = stack;
    return true;
}

bool ZRModeCopyStack(const ZRStack* source, ZRStack** out)
{
    // The source may be any ZRStack; the constructor below finds out for itself whether there is
    // protection to carry over.
    ZRStack* stack = new (std::nothrow) ZRProtectedStack(*source);
    if (stack == nullptr)
        return ZRErrorThrowOutOfMemory();
    *out = stack;
    return true;
}

// --- The class ---

ZRProtectedStack::ZRProtectedStack(const ZRStack& source) : ZRStack(source)
{
    // A plain stack as source leaves the fields at their defaults. From a protected one the lock
    // state comes along too, so copying a locked stack gives a locked copy and is no way around
    // the password. Both stacks hold their own reference to the key values.
    if (const auto* protectedSource = dynamic_cast<const ZRProtectedStack*>(&source)) {
        m_keyText = protectedSource->m_keyText != nullptr ? ZRRetain(protectedSource->m_keyText) : nullptr;
        m_keyData = protectedSource->m_keyData != nullptr ? ZRRetain(protectedSource->m_keyData) : nullptr;
        m_unlocked = protectedSource->m_unlocked;
        m_storedProtected = protectedSource->m_storedProtected;
    }
}

ZRProtectedStack::~ZRProtectedStack()
{
    ZRValueRelease(m_keyText);
    ZRValueRelease(m_keyData);
}

const ZRPropertyTable* ZRProtectedStack::GetPropertyTable() const
{
    return &kProtectedStackPropertyTable;
}

// Empty key data counts as no password, the same as null.
bool ZRProtectedStack::HasPassword() const
{
    return m_keyData != nullptr && ZRDataGetLength(m_keyData) != 0;
}

bool ZRProtectedStack::IsContentAccessible() const
{
    // Both locks must be open: this stack's own, then the main stack's. The comparison with this
    // stops a main stack from asking itself without end.
    if (!m_unlocked)
        return false;
    ZRStack* main = const_cast<ZRProtectedStack*>(this)->GetMainStack();
    return main == nullptr || main == this || main->IsContentAccessible();
}

// This depends on a password being set, not on the lock: giving the right passkey opens the
// content but leaves the scripts hidden.
bool ZRProtectedStack::HidesScripts() const
{
    if (HasPassword())
        return true;
    ZRStack* main = const_cast<ZRProtectedStack*>(this)->GetMainStack();
    return main != nullptr && main != this && main->HasPassword();
}

void ZRProtectedStack::LockScript(ZRObject& object)
{
    // Out of memory the script stays as text: it still reads and runs the same.
    if (HidesScripts() && !object.HideScript())
        ZRErrorReset();
}

ZRStringRef ZRProtectedStack::GetKeyText() const
{
    // The reference is borrowed, and a missing key text comes back as the empty string, so callers
    // need no null check.
    return m_keyText != nullptr ? m_keyText : kZREmptyString;
}

void ZRProtectedStack::SetKeyText(ZRStringRef text)
{
    // The new text is retained before the old one is released, so passing the text already held
    // does no harm.
    ZRStringRef old = m_keyText;
    m_keyText = text != nullptr ? ZRRetain(text) : nullptr;
    ZRValueRelease(old);
}

bool ZRProtectedStack::CheckPassword(ZRDataRef candidate) const
{
    // With no password every candidate passes, which lets SetPasskey unlock such a stack with any
    // value.
    if (!HasPassword())
        return true;
    // LoadStack keeps key data of whatever length the record holds. Another length cannot match a
    // SHA-256 digest, and a shorter one would be read past its end in the loop below.
    if (ZRDataGetLength(m_keyData) != kKeyDataLength)
        return false;
    uint8_t digest[kKeyDataLength];
    Digest(GetKeyText(), candidate, digest);
    const uint8_t* expected = ZRDataGetBytePtr(m_keyData);
    // Differences are gathered over all 32 bytes instead of stopping at the first, so the time
    // taken does not tell how many bytes matched. Bytes 0x41 and 0x43 leave 0x02 here, and later
    // equal bytes cannot clear it.
    uint8_t difference = 0;
    for (uint32_t i = 0; i < kKeyDataLength; ++i)
        difference |= uint8_t(digest[i] ^ expected[i]);
    ZRMemoryClearSecure(digest, sizeof digest);
    return difference == 0;
}

bool ZRProtectedStack::SetPassword(ZRExecContext& context, ZRValueRef value)
{
    if (IsScriptOnly())
        return context.ThrowError(kErrorScriptOnly);
    // A password can be replaced or removed only while the content is open. The old one is not
    // asked for again, and a stack without a password passes this test even if locked.
    if (HasPassword() && !IsContentAccessible())
        return context.ThrowError(kErrorStackLocked);
    Secret password;
    if (!password.Take(context, value))
        return false;
    // An empty password removes the protection: key text and key data go together, and the scripts
    // then return to text unless the main stack has a password.
    if (ZRDataGetLength(password.Get()) == 0) {
        SetKeyText(nullptr);
        ZRValueRelease(m_keyData);
        m_keyData = nullptr;
        RefreshScripts(this);
        return true;
    }
    ZRAutoRef<ZRStringRef> keyText;
    uint8_t digest[kKeyDataLength];
    ZRAutoRef<ZRDataRef> keyData;
    // Everything new is built in locals first, so a failure at any step leaves the old password in
    // force. The digest is wiped on both outcomes.
    bool made = MakeKeyText(keyText.Out());
    if (made)
        Digest(keyText.Get(), password.Get(), digest);
    made = made && ZRDataCreateWithBytes(digest, kKeyDataLength, keyData.Out());
    ZRMemoryClearSecure(digest, sizeof digest);
    if (!made) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return false;
    }
    SetKeyText(keyText.Get());
    ZRValueRelease(m_keyData);
    // Take hands over the local's reference, while SetKeyText above retained one of its own.
    m_keyData = keyData.Take();
    // Whoever sets a password keeps access for now; the lock takes hold when the stack is next
    // loaded.
    m_unlocked = true;
    RefreshScripts(this);
    return true;
}

bool ZRProtectedStack::SetPasskey(ZRExecContext& context, ZRValueRef value)
{
    Secret passkey;
    if (!passkey.Take(context, value))
        return false;
    // Only this stack's lock is opened. A substack stays inaccessible until its main stack is open
    // as well.
    if (CheckPassword(passkey.Get())) {
        m_unlocked = true;
        return true;
    }
    // Each wrong attempt costs a second, which slows down guessing; a right one returns at once.
    ZRprotectedstacksleep(kWrongPasskeyPause);
    // The offered value is no hint of the error: it would put a password attempt into the list.
    return context.ThrowError(kErrorWrongPasskey);
}

// --- Records ---

ZRIOStatus ZRProtectedStack::Save(ZRIOHandle* handle, uint32_t part, bool force, uint32_t version)
{
    // Without a password the base class writes its ordinary record.
    if (!HasPassword())
        return ZRStack::Save(handle, part, force, version);
    char* text = nullptr;
    uint32_t length = 0;
    if (!ZRStringConvertToNative(GetKeyText(), &text, &length)) {
        ZRErrorReset();
        return kZRIOStatusError;
    }
    char stored[kShortKeyTextLength + 1];
    const char* keyText = text;
    // Nine bytes become ten in the record: the transformed text plus the marker. The eight letters
    // from MakeKeyText are written as they are.
    if (length == kShortKeyTextLength) {
        ZRStackSecurityTransform(nullptr, 0, reinterpret_cast<const uint8_t*>(text),
                                 reinterpret_cast<uint8_t*>(stored), kShortKeyTextLength);
        stored[kShortKeyTextLength] = kShortKeyTextMarker;
        keyText = stored;
        length = kShortKeyTextLength + 1;
    }
    KeyScope scope;
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordProtectedStack, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteCountedString(keyText, length, handle, 2, true);
    // keyText may point into this buffer, so it can be freed only after the string is written.
    ZRMemoryDeallocate(text);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteCountedString(reinterpret_cast<const char*>(ZRDataGetBytePtr(m_keyData)),
                                        ZRDataGetLength(m_keyData), handle, 2, true);
    if (status != kZRIOStatusNormal)
        return status;
    // The key comes into force only after both key strings are out, because LoadStack has to read
    // them before it can set the same key for the rest.
    ZRStackSecuritySetKey(m_keyData);
    status = SaveObjectRecord(handle, part, version);
    if (status == kZRIOStatusNormal)
        status = SaveStackRecord(handle, part, force, version);
    return status;
}

ZRIOStatus ZRProtectedStack::LoadStack(ZRIOHandle* handle, uint32_t version, uint8_t tag)
{
    if (tag != kZRObjectRecordStack && tag != kZRObjectRecordProtectedStack)
        return kZRIOStatusError;
    KeyScope scope;
    ZRAutoRef<ZRDataRef> keyText, keyData;
    ZRIOStatus status;
    m_storedProtected = tag == kZRObjectRecordProtectedStack;
    // The two forms differ in order. A protected record starts with the key strings, and the
    // object part follows under that key; a plain record has the object part first and the key
    // strings after it, with the outer key left in force.
    if (m_storedProtected) {
        status = ReadKeyBytes(handle, keyText.Out());
        if (status == kZRIOStatusNormal)
            status = ReadKeyBytes(handle, keyData.Out());
        if (status == kZRIOStatusNormal) {
            ZRStackSecuritySetKey(keyData.Get());
            status = ZRObject::Load(handle, version);
        }
    } else {
        status = ZRObject::Load(handle, version);
        if (status == kZRIOStatusNormal)
            status = ReadKeyBytes(handle, keyText.Out());
        if (status == kZRIOStatusNormal)
            status = ReadKeyBytes(handle, keyData.Out());
    }
    if (status != kZRIOStatusNormal)
        return status;

    uint32_t length = ZRDataGetLength(keyText.Get());
    uint8_t text[kShortKeyTextLength];
    const uint8_t* bytes = ZRDataGetBytePtr(keyText.Get());
    // Ten bytes mark the transformed form. The same call as in Save restores the nine bytes, and
    // the marker is left behind.
    if (length == kShortKeyTextLength + 1) {
        ZRStackSecurityTransform(nullptr, 0, bytes, text, kShortKeyTextLength);
        bytes = text;
        length = kShortKeyTextLength;
    }
    ZRAutoRef<ZRStringRef> keyString;
    if (!ZRStringCreateWithNativeChars(reinterpret_cast<const char*>(bytes), length, keyString.Out())) {
        ZRErrorReset();
        return kZRIOStatusError;
    }
    SetKeyText(ZRDataGetLength(keyText.Get()) != 0 ? keyString.Get() : nullptr);
    ZRValueRelease(m_keyData);
    m_keyData = ZRDataGetLength(keyData.Get()) != 0 ? keyData.Take() : nullptr;
    // Only a plain record without key data opens unlocked. A plain record with key data, or any
    // protected record, waits for SetPasskey.
    m_unlocked = !m_storedProtected && m_keyData == nullptr;
    // The stack's own script was read before its key data was known.
    if (!ZRStringIsEmpty(GetStoredScript()))
        LockScript(*this);
    // This must run while the scope is alive: in the protected form the rest of the record is
    // still read under the stack's key.
    return LoadStackRecord(handle, version);
}

ZRIOStatus ZRProtectedStack::LoadSubstacks(ZRIOHandle* handle, uint32_t version)
{
    KeyScope scope;
    // For versions above 1000 the substacks are read with this stack's key in force, or with none
    // if it has no password. Older ones keep the key that was set outside.
    if (version > 1000)
        ZRStackSecuritySetKey(m_keyData);
    return ZRStack::LoadSubstacks(handle, version);
}
