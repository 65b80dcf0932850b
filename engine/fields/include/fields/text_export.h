// The paragraph walker: every export of a field's styled text (the HTML and RTF writers, and the
// other text forms) visits the paragraphs and runs of a range through it and receives a stream of
// events with one record describing the current paragraph and run. Indices count UTF-16 code units
// over the paragraphs in order, each paragraph counting one more for the line feed after it.
#pragma once
#include <cstdint>

#include "fields/card_data.h"
#include "fields/paragraph_style.h"
#include "foundation/types.h"

// What the walk visits and reports.
enum : uint32_t {
    kZRFieldExportParagraphs = 0x01,       // events 0 and 1 around every paragraph
    kZRFieldExportLineBreaks = 0x02,       // runs cut at laid-out lines (nothing without layout)
    kZRFieldExportRuns = 0x04,             // text events 3 and 4
    kZRFieldExportListNumbers = 0x08,      // the list number of each paragraph
    kZRFieldExportParagraphStyles = 0x10,  // the paragraph style of the record
    kZRFieldExportCharacterStyles = 0x20,  // the run style, and a new text event at each change
    kZRFieldExportEffective = 0x40,        // the field's own settings under the paragraph's and run's
};

enum ZRFieldExportEvent : uint32_t {
    kZRFieldExportParagraphBegin = 0,
    kZRFieldExportParagraphEnd = 1,
    kZRFieldExportLineBreak = 2,
    kZRFieldExportNativeRun = 3,
    kZRFieldExportUnicodeRun = 4,
};

// Presence bits of a run style.
enum : uint16_t {
    kZRRunStyleTextColor = 0x01,
    kZRRunStyleBackgroundColor = 0x02,
    kZRRunStyleLinkText = 0x04,
    kZRRunStyleImageSource = 0x08,
    kZRRunStyleMetadata = 0x10,
    kZRRunStyleTextFont = 0x20,
    kZRRunStyleTextStyle = 0x40,
    kZRRunStyleTextSize = 0x80,
    kZRRunStyleTextShift = 0x100,
};

// A run's character attributes as the walker reports them. Colours hold red in bits 16-23; the
// strings and the name are borrowed from the run or the field for the length of the event.
struct ZRRunStyleRecord {
    uint16_t present = 0;
    uint32_t textColor = 0;
    uint32_t backgroundColor = 0;
    ZRStringRef linkText = nullptr;
    ZRStringRef imageSource = nullptr;
    ZRStringRef metadata = nullptr;
    ZRNameRef textFont = nullptr;
    uint16_t textStyle = 0;
    uint16_t textSize = 0;
    int16_t textShift = 0;

    bool Has(uint16_t bit) const { return (present & bit) != 0; }
};

// Whether two run styles are the same in every member that either sets (strings by content).
bool ZRRunStyleRecordIsEqual(const ZRRunStyleRecord& a, const ZRRunStyleRecord& b);

// The record every event carries; pointers stay valid for the length of the event only.
struct ZRFieldExportRecord {
    bool hasParagraphStyle = false;  // the paragraph has attributes of its own
    ZRTextParagraphStyle paragraphStyle;
    bool hasRunStyle = false;  // the run has attributes of its own
    ZRRunStyleRecord runStyle;
    const ZRParagraph* paragraph = nullptr;
    uint32_t runStart = 0;  // the part of the paragraph's text a text event covers
    uint32_t runLength = 0;
    bool firstParagraph = false;
    bool lastParagraph = false;
    uint32_t listNumber = 0;
};

// The field's own settings that an effective walk starts each paragraph and run from.
struct ZRFieldExportDefaults {
    ZRTextParagraphStyle paragraphStyle;
    ZRRunStyleRecord runStyle;
};

// An event's receiver; false stops the walk.
using ZRFieldExportCallback = bool (*)(void* context, ZRFieldExportEvent event, const ZRFieldExportRecord& record);

// Walks the range [start, finish) of the paragraphs (a finish past the text means its end),
// sending events as flags ask; defaults are needed with kZRFieldExportEffective and ignored
// without it. Runs of the same style are reported as one text event; an empty range inside a
// paragraph without attributes reports nothing. False when the callback answered false, or with
// out-of-memory pending when a paragraph's attributes cannot be reported.
bool ZRFieldExportParagraphs(ZRParagraphList& paragraphs, uint32_t flags, uint32_t start, uint32_t finish,
                             const ZRFieldExportDefaults* defaults, ZRFieldExportCallback callback, void* context);
