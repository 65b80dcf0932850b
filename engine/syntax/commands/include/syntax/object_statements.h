// Commands that change objects' state and structure in place: "disable", "enable", "hilite" and
// "unhilite" (of objects and menu items), "group", "ungroup", "place" and "relayer".
#pragma once
#include <cstdint>

#include "syntax/property_code.h"
#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;

// disable | enable | hilite | unhilite target list. Only the first target is acted on: a text
// chunk of a button names a menu item, anything else an object.
class ZRDisableStatement : public ZRStatement {
public:
    // The property each form sets ("disabled" or "hilite") and the value it stores.
    ZRDisableStatement(ZRPropertyCode property, bool value) : m_property(property), m_value(value) {}
    ~ZRDisableStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_targets = nullptr;
    ZRPropertyCode m_property;
    bool m_value;
};

// group [target list]: without targets, the selection.
class ZRGroupStatement : public ZRStatement {
public:
    ~ZRGroupStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_targets = nullptr;
};

// ungroup [group]: without one, the selected group.
class ZRUngroupStatement : public ZRStatement {
public:
    ~ZRUngroupStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_group = nullptr;
};

// place group {preposition} card.
class ZRPlaceStatement : public ZRStatement {
public:
    ~ZRPlaceStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_group = nullptr;
    ZRChunk* m_card = nullptr;
};

// relayer control ["to" ("front" | "back") "of" | "before" | "after"] ("layer" n | "owner" |
// object).
class ZRRelayerStatement : public ZRStatement {
public:
    ~ZRRelayerStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    enum Form : uint8_t { kFormNone = 0, kFormLayer = 1, kFormObject = 2, kFormOwner = 3 };

    ZRChunk* m_control = nullptr;
    ZRExpression* m_layer = nullptr;
    ZRChunk* m_target = nullptr;
    uint32_t m_relation = 0;
    Form m_form = kFormNone;
};
