#include "runmodel/ColorFinder.h"

#include "runmodel/RunModelIds.h"
#include "runmodel/TagIds.h"

#include <unordered_map>
#include <vector>

namespace
{
StyleColorReader g_styleReader = nullptr;

struct ColorAttrRow
{
    std::uint16_t tag;
    std::int64_t attr;
};

// Tag -> attributes that hold colours.
constexpr ColorAttrRow kColorAttrs[] = {
    {tagid::BODY, attrid::ALINK},
    {tagid::BODY, attrid::BGCOLOR},
    {tagid::BODY, attrid::LINK},
    {tagid::BODY, attrid::TEXT},
    {tagid::BODY, attrid::VLINK},
    {tagid::LAYER, attrid::BGCOLOR},
    {tagid::ILAYER, attrid::BGCOLOR},
    {tagid::EMBED, attrid::BGCOLOR},
    {tagid::TABLE, attrid::BGCOLOR},
    {tagid::TABLE, attrid::BORDERCOLOR},
    {tagid::TABLE, attrid::BORDERCOLORDARK},
    {tagid::TABLE, attrid::BORDERCOLORLIGHT},
    {tagid::TR, attrid::BGCOLOR},
    {tagid::TR, attrid::BORDERCOLOR},
    {tagid::TR, attrid::BORDERCOLORDARK},
    {tagid::TR, attrid::BORDERCOLORLIGHT},
    {tagid::TD, attrid::BGCOLOR},
    {tagid::TD, attrid::BORDERCOLOR},
    {tagid::TH, attrid::BGCOLOR},
    {tagid::TH, attrid::BORDERCOLOR},
    {tagid::FRAME, attrid::BORDERCOLOR},
    {tagid::FRAMESET, attrid::BORDERCOLOR},
    {tagid::FONT, attrid::COLOR},
};

const std::unordered_map<std::uint16_t, std::vector<std::int64_t>>& ColorAttrMap()
{
    static const auto map = [] {
        std::unordered_map<std::uint16_t, std::vector<std::int64_t>> m;
        for (const ColorAttrRow& row : kColorAttrs)
            m[row.tag].push_back(row.attr);
        return m;
    }();
    return map;
}

int ScanCallback(RunScanner*, Run* run, int, int phase, void* userData)
{
    if (phase != 0)
        return kWalkContinue;
    return static_cast<ColorFinder*>(userData)->ScanRun(run) ? kWalkContinue : kWalkStop;
}

bool EqualsNoCase(const char16_t* a, std::u16string_view b)
{
    if (!a)
        return false;
    std::size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (FoldNameChar(a[i]) != FoldNameChar(b[i]))
            return false;
    return a[i] == 0 && i == b.size();
}
} // namespace

void SetStyleColorReader(StyleColorReader reader)
{
    g_styleReader = reader;
}

ColorFinder::ColorFinder(ColorFinderObserver* observer) : m_observer(observer ? observer : this)
{
    m_scanner.m_callbacks[kRunTag] = m_scanner.m_callbacks[kRunEmptyTag] = m_scanner.m_callbacks[kRunObject] =
        &ScanCallback;
}

bool ColorFinder::Report(const char16_t* text, std::int64_t attrId, Run* run)
{
    m_currentAttr = attrId;
    m_currentRun = run;
    return m_observer->OnColor(text);
}

int ColorFinder::ScanRun(Run* x)
{
    const auto& map = ColorAttrMap();
    auto entry = map.find(x->m_tagId);
    bool hasStyle = FindAttrValue(attrid::STYLE, kNoAtom, x->m_attrs.block) != kNoAtom;
    if (entry != map.end() || hasStyle)
    {
        const AttrTriple* cursor = x->m_attrs.block;
        std::int64_t id, value;
        while (AttrList::NextEntry(cursor, id, value))
        {
            const char16_t* text = GetAtomString(value, u"");
            if (id == attrid::STYLE)
            {
                m_currentAttr = id;
                m_currentRun = x;
                if (g_styleReader && g_styleReader(text, false, *m_observer))
                    return 0;
                continue;
            }
            if (entry == map.end())
                continue;
            for (std::int64_t listed : entry->second)
                if (listed == id && Report(text, id, x))
                    return 0;
        }
    }
    if (x->m_kind == kRunTag && x->m_tagId == tagid::STYLE && g_styleReader)
    {
        std::u16string sheet;
        for (Run* c = Run::GetFirstChild(x); c; c = Run::GetNextSibling(c))
        {
            if (const RunText* t = AsRunText(c))
                sheet += t->GetTextView();
            else if (const RunVerbatim* v = AsRunVerbatim(c))
                sheet += v->m_text;
        }
        m_currentRun = x;
        m_currentAttr = 0;
        if (g_styleReader(sheet.c_str(), true, *m_observer))
            return 0;
    }
    if (x->m_tagId == tagid::PARAM && EqualsNoCase(x->GetAttribute(attrid::NAME, nullptr), u"BGCOLOR"))
    {
        if (const char16_t* value = x->GetAttribute(attrid::VALUE, nullptr))
            if (Report(value, attrid::VALUE, x))
                return 0;
    }
    return 1;
}

int ColorFinder::FindInRange(const RunRange& range)
{
    return WalkRunRange(&m_scanner, range, this);
}
