// "visual [effect] name [direction] [speed] [to destination] [with sound s] [and parameters]":
// queues a visual effect for the next card change or screen unlock. Hide, show and unlock keep
// one of these nodes for their "with visual effect" clause.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/types.h"
#include "syntax/expression.h"
#include "syntax/statement.h"

class ZRVisualStatement : public ZRStatement {
public:
    ~ZRVisualStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    struct Parameter {
        ZRAutoRef<ZRStringRef> name;
        std::unique_ptr<ZRExpression> value;
        bool isId = false;  // "id": the value goes as "id " and the value
    };

    ZRExpression* m_name = nullptr;
    ZRExpression* m_sound = nullptr;
    std::vector<Parameter> m_parameters;  // in the order written
    uint32_t m_effect = 0;
    uint32_t m_direction = 0;
    uint32_t m_speed = 32;
    uint32_t m_destination = 38;

private:
    // [effect] name words, the parameters read going to *parameters.
    ZRParseStatus ParseEffect(ZRScriptPoint& sp, std::vector<Parameter>* parameters);
    // The words after the name; the parameters read go to *parameters.
    ZRParseStatus ParseWords(ZRScriptPoint& sp, std::vector<Parameter>* parameters);
    // Reads the effect name's text again with this grammar, so that a variable holding
    // "wipe left slowly" names the effect, the direction and the speed.
    void ReadNameText(ZRExecContext& ctxt, ZRStringRef text);

    // The parameters found in the name's text by the last execution.
    std::vector<Parameter> m_textParameters;
};
