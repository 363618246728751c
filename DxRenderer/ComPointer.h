#pragma once
// Holds one reference to a reference-counted device object and releases it
// when it goes (also while an exception leaves the scope).

#include <utility>

namespace Tnx {

template <class T>
class ComPointer {
public:
    ComPointer() = default;
    // Takes over the caller's reference.
    explicit ComPointer(T* object) : m_object(object) {}
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ComPointer(ComPointer&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ComPointer& operator=(ComPointer&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    ~ComPointer() { Reset(); }

    // A new reference to object.
    static ComPointer Share(T* object)
    {
        if (object)
            object->AddRef();
        return ComPointer(object);
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // For creation calls: the held reference is released first.
    T** Out()
    {
        Reset();
        return &m_object;
    }
    void Reset()
    {
        if (T* object = std::exchange(m_object, nullptr))
            object->Release();
    }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(m_object, nullptr); }

private:
    T* m_object = nullptr;
};

} // namespace Tnx
