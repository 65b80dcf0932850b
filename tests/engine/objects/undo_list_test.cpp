// The undo list: undoing applies every record and keeps the inverse, so a second undo redoes;
// records of deleted objects are dropped; clearing lets each object free its record.
#include <gtest/gtest.h>

#include "object_fixture.h"
#include "objects/undo_list.h"

namespace {

// Moves back by a move record and turns the record around, as controls do.
class MovingObject : public TestObject {
public:
    MovingObject() : TestObject(kZRObjectTypeButton) {}
    void Undo(ZRUndoRecord* record) override
    {
        ZRRectangle rect = GetRect();
        rect.x = int16_t(rect.x - record->dx);
        rect.y = int16_t(rect.y - record->dy);
        SetRect(rect);
        record->dx = int16_t(-record->dx);
        record->dy = int16_t(-record->dy);
        order += static_cast<char>('0' + id);
    }
    void FreeUndo(ZRUndoRecord*) override { ++freed; }

    static inline std::string order;
    int id = 0;
    int freed = 0;
};

ZRUndoRecord Move(int16_t dx, int16_t dy)
{
    ZRUndoRecord record;
    record.kind = ZRUndoKind::kMove;
    record.dx = dx;
    record.dy = dy;
    return record;
}

}  // namespace

using UndoListTest = ObjectTest;

TEST_F(UndoListTest, UndoTwiceRedoes)
{
    MovingObject a, b;
    a.id = 1;
    b.id = 2;
    a.SetRect({10, 10, 5, 5});
    b.SetRect({20, 20, 5, 5});
    ASSERT_TRUE(ZRundos.Add(&a, Move(3, 4)));
    ASSERT_TRUE(ZRundos.Add(&b, Move(-1, 2)));
    struct Step { int16_t ax, ay, bx, by; const char* order; };
    static constexpr Step kSteps[] = {
        {7, 6, 21, 18, "12"},   // undone, the first record first
        {10, 10, 20, 20, "21"}, // redone, in the opposite order
        {7, 6, 21, 18, "12"},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.order);
        MovingObject::order.clear();
        EXPECT_TRUE(ZRundos.Undo());
        EXPECT_EQ(MovingObject::order, step.order);
        EXPECT_EQ(a.GetRect().x, step.ax);
        EXPECT_EQ(a.GetRect().y, step.ay);
        EXPECT_EQ(b.GetRect().x, step.bx);
        EXPECT_EQ(b.GetRect().y, step.by);
    }
    ZRundos.Clear();
    EXPECT_EQ(a.freed, 1);
    EXPECT_EQ(b.freed, 1);
    EXPECT_FALSE(ZRundos.Undo());
}

TEST_F(UndoListTest, RecordsOfDeletedObjectsAreDropped)
{
    auto* gone = new MovingObject;
    MovingObject kept;
    kept.SetRect({0, 0, 5, 5});
    ASSERT_TRUE(ZRundos.Add(gone, Move(1, 1)));
    ASSERT_TRUE(ZRundos.Add(&kept, Move(2, 0)));
    delete gone;
    EXPECT_TRUE(ZRundos.Undo());
    EXPECT_EQ(kept.GetRect().x, -2);
    ZRundos.Clear();

    auto* only = new MovingObject;
    ASSERT_TRUE(ZRundos.Add(only, Move(1, 1)));
    delete only;
    EXPECT_FALSE(ZRundos.Undo());
}
