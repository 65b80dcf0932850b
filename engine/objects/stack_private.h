// What the stack's source files share and nobody else needs.
#pragma once
#include <string>
#include <vector>

#include "objects/object_handle.h"

class ZRCard;
class ZRStack;

// Writes text to the standard error stream; a failure to write is dropped (nowhere to report it).
void ZRStackWriteToStandardError(const std::string& text);

// The groups on the card, backgrounds or card groups, that exist in the stack; by handle, as a
// handler may delete any of them.
std::vector<ZRObjectHandle> ZRStackCardGroups(ZRStack* stack, const ZRCard* card, bool backgrounds);
