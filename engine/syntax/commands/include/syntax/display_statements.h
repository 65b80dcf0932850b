// "hide" and "show" (objects, with a visual effect or not, cards, groups, the message box and
// the bars) and "lock" and "unlock": of the screen (also for a visual effect, or with one when
// unlocking), messages, error dialogs, recent cards, moves, the cursor, menus, the colour table
// and the clipboard.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;
class ZRVisualStatement;

// The show/hide table's forms.
enum ZRShowForm : uint32_t {
    kZRShowAll = 1,
    kZRShowObject = 2,
    kZRShowBackground = 3,
    kZRShowBreak = 4,
    kZRShowCards = 5,
    kZRShowGroups = 6,
    kZRShowMarked = 7,
    kZRShowMenubar = 8,
    kZRShowMessageBox = 9,
    kZRShowCardWindow = 10,
    kZRShowPicture = 11,
    kZRShowTaskbar = 12,
    kZRShowTitlebar = 13,
    kZRShowWindow = 14,
};

// hide object ["with" ["visual"] effect] | hide word [words]; show likewise, with "at" a point,
// "all cards", "marked cards" and n "cards".
class ZRShowHideStatement : public ZRStatement {
public:
    explicit ZRShowHideStatement(bool show) : m_show(show) {}
    ~ZRShowHideStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRParseStatus ParseWord(ZRScriptPoint& sp, uint32_t code, const ZRScriptPoint& start);
    ZRParseStatus ParseObject(ZRScriptPoint& sp);
    ZRParseStatus ParseEffect(ZRScriptPoint& sp);
    // "at" and the position, when it follows.
    ZRParseStatus ParsePosition(ZRScriptPoint& sp);

    uint32_t m_form = kZRShowObject;
    ZRChunk* m_object = nullptr;
    ZRExpression* m_count = nullptr;  // "show n cards"
    ZRExpression* m_position = nullptr;
    ZRVisualStatement* m_effect = nullptr;
    bool m_show;
    bool m_card = false;  // "card picture" rather than "background picture"
};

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

class ZRHideStatement : public ZRShowHideStatement {
public:
    ZRHideStatement() : ZRShowHideStatement(false) {}
};

class ZRShowStatement : public ZRShowHideStatement {
public:
    ZRShowStatement() : ZRShowHideStatement(true) {}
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
