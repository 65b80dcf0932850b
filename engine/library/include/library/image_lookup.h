// "resolve image": which image a name or id means as seen from an object.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
class ZRObject;

// "it" becomes the long id of the image found (when the context holds no error), or empty when
// there is none; not finding one is no error.
void ZRInterfaceResolveImageById(ZRExecContext& ctxt, ZRObject* object, uint32_t id);
void ZRInterfaceResolveImageByName(ZRExecContext& ctxt, ZRObject* object, ZRStringRef name);
