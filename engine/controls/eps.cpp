// The EPS control's life: its defaults, copies, the import of an EPS file and the scan of its
// header, and the scales that follow its size.
#include "controls/eps.h"

#include "controls/image.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/object_visitor.h"
#include "storage/io_handle.h"

namespace {

constexpr std::string_view kBeginPreview = "\n%%BeginPreview:";
constexpr std::string_view kEndPreview = "\n%%EndPreview";
constexpr std::string_view kBoundingBox = "\n%%BoundingBox:";
constexpr std::string_view kAtEnd = "(atend)";
constexpr std::string_view kPage = "\n%%Page:";
constexpr uint8_t kDosMarker = 0xC5;
constexpr size_t kDosHeaderSize = 12;
// The largest size a side of the control takes.
constexpr double kLargestSide = 32767;

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The first place at or after from where the needle stands, letters compared caselessly; npos
// when there is none.
size_t FindCaseless(std::string_view text, std::string_view needle, size_t from)
{
    if (needle.size() > text.size())
        return std::string_view::npos;
    for (size_t at = from; at + needle.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < needle.size() && Lower(text[at + i]) == Lower(needle[i]))
            ++i;
        if (i == needle.size())
            return at;
    }
    return std::string_view::npos;
}

uint32_t LittleEndian32(std::string_view text, size_t at)
{
    return uint32_t(uint8_t(text[at])) | uint32_t(uint8_t(text[at + 1])) << 8 | uint32_t(uint8_t(text[at + 2])) << 16 |
           uint32_t(uint8_t(text[at + 3])) << 24;
}

// A decimal number with an optional sign, fraction and exponent after blanks, read from *at
// onwards; false when there is none (or it is not finite).
bool ParseNumber(std::string_view text, size_t* at, double* out)
{
    size_t i = *at;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Only digits and a point may start the number: no "inf", "nan" or hexadecimal.
    if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
        return false;
    double value;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value))
        return false;
    *out = negative ? -value : value;
    *at = size_t(end - text.data());
    return true;
}

}  // namespace

ZREPS::ZREPS()
{
    SetFlag(true, kZREPSFlagNew);
    ZRControl::SetRect(ZRRectangle{-1, -1, 0, 0});
    SizeToBox();
}

ZREPS::ZREPS(const ZREPS& source)
    : ZRControl(source),
      m_postScript(source.m_postScript),
      m_prolog(source.m_prolog),
      m_xScale(source.m_xScale),
      m_yScale(source.m_yScale),
      m_angle(source.m_angle),
      m_boxLeft(source.m_boxLeft),
      m_boxBottom(source.m_boxBottom),
      m_boxWidth(source.m_boxWidth),
      m_boxHeight(source.m_boxHeight),
      m_currentPage(source.m_currentPage),
      m_pageOffsets(source.m_pageOffsets)
{
    ZRImage* preview = nullptr;
    if (source.m_preview != nullptr)
        preview = static_cast<ZRImage*>(source.m_preview->Clone());
    // A copy whose preview cannot be made shows none.
    SetPreview(preview);
}

ZREPS::~ZREPS()
{
    delete m_preview;
}

void ZREPS::SetPreview(ZRImage* image)
{
    delete m_preview;
    m_preview = image;
    if (image != nullptr)
        image->SetParent(this);
    SetFlag(image != nullptr, kZREPSFlagPreview);
}

bool ZREPS::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnEPS(this);
}

ZRControl* ZREPS::Clone() const
{
    ZREPS* copy;
    try {
        copy = new ZREPS(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    copy->SetId(GetId());
    return copy;
}

void ZREPS::SetRect(const ZRRectangle& rect)
{
    const bool resized = rect.width != GetRect().width || rect.height != GetRect().height;
    ZRControl::SetRect(rect);
    if (resized)
        ComputeScale();
}

void ZREPS::SizeToBox()
{
    const auto side = [](double size) {
        size = std::trunc(size);
        return uint16_t(size > kLargestSide ? kLargestSide : size > 0 ? size : 0);
    };
    uint16_t width = side(m_boxWidth * m_xScale / kZREPSPointsPerPixel);
    uint16_t height = side(m_boxHeight * m_yScale / kZREPSPointsPerPixel);
    if (GetFlag(kZRObjectFlagShowBorder)) {
        width = uint16_t(width + 2 * GetBorderWidth());
        height = uint16_t(height + 2 * GetBorderWidth());
    }
    // The size follows the scales here, so they are not derived again from it.
    ZRControl::SetRect(ZRRectangle{GetRect().x, GetRect().y, width, height});
}

void ZREPS::ComputeScale()
{
    // A box without area has no scale that fits it.
    if (m_boxWidth == 0 || m_boxHeight == 0)
        return;
    double width = GetRect().width;
    double height = GetRect().height;
    if (GetFlag(kZRObjectFlagShowBorder)) {
        width = std::fmax(width - 2 * GetBorderWidth(), 0);
        height = std::fmax(height - 2 * GetBorderWidth(), 0);
    }
    if (GetFlag(kZREPSFlagScaleIndependently)) {
        m_xScale = width * kZREPSPointsPerPixel / m_boxWidth;
        m_yScale = height * kZREPSPointsPerPixel / m_boxHeight;
        return;
    }
    const double scale = width * m_boxHeight >= height * m_boxWidth ? height * kZREPSPointsPerPixel / m_boxHeight
                                                                    : width * kZREPSPointsPerPixel / m_boxWidth;
    m_xScale = scale;
    m_yScale = scale;
}

bool ZREPS::Import(ZRStringRef fileName, ZRIOHandle* stream)
{
    const uint64_t size = ZRIOGetLength(stream);
    // The text's length is kept in 32 bits.
    if (size >= UINT32_MAX)
        return false;
    try {
        std::string text(size_t(size), '\0');
        if (ZRIORead(text.data(), size, stream) != kZRIOStatusNormal)
            return false;
        m_postScript = std::move(text);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint32_t start = ZRStringGetLength(fileName);
    while (start > 0 && ZRStringGetCharAtIndex(fileName, start - 1) != u'/')
        --start;
    ZRAutoRef<ZRStringRef> leaf;
    ZRAutoRef<ZRNameRef> name;
    if (ZRStringCopySubstring(fileName, ZRRange{start, ZRStringGetLength(fileName) - start}, leaf.Out()) &&
        ZRNameCreate(leaf.Get(), name.Out()))
        SetName(name.Get());
    else
        ZRErrorReset();
    ScanHeader();
    SizeToBox();
    return true;
}

void ZREPS::ScanHeader()
{
    m_boxLeft = kZREPSDefaultBoxLeft;
    m_boxBottom = kZREPSDefaultBoxBottom;
    m_boxWidth = kZREPSDefaultBoxWidth;
    m_boxHeight = kZREPSDefaultBoxHeight;

    if (m_postScript.size() >= kDosHeaderSize && uint8_t(m_postScript[0]) == kDosMarker) {
        // The section the header names, cut to what the file holds.
        const size_t offset = std::min<size_t>(LittleEndian32(m_postScript, 4), m_postScript.size());
        const size_t length = std::min<size_t>(LittleEndian32(m_postScript, 8), m_postScript.size() - offset);
        m_postScript = m_postScript.substr(offset, length);
    }

    const size_t begin = FindCaseless(m_postScript, kBeginPreview, 0);
    if (begin != std::string_view::npos) {
        const size_t end = FindCaseless(m_postScript, kEndPreview, begin);
        if (end != std::string_view::npos)
            m_postScript.erase(begin, end + kEndPreview.size() - begin);
    }

    const std::string_view text = m_postScript;
    size_t box = FindCaseless(text, kBoundingBox, 0);
    // "(atend)" after the colon and a space defers the box to a later comment.
    if (box != std::string_view::npos && box + kBoundingBox.size() + 1 <= text.size() &&
        text.substr(box + kBoundingBox.size() + 1).starts_with(kAtEnd))
        box = FindCaseless(text, kBoundingBox, std::min(box + kBoundingBox.size() + 1 + kAtEnd.size() + 1, text.size()));
    if (box != std::string_view::npos) {
        double values[4];
        size_t at = box + kBoundingBox.size();
        bool parsed = true;
        for (double& value : values)
            parsed = parsed && ParseNumber(text, &at, &value);
        if (parsed) {
            const double left = std::trunc(values[0]);
            const double bottom = std::trunc(values[1]);
            const double width = std::trunc(values[2] - values[0]);
            const double height = std::trunc(values[3] - values[1]);
            // A box that the record's 16 bits cannot hold, or without area, is not taken.
            if (left >= INT16_MIN && left <= INT16_MAX && bottom >= INT16_MIN && bottom <= INT16_MAX && width >= 1 &&
                width <= UINT16_MAX && height >= 1 && height <= UINT16_MAX) {
                m_boxLeft = int16_t(left);
                m_boxBottom = int16_t(bottom);
                m_boxWidth = uint16_t(width);
                m_boxHeight = uint16_t(height);
            }
        }
    }

    // Pages are counted in 16 bits.
    m_pageOffsets.clear();
    for (size_t at = text.find(kPage); at != std::string_view::npos && m_pageOffsets.size() < UINT16_MAX;
         at = text.find(kPage, at + 1))
        m_pageOffsets.push_back(uint32_t(at + 1));
}
