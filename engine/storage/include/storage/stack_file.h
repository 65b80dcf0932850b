// The frame of a binary stack file: the header with its version, the prologue after it and the
// one-byte tags of the object records. Writers produce five formats (2700, 5500, 7000, 8000,
// 8100) and the 255-byte legacy text header below 2700; readers accept every version up to 8100.
// The records themselves are written and read by the objects.
#pragma once
#include <cstdint>

#include "storage/io_handle.h"

using ZRStackFileVersion = uint32_t;

constexpr ZRStackFileVersion kZRStackFileVersionNewest = 8100;
// The version a file with the legacy text header is read as.
constexpr ZRStackFileVersion kZRStackFileVersionLegacy = 2400;
// Length of the legacy text header, and of the window the reader searches for its marker.
constexpr uint32_t kZRStackFileLegacyHeaderLength = 255;

enum ZRObjectRecordTag : uint8_t {
    kZRObjectRecordEnd = 0,
    kZRObjectRecordStack = 3,
    kZRObjectRecordCard = 4,
    kZRObjectRecordGroup = 5,
    kZRObjectRecordGroupEnd = 6,
    kZRObjectRecordObjectPointer = 7,
    kZRObjectRecordButton = 8,
    kZRObjectRecordButtonCardData = 9,
    kZRObjectRecordField = 10,
    kZRObjectRecordFieldCardData = 11,
    kZRObjectRecordParagraph = 12,
    kZRObjectRecordBlock = 13,
    kZRObjectRecordImage = 14,
    kZRObjectRecordScrollbar = 15,
    kZRObjectRecordMagnifier = 16,
    kZRObjectRecordColorPalette = 17,
    kZRObjectRecordGraphic = 18,
    kZRObjectRecordEPS = 19,
    kZRObjectRecordAudioClip = 20,
    kZRObjectRecordVideoClip = 21,
    kZRObjectRecordProtectedStack = 22,
    kZRObjectRecordPlayer = 23,
    kZRObjectRecordPropertySet = 24,
    kZRObjectRecordStyledText = 25,
    kZRObjectRecordParagraphWithAttributes = 26,
    kZRObjectRecordBlockWithAttributes = 27,
    kZRObjectRecordWidget = 28,
};

// What the first bytes of a file say it is.
enum ZRStackFileHeaderKind : uint32_t {
    kZRStackFileHeaderNone = 0,       // not a binary stack file
    kZRStackFileHeaderBinary = 1,     // a header with its version
    kZRStackFileHeaderCorrupted = 2,  // a legacy header damaged by a text-mode transfer
};

// The texts reported into the result by the readers and writers of stack files.
inline constexpr const char* kZRStackFileErrorNewer = "stack was produced by a newer version";
inline constexpr const char* kZRStackFileErrorCorrupted = "stack is corrupted, check for ~ backup file";
inline constexpr const char* kZRStackFileErrorTransfer = "stack was corrupted by a non-binary file transfer";
inline constexpr const char* kZRStackFileErrorCreate = "couldn't create stack";

// Rounds a requested version down to a written format; below 2700 the version is unchanged.
ZRStackFileVersion ZRStackFileVersionClamp(ZRStackFileVersion version);
// True with the version when the 8 bytes are "WEXM" and four version characters (0-9 worth 0-9,
// A-Z 10-35, a-z 36-61, value = value * 10 + worth).
bool ZRStackFileHeaderParse(const uint8_t bytes[8], ZRStackFileVersion* outVersion);
// The header for the version, in out (at least kZRStackFileLegacyHeaderLength bytes); returns its
// length: 8, or 255 for the legacy text header below 2700.
uint32_t ZRStackFileHeaderEmit(ZRStackFileVersion version, uint8_t* out);

// Reads the header from the handle's position. A binary header gives its version; otherwise the
// first 255 bytes are searched for the legacy marker (a shorter file is no stack). A marker must
// follow a bare line feed: after a carriage return, or at the very start, the file is reported
// corrupted. The handle's position is undefined unless the kind is binary (then just after the
// header). Never fails: a short or unreadable file is kZRStackFileHeaderNone.
ZRStackFileHeaderKind ZRStackFileReadHeader(ZRIOHandle* handle, ZRStackFileVersion* outVersion);

// The header for the version and the prologue: charset 0, file kind 2, an empty reserved string.
ZRIOStatus ZRStackFileWriteHeader(ZRIOHandle* handle, ZRStackFileVersion version);
// Reads the prologue after a header; *outTranslate says whether native text of the file needs
// the charset translation (its charset byte is not 0).
ZRIOStatus ZRStackFileReadPrologue(ZRIOHandle* handle, bool* outTranslate);
