#pragma once
// A page's styles as its document holds them: the document seen through the narrow
// interface the style code needs, its style lookup table, the upkeep that follows its edits,
// the host its parser gives runs their style data through, the page's own STYLE element for
// new rules and the class and id lists of its sheets. Changes of the page's sheets land in
// its source as one edit.

#include "document/IStyleDocument.h"
#include "document/StyleEditUpkeep.h"

#include <memory>

class KernoDoc;
class PageStyleSheetHolder;
class StyleAttributeManager;

class DocumentStyles : public IStyleDocument
{
public:
    explicit DocumentStyles(KernoDoc& document);
    ~DocumentStyles() override;
    DocumentStyles(const DocumentStyles&) = delete;
    DocumentStyles& operator=(const DocumentStyles&) = delete;

    RunList* GetRootRunList() override;
    RunStyleLookupTable* GetStyleLookupTable() override { return m_table.get(); }
    StyleEditUpkeep& GetUpkeep() { return m_upkeep; }
    RunStyleParseHost& GetParseHost() { return m_parseHost; }
    PageStyleSheetHolder& GetPageStyleSheetHolder() { return *m_holder; }
    StyleAttributeManager& GetStyleAttributeManager() { return *m_attributes; }

    std::u16string GetPathName() const override;
    std::u16string GetBaseURL() const override;
    std::u16string GetSiteRootURL() const override;
    std::u16string GetTitle() const override;
    std::u16string GetDefaultExtension() const override;
    int32_t GetLanguageId() const override;
    int32_t GetPanelKind() const override;
    int32_t GetDocTypeVersion() const override;

    // The sheet of the page's STYLE element for new rules; a new element is prepared when the
    // page has no suitable one, and is written when the folder is committed.
    css::StyleSheet* GetSheetForNewRules(css::StyleFolder* root) override;
    // Writes the changed sheets of the page's STYLE elements (all of them for the root, the
    // folder's own otherwise) and a prepared element that took rules as one edit of
    // `editType`; a sheet file is saved, or reverted when it cannot be. True when the page
    // and the sheets agree afterwards.
    bool CommitStyleFolder(css::StyleFolder* folder, int32_t editType) override;
    // The sheets are read from the page again; within an edit, when it closes.
    void RefreshAllStyles() override;
    // The sheet of the element the holder prepared for new rules, while it is not written.
    bool IsPreparedSheet(const css::StyleSheet* sheet) const override;
    void DiscardPreparedSheet() override;

    // How a new STYLE element's text is wrapped for this page, from the HTML preferences.
    int GetNewElementWrapKind();

private:
    // The tree and the sheets follow the text, unless an edit is still changing it.
    void catchUp();

    KernoDoc& m_document;
    std::unique_ptr<RunStyleLookupTable> m_table;
    StyleEditUpkeep m_upkeep;
    RunStyleParseHost m_parseHost;
    std::unique_ptr<PageStyleSheetHolder> m_holder;
    std::unique_ptr<StyleAttributeManager> m_attributes;
};
