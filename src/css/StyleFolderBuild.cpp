#include "css/StyleFolder.h"
#include "mfc/CString.h"

#include "css/StyleIdentifiers.h"
#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace css
{
namespace
{

bool g_listStylesForAllMediaTypes = false;
bool g_cycleCheckRunning = false;

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && LowerAscii(text.substr(0, prefix.size())) == LowerAscii(prefix);
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Appends UTF-8 bytes as UTF-16; a malformed sequence gives U+FFFD.
void appendUtf8(std::u16string& out, const unsigned char* bytes, size_t size)
{
    out.reserve(out.size() + size);
    for (size_t i = 0; i < size;)
    {
        unsigned char b = bytes[i];
        uint32_t cp = 0xFFFD;
        size_t length = 1;
        if (b < 0x80)
            cp = b;
        else
        {
            size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
            if (extra)
            {
                uint32_t value = b & (0x3F >> extra);
                bool ok = i + extra < size;
                for (size_t k = 1; ok && k <= extra; ++k)
                {
                    if ((bytes[i + k] & 0xC0) != 0x80)
                        ok = false;
                    else
                        value = (value << 6) | (bytes[i + k] & 0x3F);
                }
                static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
                if (ok && value >= minimum[extra] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                {
                    cp = value;
                    length = extra + 1;
                }
            }
        }
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        else
            out += static_cast<char16_t>(cp);
        i += length;
    }
}

std::filesystem::path toPath(std::u16string_view path)
{
    std::string bytes = Utf16ToUtf8(path);
    return std::filesystem::path(bytes);
}

// Where the path of a URL starts: after "scheme://authority", or 0 without a scheme.
size_t pathStart(std::u16string_view url)
{
    size_t colon = url.find(u':');
    if (colon == std::u16string_view::npos || colon == 0)
        return 0;
    for (size_t i = 0; i < colon; ++i)
    {
        char16_t c = url[i];
        bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                  (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
        if (!ok)
            return 0;
    }
    if (url.substr(colon + 1, 2) != u"//")
        return colon + 1;
    size_t slash = url.find(u'/', colon + 3);
    return slash == std::u16string_view::npos ? url.size() : slash;
}

bool hasScheme(std::u16string_view reference)
{
    size_t colon = reference.find(u':');
    if (colon == std::u16string_view::npos || colon < 2) // "C:" is a drive, not a scheme
        return false;
    return pathStart(reference) != 0 || reference.substr(colon + 1, 2) == u"//";
}

// Collapses "." and ".." segments; ".." never climbs above the root.
std::u16string collapseDots(std::u16string_view path)
{
    std::vector<std::u16string> segments;
    size_t start = 0;
    bool absolute = !path.empty() && path[0] == u'/';
    if (absolute)
        start = 1;
    bool trailingSlash = false;
    while (start <= path.size())
    {
        size_t end = path.find(u'/', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        std::u16string segment(path.substr(start, end - start));
        trailingSlash = false;
        if (segment == u"..")
        {
            if (!segments.empty())
                segments.pop_back();
            trailingSlash = true;
        }
        else if (segment == u".")
            trailingSlash = true;
        else if (!segment.empty() || end == path.size())
            segments.push_back(segment);
        start = end + 1;
    }
    std::u16string out = absolute ? u"/" : u"";
    for (size_t i = 0; i < segments.size(); ++i)
    {
        if (i)
            out += u'/';
        out += segments[i];
    }
    if (trailingSlash && !out.empty() && out.back() != u'/')
        out += u'/';
    return out;
}

} // namespace

// URL helpers.

std::u16string StyleUnescapeURL(std::u16string_view url)
{
    std::string bytes;
    std::u16string out;
    auto flush = [&]() {
        if (!bytes.empty())
        {
            appendUtf8(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            bytes.clear();
        }
    };
    for (size_t i = 0; i < url.size(); ++i)
    {
        if (url[i] == u'%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 && hexValue(url[i + 2]) >= 0)
        {
            bytes += static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
            i += 2;
            continue;
        }
        flush();
        out += url[i];
    }
    flush();
    return out;
}

std::u16string StyleFileURLToPath(std::u16string_view url)
{
    if (!startsWithNoCase(url, u"file://"))
        return {};
    std::u16string_view rest = url.substr(7);
    if (startsWithNoCase(rest, u"localhost/"))
        rest = rest.substr(9);
    if (rest.empty() || rest[0] != u'/')
        return {};
    size_t cut = rest.find_first_of(u"?#");
    return StyleUnescapeURL(rest.substr(0, cut));
}

std::u16string StylePathToFileURL(std::u16string_view path)
{
    std::u16string out = u"file://";
    for (char16_t c : path)
    {
        if (c == u'%' || c == u'#' || c == u'?' || c == u' ')
        {
            static const char16_t digits[] = u"0123456789ABCDEF";
            out += u'%';
            out += digits[(c >> 4) & 0xF];
            out += digits[c & 0xF];
        }
        else
            out += c;
    }
    return out;
}

std::u16string StyleResolveURL(std::u16string_view baseURL, std::u16string_view siteRootURL,
                               std::u16string_view reference)
{
    if (reference.empty())
        return std::u16string(baseURL);
    if (hasScheme(reference))
        return std::u16string(reference);
    std::u16string_view rest = reference;
    std::u16string_view suffix;
    size_t cut = reference.find_first_of(u"?#");
    if (cut != std::u16string_view::npos)
    {
        rest = reference.substr(0, cut);
        suffix = reference.substr(cut);
    }
    std::u16string_view base = baseURL;
    if (!rest.empty() && rest[0] == u'/')
    {
        if (rest.size() > 1 && rest[1] == u'/') // a network-path reference keeps the scheme
        {
            size_t colon = base.find(u':');
            return std::u16string(base.substr(0, colon == std::u16string_view::npos ? 0 : colon + 1)) +
                   std::u16string(reference);
        }
        // Site-root-relative: from the site root when there is one, else from the server root.
        if (!siteRootURL.empty())
        {
            std::u16string root(siteRootURL);
            size_t start = pathStart(root);
            std::u16string joined =
                root.substr(start) + std::u16string(rest.substr(root.back() == u'/' ? 1 : 0));
            return root.substr(0, start) + collapseDots(joined) + std::u16string(suffix);
        }
        size_t start = pathStart(base);
        return std::u16string(base.substr(0, start)) + collapseDots(rest) + std::u16string(suffix);
    }
    size_t start = pathStart(base);
    std::u16string folder(base.substr(start));
    size_t slash = folder.rfind(u'/');
    folder = slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
    return std::u16string(base.substr(0, start)) + collapseDots(folder + std::u16string(rest)) +
           std::u16string(suffix);
}

// Built-in sheets.

namespace
{
StyleFolder::BuiltInSheetProvider g_builtInSheetProvider = nullptr;
}

void StyleFolder::SetBuiltInSheetProvider(BuiltInSheetProvider provider)
{
    g_builtInSheetProvider = provider;
}

bool StyleFolder::GetBuiltInSheetText(std::u16string& text) const
{
    text.clear();
    std::u16string url = LowerAscii(m_url);
    if (url.rfind(u"lxres:", 0) != 0)
        return false;
    if (url.rfind(u"lxres://element_view_manager_", 0) == 0)
    {
        if (IStyleFolderDocument* document = GetOwnerDocument(this))
            text = document->GetElementViewSheetText();
        return true;
    }
    if (url == u"lxres://user_interface_refinfo.css" && !g_builtInSheetProvider)
    {
        text = u"BODY {font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10pt}"
               u"TD {font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10pt}"
               u".CLEARSEPARATION {line-height: 8pt}"
               u".LITERAL {font-family: Courier New, Courier, mono}"
               u".PROGRAMLISTING {font-family: Courier New, Courier, mono}"
               u".COMPATIBILITY {text-align: right; background-color:#CCCCCC}"
               u".REQUIREMENTS {text-align: right; color: #008000}"
               u".NAME {background-color:#CCCCCC; font-weight: bold}"
               u".EMPHASIS {color: #008000}"
               u".TITLE {text-decoration: underline}"
               u".DESCRIPTIONTITLE {font-weight: bold}";
        return true;
    }
    if (g_builtInSheetProvider)
        text = g_builtInSheetProvider(url);
    return true;
}

bool StyleFolder::IsStyleSheetDocument(std::u16string_view pathOrTitle, std::u16string_view defaultExtension)
{
    std::u16string_view name = pathOrTitle.empty() ? defaultExtension : pathOrTitle;
    if (pathOrTitle.empty() && defaultExtension.empty())
        return true; // no path, title or document type
    size_t slash = name.find_last_of(u"/\\");
    size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return false;
    return LowerAscii(name.substr(dot)) == u".css";
}

// Building the tree.

void StyleFolder::SetListStylesForAllMediaTypes(bool on)
{
    g_listStylesForAllMediaTypes = on;
}

bool StyleFolder::HasMediaQueries(const StyleFolder* folder)
{
    std::vector<const StyleFolder*> pending{folder};
    std::set<const StyleFolder*> seen;
    while (!pending.empty())
    {
        const StyleFolder* current = pending.back();
        pending.pop_back();
        if (!current || !seen.insert(current).second)
            continue;
        if (current->m_sheet && current->m_sheet->HasMediaQueries())
            return true;
        pending.insert(pending.end(), current->m_children.begin(), current->m_children.end());
    }
    return false;
}

bool StyleFolder::WouldCreateCycle(StyleFolder* importer, StyleFolder* candidate)
{
    if (g_cycleCheckRunning || !importer)
        return false;
    for (StyleFolder* folder : GetAllFolders())
        folder->SetFlag(kVisited, false);
    g_cycleCheckRunning = true;
    bool reached = importer->isReachedFrom(candidate);
    g_cycleCheckRunning = false;
    return reached;
}

bool StyleFolder::isReachedFrom(StyleFolder* candidate)
{
    // Iterative: a long chain of parents must not recurse deep.
    std::vector<StyleFolder*> pending{this};
    while (!pending.empty())
    {
        StyleFolder* folder = pending.back();
        pending.pop_back();
        if (folder->HasFlag(kVisited))
            continue;
        folder->SetFlag(kVisited, true);
        if (folder->IsRootKind())
        {
            // A sheet document that would import its own file.
            IStyleFolderDocument* document = folder->GetDocument();
            std::u16string own = document ? document->GetPathName() : std::u16string();
            std::u16string target = StyleFileURLToPath(candidate->m_url);
            if (!own.empty() && own == target)
                return true;
        }
        if (!folder->m_parents)
            continue;
        for (StyleFolder* parent : *folder->m_parents)
        {
            if (parent == candidate)
                return true;
            pending.push_back(parent);
        }
    }
    return false;
}

bool StyleFolder::initExternal(const std::u16string& url, StyleFolder* parent)
{
    if (!m_styleSets || !m_parents)
        return false;
    m_depth = parent ? static_cast<uint8_t>((parent->m_depth + 1) & 0xF) : 0;
    if (!url.empty())
    {
        std::u16string path = StyleFileURLToPath(url);
        std::error_code error;
        if (!path.empty() && std::filesystem::exists(toPath(path), error))
        {
            auto permissions = std::filesystem::status(toPath(path), error).permissions();
            if (!error && (permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
                SetFlag(kReadOnly, true);
        }
    }
    m_url = url;
    size_t slash = m_url.rfind(u'/');
    m_baseURL = slash == std::u16string::npos ? std::u16string() : m_url.substr(0, slash + 1);
    SetFlag(kIgnoreExclusions | kForcedStale | kParked, false);
    if (parent)
        m_parents->push_back(parent);
    return true;
}

int StyleFolder::AddImport(Import* import, int origin)
{
    if (!import)
        return -1;
    if (!g_listStylesForAllMediaTypes && import->m_media &&
        !import->m_media->MatchesMedia(GetDocumentMediaType(GetOwnerDocument(this)), nullptr))
        return -1;
    std::u16string url = StyleUnescapeURL(import->GetURL());
    if (url.empty())
        return -1;
    StyleFolder* folder = ResolveSheetURL(url, this, import->m_media.get(), origin);
    if (!folder)
        return -1;
    if (folder == this || WouldCreateCycle(this, folder))
    {
        // The folder holds this one as a parent and a reference for it: give both back.
        if (folder->m_parents)
        {
            auto it = std::find(folder->m_parents->rbegin(), folder->m_parents->rend(), this);
            if (it != folder->m_parents->rend())
                folder->m_parents->erase(std::next(it).base());
        }
        folder->Release();
        return -1;
    }
    appendChild(folder, {kImportEntry, nullptr, import});
    Invalidate();
    return static_cast<int>(m_children.size() - 1);
}

StyleFolder* StyleFolder::ResolveSheetURL(std::u16string_view reference, StyleFolder* importer,
                                          const MediaQueryList* media, int origin)
{
    std::u16string resolved;
    if (importer)
        resolved = StyleResolveURL(importer->GetBaseURL(), importer->GetSiteRootURL(), reference);
    else
        resolved = std::u16string(reference);
    StyleFolder* folder = GetExternalFolder(resolved, importer, media, origin);
    if (folder)
        folder->m_href = std::u16string(reference);
    return folder;
}

StyleFolder* StyleFolder::GetExternalFolder(std::u16string url, StyleFolder* importer,
                                            const MediaQueryList* media, int origin)
{
    if (importer)
        if (auto* root = dynamic_cast<StyleFolderDocRoot*>(GetRootFolder(importer)))
            if (!root->HasFlag(kIgnoreExclusions) && root->IsExcluded(url))
                return nullptr;

    auto removeImporter = [importer](StyleFolder* folder) {
        if (!folder->m_parents)
            return;
        auto it = std::find(folder->m_parents->rbegin(), folder->m_parents->rend(), importer);
        if (it != folder->m_parents->rend())
            folder->m_parents->erase(std::next(it).base());
    };

    StyleFolder* folder = FindExternalFolder(url, origin, media);
    if (folder && folder->HasFlag(kParked))
    {
        folder->SetFlag(kParked, false); // its reference is taken over
        bool reread = folder->IsStale() || (folder->HasFlag(kNonLocal) && folder->m_fileStamp == FileStamp{});
        if (reread)
        {
            folder->DetachFromChildren();
            folder->DropSheet();
            static_cast<StyleFolderExternal*>(folder)->Reinitialise(url, importer);
            try
            {
                folder->Reload(media, true);
            }
            catch (const Exception&)
            {
                folder->unregisterFolder();
                folder->Clear();
                folder->Release();
                throw;
            }
        }
        else if (!importer)
            return folder;
        else if (folder->m_parents)
            folder->m_parents->push_back(importer);
    }
    else if (folder)
    {
        if (importer && folder->m_parents)
        {
            if (importer == folder || WouldCreateCycle(importer, folder) ||
                folder->m_depth > kMaxStyleFolderDepth)
                throw Exception{15};
            folder->m_parents->push_back(importer);
        }
        if (folder->m_origin == 1 && origin == 2)
            folder->m_origin = 2;
        folder->AddRef();
        folder->reapplyForNewParent();
    }
    else
        folder = StyleFolderExternal::Create(url, importer, media, origin);

    if (importer &&
        (importer == folder || WouldCreateCycle(importer, folder) || folder->m_depth > kMaxStyleFolderDepth))
    {
        removeImporter(folder);
        folder->Release();
        throw Exception{15};
    }
    return folder;
}

void StyleFolder::reapplyForNewParent()
{
    StyleFolder* root = GetRootFolder(this);
    IStyleFolderDocument* document = root ? root->GetDocument() : nullptr;
    if (!m_sheet || !document || !document->KeepsSheetTexts() || !m_parents || m_parents->size() < 2)
        return;
    // A sheet imported under two STYLE elements with different media is filed again for the
    // media it is now reached under.
    std::vector<std::u16string> media;
    for (StyleFolder* parent : *m_parents)
        if (parent->m_kind == kEmbedded && media.size() < 2)
        {
            std::u16string value;
            if (IStyleFolderRun* run = parent->GetRun())
                run->GetAttribute(kMediaAttributeId, value);
            media.push_back(LowerAscii(value));
        }
    if (media.size() < 2 || media[0] == media[1])
        return;
    ResetRuleIndex();
    DetachFromChildren();
    if (ImportList* imports = m_sheet->GetImports())
        for (size_t i = 0; i < imports->GetCount(); ++i)
        {
            try
            {
                AddImport(imports->GetItem(i), m_origin);
            }
            catch (const Exception&)
            {}
        }
    if (AppliesToMediaType(this, GetDocumentMediaType(document)))
    {
        indexSheet();
        Invalidate();
    }
}

int StyleFolderDocRoot::AddRunChild(IStyleFolderRun* run, StyleSheet* sheet, bool detached)
{
    if (!run)
        return -1;
    std::unique_ptr<MediaQueryList> media;
    std::u16string mediaText;
    if (run->GetAttribute(kMediaAttributeId, mediaText) && !mediaText.empty())
    {
        StyleParser::UnderConstructionStack builder(mediaText);
        if (!builder.ParseMediaQueryList(media))
            media.reset();
    }
    if (!g_listStylesForAllMediaTypes && media &&
        !media->MatchesMedia(GetDocumentMediaType(m_document), nullptr))
        return -1;

    StyleFolder* folder = nullptr;
    int32_t entryKind = 0;
    if (run->GetTagId() == kLinkTagId)
    {
        std::u16string href;
        run->GetAttribute(kHrefAttributeId, href);
        href = StyleUnescapeURL(href);
        if (href.empty())
            return -1;
        folder = ResolveSheetURL(href, this, media.get(), 0);
        entryKind = kLinkEntry;
    }
    else if (run->GetTagId() == kStyleTagId && sheet)
    {
        if (media)
            sheet->SetMedia(std::move(media));
        if (auto* existing = static_cast<StyleFolderEmbedded*>(FindEmbeddedFolder(run)))
        {
            existing->Revive(sheet, this, detached);
            folder = existing;
        }
        else
            folder = StyleFolderEmbedded::Create(sheet, this, run, detached);
        entryKind = kStyleEntry;
    }
    if (!folder)
        return -1;
    if (!run->HasParent() || run->IsInsideHtml())
    {
        appendChild(folder, {entryKind, run, nullptr});
        Invalidate();
        return static_cast<int>(m_children.size() - 1);
    }
    // Outside the HTML element the sheet styles nothing; it is kept so that it goes with the root.
    m_inactiveFolders.push_back(folder);
    if (auto* parents = const_cast<std::vector<StyleFolder*>*>(folder->GetParents()))
    {
        auto it = std::find(parents->rbegin(), parents->rend(), static_cast<StyleFolder*>(this));
        if (it != parents->rend())
            parents->erase(std::next(it).base());
    }
    Invalidate();
    return -1;
}

int StyleFolderDocRoot::AddSheetByURL(std::u16string_view url, int origin)
{
    std::u16string unescaped = StyleUnescapeURL(url);
    StyleFolder* folder = ResolveSheetURL(unescaped, this, nullptr, origin);
    if (!folder)
        return -1;
    appendChild(folder, {kLinkEntry, nullptr, nullptr});
    Invalidate();
    return static_cast<int>(m_children.size() - 1);
}

void StyleFolderDocRoot::AttachInternalSheets(const std::vector<std::u16string>& urls)
{
    for (const std::u16string& url : urls)
    {
        try
        {
            AddSheetByURL(url, 3);
        }
        catch (const Exception&)
        {}
    }
}

// Sheet files.

StyleFolderExternal::StyleFolderExternal(const std::u16string& url, StyleFolder* parent, int origin)
{
    m_kind = kExternal;
    int low = origin & 7;
    m_origin = static_cast<int8_t>(low >= 4 ? low - 8 : low);
    m_parents = std::make_unique<std::vector<StyleFolder*>>();
    initExternal(url, parent);
    registerFolder();
}

StyleFolderExternal* StyleFolderExternal::Create(const std::u16string& url, StyleFolder* parent,
                                                 const MediaQueryList* media, int origin)
{
    auto* folder = new StyleFolderExternal(url, parent, origin);
    try
    {
        folder->LoadSheetSource(media, true);
    }
    catch (const Exception&)
    {
        folder->Clear();
        folder->Release();
        throw;
    }
    return folder;
}

void StyleFolderExternal::Reinitialise(const std::u16string& url, StyleFolder* parent)
{
    initExternal(url, parent);
}

std::u16string StyleFolderExternal::GetPath() const
{
    return StyleFileURLToPath(m_url);
}

std::u16string StyleFolderExternal::GetDisplayName() const
{
    size_t slash = m_url.rfind(u'/');
    return slash == std::u16string::npos ? m_url : m_url.substr(slash + 1);
}

bool StyleFolderExternal::Reload(const MediaQueryList* media, bool useOpenDocument)
{
    return LoadSheetSource(media, useOpenDocument) != 0;
}

int StyleFolderExternal::Refresh(bool)
{
    m_loadedText = m_sheet ? m_sheet->GetWholeText() : std::u16string();
    return 1;
}

bool StyleFolderExternal::IsFileReadOnly() const
{
    std::u16string path = GetPath();
    std::error_code error;
    if (path.empty())
        return false;
    auto status = std::filesystem::status(toPath(path), error);
    return !error && std::filesystem::exists(status) &&
           (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

IStyleFolderRun* StyleFolderExternal::GetRunInDocument(IStyleFolderDocument* document) const
{
    StyleFolder* root = FindRootFolder(document);
    if (!root || !HasParent(root))
        return nullptr;
    for (size_t i = 0; i < root->GetChildCount(); ++i)
        if (root->GetChild(i) == this)
        {
            const ChildEntry& entry = root->GetChildEntry(i);
            return entry.kind == kLinkEntry ? entry.run : nullptr;
        }
    return nullptr;
}

bool StyleFolderExternal::IsStale() const
{
    if (HasFlag(kForcedStale))
        return true;
    FileStamp now;
    std::u16string path = GetPath();
    std::error_code error;
    if (!path.empty())
    {
        auto time = std::filesystem::last_write_time(toPath(path), error);
        if (!error)
            now.writeTime = time.time_since_epoch().count();
        auto size = std::filesystem::file_size(toPath(path), error);
        if (!error)
            now.size = static_cast<int64_t>(size);
    }
    return !(now == m_fileStamp);
}

void StyleFolder::RefreshFileStamp()
{
    m_fileStamp = FileStamp{};
    std::u16string path = GetPath();
    if (path.empty())
        return;
    std::error_code error;
    auto time = std::filesystem::last_write_time(toPath(path), error);
    if (!error)
        m_fileStamp.writeTime = time.time_since_epoch().count();
    auto size = std::filesystem::file_size(toPath(path), error);
    if (!error)
        m_fileStamp.size = static_cast<int64_t>(size);
}

std::u16string StyleFolder::ReadSheetFile(const std::u16string& path, bool throwErrors)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(toPath(path), error))
        return {};
    std::ifstream in(toPath(path), std::ios::binary);
    if (!in)
        return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return {};
    size_t probe = std::min<size_t>(bytes.size(), 1024);
    bool utf16 =
        bytes.size() >= 2 &&
        ((static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) ||
         (static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF));
    std::u16string text;
    if (utf16)
    {
        bool little = static_cast<unsigned char>(bytes[0]) == 0xFF;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        {
            auto lo = static_cast<unsigned char>(bytes[i + (little ? 0 : 1)]);
            auto hi = static_cast<unsigned char>(bytes[i + (little ? 1 : 0)]);
            text += static_cast<char16_t>(lo | (hi << 8));
        }
    }
    else
    {
        if (std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(probe), '\0') !=
            bytes.begin() + static_cast<std::ptrdiff_t>(probe))
        {
            if (throwErrors)
                throw Exception{16};
            return {};
        }
        size_t skip = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        appendUtf8(text, reinterpret_cast<const unsigned char*>(bytes.data()) + skip, bytes.size() - skip);
    }

    // A page saved under a sheet's name is refused, unless its tag sits in a later comment.
    if (text.find(u'<') != std::u16string::npos)
    {
        std::u16string head = LowerAscii(std::u16string_view(text).substr(0, 1000));
        size_t tag = head.find(u"<html");
        if (tag == std::u16string::npos)
            tag = head.find(u"<body");
        if (tag != std::u16string::npos)
        {
            std::u16string before(head.substr(0, tag));
            std::reverse(before.begin(), before.end());
            auto distance = [&](std::u16string_view what) {
                size_t at = before.find(what);
                return at == std::u16string::npos ? -1L : static_cast<long>(at);
            };
            long opener = distance(u"*/"); // "/*" reversed
            long closer = distance(u"/*"); // "*/" reversed
            if (opener == -1 || closer < opener)
            {
                if (throwErrors)
                    throw Exception{17};
                return {};
            }
        }
    }
    return text;
}

int StyleFolder::LoadSheetSource(const MediaQueryList* media, bool useOpenDocument)
{
    std::u16string text;
    if (startsWithNoCase(m_url, u"lxres:"))
        GetBuiltInSheetText(text);
    else
    {
        std::u16string path = GetPath();
        std::error_code error;
        bool remote = (startsWithNoCase(m_url, u"http://") || startsWithNoCase(m_url, u"https://")) &&
                      (path.empty() || !std::filesystem::exists(toPath(path), error));
        if (remote)
            SetFlag(kNonLocal | kReadOnly, true); // no download here: the sheet stays empty
        RefreshFileStamp();
        text = ReadSheetFile(path, true);
    }
    return ReplaceSheet(media, text);
}

} // namespace css
