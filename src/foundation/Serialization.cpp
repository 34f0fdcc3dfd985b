#include "foundation/Serialization.h"

#include <mutex>

namespace Serialization
{
bool EqualNamesNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

Node::~Node()
{
    for (Node* child : m_children)
        delete child;
}

Node* Node::FindChild(const std::string& name, int index) const
{
    for (Node* child : m_children)
        if (EqualNamesNoCase(child->m_name, name) && index-- == 0)
            return child;
    return nullptr;
}

Node* Node::GetChild(int index) const
{
    return index >= 0 && index < static_cast<int>(m_children.size()) ? m_children[static_cast<size_t>(index)]
                                                                     : nullptr;
}

int Node::CountChildren(const std::string& name) const
{
    int count = 0;
    for (Node* child : m_children)
        count += EqualNamesNoCase(child->m_name, name) ? 1 : 0;
    return count;
}

Node* Node::AddChild(Node* node)
{
    if (!node)
        return nullptr;
    node->SetParent(this);
    m_children.push_back(node);
    return node;
}

void Factory::Register(EBasicSerializationType kind, Creator creator)
{
    m_creators.emplace(kind, std::move(creator));
}

Node* Factory::Create(EBasicSerializationType kind, const std::string& name) const
{
    auto it = m_creators.find(kind);
    return it == m_creators.end() ? nullptr : it->second(name);
}

namespace
{
template <EBasicSerializationType K> Node* make(const std::string& name)
{
    return new ValueNode<K>(name);
}

template <int... K> void registerAll(Factory& f, std::integer_sequence<int, K...>)
{
    (f.Register(static_cast<EBasicSerializationType>(K), &make<static_cast<EBasicSerializationType>(K)>),
     ...);
}
} // namespace

Factory& GenericArchiveFactory()
{
    static Factory* factory = [] {
        auto* f = new Factory;
        registerAll(*f, std::make_integer_sequence<int, kLastKind + 1>{});
        return f;
    }();
    return *factory;
}

Factory& XmlArchiveFactory()
{
    static Factory* factory = [] {
        auto* f = new Factory;
        f->Register(kContainer, &make<kContainer>);
        for (int k = 1; k <= kLastKind; ++k)
            f->Register(static_cast<EBasicSerializationType>(k), &make<kText>);
        return f;
    }();
    return *factory;
}

Node* TreeArchiveIterator::Enter(const std::string& name, EBasicSerializationType kind, int index)
{
    if (m_mode == kArchiveWriting)
    {
        Node* node = m_factory().Create(kind, name);
        if (!node)
            return nullptr;
        if (m_current)
            m_current->AddChild(node);
        else if (!*m_root)
            m_root->reset(node);
        else
            (*m_root)->AddChild(node);
        m_current = node;
        return node;
    }
    if (!*m_root)
        return nullptr;
    Node* found = nullptr;
    if (m_current)
        found = m_current->FindChild(name, index);
    else if (EqualNamesNoCase((*m_root)->GetName(), name))
        found = m_root->get();
    if (!found)
    {
        ++m_misses;
        return nullptr;
    }
    m_current = found;
    return found;
}

int TreeArchiveIterator::CountChildren(const std::string& name)
{
    return m_current ? m_current->CountChildren(name) : 0;
}

Node* TreeArchiveIterator::Leave()
{
    if (m_mode == kArchiveReading && m_misses > 0)
    {
        --m_misses;
        return nullptr;
    }
    if (!m_current)
        return nullptr;
    m_current = m_current->GetParent();
    return m_current;
}

ArchiveIteratorPtr GenRepArchive::CreateIterator(int mode)
{
    if (mode == kArchiveWriting || (mode == kArchiveReading && m_root))
        return std::make_shared<TreeArchiveIterator>(mode, &m_root, &GenericArchiveFactory);
    return nullptr;
}
} // namespace Serialization
