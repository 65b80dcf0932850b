// The installer's statements: the verbs that follow `_internal` in an installer script. The open
// payload archive is one engine-wide state, `ZRpayloadarchive`, shared by every stack and handler;
// the verbs report their outcomes as texts in the result ("payload not open", "extract failed"
// ...) and throw script errors only when an operand cannot be evaluated.
//
// A "payloadProgress" handler runs inside an extraction and may run any script, closing the
// payload included: the payload is then closed for scripts at once, while the archive stays in
// memory until the extraction reading it returns.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/object_handle.h"
#include "syntax/parse_status.h"

class ZRContainer;
class ZRExecContext;
class ZRIOHandle;
class ZRScriptPoint;
class ZRStatement;
struct ZRSFileReplacement;
struct ZRZipArchive;

// A row of the verb table: the verb and, for "payload", its second word (both compared exactly,
// case included), and the factory of the statement node.
struct ZRInstallerVerb {
    const char* verb;
    const char* secondWord;  // null: none
    ZRStatement* (*create)();
};
extern const ZRInstallerVerb ZRInstallerVerbTable[12];

// Reads the verb words at the point (the words after `_internal`), makes the row's node and lets
// it parse the rest of the statement. kZRParseNoMatch, with nothing read, when no row matches;
// kZRParseError when the node's parse failed (its errors are in the parse error list). *out is
// the node, the caller's, whenever one was made.
ZRParseStatus ZRInstallerVerbParse(ZRScriptPoint& sp, ZRStatement** out);

// The open payload: the archive over the program's ".payload" section or reading a file.
struct ZRPayloadArchiveState {
    ZRZipArchive* archive = nullptr;
};
extern ZRPayloadArchiveState ZRpayloadarchive;

// Opens the file at path (native bytes) for the payload archive to read; null when it is missing,
// empty, no regular file, or 4 GiB or larger. The file is read rather than mapped: a mapping
// faults when another process cuts the file short.
ZRIOHandle* ZRPayloadOpenFile(const char* path);
// Closes the payload (tests, engine shutdown) as the close statement does: the archive and its
// file are released, at once unless an extraction is reading them.
void ZRPayloadClose();

// What the extract statement hands the progress callback.
struct ZRPayloadExtractContext {
    ZRExecContext* ctxt;
    ZRObjectHandle target;  // where "payloadProgress" goes, while it exists
    ZRStringRef entryName;  // as the statement received it
    ZRSFileReplacement* file;  // the output file's safe write; null: the bytes go to it
    ZRContainer* it;
    // The bytes gathered for `it` (foundation memory): they become its value in place, without a
    // copy, once the whole entry checked out, so a failed extraction leaves `it` empty.
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;
};
// The chunk callback of the extract statement: writes the bytes to the file or gathers them for
// `it`, then sends "payloadProgress" (entry name, bytes done, total) to the target. False when the
// write fails or memory runs out.
bool ZRPayloadProgressCallback(void* context, const uint8_t* bytes, uint32_t count, uint32_t offset,
                               uint32_t total);
