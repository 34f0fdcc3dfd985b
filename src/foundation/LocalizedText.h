#pragma once
// Localised texts looked up by identifier: paths such as "site/bgTaskInProgress/Sync"
// or numbers. Texts come from the locale's resource string tables (resources/<locale>/
// strings*.xml: keyed texts and the numbered texts up to 65535) and from the XML
// string tables of the Configuration folder "Strings" (numbers above 65535 and names).
// Texts live in named sets; "resource_strings" is the default set.

#include "mfc/CString.h"

#include <string>
#include <vector>

// Where the locale's resource string tables are (a folder path). Also makes
// CString::LoadString answer from the numbered texts.
void SetLocalizedResourceFolder(const CString& folder);

bool GetLocalizedString(CString& text, LPCTSTR id);
LPCTSTR GetLocalizedStringPtr(LPCTSTR id);
LPCTSTR GetLocalizedStringPtr(LPCTSTR id, LPCTSTR setName);
bool GetLocalizedStringInSet(CString& text, LPCTSTR id, LPCTSTR setName);
LPCTSTR GetLocalizedStringOrDefault(LPCTSTR id, LPCTSTR fallback);
LPCTSTR GetNumericLocalizedString(unsigned number, LPCTSTR setName);
bool GetNumericLocalizedString(CString& text, unsigned number);
bool GetLocalizedStringUtf8(std::u16string& text, const char* utf8Id);
void LoadStringTableForSet(const CString& file, const CString& fileName, const CString& setName);
bool GetFolderDisplayName(CString& name, const CString& folderPath);
void FreeLocalizedTextStore();

// One complaint about a string table, with where it was found.
struct StringTableReport
{
    CString file;
    int line = 0;
    int column = 0;
    CString message;
};
// Reports gathered while loading string tables since the store was last freed.
const std::vector<StringTableReport>& GetStringTableReports();

// UTF-8 bytes with their wide text, for identifiers handed between byte and wide interfaces.
class Utf8Buffer
{
public:
    explicit Utf8Buffer(const char* utf8);
    explicit Utf8Buffer(const char16_t* wide);
    const std::string& Bytes() const { return m_bytes; }
    const std::u16string& Wide() const { return m_wide; }

private:
    std::string m_bytes;
    std::u16string m_wide;
};
