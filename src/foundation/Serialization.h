#pragma once
// A small serialization framework: representations of a settings tree (memory, XML
// file, script objects) are archives, read or written through iterators that walk a
// tree of named nodes; leaf nodes carry typed values.

#include "mfc/CString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Serialization
{
// The value kinds: 0 container, 1 boolean, 2 number, 3 text, 4-14 one enumeration each.
enum EBasicSerializationType
{
    kContainer = 0,
    kBoolean = 1,
    kNumber = 2,
    kText = 3,
    kFirstEnumeration = 4,
    kLastKind = 14,
};

class Node
{
public:
    explicit Node(std::string name) : m_name(std::move(name)) {}
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual Node* GetParent() const { return m_parent; }
    virtual int GetChildCount() const { return static_cast<int>(m_children.size()); }
    // The index-th child (from 0) among those whose name equals `name` ignoring ASCII case.
    virtual Node* FindChild(const std::string& name, int index) const;
    virtual Node* GetChild(int index) const;
    virtual int CountChildren(const std::string& name) const;
    // Takes ownership; null for a null node.
    virtual Node* AddChild(Node* node);
    virtual void SetParent(Node* node) { m_parent = node; }

    const std::string& GetName() const { return m_name; }
    virtual EBasicSerializationType GetKind() const = 0;

private:
    Node* m_parent = nullptr;
    std::string m_name;
    std::vector<Node*> m_children;
};

template <EBasicSerializationType K> struct ValueType
{
    using type = std::int32_t;
};
template <> struct ValueType<kContainer>
{
    struct None
    {
    };
    using type = None;
};
template <> struct ValueType<kBoolean>
{
    using type = BYTE;
};
template <> struct ValueType<kText>
{
    using type = CString;
};

constexpr bool IsIntegerKind(EBasicSerializationType k)
{
    return k == kNumber || k >= kFirstEnumeration;
}

// Numbers and enumerations share one 32-bit value.
class IntegerValueNode : public Node
{
public:
    using Node::Node;
    std::int32_t m_value = 0;
};

template <EBasicSerializationType K, bool Integer = IsIntegerKind(K)> class ValueNode;

template <EBasicSerializationType K> class ValueNode<K, true> : public IntegerValueNode
{
public:
    explicit ValueNode(std::string name) : IntegerValueNode(std::move(name)) {}
    EBasicSerializationType GetKind() const override { return K; }
};

template <EBasicSerializationType K> class ValueNode<K, false> : public Node
{
public:
    explicit ValueNode(std::string name) : Node(std::move(name)) {}
    EBasicSerializationType GetKind() const override { return K; }
    typename ValueType<K>::type m_value{};
};

// Makes nodes by value kind.
class Factory
{
public:
    using Creator = std::function<Node*(const std::string& name)>;
    virtual ~Factory() = default;
    // A kind already registered keeps its first creator.
    void Register(EBasicSerializationType kind, Creator creator);
    Node* Create(EBasicSerializationType kind, const std::string& name) const;

private:
    std::map<EBasicSerializationType, Creator> m_creators;
};

// Kind K makes a ValueNode of kind K.
Factory& GenericArchiveFactory();
// Containers stay containers; every value is held as text.
Factory& XmlArchiveFactory();

class ArchiveIterator
{
public:
    explicit ArchiveIterator(int mode) : m_mode(mode) {}
    virtual ~ArchiveIterator() = default;
    virtual Node* Enter(const std::string& name, EBasicSerializationType kind, int index) = 0;
    virtual Node* Enter(const std::string& name, EBasicSerializationType kind)
    {
        return Enter(name, kind, 0);
    }
    virtual int CountChildren(const std::string& name) = 0;
    virtual Node* Leave() = 0;
    virtual Node* GetCurrent() = 0;
    virtual int GetMode() const { return m_mode; }

protected:
    int m_mode;
};
using ArchiveIteratorPtr = std::shared_ptr<ArchiveIterator>;

enum ArchiveMode
{
    kArchiveReading = 0,
    kArchiveWriting = 1,
};

class Archive
{
public:
    explicit Archive(int mode) : m_mode(mode) {}
    virtual ~Archive() = default;
    virtual bool Load() = 0;
    virtual bool Save() = 0;
    virtual ArchiveIteratorPtr CreateIterator(int mode) = 0;
    virtual bool ConvertValue(EBasicSerializationType kind, Node* typed, Node* text) = 0;
    virtual int GetMode() const { return m_mode; }

protected:
    int m_mode;
};

// Walks (reading) or grows (writing) a node tree whose root the archive owns. A reader's
// Enter that finds nothing is balanced by a Leave that only counts it down, so a model
// with more elements than the data can be walked.
class TreeArchiveIterator : public ArchiveIterator
{
public:
    TreeArchiveIterator(int mode, std::unique_ptr<Node>* root, Factory& (*factory)())
        : ArchiveIterator(mode), m_root(root), m_factory(factory)
    {}
    Node* Enter(const std::string& name, EBasicSerializationType kind, int index) override;
    using ArchiveIterator::Enter;
    int CountChildren(const std::string& name) override;
    Node* Leave() override;
    Node* GetCurrent() override { return m_current; }

private:
    std::unique_ptr<Node>* m_root;
    Factory& (*m_factory)();
    Node* m_current = nullptr;
    int m_misses = 0;
};

// The plain in-memory archive.
class GenRepArchive : public Archive
{
public:
    explicit GenRepArchive(int mode) : Archive(mode) {}
    bool Load() override { return true; }
    bool Save() override { return true; }
    ArchiveIteratorPtr CreateIterator(int mode) override;
    bool ConvertValue(EBasicSerializationType, Node*, Node*) override { return false; }
    Node* GetRoot() const { return m_root.get(); }

private:
    std::unique_ptr<Node> m_root;
};

bool EqualNamesNoCase(const std::string& a, const std::string& b);
} // namespace Serialization
