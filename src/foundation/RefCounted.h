#pragma once
// Intrusive reference count of objects shared across subsystems. Plain, not atomic:
// every holder lives on the UI thread.

#include <cstdint>
#include <utility>

class RefCounted
{
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) : m_refCount(0) {}
    RefCounted& operator=(const RefCounted&) { return *this; }
    virtual ~RefCounted() = default;

    virtual void Retain() { ++m_refCount; }
    // Deletes the object when the count goes from 1 to 0.
    virtual void Release()
    {
        if (--m_refCount == 0)
            delete this;
    }
    std::int32_t GetRefCount() const { return m_refCount; }

protected:
    std::int32_t m_refCount = 0;
};

template <class T> class SmartPointer
{
public:
    SmartPointer() = default;
    SmartPointer(T* p) : m_p(p)
    {
        if (m_p)
            m_p->Retain();
    }
    SmartPointer(const SmartPointer& o) : SmartPointer(o.m_p) {}
    SmartPointer(SmartPointer&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~SmartPointer()
    {
        if (m_p)
            m_p->Release();
    }
    SmartPointer& operator=(const SmartPointer& o) { return *this = o.m_p; }
    SmartPointer& operator=(SmartPointer&& o) noexcept
    {
        if (this != &o)
        {
            T* old = std::exchange(m_p, std::exchange(o.m_p, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }
    // Retains the new target before releasing the old one.
    SmartPointer& operator=(T* p)
    {
        if (p)
            p->Retain();
        T* old = std::exchange(m_p, p);
        if (old)
            old->Release();
        return *this;
    }
    // Takes over a reference the caller already holds.
    static SmartPointer Adopt(T* p)
    {
        SmartPointer s;
        s.m_p = p;
        return s;
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const SmartPointer& a, const SmartPointer& b) { return a.m_p == b.m_p; }
    friend bool operator<(const SmartPointer& a, const SmartPointer& b) { return a.m_p < b.m_p; }

private:
    T* m_p = nullptr;
};
