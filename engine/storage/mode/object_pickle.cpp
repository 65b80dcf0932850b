// Object pickles: writing groups of copies and reading them back. The writer keeps one memory
// handle and a failure mark; a group whose length could not be filled in stays 0 long, and a
// failed pickle gives no data at all. The reader makes objects of the kinds that have classes; a
// card carries the controls that follow its record until it is pasted. Any other kind fails the
// pickle.
#include "mode/object_pickle.h"

#include <new>

#include "controls/button.h"
#include "controls/control.h"
#include "controls/field.h"
#include "controls/image.h"
#include "fields/styled_text.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "mode/stack_factory.h"
#include "objects/card.h"
#include "objects/dispatcher.h"
#include "objects/object_pointer.h"
#include "objects/object_record.h"
#include "objects/object_visitor.h"
#include "objects/stack.h"
#include "runtime/engine.h"
#include "storage/io_primitives.h"
#include "storage/logical_font_table.h"
#include "storage/stack_file.h"

struct ZRObjectPickle {
    ZRIOHandle* stream;
    bool failed;
    bool multiVersion;
};

namespace {

constexpr uint32_t kVersion2700 = 2700;
constexpr uint32_t kVersion5500 = 5500;
constexpr uint32_t kVersion7000 = 7000;
constexpr uint32_t kVersion8100 = 8100;
constexpr uint32_t kGroupHeaderLength = 12;

bool WriteGroupHeader(ZRIOHandle* stream, uint32_t version, uint64_t* payloadStart)
{
    uint8_t header[kZRStackFileLegacyHeaderLength];
    uint32_t length = ZRStackFileHeaderEmit(version, header);
    const uint8_t placeholder[4] = {};
    if (ZRIOWriteBytes(header, length, stream) != kZRIOStatusNormal ||
        ZRIOWriteBytes(placeholder, sizeof placeholder, stream) != kZRIOStatusNormal)
        return false;
    *payloadStart = ZRIOTell(stream);
    return true;
}

// Moves the per-card data a pasted control kept for card id 0 to the destination card.
class PastedCardData : public ZRObjectVisitor {
public:
    explicit PastedCardData(uint32_t cardId) : m_cardId(cardId) {}
    bool OnButton(ZRObject* button) override
    {
        static_cast<ZRButton*>(button)->MovePastedCardData(m_cardId);
        return true;
    }
    bool OnField(ZRObject* field) override
    {
        static_cast<ZRField*>(field)->MovePastedCardData(m_cardId);
        return true;
    }

private:
    uint32_t m_cardId;
};

// A new object for a record tag, owned by parent's tree once loaded; null for a kind without a
// class (clips and widgets cannot be read back yet).
ZRObject* MakeObject(uint8_t tag, ZRObject* target)
{
    switch (tag) {
    case kZRObjectRecordStack:
    case kZRObjectRecordProtectedStack: {
        ZRStack* stack;
        if (!ZRModeCreateStack(&stack)) {
            ZRErrorReset();
            return nullptr;
        }
        if (ZRdispatcher != nullptr)
            stack->SetParent(ZRdispatcher);
        return stack;
    }
    case kZRObjectRecordCard: {
        auto* card = new (std::nothrow) ZRCard;
        if (card != nullptr && target != nullptr)
            card->SetParent(target->GetStack().Get());
        return card;
    }
    case kZRObjectRecordStyledText: {
        // Its paragraphs belong to the object it is read for (a field, or the template field).
        auto* carrier = new (std::nothrow) ZRStyledText;
        if (carrier != nullptr && target != nullptr)
            carrier->SetParent(target);
        return carrier;
    }
    default: {
        // A control is read in its stack, as a card's controls are.
        ZRControl* control = ZRControlCreateForRecord(tag);
        if (control != nullptr && target != nullptr)
            control->SetParent(target->GetStack().Get());
        return control;
    }
    }
}

// The controls that follow a card's record, each with its own tag, up to the zero byte that ends
// the copy; the card carries them.
ZRIOStatus LoadCardControls(ZRCard* card, ZRIOHandle* handle, uint32_t version)
{
    for (;;) {
        uint8_t tag = 0;
        ZRIOStatus status = ZRIOReadUInt8(&tag, handle);
        if (status != kZRIOStatusNormal || tag == 0)
            return status;
        ZRControl* control = ZRControlCreateForRecord(tag);
        if (control == nullptr)
            return kZRIOStatusError;
        // A control is read in its stack, as a card's controls are.
        control->SetParent(card->GetParent());
        if ((status = control->Load(handle, version)) != kZRIOStatusNormal) {
            delete control;
            return status;
        }
        card->CarryControl(control);
    }
}

ZRIOStatus LoadObject(ZRObject* object, ZRIOHandle* handle, uint32_t version, uint8_t tag)
{
    if (object->GetType() != kZRObjectTypeStack)
        return object->Load(handle, version);
    auto* stack = static_cast<ZRStack*>(object);
    ZRIOStatus status = stack->LoadStack(handle, version, tag);
    // A stack's record is followed by its substacks', as its writer puts them.
    return status == kZRIOStatusNormal ? stack->LoadSubstacks(handle, version) : status;
}

}  // namespace

// --- Writing ---

ZRObjectPickle* ZRObjectPickleBegin(bool multiVersion)
{
    auto* context = new (std::nothrow) ZRObjectPickle{nullptr, false, multiVersion};
    if (context == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    context->stream = ZRIOHandleCreateMemoryWriter();
    if (context->stream == nullptr) {
        delete context;
        return nullptr;
    }
    return context;
}

ZRIOStatus ZRObjectPickleWriteCopy(ZRIOHandle* handle, uint32_t version, ZRObject* object, uint32_t part)
{
    ZRIOStatus status = ZRIOWriteUInt8(0, handle);
    if (status == kZRIOStatusNormal) {
        ZRLogicalFontTableBuild(object, part);
        status = ZRLogicalFontTableSave(handle, version);
    }
    // A card's controls follow it in the order of its references, which the reader pairs them
    // with: a reference whose control is gone would have none.
    if (object->GetType() == kZRObjectTypeCard)
        static_cast<ZRCard*>(object)->TidyReferences();
    if (status == kZRIOStatusNormal)
        status = object->Save(handle, part, false, version);
    if (status == kZRIOStatusNormal && object->GetType() == kZRObjectTypeCard) {
        // The controls the card shows travel with it, each with its own tag, and with what they
        // keep for this card alone.
        ZRRingForEach(static_cast<ZRCard*>(object)->GetObjectPointers(), [&](ZRObjectPointer* reference) {
            ZRObject* control = reference->GetObject();
            if (control != nullptr)
                status = control->Save(handle, object->GetId(), false, version);
            return status == kZRIOStatusNormal;
        });
    }
    return status == kZRIOStatusNormal ? ZRIOWriteUInt8(0, handle) : status;
}

void ZRObjectPickleAppend(ZRObjectPickle* context, ZRObject* object, uint32_t part)
{
    if (context == nullptr || context->failed)
        return;
    ZRIOHandle* stream = context->stream;
    uint64_t start = 0;
    uint32_t version = object->ComputeFileVersion();
    if (version <= kVersion7000 && context->multiVersion) {
        bool written = WriteGroupHeader(stream, kVersion2700, &start) &&
                       ZRObjectPickleWriteCopy(stream, kVersion2700, object, part) == kZRIOStatusNormal &&
                       ZRObjectPickleWriteCopy(stream, kVersion5500, object, part) == kZRIOStatusNormal;
        if (!written) {
            context->failed = true;
            ZRLogicalFontTableClear();
            return;
        }
        // A reader keeps the 5500 copy when the newest cannot be written.
        ZRObjectPickleWriteCopy(stream, kVersion7000, object, part);
    } else if (!WriteGroupHeader(stream, kVersion8100, &start) ||
               ZRObjectPickleWriteCopy(stream, kVersion8100, object, part) != kZRIOStatusNormal) {
        context->failed = true;
        ZRLogicalFontTableClear();
        return;
    }
    uint64_t length = ZRIOTell(stream) - start;
    const uint8_t bytes[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    if (length > UINT32_MAX || ZRIOWriteAt(bytes, sizeof bytes, start - sizeof bytes, stream) != kZRIOStatusNormal)
        context->failed = true;
    ZRLogicalFontTableClear();
}

void ZRObjectPickleEnd(ZRObjectPickle* context, ZRDataRef* out)
{
    *out = nullptr;
    if (context == nullptr)
        return;
    void* bytes = nullptr;
    uint32_t length = 0;
    bool taken = ZRIOHandleTakeDataAndClose(context->stream, &bytes, &length) == kZRIOStatusNormal;
    if (!taken || context->failed || !ZRDataCreateWithBytesAndRelease(static_cast<uint8_t*>(bytes), length, out)) {
        *out = nullptr;
        ZRMemoryDeallocate(bytes);
    }
    ZRErrorReset();
    delete context;
}

void ZRObjectPickleCreate(ZRObject* object, uint32_t part, ZRDataRef* out)
{
    *out = nullptr;
    ZRObjectPickle* context = ZRObjectPickleBegin(false);
    if (context == nullptr) {
        ZRErrorReset();
        return;
    }
    ZRObjectPickleAppend(context, object, part);
    ZRObjectPickleEnd(context, out);
}

// --- Reading ---

bool ZRObjectPickleReadRecord(ZRIOHandle* handle, uint32_t version, ZRObject* target, ZRObject** out)
{
    bool translate = ZRtranslatecharset;
    uint8_t charset = 0, tag = 0, end = 1;
    bool read = ZRIOReadUInt8(&charset, handle) == kZRIOStatusNormal;
    ZRtranslatecharset = charset != 0;
    read = read && ZRLogicalFontTableLoad(handle, version) == kZRIOStatusNormal &&
           ZRIOReadUInt8(&tag, handle) == kZRIOStatusNormal;
    ZRObject* object = read ? MakeObject(tag, target) : nullptr;
    read = object != nullptr && LoadObject(object, handle, version, tag) == kZRIOStatusNormal;
    if (read && object->GetType() == kZRObjectTypeCard)
        read = LoadCardControls(static_cast<ZRCard*>(object), handle, version) == kZRIOStatusNormal;
    else
        read = read && ZRIOReadUInt8(&end, handle) == kZRIOStatusNormal && end == 0;
    ZRtranslatecharset = translate;
    if (!read) {
        delete object;
        ZRErrorReset();
        return false;
    }
    if (object->GetType() != kZRObjectTypeCard)
        ZRObjectPickleMovePastedCardData(object, target);
    *out = object;
    return true;
}

void ZRObjectPickleMovePastedCardData(ZRObject* object, ZRObject* target)
{
    ZRObject* card = target != nullptr ? target->GetCard(0) : nullptr;
    ZRObjectPickleMoveCardData(object, card != nullptr ? card->GetId() : 0);
}

void ZRObjectPickleMoveCardData(ZRObject* object, uint32_t cardId)
{
    PastedCardData visitor(cardId);
    object->Traverse(kZRObjectTraverseChildren, 0, visitor);
}

void ZRObjectPickleDeleteObjects(ZRObject* objects)
{
    while (objects != nullptr) {
        ZRObject* object = objects;
        object->RemoveFrom(objects);
        delete object;
    }
}

ZRObject* ZRObjectUnpickle(ZRDataRef data, ZRObject* target)
{
    // No script may run in the middle of the read: images named by URL fetch once it is over.
    const ZRImageFetchDeferral deferral;
    uint64_t length = data != nullptr ? ZRDataGetLength(data) : 0;
    const uint8_t* bytes = length != 0 ? ZRDataGetBytePtr(data) : nullptr;
    ZRObject* objects = nullptr;
    uint64_t offset = 0;
    bool failed = length == 0;
    while (!failed && offset < length) {
        ZRStackFileVersion version;
        if (length - offset < kGroupHeaderLength || !ZRStackFileHeaderParse(bytes + offset, &version) ||
            version < kVersion2700 || version > kVersion8100) {
            failed = true;
            break;
        }
        const uint8_t* size = bytes + offset + 8;
        uint64_t payload = uint64_t(size[0]) << 24 | uint64_t(size[1]) << 16 | uint64_t(size[2]) << 8 | size[3];
        if (payload > length - offset - kGroupHeaderLength) {
            failed = true;
            break;
        }
        ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(bytes + offset + kGroupHeaderLength, payload);
        ZRObject* kept = nullptr;
        if (reader == nullptr || !ZRObjectPickleReadRecord(reader, version, target, &kept)) {
            ZRErrorReset();
            ZRIOHandleRelease(&reader);
            ZRLogicalFontTableClear();
            failed = true;
            break;
        }
        if (version == kVersion2700) {
            // The newer copies replace the older one as far as they read.
            for (uint32_t newer : {kVersion5500, kVersion7000}) {
                ZRObject* copy = nullptr;
                if (!ZRObjectPickleReadRecord(reader, newer, target, &copy))
                    continue;
                delete kept;
                kept = copy;
            }
        }
        kept->AppendTo(objects);
        ZRIOHandleRelease(&reader);
        ZRLogicalFontTableClear();
        offset += kGroupHeaderLength + payload;
    }
    if (failed) {
        ZRObjectPickleDeleteObjects(objects);
        return nullptr;
    }
    return objects;
}
