#pragma once
// Weak pointers that their target clears when it dies. Views, panels and inspectors hold
// documents, frames and views this way; a target may die at any time.

#include <vector>

class nulling_ptr_target;

class nulling_ptr_base
{
public:
    nulling_ptr_base() = default;
    virtual ~nulling_ptr_base() = default;
    nulling_ptr_target* m_target = nullptr; // null when empty or after the target died
};

class nulling_ptr_target
{
public:
    nulling_ptr_target() = default;
    // A copy is a new target: nobody points at it yet.
    nulling_ptr_target(const nulling_ptr_target&) {}
    nulling_ptr_target& operator=(const nulling_ptr_target&) { return *this; }
    virtual ~nulling_ptr_target();

    void Attach(nulling_ptr_base* holder);
    void Detach(nulling_ptr_base* holder);
    std::size_t CountHolders() const { return m_holders ? m_holders->size() : 0; }

private:
    std::vector<nulling_ptr_base*>* m_holders = nullptr; // made on the first registration
};

template <class T> class nulling_ptr : public nulling_ptr_base
{
public:
    nulling_ptr() = default;
    nulling_ptr(T* target) { Set(target); }
    nulling_ptr(const nulling_ptr& other) : nulling_ptr_base() { Set(other.get()); }
    nulling_ptr& operator=(const nulling_ptr& other)
    {
        if (this != &other)
            Set(other.get());
        return *this;
    }
    nulling_ptr& operator=(T* target)
    {
        Set(target);
        return *this;
    }
    ~nulling_ptr() override
    {
        if (m_target)
            m_target->Detach(this);
    }

    void Set(T* target)
    {
        nulling_ptr_target* t = target;
        if (t == m_target)
            return;
        if (m_target)
            m_target->Detach(this);
        m_target = t;
        if (m_target)
            m_target->Attach(this);
    }
    T* get() const { return m_target ? static_cast<T*>(m_target) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    explicit operator bool() const { return m_target != nullptr; }
};
