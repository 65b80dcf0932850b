// What an installer asks the system before it replaces or removes files: which running programs
// use a library, whether a registry key or a file can be deleted, and a notification balloon.
// None of these reports an error text: failures show as false or as a task left out. The process
// and file questions go to the host layer (platform/process_list.h).
#pragma once
#include "foundation/types.h"

// One line "<program path>,<description>" per running program that has mapped a file whose path
// equals modulePath (compared caselessly and normalised), in process-id order, joined by line
// feeds; each program once. Programs carry no description here, so every line ends with ",".
// *out is a new string; false with out-of-memory pending.
bool ZRListTasksWithModule(ZRStringRef modulePath, ZRStringRef* out);
// The description of an executable's version resource: this system's programs have none, so *out
// is always the empty string and the answer false.
bool ZRGetFileDescription(ZRStringRef executablePath, ZRStringRef* out);
// Whether the registry key may be deleted: the path must begin with "HKCU\", "HKCR\" or "HKLM\"
// (any case) and the registry store must be readable; a key that does not exist counts as
// deletable.
bool ZRCanDeleteKey(ZRStringRef keyPath);
// Whether the file could be deleted now (it exists, is writable, its folder allows it, and no
// process holds it open).
bool ZRCanDeleteFile(ZRStringRef path);

// The balloon last asked for. Without a notification area it is only recorded: the title cut to
// 63 UTF-16 units and the text to 255, never inside a surrogate pair; a missing one is empty.
struct ZRNotificationBalloon {
    ZRStringRef title;  // borrowed from the record; null before any balloon
    ZRStringRef text;
};
// Records the balloon; false with out-of-memory pending.
bool ZRShowNotificationBalloon(ZRStringRef title, ZRStringRef text);
ZRNotificationBalloon ZRGetNotificationBalloon();
