// The layer through which the text bytes of stack files pass, so that a password-protected stack
// keeps them transformed by its key. With no key in force (the state after start-up) bytes pass
// through unchanged.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "storage/io_handle.h"

// Whether a stack key is in force, so that text bytes are transformed.
bool ZRStackSecurityHasKey();
// Reads count bytes into buffer, undoing the key's transform.
ZRIOStatus ZRStackSecurityReadBlock(void* buffer, uint32_t count, ZRIOHandle* handle);
// Writes count bytes, applying the key's transform.
ZRIOStatus ZRStackSecurityWriteBlock(const void* bytes, uint32_t count, ZRIOHandle* handle);
// Reads count bytes through the block reader and decodes them as UTF-8 into *out.
ZRIOStatus ZRStackSecurityReadString(ZRStringRef* out, uint32_t count, ZRIOHandle* handle);
