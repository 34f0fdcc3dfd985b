#pragma once
// The encodings the program offers (charset names, descriptions, code pages), the rules
// for the default code page and the code page of new documents, and the conversion of
// declared charset names to code pages.

#include "mfc/CString.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

struct CCharSetDoc
{
    CString m_name;
    CString m_description;
    CString m_shortDescription;
    CString m_unused;
    CString m_proportionalFont;
    CString m_fixedFont;
    int m_gdiCharset = -1;
    UINT m_codePage = 0;
    UINT m_familyCodePage = 0;
    int m_shown = 1;
};

class CharSetRegistry
{
public:
    void Initialize();
    const CCharSetDoc* FindByCodePage(UINT codePage) const;
    const CCharSetDoc* FindByGdiCharset(int charset) const;
    int GetGdiCharset(UINT codePage) const;
    int CodePageFromName(const CString& name) const;
    bool CodePageFromContentType(const CString& text, CString& name, int& codePage) const;
    bool GetEncodingLabel(UINT codePage, CString& name, CString& label) const;
    CString GetDisplayName(UINT codePage) const;
    // UTF-8 first, then the other Unicode code pages, then the rest by name.
    void GetSortedNames(std::vector<CString>& names) const;
    // Every record in code-page order.
    std::vector<const CCharSetDoc*> Records() const;
    void Destroy();

private:
    bool m_initialised = false;
    std::map<UINT, std::unique_ptr<CCharSetDoc>> m_byCodePage;
    std::map<CString, CCharSetDoc*> m_byName;
};

CharSetRegistry& GetCharSetRegistry();

bool FindEncodingInXmlDeclaration(const CString& text, CString& name, int& codePage);

// What the encoding rules read from elsewhere: the character set of the system's default
// interface font (GDI numbering) and the two preferences. Unset: 0, 65001 and TRUE.
struct DocumentEncodingSettings
{
    std::function<int()> defaultFontCharset;
    std::function<int()> defaultEncodingPreference;             // "Font Preferences"/"Default Encoding"
    std::function<bool()> useDefaultEncodingForUndeclaredFiles; // "Encoding Preferences"/...
};
void SetDocumentEncodingSettings(DocumentEncodingSettings settings);

int GetDefaultCodePage();
int GetNewDocumentCodePage();
bool UseDefaultEncodingForUndeclaredFiles();
// Makes the document detection policy use the rules above.
void InstallDocumentEncodingPolicy();
