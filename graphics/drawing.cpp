// The compiled drawing reader and player. Two cursors walk a drawing: one through the opcode
// bytes (opcodes, kinds, flags and counts) and one through the scalars (every number, in order).
// Counts come from the data, so a run of scalars is tested against the block in 64 bits before
// anything is read or allocated for it.
#include "graphics/drawing.h"

#include <bit>
#include <cmath>
#include <new>
#include <vector>

#include "foundation/error.h"

namespace {

// Checks a compiled drawing's layout, then turns its opcodes into calls on a graphics context.
// Rendering parses the header first, maps the source rectangle onto the destination, and runs a
// Player between a save and a restore. The Player keeps one status that its readers and steps
// share: a bad or exhausted stream sets it and stops play, while a lack of memory leaves it
// running and skips just the opcode at hand. Paint and stroke opcodes change context state that
// later shapes use, and shape opcodes fill and stroke at once, so what was drawn before a failure
// stays drawn.
constexpr uint32_t kHeaderLength = 16;
// Counts beyond this only ever fail against the scalar block; holding them here keeps the
// arithmetic on them from wrapping however many bytes a count takes.
constexpr uint64_t kCountCeiling = uint64_t(1) << 40;

uint32_t ReadUInt32(const uint8_t* bytes)
{
    // Building the value byte by byte, lowest first, works at any alignment and on any host byte
    // order. Bytes 10 01 00 00 (hex) give 0x110, which is 272.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

float ReadFloat(const uint8_t* bytes)
{
    // Reinterprets the 32 bits as a float without a numeric conversion: bytes 00 00 80 3F (hex)
    // read as 1.0. NaN and infinity can come through, so callers that cannot take them must test
    // for them.
    return std::bit_cast<float>(ReadUInt32(bytes));
}

enum class PathKind : uint8_t { kOther, kCubic, kQuadratic };

// Plays one drawing once: the cursors start at zero and are not rewound. It keeps a reference to
// the header and plain pointers to the context and current colour, so all of them must outlive it.
class Player {
public:
    Player(ZRGContextRef context, const ZRGDrawingHeader& header, ZRGPaintRef currentColor)
        : m_context(context),
          m_header(header),
          m_currentColor(currentColor)
    {
    }

    ZRGDrawingStatus Run();

private:
    // Returns false so that a reader can record the reason and leave in one statement. Callers
    // tell this false from an out-of-memory false by looking at m_status.
    bool Fail(ZRGDrawingStatus status)
    {
        m_status = status;
        return false;
    }
    bool Byte(uint8_t* out);
    bool Count(uint64_t* out);
    bool Scalar(float* out);
    bool Scalars(float* out, uint32_t count);
    // True when count more scalars are there to read.
    bool HasScalars(uint64_t count);
    bool ReadScalarRun(uint64_t count, std::vector<float>* out);
    bool ReadPoints(std::vector<ZRGPoint>* out);
    bool ReadTransform(ZRGAffineTransform* out);
    bool SetPaint(bool fill);
    bool SetGradient(bool fill, uint8_t kind);
    bool Step(uint8_t opcode, bool* ended);
    bool PlayPath();
    bool PathStep(uint8_t opcode, bool* ended);

    ZRGContextRef m_context;
    const ZRGDrawingHeader& m_header;
    ZRGPaintRef m_currentColor;
    ZRGDrawingStatus m_status = kZRGDrawingStatusRunning;
    uint32_t m_opcode = 0;
    uint32_t m_scalar = 0;

    // Path state, reset for each path: where the open subpath began, the current point, and the
    // last control point of the latest curve.
    ZRGPoint m_start{};
    ZRGPoint m_current{};
    ZRGPoint m_control{};
    // Tells which sort of curve last set m_control. The smooth curve opcodes reflect that point
    // only when the kind matches their own.
    PathKind m_kind = PathKind::kOther;
};

bool Player::Byte(uint8_t* out)
{
    // Tested before every read, so a drawing that lacks its end opcode stops here with a status
    // instead of reading past the block.
    if (m_opcode >= m_header.opcodeLength)
        return Fail(kZRGDrawingStatusOpcodesExhausted);
    *out = m_header.opcodes[m_opcode++];
    return true;
}

// Each byte adds its low seven bits to the value shifted by eight; bit 6 says another byte follows.
bool Player::Count(uint64_t* out)
{
    uint64_t value = 0;
    uint8_t byte;
    do {
        if (!Byte(&byte))
            return false;
        // The mask keeps bit 6, so the continuation flag is also part of the value: a lone byte
        // reaches at most 63, and bytes 0x41 0x02 give 65 * 256 + 2 = 16642. Bit 7 is ignored.
        value = value * 256 + (byte & 0x7F);
        // Clamping on every round keeps the next multiplication below 2^49. A clamped count still
        // exceeds any 32-bit scalar count, so it fails in HasScalars.
        if (value > kCountCeiling)
            value = kCountCeiling;
    } while ((byte & 0x40) != 0);
    *out = value;
    return true;
}

bool Player::HasScalars(uint64_t count)
{
    // m_scalar never passes scalarCount, because it moves only after this test, so the subtraction
    // cannot wrap. A count of zero passes even at the end of the block.
    if (count > uint64_t(m_header.scalarCount - m_scalar))
        return Fail(kZRGDrawingStatusScalarsExhausted);
    return true;
}

bool Player::Scalar(float* out)
{
    if (!HasScalars(1))
        return false;
    *out = ReadFloat(m_header.scalars + uint64_t(m_scalar) * 4);
    ++m_scalar;
    return true;
}

bool Player::Scalars(float* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (!Scalar(&out[i]))
            return false;
    }
    return true;
}

// False with no status set when memory runs out: the opcode is then skipped, as a paint that
// cannot be made is.
bool Player::ReadScalarRun(uint64_t count, std::vector<float>* out)
{
    // The test comes before the allocation, so a huge count in a small drawing fails without
    // asking for memory. It also makes the later casts to 32 bits lossless.
    if (!HasScalars(count))
        return false;
    try {
        out->resize(size_t(count));
    } catch (const std::bad_alloc&) {
        // Steps over the run that could not be stored, so the next read does not take its numbers
        // for its own.
        m_scalar += uint32_t(count);
        return false;
    }
    return Scalars(out->data(), uint32_t(count));
}

bool Player::ReadPoints(std::vector<ZRGPoint>* out)
{
    uint64_t count;
    if (!Count(&count))
        return false;
    // The count is of scalars, not points: 6 means three x, y pairs. An odd one would leave an x
    // without its y.
    if ((count & 1) != 0)
        return Fail(kZRGDrawingStatusOddPointCount);
    std::vector<float> scalars;
    if (!ReadScalarRun(count, &scalars))
        return false;
    try {
        out->resize(size_t(count / 2));
    } catch (const std::bad_alloc&) {
        // The scalars have already been consumed by now, so the cursor is in the right place for
        // the next opcode.
        return false;
    }
    for (size_t i = 0; i < out->size(); ++i)
        (*out)[i] = ZRGPoint{scalars[2 * i], scalars[2 * i + 1]};
    return true;
}

bool Player::ReadTransform(ZRGAffineTransform* out)
{
    uint8_t kind;
    if (!Byte(&kind))
        return false;
    // Kind 0 stands for the identity and takes no scalars; kind 1 is followed by six, in the field
    // order of ZRGAffineTransform.
    if (kind == 0) {
        *out = ZRGAffineTransformMakeIdentity();
        return true;
    }
    if (kind != 1)
        return Fail(kZRGDrawingStatusBadTransformKind);
    float m[6];
    if (!Scalars(m, 6))
        return false;
    *out = ZRGAffineTransform{m[0], m[1], m[2], m[3], m[4], m[5]};
    return true;
}

bool Player::SetGradient(bool fill, uint8_t kind)
{
    uint8_t spread;
    if (!Byte(&spread))
        return false;
    if (spread > 2)
        return Fail(kZRGDrawingStatusBadSpread);
    ZRGAffineTransform transform;
    uint64_t count;
    if (!ReadTransform(&transform) || !Count(&count))
        return false;
    std::vector<float> colours, offsets;
    // Each stop takes four colour scalars and one offset, with all the colours stored first. Three
    // stops need 15 scalars: 12 for colours, then 3 offsets. The whole amount is tested before
    // either run is allocated.
    if (!HasScalars(count * 5))
        return false;
    const bool read = ReadScalarRun(count * 4, &colours) && ReadScalarRun(count, &offsets);
    // A false read may mean bad data or no memory; only the first sets the status and ends play.
    if (m_status != kZRGDrawingStatusRunning)
        return false;
    float focal[3] = {0, 0, 0};
    if (kind == 4 && !Scalars(focal, 3))
        return false;
    // Here the status is still running, so the read failed only for want of memory. The gradient
    // is dropped and the paint set before it stays in force.
    if (!read)
        return true;

    ZRGPaintRef ramp = nullptr, paint = nullptr;
    bool made = ZRGGradientRampCreateWithRGBA(offsets.data(), colours.data(), uint32_t(count), &ramp);
    if (made) {
        const auto gradientSpread = ZRGGradientSpread(spread);
        // Gradients are made in unit space, along (0, 0) to (1, 0) or in a circle of radius 1 at
        // the origin, and the transform carries them into place. A scale by 100 makes the linear
        // ramp end at (100, 0). SetPaint passes only kinds 2 to 4, so the default case is kind 4.
        switch (kind) {
        case 2:
            made =
                ZRGLinearGradientPaintCreate(ZRGPoint{0, 0}, ZRGPoint{1, 0}, ramp, gradientSpread, transform, &paint);
            break;
        case 3:
            made = ZRGRadialGradientPaintCreate(ZRGPoint{0, 0}, 1, ramp, gradientSpread, transform, &paint);
            break;
        default:
            made = ZRGFocalGradientPaintCreate(ZRGPoint{0, 0}, 1, ZRGPoint{focal[0], focal[1]}, focal[2], ramp,
                                               gradientSpread, transform, &paint);
            break;
        }
    }
    // A gradient that cannot be made leaves the paint as it was.
    if (made) {
        if (fill)
            ZRGContextSetFillPaint(m_context, paint);
        else
            ZRGContextSetStrokePaint(m_context, paint);
    } else {
        // The failure is absorbed here, so no pending error is left behind for a gradient the
        // drawing can do without.
        ZRErrorReset();
    }
    ZRGPaintRelease(paint);
    ZRGPaintRelease(ramp);
    return true;
}

bool Player::SetPaint(bool fill)
{
    uint8_t kind;
    if (!Byte(&kind))
        return false;
    switch (kind) {
    case 0:
        if (fill)
            ZRGContextSetFillNone(m_context);
        else
            ZRGContextSetStrokeNone(m_context);
        return true;
    case 1: {
        float c[4];
        if (!Scalars(c, 4))
            return false;
        if (fill)
            ZRGContextSetFillRGBAColor(m_context, c[0], c[1], c[2], c[3]);
        else
            ZRGContextSetStrokeRGBAColor(m_context, c[0], c[1], c[2], c[3]);
        return true;
    }
    case 2:
    case 3:
    case 4:
        return SetGradient(fill, kind);
    case 5:
        // Kind 5 takes the paint the caller supplied. With none supplied it turns the fill or
        // stroke off, rather than keeping the earlier paint.
        if (m_currentColor == nullptr) {
            if (fill)
                ZRGContextSetFillNone(m_context);
            else
                ZRGContextSetStrokeNone(m_context);
        } else if (fill) {
            ZRGContextSetFillPaint(m_context, m_currentColor);
        } else {
            ZRGContextSetStrokePaint(m_context, m_currentColor);
        }
        return true;
    default:
        return Fail(kZRGDrawingStatusBadPaintKind);
    }
}

// One opcode of the main block, in the order of the opcode table.
bool Player::Step(uint8_t opcode, bool* ended)
{
    uint8_t byte;
    float s[6];
    // Opcodes that only set state return from their case. Shapes 13 to 19 add to the path and
    // break, to share the fill and stroke after the switch; opcode 20 does its own in PlayPath.
    switch (opcode) {
    case 0:
        *ended = true;
        return true;
    case 1: {
        ZRGAffineTransform transform;
        if (!ReadTransform(&transform))
            return false;
        ZRGContextSetTransform(m_context, transform);
        return true;
    }
    case 2:
        return SetPaint(true);
    case 3:
        if (!Scalar(s))
            return false;
        ZRGContextSetFillOpacity(m_context, s[0]);
        return true;
    case 4:
        if (!Byte(&byte))
            return false;
        // The range is tested before the cast, so the context is never given an enum value outside
        // the ones the format allows. Joins and caps are handled the same way.
        if (byte > 1)
            return Fail(kZRGDrawingStatusBadFillRule);
        ZRGContextSetFillRule(m_context, ZRGFillRule(byte));
        return true;
    case 5:
        return SetPaint(false);
    case 6:
        if (!Scalar(s))
            return false;
        ZRGContextSetStrokeOpacity(m_context, s[0]);
        return true;
    case 7:
        if (!Scalar(s))
            return false;
        ZRGContextSetStrokeWidth(m_context, s[0]);
        return true;
    case 8:
        if (!Byte(&byte))
            return false;
        if (byte > 2)
            return Fail(kZRGDrawingStatusBadJoin);
        ZRGContextSetStrokeJoinStyle(m_context, ZRGJoinStyle(byte));
        return true;
    case 9:
        if (!Byte(&byte))
            return false;
        if (byte > 2)
            return Fail(kZRGDrawingStatusBadCap);
        ZRGContextSetStrokeCapStyle(m_context, ZRGCapStyle(byte));
        return true;
    case 10: {
        uint64_t count;
        std::vector<float> lengths;
        if (!Count(&count))
            return false;
        if (ReadScalarRun(count, &lengths)) {
            // Lengths that cannot dash (one negative or not finite, or none above 0) stroke solid,
            // as SVG reads them: handed on, they would fail every later stroke and with it the
            // caller's context.
            double sum = 0;
            // One bad length adds NAN, which stays in the sum and makes the test below fail.
            // Lengths 4 and 2 sum to 6 and are kept; 4 and -1 give NAN, and 0 and 0 give 0, so
            // both of those are cleared.
            for (float length : lengths)
                sum += length >= 0 && std::isfinite(length) ? double(length) : NAN;
            if (!(sum > 0) || !std::isfinite(sum))
                lengths.clear();
            ZRGContextSetStrokeDashLengths(m_context, lengths.data(), uint32_t(lengths.size()));
        }
        // When memory ran out the status is still running, so play goes on with the earlier dash
        // lengths unchanged.
        return m_status == kZRGDrawingStatusRunning;
    }
    case 11:
        if (!Scalar(s))
            return false;
        ZRGContextSetStrokeDashPhase(m_context, s[0]);
        return true;
    case 12:
        if (!Scalar(s))
            return false;
        ZRGContextSetStrokeMiterLimit(m_context, s[0]);
        return true;
    case 13:
        if (!Scalars(s, 4))
            return false;
        ZRGContextAddRectangle(m_context, ZRGRectangle{{s[0], s[1]}, {s[2], s[3]}});
        break;
    case 14:
        if (!Scalars(s, 6))
            return false;
        ZRGContextAddRoundedRectangle(m_context, ZRGRectangle{{s[0], s[1]}, {s[2], s[3]}}, ZRGSize{s[4], s[5]});
        break;
    case 15:
        if (!Scalars(s, 3))
            return false;
        // A circle stores a single radius, used here for both axes.
        ZRGContextAddEllipse(m_context, ZRGPoint{s[0], s[1]}, ZRGSize{s[2], s[2]}, 0);
        break;
    case 16:
        if (!Scalars(s, 4))
            return false;
        ZRGContextAddEllipse(m_context, ZRGPoint{s[0], s[1]}, ZRGSize{s[2], s[3]}, 0);
        break;
    case 17:
        if (!Scalars(s, 4))
            return false;
        ZRGContextAddLine(m_context, ZRGPoint{s[0], s[1]}, ZRGPoint{s[2], s[3]});
        break;
    case 18:
    case 19: {
        std::vector<ZRGPoint> points;
        // Points lost for want of memory skip the shape without drawing; bad data returns false.
        if (!ReadPoints(&points))
            return m_status == kZRGDrawingStatusRunning;
        if (opcode == 18)
            ZRGContextAddPolyline(m_context, points.data(), uint32_t(points.size()));
        else
            ZRGContextAddPolygon(m_context, points.data(), uint32_t(points.size()));
        break;
    }
    case 20:
        return PlayPath();
    default:
        return Fail(kZRGDrawingStatusBadOpcode);
    }
    ZRGContextFillAndStroke(m_context);
    return true;
}

bool Player::PlayPath()
{
    ZRGContextBeginPath(m_context);
    // Without this reset, a path opening with a smooth curve or a single-axis line would pick up
    // the point left by the previous path.
    m_start = m_current = m_control = ZRGPoint{0, 0};
    m_kind = PathKind::kOther;
    bool ended = false;
    while (!ended) {
        uint8_t opcode;
        if (!Byte(&opcode) || !PathStep(opcode, &ended)) {
            // The unfinished path is dropped, not drawn: clipping consumes it, and the render's
            // restores take the clip away again.
            ZRGContextClipToCurrentPath(m_context);
            return false;
        }
    }
    ZRGContextFillAndStroke(m_context);
    return true;
}

ZRGPoint Reflect(ZRGPoint control, ZRGPoint about)
{
    // Mirrors the control point through the given point, so the curves on both sides share a
    // tangent there. Control (1, 2) about (4, 4) gives (7, 6).
    return ZRGPoint{2 * about.x - control.x, 2 * about.y - control.y};
}

// One opcode of a path, in the order of the path opcode table.
bool Player::PathStep(uint8_t opcode, bool* ended)
{
    float s[6];
    switch (opcode) {
    case 0:
        *ended = true;
        return true;
    case 1:
        if (!Scalars(s, 2))
            return false;
        m_start = m_current = ZRGPoint{s[0], s[1]};
        ZRGContextMoveTo(m_context, m_current);
        m_kind = PathKind::kOther;
        return true;
    case 2:
    case 3:
    case 4: {
        // Starting from the current point lets opcodes 3 and 4 replace only x or only y: from (5,
        // 7), opcode 3 with 9 draws to (9, 7).
        ZRGPoint to = m_current;
        if (opcode == 2) {
            if (!Scalars(s, 2))
                return false;
            to = ZRGPoint{s[0], s[1]};
        } else {
            if (!Scalar(s))
                return false;
            (opcode == 3 ? to.x : to.y) = s[0];
        }
        ZRGContextLineTo(m_context, to);
        m_current = to;
        m_kind = PathKind::kOther;
        return true;
    }
    case 5:
    case 6: {
        ZRGPoint first;
        if (opcode == 5) {
            if (!Scalars(s, 6))
                return false;
            first = ZRGPoint{s[0], s[1]};
        } else {
            // The smooth form stores no first control point. Reading into s + 2 puts the other
            // four scalars where the full form has them, so the code below serves both.
            if (!Scalars(s + 2, 4))
                return false;
            // Must run before m_control and m_current are overwritten, since it needs the previous
            // curve's values. After anything but a cubic, the first control point falls on the
            // current point.
            first = m_kind == PathKind::kCubic ? Reflect(m_control, m_current) : m_current;
        }
        m_control = ZRGPoint{s[2], s[3]};
        m_current = ZRGPoint{s[4], s[5]};
        ZRGContextCubicTo(m_context, first, m_control, m_current);
        m_kind = PathKind::kCubic;
        return true;
    }
    case 7:
    case 8: {
        if (opcode == 7) {
            if (!Scalars(s, 4))
                return false;
            m_control = ZRGPoint{s[0], s[1]};
        } else {
            if (!Scalars(s + 2, 2))
                return false;
            // The reflected point becomes m_control itself, so a chain of smooth quadratics
            // reflects each derived control point in turn.
            m_control = m_kind == PathKind::kQuadratic ? Reflect(m_control, m_current) : m_current;
        }
        m_current = ZRGPoint{s[2], s[3]};
        ZRGContextQuadraticTo(m_context, m_control, m_current);
        m_kind = PathKind::kQuadratic;
        return true;
    }
    case 9:
    case 10:
    case 11:
    case 12: {
        if (!Scalars(s, 5))
            return false;
        m_current = ZRGPoint{s[3], s[4]};
        // The opcode carries two flags: 9 sets neither, 10 the first, 11 the second and 12 both.
        ZRGContextArcTo(m_context, ZRGSize{s[0], s[1]}, s[2], opcode == 10 || opcode == 12,
                        opcode == 11 || opcode == 12, m_current);
        m_kind = PathKind::kOther;
        return true;
    }
    case 13:
        ZRGContextCloseSubpath(m_context);
        // Closing moves the current point back to the start of the subpath, which is where a
        // following single-axis line takes its other coordinate from.
        m_current = m_start;
        return true;
    default:
        return Fail(kZRGDrawingStatusBadPathOpcode);
    }
}

ZRGDrawingStatus Player::Run()
{
    bool ended = false;
    while (!ended && m_status == kZRGDrawingStatusRunning) {
        uint8_t opcode;
        // Step's result is not needed, because the loop stops on the status. An opcode skipped for
        // want of memory therefore does not end play. A drawing that reaches its end opcode
        // returns the running status, which here means success.
        if (Byte(&opcode))
            Step(opcode, &ended);
    }
    return m_status;
}

}  // namespace

ZRGDrawingHeader ZRGDrawingParseHeader(ZRGDrawing drawing)
{
    // The status starts as truncated, so each early return below reports that. Width and height
    // are filled in as soon as 12 bytes exist, even if the rest is missing.
    ZRGDrawingHeader header{kZRGDrawingStatusTruncated, 0, 0, nullptr, 0, nullptr, 0};
    const uint64_t length = drawing.bytes != nullptr ? drawing.length : 0;
    if (length < 12)
        return header;
    header.width = ReadFloat(drawing.bytes + 4);
    header.height = ReadFloat(drawing.bytes + 8);
    if (length < kHeaderLength)
        return header;
    const uint64_t scalarCount = ReadUInt32(drawing.bytes + 12);
    // Worked out in 64 bits, so the largest scalar count cannot wrap. With 2 scalars and 5 opcode
    // bytes, the opcode length sits at 16 + 8 = 24, the opcodes start at 28, and the block must be
    // exactly 33 bytes long.
    const uint64_t opcodeOffset = kHeaderLength + scalarCount * 4;
    if (length < opcodeOffset + 4)
        return header;
    const uint64_t opcodeLength = ReadUInt32(drawing.bytes + opcodeOffset);
    // Extra bytes after the opcodes are refused as well as missing ones.
    if (length != opcodeOffset + 4 + opcodeLength)
        return header;
    // These point into the drawing's own bytes, which must outlive the header. They are set even
    // when a check below fails, so the status has to be looked at before they are used.
    header.scalars = drawing.bytes + kHeaderLength;
    header.scalarCount = uint32_t(scalarCount);
    header.opcodes = drawing.bytes + opcodeOffset + 4;
    header.opcodeLength = uint32_t(opcodeLength);
    if (drawing.bytes[0] != 'Q' || drawing.bytes[1] != 'V' || drawing.bytes[2] != 'D')
        header.status = kZRGDrawingStatusBadMagic;
    else if (drawing.bytes[3] != 0)
        header.status = kZRGDrawingStatusBadVersion;
    else if (header.width < 0)
        header.status = kZRGDrawingStatusNegativeWidth;
    else if (header.height < 0)
        header.status = kZRGDrawingStatusNegativeHeight;
    else
        header.status = kZRGDrawingStatusRunning;
    return header;
}

ZRGDrawingStatus ZRGDrawingExecute(ZRGContextRef context, const ZRGDrawingHeader* header, ZRGPaintRef currentColor)
{
    if (header->status != kZRGDrawingStatusRunning)
        return header->status;
    // Context state the drawing changes is not restored here; a caller that needs its own state
    // back must save it first, as ZRGDrawingRender does.
    return Player(context, *header, currentColor).Run();
}

void ZRGDrawingRender(ZRGContextRef context, ZRGDrawing drawing, ZRGRectangle source, ZRGRectangle destination,
                      ZRGPaintRef currentColor)
{
    const ZRGDrawingHeader header = ZRGDrawingParseHeader(drawing);
    // A block too short to hold its size has zero width and height, so it leaves here too.
    if (header.width == 0 || header.height == 0)
        return;
    // An empty source would scale by an infinite factor.
    if (source.size.width == 0 || source.size.height == 0)
        return;
    ZRGContextSave(context);
    // Points pass through these calls in reverse order. With a source at (10, 10) sized 100 by 50
    // and a destination at (10, 20) sized 200 by 100, the point (60, 35) becomes (50, 25), then
    // (100, 50), then (110, 70).
    ZRGContextTranslateCTM(context, destination.origin.x, destination.origin.y);
    ZRGContextScaleCTM(context, destination.size.width / source.size.width,
                       destination.size.height / source.size.height);
    ZRGContextTranslateCTM(context, -source.origin.x, -source.origin.y);
    ZRGContextSetShouldAntialias(context, true);
    ZRGContextSave(context);
    if (header.status == kZRGDrawingStatusRunning)
        ZRGDrawingExecute(context, &header, currentColor);
    // The restores run whatever status play ended with, so paints, transforms and the clip of an
    // abandoned path do not reach the caller's later drawing.
    ZRGContextRestore(context);
    ZRGContextRestore(context);
}
