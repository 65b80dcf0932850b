// Stack windows in window order, front first, with the menu accelerators and mnemonics of buttons.
// The engine keeps two lists: ZRstacks, the open windows, which restacks floating windows, picks
// the top stack and disables the windows behind modal ones; and ZRtodestroy, the stacks waiting
// to be deleted at the end of a main-loop pass, which never restacks. A node holds a plain pointer:
// a stack removes itself before it dies. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "objects/object_handle.h"

class ZRExecContext;
class ZRObject;
class ZRStack;
struct ZRWindowRecord;

class ZRStackList {
public:
    explicit ZRStackList(bool restack) : m_restack(restack) {}
    ZRStackList(const ZRStackList&) = delete;
    ZRStackList& operator=(const ZRStackList&) = delete;

    // Adds the stack at the back, then restacks around it; Remove takes it out (nothing when
    // absent) and restacks.
    void Add(ZRStack* stack);
    void Remove(ZRStack* stack);
    bool IsEmpty() const { return m_stacks.empty(); }
    uint32_t GetCount() const { return uint32_t(m_stacks.size()); }
    // The n-th stack (1-based) in window order; null past the end, for a button's menu or an
    // engine stack.
    ZRStack* GetNthStack(uint32_t n) const;
    // The stack at position index (0 is the front), for walks.
    ZRStack* GetAt(uint32_t index) const { return m_stacks[index]; }
    // The names (of the given name property) of the listed stacks, one per line, leaving out
    // menus and engine stacks. False when the context reports an error.
    bool ListNames(ZRExecContext& context, uint32_t nameProperty, ZRStringRef* out);
    // Closes the front stack until the list is empty.
    void CloseAll();
    // Deletes the listed stacks that agree, with errors suppressed and messages locked.
    void DestroyPending();
    // For every listed stack and its current card: the pending "idle" messages are cancelled and
    // a new one is due after "idlerate" milliseconds.
    void RescheduleIdle();

    // Runs each listed stack's deferred update (its window title).
    void ApplyPendingUpdates();

    // Moves the stack behind the floating windows above it (or to the front) and recomputes
    // ZRtopstack; without a stack only the top stack is recomputed. Nothing without restacking.
    void Restack(ZRStack* stack);
    // Brings every visible stack above modeless to the front (keeping their order) and answers
    // the window to place a raised window behind, or null. Only with "raisepalettes" on and the
    // stack's mode (1 without one) at most 3.
    ZRWindowRecord* RaiseFloatingWindows(ZRStack* stack);
    // Disables the windows behind a modal stack (except that stack's sheets) and enables the
    // others; activated is the window being activated, left out when skipActivated.
    void UpdateActiveWindows(ZRWindowRecord* activated, bool skipActivated);

    // --- Accelerators and mnemonics ---
    void AddAccelerator(ZRObject* button, ZRStack* stack, uint32_t key, uint8_t modifiers);
    void RemoveAccelerator(ZRObject* button, ZRStack* stack);
    void ChangeAccelerator(ZRObject* button, uint32_t key, uint8_t modifiers);
    // The button of the first accelerator row for the key and the modifiers now down (shift
    // ignored for keys whose character depends on it) whose stack is listed, or null. The caller
    // lets that button handle the key.
    ZRObject* FindAccelerator(uint32_t key) const;
    // Lets the button of an accelerator for the key and the modifiers now down handle the key
    // (the modifier state keeps only the compared bits): first a button of the menubar in force
    // (the current one, else the default one), which is sent "mouseDown" before the row is looked
    // up again, then one whose stack is listed. False when no row matches.
    bool HandleAccelerator(uint32_t key);
    void AddMenuMnemonic(ZRObject* button, uint32_t key);
    void RemoveMenuMnemonic(ZRObject* button);
    // For each listed stack in window order, the first row with the key whose button belongs to it.
    ZRObject* FindMenuMnemonic(uint32_t key) const;

private:
    struct Accelerator {
        uint32_t key;
        uint8_t modifiers;
        ZRObject* button;
        ZRStack* stack;
    };
    struct Mnemonic {
        uint32_t key;
        ZRObject* button;
    };

    bool Contains(const ZRStack* stack) const;

    std::vector<ZRStack*> m_stacks;
    std::vector<Accelerator> m_accelerators;
    std::vector<Mnemonic> m_mnemonics;
    bool m_restack;
};

// The open windows and the stacks waiting for deletion; made at engine open, null before and after.
extern ZRStackList* ZRstacks;
extern ZRStackList* ZRtodestroy;
// The stack that keyboard commands and dialogs refer to.
extern ZRObjectHandle ZRtopstack;

// The key code lower-cased: a character key code (tag 0x01 in the top byte) keeps the low eight
// bits of its character, lower-cased when an upper-case letter; codes below 128 are lower-cased
// alike; other codes stay.
uint32_t ZRKeyCodeToLower(uint32_t key);
// The character and mask of an accelerator key: the modifiers compared are shift, control and
// alt for a lower-case letter or a key without character, else control and alt.
uint8_t ZRAcceleratorModifierMask(uint32_t key);
