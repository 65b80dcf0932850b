// The append operations of the text readers. Colour words widen each 8-bit channel to 16 bits by
// multiplying by 257, so that 0xFF becomes 0xFFFF.
#include "fields/text_import.h"

#include <new>

#include "fields/paragraph.h"
#include "foundation/error.h"

namespace {

// The exporter's shift by 8 undoes this exactly: 0x80 becomes 0x8080 and then 0x80 again. Bits
// above the low 24 are ignored.
ZRColor WidenColor(uint32_t word)
{
    return ZRColor{uint16_t((word >> 16 & 0xFF) * 257), uint16_t((word >> 8 & 0xFF) * 257),
                   uint16_t((word & 0xFF) * 257)};
}

}  // namespace

// The new paragraph is fully styled before the list is touched, so a failed style import leaves
// the list as it was and the paragraph is freed.
bool ZRTextImportAppendParagraph(ZRParagraphList& paragraphs, ZRObject* owner, const ZRTextParagraphStyle* style)
{
    std::unique_ptr<ZRParagraph> paragraph(new (std::nothrow) ZRParagraph);
    if (paragraph == nullptr)
        return ZRErrorThrowOutOfMemory();
    paragraph->SetOwner(owner);
    if (style != nullptr && !ZRParagraphImportStyle(*paragraph, *style))
        return false;
    // The previous paragraph receives no more runs once a new one follows, so its blocks can be
    // merged now. The last paragraph of an import is not merged here.
    if (!paragraphs.empty())
        paragraphs.back()->MergeBlocks();
    try {
        paragraphs.push_back(std::move(paragraph));
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

// An empty run adds no block, so its style is lost, and the call still succeeds. After the first
// setter that fails the rest are skipped, but the block and its text stay in the paragraph.
bool ZRTextImportAppendRun(ZRParagraph& paragraph, const char16_t* units, size_t count, const ZRRunStyleRecord& style)
{
    if (count == 0)
        return true;
    ZRBlock* block = paragraph.AppendRun(units, count);
    if (block == nullptr)
        return false;
    bool done = true;
    if (style.Has(kZRRunStyleTextColor)) {
        const ZRColor color = WidenColor(style.textColor);
        done = done && block->SetForeColor(&color);
    }
    if (style.Has(kZRRunStyleBackgroundColor)) {
        const ZRColor color = WidenColor(style.backgroundColor);
        done = done && block->SetBackColor(&color);
    }
    if (style.Has(kZRRunStyleTextFont) && style.textFont != nullptr)
        done = done && block->SetFontName(style.textFont);
    // A size or text style of zero, like a null string, counts as unset. A shift of zero is
    // applied.
    if (style.Has(kZRRunStyleTextSize) && style.textSize != 0)
        done = done && block->SetTextSize(style.textSize);
    if (style.Has(kZRRunStyleTextStyle) && style.textStyle != 0)
        done = done && block->SetTextStyle(style.textStyle);
    if (style.Has(kZRRunStyleTextShift))
        done = done && block->SetTextShift(style.textShift);
    if (style.Has(kZRRunStyleLinkText) && style.linkText != nullptr)
        done = done && block->SetLinkText(style.linkText);
    if (style.Has(kZRRunStyleImageSource) && style.imageSource != nullptr)
        done = done && block->SetImageSource(style.imageSource);
    if (style.Has(kZRRunStyleMetadata) && style.metadata != nullptr)
        done = done && block->SetMetadata(style.metadata);
    return done;
}
