// "create" and "new": a stack, a script-only stack, a card of a stack, a control (button, menu,
// field, group or background), a widget of a kind, a folder, or an alias of a file; "clone" of an
// object. Images, graphics, scrollbars, players and EPS have no class yet: naming one is a parse
// failure, as for an unbuilt command.
// "launch": a document, a URL or an application. "define" and "undefine", read and ignored.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;

class ZRCreateStatement : public ZRStatement {
public:
    ~ZRCreateStatement() override;
    // ["invisible"] kind [name] ["in" container | "with" group (stacks)] | ["invisible"] "widget"
    // [name] "as" kind ["in" container] | "folder" name | "alias" name "to" ["file" | "folder"]
    // target.
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    uint32_t m_kind = 0;  // a chunk-term code; 0 none
    ZRExpression* m_name = nullptr;
    ZRExpression* m_target = nullptr;  // the alias's
    ZRExpression* m_widgetKind = nullptr;
    ZRChunk* m_container = nullptr;
    bool m_folder = false;
    bool m_alias = false;
    bool m_visible = true;
    bool m_scriptOnly = false;
};

// clone ["invisible"] object ["as" name].
class ZRCloneStatement : public ZRStatement {
public:
    ~ZRCloneStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_object = nullptr;
    ZRExpression* m_name = nullptr;
    bool m_visible = true;
};

// "launch": [document | url [in widget]] text, or application, or document "with" application.
class ZRLaunchStatement : public ZRStatement {
public:
    ~ZRLaunchStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRExpression* m_document = nullptr;
    ZRExpression* m_application = nullptr;
    ZRChunk* m_widget = nullptr;
    bool m_url = false;
};

// define | undefine name [("of" | "on")] object: read and then ignored.
class ZRDefineStatement : public ZRStatement {
public:
    ~ZRDefineStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext&) override {}

private:
    ZRChunk* m_object = nullptr;
};
