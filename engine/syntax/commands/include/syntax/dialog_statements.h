// "answer" and "ask": the notify and question dialogs and the file, folder and colour choosers.
// The kind word after the command (a code of the dialog-kinds table) chooses the form; the rest of
// the line is the prompt and the form's own clauses, then optionally "titled" and a title and
// "as sheet".
//   answer [kind] prompt [with button [or button ...]] [titled title] [as sheet]
//   answer color [with colour] | answer effect | answer printer | answer record | answer page setup
//   answer file(s) prompt [with initial] [with filter f | with type t [or type t ...] | of type f]
//   answer folder prompt [with initial]
//   ask [kind] prompt [with [hint] default] | ask password [clear] prompt [with default]
//   ask file prompt [with initial] [with filter f | with type t [or type t ...]]
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "syntax/expression.h"
#include "syntax/statement.h"

// Kind codes of the dialog-kinds table that the statements treat apart.
enum ZRDialogKind : uint32_t {
    kZRDialogKindPlain = 0,
    kZRDialogKindClear = 1,
    kZRDialogKindColor = 2,
    kZRDialogKindEffect = 3,
    kZRDialogKindError = 4,
    kZRDialogKindFile = 5,
    kZRDialogKindFolder = 6,
    kZRDialogKindInformation = 7,
    kZRDialogKindPassword = 8,
    kZRDialogKindPrinter = 9,
    kZRDialogKindQuestion = 11,
    kZRDialogKindRecord = 12,
    kZRDialogKindTitled = 13,
    kZRDialogKindWarning = 14,
    kZRDialogKindSheet = 15,
    kZRDialogKindFiles = 16,
    kZRDialogKindTypes = 17,
    kZRDialogKindPage = 19,
    kZRDialogKindSetup = 20,
    kZRDialogKindPageSetup = 21,
    kZRDialogKindHint = 22,
};

using ZRExpressionList = std::vector<std::unique_ptr<ZRExpression>>;

class ZRAnswerStatement : public ZRStatement {
public:
    ~ZRAnswerStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRParseStatus ParseFile(ZRScriptPoint& sp);
    void ExecFile(ZRExecContext& ctxt, ZRStringRef title);
    void ExecFolder(ZRExecContext& ctxt, ZRStringRef title);
    void ExecNotify(ZRExecContext& ctxt, ZRStringRef title);

    uint32_t m_kind = kZRDialogKindPlain;
    ZRExpression* m_title = nullptr;
    bool m_sheet = false;
    ZRExpression* m_first = nullptr;   // the prompt, or the initial colour
    ZRExpression* m_second = nullptr;  // the initial file or folder
    ZRExpression* m_filter = nullptr;
    ZRExpressionList m_list;  // the types of the file forms, the buttons of the others
};

class ZRAskStatement : public ZRStatement {
public:
    ~ZRAskStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRParseStatus ParseFile(ZRScriptPoint& sp);
    ZRParseStatus ParseText(ZRScriptPoint& sp);
    void ExecFile(ZRExecContext& ctxt, ZRStringRef title);

    uint32_t m_kind = kZRDialogKindPlain;
    ZRExpression* m_title = nullptr;
    bool m_sheet = false;
    bool m_hint = false;
    ZRExpression* m_prompt = nullptr;
    ZRExpression* m_second = nullptr;  // the default answer, or the initial file
    ZRExpression* m_filter = nullptr;
    ZRExpressionList m_types;
};
