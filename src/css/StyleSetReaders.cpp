// Reading a longhand's value out of the shorthand that sets it.
#include "css/StyleSet.h"

#include "css/StyleSheetElement.h"
#include "css/StyleShorthands.h"

#include <algorithm>
#include <initializer_list>

namespace css
{
namespace
{

std::u16string keyword(const Value* v)
{
    return v && v->m_valueToken && v->m_valueToken->token.type == IDENT
               ? LowerAscii(v->m_valueToken->token.text)
               : std::u16string();
}

bool isOneOf(const std::u16string& word, std::initializer_list<std::u16string_view> words)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool isLength(const Value* v)
{
    return v->m_kind == SV_LENGTH;
}

bool isPlainNumber(const Value* v)
{
    return v->m_kind == SV_NUMBER && v->m_unit == 0 && v->m_valueToken &&
           v->m_valueToken->token.type == NUMBER;
}

bool isZero(const Value* v)
{
    return isPlainNumber(v) && v->m_number == 0;
}

bool isBorderStyle(const Value* v)
{
    return isOneOf(keyword(v), {u"dashed", u"dotted", u"double", u"groove", u"hidden", u"inset", u"none",
                                u"outset", u"ridge", u"solid"});
}

bool isBorderWidth(const Value* v)
{
    return isOneOf(keyword(v), {u"medium", u"thick", u"thin"}) || isLength(v) || v->m_kind == SV_NUMBER ||
           v->m_kind == SV_PERCENTAGE;
}

// Named colours the value table knows, the system colours among them.
bool isNamedColour(const std::u16string& word)
{
    return isOneOf(word, {u"aqua",
                          u"black",
                          u"blue",
                          u"fuchsia",
                          u"gray",
                          u"green",
                          u"lime",
                          u"maroon",
                          u"navy",
                          u"olive",
                          u"orange",
                          u"purple",
                          u"red",
                          u"silver",
                          u"teal",
                          u"white",
                          u"yellow",
                          u"transparent",
                          u"cyan",
                          u"magenta",
                          u"activeborder",
                          u"activecaption",
                          u"appworkspace",
                          u"background",
                          u"buttonface",
                          u"buttonhighlight",
                          u"buttonshadow",
                          u"buttontext",
                          u"captiontext",
                          u"graytext",
                          u"highlight",
                          u"highlighttext",
                          u"inactiveborder",
                          u"inactivecaption",
                          u"inactivecaptiontext",
                          u"infobackground",
                          u"infotext",
                          u"menu",
                          u"menutext",
                          u"scrollbar",
                          u"threeddarkshadow",
                          u"threedface",
                          u"threedhighlight",
                          u"threedlightshadow",
                          u"threedshadow",
                          u"window",
                          u"windowframe",
                          u"windowtext",
                          u"currentcolor"});
}

bool isColour(const Value* v)
{
    return v->m_kind == SV_HASH_COLOR || v->m_kind == SV_FUNCTION_COLOR || isNamedColour(keyword(v));
}

enum Aspect
{
    kWidth,
    kStyle,
    kColour
};

// Which value of a border side or outline declaration is its width, style and colour (-1: none).
void classifySide(const ValueList* values, bool outline, int found[3])
{
    found[0] = found[1] = found[2] = -1;
    size_t count = values ? values->GetCount() : 0;
    if (count == 0)
        return;
    if (keyword(values->GetItem(0)) == u"inherit")
    {
        found[0] = found[1] = found[2] = 0;
        return;
    }
    for (size_t i = 0; i < count && i < 3; ++i)
    {
        const Value* v = values->GetItem(i);
        if (found[kWidth] < 0 && isBorderWidth(v))
            found[kWidth] = static_cast<int>(i);
        else if (found[kStyle] < 0 && isBorderStyle(v))
            found[kStyle] = static_cast<int>(i);
        else if (found[kColour] < 0 && (isColour(v) || (outline && keyword(v) == u"invert")))
            found[kColour] = static_cast<int>(i);
        else
            break;
    }
}

// Value index of a side among one to four values: top, right, bottom, left.
size_t sideValue(int side, size_t count)
{
    switch (side)
    {
    case 0:
        return 0;
    case 1:
        return count >= 2 ? 1 : 0;
    case 2:
        return count >= 3 ? 2 : 0;
    default:
        return count >= 4 ? 3 : (count >= 2 ? 1 : 0);
    }
}

// Corner value index among one to four radius values: top-left, top-right, bottom-right, bottom-left.
int cornerValue(int corner, size_t count)
{
    switch (count)
    {
    case 1:
        return 0;
    case 2:
        return (corner == 0 || corner == 2) ? 0 : 1;
    case 3:
        return corner == 0 ? 0 : corner == 2 ? 2 : 1;
    case 4:
        return corner;
    default:
        return -1;
    }
}

int sideOfBorderLonghand(STYLE_PROPERTY_ID id)
{
    switch (id)
    {
    case 57:
    case 60:
    case 61:
        return 0; // top
    case 51:
    case 52:
    case 53:
        return 1; // right
    case 32:
    case 35:
    case 36:
        return 2; // bottom
    case 46:
    case 47:
    case 48:
        return 3; // left
    default:
        return -1;
    }
}

Aspect aspectOf(STYLE_PROPERTY_ID id)
{
    switch (id)
    {
    case 32:
    case 46:
    case 51:
    case 57:
    case SP_BORDER_COLOR:
        return kColour;
    case 35:
    case 47:
    case 52:
    case 60:
    case SP_BORDER_STYLE:
        return kStyle;
    default:
        return kWidth;
    }
}

} // namespace

const Declaration* StyleSet::readBorderLonghand(STYLE_PROPERTY_ID longhand, bool skipDisabled,
                                                ValueListCursor& cursor, int& code, size_t& entry,
                                                int& index) const
{
    static constexpr STYLE_PROPERTY_ID kGroups[] = {SP_BORDER_WIDTH, SP_BORDER_STYLE, SP_BORDER_COLOR};
    static constexpr STYLE_PROPERTY_ID kSides[] = {SP_BORDER_TOP, SP_BORDER_RIGHT, SP_BORDER_BOTTOM,
                                                   SP_BORDER_LEFT};
    Aspect aspect = aspectOf(longhand);
    int side = sideOfBorderLonghand(longhand);
    bool group = side < 0;
    const Declaration* best = nullptr;
    code = 0;

    size_t e = 0;
    int i = 0;
    if (const Declaration* d = FindWinningDeclaration(kGroups[aspect], skipDisabled, &e, &i))
    {
        size_t count = d->GetValues() ? d->GetValues()->GetCount() : 0;
        if (count > 0)
        {
            best = d;
            entry = e;
            index = i;
            cursor.Attach(d->GetValues(), d->m_disabled);
            cursor.index = group ? 0 : sideValue(side, count);
            // One rule's list of several colours, styles or widths is no single value.
            code = group && m_singleRuleMode && count != 1 ? 0 : 1;
        }
    }
    auto tryShorthand = [&](STYLE_PROPERTY_ID shorthand) {
        size_t se = 0;
        int si = 0;
        const Declaration* d = FindWinningDeclaration(shorthand, skipDisabled, &se, &si);
        if (!d || !d->GetValues() || d->GetValues()->GetCount() == 0)
            return;
        if (best && CompareCandidates(d, &m_entries[se], si, best, &m_entries[entry], index) != 1)
            return;
        int found[3];
        classifySide(d->GetValues(), false, found);
        if (found[aspect] < 0)
            return;
        best = d;
        entry = se;
        index = si;
        cursor.Attach(d->GetValues(), d->m_disabled);
        cursor.index = static_cast<size_t>(found[aspect]);
        code = 1;
    };
    if (!group)
        tryShorthand(kSides[side]);
    else if (!m_singleRuleMode)
        tryShorthand(SP_BORDER_TOP);
    tryShorthand(SP_BORDER);
    return best;
}

const Declaration* StyleSet::readLonghand(STYLE_PROPERTY_ID longhand, STYLE_PROPERTY_ID shorthand,
                                          bool skipDisabled, ValueListCursor& cursor, int& code,
                                          size_t& entry, int& index) const
{
    code = 0;
    if (shorthand == SP_BORDER)
        return readBorderLonghand(longhand, skipDisabled, cursor, code, entry, index);
    const Declaration* d = FindWinningDeclaration(shorthand, skipDisabled, &entry, &index);
    const ValueList* values = d ? d->GetValues() : nullptr;
    size_t count = values ? values->GetCount() : 0;
    if (count == 0)
        return nullptr;
    auto found = [&](size_t at, int result) {
        cursor.Attach(values, d->m_disabled);
        cursor.index = at;
        code = result;
        return d;
    };
    switch (shorthand)
    {
    case SP_MARGIN:
    case SP_PADDING: {
        STYLE_PROPERTY_ID base = shorthand == SP_MARGIN ? SP_MARGIN_BOTTOM : SP_PADDING_BOTTOM;
        static constexpr int kSideOf[] = {2, 3, 1, 0}; // bottom, left, right, top
        return found(sideValue(kSideOf[longhand - base], count), 1);
    }
    case SP_BACKGROUND: {
        for (size_t i = 0; i < count; ++i)
        {
            const Value* v = values->GetItem(i);
            std::u16string word = keyword(v);
            bool position = isOneOf(word, {u"bottom", u"center", u"left", u"right", u"top"}) || isLength(v) ||
                            v->m_kind == SV_PERCENTAGE;
            if (position || isPlainNumber(v))
            {
                if (longhand != 23)
                    continue;
                if (!position && !isZero(v))
                    return found(i, 1);
                const Value* next = i + 1 < count ? values->GetItem(i + 1) : nullptr;
                bool pair =
                    next && (isOneOf(keyword(next), {u"bottom", u"center", u"left", u"right", u"top"}) ||
                             isLength(next) || next->m_kind == SV_PERCENTAGE || isZero(next));
                return found(i, pair ? 2 : 1);
            }
            if (isOneOf(word, {u"fixed", u"scroll"}))
            {
                if (longhand == 18)
                    return found(i, 1);
                continue;
            }
            if (isOneOf(word, {u"no-repeat", u"repeat", u"repeat-x", u"repeat-y"}))
            {
                if (longhand == 26)
                    return found(i, 1);
                continue;
            }
            if (word == u"none" || v->m_kind == SV_URL)
            {
                if (longhand == 21)
                    return found(i, 1);
                continue;
            }
            if (longhand == 20)
                return found(i, 1);
        }
        return nullptr;
    }
    case 143: { // list-style
        for (size_t i = 0; i < count; ++i)
        {
            const Value* v = values->GetItem(i);
            std::u16string word = keyword(v);
            bool type = isOneOf(word, {u"circle", u"decimal", u"disc", u"lower-alpha", u"lower-roman",
                                       u"square", u"upper-alpha", u"upper-roman"});
            bool position = isOneOf(word, {u"inside", u"outside"});
            bool none = word == u"none";
            if ((longhand == 146 && (type || none)) || (longhand == 145 && position) ||
                (longhand == 144 && (none || v->m_kind == SV_URL)))
                return found(i, 1);
        }
        return nullptr;
    }
    case SP_OUTLINE: {
        int parts[3];
        classifySide(values, true, parts);
        int wanted = longhand == 275 ? parts[kColour] : longhand == 277 ? parts[kStyle] : parts[kWidth];
        if (wanted >= 0)
            return found(static_cast<size_t>(wanted), 1);
        // A stronger outline without the component still hides a weaker longhand.
        cursor.Attach(values, d->m_disabled);
        code = 0;
        return d;
    }
    case SP_FONT: {
        size_t i = 0;
        int normal = -1;
        for (; i < count; ++i)
        {
            const Value* v = values->GetItem(i);
            std::u16string word = keyword(v);
            STYLE_PROPERTY_ID owner = 0;
            if (isOneOf(word, {u"bold", u"bolder", u"lighter"}) || isPlainNumber(v))
                owner = SP_FONT_WEIGHT;
            else if (isOneOf(word, {u"italic", u"oblique"}))
                owner = SP_FONT_STYLE;
            else if (word == u"small-caps")
                owner = SP_FONT_VARIANT;
            else if (word == u"normal")
            {
                if (normal < 0)
                    normal = static_cast<int>(i);
                continue;
            }
            else
                break;
            if (owner == longhand)
                return found(i, 1);
        }
        if (normal >= 0 &&
            (longhand == SP_FONT_STYLE || longhand == SP_FONT_VARIANT || longhand == SP_FONT_WEIGHT))
            return found(static_cast<size_t>(normal), 1);
        if (i >= count)
            return nullptr;
        const Value* v = values->GetItem(i);
        if (isOneOf(keyword(v), {u"large", u"larger", u"medium", u"small", u"smaller", u"x-large", u"x-small",
                                 u"xx-large", u"xx-small"}) ||
            isLength(v) || v->m_kind == SV_PERCENTAGE)
        {
            if (longhand == SP_FONT_SIZE)
                return found(i, 1);
            if (++i >= count)
                return nullptr;
        }
        if (values->GetItem(i)->m_kind == SV_SLASH)
        {
            if (++i >= count)
                return nullptr;
            const Value* lh = values->GetItem(i);
            if (keyword(lh) == u"normal" || isLength(lh) || lh->m_kind == SV_NUMBER ||
                lh->m_kind == SV_PERCENTAGE)
            {
                if (longhand == SP_LINE_HEIGHT)
                    return found(i, 1);
                if (++i >= count)
                    return nullptr;
            }
        }
        if (longhand == SP_FONT_FAMILY)
            return found(i, 2);
        return nullptr;
    }
    case 49: { // border-radius
        static constexpr STYLE_PROPERTY_ID kCorners[] = {58, 59, 34, 33};
        int corner =
            static_cast<int>(std::find(std::begin(kCorners), std::end(kCorners), longhand) - kCorners);
        size_t slash = count;
        for (size_t i = 0; i < count; ++i)
            if (values->GetItem(i)->GetNormalizedText() == u"/")
            {
                slash = i;
                break;
            }
        int h = cornerValue(corner, slash);
        if (h < 0)
            h = 0;
        size_t verticalCount = slash < count ? count - slash - 1 : 0;
        int v = verticalCount >= 1 && verticalCount <= 4 ? cornerValue(corner, verticalCount) : -1;
        std::u16string text = values->GetItem(static_cast<size_t>(h))->GetNormalizedText();
        text = text.substr(0, text.find(u' '));
        if (v >= 0)
            text += u" " + values->GetItem(slash + 1 + static_cast<size_t>(v))->GetNormalizedText();
        // The cursor gets a value of its own that reads as the corner's two radii.
        auto made = std::shared_ptr<Value>(
            static_cast<Value*>(values->GetItem(static_cast<size_t>(h))->Clone().release()));
        if (!made || !made->m_valueToken)
            return nullptr;
        made->m_valueToken->token.text = text;
        found(0, 1);
        cursor.list = nullptr;
        cursor.made = std::move(made);
        return d;
    }
    default:
        return nullptr;
    }
}

} // namespace css

namespace css
{
namespace
{

StyleShorthandPreferences g_shorthandPreferences;

bool declares(const std::vector<StyleSetEntry>& entries, STYLE_PROPERTY_ID property)
{
    for (const StyleSetEntry& e : entries)
        if (e.declarations && e.declarations->FindDeclaration(property))
            return true;
    return false;
}

} // namespace

const StyleShorthandPreferences& GetStyleShorthandPreferences()
{
    return g_shorthandPreferences;
}

void SetStyleShorthandPreferences(const StyleShorthandPreferences& preferences)
{
    g_shorthandPreferences = preferences;
}

void StyleSet::CollectShorthandValues(STYLE_PROPERTY_ID shorthand, StyleShorthandValues& values) const
{
    for (size_t slot = 0; STYLE_PROPERTY_ID longhand = GetShorthandLonghand(slot, shorthand); ++slot)
    {
        ValueListCursor cursor;
        int code = GetPropertyValue(longhand, cursor, false);
        std::u16string text;
        if (code == 1 && cursor.GetValue())
            text = cursor.GetValue()->GetNormalizedText();
        else if (code == 2)
            text = cursor.GetURLText();
        values.Set(longhand, text);
    }
}

int StyleSet::GetShorthandUsage(STYLE_PROPERTY_ID shorthand) const
{
    if (declares(m_entries, shorthand))
        return 1;
    for (size_t slot = 0; STYLE_PROPERTY_ID longhand = GetShorthandLonghand(slot, shorthand); ++slot)
        if (declares(m_entries, longhand))
            return 2;
    return 0;
}

bool StyleSet::ShouldUseShorthand(STYLE_PROPERTY_ID shorthand, STYLE_PROPERTY_ID longhand, bool keepForm,
                                  bool honourPreference) const
{
    int usage = GetShorthandUsage(shorthand);
    if (shorthand == SP_BACKGROUND || shorthand == SP_OUTLINE)
        return usage == 1;
    if (shorthand == 49 || shorthand == SP_MARGIN || shorthand == SP_PADDING)
    {
        // Composing needs every side: the other three must be declared already.
        bool allOthers = true;
        for (size_t slot = 0; STYLE_PROPERTY_ID other = GetShorthandLonghand(slot, shorthand); ++slot)
            if (other != longhand && !declares(m_entries, other))
                allOthers = false;
        if (usage != 1 && !allOthers)
            return false;
    }
    const StyleShorthandPreferences& p = g_shorthandPreferences;
    bool preference = false;
    switch (shorthand)
    {
    case SP_BORDER:
        preference = p.borderShorthand;
        break;
    case 49:
        preference = p.borderRadiusShorthand;
        break;
    case SP_FONT:
        preference = p.fontShorthand;
        break;
    case 143:
        preference = p.listStyleShorthand;
        break;
    case SP_MARGIN:
    case SP_PADDING:
        preference = p.marginPaddingShorthand;
        break;
    case 345:
        preference = p.transitionShorthand;
        break;
    default:
        preference = false;
        break;
    }
    if (honourPreference && preference)
        return keepForm ? usage == 1 : true;
    if (keepForm || (p.preserveShorthand && usage != 0))
        return usage == 1;
    return preference;
}

} // namespace css
