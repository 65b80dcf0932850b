// What the stack's source files share and nobody else needs.
#pragma once
#include <string>

// Writes text to the standard error stream; a failure to write is dropped (nowhere to report it).
void ZRStackWriteToStandardError(const std::string& text);
