// Statements of edit mode and the clipboard: "select" (objects, "empty", or text of a field or
// button), "choose" (the current tool), "copy" and "cut" (the selection, objects, a text chunk of
// a field, or objects into a container), "paste", "undo" and "redo".
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;
struct ZRObjectChunkTarget;

class ZRSelectStatement : public ZRStatement {
public:
    ~ZRSelectStatement() override;

    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    void SelectText(ZRExecContext& ctxt, ZRObjectChunkTarget* marked);

    ZRChunk* m_targets = nullptr;  // none for "select empty"
    uint32_t m_preposition = kNoPreposition;
    bool m_text = false;

    static constexpr uint32_t kNoPreposition = 3;
};

class ZRChooseStatement : public ZRStatement {
public:
    ~ZRChooseStatement() override;

    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    uint32_t m_tool = 0;  // from the tool words; 0 when an expression names the tool
    ZRExpression* m_name = nullptr;
};

// "copy" and "cut" share their form; IsCut tells them apart.
class ZRCopyStatement : public ZRStatement {
public:
    ~ZRCopyStatement() override;

    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    virtual bool IsCut() const { return false; }

private:
    void CopyObjects(ZRExecContext& ctxt);

    ZRChunk* m_targets = nullptr;  // none: the selection
    ZRChunk* m_destination = nullptr;
};

class ZRCutStatement : public ZRCopyStatement {
public:
    bool IsCut() const override { return true; }
};

class ZRPasteStatement : public ZRStatement {
public:
    void Exec(ZRExecContext& ctxt) override;
};

class ZRUndoStatement : public ZRStatement {
public:
    void Exec(ZRExecContext& ctxt) override;
};

// Redoing is undoing again: "redo" itself does nothing.
class ZRRedoStatement : public ZRStatement {
public:
    void Exec(ZRExecContext&) override {}
};
