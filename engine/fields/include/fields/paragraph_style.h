// A paragraph's attributes as the interchange formats carry them: what the walker reports for each
// paragraph and what the readers give the paragraphs they make. The two functions at the bottom are
// the only place that maps this record to and from the attributes a paragraph keeps.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/types.h"

class ZRParagraph;

// Presence bits of a paragraph style.
enum : uint32_t {
    kZRParagraphStyleTextAlign = 0x1,
    kZRParagraphStyleList = 0x2,  // listStyle and listDepth
    kZRParagraphStyleListIndex = 0x4,
    kZRParagraphStyleFirstIndent = 0x8,
    kZRParagraphStyleListIndent = 0x10,
    kZRParagraphStyleLeftIndent = 0x20,
    kZRParagraphStyleRightIndent = 0x40,
    kZRParagraphStyleSpaceAbove = 0x80,
    kZRParagraphStyleSpaceBelow = 0x100,
    kZRParagraphStyleTabStops = 0x200,
    kZRParagraphStyleTabAlign = 0x400,
    kZRParagraphStyleBackgroundColor = 0x800,
    kZRParagraphStyleBorderColor = 0x1000,
    kZRParagraphStyleBorderWidth = 0x2000,
    kZRParagraphStylePadding = 0x4000,
    kZRParagraphStyleHGrid = 0x8000,
    kZRParagraphStyleVGrid = 0x10000,
    kZRParagraphStyleDontWrap = 0x20000,
    kZRParagraphStyleHidden = 0x40000,
    kZRParagraphStyleMetadata = 0x80000,
};

// List styles: 0 none, then the bullets, the numbered styles and skip (an item's further
// paragraph, without a label).
enum ZRListStyle : uint8_t {
    kZRListStyleNone = 0,
    kZRListStyleDisc = 1,
    kZRListStyleCircle = 2,
    kZRListStyleSquare = 3,
    kZRListStyleDecimal = 4,
    kZRListStyleLowerLatin = 5,
    kZRListStyleUpperLatin = 6,
    kZRListStyleLowerRoman = 7,
    kZRListStyleUpperRoman = 8,
    kZRListStyleSkip = 9,
};

enum ZRTextAlign : uint8_t {
    kZRTextAlignLeft = 0,
    kZRTextAlignCenter = 1,
    kZRTextAlignRight = 2,
    kZRTextAlignJustify = 3,
};

// Colours hold red in bits 16-23. Tab stops and tab alignments travel in their text forms
// ("10,20,30"; "left,center").
struct ZRParagraphStyleRecord {
    uint32_t present = 0;
    uint8_t textAlign = kZRTextAlignLeft;
    uint8_t listStyle = kZRListStyleNone;
    uint8_t listDepth = 0;  // 1-16 with a list style
    uint32_t listIndex = 0;
    int32_t firstIndent = 0;
    int32_t listIndent = 0;
    int32_t leftIndent = 0;
    int32_t rightIndent = 0;
    int32_t spaceAbove = 0;
    int32_t spaceBelow = 0;
    ZRAutoRef<ZRStringRef> tabStops;
    ZRAutoRef<ZRStringRef> tabAlign;
    uint32_t backgroundColor = 0;
    uint32_t borderColor = 0;
    int32_t borderWidth = 0;
    int32_t padding = 0;
    bool hGrid = false;
    bool vGrid = false;
    bool dontWrap = false;
    bool hidden = false;
    ZRAutoRef<ZRStringRef> metadata;

    bool Has(uint32_t bit) const { return (present & bit) != 0; }
    void Clear() { *this = ZRParagraphStyleRecord{}; }
    ZRParagraphStyleRecord() = default;
    ZRParagraphStyleRecord(const ZRParagraphStyleRecord& source);
    ZRParagraphStyleRecord& operator=(const ZRParagraphStyleRecord& source);
    ZRParagraphStyleRecord(ZRParagraphStyleRecord&&) noexcept = default;
    ZRParagraphStyleRecord& operator=(ZRParagraphStyleRecord&&) noexcept = default;
};

// The label of a numbered list style for the number ("3.", "c.", "iii."); nothing for others.
void ZRParagraphStyleListLabel(uint8_t listStyle, uint32_t number, std::string* out);

// Overlays the paragraph's own attributes on *record; false when it has none (record unchanged).
bool ZRParagraphExportStyle(const ZRParagraph& paragraph, ZRParagraphStyleRecord* record);
// Gives the paragraph the attributes the record marks present. False with out-of-memory pending.
bool ZRParagraphImportStyle(ZRParagraph& paragraph, const ZRParagraphStyleRecord& record);
