#pragma once
// A page's styles as its document holds them: the document seen through the narrow
// interface the style code needs, its style lookup table, the upkeep that follows its edits
// and the host its parser gives runs their style data through.

#include "document/IStyleDocument.h"
#include "document/StyleEditUpkeep.h"

#include <memory>

class KernoDoc;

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

    std::u16string GetPathName() const override;
    std::u16string GetBaseURL() const override;
    std::u16string GetSiteRootURL() const override;
    std::u16string GetTitle() const override;
    std::u16string GetDefaultExtension() const override;
    int32_t GetLanguageId() const override;
    int32_t GetPanelKind() const override;
    int32_t GetDocTypeVersion() const override;

private:
    KernoDoc& m_document;
    std::unique_ptr<RunStyleLookupTable> m_table;
    StyleEditUpkeep m_upkeep;
    RunStyleParseHost m_parseHost;
};
