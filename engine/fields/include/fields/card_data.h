// One card's share of a field's text: the paragraphs shown on the card with the id (id 0: the text
// every card shares). A record read from an old file may hold its text as native lines instead; it
// stays so, and is written back unchanged, until its paragraphs are first asked for.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fields/paragraph.h"
#include "storage/io_handle.h"

class ZRObject;

using ZRParagraphList = std::vector<std::unique_ptr<ZRParagraph>>;

class ZRCardData {
public:
    explicit ZRCardData(uint32_t id = 0) : m_idWord(id) {}
    // A deep copy whose paragraphs belong to the owner (null: none). A copy that runs out of memory
    // holds one empty paragraph.
    ZRCardData(const ZRCardData& source, ZRObject* owner);
    ZRCardData(ZRCardData&&) noexcept = default;
    ZRCardData& operator=(ZRCardData&&) noexcept = default;

    // The card id, and the id word as stored (bit 31: the text is legacy lines).
    uint32_t GetId() const { return m_idWord & 0x7FFFFFFF; }
    uint32_t GetIdWord() const { return m_idWord; }
    void SetId(uint32_t id) { m_idWord = (m_idWord & 0x80000000) | (id & 0x7FFFFFFF); }
    bool IsLegacy() const { return (m_idWord & 0x80000000) != 0; }

    // The paragraphs, never empty: legacy lines become paragraphs (every line, empty ones too), and
    // a record without text gets one empty paragraph. Each belongs to the owner.
    ZRParagraphList& GetParagraphs(ZRObject* owner);
    // Takes the paragraphs (an empty list stands for one empty paragraph).
    void SetParagraphs(ZRParagraphList paragraphs);

    // Writes the record: tag 11, the id word (0 when a part is given), then the legacy text or each
    // paragraph. Nothing when a part is given that is not the record's card.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, ZRObject* owner, uint32_t version);
    // Reads a record after its tag: the id word, then the legacy text or the paragraphs, up to the
    // first other tag, which is given back to the stream.
    ZRIOStatus Load(ZRIOHandle* handle, ZRObject* owner, uint32_t version);
    // The oldest stack-file version that holds the record.
    uint32_t GetMinimumFileVersion() const;

private:
    uint32_t m_idWord;
    std::string m_legacyText;
    ZRParagraphList m_paragraphs;
};

// Cuts plain text into paragraphs at every line feed (a final one gives a final empty paragraph;
// carriage returns stay in the text). With unwrap, a pair of line feeds separates paragraphs and a
// single one becomes a space. False when memory runs out (out-of-memory pending).
bool ZRParagraphsFromText(const char16_t* text, size_t length, bool unwrap, ZRObject* owner, ZRParagraphList* out);
