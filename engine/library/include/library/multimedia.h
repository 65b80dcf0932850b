// The multimedia family of the script library: what the engine has of it without sound or movie
// players.
#pragma once
#include "foundation/types.h"

class ZRExecContext;

// "mcisendstring": the reply to a multimedia command string. When the system reports an error
// the value is empty and the reply (the error text) goes to the result; otherwise the result is
// cleared.
void ZRMultimediaEvalMciSendString(ZRExecContext& ctxt, ZRStringRef command, ZRStringRef* out);
