#include "document/RunStyleElement.h"

#include "document/StyleRunData.h"
#include "runmodel/Run.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagIds.h"

RunStyleElement::RunStyleElement(const Run* run)
    : m_run(run), m_family(nullptr), m_ownedFamily(std::make_unique<Family>())
{
    m_family = m_ownedFamily.get();
    m_family->byRun.emplace(run, this);
}

RunStyleElement::RunStyleElement(const Run* run, Family* family) : m_run(run), m_family(family)
{}

RunStyleElement::~RunStyleElement() = default;

bool RunStyleElement::IsElementRun(const Run* run)
{
    return run && (run->m_kind == kRunTag || run->m_kind == kRunEmptyTag || run->m_kind == kRunObject);
}

const RunStyleElement* RunStyleElement::relative(const Run* run) const
{
    if (!run)
        return nullptr;
    auto found = m_family->byRun.find(run);
    if (found != m_family->byRun.end())
        return found->second;
    // A deque keeps earlier relatives where they are as it grows.
    RunStyleElement& made = m_family->elements.emplace_back(run, m_family);
    m_family->byRun.emplace(run, &made);
    return &made;
}

int32_t RunStyleElement::GetTagId() const
{
    return IsElementRun(m_run) ? m_run->m_tagId : 0;
}

std::u16string_view RunStyleElement::GetTagName() const
{
    if (!m_tagNameKnown)
    {
        m_tagNameKnown = true;
        if (IsElementRun(m_run) && m_run->m_tagId)
            if (const char16_t* name = ::GetTagName(m_run->m_tagId))
                m_tagName = name;
    }
    return m_tagName;
}

bool RunStyleElement::GetAttribute(std::u16string_view name, std::u16string& value) const
{
    if (!IsElementRun(m_run) || name.empty())
        return false;
    std::u16string key(name);
    KERNO_ATTR_ID id = LookupAttrId(key.c_str(), false, false);
    if (id == kInvalidAttrId)
        return false;
    // The design-time value when one is stored, else the attribute as written.
    const char16_t* text = m_run->GetAttribute(static_cast<std::int64_t>(id), nullptr);
    if (!text)
        return false;
    value = text;
    return true;
}

size_t RunStyleElement::GetAttributeCount() const
{
    return IsElementRun(m_run) ? static_cast<size_t>(AttrList::Count(m_run->m_attrs.block)) : 0;
}

const css::StyleMatchElement* RunStyleElement::GetMatchParent() const
{
    if (!m_parentKnown)
    {
        m_parentKnown = true;
        // Plain lists (the document's root list, holders of runs) are not elements: matching
        // steps over them, and above the last element there is no parent.
        const Run* p = Run::GetParent(m_run);
        while (p && !IsElementRun(p))
            p = Run::GetParent(p);
        m_parent = relative(p);
    }
    return m_parent;
}

const css::StyleMatchElement* RunStyleElement::GetPreviousSibling() const
{
    if (!m_previousKnown)
    {
        m_previousKnown = true;
        m_previous = relative(Run::GetPrevSibling(m_run));
    }
    return m_previous;
}

bool RunStyleElement::IsElementLike() const
{
    return IsElementRun(m_run);
}

uint64_t RunStyleElement::GetStamp() const
{
    return m_run ? m_run->m_generation : 0;
}

bool RunStyleElement::IsInsideHead() const
{
    return Run::FindEnclosingTag(m_run, tagid::HEAD) != nullptr;
}

bool RunStyleElement::IsTagRun() const
{
    return m_run && m_run->m_kind == kRunTag;
}

bool RunStyleElement::IsStyleOrLinkElement() const
{
    return IsElementRun(m_run) && (m_run->m_tagId == tagid::STYLE || m_run->m_tagId == tagid::LINK);
}

css::DeclarationList* RunStyleElement::GetInlineStyle(bool sourceInline) const
{
    if (!m_run)
        return nullptr;
    return sourceInline ? GetSourceInlineDeclarations(const_cast<Run*>(m_run)) : GetInlineDeclarations(m_run);
}
