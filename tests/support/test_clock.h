// A clock for tests that moves only when told to: installed in place of the monotonic clock for
// the life of the object, it makes every timing exact. A wait that would sleep moves it to the
// wait's deadline, so a test never sleeps for real.
#pragma once
#include <cstdint>

#include "platform/clock.h"

class TestClock {
public:
    explicit TestClock(uint64_t startMicros = 1000000) : m_now(startMicros)
    {
        m_clock = {&Now, &AdvanceTo, this};
        ZRPlatformClockSetTestClock(&m_clock);
    }
    ~TestClock() { ZRPlatformClockSetTestClock(nullptr); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    uint64_t Micros() const { return m_now; }
    double Seconds() const { return double(m_now) / 1e6; }
    void Advance(uint64_t micros) { m_now += micros; }
    void AdvanceSeconds(double seconds) { m_now += uint64_t(seconds * 1e6); }
    // How many times a wait moved the clock instead of sleeping.
    int Sleeps() const { return m_sleeps; }

private:
    static uint64_t Now(void* context) { return static_cast<TestClock*>(context)->m_now; }
    static void AdvanceTo(void* context, uint64_t micros)
    {
        TestClock* clock = static_cast<TestClock*>(context);
        ++clock->m_sleeps;
        if (micros > clock->m_now)
            clock->m_now = micros;
    }

    ZRPlatformTestClock m_clock;
    uint64_t m_now;
    int m_sleeps = 0;
};
