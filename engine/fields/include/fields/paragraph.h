// A paragraph of a field's text: text without line feeds and the runs that cover it exactly. The
// text is UTF-16 code units; every index here counts them. A paragraph whose runs were never built
// reads as one plain run over its whole text, and an empty one as a plain run (0, 0). Edits keep
// the runs covering the text; merging (before saving) joins neighbours of the same style.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fields/block.h"
#include "foundation/types.h"
#include "storage/io_handle.h"

class ZRObject;

// The longest text a paragraph holds; insertions are cut to it.
constexpr int32_t kZRParagraphMaxLength = 2147483646;

// How a deletion leaves the style at its point for text typed there next.
enum ZRParagraphDeleteMode : uint32_t {
    kZRParagraphDeletePlain = 0,      // an empty plain run stands at the point
    kZRParagraphDeleteKeepNone = 1,   // nothing: the insertion rule decides
    kZRParagraphDeleteKeepFirst = 2,  // an empty run with the first deleted character's style stays
};

class ZRParagraph {
public:
    ZRParagraph() = default;
    explicit ZRParagraph(std::u16string text) : m_text(std::move(text)) {}
    // A copy has the source's owner, text, runs and text direction; nothing else.
    ZRParagraph(const ZRParagraph& source);
    ZRParagraph& operator=(const ZRParagraph&) = delete;

    ZRObject* GetOwner() const { return m_owner; }
    void SetOwner(ZRObject* owner) { m_owner = owner; }
    const std::u16string& GetText() const { return m_text; }
    int32_t GetLength() const { return int32_t(m_text.size()); }
    // Whether every character of the text has a native (8-bit) form.
    bool IsNative() const;
    // The text as a new string value; false when memory runs out (out-of-memory pending).
    bool CopyText(ZRStringRef* out) const;
    // Replaces the text with one plain run over it.
    void SetText(std::u16string text);

    // The runs, built first when they never were.
    std::vector<ZRBlock>& GetBlocks();
    // The run holding the index. Not for insertion: the first whose range holds it, ends included;
    // at a run's end the next one, unless the run is the last. For insertion: the first run with
    // start <= index < end, or ending at the index when no empty run follows there; text never goes
    // into an image run (its neighbour, or a new empty run of its style, takes it). Beyond every
    // run: the last.
    size_t GetBlockAt(int32_t index, bool forInsertion);

    // Inserts code units at the index (cut to the longest text); the run the insertion rule chooses
    // grows. Line feeds are not split here.
    void InsertChars(int32_t index, const char16_t* chars, size_t count);
    // Removes [start, end); mode says what style the point keeps. Nothing when end passes the text.
    void DeleteRange(int32_t start, int32_t end, ZRParagraphDeleteMode mode);
    // Cuts the paragraph at the index; the new paragraph (same owner) takes the text and runs after
    // it. Null when memory runs out (out-of-memory pending; nothing changed).
    std::unique_ptr<ZRParagraph> Split(int32_t index);
    // Appends the next paragraph's text and runs; empty runs left at the seam go.
    void JoinNext(ZRParagraph& next);
    // Joins neighbouring runs of the same style; true when any joined.
    bool MergeBlocks();
    // Removes runs of size 0 from the run at from on (when there are several runs); true when any
    // went.
    bool RemoveEmptyBlocks(size_t from);

    // The oldest stack-file version that holds the paragraph.
    uint32_t GetMinimumFileVersion() const;
    // Writes the paragraph's record (tag 12) and its runs, merged first. Texts of versions before
    // 7000 that do not fit their 16-bit prefix fail the save rather than write what no reader
    // takes.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t version);
    // Reads a record after its tag; a record with paragraph attributes (tag 26) cannot be kept and
    // fails. Runs must cover the text exactly, else the load fails with status 2.
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version, bool hasAttributes);

private:
    void EnsureBlocks();
    ZRIOStatus LoadLegacy(ZRIOHandle* handle, uint32_t version);

    std::u16string m_text;
    std::vector<ZRBlock> m_blocks;  // empty until EnsureBlocks makes the first run
    ZRObject* m_owner = nullptr;
    int32_t m_textDirection = -1;
};

// Code-point and grapheme stepping over UTF-16 text: never splitting a surrogate pair, stopping at
// 0 and at the length.
int32_t ZRParagraphNextCodepoint(const std::u16string& text, int32_t index);
int32_t ZRParagraphPreviousCodepoint(const std::u16string& text, int32_t index);
uint32_t ZRParagraphCodepointAt(const std::u16string& text, int32_t index);
