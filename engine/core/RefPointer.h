#pragma once
// Counted pointer to an engine object. Holding one adds a reference; the
// release that takes the count from 1 to 0 deletes the object.

#include <cstddef>
#include <utility>

namespace Tnx {

template <class T>
class RefPointer {
public:
    RefPointer() = default;
    RefPointer(std::nullptr_t) {}
    RefPointer(T* object) : m_object(object)
    {
        if (m_object) m_object->IncrementReferences();
    }
    RefPointer(const RefPointer& other) : RefPointer(other.m_object) {}
    template <class U>
    RefPointer(const RefPointer<U>& other) : RefPointer(other.get()) {}
    ~RefPointer()
    {
        if (m_object) m_object->Release();
    }

    RefPointer& operator=(T* object)
    {
        if (object == m_object) return *this;
        if (object) object->IncrementReferences();
        // Store first and release afterwards, so that a destructor running in
        // the release never sees this holder pointing at the dying object.
        T* old = m_object;
        m_object = object;
        if (old) old->Release();
        return *this;
    }
    RefPointer& operator=(const RefPointer& other) { return *this = other.m_object; }
    template <class U>
    RefPointer& operator=(const RefPointer<U>& other) { return *this = other.get(); }
    RefPointer& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }

    T* get() const { return m_object; }
    operator T*() const { return m_object; }
    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    template <class U>
    bool operator==(const RefPointer<U>& other) const { return m_object == other.get(); }
    template <class U>
    bool operator==(U* other) const { return m_object == other; }
    bool operator==(std::nullptr_t) const { return m_object == nullptr; }

private:
    T* m_object = nullptr;
};

} // namespace Tnx
