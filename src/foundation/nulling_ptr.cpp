#include "foundation/nulling_ptr.h"

nulling_ptr_target::~nulling_ptr_target()
{
    if (!m_holders)
        return;
    // Holders registered twice are simply nulled twice.
    for (auto it = m_holders->rbegin(); it != m_holders->rend(); ++it)
        (*it)->m_target = nullptr;
    delete m_holders;
    m_holders = nullptr;
}

void nulling_ptr_target::Attach(nulling_ptr_base* holder)
{
    if (!m_holders)
        m_holders = new std::vector<nulling_ptr_base*>();
    m_holders->push_back(holder);
}

void nulling_ptr_target::Detach(nulling_ptr_base* holder)
{
    if (!m_holders)
        return;
    for (auto i = m_holders->size(); i-- > 0;)
        if ((*m_holders)[i] == holder)
        {
            m_holders->erase(m_holders->begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}
