// The object test doubles.
#include "object_fixture.h"

#include "objects/default_stack.h"
#include "objects/object_visitor.h"

TestObject::~TestObject()
{
    // The loop ends when the head is null, so it relies on RemoveFrom to unlink the child and move
    // the head on. Each child destroys its own children the same way.
    while (m_children != nullptr)
        delete m_children->RemoveFrom(m_children);
    if (m_destroyed != nullptr)
        ++*m_destroyed;
}

ZRObjectHandle TestObject::GetStack()
{
    return m_type == kZRObjectTypeStack ? GetHandle() : ZRObject::GetStack();
}

bool TestObject::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    // One class plays every kind of object, so the type code picks the callback that a real class
    // would call directly. Codes without a case, kZRObjectTypeNone among them, go to OnObject.
    switch (m_type) {
    case kZRObjectTypeStack:
        return visitor.OnStack(this);
    case kZRObjectTypeAudioClip:
        return visitor.OnAudioClip(this);
    case kZRObjectTypeVideoClip:
        return visitor.OnVideoClip(this);
    case kZRObjectTypeCard:
        return visitor.OnCard(this);
    case kZRObjectTypeGroup:
        return visitor.OnGroup(this);
    case kZRObjectTypeButton:
        return visitor.OnButton(this);
    case kZRObjectTypeScrollbar:
        return visitor.OnScrollbar(this);
    case kZRObjectTypePlayer:
        return visitor.OnPlayer(this);
    case kZRObjectTypeImage:
        return visitor.OnImage(this);
    case kZRObjectTypeGraphic:
        return visitor.OnGraphic(this);
    case kZRObjectTypeEPS:
        return visitor.OnEPS(this);
    case kZRObjectTypeMagnifier:
    case kZRObjectTypeColorPalette:
        return visitor.OnControl(this);
    case kZRObjectTypeWidget:
        return visitor.OnWidget(this);
    case kZRObjectTypeField:
        return visitor.OnField(this);
    default:
        return visitor.OnObject(this);
    }
}

bool TestObject::VisitChildren(uint32_t style, uint32_t part, ZRObjectVisitor& visitor)
{
    TestObject* child = m_children;
    if (child == nullptr)
        return true;
    // The ring has no null end; the walk stops on returning to the head. The next child is read
    // after the visit, so a visitor must not take the current child out of the ring. A false
    // result ends the walk at once.
    do {
        if (!child->Traverse(style, part, visitor))
            return false;
        child = child->Next<TestObject>();
    } while (child != m_children);
    return true;
}

TestObject* TestObject::Adopt(TestObject* child)
{
    // The destructor deletes the children, so child must come from new.
    child->AppendTo(m_children);
    child->SetParent(this);
    return child;
}

void ObjectTest::SetUp()
{
    ASSERT_TRUE(ZRDeletionPoolsInitialize());
}

void ObjectTest::TearDown()
{
    // Cleared while the deletion pools still exist.
    ZRdefaultstack.Clear();
    ZRDeletionPoolsFinalize();
    ZRDeletionPoolsSetDeferredWorkRequest(nullptr);
}
