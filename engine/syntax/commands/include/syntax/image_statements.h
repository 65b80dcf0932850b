// The image statements: "crop", "flip" and "rotate" of an image control, and the image forms of
// "prepare".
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

// prepare "image" "file" path | prepare image chunk. The play node reads the other forms of
// "prepare" (clips and players) and hands these two here.
class ZRPrepareImageStatement : public ZRStatement {
public:
    ~ZRPrepareImageStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_path = nullptr;  // the file form
    ZRChunk* m_image = nullptr;      // the image form
};
