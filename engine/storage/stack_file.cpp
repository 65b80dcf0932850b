// Headers and prologues of binary stack files. The legacy header is a shell-script preamble; a
// reader finds its marker line in the first 255 bytes and reads the version from its digits.
#include "storage/stack_file.h"

#include <cstring>

#include "storage/io_primitives.h"

namespace {

// Recognises and writes the opening bytes of a binary stack file. Reading tries the 8-byte magic
// and version first, then reads on to the full legacy length and looks for the marker line.
// Writing clamps the version, emits one of the two forms and adds a short prologue, which
// ReadPrologue later steps through. The handle moves forward throughout, so the header must be
// read before the prologue.
constexpr char kMagic[4] = {'W', 'E', 'X', 'M'};
constexpr char kLegacyText[] =
    "#!/bin/sh\n# Fenwarra 2.4 stack\n# The following is not ASCII text,\n"
    "# so now would be a good time to q out of more\f\nexec zr $0 \"$@\"\n";
constexpr char kLegacyMarker[] = "# Fenwarra ";
constexpr uint32_t kLegacyMarkerLength = sizeof kLegacyMarker - 1;
// Stops the build if an edit changes the preamble's length.
static_assert(sizeof kLegacyText - 1 == 130);

// The worth of a version character, or -1.
int32_t VersionCharacterWorth(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Continues after the capitals: Z is worth 35, a is 36 and z is 61.
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 36;
    return -1;
}

}  // namespace

ZRStackFileVersion ZRStackFileVersionClamp(ZRStackFileVersion version)
{
    // Must stay in falling order, as the first entry not above the version wins: 7500 becomes
    // 7000. Versions below 2700 come back unchanged.
    static constexpr ZRStackFileVersion kWritten[] = {8100, 8000, 7000, 5500, 2700};
    for (ZRStackFileVersion written : kWritten)
        if (version >= written)
            return written;
    return version;
}

bool ZRStackFileHeaderParse(const uint8_t bytes[8], ZRStackFileVersion* outVersion)
{
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
        return false;
    uint32_t version = 0;
    for (uint32_t i = 4; i < 8; ++i) {
        int32_t worth = VersionCharacterWorth(bytes[i]);
        if (worth < 0)
            return false;
        // The multiplier stays ten even for letters, so 8100 reads as 8100 and A000 as 10000.
        version = version * 10 + uint32_t(worth);
    }
    *outVersion = version;
    return true;
}

uint32_t ZRStackFileHeaderEmit(ZRStackFileVersion version, uint8_t* out)
{
    version = ZRStackFileVersionClamp(version);
    // The legacy form is zero-filled to its fixed length, so out needs room for all of it, not
    // just 8 bytes.
    if (version < 2700) {
        std::memset(out, 0, kZRStackFileLegacyHeaderLength);
        std::memcpy(out, kLegacyText, sizeof kLegacyText - 1);
        return kZRStackFileLegacyHeaderLength;
    }
    std::memcpy(out, kMagic, sizeof kMagic);
    // Fills the digits from the right. Clamping keeps the version at 8100 or less, so four places
    // are enough.
    for (int32_t i = 7; i >= 4; --i) {
        out[i] = uint8_t('0' + version % 10);
        version /= 10;
    }
    return 8;
}

ZRStackFileHeaderKind ZRStackFileReadHeader(ZRIOHandle* handle, ZRStackFileVersion* outVersion)
{
    // The extra byte holds the terminating zero.
    uint8_t bytes[kZRStackFileLegacyHeaderLength + 1];
    if (ZRIORead(bytes, 8, handle) != kZRIOStatusNormal)
        return kZRStackFileHeaderNone;
    if (ZRStackFileHeaderParse(bytes, outVersion))
        return kZRStackFileHeaderBinary;
    // A file shorter than the legacy header is no binary stack, whatever it holds.
    if (ZRIORead(bytes + 8, kZRStackFileLegacyHeaderLength - 8, handle) != kZRIOStatusNormal)
        return kZRStackFileHeaderNone;
    bytes[kZRStackFileLegacyHeaderLength] = 0;

    const char* text = reinterpret_cast<const char*>(bytes);
    const char* marker = nullptr;
    // The 3 spare bytes keep both version digits, at 11 and 13 past the marker, inside the header.
    for (uint32_t i = 0; i + kLegacyMarkerLength + 3 <= kZRStackFileLegacyHeaderLength; ++i)
        if (std::memcmp(text + i, kLegacyMarker, kLegacyMarkerLength) == 0) {
            marker = text + i;
            break;
        }
    if (marker == nullptr)
        return kZRStackFileHeaderNone;
    size_t offset = size_t(marker - text);
    // The marker must start a line ended by a bare newline. A carriage return before it, or a
    // marker at the very start, counts as corruption.
    if (offset == 0 || text[offset - 1] != '\n' || (offset >= 2 && text[offset - 2] == '\r'))
        return kZRStackFileHeaderCorrupted;
    uint8_t major = bytes[offset + 11], minor = bytes[offset + 13];
    // Both must be digits; 2.4 gives 2400.
    if (major < '0' || major > '9' || minor < '0' || minor > '9')
        return kZRStackFileHeaderNone;
    *outVersion = uint32_t(major - '0') * 1000 + uint32_t(minor - '0') * 100;
    return kZRStackFileHeaderBinary;
}

ZRIOStatus ZRStackFileWriteHeader(ZRIOHandle* handle, ZRStackFileVersion version)
{
    uint8_t header[kZRStackFileLegacyHeaderLength];
    uint32_t length = ZRStackFileHeaderEmit(version, header);
    ZRIOStatus status = ZRIOWriteBytes(header, length, handle);
    // Each write runs only if the last succeeded, so the first failure is what the caller gets.
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt8(0, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt8(2, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteCString(nullptr, handle, 2);
    return status;
}

ZRIOStatus ZRStackFileReadPrologue(ZRIOHandle* handle, bool* outTranslate)
{
    uint8_t charset, kind;
    ZRIOStatus status = ZRIOReadUInt8(&charset, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOReadUInt8(&kind, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOSkipCString(handle, 2);
    // Set only when the whole prologue was read. The zero that WriteHeader puts first gives false;
    // kind is read just to move past it.
    if (status == kZRIOStatusNormal)
        *outTranslate = charset != 0;
    return status;
}
