// A widget's record in stack files: tag 28, the common record, the kind as UTF-8, the module's
// state as a tagged value and the custom property sets. Files older than version 8000 leave
// widgets out. The extended block is the common one.
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/value.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"
#include "storage/value_serialiser.h"
#include "widgets/widget.h"

ZRIOStatus ZRWidget::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    if (version < kZRWidgetMinimumFileVersion)
        return kZRIOStatusNormal;
    ZRAutoRef<ZRValueRef> state;
    CopyModuleState(state.Out());
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordWidget, handle);
    if (status == kZRIOStatusNormal)
        status = ZRControl::Save(handle, part, forceExtended, version);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteName(m_kind != nullptr ? m_kind : kZREmptyName, handle, true, 0);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteValue(state.Get(), handle);
    return status == kZRIOStatusNormal ? SaveCustomPropertySets(handle, version) : status;
}

ZRIOStatus ZRWidget::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    return SaveExtendedDefault(stream, part, version);
}

ZRIOStatus ZRWidget::Load(ZRIOHandle* handle, uint32_t version)
{
    ZRIOStatus status = ZRControl::Load(handle, version);
    if (status != kZRIOStatusNormal)
        return status;
    ZRAutoRef<ZRNameRef> kind;
    if ((status = ZRIOReadName(kind.Out(), handle, true, 0)) != kZRIOStatusNormal)
        return status;
    ZRAutoRef<ZRValueRef> state;
    if ((status = ZRIOReadValue(state.Out(), handle)) != kZRIOStatusNormal)
        return status;
    // A kind that is not loaded leaves an unbound placeholder, not a failed load.
    Bind(kind.Get(), state.Get() == kZRNull ? nullptr : state.Get());
    return LoadCustomPropertySets(handle, version);
}

ZRIOStatus ZRWidget::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    return LoadExtendedDefault(stream, version, length);
}
