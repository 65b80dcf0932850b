// Shared test doubles of the object tests: an object class that answers any type code and keeps
// a ring of children, a native layer that logs what it is told, and a fixture that brings the
// deletion pools up and down around each test with every object service absent.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "objects/deletion_pool.h"
#include "objects/native_layer.h"
#include "objects/object.h"

class TestObject : public ZRObject {
public:
    explicit TestObject(ZRObjectType type = kZRObjectTypeNone, int* destroyed = nullptr)
        : m_type(type),
          m_destroyed(destroyed)
    {
        MarkIfStack();
    }
    // A copy has no children and counts its destruction nowhere.
    TestObject(const TestObject& source) : ZRObject(source), m_type(source.m_type) { MarkIfStack(); }
    ~TestObject() override;

    ZRObjectType GetType() const override { return m_type; }
    // A stack answers itself, as stacks do.
    ZRObjectHandle GetStack() override;
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    bool VisitChildren(uint32_t style, uint32_t part, ZRObjectVisitor& visitor) override;

    // Adds child at the end of the ring and makes this object its owner; the child is then
    // destroyed with this object.
    TestObject* Adopt(TestObject* child);

private:
    // A stand-in stack answers GetStack itself, as a stack does.
    void MarkIfStack()
    {
        if (m_type == kZRObjectTypeStack)
            SetInternalFlags(GetInternalFlags() | kZRObjectInternalAnswersStack);
    }
    ZRObjectType m_type;
    int* m_destroyed = nullptr;
    TestObject* m_children = nullptr;
};

class ObjectTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
