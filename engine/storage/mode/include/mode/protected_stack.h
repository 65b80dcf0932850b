// The stack class of the build: a stack that can carry a password. A protected stack keeps a key
// text (eight random upper-case letters made when its password is set) and its key data, the
// SHA-256 of the key text and the password; it is saved as a tag-22 record whose text and
// extended data pass through the key's transform, and opens locked until a script sets the right
// "passkey". None of this is security: the key data that undoes the transform lies in the file
// beside the records, so protection only keeps scripts from casual reading. Passwords and
// passkeys never reach error lists, results or logs, and the copies made of them are cleared.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/stack.h"

class ZRProtectedStack : public ZRStack {
public:
    ZRProtectedStack() = default;
    // A copy of source (the stack copy rules), with its key text, key data, lock and stored form
    // when source is a protected stack.
    explicit ZRProtectedStack(const ZRStack& source);
    ~ZRProtectedStack() override;

    // The two rows "password" and "passkey", chained to the stack's table.
    const ZRPropertyTable* GetPropertyTable() const override;
    // Without key data the plain record (tag 3); else tag 22, the key text (a 9-character one in
    // its stored form), the key data, then the records under the key. The key in force before is
    // restored.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool force, uint32_t version) override;
    // Tags 3 and 22; the key in force before is restored on every path.
    ZRIOStatus LoadStack(ZRIOHandle* handle, uint32_t version, uint8_t tag) override;
    // The substacks are read under this stack's key.
    ZRIOStatus LoadSubstacks(ZRIOHandle* handle, uint32_t version) override;
    bool HasPassword() const override;
    // Unlocked, and so is the main stack of a substack (whose records its main stack's key
    // covers).
    bool IsContentAccessible() const override;
    // While the stack (or its main stack) has a password, the scripts of its objects are held
    // hidden in memory; a script read or set then goes into that form.
    void LockScript(ZRObject& object) override;
    bool HidesScripts() const;

    // Whether the candidate's bytes are the password: always for a stack without key data; else
    // when the digest of the key text and the candidate equals the key data (compared in constant
    // time).
    bool CheckPassword(ZRDataRef candidate) const;

    // The key text (borrowed; empty by default) and a new one (retained); the key data (borrowed;
    // null when none) and whether the stack was read from the protected record.
    ZRStringRef GetKeyText() const;
    void SetKeyText(ZRStringRef text);
    ZRDataRef GetKeyData() const { return m_keyData; }
    bool IsStoredProtected() const { return m_storedProtected; }

    // The "password" setter: refused with 887 on a script-only stack and with 564 on a locked
    // protected stack; an empty value removes the protection, any other makes a new key text and
    // the key data from it. The "passkey" setter: the right one unlocks the stack; a wrong one
    // pauses (ZRprotectedstacksleep) and gives 558. Neither records the value anywhere. False
    // with the context's status at error when refused.
    bool SetPassword(ZRExecContext& context, ZRValueRef value);
    bool SetPasskey(ZRExecContext& context, ZRValueRef value);

private:
    ZRStringRef m_keyText = nullptr;
    ZRDataRef m_keyData = nullptr;
    bool m_unlocked = true;
    bool m_storedProtected = false;
};

// The pause after a wrong passkey, in milliseconds; tests put a function here that does not wait.
extern void (*ZRprotectedstacksleep)(uint32_t milliseconds);
