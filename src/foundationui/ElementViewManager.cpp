#include "foundationui/ElementViewManager.h"

#include "foundation/U16Bridge.h"
#include "runmodel/Run.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagIds.h"

#include <string>
#include <string_view>

namespace
{
int g_sheetCount = 0;

constexpr std::uint32_t kDisplayMask = 0x7;
constexpr int kOverflowShift = 24;
constexpr std::uint32_t kOverflowMask = 0x7;
constexpr std::uint32_t kOverflowClippedBit = 1u << 27;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

std::u16string_view Trimmed(const char16_t* text)
{
    std::u16string_view v = text ? text : u"";
    while (!v.empty() && IsBlank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && IsBlank(v.back()))
        v.remove_suffix(1);
    return v;
}

// The overflow kinds of the view cache with its flag clear: the scrolling forms count as visible.
std::uint32_t MapOverflowKind(std::uint32_t kind)
{
    return kind == 3 || kind == 5 || kind == 7 ? 1 : kind;
}
} // namespace

const CString& ElementViewManager::GetSheetURL()
{
    if (m_sheetURL.IsEmpty())
        m_sheetURL.Format(u"lxres://element_view_manager_%d.css", g_sheetCount++);
    return m_sheetURL;
}

void ElementViewManager::GetSelector(const Run* run, CString& out)
{
    out.Empty();
    if (!run)
        return;
    const std::u16string_view id = Trimmed(run->GetAttribute(attrid::ID, nullptr));
    if (!id.empty())
    {
        out = CString(u"#") + CString(id);
        return;
    }
    const std::u16string_view classes = Trimmed(run->GetAttribute(attrid::CLASS, nullptr));
    if (classes.empty())
    {
        out = GetTagNameForOutput(run->GetTagId());
        return;
    }
    out = CString(u".") + CString(classes.substr(0, classes.find(u' ')));
}

bool ElementViewManager::HasOverride(const CString& selector) const
{
    if (m_sheetText.IsEmpty())
        return false;
    // The sheet holds only the rules written here: CR LF, selector, " { ", declarations, "}", CR LF.
    const std::u16string_view text(m_sheetText.GetString(),
                                   static_cast<std::size_t>(m_sheetText.GetLength()));
    const std::u16string_view wanted(selector.GetString(), static_cast<std::size_t>(selector.GetLength()));
    std::size_t at = 0;
    while ((at = text.find(u"\r\n", at)) != std::u16string_view::npos)
    {
        at += 2;
        const std::size_t brace = text.find(u" { ", at);
        if (brace == std::u16string_view::npos)
            break;
        if (zv::EqualsNoCase(text.substr(at, brace - at), wanted))
            return true;
        const std::size_t end = text.find(u"}\r\n", brace);
        if (end == std::u16string_view::npos)
            break;
        at = end + 3;
    }
    return false;
}

int ElementViewManager::GetElementState(const Run* run, const std::uint32_t* styleWord) const
{
    if (!run || run->m_kind != kRunTag || run->GetTagId() == 0 || !styleWord)
        return kViewNormal;
    const std::uint32_t word = *styleWord;
    const std::uint32_t display = word & kDisplayMask;
    if (display == 2)
        return kViewHidden;
    CString selector;
    GetSelector(run, selector);
    if (display == 1 && HasOverride(selector))
        return kViewFull;
    const std::uint32_t overflow = MapOverflowKind((word >> kOverflowShift) & kOverflowMask);
    if (overflow == 2 || overflow == 4 || overflow == 6)
        return (word & kOverflowClippedBit) ? kViewHidden : kViewNormal;
    if (overflow == 1 && HasOverride(selector))
        return kViewFull;
    return kViewNormal;
}

bool ElementViewManager::SetElementView(const Run* element, int state, int kind)
{
    if (!element)
        return false;
    CString selector;
    GetSelector(element, selector);
    if (state == kViewHidden && kind == kViewFull)
    {
        m_sheetText += CString(u"\r\n") + selector + u" { display: inherit !important; }\r\n";
        m_sheetText += CString(u"\r\n") + selector + u" { overflow: visible !important; }\r\n";
        return true;
    }
    if (state != kViewFull || kind != kViewHidden)
        return false;
    std::u16string text(m_sheetText.GetString(), static_cast<std::size_t>(m_sheetText.GetLength()));
    const std::u16string head = u"\r\n" + std::u16string(selector.GetString()) + u" { ";
    bool cut = false;
    for (std::size_t at = text.find(head); at != std::u16string::npos; at = text.find(head))
    {
        const std::size_t end = text.find(u"}\r\n", at + head.size());
        if (end == std::u16string::npos)
            break;
        text.erase(at, end + 3 - at);
        cut = true;
    }
    if (!cut)
        return false;
    m_sheetText = CString(text.c_str(), static_cast<int>(text.size()));
    return true;
}

bool ElementViewManager::ResetAll(bool force)
{
    const bool hadRules = !m_sheetText.IsEmpty();
    m_sheetText.Empty();
    return hadRules || force;
}
