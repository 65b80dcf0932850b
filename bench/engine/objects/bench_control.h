// The least control the object benchmarks place on cards and measure through.
#pragma once

#include "controls/control.h"

class BenchControl : public ZRControl {
public:
    ZRObjectType GetType() const override { return kZRObjectTypeButton; }
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
    ZRControl* Clone() const override { return new BenchControl(*this); }
};
