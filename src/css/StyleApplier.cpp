#include "css/StyleApplier.h"

#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"
#include "foundation/CSSColor.h"

#include <cmath>
#include <vector>

namespace css
{
namespace
{

constexpr double kKeywordScale[8] = {0.55, 0.7, 0.85, 1.0, 1.125, 1.5, 2.0, 3.0};
constexpr std::u16string_view kSizeKeywords[7] = {u"xx-small", u"x-small", u"small",   u"medium",
                                                  u"large",    u"x-large", u"xx-large"};

std::u16string keyword(const Value& v)
{
    return v.m_valueToken ? LowerAscii(v.m_valueToken->token.text) : std::u16string();
}

std::u16string rawText(const Value& v)
{
    return v.m_valueToken ? v.m_valueToken->token.text.str() : std::u16string();
}

int sizeKeywordIndex(const std::u16string& word)
{
    for (int i = 0; i < 7; ++i)
        if (word == kSizeKeywords[i])
            return i;
    return -1;
}

bool isLength(const Value& v)
{
    return v.m_kind == SV_LENGTH;
}

// Lengths take their sign from the value's sign token.
double signedNumber(const Value& v)
{
    return v.m_signToken && v.m_signToken->token.text == u"-" ? -v.m_number : v.m_number;
}

long roundAway(double v)
{
    return static_cast<long>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// Units whose sizes the view scales: the absolute and the font-relative ones.
bool isScaledUnit(int32_t unit)
{
    return (unit >= kUnitPt && unit <= kUnitPx) || (unit >= kUnitEm && unit <= kUnitCh);
}

uint32_t colourWord(const CSSColorBytes& c)
{
    return 0x02000000u | static_cast<uint32_t>(c.blue) << 16 | static_cast<uint32_t>(c.green) << 8 | c.red;
}

// Background values that are no colour.
bool isBackgroundNonColour(const Value& v)
{
    static constexpr std::u16string_view kWords[] = {u"bottom",    u"center", u"fixed",  u"left",
                                                     u"no-repeat", u"none",   u"repeat", u"repeat-x",
                                                     u"repeat-y",  u"right",  u"scroll", u"top"};
    if (v.m_kind == SV_LENGTH || v.m_kind == SV_PERCENTAGE || v.m_kind == SV_URL ||
        (v.m_kind == SV_NUMBER && v.m_unit == 0 && v.m_number == 0))
        return true;
    std::u16string word = keyword(v);
    for (std::u16string_view w : kWords)
        if (word == w)
            return true;
    return false;
}

} // namespace

StyleApplier::StyleApplier(double baseFontSize, double lineHeightBase, StyleApplierContext context)
    : m_baseFontSize(baseFontSize), m_lineHeightBase(lineHeightBase), m_context(std::move(context))
{}

void StyleApplier::SubstituteGenericFamily(std::u16string& name)
{
    struct Row
    {
        std::u16string_view generic, face;
    };
    static constexpr Row kRows[] = {{u"serif", u"Times New Roman"},
                                    {u"sans-serif", u"Arial"},
                                    {u"cursive", u"Times New Roman"},
                                    {u"fantasy", u"Times New Roman"},
                                    {u"monospace", u"Courier New"}};
    for (const Row& row : kRows)
        if (EqualsNoCase(name, row.generic))
        {
            name = std::u16string(row.face);
            return;
        }
}

int StyleApplier::PointsToPixels(double points) const
{
    return static_cast<int>(points * m_context.verticalPixelsPerInch / 72.0);
}

void StyleApplier::ApplyStyleSet(TextFormat& format, const StyleSet* set, bool blockRun, int codePage,
                                 int sizeMode) const
{
    if (!set)
        return;
    std::vector<const Declaration*> strongestFirst;
    StyleSet::DeclarationWalk walk(*set);
    while (const Declaration* d = walk.Next())
        strongestFirst.push_back(d);
    for (auto it = strongestFirst.rbegin(); it != strongestFirst.rend(); ++it)
        if (!(*it)->IsDisabled())
            ApplyDeclaration(format, **it, blockRun, codePage, sizeMode);
}

void StyleApplier::ApplyDeclaration(TextFormat& format, const Declaration& declaration, bool blockRun,
                                    int codePage, int sizeMode) const
{
    const ValueList* values = declaration.GetValues();
    if (!values || values->GetCount() == 0)
        return;
    size_t count = values->GetCount();
    auto at = [&](size_t i) -> const Value& { return *values->GetItem(i); };

    auto applyColour = [&](size_t first, bool background) {
        const Value& v = at(first);
        std::u16string text;
        std::u16string word = keyword(v);
        if (word == u"cyan")
            text = u"aqua";
        else if (word == u"magenta")
            text = u"fuchsia";
        else if (v.m_kind == SV_STRING || (v.m_kind != SV_NUMBER && v.m_kind < kStyleValueKeywordCount + 1))
            text = rawText(v);
        else if (v.m_kind == SV_NUMBER)
        {
            // A colour split by the lexer, such as a hash that starts with digits.
            text = rawText(v);
            if (first + 1 < count)
                text += rawText(at(first + 1));
        }
        else
            text = v.GetNormalizedText();
        CSSColorBytes colour;
        ParseCSSColor(CString(std::u16string_view(text)), colour);
        if (colour.invalid)
        {
            if (background && EqualsNoCase(text, u"transparent"))
                format.hasBackground = 0;
            return;
        }
        if (background)
        {
            format.backgroundColour = colourWord(colour);
            format.hasBackground = 1;
        }
        else
            format.textColour = colourWord(colour);
    };

    auto defaultFont = [&](std::u16string& face, double& points) {
        face.clear();
        points = m_baseFontSize;
        if (m_context.defaultFont)
            m_context.defaultFont(codePage, face, points);
    };
    auto scaled = [&](double points) { return m_context.sizeScaler ? m_context.sizeScaler(points) : points; };

    auto applySize = [&](const Value& v) {
        std::u16string word = keyword(v);
        double factor = sizeMode != 0 ? 1.15 : 1.3;
        if (int index = sizeKeywordIndex(word); index >= 0)
        {
            std::u16string face;
            double points = 0;
            defaultFont(face, points);
            format.fontSize = scaled(points * kKeywordScale[index + (sizeMode == 2 ? 1 : 0)]);
        }
        else if (word == u"larger")
            format.fontSize = m_baseFontSize * factor;
        else if (word == u"smaller")
            format.fontSize = m_baseFontSize / factor;
        else if (isLength(v))
        {
            double points = ConvertLength(signedNumber(v), v.m_unit, kUnitPt, m_baseFontSize);
            format.fontSize = isScaledUnit(v.m_unit) ? scaled(points) : points;
        }
        else if (v.m_kind == SV_PERCENTAGE)
            format.fontSize = signedNumber(v) * m_baseFontSize / 100.0;
        else
            format.fontSize = m_baseFontSize;
    };
    auto isSize = [&](const Value& v) {
        std::u16string word = keyword(v);
        return sizeKeywordIndex(word) >= 0 || word == u"larger" || word == u"smaller" || isLength(v) ||
               v.m_kind == SV_PERCENTAGE;
    };

    auto length = [&](const Value& v, double base, TextFormatLength& out) {
        if (keyword(v) == u"normal")
            out.kind = 0;
        else if (isLength(v))
        {
            out.kind = 4;
            out.value = PointsToPixels(
                static_cast<double>(roundAway(ConvertLength(signedNumber(v), v.m_unit, kUnitPt, base))));
        }
        else if (v.m_kind == SV_NUMBER)
        {
            out.kind = 3;
            out.number = static_cast<int32_t>(std::lround(signedNumber(v) * 100));
        }
        else if (v.m_kind == SV_PERCENTAGE)
        {
            out.kind = 1;
            out.number = static_cast<int32_t>(std::lround(signedNumber(v)));
        }
    };

    auto applyFamily = [&](size_t first) {
        // The first family of the list: a string, or identifiers joined by spaces.
        std::u16string face;
        for (size_t i = first; i < count && at(i).m_kind != SV_COMMA; ++i)
        {
            const Value& v = at(i);
            std::u16string part = rawText(v);
            if (v.m_kind == SV_STRING && part.size() >= 2)
                part = part.substr(1, part.size() - 2);
            if (!face.empty())
                face += u' ';
            face += part;
        }
        SubstituteGenericFamily(face);
        if (face.empty())
        {
            double points = 0;
            defaultFont(face, points);
        }
        format.face = face;
    };

    auto applyWeight = [&](const Value& v) {
        std::u16string word = keyword(v);
        if (word == u"bold" || word == u"bolder")
            format.bold = 1;
        else if (word == u"lighter" || word == u"normal")
            format.bold = 0;
        else if (v.m_kind == SV_NUMBER)
            format.bold = v.m_number >= 450 ? 1 : 0;
    };

    switch (declaration.m_property)
    {
    case SP_BACKGROUND:
    case SP_BACKGROUND_COLOR: {
        if (blockRun)
            return;
        size_t first = 0;
        if (declaration.m_property == SP_BACKGROUND)
            while (first < count && isBackgroundNonColour(at(first)))
                ++first;
        if (first < count)
            applyColour(first, true);
        return;
    }
    case SP_COLOR:
        applyColour(0, false);
        return;
    case SP_FONT_FAMILY:
        applyFamily(0);
        return;
    case SP_FONT_SIZE:
        applySize(at(0));
        return;
    case SP_FONT_STYLE: {
        std::u16string word = keyword(at(0));
        if (word == u"italic" || word == u"oblique")
            format.italic = 1;
        else if (word == u"normal")
            format.italic = 0;
        return;
    }
    case SP_FONT_VARIANT: {
        std::u16string word = keyword(at(0));
        if (word == u"small-caps")
            format.smallCaps = 1;
        else if (word == u"normal")
            format.smallCaps = 0;
        return;
    }
    case SP_FONT_WEIGHT:
        applyWeight(at(0));
        return;
    case SP_LINE_HEIGHT:
        length(at(0), m_lineHeightBase, format.lineHeight);
        return;
    case SP_FONT: {
        size_t i = 0;
        bool normal = false, styleSeen = false, weightSeen = false;
        for (; i < count; ++i)
        {
            const Value& v = at(i);
            std::u16string word = keyword(v);
            if (word == u"italic" || word == u"oblique")
            {
                format.italic = 1;
                styleSeen = true;
            }
            else if (word == u"small-caps")
                format.smallCaps = 1;
            else if (word == u"normal")
                normal = true;
            else if (word == u"bold" || word == u"bolder" || word == u"lighter" ||
                     (v.m_kind == SV_NUMBER && v.m_unit == 0))
            {
                applyWeight(v);
                weightSeen = true;
            }
            else
                break;
        }
        if (normal)
        {
            if (!styleSeen)
                format.italic = 0;
            if (!weightSeen)
                format.bold = 0;
        }
        if (i < count && isSize(at(i)))
            applySize(at(i++));
        if (i < count && at(i).m_kind == SV_SLASH)
        {
            ++i;
            if (i < count)
            {
                const Value& v = at(i);
                if (keyword(v) == u"normal" || isLength(v) || v.m_kind == SV_NUMBER ||
                    v.m_kind == SV_PERCENTAGE)
                {
                    length(v, m_lineHeightBase, format.lineHeight);
                    ++i;
                }
            }
        }
        if (i < count)
            applyFamily(i);
        return;
    }
    default:
        break;
    }

    std::u16string name = declaration.GetPropertyName();
    if (EqualsNoCase(name, u"letter-spacing"))
        length(at(0), m_baseFontSize, format.letterSpacing);
    else if (EqualsNoCase(name, u"text-indent"))
        length(at(0), m_baseFontSize, format.textIndent);
    else if (EqualsNoCase(name, u"text-decoration"))
    {
        format.underline = 0;
        format.lineThrough = 0;
        for (size_t i = 0; i < count; ++i)
        {
            std::u16string word = keyword(at(i));
            if (word == u"underline")
                format.underline = 1;
            else if (word == u"line-through")
                format.lineThrough = 1;
            else if (word == u"none")
                format.underline = format.lineThrough = 0;
        }
    }
    else if (EqualsNoCase(name, u"text-transform"))
    {
        std::u16string word = keyword(at(0));
        if (word == u"capitalize")
            format.textTransform = 1;
        else if (word == u"uppercase")
            format.textTransform = 2;
        else if (word == u"lowercase")
            format.textTransform = 3;
        else if (word == u"none")
            format.textTransform = 0;
    }
}

} // namespace css
