#pragma once

#include "css/StyleIdentifiers.h"
#include "css/StyleMatchElement.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A small document tree for matching tests: elements with attributes, and text runs.
class TestElement : public css::StyleMatchElement
{
public:
    TestElement(std::u16string tag, std::vector<std::pair<std::u16string, std::u16string>> attributes = {},
                bool elementLike = true)
        : m_tag(std::move(tag)), m_attributes(std::move(attributes)), m_elementLike(elementLike)
    {}

    TestElement* Add(std::u16string tag,
                     std::vector<std::pair<std::u16string, std::u16string>> attributes = {})
    {
        return adopt(std::make_unique<TestElement>(std::move(tag), std::move(attributes)));
    }
    TestElement* AddText()
    {
        return adopt(std::make_unique<TestElement>(u"#text", decltype(m_attributes){}, false));
    }

    std::u16string_view GetTagName() const override { return m_tag; }
    bool GetAttribute(std::u16string_view name, std::u16string& value) const override
    {
        for (const auto& [n, v] : m_attributes)
            if (css::EqualsNoCase(n, name))
            {
                value = v;
                return true;
            }
        return false;
    }
    size_t GetAttributeCount() const override { return m_attributes.size(); }
    const StyleMatchElement* GetMatchParent() const override { return m_parent; }
    const StyleMatchElement* GetPreviousSibling() const override { return m_previous; }
    bool IsElementLike() const override { return m_elementLike; }

private:
    TestElement* adopt(std::unique_ptr<TestElement> child)
    {
        child->m_parent = this;
        child->m_previous = m_children.empty() ? nullptr : m_children.back().get();
        m_children.push_back(std::move(child));
        return m_children.back().get();
    }

    std::u16string m_tag;
    std::vector<std::pair<std::u16string, std::u16string>> m_attributes;
    bool m_elementLike;
    TestElement* m_parent = nullptr;
    TestElement* m_previous = nullptr;
    std::vector<std::unique_ptr<TestElement>> m_children;
};
