#include "css/StyleShorthands.h"

#include <stdexcept>

namespace css
{
namespace
{

struct Family
{
    STYLE_PROPERTY_ID shorthand;
    std::vector<STYLE_PROPERTY_ID> longhands;
};

const std::vector<Family>& families()
{
    static const std::vector<Family> table = {
        {17, {18, 20, 21, 23, 26}},  {30, {36, 38, 48, 53, 55, 61}},
        {49, {58, 59, 34, 33}},      {112, {113, 114, 117, 118, 119, 138}},
        {143, {144, 145, 146}},      {147, {148, 149, 150, 151}},
        {274, {275, 277, 278}},      {283, {284, 285, 286, 287}},
        {345, {348, 347, 349, 346}},
    };
    return table;
}

const Family* findFamily(STYLE_PROPERTY_ID shorthand)
{
    for (const Family& f : families())
        if (f.shorthand == shorthand)
            return &f;
    return nullptr;
}

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

std::u16string_view trim(std::u16string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Parts joined by single spaces, empty parts left out.
class PartWriter
{
public:
    void Add(std::u16string_view part)
    {
        if (part.empty())
            return;
        m_text += part;
        m_text += u' ';
    }
    std::u16string Take()
    {
        while (!m_text.empty() && m_text.back() == u' ')
            m_text.pop_back();
        return std::move(m_text);
    }

private:
    std::u16string m_text;
};

} // namespace

StyleShorthandValues::StyleShorthandValues(STYLE_PROPERTY_ID shorthand) : m_shorthand(shorthand)
{
    if (const Family* f = findFamily(shorthand))
        m_values.resize(f->longhands.size());
}

const std::u16string& StyleShorthandValues::Get(STYLE_PROPERTY_ID longhand) const
{
    if (const Family* f = findFamily(m_shorthand))
        for (size_t i = 0; i < f->longhands.size(); ++i)
            if (f->longhands[i] == longhand)
                return m_values[i];
    throw std::invalid_argument("property has no slot in this shorthand");
}

void StyleShorthandValues::Set(STYLE_PROPERTY_ID longhand, std::u16string_view text)
{
    const_cast<std::u16string&>(Get(longhand)) = std::u16string(text);
}

STYLE_PROPERTY_ID GetShorthandLonghand(size_t slot, STYLE_PROPERTY_ID shorthand)
{
    const Family* f = findFamily(shorthand);
    return f && slot < f->longhands.size() ? f->longhands[slot] : 0;
}

bool IsExpandableShorthand(STYLE_PROPERTY_ID id)
{
    return findFamily(id) != nullptr;
}

void SplitRadius(std::u16string_view value, std::u16string& horizontal, std::u16string& vertical)
{
    value = trim(value);
    size_t space = value.find(u' ');
    horizontal = std::u16string(value.substr(0, space));
    vertical.clear();
    if (space != std::u16string_view::npos)
    {
        std::u16string_view rest = value.substr(space + 1);
        while (!rest.empty() && isSpace(rest.front()))
            rest.remove_prefix(1);
        vertical = std::u16string(rest);
    }
}

std::u16string ComposeSideList(std::u16string_view top, std::u16string_view right, std::u16string_view bottom,
                               std::u16string_view left, bool alwaysRight)
{
    PartWriter w;
    w.Add(top);
    if (alwaysRight || right != top || right != bottom || bottom != left)
        w.Add(right);
    if (bottom != top || left != right)
        w.Add(bottom);
    if (left != right)
        w.Add(left);
    return w.Take();
}

std::u16string ComposeShorthandText(const StyleShorthandValues& v)
{
    PartWriter w;
    switch (v.GetShorthand())
    {
    case SP_MARGIN:
        return ComposeSideList(v.Get(SP_MARGIN_TOP), v.Get(SP_MARGIN_RIGHT), v.Get(SP_MARGIN_BOTTOM),
                               v.Get(SP_MARGIN_LEFT));
    case SP_PADDING:
        return ComposeSideList(v.Get(SP_PADDING_TOP), v.Get(SP_PADDING_RIGHT), v.Get(SP_PADDING_BOTTOM),
                               v.Get(SP_PADDING_LEFT));
    case SP_BACKGROUND:
        w.Add(v.Get(20));
        w.Add(v.Get(21));
        w.Add(v.Get(26));
        w.Add(v.Get(18));
        w.Add(v.Get(23));
        return w.Take();
    case SP_OUTLINE:
        w.Add(v.Get(275));
        w.Add(v.Get(277));
        w.Add(v.Get(278));
        return w.Take();
    case 143: { // list-style
        const std::u16string& type = v.Get(146);
        const std::u16string& image = v.Get(144);
        bool typeNone = type == u"none";
        bool noneWritten = false;
        if (!typeNone)
            w.Add(type);
        if (image == u"none")
            noneWritten = true;
        w.Add(image);
        if (typeNone && !noneWritten)
            w.Add(u"none");
        w.Add(v.Get(145));
        return w.Take();
    }
    case SP_FONT: {
        const std::u16string& size = v.Get(SP_FONT_SIZE);
        const std::u16string& family = v.Get(SP_FONT_FAMILY);
        if (size.empty() || family.empty())
            return {};
        const std::u16string& style = v.Get(SP_FONT_STYLE);
        const std::u16string& weight = v.Get(SP_FONT_WEIGHT);
        const std::u16string& variant = v.Get(SP_FONT_VARIANT);
        bool styleNormal = EqualsNoCase(style, u"normal");
        bool weightNormal = EqualsNoCase(weight, u"normal");
        bool variantNormal = EqualsNoCase(variant, u"normal");
        if (!styleNormal)
            w.Add(style);
        if (!weightNormal)
            w.Add(weight);
        if (!variantNormal)
            w.Add(variant);
        if (variantNormal || styleNormal || weightNormal)
            w.Add(u"normal");
        const std::u16string& lineHeight = v.Get(SP_LINE_HEIGHT);
        w.Add(lineHeight.empty() ? size : size + u"/" + lineHeight);
        w.Add(family);
        return w.Take();
    }
    case 49: { // border-radius: top-left, top-right, bottom-right, bottom-left
        static constexpr STYLE_PROPERTY_ID kCorners[] = {58, 59, 34, 33};
        std::u16string h[4], vert[4];
        bool anyVertical = false;
        for (int i = 0; i < 4; ++i)
        {
            SplitRadius(v.Get(kCorners[i]), h[i], vert[i]);
            if (h[i].empty())
                return {};
            anyVertical = anyVertical || !vert[i].empty();
        }
        std::u16string horizontal = ComposeSideList(h[0], h[1], h[2], h[3]);
        if (!anyVertical)
            return horizontal;
        for (int i = 0; i < 4; ++i)
            if (vert[i].empty())
                vert[i] = h[i];
        std::u16string vertical = ComposeSideList(vert[0], vert[1], vert[2], vert[3]);
        return vertical == horizontal ? horizontal : horizontal + u" / " + vertical;
    }
    default:
        return {};
    }
}

} // namespace css
