// The subwindow commands: toplevel, modeless, palette, modal, sheet, drawer, pulldown, popup and
// option, one class told its window mode by the factory.
//   mode (stack | "widget" kind) ["at" position] ["in" ("this" | "current") [stack | window]
//        | "in" (stack | window) ["of"] [stack | window] parent] ["aligned" ["to"] alignment]
//        ["with" ["properties"] properties]
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;
class ZRStack;

class ZRSubwindowStatement : public ZRStatement {
public:
    explicit ZRSubwindowStatement(uint32_t mode) : m_mode(mode) {}
    ~ZRSubwindowStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    void ExecWidget(ZRExecContext& ctxt);
    void ExecDrawer(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef name);

    ZRChunk* m_target = nullptr;  // the stack, button or name; none in the widget form
    ZRExpression* m_widgetKind = nullptr;
    ZRExpression* m_parent = nullptr;
    ZRExpression* m_position = nullptr;
    ZRExpression* m_alignment = nullptr;
    ZRExpression* m_properties = nullptr;
    uint32_t m_mode;
    bool m_thisWindow = false;
};
