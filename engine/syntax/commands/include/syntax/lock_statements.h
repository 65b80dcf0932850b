// "lock" and "unlock": of the screen (also for a visual effect, or with one when unlocking),
// messages, error dialogs, recent cards, moves, the cursor, menus, the colour table and the
// clipboard.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRExpression;
class ZRVisualStatement;

// The lock table's codes; kLockScreenForEffect is "lock screen for visual effect".
enum ZRLockForm : uint32_t {
    kZRLockColormap = 1,
    kZRLockCursor = 2,
    kZRLockErrorDialogs = 3,
    kZRLockMenus = 4,
    kZRLockMessages = 5,
    kZRLockMoves = 6,
    kZRLockRecent = 7,
    kZRLockScreen = 8,
    kZRLockScreenForEffect = 9,
    kZRLockClipboard = 10,
};

// lock ["the"] what; "lock screen for visual effect [in rect r]".
class ZRLockStatement : public ZRStatement {
public:
    ~ZRLockStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    uint32_t m_form = 0;
    ZRExpression* m_rectangle = nullptr;
};

// unlock ["the"] what; "unlock screen with [visual] effect".
class ZRUnlockStatement : public ZRStatement {
public:
    ~ZRUnlockStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    uint32_t m_form = 0;
    ZRVisualStatement* m_effect = nullptr;
};
