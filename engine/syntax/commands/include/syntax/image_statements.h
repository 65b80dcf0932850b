// The image edit statements: "crop", "flip" and "rotate" of an image control.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;

// crop [image chunk] ["to"] rectangle. Without an image nothing is done.
class ZRCropStatement : public ZRStatement {
public:
    ~ZRCropStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_rectangle = nullptr;
    ZRChunk* m_image = nullptr;
};

// flip [image chunk] ("horizontal" | "vertical" and their synonyms).
class ZRFlipStatement : public ZRStatement {
public:
    ~ZRFlipStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    uint32_t m_direction = 0;  // 1 horizontal, 2 vertical
    ZRChunk* m_image = nullptr;
};

// rotate [image chunk] ["by"] angle.
class ZRRotateStatement : public ZRStatement {
public:
    ~ZRRotateStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_angle = nullptr;
    ZRChunk* m_image = nullptr;
};
