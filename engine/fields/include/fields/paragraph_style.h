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
    kZRTextParagraphTextAlign = 0x1,
    kZRTextParagraphList = 0x2,  // listStyle and listDepth
    kZRTextParagraphListIndex = 0x4,
    kZRTextParagraphFirstIndent = 0x8,
    kZRTextParagraphListIndent = 0x10,
    kZRTextParagraphLeftIndent = 0x20,
    kZRTextParagraphRightIndent = 0x40,
    kZRTextParagraphSpaceAbove = 0x80,
    kZRTextParagraphSpaceBelow = 0x100,
    kZRTextParagraphTabStops = 0x200,
    kZRTextParagraphTabAlign = 0x400,
    kZRTextParagraphBackgroundColor = 0x800,
    kZRTextParagraphBorderColor = 0x1000,
    kZRTextParagraphBorderWidth = 0x2000,
    kZRTextParagraphPadding = 0x4000,
    kZRTextParagraphHGrid = 0x8000,
    kZRTextParagraphVGrid = 0x10000,
    kZRTextParagraphDontWrap = 0x20000,
    kZRTextParagraphHidden = 0x40000,
    kZRTextParagraphMetadata = 0x80000,
};

// List styles: 0 none, then the bullets, the numbered styles and skip (an item's further
// paragraph, without a label).
enum ZRTextListStyle : uint8_t {
    kZRTextListNone = 0,
    kZRTextListDisc = 1,
    kZRTextListCircle = 2,
    kZRTextListSquare = 3,
    kZRTextListDecimal = 4,
    kZRTextListLowerLatin = 5,
    kZRTextListUpperLatin = 6,
    kZRTextListLowerRoman = 7,
    kZRTextListUpperRoman = 8,
    kZRTextListSkip = 9,
};

enum ZRTextParagraphAlign : uint8_t {
    kZRTextParagraphAlignLeft = 0,
    kZRTextParagraphAlignCenter = 1,
    kZRTextParagraphAlignRight = 2,
    kZRTextParagraphAlignJustify = 3,
};

// Colours hold red in bits 16-23. Tab stops and tab alignments travel in their text forms
// ("10,20,30"; "left,center").
struct ZRTextParagraphStyle {
    uint32_t present = 0;
    uint8_t textAlign = kZRTextParagraphAlignLeft;
    uint8_t listStyle = kZRTextListNone;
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
    void Clear() { *this = ZRTextParagraphStyle{}; }
    ZRTextParagraphStyle() = default;
    ZRTextParagraphStyle(const ZRTextParagraphStyle& source);
    ZRTextParagraphStyle& operator=(const ZRTextParagraphStyle& source);
    ZRTextParagraphStyle(ZRTextParagraphStyle&&) noexcept = default;
    ZRTextParagraphStyle& operator=(ZRTextParagraphStyle&&) noexcept = default;
};

// The label of a numbered list style for the number ("3.", "c.", "iii."); nothing for others.
void ZRParagraphStyleListLabel(uint8_t listStyle, uint32_t number, std::string* out);

// Overlays the paragraph's own attributes on *record; *has says whether it has any (the record is
// unchanged when not). False with out-of-memory pending when its tab lists cannot be made text.
bool ZRParagraphExportStyle(const ZRParagraph& paragraph, ZRTextParagraphStyle* record, bool* has);
// Gives the paragraph the attributes the record marks present. False with out-of-memory pending.
bool ZRParagraphImportStyle(ZRParagraph& paragraph, const ZRTextParagraphStyle& record);
