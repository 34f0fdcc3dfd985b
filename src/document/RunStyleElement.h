#pragma once
// A run of the page seen by selector matching and the style lookup table. Parents and
// previous siblings are handed out as further elements of the same family, which the
// element made first owns, so one lookup allocates each run it visits once.

#include "css/StyleLookupTable.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

class Run;

class RunStyleElement : public css::StyleLookupElement
{
public:
    explicit RunStyleElement(const Run* run);
    ~RunStyleElement() override;
    RunStyleElement(const RunStyleElement&) = delete;
    RunStyleElement& operator=(const RunStyleElement&) = delete;

    const Run* GetRun() const { return m_run; }

    // Matching.
    int32_t GetTagId() const override;
    std::u16string_view GetTagName() const override;
    bool GetAttribute(std::u16string_view name, std::u16string& value) const override;
    size_t GetAttributeCount() const override;
    const css::StyleMatchElement* GetMatchParent() const override;
    const css::StyleMatchElement* GetPreviousSibling() const override;
    bool IsElementLike() const override;

    // The lookup table.
    const void* GetCacheKey() const override { return m_run; }
    uint64_t GetStamp() const override;
    bool IsInsideHead() const override;
    bool IsTagRun() const override;
    bool IsStyleOrLinkElement() const override;
    css::DeclarationList* GetInlineStyle(bool sourceInline) const override;

    // Elements and tags by the run model's rules: tags, empty tags and objects are elements.
    static bool IsElementRun(const Run* run);

    struct Family
    {
        std::deque<RunStyleElement> elements;
        std::unordered_map<const Run*, RunStyleElement*> byRun;
    };
    // A relative of an element, owned by that element's family.
    RunStyleElement(const Run* run, Family* family);

private:
    const RunStyleElement* relative(const Run* run) const;

    const Run* m_run;
    Family* m_family;                      // shared by the relatives of the first element
    std::unique_ptr<Family> m_ownedFamily; // set on the element made first
    mutable const RunStyleElement* m_parent = nullptr;
    mutable const RunStyleElement* m_previous = nullptr;
    mutable bool m_parentKnown = false;
    mutable bool m_previousKnown = false;
    mutable std::u16string m_tagName;
    mutable bool m_tagNameKnown = false;
};
