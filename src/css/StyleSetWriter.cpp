#include "css/StyleSetWriter.h"

#include "css/StyleParser.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"
#include "css/StyleShorthands.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace css
{
namespace
{

// The shorthands whose components the write path composes or clears.
bool isHandledShorthand(STYLE_PROPERTY_ID id)
{
    switch (id)
    {
    case SP_BACKGROUND:
    case SP_BORDER:
    case 49: // border-radius
    case SP_FONT:
    case 143: // list-style
    case SP_MARGIN:
    case SP_OUTLINE:
    case SP_PADDING:
    case 345: // transition
        return true;
    default:
        return false;
    }
}

// The longhands a composer clears, in the order it clears them.
std::vector<STYLE_PROPERTY_ID> clearedLonghands(STYLE_PROPERTY_ID shorthand)
{
    switch (shorthand)
    {
    case SP_BACKGROUND:
        return {18, 20, 21, 23, 26};
    case 49:
        return {58, 59, 34, 33};
    case SP_FONT:
        return {SP_FONT_STYLE, SP_FONT_VARIANT, SP_FONT_WEIGHT, SP_FONT_SIZE, SP_LINE_HEIGHT, SP_FONT_FAMILY};
    case 143:
        return {144, 145, 146};
    case SP_MARGIN:
        return {SP_MARGIN_TOP, SP_MARGIN_RIGHT, SP_MARGIN_BOTTOM, SP_MARGIN_LEFT};
    case SP_OUTLINE:
        return {275, 277, 278};
    case SP_PADDING:
        return {SP_PADDING_TOP, SP_PADDING_RIGHT, SP_PADDING_BOTTOM, SP_PADDING_LEFT};
    case SP_BORDER:
        return {61, 53, 36, 48, SP_BORDER_STYLE};
    default:
        return {};
    }
}

bool inFamily(STYLE_PROPERTY_ID property, STYLE_PROPERTY_ID shorthand)
{
    if (property == shorthand)
        return true;
    STYLE_PROPERTY_ID owner = 0;
    return GetShorthandOfLonghand(property, owner) && owner == shorthand;
}

// The border family: side shorthands, and per side its width, style and colour.
struct BorderSide
{
    STYLE_PROPERTY_ID shorthand, width, style, colour;
};
constexpr std::array<BorderSide, 4> kBorderSides = {{
    {SP_BORDER_TOP, 61, 60, 57},
    {SP_BORDER_RIGHT, 53, 52, 51},
    {SP_BORDER_BOTTOM, 36, 35, 32},
    {SP_BORDER_LEFT, 48, 47, 46},
}};

bool isBorderFamilyMember(STYLE_PROPERTY_ID id)
{
    if (id == SP_BORDER_WIDTH || id == SP_BORDER_STYLE || id == SP_BORDER_COLOR)
        return true;
    for (const BorderSide& side : kBorderSides)
        if (id == side.shorthand || id == side.width || id == side.style || id == side.colour)
            return true;
    return false;
}

std::u16string trimmed(std::u16string_view s)
{
    while (!s.empty() &&
           (s.front() == u' ' || s.front() == u'\t' || s.front() == u'\n' || s.front() == u'\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\n' || s.back() == u'\r'))
        s.remove_suffix(1);
    return std::u16string(s);
}

std::u16string cascadedText(const StyleSet& set, STYLE_PROPERTY_ID property)
{
    ValueListCursor cursor;
    int code = set.GetPropertyValue(property, cursor, false);
    if (code == 1 && cursor.GetValue())
        return cursor.GetValue()->GetNormalizedText();
    if (code == 2)
        return cursor.GetURLText();
    return {};
}

bool declares(const StyleSet& set, STYLE_PROPERTY_ID property, bool enabledOnly = false)
{
    return set.FindWinningDeclaration(property, enabledOnly) != nullptr;
}

// Gives the block's declaration of a property the disabled state.
bool setDisabledState(DeclarationList* list, STYLE_PROPERTY_ID property, bool disabled)
{
    return list->SetPropertyDisabled(property, disabled);
}

// Writes into one block at `index` (or at its end), then gives the declaration `disabled`.
bool writeInto(DeclarationList* list, STYLE_PROPERTY_ID property, std::u16string_view value, int index,
               bool disabled)
{
    if (!list)
        return false;
    StyleTokenNode* after = nullptr;
    if (index >= 0 && static_cast<size_t>(index) < list->GetCount() && !list->FindDeclaration(property))
        after = GetTokenBefore(list->GetItem(static_cast<size_t>(index)));
    bool changed = list->SetDeclarationValue(property, value, after, after ? index : -1);
    if (!value.empty())
        changed = setDisabledState(list, property, disabled) || changed;
    return changed;
}

} // namespace

StyleSetAnchorGuard::StyleSetAnchorGuard(StyleSetWriter& writer)
    : m_writer(writer), m_list(writer.GetInsertionList()), m_index(writer.GetInsertionIndex())
{
    writer.ClearInsertionPoint();
}

StyleSetAnchorGuard::StyleSetAnchorGuard(StyleSetWriter& writer, STYLE_PROPERTY_ID shorthand, int mode,
                                         bool enabledOnly)
    : StyleSetAnchorGuard(writer)
{
    writer.SetInsertionPoint(shorthand, mode, enabledOnly);
}

StyleSetAnchorGuard::~StyleSetAnchorGuard()
{
    m_writer.SetInsertionPointAt(m_list, m_index);
}

StyleSetWriter::StyleSetWriter(StyleSet& set) : m_set(set)
{
    m_scratch.origin = kScratchOrigin;
}

StyleSetWriter::~StyleSetWriter()
{
    if (m_scratch.sheet)
        m_scratch.sheet->Release();
}

const StyleWriteFolder* StyleSetWriter::resolveFolder(const StyleWriteFolder* folder)
{
    if (folder && folder->sheet)
        return folder;
    if (!m_scratch.sheet)
    {
        StyleParser::UnderConstructionStack builder(u"");
        std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
        if (!sheet)
            return nullptr;
        m_scratch.sheet = sheet.release();
        m_scratch.sheet->AddRef();
    }
    return &m_scratch;
}

void StyleSetWriter::SetInsertionPoint(STYLE_PROPERTY_ID shorthand, int mode, bool enabledOnly)
{
    ClearInsertionPoint();
    const auto& entries = m_set.GetEntries();
    if (mode == 1)
    {
        size_t entry = 0;
        int index = -1;
        if (m_set.FindWinningDeclaration(shorthand, enabledOnly, &entry, &index))
        {
            m_insertList = entries[entry].declarations;
            m_insertIndex = index;
        }
        return;
    }
    for (size_t e = entries.size(); e-- > 0;)
    {
        DeclarationList* list = entries[e].declarations;
        if (!list)
            continue;
        for (size_t i = 0; i < list->GetCount(); ++i)
            if (inFamily(list->GetItem(i)->m_property, shorthand))
            {
                m_insertList = list;
                m_insertIndex = static_cast<int>(i);
                return;
            }
    }
}

void StyleSetWriter::SetDeclaration(STYLE_PROPERTY_ID property, std::u16string_view value,
                                    const StyleWriteFolder* folder, bool disabled, bool appendNew)
{
    const auto& entries = m_set.GetEntries();
    if (!appendNew)
    {
        for (size_t e = entries.size(); e-- > 0;)
        {
            DeclarationList* list = entries[e].declarations;
            if (!list)
                return;
            Declaration* existing = list->FindDeclaration(property);
            if (!existing)
                continue;
            if (existing->GetValueText() != value)
            {
                if (m_set.m_splitGroupedRules)
                {
                    // Only the entry's own selector is to change: a grouped rule gives it up
                    // first. Without a folder of the caller's the split rule stays in the
                    // entry's own sheet: the scratch sheet would take it out of the page.
                    bool ownSheet = !folder || !folder->sheet || folder->sheet == m_scratch.sheet;
                    e = m_set.SplitGroupedEntry(e, ownSheet ? entries[e].sheet : folder->sheet,
                                                ownSheet ? entries[e].origin : folder->origin);
                    list = entries[e].declarations;
                }
                list->SetDeclarationValue(property, value);
                if (!value.empty())
                    setDisabledState(list, property, disabled);
            }
            else if (existing->IsDisabled() != disabled)
                setDisabledState(list, property, disabled);
            return;
        }
    }
    if (value.empty())
        return;
    for (size_t e = entries.size(); e-- > 0;)
    {
        DeclarationList* list = entries[e].declarations;
        if (!list)
            continue;
        auto* rule = static_cast<Rule*>(FindAncestorOfKind(list, SET_RULE));
        bool single =
            !entries[e].selector || (rule && rule->GetSelectors() && rule->GetSelectors()->GetCount() == 1);
        if (!single)
            continue;
        bool atPoint = list == m_insertList && m_insertIndex >= 0;
        size_t before = list->GetCount();
        writeInto(list, property, value, atPoint ? m_insertIndex : -1, disabled);
        // The next write at the point goes after this one, so a run of writes keeps its order.
        if (atPoint && list->GetCount() > before)
            ++m_insertIndex;
        return;
    }
    // No block can take it: a rule of its own in the folder's sheet.
    std::u16string selector = entries.empty() || !entries.front().selector
                                  ? std::u16string(u"dummy")
                                  : trimmed(entries.front().selector->GetSourceText());
    if (Rule* added = appendRule(selector, property, value, resolveFolder(folder)))
    {
        if (disabled)
            setDisabledState(added->GetDeclarations(), property, true);
        m_set.AddRuleEntry(added, folder && folder->sheet ? folder->origin : m_scratch.origin);
    }
}

Rule* StyleSetWriter::appendRule(std::u16string_view selector, STYLE_PROPERTY_ID property,
                                 std::u16string_view value, const StyleWriteFolder* folder)
{
    const char16_t* name = GetStylePropertyName(property);
    if (!folder || !folder->sheet || !folder->sheet->GetRules() || !name)
        return nullptr;
    std::u16string text(selector);
    text += u" { ";
    text += name;
    text += u": ";
    text += value;
    text += u" }";
    StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<Rule> rule;
    if (!builder.ParseRule(rule) || !rule || !rule->GetSelectors() || rule->GetSelectors()->GetCount() == 0)
        return nullptr;
    Rule* added = rule.get();
    return folder->sheet->GetRules()->InsertItem(std::move(rule)) < 0 ? nullptr : added;
}

void StyleSetWriter::AddParsedDeclaration(std::u16string_view selector, STYLE_PROPERTY_ID property,
                                          std::u16string_view value, const StyleWriteFolder* folder)
{
    // A face name with spaces must stay one family.
    std::u16string text =
        property == SP_FONT_FAMILY ? u"\"" + std::u16string(value) + u"\"" : std::u16string(value);
    Rule* added = appendRule(selector, property, text, folder);
    if (!added)
        return;
    StyleSet single;
    single.AddRuleEntry(added, folder->origin);
    m_set.Merge(single, 1);
}

void StyleSetWriter::AddScratchDeclaration(STYLE_PROPERTY_ID property, std::u16string_view value)
{
    AddParsedDeclaration(u"dummy", property, value, resolveFolder(nullptr));
}

bool StyleSetWriter::outranks(STYLE_PROPERTY_ID a, STYLE_PROPERTY_ID b, bool enabledOnly) const
{
    size_t entryA = 0, entryB = 0;
    int indexA = 0, indexB = 0;
    const Declaration* da = m_set.FindWinningDeclaration(a, enabledOnly, &entryA, &indexA);
    const Declaration* db = m_set.FindWinningDeclaration(b, enabledOnly, &entryB, &indexB);
    const auto& entries = m_set.GetEntries();
    return StyleSet::CompareCandidates(da, da ? &entries[entryA] : nullptr, indexA, db,
                                       db ? &entries[entryB] : nullptr, indexB) > 0;
}

bool StyleSetWriter::isOtherComponentDisabled(STYLE_PROPERTY_ID shorthand, STYLE_PROPERTY_ID longhand) const
{
    for (size_t slot = 0; STYLE_PROPERTY_ID other = GetShorthandLonghand(slot, shorthand); ++slot)
        if (other != longhand)
            if (const Declaration* d = m_set.FindWinningDeclaration(other, false); d && d->IsDisabled())
                return true;
    return false;
}

void StyleSetWriter::SetPropertyValue(STYLE_PROPERTY_ID property, std::u16string_view value,
                                      const StyleWriteFolder* folder, bool disabled, bool keepForm,
                                      bool useBorderLogic, bool removing, bool replaceLonghands,
                                      bool appendNew)
{
    folder = resolveFolder(folder);
    if (!folder)
        return;
    STYLE_PROPERTY_ID shorthand = 0;
    bool hasShorthand = GetShorthandOfLonghand(property, shorthand) && shorthand != property;

    if (useBorderLogic && isBorderFamilyMember(property))
    {
        SetBorderFamilyValue(property, value, folder, disabled, removing);
        return;
    }

    size_t entryX = 0, entryS = 0;
    int indexX = 0, indexS = 0;
    const Declaration* dX = m_set.FindWinningDeclaration(property, true, &entryX, &indexX);
    const Declaration* dS =
        hasShorthand ? m_set.FindWinningDeclaration(shorthand, true, &entryS, &indexS) : nullptr;
    const auto& entries = m_set.GetEntries();
    bool longhandWins =
        dX && dS && !dS->m_important &&
        StyleSet::CompareCandidates(dX, &entries[entryX], indexX, dS, &entries[entryS], indexS) > 0;
    bool keepSide = keepForm && (property == 61 || property == 53 || property == 36 || property == 48 ||
                                 property == SP_BORDER_COLOR);

    if (hasShorthand && !longhandWins && !keepSide)
    {
        bool useShorthand = m_set.ShouldUseShorthand(shorthand, property, keepForm, useBorderLogic);
        if (useShorthand && shorthand != SP_BACKGROUND)
        {
            if (shorthand == 345)
            {
                // Transitions are written only whole; a longhand edit stays a longhand.
                SetDeclaration(property, value, folder, disabled, appendNew);
                return;
            }
            StyleShorthandValues values(shorthand);
            m_set.CollectShorthandValues(shorthand, values);
            values.Set(property, value);
            if (useBorderLogic)
                SetShorthandComponent(property, values, folder, disabled, removing);
            else if (!ComposeShorthand(shorthand, values, folder, true))
                SetDeclaration(property, value, folder, disabled, appendNew);
            return;
        }
        if (isHandledShorthand(shorthand) && useBorderLogic && shorthand != 345)
        {
            if (shorthand == SP_BACKGROUND)
            {
                int ownX = -1, ownS = -1;
                bool enabled = dX || dS;
                const Declaration* x = m_set.FindWinningDeclaration(property, enabled, nullptr, &ownX);
                const Declaration* s = m_set.FindWinningDeclaration(shorthand, enabled, nullptr, &ownS);
                if (!s || (x && ownX > ownS))
                {
                    SetDeclaration(property, value, folder, disabled, appendNew);
                    return;
                }
                ExpandBackground(property, value, folder, disabled);
                return;
            }
            if (outranks(property, shorthand, false))
            {
                SetDeclaration(property, value, folder, disabled, appendNew);
            }
            else
            {
                expandShorthand(shorthand);
                SetDeclaration(property, value, folder, disabled, false);
                return;
            }
        }
    }

    if (replaceLonghands && isHandledShorthand(property) && !value.empty() && !disabled)
    {
        StyleSetAnchorGuard guard(*this);
        SetInsertionPoint(property, 2, true);
        SetDeclaration(property, value, folder, false, appendNew);
        RemoveShorthandComponents(property, folder);
        return;
    }
    SetDeclaration(property, value, folder, disabled, appendNew);
}

void StyleSetWriter::expandShorthand(STYLE_PROPERTY_ID shorthand)
{
    size_t entry = 0;
    int index = -1;
    const Declaration* d = m_set.FindWinningDeclaration(shorthand, false, &entry, &index);
    if (!d || index < 0)
        return;
    bool wasDisabled = d->IsDisabled();
    DeclarationList* list = m_set.GetEntries()[entry].declarations;
    StyleShorthandValues values(shorthand);
    m_set.CollectShorthandValues(shorthand, values);
    StyleSetAnchorGuard guard(*this);
    int at = index;
    for (STYLE_PROPERTY_ID longhand : clearedLonghands(shorthand))
    {
        const std::u16string& text = values.Get(longhand);
        // A longhand the block already declares after the shorthand keeps its own declaration.
        if (text.empty() || list->FindDeclaration(longhand))
            continue;
        if (writeInto(list, longhand, text, at, wasDisabled))
            ++at;
    }
    if (static_cast<size_t>(at) < list->GetCount() &&
        list->GetItem(static_cast<size_t>(at))->m_property == shorthand)
        list->RemoveAt(static_cast<size_t>(at));
    else
        list->SetDeclarationValue(shorthand, u"");
    list->Reformat(0);
}

void StyleSetWriter::ExpandBackground(STYLE_PROPERTY_ID longhand, std::u16string_view value,
                                      const StyleWriteFolder* folder, bool disabled)
{
    expandShorthand(SP_BACKGROUND);
    SetDeclaration(longhand, value, folder, disabled, false);
}

void StyleSetWriter::SetShorthandComponent(STYLE_PROPERTY_ID longhand, const StyleShorthandValues& values,
                                           const StyleWriteFolder* folder, bool disabled, bool removing)
{
    STYLE_PROPERTY_ID shorthand = values.GetShorthand();
    const std::u16string& value = values.Get(longhand);
    if (disabled || removing)
    {
        if (outranks(longhand, shorthand, true) || !declares(m_set, shorthand))
            SetDeclaration(longhand, value, folder, disabled, false);
        else
        {
            expandShorthand(shorthand);
            SetDeclaration(longhand, value, folder, disabled, false);
        }
        return;
    }
    if (outranks(shorthand, longhand, false))
    {
        if (const Declaration* s = m_set.FindWinningDeclaration(shorthand, false); s && !s->IsDisabled())
            RecomposeShorthand(longhand, shorthand, value, folder);
        else
        {
            expandShorthand(shorthand);
            SetDeclaration(longhand, value, folder, disabled, false);
        }
        return;
    }
    int usage = m_set.GetShorthandUsage(shorthand);
    bool fourSides = shorthand == SP_MARGIN || shorthand == SP_PADDING || shorthand == 49;
    bool alone = isOtherComponentDisabled(shorthand, longhand);
    if (fourSides && usage != 1)
        for (size_t slot = 0; STYLE_PROPERTY_ID other = GetShorthandLonghand(slot, shorthand); ++slot)
            if (other != longhand && !declares(m_set, other))
                alone = true;
    if (shorthand == SP_FONT && (values.Get(SP_FONT_FAMILY).empty() || values.Get(SP_FONT_SIZE).empty()))
        alone = true;
    if (alone || !ComposeShorthand(shorthand, values, folder, true))
        SetDeclaration(longhand, value, folder, disabled, false);
}

bool StyleSetWriter::ComposeShorthand(STYLE_PROPERTY_ID shorthand, const StyleShorthandValues& values,
                                      const StyleWriteFolder* folder, bool clearLonghands)
{
    if (shorthand == 345)
        return false;
    if (shorthand == SP_BORDER)
    {
        const std::u16string &top = values.Get(61), &right = values.Get(53), &bottom = values.Get(36),
                             &left = values.Get(48);
        bool equal = top == right && top == bottom && top == left;
        std::u16string text;
        for (const std::u16string* part :
             {equal ? &top : nullptr, &values.Get(SP_BORDER_COLOR), &values.Get(SP_BORDER_STYLE)})
            if (part && !part->empty())
                text += (text.empty() ? u"" : u" ") + *part;
        if (text.empty())
            return false;
        SetDeclaration(SP_BORDER_WIDTH, equal ? u"" : ComposeSideList(top, right, bottom, left, true), folder,
                       false, false);
        SetDeclaration(SP_BORDER_COLOR, u"", folder, false, false);
        SetDeclaration(SP_BORDER, text, folder, false, false);
        if (clearLonghands)
            for (STYLE_PROPERTY_ID longhand : clearedLonghands(SP_BORDER))
                SetDeclaration(longhand, u"", folder, false, false);
        return true;
    }
    std::u16string text = ComposeShorthandText(values);
    if (text.empty())
        return false;
    StyleSetAnchorGuard guard(*this);
    SetInsertionPoint(shorthand, 2, true);
    SetDeclaration(shorthand, text, folder, false, false);
    if (clearLonghands)
        for (STYLE_PROPERTY_ID longhand : clearedLonghands(shorthand))
            SetDeclaration(longhand, u"", folder, false, false);
    return true;
}

void StyleSetWriter::RecomposeShorthand(STYLE_PROPERTY_ID longhand, STYLE_PROPERTY_ID shorthand,
                                        std::u16string_view value, const StyleWriteFolder* folder)
{
    StyleShorthandValues values(shorthand);
    m_set.CollectShorthandValues(shorthand, values);
    values.Set(longhand, value);
    ComposeShorthand(shorthand, values, folder, false);
}

void StyleSetWriter::RemoveShorthandComponents(STYLE_PROPERTY_ID shorthand, const StyleWriteFolder*)
{
    if (!isHandledShorthand(shorthand))
        return;
    for (size_t slot = 0; STYLE_PROPERTY_ID longhand = GetShorthandLonghand(slot, shorthand); ++slot)
        RemoveAll(longhand);
}

void StyleSetWriter::SetTransitionValue(std::u16string_view value, const TransitionPrefixes& prefixes,
                                        const StyleWriteFolder* folder)
{
    auto write = [&](const char16_t* name, std::u16string_view text) {
        if (STYLE_PROPERTY_ID id = LookupStylePropertyId(name))
            SetDeclaration(id, text, folder, false, false);
    };
    auto removeFamily = [&](std::u16string prefix, bool withShorthand) {
        if (withShorthand)
            write(prefix.c_str(), u"");
        for (const char16_t* suffix : {u"-property", u"-duration", u"-timing-function", u"-delay"})
            write((prefix + suffix).c_str(), u"");
    };
    write(u"-webkit-transition", prefixes.webkit ? value : u"");
    removeFamily(u"-webkit-transition", false);
    removeFamily(u"-moz-transition", true);
    removeFamily(u"-ms-transition", true);
    write(u"-o-transition", prefixes.opera ? value : u"");
    removeFamily(u"-o-transition", false);
    write(u"transition", value);
    removeFamily(u"transition", false);
}

// ---------------------------------------------------------------- border family

const STYLE_PROPERTY_ID BorderFamilyValues::kMembers[19] = {56, 31, 45, 50, 62, 61, 53, 36, 48, 55,
                                                            60, 52, 35, 47, 38, 57, 51, 32, 46};

const std::u16string& BorderFamilyValues::Get(STYLE_PROPERTY_ID property) const
{
    for (size_t i = 0; i < 19; ++i)
        if (kMembers[i] == property)
            return m_values[i];
    throw std::invalid_argument("property is no member of the border family");
}

void BorderFamilyValues::Set(STYLE_PROPERTY_ID property, std::u16string_view text)
{
    const_cast<std::u16string&>(Get(property)) = std::u16string(text);
}

bool ComposeFourSides(std::u16string_view top, std::u16string_view right, std::u16string_view bottom,
                      std::u16string_view left, std::u16string& out)
{
    if (top.empty() || right.empty() || bottom.empty() || left.empty())
        return false;
    out = std::u16string(top);
    if (top == right && top == bottom && top == left)
        return true;
    out += u' ';
    out += right;
    if (top == bottom && right == left)
        return true;
    out += u' ';
    out += bottom;
    if (right == left)
        return true;
    out += u' ';
    out += left;
    return true;
}

bool JoinNonEmpty(std::u16string_view first, std::u16string_view second, std::u16string_view third,
                  std::u16string& out)
{
    out.clear();
    for (std::u16string_view part : {first, second, third})
        if (!part.empty())
        {
            if (!out.empty())
                out += u' ';
            out += part;
        }
    return !out.empty();
}

std::vector<STYLE_PROPERTY_ID> GetBorderComponentList(STYLE_PROPERTY_ID property)
{
    switch (property)
    {
    case SP_BORDER:
        return {SP_BORDER_WIDTH, SP_BORDER_STYLE, SP_BORDER_COLOR};
    case SP_BORDER_BOTTOM:
        return {36, 35, 32};
    case SP_BORDER_RIGHT:
        return {53, 52, 51};
    case SP_BORDER_TOP:
        return {61, 60, 57};
    case SP_BORDER_LEFT:
        return {48, 47, 46};
    case SP_BORDER_COLOR:
        return {57, 32, 51, 46};
    case SP_BORDER_STYLE:
        return {60, 35, 52, 47};
    case SP_BORDER_WIDTH:
        return {61, 36, 53, 48};
    default:
        return {};
    }
}

namespace
{

constexpr STYLE_PROPERTY_ID kSideShorthands[] = {SP_BORDER_TOP, SP_BORDER_BOTTOM, SP_BORDER_RIGHT,
                                                 SP_BORDER_LEFT};
constexpr STYLE_PROPERTY_ID kAspects[] = {SP_BORDER_WIDTH, SP_BORDER_STYLE, SP_BORDER_COLOR};

STYLE_PROPERTY_ID sideOf(STYLE_PROPERTY_ID longhand)
{
    for (STYLE_PROPERTY_ID side : kSideShorthands)
        for (STYLE_PROPERTY_ID member : GetBorderComponentList(side))
            if (member == longhand)
                return side;
    return 0;
}

STYLE_PROPERTY_ID aspectOf(STYLE_PROPERTY_ID longhand)
{
    for (STYLE_PROPERTY_ID aspect : kAspects)
        for (STYLE_PROPERTY_ID member : GetBorderComponentList(aspect))
            if (member == longhand)
                return aspect;
    return 0;
}

// The texts of a shorthand's components, in the order GetBorderComponentList gives them.
std::vector<std::u16string> componentTexts(STYLE_PROPERTY_ID shorthand, const BorderFamilyValues& values)
{
    std::vector<std::u16string> texts;
    for (STYLE_PROPERTY_ID member : GetBorderComponentList(shorthand))
        texts.push_back(trimmed(values.Get(member)));
    return texts;
}

// A group's text: its own slot, else its four sides composed.
std::u16string groupText(STYLE_PROPERTY_ID group, const BorderFamilyValues& values)
{
    std::u16string text = trimmed(values.Get(group));
    if (text.empty())
    {
        std::vector<std::u16string> t = componentTexts(group, values);
        ComposeFourSides(t[0], t[3], t[1], t[2], text); // top, right, bottom, left
    }
    return text;
}

std::u16string sideText(STYLE_PROPERTY_ID side, const BorderFamilyValues& values)
{
    std::vector<std::u16string> t = componentTexts(side, values);
    std::u16string text;
    JoinNonEmpty(t[0], t[1], t[2], text);
    return text;
}

} // namespace

bool StyleSetWriter::IsShorthandComplete(STYLE_PROPERTY_ID shorthand, STYLE_PROPERTY_ID edited) const
{
    std::vector<STYLE_PROPERTY_ID> longhands = GetBorderComponentList(shorthand);
    if (!longhands.empty() && shorthand != SP_BORDER)
    {
        if (declares(m_set, shorthand, true))
            return true;
    }
    else if (shorthand == 49 || shorthand == SP_MARGIN || shorthand == SP_PADDING)
    {
        longhands.clear();
        for (size_t slot = 0; STYLE_PROPERTY_ID longhand = GetShorthandLonghand(slot, shorthand); ++slot)
            longhands.push_back(longhand);
    }
    else
        return false;
    for (STYLE_PROPERTY_ID longhand : longhands)
        if (longhand != edited && !declares(m_set, longhand, true))
            return false;
    return true;
}

void StyleSetWriter::CollectBorderValues(BorderFamilyValues& values) const
{
    for (STYLE_PROPERTY_ID member : BorderFamilyValues::kMembers)
        values.Set(member, cascadedText(m_set, member));
}

void StyleSetWriter::removeDeclarations(const std::vector<STYLE_PROPERTY_ID>& properties,
                                        const StyleWriteFolder* folder)
{
    for (STYLE_PROPERTY_ID property : properties)
        if (declares(m_set, property))
            SetDeclaration(property, u"", folder, false, false);
}

void StyleSetWriter::ExpandIntoComponents(STYLE_PROPERTY_ID shorthand,
                                          const std::vector<std::u16string>& texts,
                                          const StyleWriteFolder* folder, STYLE_PROPERTY_ID edited,
                                          bool disableEdited)
{
    const Declaration* d = m_set.FindWinningDeclaration(shorthand, false);
    bool wasDisabled = d && d->IsDisabled();
    std::vector<STYLE_PROPERTY_ID> components = GetBorderComponentList(shorthand);
    size_t count = std::min(components.size(), texts.size());
    std::u16string editedText;
    {
        StyleSetAnchorGuard guard(*this);
        SetInsertionPoint(shorthand, 1, false);
        for (size_t i = 0; i < count; ++i)
        {
            SetDeclaration(components[i], texts[i], folder, false, false);
            if (components[i] == edited)
                editedText = texts[i];
        }
    }
    SetDeclaration(shorthand, u"", folder, false, false);
    if (wasDisabled)
        for (size_t i = 0; i < count; ++i)
            if (components[i] != edited)
                SetDeclaration(components[i], texts[i], folder, true, false);
    if (disableEdited && !editedText.empty())
        SetDeclaration(edited, editedText, folder, true, false);
}

bool StyleSetWriter::WriteBorderLonghandEdit(STYLE_PROPERTY_ID edited, BorderFamilyValues& values,
                                             bool disabling, bool clearSlot, const StyleWriteFolder* folder)
{
    if (clearSlot)
        values.Set(edited, u"");
    STYLE_PROPERTY_ID governing = 0;
    if (STYLE_PROPERTY_ID side = sideOf(edited); side && declares(m_set, side))
        governing = side;
    else if (STYLE_PROPERTY_ID aspect = aspectOf(edited); aspect && declares(m_set, aspect))
        governing = aspect;
    if (governing)
    {
        if (disabling && !declares(m_set, governing, true))
            return false;
        ExpandIntoComponents(governing, componentTexts(governing, values), folder, edited, disabling);
        return true;
    }
    if (disabling && !declares(m_set, edited, true))
        return false;
    SetDeclaration(edited, trimmed(values.Get(edited)), folder, disabling, false);
    return true;
}

void StyleSetWriter::writeGroupAsBorder(const BorderFamilyValues& values, const StyleWriteFolder* folder)
{
    std::u16string text;
    JoinNonEmpty(groupText(SP_BORDER_WIDTH, values), groupText(SP_BORDER_STYLE, values),
                 groupText(SP_BORDER_COLOR, values), text);
    {
        StyleSetAnchorGuard guard(*this);
        SetInsertionPoint(SP_BORDER, 2, true);
        SetDeclaration(SP_BORDER, trimmed(text), folder, false, false);
    }
    removeDeclarations({SP_BORDER_WIDTH, SP_BORDER_STYLE, SP_BORDER_COLOR}, folder);
}

void StyleSetWriter::WriteBorderGroup(STYLE_PROPERTY_ID group, const BorderFamilyValues& values,
                                      bool disabling, bool clearing, const StyleWriteFolder* folder)
{
    std::u16string text = clearing ? std::u16string() : trimmed(values.Get(group));
    bool borderEnabled = declares(m_set, SP_BORDER, true);
    bool borderAny = declares(m_set, SP_BORDER);
    if (borderEnabled && !disabling && !clearing)
    {
        writeGroupAsBorder(values, folder);
        return;
    }
    bool groupAny = declares(m_set, group);
    bool groupEnabled = declares(m_set, group, true);
    bool expand = false;
    if (borderEnabled || (borderAny && !disabling))
        expand = true;
    else if (borderAny)
    {
        if (!groupAny)
            return;
        expand = clearing;
    }
    else if (disabling && groupAny)
    {
        if (groupEnabled)
            SetDeclaration(group, text, folder, true, false);
        return;
    }
    if (expand)
    {
        std::vector<std::u16string> texts;
        for (STYLE_PROPERTY_ID aspect : kAspects)
            texts.push_back(aspect == group ? text : groupText(aspect, values));
        ExpandIntoComponents(SP_BORDER, texts, folder, group, disabling);
    }
    else
    {
        bool sideShorthand = false;
        for (STYLE_PROPERTY_ID side : kSideShorthands)
            sideShorthand = sideShorthand || declares(m_set, side);
        if (groupAny || !sideShorthand)
        {
            SetDeclaration(group, text, folder, disabling, false);
            removeDeclarations(GetBorderComponentList(group), folder);
        }
        else
        {
            std::vector<STYLE_PROPERTY_ID> sides = GetBorderComponentList(group);
            for (STYLE_PROPERTY_ID longhand : sides)
                SetBorderFamilyValue(longhand, text, folder, disabling, clearing);
            // The top side's other aspects are written again so its side shorthand stays whole.
            for (STYLE_PROPERTY_ID aspect : kAspects)
                if (aspect != group)
                {
                    STYLE_PROPERTY_ID top = GetBorderComponentList(aspect)[0];
                    if (declares(m_set, top, true))
                        SetBorderFamilyValue(top, trimmed(values.Get(top)), folder, false, false);
                }
        }
    }
    if (!GetStyleShorthandPreferences().borderShorthand || disabling || clearing)
        return;
    for (STYLE_PROPERTY_ID aspect : kAspects)
        if (!declares(m_set, aspect, true))
            return;
    BorderFamilyValues now;
    CollectBorderValues(now);
    now.Set(group, text);
    for (STYLE_PROPERTY_ID aspect : kAspects)
    {
        if (aspect == group)
            continue;
        std::vector<std::u16string> t = componentTexts(aspect, now);
        std::u16string fromGroup = trimmed(now.Get(aspect));
        bool uniform = !t[0].empty() && t[1] == t[0] && t[2] == t[0] && t[3] == t[0];
        if (!uniform && (fromGroup.empty() || fromGroup.find(u' ') != std::u16string::npos))
            return;
    }
    writeGroupAsBorder(now, folder);
}

void StyleSetWriter::WriteBorderLonghand(STYLE_PROPERTY_ID longhand, const BorderFamilyValues& values,
                                         const StyleWriteFolder* folder, bool disabled, bool removing)
{
    STYLE_PROPERTY_ID ownSide = sideOf(longhand), ownAspect = aspectOf(longhand);
    auto used = [&](STYLE_PROPERTY_ID shorthand, STYLE_PROPERTY_ID own) {
        return !((disabled || removing) && shorthand == own) && declares(m_set, shorthand);
    };
    bool anySide = false, anyAspect = false;
    for (STYLE_PROPERTY_ID side : kSideShorthands)
        anySide = anySide || used(side, ownSide);
    for (STYLE_PROPERTY_ID aspect : kAspects)
        anyAspect = anyAspect || used(aspect, ownAspect);
    std::u16string alone = removing ? std::u16string() : trimmed(values.Get(longhand));
    if (anySide)
    {
        for (STYLE_PROPERTY_ID aspect : kAspects)
            if (declares(m_set, aspect))
                ExpandIntoComponents(aspect, componentTexts(aspect, values), folder, 0, false);
        if (ownSide && used(ownSide, ownSide))
            SetDeclaration(ownSide, sideText(ownSide, values), folder, false, false);
        else
            SetDeclaration(longhand, alone, folder, disabled, false);
        return;
    }
    if (anyAspect)
    {
        for (STYLE_PROPERTY_ID side : kSideShorthands)
            if (declares(m_set, side))
                ExpandIntoComponents(side, componentTexts(side, values), folder, 0, false);
        std::u16string list;
        std::vector<std::u16string> t =
            ownAspect ? componentTexts(ownAspect, values) : std::vector<std::u16string>();
        if (ownAspect && used(ownAspect, ownAspect) && ComposeFourSides(t[0], t[2], t[1], t[3], list))
            SetDeclaration(ownAspect, list, folder, false, false);
        else
            SetDeclaration(longhand, alone, folder, disabled, false);
        return;
    }
    SetDeclaration(longhand, alone, folder, disabled, false);
}

void StyleSetWriter::WriteBorderLonghandThroughShorthand(STYLE_PROPERTY_ID longhand,
                                                         BorderFamilyValues& values,
                                                         const StyleWriteFolder* folder, bool disabled,
                                                         bool removing)
{
    if (declares(m_set, longhand))
    {
        SetDeclaration(longhand, removing ? std::u16string() : trimmed(values.Get(longhand)), folder,
                       disabled, false);
        return;
    }
    STYLE_PROPERTY_ID side = sideOf(longhand), aspect = aspectOf(longhand);
    bool sideAny = side && declares(m_set, side), sideEnabled = side && declares(m_set, side, true);
    bool aspectAny = aspect && declares(m_set, aspect),
         aspectEnabled = aspect && declares(m_set, aspect, true);
    if (!disabled && !removing)
    {
        if (declares(m_set, SP_BORDER))
            return;
        if (sideEnabled)
        {
            SetDeclaration(side, sideText(side, values), folder, false, false);
            return;
        }
        std::u16string list;
        std::vector<std::u16string> t =
            aspect ? componentTexts(aspect, values) : std::vector<std::u16string>();
        if (aspectEnabled && ComposeFourSides(t[0], t[2], t[1], t[3], list))
        {
            SetDeclaration(aspect, list, folder, false, false);
            return;
        }
    }
    else if (disabled && !declares(m_set, SP_BORDER, true))
    {
        bool borderDisabledOnly = declares(m_set, SP_BORDER);
        if ((sideAny && !sideEnabled) || (aspectAny && !aspectEnabled) ||
            (!sideAny && !aspectAny && borderDisabledOnly))
            return;
        if (sideEnabled || aspectEnabled)
        {
            WriteBorderLonghandEdit(longhand, values, disabled, removing, folder);
            return;
        }
    }
    if (removing)
        values.Set(longhand, u"");
    if (sideAny || aspectAny)
    {
        WriteBorderLonghandEdit(longhand, values, disabled, false, folder);
        return;
    }
    SetDeclaration(longhand, removing ? std::u16string() : trimmed(values.Get(longhand)), folder, disabled,
                   false);
}

void StyleSetWriter::SetBorderFamilyValue(STYLE_PROPERTY_ID longhand, std::u16string_view value,
                                          const StyleWriteFolder* folder, bool disabled, bool removing)
{
    BorderFamilyValues values;
    CollectBorderValues(values);
    values.Set(longhand, value);
    if (longhand == SP_BORDER_COLOR || longhand == SP_BORDER_STYLE || longhand == SP_BORDER_WIDTH)
    {
        WriteBorderGroup(longhand, values, disabled, removing, folder);
        return;
    }
    // The covering write: true when a side or aspect shorthand took the edit.
    auto cover = [&]() {
        STYLE_PROPERTY_ID side = sideOf(longhand), aspect = aspectOf(longhand);
        if (!((side && declares(m_set, side)) || (aspect && declares(m_set, aspect))))
            return false;
        return WriteBorderLonghandEdit(longhand, values, disabled, removing, folder);
    };
    bool borderEnabled = declares(m_set, SP_BORDER, true);
    bool borderAny = declares(m_set, SP_BORDER);
    bool stepFour = false;
    if (disabled || removing)
    {
        if (borderEnabled)
        {
            {
                StyleSetAnchorGuard guard(*this);
                SetInsertionPoint(SP_BORDER, 1, true);
                for (STYLE_PROPERTY_ID aspect : kAspects)
                    SetDeclaration(aspect, groupText(aspect, values), folder, false, false);
                if (!cover())
                    WriteBorderLonghand(longhand, values, folder, disabled, removing);
            }
            SetDeclaration(SP_BORDER, u"", folder, false, false);
            return;
        }
        stepFour = disabled && !removing;
    }
    STYLE_PROPERTY_ID side = sideOf(longhand), aspect = aspectOf(longhand);
    if (!stepFour && !declares(m_set, longhand) && borderAny && !borderEnabled &&
        !(side && declares(m_set, side)) && !(aspect && declares(m_set, aspect)))
    {
        WriteBorderGroup(SP_BORDER_WIDTH, values, false, false, folder);
        WriteBorderGroup(SP_BORDER_WIDTH, values, true, false, folder);
        if (!cover())
            WriteBorderLonghand(longhand, values, folder, disabled, removing);
        return;
    }
    bool preference = GetStyleShorthandPreferences().borderShorthand;
    if (!preference && !(borderEnabled && !declares(m_set, longhand)))
    {
        WriteBorderLonghandThroughShorthand(longhand, values, folder, disabled, removing);
        return;
    }
    if (borderEnabled)
    {
        {
            StyleSetAnchorGuard guard(*this);
            SetInsertionPoint(SP_BORDER, 1, true);
            for (STYLE_PROPERTY_ID s : kSideShorthands)
                SetDeclaration(s, sideText(s, values), folder, false, false);
        }
        SetDeclaration(SP_BORDER, u"", folder, false, false);
        return;
    }
    if (disabled || removing)
    {
        if (!cover())
            WriteBorderLonghand(longhand, values, folder, disabled, removing);
        return;
    }
    std::vector<std::u16string> top = componentTexts(SP_BORDER_TOP, values);
    bool agree = !top[0].empty() && !top[1].empty() && !top[2].empty();
    for (STYLE_PROPERTY_ID s : {SP_BORDER_RIGHT, SP_BORDER_BOTTOM, SP_BORDER_LEFT})
        agree = agree && componentTexts(s, values) == top;
    if (agree)
    {
        bool hadBorder = borderAny;
        {
            StyleSetAnchorGuard guard(*this);
            SetInsertionPoint(SP_BORDER, 2, true);
            SetDeclaration(SP_BORDER, top[0] + u" " + top[1] + u" " + top[2], folder, false, false);
        }
        if (!hadBorder)
            for (STYLE_PROPERTY_ID s : kSideShorthands)
                for (STYLE_PROPERTY_ID member : GetBorderComponentList(s))
                    RemoveAll(member);
        return;
    }
    bool anyUsage = false;
    for (STYLE_PROPERTY_ID s : kSideShorthands)
        anyUsage = anyUsage || declares(m_set, s);
    for (STYLE_PROPERTY_ID a : kAspects)
        anyUsage = anyUsage || declares(m_set, a);
    bool took = cover();
    if (anyUsage || !took)
        WriteBorderLonghand(longhand, values, folder, disabled, removing);
}

void StyleSetWriter::RemoveAll(STYLE_PROPERTY_ID property)
{
    size_t entry = 0;
    while (m_set.FindWinningDeclaration(property, false, &entry))
        if (!m_set.GetEntries()[entry].declarations->SetDeclarationValue(property, u""))
            break; // a declaration that will not go must not hold the loop
}

} // namespace css
