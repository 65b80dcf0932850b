// The open-file table: a packed array that closes an entry's handles once (an update entry's two
// handles are one).
#include "storage/open_files.h"

#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/value.h"
#include "storage/io_handle.h"

// Keeps the open files in one reallocated array with its count beside it. Adding appends an entry,
// finding searches by name, and closing releases the entry before the later ones shift down over
// it. Entries stay packed in the order they were added, so an index holds only until the next
// close.
ZROpenFileInfo* ZRopenfiles;
uint16_t ZRnopenfiles;

namespace {

void CloseEntry(ZROpenFileInfo& entry)
{
    // When both fields hold one handle, clearing one keeps it from being released twice below.
    if (entry.writeHandle == entry.readHandle)
        entry.writeHandle = nullptr;
    ZRIOHandleRelease(&entry.readHandle);
    ZRIOHandleRelease(&entry.writeHandle);
    ZRValueRelease(entry.name);
    entry.name = nullptr;
}

}  // namespace

bool ZROpenFilesAdd(ZRNameRef name, uint32_t mode, uint32_t encoding, ZRIOHandle* readHandle,
                    ZRIOHandle* writeHandle)
{
    void* grown;
    // On failure the handles are closed here, so the caller gives them up either way. The name is
    // retained first because CloseEntry releases it.
    if (ZRnopenfiles == UINT16_MAX ||
        !ZRMemoryReallocate(ZRopenfiles, (size_t(ZRnopenfiles) + 1) * sizeof(ZROpenFileInfo), &grown)) {
        ZROpenFileInfo dropped{ZRRetain(name), mode, encoding, readHandle, writeHandle, {}};
        CloseEntry(dropped);
        return ZRErrorThrowOutOfMemory();
    }
    ZRopenfiles = static_cast<ZROpenFileInfo*>(grown);
    ZRopenfiles[ZRnopenfiles++] = ZROpenFileInfo{ZRRetain(name), mode, encoding, readHandle, writeHandle, {}};
    return true;
}

bool ZROpenFilesFind(ZRNameRef name, uint16_t* outIndex)
{
    // Searches from the newest entry down; index stays one above the slot, so the unsigned counter
    // can stop at 0.
    for (uint16_t index = ZRnopenfiles; index > 0; index--) {
        if (ZRNameIsEqualTo(ZRopenfiles[index - 1].name, name, kZRStringOptionExact)) {
            *outIndex = uint16_t(index - 1);
            return true;
        }
    }
    return false;
}

bool ZROpenFilesClose(ZRNameRef name)
{
    uint16_t index;
    if (!ZROpenFilesFind(name, &index))
        return false;
    CloseEntry(ZRopenfiles[index]);
    // With five entries and index 1, three move down.
    std::memmove(&ZRopenfiles[index], &ZRopenfiles[index + 1], (ZRnopenfiles - index - 1) * sizeof(ZROpenFileInfo));
    ZRnopenfiles--;
    return true;
}

void ZROpenFilesCloseAll()
{
    while (ZRnopenfiles > 0)
        CloseEntry(ZRopenfiles[--ZRnopenfiles]);
    ZRMemoryDeallocate(ZRopenfiles);
    ZRopenfiles = nullptr;
}
