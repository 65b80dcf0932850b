// SVG path data read into graphics paths and written back. The reader takes the text as native
// 8-bit characters up to the first NUL and parses decimal numbers as the C library does in the C
// locale, whatever the process's locale; "nan", "inf", hexadecimal and numbers beyond float's range
// are no numbers. It never reads past the text. Positions in its errors count from 1. The writer
// uses absolute commands and writes a letter only when the command changes.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "canvas/canvas_path.h"
#include "canvas_private.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "graphics/path.h"

namespace {

// Command codes: the odd ones are the relative forms.
enum Code : uint32_t {
    // Absolute codes are even and the relative form is the code plus 1, so clearing the lowest bit
    // gives the command family. The range checks on previous also need the smooth form to come
    // directly after its plain form.
    kMove = 0,
    kLine = 2,
    kHorizontal = 4,
    kVertical = 6,
    kCubic = 8,
    kSmoothCubic = 10,
    kQuadratic = 12,
    kSmoothQuadratic = 14,
    kArc = 16,
    // Has no relative form: both letters for it map to 18.
    kClose = 18,
};

struct Letter {
    char letter;
    uint32_t code;
    // Operands in one group; a command may be followed by several groups.
    uint32_t operands;
};

// Letters are matched by exact case, since case is what separates absolute from relative.
constexpr Letter kLetters[] = {
    {'M', 0, 2},  {'m', 1, 2},  {'Z', 18, 0}, {'z', 18, 0}, {'L', 2, 2},  {'l', 3, 2},  {'H', 4, 1},
    {'h', 5, 1},  {'V', 6, 1},  {'v', 7, 1},  {'C', 8, 6},  {'c', 9, 6},  {'S', 10, 4}, {'s', 11, 4},
    {'Q', 12, 4}, {'q', 13, 4}, {'T', 14, 2}, {'t', 15, 2}, {'A', 16, 7}, {'a', 17, 7},
};

// Must be at least the largest operand count in the table, the arc's 7, because ReadOperands fills
// an array of this size without checking.
constexpr uint32_t kMaxOperands = 7;

// Both forms of a command have the same count, so the first row with the code settles it. Close
// gives 0.
uint32_t OperandCount(uint32_t code)
{
    for (const Letter& row : kLetters)
        if (row.code == code)
            return row.operands;
    return 0;
}

bool IsSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the decimal number that text starts with (0: none): a sign, digits with at most one
// point among them, an exponent. strtod alone also reads "nan", "inf" and hexadecimal.
size_t DecimalLength(const char* text)
{
    // Each scan stops at the latest on the terminating NUL, so text must have one. Examples: "-.5"
    // gives 3, "1.5e3," gives 5, and "." gives 0 as it has no digit.
    size_t at = text[0] == '+' || text[0] == '-' ? 1 : 0;
    size_t digits = 0;
    for (; IsDigit(text[at]); ++at)
        ++digits;
    if (text[at] == '.')
        for (++at; IsDigit(text[at]); ++at)
            ++digits;
    if (digits == 0)
        return 0;
    if (text[at] == 'e' || text[at] == 'E') {
        // Skips the e and an optional sign. The exponent counts only if a digit follows: "1e+" has
        // length 1, leaving "e+" unread.
        size_t exponent = at + 1 + (text[at + 1] == '+' || text[at + 1] == '-' ? 1 : 0);
        if (IsDigit(text[exponent])) {
            for (at = exponent; IsDigit(text[at]); ++at) {
            }
        }
    }
    return at;
}

// Made on first use and kept for the life of the process, so the parsing of each number doesn't
// pay for a new locale.
locale_t CLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// The builder's state: the path and the points the relative and smooth commands refer to.
struct Builder {
    // Borrowed: the builder draws into it and never releases it.
    ZRGPathRef path;
    // Where the current subpath began; a close returns here.
    ZRGPoint start{};
    ZRGPoint current{};
    // Means something only straight after a curve, which is why the smooth commands look at
    // previous before using it.
    ZRGPoint lastControl{};
    uint32_t previous = 0;

    // Mirrors the last control point through the current point, so a smooth curve goes on in the
    // same direction. With current (10, 0) and lastControl (8, 3) it gives (12, -3).
    ZRGPoint Reflected() const { return {2 * current.x - lastControl.x, 2 * current.y - lastControl.y}; }

    bool Apply(uint32_t code, const float* v)
    {
        bool relative = code < kClose && (code & 1) != 0;
        // Taken before current changes, so all points of one relative group are measured from
        // where that group starts.
        float dx = relative ? current.x : 0, dy = relative ? current.y : 0;
        switch (code & ~1u) {
        case kMove:
            // A move also sets start. From current (10, 10), a relative move by 5 5 puts both at
            // (15, 15).
            current = start = {v[0] + dx, v[1] + dy};
            ZRGPathMoveTo(path, current);
            break;
        case kLine:
            current = {v[0] + dx, v[1] + dy};
            ZRGPathLineTo(path, current);
            break;
        case kHorizontal:
            current = {v[0] + dx, current.y};
            ZRGPathLineTo(path, current);
            break;
        case kVertical:
            current = {current.x, v[0] + dy};
            ZRGPathLineTo(path, current);
            break;
        case kCubic:
            Cubic({v[0] + dx, v[1] + dy}, {v[2] + dx, v[3] + dy}, {v[4] + dx, v[5] + dy});
            break;
        case kSmoothCubic: {
            ZRGPoint second = {v[0] + dx, v[1] + dy};
            // True after codes 8 to 11, the plain and smooth cubics in both forms; only then is
            // lastControl a cubic's control point.
            bool follows = previous >= kCubic && previous <= kSmoothCubic + 1;
            Cubic(follows ? Reflected() : second, second, {v[2] + dx, v[3] + dy});
            break;
        }
        case kQuadratic:
            Quadratic({v[0] + dx, v[1] + dy}, {v[2] + dx, v[3] + dy});
            break;
        case kSmoothQuadratic: {
            ZRGPoint end = {v[0] + dx, v[1] + dy};
            // True after codes 12 to 15, so a cubic's control point is never reflected into a
            // quadratic.
            bool follows = previous >= kQuadratic && previous <= kSmoothQuadratic + 1;
            Quadratic(follows ? Reflected() : end, end);
            break;
        }
        case kArc:
            // Only the end point is offset for the relative form; radii, rotation and the two
            // flags are taken as they are.
            current = {v[5] + dx, v[6] + dy};
            ZRGPathArcTo(path, {v[0], v[1]}, v[2], v[3] != 0, v[4] != 0, current);
            break;
        default:
            ZRGPathCloseSubpath(path);
            // Later relative commands count from the subpath's start: in "m 10 10 l 5 0 z l 0 5"
            // the last line ends at (10, 15).
            current = start;
            break;
        }
        // Set after the switch, because the smooth cases need the code of the command before this
        // one.
        previous = code;
        return ZRGPathIsValid(path);
    }

    void Cubic(ZRGPoint first, ZRGPoint second, ZRGPoint end)
    {
        ZRGPathCubicTo(path, first, second, end);
        // The second control point is the one next to the end, so it is the one a following smooth
        // cubic mirrors.
        lastControl = second;
        current = end;
    }

    void Quadratic(ZRGPoint control, ZRGPoint end)
    {
        ZRGPathQuadraticTo(path, control, end);
        // In a chain of smooth quadratics this is itself a reflected point, so each curve builds
        // on the one before.
        lastControl = control;
        current = end;
    }
};

// offset counts from 0 and is reported plus 1. If the reason or position can't be made, the parse
// error isn't raised and the result is false.
bool ThrowParseError(const char* reason, size_t offset)
{
    ZRAutoRef<ZRStringRef> text;
    ZRAutoRef<ZRNumberRef> position;
    if (!ZRStringCreateWithCString(reason, text.Out()) ||
        !ZRNumberCreateWithUnsignedInteger(uint32_t(offset + 1), position.Out()))
        return false;
    return ZRErrorCreateAndThrow(kZRCanvasSVGPathParseErrorTypeInfo, "reason", text.Get(), "position", position.Get(),
                                 nullptr);
}

class Reader {
public:
    explicit Reader(const std::string& text) : m_text(text) {}

    bool Read(Builder* builder)
    {
        bool first = true;
        // Kept between rounds, so a group without a letter repeats the last command: "L 1 2 3 4"
        // draws two lines.
        uint32_t command = 0;
        while (m_at < m_text.size()) {
            SkipSpaces();
            // Only the empty text is the empty path: blanks alone still lack the move.
            if (m_at == m_text.size() && !first)
                break;
            const Letter* letter = m_at < m_text.size() ? LetterAt() : nullptr;
            if (letter != nullptr)
                ++m_at;
            if (first) {
                if (letter == nullptr || (letter->code != 0 && letter->code != 1))
                    return ThrowParseError("Path must begin with moveto command", m_at);
                first = false;
            }
            if (letter != nullptr) {
                command = letter->code;
            } else if (command == kClose) {
                // Close reads no operands, so repeating it for a stray number would never move
                // m_at and the loop wouldn't end.
                return ThrowParseError("Path command character expected", m_at);
            } else if (command == kMove || command == kMove + 1) {
                // Adding 2 keeps the relative bit: 0 becomes 2 and 1 becomes 3.
                command += kLine - kMove;  // a move's further pairs are lines
            }
            float operands[kMaxOperands];
            if (!ReadOperands(OperandCount(command), operands))
                return false;
            if (!builder->Apply(command, operands))
                return ZRErrorThrowOutOfMemory();
            SkipSpaces();
        }
        return true;
    }

private:
    const Letter* LetterAt() const
    {
        for (const Letter& row : kLetters)
            if (m_text[m_at] == row.letter)
                return &row;
        return nullptr;
    }

    void SkipSpaces()
    {
        while (m_at < m_text.size() && IsSpace(m_text[m_at]))
            ++m_at;
    }

    bool ReadOperands(uint32_t count, float* out)
    {
        for (uint32_t i = 0; i < count; ++i) {
            // strtod's own leading white space, which has two characters more than ours.
            size_t start = m_at + std::strspn(m_text.c_str() + m_at, " \t\n\v\f\r");
            size_t length = DecimalLength(m_text.c_str() + start);
            if (length == 0)
                return ThrowParseError("Expected number value", m_at);
            // Cuts out just the accepted characters, so strtod can't read further: of "0x10" it
            // sees only "0".
            std::string number = m_text.substr(start, length);
            // strtod sets errno on a range error but doesn't clear it on success, so an old ERANGE
            // would reject a good number.
            errno = 0;
            double value = strtod_l(number.c_str(), nullptr, CLocale());
            // A value beyond float's range is out of range as much as one beyond double's.
            if (errno == ERANGE || !(std::fabs(value) <= FLT_MAX))
                return ThrowParseError("Expected number value", m_at);
            out[i] = float(value);
            m_at = start + length;
            SkipSpaces();
            // One comma at most is skipped between numbers; in "1,,2" the second comma makes the
            // next read fail.
            if (m_at < m_text.size() && m_text[m_at] == ',')
                ++m_at;
            SkipSpaces();
        }
        return true;
    }

    // A reference, so the string must outlive the reader.
    const std::string& m_text;
    size_t m_at = 0;
};

struct Writer {
    std::string text;
    // Starts as the end command, which is never passed to Command, so the first command gets its
    // letter.
    ZRGPathCommand last = kZRGPathCommandEnd;

    void Number(float value, bool spaced)
    {
        // The longest float needs a sign, 39 digits, a point, 6 decimals and the NUL, 48
        // characters in all, so 64 is enough.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%f", double(value));
        // A minus sign separates numbers by itself: 10 then -5 gives "10.000000-5.000000".
        if (spaced && !(value < 0))
            text += ' ';
        text += buffer;
    }

    void Command(ZRGPathCommand command, const ZRGPoint* points, uint32_t count)
    {
        // Indexed by the command's value, so the letters must stay in the order of ZRGPathCommand.
        static constexpr char kCommandLetters[] = {0, 'M', 'L', 'C', 'Q', 'Z'};
        bool lettered = command != last;
        if (lettered) {
            text += kCommandLetters[command];
            last = command;
        }
        for (uint32_t i = 0; i < count; ++i) {
            // The first number directly after a letter needs no space before it.
            Number(points[i].x, !(lettered && i == 0));
            Number(points[i].y, true);
        }
    }
};

}  // namespace

bool ZRCanvasPathParseSVG(ZRStringRef text, ZRGPathRef path)
{
    uint32_t length = 0;
    const char* chars = ZRStringGetNativeCharPtrAndLength(text, &length);
    if (chars == nullptr)
        return false;
    try {
        std::string native(chars, length);
        // Cuts the text at its first NUL, so the reader's size and the C string functions agree on
        // where it ends.
        native.resize(std::strlen(native.c_str()));
        Builder builder{path};
        return Reader(native).Read(&builder);
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
}

bool ZRCanvasPathToSVG(ZRGPathRef path, ZRStringRef* out)
{
    try {
        Writer writer;
        ZRGPathIterate(
            path,
            [](void* context, ZRGPathCommand command, const ZRGPoint* points, uint32_t count) {
                // The end command has no letter and is left out of the text.
                if (command != kZRGPathCommandEnd)
                    static_cast<Writer*>(context)->Command(command, points, count);
                return true;
            },
            &writer);
        return ZRStringCreateWithNativeChars(writer.text.data(), uint32_t(writer.text.size()), out);
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
}
