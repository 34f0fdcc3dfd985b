#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace css
{

// What selector matching and the cascade need of a document element. The run tree
// implements it over element runs; tests implement it over a small tree of their own.
class StyleMatchElement
{
public:
    virtual ~StyleMatchElement() = default;

    // Tag id from the run model's tag table, or 0 when the element has none; names are
    // compared (without regard to case) when either side has no id.
    virtual int32_t GetTagId() const { return 0; }
    virtual std::u16string_view GetTagName() const = 0;
    // The attribute's value as shown at design time; false when the element has none.
    virtual bool GetAttribute(std::u16string_view name, std::u16string& value) const = 0;
    virtual size_t GetAttributeCount() const = 0;
    // The parent that a descendant or child step moves to, null above the scope.
    virtual const StyleMatchElement* GetMatchParent() const = 0;
    // The run before this one under the same parent (text runs included), or null.
    virtual const StyleMatchElement* GetPreviousSibling() const = 0;
    // False for text, directives, empty tags and invalid markup, which sibling steps pass over.
    virtual bool IsElementLike() const { return true; }
};

} // namespace css
