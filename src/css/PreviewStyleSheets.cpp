#include "css/PreviewStyleSheets.h"

#include "css/StyleFolder.h"
#include "css/StyleSheetElement.h"
#include "css/StyleToken.h"
#include "foundation/LocalizedText.h"

#include <memory>
#include <set>

namespace css
{

namespace
{

std::u16string FolderOf(std::u16string_view url)
{
    size_t cut = url.find_first_of(u"?#");
    std::u16string_view path = url.substr(0, cut);
    size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
}

struct UrlToken
{
    StyleTokenNode* node;
    size_t start; // the address inside the token's text
    size_t length;
};

// The address of a url(...) or quoted-string token, quotes and white space left out.
bool LocateAddress(StyleTokenNode* node, UrlToken& out)
{
    const std::u16string& t = node->token.text;
    size_t start = 0, end = t.size();
    if (node->token.type == URI)
    {
        size_t open = t.find(u'(');
        size_t close = t.rfind(u')');
        if (open == std::u16string::npos || close == std::u16string::npos || close <= open)
            return false;
        start = open + 1;
        end = close;
        while (start < end &&
               (t[start] == u' ' || t[start] == u'\t' || t[start] == u'\n' || t[start] == u'\r'))
            ++start;
        while (end > start &&
               (t[end - 1] == u' ' || t[end - 1] == u'\t' || t[end - 1] == u'\n' || t[end - 1] == u'\r'))
            --end;
    }
    else if (node->token.type != STRING)
        return false;
    if (end - start >= 2 && (t[start] == u'"' || t[start] == u'\'') && t[end - 1] == t[start])
    {
        ++start;
        --end;
    }
    out = {node, start, end - start};
    return true;
}

bool CollectUrls(StyleSheetElement* element, void* context)
{
    auto* found = static_cast<std::vector<UrlToken>*>(context);
    if (element->GetType() == SET_VALUE)
    {
        auto* value = static_cast<Value*>(element);
        UrlToken url;
        if (value->m_valueToken && value->m_valueToken->token.type == URI &&
            LocateAddress(value->m_valueToken, url))
            found->push_back(url);
        // Nested values (functions) are children of their own.
    }
    element->ForEachChild(CollectUrls, context);
    return true;
}

void FlattenInto(const StyleSheet& sheet, std::u16string& text, const std::u16string& documentURL,
                 const std::u16string& baseURL, const std::u16string& siteRootURL,
                 std::set<const StyleSheet*>& open)
{
    // An import cycle, or nesting past what the folders allow, brings nothing more in.
    if (open.count(&sheet) || static_cast<int>(open.size()) > kMaxStyleFolderDepth)
        return;
    std::unique_ptr<StyleSheetElement> copy = sheet.Clone();
    auto* clone = static_cast<StyleSheet*>(copy.get());
    if (!clone)
        return;
    open.insert(&sheet);
    if (ImportList* imports = clone->GetImports())
        for (size_t i = 0; i < imports->GetCount(); ++i)
        {
            Import* import = imports->GetItem(i);
            std::u16string before, after;
            std::u16string url = import->GetLocation(before, after);
            if (url.empty())
                continue;
            std::u16string resolved = StyleResolveURL(baseURL, siteRootURL, url);
            if (!import->AppliesToMedium(u"screen", nullptr))
                continue;
            StyleFolder* folder = StyleFolder::FindExternalFolder(resolved, 0, import->m_media.get());
            if (!folder)
                continue;
            import->SetLocationFromText(before + GetPreviewURLPrefix() + url + after);
            if (const StyleSheet* imported = folder->GetSheet())
                FlattenInto(*imported, text, documentURL, FolderOf(resolved), siteRootURL, open);
        }
    open.erase(&sheet);

    LinkReplacer replacer(documentURL, baseURL, siteRootURL);
    replacer.ReplaceLinks(*clone);

    std::u16string own = u"\n" + clone->GetSourceText() + u"\n";
    size_t comment = own.find(u"<!--");
    if (comment != std::u16string::npos)
    {
        own.insert(comment + 4, text);
        text = std::move(own);
    }
    else
        text += own;
}

} // namespace

std::u16string GetPreviewURLPrefix()
{
    CString prefix;
    if (GetLocalizedString(prefix, u"css/URLprefixForPIB") && !prefix.IsEmpty())
        return prefix.GetString();
    return u"PIB:";
}

std::u16string MakeRelativeLink(std::u16string_view url, std::u16string_view documentURL)
{
    std::u16string base = FolderOf(documentURL);
    size_t authority = url.find(u"://");
    if (authority == std::u16string_view::npos)
        return {};
    size_t pathStart = url.find(u'/', authority + 3);
    if (pathStart == std::u16string_view::npos || base.size() <= pathStart ||
        base.compare(0, pathStart + 1, url.substr(0, pathStart + 1)) != 0)
        return {};
    size_t common = pathStart + 1;
    for (size_t i = pathStart + 1; i < base.size() && i < url.size() && base[i] == url[i]; ++i)
        if (base[i] == u'/')
            common = i + 1;
    std::u16string link;
    for (size_t i = common; i < base.size(); ++i)
        if (base[i] == u'/')
            link += u"../";
    link += url.substr(common);
    return link.empty() ? std::u16string(u"./") : link;
}

int LinkReplacer::OnLink(std::u16string_view url, std::u16string& replacement)
{
    if (url.empty() || url[0] == u'#')
        return 0;
    std::u16string resolved = StyleResolveURL(m_baseURL, m_siteRootURL, url);
    std::u16string relative = MakeRelativeLink(resolved, m_documentURL);
    replacement = relative.empty() ? resolved : relative;
    return 2;
}

int LinkReplacer::ReplaceLinks(StyleSheet& sheet)
{
    std::vector<UrlToken> urls;
    CollectUrls(&sheet, &urls);
    if (ImportList* imports = sheet.GetImports())
        for (size_t i = 0; i < imports->GetCount(); ++i)
        {
            Import* import = imports->GetItem(i);
            UrlToken url;
            if (import->m_location && import->m_location->m_valueToken &&
                LocateAddress(import->m_location->m_valueToken, url))
                urls.push_back(url);
        }
    int replaced = 0;
    std::set<StyleTokenNode*> seen;
    for (const UrlToken& url : urls)
    {
        if (!seen.insert(url.node).second)
            continue;
        std::u16string replacement;
        std::u16string_view address = std::u16string_view(url.node->token.text).substr(url.start, url.length);
        if (OnLink(address, replacement) != 2)
            continue;
        url.node->token.text.replace(url.start, url.length, replacement);
        ++replaced;
    }
    return replaced;
}

void FlattenSheetForPreview(const StyleSheet& sheet, std::u16string& text, const std::u16string& documentURL,
                            const std::u16string& baseURL, const std::u16string& siteRootURL)
{
    std::set<const StyleSheet*> open;
    FlattenInto(sheet, text, documentURL, baseURL, siteRootURL, open);
}

} // namespace css
