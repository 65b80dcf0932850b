// A card's reference to a control it shows: the control's id, which is the truth, and a weak
// handle cached on first use, which is a convenience. References live in the card's ring in layer
// order (bottom first). A reference may outlive its control; it then resolves to nothing and the
// card drops it when it next tidies its references.
#pragma once
#include <cstdint>

#include "objects/list_node.h"
#include "objects/object_handle.h"

class ZRCard;
class ZRControl;
class ZRIOHandle;
class ZRObjectVisitor;
enum ZRIOStatus : uint32_t;

class ZRObjectPointer : public ZRListNode {
public:
    // A reference of id 0 to nothing, on no card.
    ZRObjectPointer() = default;
    ZRObjectPointer(const ZRObjectPointer&) = delete;
    ZRObjectPointer& operator=(const ZRObjectPointer&) = delete;
    ~ZRObjectPointer() override = default;

    // The card that owns the reference; its stack is where the id is looked up.
    void SetCard(ZRCard* card);
    // A new id: the cached handle goes, and the next use looks the id up.
    void SetId(uint32_t id);
    // Points at the control, taking its id now (a later change of the control's id is not seen).
    void SetObject(ZRControl* control);
    // Forgets the cached handle; the id stays.
    void ClearHandle() { m_object.Clear(); }
    // Looks the id up again whatever the handle held, and keeps what it finds; null for nothing.
    ZRControl* Refresh();
    uint32_t GetId() const { return m_id; }

    // The control's handle (a copy the caller keeps), resolving the id first; refers to nothing
    // when no control of the card's stack has the id.
    ZRObjectHandle GetObjectHandle();
    // The control, resolving the id first; null when there is none.
    ZRControl* GetObject();
    // Traverses the control with the style, part and visitor; true when there is no control, so
    // that a walk goes on.
    bool Visit(uint32_t style, uint32_t part, ZRObjectVisitor& visitor);

    // Writes tag 7 and the id, big-endian.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t version) const;
    // Reads the id (the card has read the tag).
    ZRIOStatus Load(ZRIOHandle* handle);

private:
    void Resolve();
    // Every change of the id is told to the card, which keeps a bound on its references' ids.
    void TellCard();

    uint32_t m_id = 0;
    ZRObjectHandle m_object;
    ZRObjectHandle m_card;
};
