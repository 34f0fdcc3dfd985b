#include "foundation/FileNameFilter.h"

#include "mfc/CFile.h"

#include <ctime>
#include <fnmatch.h>
#include <string>

namespace
{
const char16_t kForbidden[] = u" \\|/:?";

CString trimSemicolons(CString s)
{
    s.Trim(u';');
    return s;
}

std::vector<CString> tokens(const CString& list)
{
    std::vector<CString> out;
    int start = 0;
    while (start <= list.GetLength())
    {
        int semi = list.Find(u';', start);
        if (semi < 0)
            semi = list.GetLength();
        out.push_back(list.Mid(start, semi - start));
        start = semi + 1;
    }
    return out;
}

// The extension after the last dot, with its dot, lower-cased; empty when a separator follows the dot.
CString normalizedExtension(const CString& text)
{
    int dot = text.ReverseFind(u'.');
    CString ext = dot >= 0 ? text.Mid(dot) : text;
    if (ext.FindOneOf(u"\\/") >= 0)
        return CString();
    if (ext.IsEmpty())
        return ext;
    if (ext[0] != u'.')
        ext = u"." + ext;
    ext.MakeLower();
    return ext;
}

CString fileNameOf(const CString& path)
{
    int slash = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
    return path.Mid(slash + 1);
}
} // namespace

FileNameFilter::FileNameFilter(const FileNameFilter& other)
    : m_included(trimSemicolons(other.m_included)), m_excluded(trimSemicolons(other.m_excluded))
{}

FileNameFilter& FileNameFilter::operator=(const FileNameFilter& other)
{
    m_included = trimSemicolons(other.m_included);
    m_excluded = trimSemicolons(other.m_excluded);
    return *this;
}

void SplitFilterText(const CString& text, CString& included, CString& excluded)
{
    int bar = text.Find(u"?|");
    if (bar < 0)
    {
        included = text;
        excluded.Empty();
    }
    else
    {
        included = text.Left(bar);
        excluded = text.Mid(bar + 2);
    }
    if (!included.IsEmpty() && !excluded.IsEmpty())
        excluded.Empty();
    included = trimSemicolons(included);
    excluded = trimSemicolons(excluded);
}

bool IsValidExtension(const CString& text)
{
    return text.GetLength() >= 2 && text[0] == u'.' && text.FindOneOf(u";*") < 0 &&
           text.FindOneOf(kForbidden) < 0;
}

bool IsValidFilterList(const CString& text)
{
    if (text.FindOneOf(kForbidden) >= 0 || text.Find(u";;") >= 0)
        return false;
    for (const CString& token : tokens(text))
        if (token.Find(u"**") >= 0)
            return false;
    return true;
}

bool IsValidFilterText(const CString& text)
{
    CString included, excluded;
    SplitFilterText(text, included, excluded);
    return IsValidFilterList(included) && IsValidFilterList(excluded);
}

void FileNameFilter::SetText(const CString& text)
{
    m_included.Empty();
    m_excluded.Empty();
    CString included, excluded;
    SplitFilterText(text, included, excluded);
    if (!included.IsEmpty() && IsValidFilterList(included))
        m_included = included;
    else if (!excluded.IsEmpty() && IsValidFilterList(excluded))
        m_excluded = excluded;
}

CString FileNameFilter::GetText() const
{
    return m_excluded.IsEmpty() ? m_included : m_included + u"?|" + m_excluded;
}

bool FileNameFilter::IsExcluded(const CString& extension) const
{
    const CString ext = normalizedExtension(extension);
    if (m_excluded.IsEmpty() || ext.IsEmpty())
        return false;
    for (const CString& token : tokens(m_excluded))
        if (IsValidExtension(token) && token.CompareNoCase(ext) == 0)
            return true;
    return false;
}

bool FileNameFilter::Matches(LPCTSTR pathText) const
{
    if (!pathText)
        return false;
    const CString path(pathText);
    const CString name = fileNameOf(path);
    if (name.Find(u'.') < 0)
        return false;
    const CString ext = normalizedExtension(name);
    if (ext.GetLength() < 2 || IsExcluded(ext))
        return false;
    if (m_included.IsEmpty())
        return true;
    const std::string nameUtf8 = name.ToUtf8();
    for (const CString& token : tokens(m_included))
    {
        if (IsValidExtension(token))
        {
            if (token.CompareNoCase(ext) == 0)
                return true;
        }
        else if (!token.IsEmpty() && fnmatch(token.ToUtf8().c_str(), nameUtf8.c_str(), FNM_CASEFOLD) == 0)
            return true;
    }
    return false;
}

bool FileNameFilter::AddExcludedExtension(const CString& extension)
{
    const CString ext = normalizedExtension(extension);
    if (ext.IsEmpty() || !IsValidExtension(ext))
        return false;
    if (!IsExcluded(ext))
    {
        if (!m_excluded.IsEmpty())
            m_excluded += u';';
        m_excluded += ext;
    }
    m_included.Empty();
    return true;
}

bool FileNameFilter::RemoveExcludedExtension(const CString& extension)
{
    const CString ext = normalizedExtension(extension);
    if (ext.IsEmpty() || !IsValidExtension(ext) || !IsExcluded(ext))
        return false;
    const std::vector<CString> old = tokens(m_excluded);
    m_excluded.Empty();
    for (const CString& token : old)
        if (!token.IsEmpty() && token.CompareNoCase(ext) != 0)
            AddExcludedExtension(token);
    m_included.Empty();
    return true;
}

void FileNameFilter::GetExcludedList(std::vector<CString>& list) const
{
    for (const CString& token : tokens(m_excluded))
        if (!token.IsEmpty())
            list.push_back(token);
}

bool FileNameFilter::ShowsAll() const
{
    return m_excluded.IsEmpty() && (m_included.IsEmpty() || m_included == u"*.*");
}

CString GetPathExtension(const CString& path, bool withDot)
{
    const int dot = path.ReverseFind(u'.');
    if (dot < 0)
        return CString();
    const CString ext = path.Mid(dot);
    if (ext == path || ext.GetLength() > 10 || ext.Find(u'/') >= 0)
        return CString();
    return withDot ? ext : ext.Mid(1);
}

bool IsImageExtension(const CString& extension)
{
    for (const char16_t* image : {u".jpg", u".jpeg", u".gif", u".bmp", u".png"})
        if (extension.CompareNoCase(image) == 0)
            return true;
    return false;
}

void StripExtension(CString& path)
{
    const int dot = path.ReverseFind(u'.');
    if (dot >= 0)
        path = path.Left(dot);
}

void StripHTMLExtension(CString& path)
{
    const int n = path.GetLength();
    if (n >= 5 && path.Right(5) == u".html")
        path = path.Left(n - 5);
    else if (n >= 4 && path.Right(4) == u".htm")
        path = path.Left(n - 4);
}

bool GetFileTimesAndSize(FileTimesAndSize& record, const CString& path)
{
    CFileStatus status;
    if (path.IsEmpty() || !CFile::GetStatus(path.GetString(), status))
    {
        record = FileTimesAndSize();
        return false;
    }
    record.creationTime = status.m_ctime.GetTime();
    record.modificationTime = status.m_mtime.GetTime();
    record.size = (status.m_attribute & CFile::directory) ? 0 : static_cast<DWORD>(status.m_size);
    return true;
}

CString FormatTimeText(const CString& text)
{
    if (text.Find(u'/') >= 0)
        return text;
    const std::time_t seconds = static_cast<std::time_t>(std::strtol(text.ToUtf8().c_str(), nullptr, 10));
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        local = std::tm{};
    char buffer[64];
    const size_t n = std::strftime(buffer, sizeof buffer, "%x %H:%M", &local);
    return CString::FromUtf8(std::string(buffer, n));
}
