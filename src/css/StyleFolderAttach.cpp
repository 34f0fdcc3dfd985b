#include "css/StyleFolder.h"
#include "mfc/CString.h"

#include "css/StyleIdentifiers.h"
#include "css/StyleParser.h"
#include "css/StyleSheetDiff.h"
#include "css/StyleSheetElement.h"

#include <cstdio>
#include <filesystem>

namespace css
{
namespace
{

// Percent-encodes what may not stand in a URL (as UTF-8); "%" and the URL delimiters stay.
std::u16string escapeURL(std::u16string_view url)
{
    static const char digits[] = "0123456789ABCDEF";
    std::u16string out;
    for (unsigned char byte : Utf16ToUtf8(url))
    {
        bool plain = byte > 0x20 && byte < 0x7F && byte != '"' && byte != '<' && byte != '>' &&
                     byte != '\\' && byte != '^' && byte != '`' && byte != '{' && byte != '|' && byte != '}';
        if (plain)
            out += static_cast<char16_t>(byte);
        else
        {
            out += u'%';
            out += static_cast<char16_t>(digits[byte >> 4]);
            out += static_cast<char16_t>(digits[byte & 0xF]);
        }
    }
    return out;
}

} // namespace

int StyleFolder::FindChildByURL(const StyleFolder* folder, std::u16string_view url)
{
    if (!folder)
        return -1;
    for (size_t i = 0; i < folder->m_children.size(); ++i)
        if (folder->m_children[i]->m_url == url)
            return static_cast<int>(i);
    return -1;
}

std::u16string StyleFolder::GetChildURL(const StyleFolder* folder, size_t index)
{
    StyleFolder* child = folder ? folder->GetChild(index) : nullptr;
    return child ? child->m_url : std::u16string();
}

std::u16string StyleFolder::EnsureCssExtension(std::u16string_view path)
{
    size_t slash = path.rfind(u'/');
    size_t dot = path.rfind(u'.');
    bool hasCss = dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash) &&
                  LowerAscii(path.substr(dot)) == u".css";
    return hasCss ? std::u16string(path) : std::u16string(path) + u".css";
}

int StyleFolder::WriteNewStyleSheetFile(const std::u16string& path, std::u16string_view charsetName,
                                        std::u16string_view text, bool overwrite)
{
    std::error_code error;
    std::string bytes = Utf16ToUtf8(path);
    if (!overwrite && std::filesystem::exists(bytes, error))
        return 0;
    FILE* file = std::fopen(bytes.c_str(), "wb");
    if (!file)
        return 0;
    std::string content =
        Utf16ToUtf8(u"@charset \"" + std::u16string(charsetName) + u"\";\n" + std::u16string(text));
    bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && written ? 1 : 0;
}

bool StyleFolder::RemoveChildByURL(int32_t entryKind, std::u16string_view url, bool save, bool removeEmpty)
{
    if (entryKind == kLinkEntry || !IsRootKind())
    {
        int index = FindChildByURL(this, url);
        if (index < 0 || m_childEntries[static_cast<size_t>(index)].kind != entryKind)
            return false;
        DetachStyleSheet(this, static_cast<size_t>(index));
    }
    else
    {
        if (entryKind != kImportEntry)
            return false;
        auto* root = static_cast<StyleFolderDocRoot*>(this);
        StyleFolder* holder = nullptr;
        int index = -1;
        for (StyleFolder* child : m_children)
            if (child->m_kind == kEmbedded)
            {
                index = FindChildByURL(child, url);
                if (index >= 0 && child->m_childEntries[static_cast<size_t>(index)].kind == kImportEntry)
                {
                    holder = child;
                    break;
                }
            }
        if (!holder)
            return false;
        holder->AddRef(); // the rescan after the edit may let the folder go
        DetachStyleSheet(holder, static_cast<size_t>(index));
        if (removeEmpty)
            root->RemoveEmptyStyleElement(holder, 1);
        holder->Release();
    }
    Invalidate();
    if (save)
        SaveExternalSheet(this);
    return true;
}

int StyleFolder::AttachStyleSheet(StyleFolder* folder, std::u16string_view url, int32_t kind,
                                  std::u16string_view mediaText)
{
    if (!folder)
        return -1;
    std::u16string escaped = escapeURL(url);
    std::u16string resolved = StyleResolveURL(folder->GetBaseURL(), folder->GetSiteRootURL(), url);
    int existing = FindChildByURL(folder, resolved);
    if (existing >= 0)
    {
        int32_t existingKind = folder->m_childEntries[static_cast<size_t>(existing)].kind;
        bool sameKind = kind == kImportEntry ? existingKind == kImportEntry : existingKind != kImportEntry;
        if (sameKind)
            return existing;
        DetachStyleSheet(folder, static_cast<size_t>(existing));
    }
    auto* root = static_cast<StyleFolderDocRoot*>(GetRootFolder(folder));
    if (!root)
        return -1;
    IStyleFolderDocument* document = root->GetDocument();
    bool wasIgnoring = root->HasFlag(kIgnoreExclusions);
    int result = -1;

    if (kind == kImportEntry)
    {
        std::u16string text = u"@import url(\"" + escaped + u"\")";
        if (!mediaText.empty() && document && !document->OmitsImportMedia())
            text += u" " + std::u16string(mediaText);
        text += u";\n";
        StyleParser::UnderConstructionStack builder(text);
        std::unique_ptr<Import> import;
        if (!builder.ParseImport(import) || !import)
            return -1;
        root->SetFlag(kIgnoreExclusions, true);
        int index = -1;
        try
        {
            index = folder->AddImport(import.get(), folder->m_origin);
        }
        catch (const Exception&)
        {
            root->SetFlag(kIgnoreExclusions, wasIgnoring);
            throw;
        }
        root->SetFlag(kIgnoreExclusions, wasIgnoring);
        // A media list the design view does not show gives no child, but the rule is still
        // written; any other refusal (a cycle) leaves the sheet as it was.
        bool mediaRefused =
            import->m_media && !import->m_media->MatchesMedia(GetDocumentMediaType(document), nullptr);
        if (index < 0 && !mediaRefused)
            return -1;
        std::u16string childURL =
            index < 0 ? std::u16string() : GetChildURL(folder, static_cast<size_t>(index));
        StyleSheet* sheet = folder->IsRootKind() ? root->GetSheetForNewRules() : folder->GetStyleSheet(false);
        if (!sheet || !sheet->GetImports())
        {
            folder->RemoveChild(static_cast<size_t>(index));
            throw Exception{18};
        }
        if (sheet->GetImports()->InsertItem(std::move(import)) < 0)
        {
            folder->RemoveChild(static_cast<size_t>(index));
            throw Exception{18};
        }
        result =
            index < 0 || root->IsExcluded(childURL) ? -1 : index; // the excluded import stays, unselected
        if (folder->m_kind == kExternal)
            folder->Refresh(true);
        else if (document)
            document->CommitStyleFolder(folder, 247);
        return result;
    }

    if (!document)
        return -1;
    IStyleFolderRun* run = document->InsertLinkRun(root, escaped, mediaText);
    if (!run)
        return -1;
    root->SetFlag(kIgnoreExclusions, true);
    int index = -1;
    try
    {
        index = root->AddRunChild(run, nullptr, false);
    }
    catch (const Exception&)
    {
        root->SetFlag(kIgnoreExclusions, wasIgnoring);
        document->RemoveStyleRun(run);
        return -1;
    }
    root->SetFlag(kIgnoreExclusions, wasIgnoring);
    if (index >= 0)
        result = root->IsExcluded(GetChildURL(root, static_cast<size_t>(index)))
                     ? -1
                     : FindChildByURL(folder, resolved);
    StyleChangeSet everything(SCL_EVERYTHING);
    folder->NotifyChanged(everything, 1, 0);
    return result;
}

void StyleFolder::DetachStyleSheet(StyleFolder* folder, size_t index)
{
    if (!folder || index >= folder->m_children.size())
        return;
    ChildEntry entry = folder->m_childEntries[index];
    if (entry.kind == kImportEntry)
    {
        folder->RemoveChild(index);
        if (entry.import)
            if (auto* list = dynamic_cast<ImportList*>(entry.import->GetParent()))
            {
                int position = list->IndexOf(entry.import);
                if (position >= 0)
                    list->RemoveAt(static_cast<size_t>(position));
            }
        if (folder->m_kind == kExternal)
            folder->Refresh(true);
        else if (IStyleFolderDocument* document = folder->GetDocument())
            document->CommitStyleFolder(folder, 251);
        return;
    }
    if (entry.run)
    {
        if (IStyleFolderDocument* document = folder->GetDocument())
            document->RemoveStyleRun(entry.run);
    }
    else if (auto* root = dynamic_cast<StyleFolderDocRoot*>(folder))
    {
        std::u16string url = LowerAscii(folder->m_children[index]->m_url);
        auto& includes = root->GetIncludes();
        for (auto it = includes.begin(); it != includes.end(); ++it)
            if (LowerAscii(*it) == url)
            {
                includes.erase(it);
                root->StoreDesignTimeLists();
                root->RemoveChild(index);
                break;
            }
    }
    StyleChangeSet everything(SCL_EVERYTHING);
    folder->NotifyChanged(everything, 1, 0);
}

} // namespace css
