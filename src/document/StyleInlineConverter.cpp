#include "document/StyleInlineConverter.h"

#include "css/StyleFolder.h"
#include "css/StyleParser.h"
#include "css/StyleRuleEditing.h"
#include "css/StyleSheetElement.h"
#include "document/ElementSourceEdit.h"
#include "document/IStyleDocument.h"
#include "document/KernoDoc.h"
#include "document/PageStyleSheetHolder.h"
#include "document/StyleRunData.h"
#include "foundation/U16Bridge.h"
#include "runmodel/RangeQueries.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagIds.h"

#include <vector>

namespace
{

constexpr int kConvertEdit = 106;

bool IsSeparator(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::vector<css::StyleElementInfo> ElementChain(const Run* element)
{
    std::vector<css::StyleElementInfo> chain;
    for (const Run* r = element; r; r = Run::GetParent(r))
    {
        if (!r->IsElement())
            continue;
        css::StyleElementInfo info;
        const char16_t* name = GetTagName(r->GetTagId());
        info.tagName = name ? name : u"";
        if (const char16_t* id = r->GetAttribute(attrid::ID, nullptr))
            info.id = id;
        if (const char16_t* classes = r->GetAttribute(attrid::CLASS, nullptr))
            info.classes = classes;
        info.hidden = r->IsTemplateMarkupTag() || info.tagName.empty();
        chain.push_back(std::move(info));
    }
    return chain;
}

} // namespace

StyleInlineConverter::StyleInlineConverter(KernoDoc& document, IStyleDocument& styles)
    : m_document(document), m_styles(styles)
{}

Run* StyleInlineConverter::FindTargetElement(const RunRange& selection)
{
    if (!selection.start.run || !selection.end.run)
        return nullptr;
    Run* common = RangeQueries::CommonAncestor(selection.start, selection.end);
    if (!common || common != selection.start.run)
        return nullptr;
    if (!common->IsElement())
        common = Run::FindEnclosingTagRun(common);
    if (!common)
        return nullptr;
    const char16_t* style = common->GetAttribute(attrid::STYLE, nullptr);
    return style && *style ? common : nullptr;
}

bool StyleInlineConverter::CanConvert(const KernoDoc* activeDocument, const RunRange& selection) const
{
    return activeDocument == &m_document && FindTargetElement(selection) != nullptr;
}

std::u16string StyleInlineConverter::DeclarationsFromStyle(std::u16string_view style)
{
    std::u16string text = zv::TrimmedCopy(style);
    if (text.empty() || text.back() != u';')
        text += u';';
    css::StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<css::DeclarationList> list = builder.BuildDeclarationList();
    if (!list || list->GetCount() == 0)
        return {};
    list->Reformat(1);
    return list->GetSourceText();
}

std::u16string StyleInlineConverter::ClassOfRule(const css::Rule* rule)
{
    css::SelectorList* selectors = rule ? rule->GetSelectors() : nullptr;
    css::FullSelector* first = selectors && selectors->GetCount() ? selectors->GetItem(0) : nullptr;
    css::SimpleSelector* last = first && first->GetCount() ? first->GetItem(first->GetCount() - 1) : nullptr;
    if (!last || last->m_classes.empty())
        return {};
    std::u16string name = last->GetClass(0);
    if (!name.empty() && name[0] == u'.')
        name.erase(0, 1);
    return name;
}

std::u16string StyleInlineConverter::AddClassWord(std::u16string_view classValue, std::u16string_view name)
{
    if (classValue.empty())
        return std::u16string(name);
    size_t i = 0;
    while (i < classValue.size())
    {
        while (i < classValue.size() && IsSeparator(classValue[i]))
            ++i;
        size_t start = i;
        while (i < classValue.size() && !IsSeparator(classValue[i]))
            ++i;
        if (i > start && classValue.substr(start, i - start) == name)
            return std::u16string(classValue);
    }
    return std::u16string(classValue) + u" " + std::u16string(name);
}

bool StyleInlineConverter::Convert(const KernoDoc* activeDocument, const RunRange& selection,
                                   const Dialog& dialog)
{
    if (activeDocument != &m_document)
        return false;
    Run* element = FindTargetElement(selection);
    if (!element)
        return false;
    const std::u16string declarations = DeclarationsFromStyle(element->GetAttribute(attrid::STYLE, u""));

    css::StyleFolderDocRoot* root = m_styles.GetStyleFolder(true);
    struct RefreshAtEnd
    {
        css::StyleFolderDocRoot* root;
        ~RefreshAtEnd()
        {
            if (root)
                root->RefreshSheetList();
        }
    } refresh{root};

    css::StyleFolder* defaultFolder = nullptr;
    if (root)
        if (css::StyleSheet* sheet = root->GetSheetForNewRules())
            defaultFolder = css::StyleFolder::FromStyleSheetElement(sheet);
    const std::u16string proposed = css::SuggestSelector(ElementChain(element), true, false, false);

    Choice choice;
    choice.folder = defaultFolder;
    if (!dialog || !dialog(proposed, defaultFolder, element, choice) ||
        zv::TrimmedCopy(choice.selector).empty())
        return false;

    css::StyleParser::UnderConstructionStack builder(zv::TrimmedCopy(choice.selector) + u" {" + declarations +
                                                     u"}");
    std::unique_ptr<css::Rule> rule;
    if (!builder.ParseRule(rule) || !rule || !builder.AtEnd())
        return false;
    // A new rule follows the user's CSS source format, as rules made in the dialogs do.
    rule->Reformat(0);
    const std::u16string className = ClassOfRule(rule.get());

    ElementSourceEdit edit(m_document);
    css::StyleFolder* folder = choice.folder;
    const bool external = folder && folder->GetKind() == css::StyleFolder::kExternal;
    if (external)
    {
        // A sheet file takes the rule and is saved; the page only loses the attribute.
        css::RuleKey key;
        if (!css::CreateRuleInFolder(folder, zv::TrimmedCopy(choice.selector), declarations, nullptr, -1,
                                     key))
            return false;
    }
    else
    {
        PageStyleSheetHolder holder(m_document, m_styles);
        holder.SetWrapKind(m_wrapKind);
        css::StyleSheet* sheet = folder && folder->GetKind() == css::StyleFolder::kEmbedded
                                     ? folder->GetSheet()
                                     : holder.GetOrCreatePageStyleSheet(false, false, u"", nullptr);
        if (!sheet || !sheet->GetRules())
            return false;
        if (!css::StyleFolder::InsertRuleAt(sheet->GetRules(), std::move(rule),
                                            sheet->GetRules()->GetCount()))
            return false;
        if (holder.HasPreparedElement())
        {
            if (!holder.AddPageStyleElementTo(edit))
                return false;
        }
        else
        {
            if (!AddStyleElementSheetTo(edit, sheet))
                return false;
        }
    }

    if (!edit.RemoveAttribute(element, u"style"))
        return false;
    if (!className.empty())
    {
        const char16_t* current = element->GetAttribute(attrid::CLASS, u"");
        std::u16string value = AddClassWord(current, className);
        if (value != current)
            edit.SetAttribute(element, u"class", value);
    }
    m_targetFolder = folder;
    const bool changed = edit.Commit(kConvertEdit);
    if (external)
        css::StyleFolder::SaveExternalSheet(folder);
    return changed;
}
