#pragma once
// Intrusive reference counting for game objects. Counts are plain integers: game objects live
// on the main thread only.
//
// An object starts with count 0 and is wrapped in a THolder at once (factories return it held);
// the last Release deletes it.

#include <cstdint>
#include <type_traits>
#include <utility>

namespace QZ {

class CRefCount {
public:
    CRefCount() = default;
    // A copy is a new object: it starts unheld, whatever the count of its source.
    CRefCount(const CRefCount&) : m_refCount(0) {}
    CRefCount& operator=(const CRefCount&) { return *this; }
    virtual ~CRefCount() = default;

    // Returns the new count.
    virtual int32_t AddRef() { return ++m_refCount; }
    // Returns the new count; at 0 the object deletes itself and 0 is returned.
    virtual int32_t Release() {
        const int32_t count = --m_refCount;
        if (count == 0) delete this;
        return count;
    }

    int32_t GetRefCount() const { return m_refCount; }

private:
    int32_t m_refCount = 0;
};

// Holds one reference of a CRefCount-derived object (or nothing).
template <class T>
class THolder {
public:
    THolder() = default;
    THolder(std::nullptr_t) {}
    // Takes a reference of object (which may be null).
    THolder(T* object) : m_object(object) {
        if (m_object) m_object->AddRef();
    }
    THolder(const THolder& other) : THolder(other.m_object) {}
    // Moving hands the reference over; the counts do not change.
    THolder(THolder&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    THolder(const THolder<U>& other) : THolder(other.Get()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    THolder(THolder<U>&& other) noexcept : m_object(other.Detach()) {}

    ~THolder() {
        if (m_object) m_object->Release();
    }

    // The new object gains its reference before the old one loses its own, so assigning a
    // holder to itself (or to another holder of the same object) never deletes it.
    THolder& operator=(T* object) {
        if (object) object->AddRef();
        T* old = m_object;
        m_object = object;
        if (old) old->Release();
        return *this;
    }
    THolder& operator=(const THolder& other) { return *this = other.m_object; }
    THolder& operator=(THolder&& other) noexcept {
        if (this != &other) {
            T* old = m_object;
            m_object = std::exchange(other.m_object, nullptr);
            if (old) old->Release();
        }
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    THolder& operator=(const THolder<U>& other) {
        return *this = static_cast<T*>(other.Get());
    }

    // Drops the reference held (if any).
    void Reset() { *this = nullptr; }
    // Gives up the reference without releasing it; the caller now owns that reference.
    T* Detach() { return std::exchange(m_object, nullptr); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    template <class U>
    bool operator==(const THolder<U>& other) const {
        return m_object == other.Get();
    }
    bool operator==(const T* object) const { return m_object == object; }
    bool operator==(std::nullptr_t) const { return m_object == nullptr; }

private:
    T* m_object = nullptr;
};

}  // namespace QZ
