// export (snapshots and images to files or containers, with masks, palettes and metadata) and
// import (snapshots and picture files made into images).
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;

class ZRExportStatement : public ZRStatement {
public:
    ~ZRExportStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    uint32_t m_format = 0;
    uint32_t m_source = 0;  // the source word's format code; 0 for an object, 28 to an array
    ZRExpression* m_rect = nullptr;
    ZRExpression* m_window = nullptr;
    ZRExpression* m_display = nullptr;
    ZRExpression* m_file = nullptr;
    ZRExpression* m_mask = nullptr;
    uint32_t m_paletteKind = 0;  // 0 none, 1 standard, 2 optimized, 3 custom colours
    ZRExpression* m_paletteColors = nullptr;
    ZRExpression* m_colorCount = nullptr;
    ZRChunk* m_object = nullptr;
    ZRChunk* m_destination = nullptr;
    ZRExpression* m_size = nullptr;
    bool m_withEffects = true;
    ZRExpression* m_metadata = nullptr;
};

class ZRImportStatement : public ZRStatement {
public:
    ~ZRImportStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    uint32_t m_kind = 0;
    ZRExpression* m_source = nullptr;  // the rectangle of a snapshot, else the file path
    ZRExpression* m_window = nullptr;  // the window of a snapshot, else the mask path
    ZRExpression* m_display = nullptr;
    ZRChunk* m_object = nullptr;  // the object of a snapshot, else the container
    ZRExpression* m_size = nullptr;
    bool m_withEffects = true;
};
