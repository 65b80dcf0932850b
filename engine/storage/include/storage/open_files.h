// The table of files and drivers scripts have open, by name. Entries are appended in opening
// order, so the newest entry of a name is the last; names compare exactly. An update entry has
// one handle that is both its read and its write handle. Engine thread only.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRIOHandle;

// The file open modes, as the open command numbers them.
enum ZROpenMode : uint32_t {
    kZROpenModeAppend = 0,
    kZROpenModeNeither = 1,
    kZROpenModeRead = 3,
    kZROpenModeWrite = 4,
    kZROpenModeUpdate = 5,
};

// What a read of a pipe took but leaves to the next read: the bytes of a character or number that a
// time limit cut short (delivered first, in order), and whether a line ended at a CR before the
// byte after it had come (a line feed then coming first belongs to that line end).
struct ZRStreamCarry {
    uint8_t bytes[16];
    uint8_t count;
    bool lineFeedPending;
};

struct ZROpenFileInfo {
    ZRNameRef name;
    uint32_t mode;
    uint32_t encoding;  // a ZRTextEncoding; 9 binary
    ZRIOHandle* readHandle;
    ZRIOHandle* writeHandle;
    ZRStreamCarry carry;  // for a named pipe, which cannot step back
};

extern ZROpenFileInfo* ZRopenfiles;
extern uint16_t ZRnopenfiles;

// Appends an entry that takes over the handles and retains the name. False with out-of-memory
// pending (the handles are then closed).
bool ZROpenFilesAdd(ZRNameRef name, uint32_t mode, uint32_t encoding, ZRIOHandle* readHandle,
                    ZRIOHandle* writeHandle);
// The newest entry of that name.
bool ZROpenFilesFind(ZRNameRef name, uint16_t* outIndex);
// Closes and removes the newest entry of that name; false when there is none.
bool ZROpenFilesClose(ZRNameRef name);
// Closes every entry (shut-down).
void ZROpenFilesCloseAll();
