#pragma once
// The style data a run carries: the parsed STYLE attribute of any element, the sheet of a
// STYLE element in HEAD, the tie of a LINK element in HEAD to its sheet file. Creating the
// data attaches the element's folder to the page's root folder; destroying it takes it away.

#include "css/StyleFolder.h"
#include "runmodel/Run.h"

#include <memory>
#include <set>
#include <string>

namespace css
{
class DeclarationList;
class StyleSheet;
} // namespace css

class RunStyleLookupTable;
struct RunRange;

class StyleRunData : public StyleRunDataBase
{
public:
    explicit StyleRunData(RunStyleLookupTable* table);
    ~StyleRunData() override;

    // Null once the table is gone: run data may outlive the document's tables.
    RunStyleLookupTable* GetTable() const;
    RunStyleDataHost* GetLookupTable() const override;
    RunAttachedData* MakeInlineStyleData(const char16_t* styleText) override;

private:
    std::weak_ptr<RunStyleLookupTable*> m_table;
};

class InlineStyleRunData : public StyleRunData
{
public:
    InlineStyleRunData(RunStyleLookupTable* table, std::u16string_view styleText);
    ~InlineStyleRunData() override;

    css::DeclarationList* GetDeclarations() const { return m_declarations.get(); }
    bool NeedsReparse() const { return m_reparse; }
    void MarkForReparse() { m_reparse = true; }

private:
    std::unique_ptr<css::DeclarationList> m_declarations;
    bool m_reparse = false;
};

// What the folders read of a STYLE or LINK element, answered from its run.
class StyleElementRunData : public StyleRunData, public css::IStyleFolderRun
{
public:
    StyleElementRunData(RunStyleLookupTable* table, Run* run);
    Run* GetRun() const { return m_run; }

    int32_t GetTagId() const override;
    bool GetAttribute(int32_t attributeId, std::u16string& value) const override;
    bool HasParent() const override;
    bool IsInsideHtml() const override;

protected:
    // Takes this element's child out of the root folder.
    void removeFromRoot();

    Run* m_run; // not owned: the run owns this data
};

class StyleFolderRunData : public StyleElementRunData
{
public:
    StyleFolderRunData(RunStyleLookupTable* table, Run* run, css::StyleFolderDocRoot* root);
    ~StyleFolderRunData() override;
};

class StyleSheetRunData : public StyleElementRunData
{
public:
    StyleSheetRunData(RunStyleLookupTable* table, Run* run, css::StyleFolderDocRoot* root,
                      std::u16string_view styleText, bool detached);
    ~StyleSheetRunData() override;
    css::StyleSheet* GetSheet() const { return m_sheet; }

private:
    css::StyleSheet* m_sheet = nullptr; // one reference
};

// The sheet of a STYLE run, or null.
css::StyleSheet* GetStyleElementSheet(const Run* run);
// The parsed STYLE attribute of a run that is neither STYLE nor LINK, or null.
css::DeclarationList* GetInlineDeclarations(const Run* run);
// The same from the attribute as written, when a design-time value stands in for it.
css::DeclarationList* GetSourceInlineDeclarations(Run* run);
// The text of a STYLE element with line feeds as line ends; false when it has none.
bool GetStyleElementText(const Run* run, std::u16string& text);

// What an edit of the range did to styles: 0 nothing, 1 a STYLE or LINK element in HEAD (the
// sheets must be refreshed), 2 STYLE attributes (inline styles must be read again).
int ClassifyStyleChange(const RunRange& range);
// Classifies the range and refreshes or rescans at once.
void UpdateStylesForRange(RunStyleLookupTable* table, const RunRange& range);

// The URLs of the sheets below the root that hold @media blocks.
void CollectMediaQuerySheetURLs(css::StyleFolder* root, std::set<std::u16string>& urls);
