// Card-data records of fields: a card's paragraphs, their stack-file form, and the conversion of
// the older files' native text lines. Empty lines and long lines of such text are kept: dropping
// them would lose the text a file holds.
#include "fields/card_data.h"

#include <algorithm>
#include <new>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

namespace {

// Keeps a card's text in one of two forms, raw native text from an older record or a list of
// paragraphs, and this top bit of the id word tells which. Load fills in one form. GetParagraphs
// converts raw text when it is first asked for and clears the bit, while Save writes back the form
// it finds, so text that was not asked for is stored as it was.
constexpr uint32_t kLegacyBit = 0x80000000;

}  // namespace

// With unwrap false each newline ends a paragraph, so "a\n\nb" gives "a", "" and "b". With unwrap
// true a single newline becomes a space and a pair ends the paragraph, so "a\nb\n\nc" gives "a b"
// and "c". On failure out is left alone.
bool ZRParagraphsFromText(const char16_t* text, size_t length, bool unwrap, ZRObject* owner, ZRParagraphList* out)
{
    ZRParagraphList paragraphs;
    try {
        std::u16string piece;
        auto flush = [&] {
            paragraphs.push_back(std::make_unique<ZRParagraph>(std::move(piece)));
            paragraphs.back()->SetOwner(owner);
            // A string that has been moved from holds no particular value, so it is emptied before
            // the next line is gathered.
            piece.clear();
        };
        for (size_t i = 0; i < length; ++i) {
            if (text[i] != u'\n') {
                piece.push_back(text[i]);
                continue;
            }
            if (!unwrap) {
                flush();
            } else if (i + 1 < length && text[i + 1] == u'\n') {
                flush();
                // Steps over the second newline of the pair. A third one is judged afresh:
                // "a\n\n\nb" gives "a" and " b".
                ++i;
            } else {
                piece.push_back(u' ');
            }
        }
        // Closes the last line, so even empty text gives one paragraph.
        flush();
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    *out = std::move(paragraphs);
    return true;
}

// Copies each paragraph and hands the copies to the new owner.
ZRCardData::ZRCardData(const ZRCardData& source, ZRObject* owner) : m_idWord(source.m_idWord)
{
    try {
        m_legacyText = source.m_legacyText;
        m_paragraphs.reserve(source.m_paragraphs.size());
        for (const auto& paragraph : source.m_paragraphs) {
            m_paragraphs.push_back(std::make_unique<ZRParagraph>(*paragraph));
            m_paragraphs.back()->SetOwner(owner);
        }
    } catch (const std::bad_alloc&) {
        // A constructor cannot return a failure, so the copy ends up empty but consistent, with
        // the id kept.
        m_idWord &= ~kLegacyBit;
        m_legacyText.clear();
        m_paragraphs.clear();
    }
}

ZRParagraphList& ZRCardData::GetParagraphs(ZRObject* owner)
{
    if (IsLegacy()) {
        ZRAutoRef<ZRStringRef> text;
        ZRParagraphList converted;
        if (ZRStringCreateWithNativeChars(m_legacyText.data(), uint32_t(m_legacyText.size()), text.Out()) &&
            ZRParagraphsFromText(ZRStringGetCharPtr(text.Get()), ZRStringGetLength(text.Get()), false, owner,
                                 &converted)) {
            // Only a complete conversion replaces the raw text. After a failure the text and its
            // bit remain, so a later call tries again and Save can still write the text.
            m_paragraphs = std::move(converted);
            m_legacyText.clear();
            m_idWord &= ~kLegacyBit;
        }
        ZRErrorReset();
    }
    // Callers get at least one paragraph to work with, unless memory runs out.
    if (m_paragraphs.empty()) {
        auto* empty = new (std::nothrow) ZRParagraph;
        if (empty != nullptr) {
            try {
                m_paragraphs.emplace_back(empty);
            } catch (const std::bad_alloc&) {
                // If the list cannot grow, no element has taken the pointer over yet.
                delete empty;
            }
        }
    }
    // SetParagraphs takes a list without an owner, so the owner is set on each call.
    for (auto& paragraph : m_paragraphs)
        paragraph->SetOwner(owner);
    return m_paragraphs;
}

void ZRCardData::SetParagraphs(ZRParagraphList paragraphs)
{
    m_idWord &= ~kLegacyBit;
    m_legacyText.clear();
    m_paragraphs = std::move(paragraphs);
}

// Part 0 saves any card under its own id. Otherwise only the card whose id matches is written,
// with id 0, and others succeed without writing.
ZRIOStatus ZRCardData::Save(ZRIOHandle* handle, uint32_t part, ZRObject* owner, uint32_t version)
{
    if (part != 0 && part != m_idWord)
        return kZRIOStatusNormal;
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordFieldCardData, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt32(part != 0 ? 0 : m_idWord, handle);
    if (status != kZRIOStatusNormal)
        return status;
    if (IsLegacy())
        return ZRIOWriteCountedString(m_legacyText.data(), uint32_t(m_legacyText.size()), handle, 2, true);
    for (size_t i = 0; i < m_paragraphs.size() && status == kZRIOStatusNormal; ++i) {
        m_paragraphs[i]->SetOwner(owner);
        status = m_paragraphs[i]->Save(handle, version);
    }
    return status;
}

ZRIOStatus ZRCardData::Load(ZRIOHandle* handle, ZRObject* owner, uint32_t version)
{
    ZRIOStatus status = ZRIOReadUInt32(&m_idWord, handle);
    if (status != kZRIOStatusNormal)
        return status;
    if (IsLegacy()) {
        char* raw = nullptr;
        uint32_t length = 0;
        if ((status = ZRIOReadCStringWithLength(&raw, &length, handle, 2, true, true)) != kZRIOStatusNormal)
            return status;
        try {
            m_legacyText.assign(raw != nullptr ? raw : "", length);
        } catch (const std::bad_alloc&) {
            status = kZRIOStatusError;
        }
        ZRMemoryDeallocate(raw);
        return status;
    }
    // The file gives no count of paragraphs: the first other tag ends the list, and the step back
    // leaves it for the caller to read.
    for (;;) {
        uint8_t tag;
        if ((status = ZRIOReadUInt8(&tag, handle)) != kZRIOStatusNormal)
            return status;
        if (tag != kZRObjectRecordParagraph && tag != kZRObjectRecordParagraphWithAttributes)
            return ZRIOSeekRelative(handle, -1);
        std::unique_ptr<ZRParagraph> paragraph(new (std::nothrow) ZRParagraph);
        if (paragraph == nullptr)
            return kZRIOStatusError;
        paragraph->SetOwner(owner);
        status = paragraph->Load(handle, version, tag == kZRObjectRecordParagraphWithAttributes);
        if (status != kZRIOStatusNormal)
            return status;
        try {
            m_paragraphs.push_back(std::move(paragraph));
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
    }
}

// Starts at 2400 and is raised by the most demanding paragraph: one that needs 8100 makes the
// whole card need it.
uint32_t ZRCardData::GetMinimumFileVersion() const
{
    uint32_t version = 2400;
    for (const auto& paragraph : m_paragraphs)
        version = std::max(version, paragraph->GetMinimumFileVersion());
    return version;
}
