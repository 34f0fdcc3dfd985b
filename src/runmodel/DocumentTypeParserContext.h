#pragma once
// Reads the Configuration "DocumentTypes" files: the parser events of a definition file
// fill the document-type registry, the DOCTYPE profile list and the MIME table.

#include "mfc/CString.h"
#include "runmodel/IHTMLParserContext.h"

#include <functional>
#include <vector>

class DocumentTypeParserContext : public IHTMLParserContext
{
public:
    enum State
    {
        kInTypes = 1,
        kInType = 2,
        kInDescription = 3,
        kInTitle = 4,
        kInDeclarations = 5,
        kInDeclaration = 6,
        kInDoctypeDecl = 7,
        kInRootElement = 8,
        kInDtdContext = 9,
        kInMimeTypes = 10,
        kInMimeType = 11,
    };
    enum Slot
    {
        kId,
        kTitle,
        kServerModel,
        kInternalType,
        kFile,
        kPreviewFile,
        kMacFileExtension,
        kWinFileExtension,
        kPriorVersionServerModel,
        kDescription,
        kDynamicId,
        kWriteByteOrderMark,
        kNewDocumentName,
        kDoctypeDecl,
        kRootElement,
        kDtdContext,
        kMimeType,
        kSlotCount
    };

    explicit DocumentTypeParserContext(const CString& newDocumentsFolder);
    ~DocumentTypeParserContext() override;

    int GetCodePage() override { return 65001; }
    BOOL BeginStartTag(const char16_t* name) override;
    BOOL EndStartTag(const char16_t* trailer) override;
    BOOL BeginEndTag(const char16_t* name) override;
    BOOL SetAttribute(const char16_t* name, const char16_t* value, const char16_t* sourceText,
                      const char16_t* sourceValue) override;
    char16_t AddChar(char16_t ch) override;
    BOOL AddEntityText(const char16_t* text, const char16_t* entitySource, int length) override;
    int Report(const char*, const char16_t*) override { return 0; }

private:
    int top() const { return m_states.empty() ? 0 : m_states.back(); }
    void pop();
    void clearSlots();
    void registerMimeEntry();
    void addDocumentType();
    void addDeclarationProfile();

    std::vector<int> m_states;
    CString m_slots[kSlotCount];
    std::vector<CString> m_dtdContexts;
    CString m_newDocumentsFolder;
};

// Fills the registry and the profile list from every ".xml" file of the Configuration
// "DocumentTypes" folder, once. `readDefaultDtd` reads a value of the profile section
// "New Document Preferences\Default DTDs" (name, default); without it the defaults hold.
void LoadDocumentTypes(const std::function<CString(const CString&, const CString&)>& readDefaultDtd = {});
// Reads one definition file; false when it cannot be opened or is not well-formed XML.
bool LoadDocumentTypeFile(const CString& path, const CString& newDocumentsFolder);
