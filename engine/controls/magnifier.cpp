// The magnifier control forwards: what it shows and what the mouse does on it belong to the image
// being magnified, whose view maps the magnifier's points back onto its own pixels.
#include "controls/magnifier.h"

#include <new>

#include "controls/image.h"
#include "objects/object_visitor.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

namespace {

// The handle is resolved afresh on each call and nothing keeps the pointer, so every caller tests
// for null before forwarding. The cast is unchecked: the handle must refer to an image or to
// nothing.
ZRImage* Magnified()
{
    return static_cast<ZRImage*>(ZRmagnifiedimage.Get());
}

}  // namespace

bool ZRMagnifier::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnControl(this);
}

ZRControl* ZRMagnifier::Clone() const
{
    // A failed allocation gives null, not an exception, so callers must test the result.
    auto* copy = new (std::nothrow) ZRMagnifier(*this);
    if (copy != nullptr)
        copy->SetId(GetId());
    return copy;
}

uint32_t ZRMagnifier::Open()
{
    const uint32_t count = ZRControl::Open();
    // The magnifier opened last takes the handle over from any earlier one.
    ZRactivemagnifier.Assign(this);
    return count;
}

void ZRMagnifier::Close()
{
    ZRControl::Close();
    if (ZRImage* image = Magnified())
        image->CloseMagnifier(false);
    // Cleared only while it still refers to this magnifier: if A opens, then B, closing A must
    // leave B active.
    if (ZRactivemagnifier.Refers(this))
        ZRactivemagnifier.Clear();
}

bool ZRMagnifier::MouseMove(int16_t x, int16_t y)
{
    ZRImage* image = Magnified();
    return image != nullptr && image->MagnifierMouseMove(x, y);
}

void ZRMagnifier::MouseLeave() {}

bool ZRMagnifier::MouseDown(uint16_t button)
{
    ZRImage* image = Magnified();
    return image != nullptr && image->MagnifierMouseDown(button);
}

bool ZRMagnifier::MouseUp(uint16_t button, bool)
{
    ZRImage* image = Magnified();
    return image != nullptr && image->MagnifierMouseUp(button);
}

bool ZRMagnifier::MouseDoubleDown(uint16_t button)
{
    ZRImage* image = Magnified();
    return image != nullptr && image->MagnifierDoubleDown(button);
}

bool ZRMagnifier::MouseDoubleUp(uint16_t button)
{
    ZRImage* image = Magnified();
    return image != nullptr && image->MagnifierDoubleUp(button);
}

// Without an image nothing is painted, as the base class's drawing is not called either.
void ZRMagnifier::Draw(ZRContext& context, const ZRRectangle& dirty, bool, bool)
{
    if (ZRImage* image = Magnified())
        image->DrawMagnifier(context, dirty);
}

ZRIOStatus ZRMagnifier::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    const ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordMagnifier, handle);
    return status == kZRIOStatusNormal ? ZRControl::Save(handle, part, forceExtended, version) : status;
}

ZRIOStatus ZRMagnifier::Load(ZRIOHandle* handle, uint32_t version)
{
    // No tag is read here, so the byte that Save writes first must already be consumed when this
    // is called.
    return ZRControl::Load(handle, version);
}
