// A ring of card references: the engine keeps two, the cards visited (ZRrecentcards, behind go
// back, go forth and "recentcards") and the cards pushed by push card (ZRpushedcards). Entries
// hold weak handles, so a card that goes reads as gone and is dropped at the next trim. From an
// entry, Next leads to the older entry and Previous to the newer one; the position is the
// current entry, the newest unless go back moved it. Main thread only.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/object_handle.h"

class ZRCard;
class ZRExecContext;
class ZRStack;

// The most entries the recent-card history keeps after trimming.
constexpr uint16_t kZRCardHistoryLimit = 32;

class ZRCardHistory {
public:
    ZRCardHistory() = default;
    ~ZRCardHistory();
    ZRCardHistory(const ZRCardHistory&) = delete;
    ZRCardHistory& operator=(const ZRCardHistory&) = delete;

    // Records the card as the newest entry, unless the newest already is that card or
    // "lockrecent" is on. False when memory runs out.
    bool AddRecent(ZRCard* card);
    // Drops entries whose card is gone, then the oldest ones while more than 32 remain.
    void Trim();
    // Drops the entries of the card (or none) and those whose card is gone.
    void RemoveCard(ZRCard* card);
    // Drops the entries whose card is gone or belongs to the stack.
    void RemoveStack(ZRStack* stack);
    // After Trim, the cards from the position towards older ones, once round, one per line: only
    // those of the stack when given; short names for the short-name property, else long ids.
    // False when the context reports an error (or memory runs out).
    bool FormatList(ZRExecContext& context, ZRStack* stack, uint32_t nameProperty, ZRStringRef* out);
    // Moves the position n entries (negative: older, positive: newer, wrapping) and goes there.
    void Move(int32_t n);
    // The card n entries away from the position, without moving; null when empty or gone.
    ZRCard* GetRelative(int32_t n);
    // Goes to the first entry ever added (first) or to the newest, and goes there.
    void GoToEnd(bool first);
    // Push card: a new entry at the front. False when memory runs out.
    bool Push(ZRCard* card);
    // Pop card: takes off the front entry and answers its card; with none, the current card of
    // the first main stack.
    ZRCard* Pop();

    uint16_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // The card of the current entry, or null.
    ZRCard* GetCurrent() const;

private:
    struct Entry;

    void Unlink(Entry* entry);
    void RemoveWhere(bool (*remove)(ZRCard* card, const void* data), const void* data);
    void GoTo(Entry* entry);

    Entry* m_position = nullptr;
    Entry* m_start = nullptr;
    uint16_t m_count = 0;
};

// The engine's two histories, made at engine open; null before and after.
extern ZRCardHistory* ZRrecentcards;
extern ZRCardHistory* ZRpushedcards;
// "lockrecent": visited cards are not recorded.
extern bool ZRlockrecent;
