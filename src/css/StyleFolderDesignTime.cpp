#include "css/StyleFolder.h"

#include "css/StyleIdentifiers.h"

#include <filesystem>

namespace css
{
namespace
{

IDesignNotes* g_designNotes = nullptr;

const std::u16string kIncludeKey = u"LX_css_include";
const std::u16string kExcludeKey = u"LX_css_exclude";
// The folder of a site that holds its templates.
const std::u16string kTemplatesFolder = u"Templates";

bool containsNoCase(const std::vector<std::u16string>& list, std::u16string_view url)
{
    std::u16string lower = LowerAscii(url);
    for (const std::u16string& entry : list)
        if (LowerAscii(entry) == lower)
            return true;
    return false;
}

// A link from the page to `url`, relative to the page's folder; false when the URL lies
// outside the page's site (or there is no site).
bool makeRelativeLink(const std::u16string& url, const std::u16string& documentURL,
                      const std::u16string& siteRoot, std::u16string& link)
{
    if (siteRoot.empty() || url.compare(0, siteRoot.size(), siteRoot) != 0 ||
        documentURL.compare(0, siteRoot.size(), siteRoot) != 0)
        return false;
    std::u16string from = documentURL.substr(siteRoot.size());
    std::u16string to = url.substr(siteRoot.size());
    size_t slash = from.rfind(u'/');
    from = slash == std::u16string::npos ? std::u16string() : from.substr(0, slash + 1);
    size_t common = 0;
    for (size_t i = 0; i < from.size() && i < to.size() && from[i] == to[i]; ++i)
        if (from[i] == u'/')
            common = i + 1;
    link.clear();
    for (size_t i = common; i < from.size(); ++i)
        if (from[i] == u'/')
            link += u"../";
    link += to.substr(common);
    return !link.empty();
}

std::u16string pathOf(const IStyleFolderDocument* document)
{
    return document ? document->GetPathName() : std::u16string();
}

} // namespace

void StyleFolderDocRoot::SetDesignNotes(IDesignNotes* notes)
{
    g_designNotes = notes;
}

bool StyleFolderDocRoot::IsTemplateInclude(std::u16string_view url) const
{
    return containsNoCase(m_templateIncludes, url);
}

void StyleFolderDocRoot::ReadDesignTimeNotes(const std::u16string& filePath, std::u16string& includes,
                                             std::u16string& excludes)
{
    includes.clear();
    excludes.clear();
    if (!g_designNotes || filePath.empty())
        return;
    intptr_t handle = g_designNotes->Open(StylePathToFileURL(filePath), true);
    if (!handle)
        return;
    for (const std::u16string& key : g_designNotes->GetKeys(handle))
    {
        std::u16string value;
        if ((key != kIncludeKey && key != kExcludeKey) || !g_designNotes->GetNote(handle, key, value))
            continue;
        if (key == kIncludeKey)
        {
            if (!includes.empty())
                includes += u',';
            includes += value;
        }
        else
            excludes = value;
    }
    g_designNotes->Close(handle);
}

void StyleFolderDocRoot::AddDesignTimeEntries(std::u16string_view baseURL, std::u16string_view siteRootURL,
                                              std::u16string_view list, std::vector<std::u16string>& target)
{
    size_t start = 0;
    while (start <= list.size())
    {
        size_t comma = list.find(u',', start);
        if (comma == std::u16string_view::npos)
            comma = list.size();
        std::u16string_view piece = list.substr(start, comma - start);
        size_t first = piece.find_first_not_of(u" \t\r\n");
        if (first != std::u16string_view::npos)
        {
            size_t last = piece.find_last_not_of(u" \t\r\n");
            target.push_back(StyleResolveURL(baseURL, siteRootURL, piece.substr(first, last - first + 1)));
        }
        start = comma + 1;
    }
}

void StyleFolderDocRoot::LoadDesignTimeLists()
{
    IStyleFolderDocument* document = GetDocument();
    if (!document || document->IsUIDocument())
        return;
    // Filled afresh on every rebuild of the document's folders.
    m_templateIncludes.clear();
    m_includes.clear();
    m_excludes.clear();
    std::u16string includes, excludes;
    std::u16string siteRoot = document->GetSiteRootURL();
    std::u16string templatePath = document->GetTemplatePath();
    if (!templatePath.empty() && !siteRoot.empty())
    {
        ReadDesignTimeNotes(templatePath, includes, excludes);
        if (!includes.empty() || !excludes.empty())
        {
            std::u16string base = siteRoot;
            if (base.back() != u'/')
                base += u'/';
            base += kTemplatesFolder + u"/";
            AddDesignTimeEntries(base, siteRoot, includes, m_templateIncludes);
            AddDesignTimeEntries(base, siteRoot, includes, m_includes);
            AddDesignTimeEntries(base, siteRoot, excludes, m_excludes);
        }
    }
    std::u16string path = pathOf(document);
    if (path.empty())
        return;
    ReadDesignTimeNotes(path, includes, excludes);
    std::u16string documentURL = StylePathToFileURL(path);
    AddDesignTimeEntries(documentURL, siteRoot, includes, m_includes);
    AddDesignTimeEntries(documentURL, siteRoot, excludes, m_excludes);
}

void StyleFolderDocRoot::StoreDesignTimeLists()
{
    IStyleFolderDocument* document = GetDocument();
    std::u16string path = pathOf(document);
    if (path.empty() || !g_designNotes)
        return;
    std::u16string documentURL = StylePathToFileURL(path);
    std::u16string siteRoot = document->GetSiteRootURL();
    auto join = [&](const std::vector<std::u16string>& list, bool skipTemplateIncludes) {
        std::u16string text;
        for (const std::u16string& url : list)
        {
            std::u16string link;
            if ((skipTemplateIncludes && IsTemplateInclude(url)) ||
                !makeRelativeLink(url, documentURL, siteRoot, link))
                continue;
            if (!text.empty())
                text += u", ";
            text += link;
        }
        return text;
    };
    std::u16string includes = join(m_includes, true);
    std::u16string excludes = join(m_excludes, false);
    intptr_t handle = g_designNotes->Open(documentURL, false);
    if (!handle)
        return;
    for (const auto& [key, text] : {std::pair{kIncludeKey, includes}, std::pair{kExcludeKey, excludes}})
    {
        if (text.empty())
            g_designNotes->RemoveNote(handle, key);
        else
            g_designNotes->SetNote(handle, key, text);
    }
    g_designNotes->Close(handle);
}

void StyleFolderDocRoot::AttachDesignTimeSheets()
{
    IStyleFolderDocument* document = GetDocument();
    std::vector<std::u16string> includes = m_includes;
    for (const std::u16string& url : includes)
    {
        int origin = IsTemplateInclude(url) || (document && document->IsInTemplatesFolder()) ? 2 : 1;
        try
        {
            AddSheetByURL(url, origin);
        }
        catch (const Exception&)
        {}
    }
}

} // namespace css
