// The bodies of commands acting on whole objects named by chunks.
#pragma once
#include <cstdint>

#include "objects/object_target.h"

class ZRExecContext;

// Execution error of an object that cannot be deleted.
constexpr uint16_t kZRErrorCannotDeleteObject = 76;

// "delete" of objects, in order: each must agree to go (its Delete), else error 76 and the rest
// stay; a deleted object is then queued for deletion. Only stacks and cards leave their owners
// when deleted; any other kind is refused with 76 until it can.
void ZRInterfaceExecDeleteObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count);
