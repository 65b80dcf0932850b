// ZRAutoRef<T> owns one reference to a value and releases it when it goes out of scope. Out()
// receives a reference from an out parameter; Take() hands the reference on.
#pragma once
#include <utility>

#include "foundation/value.h"

template <typename T>
class ZRAutoRef {
public:
    ZRAutoRef() = default;
    // Adopts a reference the caller owns.
    explicit ZRAutoRef(T value) : m_value(value) {}
    ZRAutoRef(const ZRAutoRef&) = delete;
    ZRAutoRef& operator=(const ZRAutoRef&) = delete;
    ZRAutoRef(ZRAutoRef&& other) noexcept : m_value(std::exchange(other.m_value, nullptr)) {}
    ZRAutoRef& operator=(ZRAutoRef&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.m_value, nullptr));
        return *this;
    }
    ~ZRAutoRef() { ZRValueRelease(m_value); }

    T Get() const { return m_value; }
    T operator*() const { return m_value; }
    explicit operator bool() const { return m_value != nullptr; }

    // Releases the current value and receives a new one through the pointer.
    T* Out()
    {
        Reset();
        return &m_value;
    }
    // Hands the reference to the caller.
    [[nodiscard]] T Take() { return std::exchange(m_value, nullptr); }
    // Releases the current value and adopts value.
    void Reset(T value = nullptr)
    {
        T old = std::exchange(m_value, value);
        ZRValueRelease(old);
    }

private:
    T m_value = nullptr;
};

// Adopts a retained copy of a borrowed value.
template <typename T>
inline ZRAutoRef<T> ZRAutoRetain(T value)
{
    return ZRAutoRef<T>(ZRRetain(value));
}
