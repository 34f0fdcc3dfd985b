#pragma once
// Weak pointer to a run: valid while the run's generation still matches the one seen
// when the pointer was set. Freed runs are recycled with a bumped generation and a
// pinned run's memory is never given back, so the check never reads freed memory.

#include "runmodel/Run.h"

#include <cstdint>

// Set by the application just before it deletes the run factories at exit: from then on
// no ValidRunPtr touches run memory.
void SetRunTeardown(bool on);
bool IsRunTeardown();

template <class T = Run> class ValidRunPtr
{
public:
    ValidRunPtr() = default;
    explicit ValidRunPtr(T* run) { Reset(run); }
    ValidRunPtr(const ValidRunPtr& other) { Reset(other.m_run ? other.Get() : nullptr); }
    ValidRunPtr& operator=(const ValidRunPtr& other)
    {
        if (this != &other)
            Reset(other.Get());
        return *this;
    }
    virtual ~ValidRunPtr()
    {
        if (IsRunTeardown())
            return;
        if (m_run && m_run->m_pinCount > 0)
            --m_run->m_pinCount;
        m_run = nullptr;
        m_generation = 0;
    }

    T* Reset(T* run)
    {
        if (IsRunTeardown())
            return m_run;
        if (run != m_run || (run && run->m_generation != m_generation))
        {
            if (m_run && m_run->m_pinCount > 0)
                --m_run->m_pinCount;
            m_run = run;
            m_generation = run ? run->m_generation : 0;
            if (run)
                ++run->m_pinCount;
        }
        return m_run;
    }
    bool IsValid() const
    {
        if (!m_run || IsRunTeardown())
            return false;
        return m_run->m_generation == m_generation && m_run->m_kind >= kRunText &&
               m_run->m_kind <= kRunObject;
    }
    T* Get() const { return IsValid() ? m_run : nullptr; }
    bool Differs(const T* run) const { return run != Get(); }
    // The run last set, whether or not it is still valid (for identity only).
    T* GetRaw() const { return m_run; }

private:
    T* m_run = nullptr;
    std::uint32_t m_generation = 0;
};
