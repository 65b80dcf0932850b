// The file that holds the registry stand-in. Readers take a shared flock of "<file>.lock" and
// writers an exclusive one; a change is written to "<file>.tmp", synced and renamed over the file,
// so a reader sees the old contents or the new, never half of a write. The file is
// $XDG_CONFIG_HOME/wexmoral/registry (else $HOME/.config/wexmoral/registry) unless a location was
// set. Nothing raises an error: false means the host refused (errno says why) or change said no.
#pragma once
#include <string>

// Makes path (zero-terminated UTF-8 bytes; copied) the store's file; null goes back to the default.
void ZRPlatformRegistrySetLocation(const char* path);
// The store's contents; a store that does not exist yet reads as empty.
bool ZRPlatformRegistryRead(std::string* contents);
// Reads the contents under the exclusive lock, lets change edit them, and writes them back when it
// answers true. The folder of the file is made when missing.
bool ZRPlatformRegistryUpdate(bool (*change)(void* context, std::string* contents), void* context);
