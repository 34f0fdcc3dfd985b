#pragma once
// File-name filters (which files a related-files bar or a script filter shows, by
// extension and pattern), path-extension helpers, file information and time text.

#include "mfc/CString.h"

#include <cstdint>
#include <vector>

// Included: ';'-separated extensions (".html") or patterns ("*.php"); excluded: ';'-separated
// extensions. Text form: the included part, then "?|" and the excluded part.
class FileNameFilter
{
public:
    FileNameFilter() = default;
    explicit FileNameFilter(const CString& text) { SetText(text); }
    FileNameFilter(const FileNameFilter& other);
    FileNameFilter& operator=(const FileNameFilter& other);

    void SetText(const CString& text);
    CString GetText() const;
    bool Matches(LPCTSTR path) const;
    bool AddExcludedExtension(const CString& extension);
    bool RemoveExcludedExtension(const CString& extension);
    bool IsExcluded(const CString& extension) const;
    void GetExcludedList(std::vector<CString>& list) const;
    bool ShowsAll() const;

    const CString& Included() const { return m_included; }
    const CString& Excluded() const { return m_excluded; }

private:
    CString m_included;
    CString m_excluded;
};

void SplitFilterText(const CString& text, CString& included, CString& excluded);
bool IsValidExtension(const CString& text);
bool IsValidFilterList(const CString& text);
bool IsValidFilterText(const CString& text);

CString GetPathExtension(const CString& path, bool withDot);
bool IsImageExtension(const CString& extension);
void StripExtension(CString& path);
void StripHTMLExtension(CString& path);

struct FileTimesAndSize
{
    std::int64_t creationTime = 0;
    std::int64_t modificationTime = 0;
    DWORD size = 0;
};
bool GetFileTimesAndSize(FileTimesAndSize& record, const CString& path);
// Seconds since 1970 as local date and time without seconds; a text with '/' is already a date.
CString FormatTimeText(const CString& text);
