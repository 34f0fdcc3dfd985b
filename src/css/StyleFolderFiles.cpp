#include "css/StyleFolder.h"
#include "mfc/CString.h"

#include "css/StyleIdentifiers.h"
#include "css/StyleParser.h"
#include "css/StyleSet.h"
#include "css/StyleSheetDiff.h"
#include "css/StyleSheetElement.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace css
{
namespace
{

std::vector<IStylesChangeListener*>& mediaTypeListeners()
{
    static std::vector<IStylesChangeListener*> listeners;
    return listeners;
}

// The file-exception cause of a failed open or write.
int32_t causeOf(int error)
{
    switch (error)
    {
    case ENOENT:
        return 3; // bad path: the folder is missing
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    case EMFILE:
    case ENFILE:
        return 4;
    case EISDIR:
        return 6;
    case ENOSPC:
        return 13;
    case EIO:
        return 10;
    default:
        return 1;
    }
}

void writeFile(const std::u16string& path, std::u16string_view text)
{
    if (path.empty())
        throw StyleFolder::Exception{2};
    std::string bytes = Utf16ToUtf8(text);
    FILE* file = std::fopen(Utf16ToUtf8(path).c_str(), "wb");
    if (!file)
        throw StyleFolder::Exception{causeOf(errno)};
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    if (std::fclose(file) != 0 && written)
    {
        written = false;
        error = errno;
    }
    if (!written)
        throw StyleFolder::Exception{causeOf(error)};
}

// A character that continues a class name, so that ".nav" is not found in ".navbar".
bool continuesName(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-' || c > 161;
}

} // namespace

std::u16string StyleFolder::AddCharsetRule(std::u16string_view text, std::u16string_view newline,
                                           std::u16string_view charsetName)
{
    if (text.substr(0, 8) == u"@charset" || charsetName.empty())
        return std::u16string(text);
    return u"@charset \"" + std::u16string(charsetName) + u"\";" + std::u16string(newline) +
           std::u16string(text);
}

int32_t StyleFolder::GetCharsetCodePage(std::u16string_view text)
{
    std::u16string_view head = text.substr(0, 100);
    size_t start = head.find_first_not_of(u" \t\r\n\f");
    if (start == std::u16string_view::npos || head.size() - start < 9 || head.substr(start, 8) != u"@charset")
        return 65001;
    std::u16string_view rest = head.substr(start + 8);
    size_t open = rest.find_first_of(u"\"'");
    if (open == std::u16string_view::npos)
        return 65001;
    size_t close = rest.find(rest[open], open + 1);
    if (close == std::u16string_view::npos || close - open - 1 > 63)
        return 65001;
    std::u16string name = LowerAscii(rest.substr(open + 1, close - open - 1));
    // The names a sheet written here or by common tools carries; others fall back to UTF-8.
    static const struct
    {
        const char16_t* name;
        int32_t codePage;
    } known[] = {
        {u"utf-8", 65001},      {u"utf8", 65001},        {u"iso-8859-1", 28591}, {u"windows-1252", 1252},
        {u"shift_jis", 932},    {u"euc-jp", 51932},      {u"gb2312", 936},       {u"big5", 950},
        {u"euc-kr", 949},       {u"windows-1251", 1251}, {u"koi8-r", 20866},     {u"utf-16", 1200},
        {u"iso-8859-2", 28592}, {u"windows-1250", 1250}, {u"us-ascii", 20127},   {u"gbk", 936},
    };
    for (const auto& entry : known)
        if (name == entry.name)
            return entry.codePage;
    return 65001;
}

bool StyleFolder::WriteSheet(const std::u16string* saveAsPath)
{
    if (HasFlag(kNonLocal))
        return false; // "css/cannotEditNonLocalFile": a server's sheet is never written
    std::u16string path = saveAsPath ? *saveAsPath : GetPath();
    std::u16string text = m_sheet ? m_sheet->GetWholeText() : std::u16string();
    if (saveAsPath)
        text = AddCharsetRule(text, u"\r\n");
    writeFile(path, text);
    if (IsRootKind())
        RefreshSheetList();
    RefreshRootsUpward(true);
    if (!saveAsPath)
        RefreshFileStamp();
    return true;
}

bool StyleFolder::ReloadFromSource(bool notify)
{
    std::u16string kept = m_loadedText;
    std::unique_ptr<MediaQueryList> media;
    if (m_sheet && m_sheet->m_media)
        media.reset(static_cast<MediaQueryList*>(m_sheet->m_media->Clone().release()));
    bool changed = false;
    try
    {
        changed = LoadSheetSource(media.get(), true) != 0;
    }
    catch (const Exception&)
    {
        changed = false;
    }
    if (changed)
        ReportChangeSinceText(kept, notify ? 1 : 0);
    return changed;
}

void StyleFolder::OnRemoteSheetDownloaded(const std::u16string& localPath)
{
    std::u16string text = ReadSheetFile(localPath, false);
    if (!text.empty())
    {
        ReplaceSheet(m_pendingMedia.get(), text);
        m_pendingMedia.reset();
        return;
    }
    // The download failed or was refused: the folder leaves every parent.
    std::vector<StyleFolder*> roots;
    collectRoots(roots);
    AddRef(); // stay alive while the parents let go
    std::vector<StyleFolder*> parents = m_parents ? *m_parents : std::vector<StyleFolder*>();
    for (StyleFolder* parent : parents)
        for (size_t i = parent->m_children.size(); i-- > 0;)
            if (parent->m_children[i] == this)
            {
                parent->RemoveChild(i);
                break;
            }
    for (StyleFolder* root : roots)
    {
        StyleChangeSet none;
        root->NotifyChanged(none, 0, 1);
    }
    Release();
}

void StyleFolder::ReportChangeSinceText(std::u16string_view oldText, int32_t flag)
{
    StyleSheet* sheet = GetStyleSheet(false);
    if (!sheet)
        return;
    if (!AppliesToMediaType(this, GetDocumentMediaType(GetOwnerDocument(this))))
    {
        StyleChangeSet none(SCL_NONE);
        NotifyChanged(none, 1, flag);
        return;
    }
    StyleChangeSet changes(SCL_EVERYTHING);
    StyleParser::UnderConstructionStack builder(oldText);
    std::unique_ptr<StyleSheet> old = builder.BuildStyleSheet();
    if (old)
    {
        if (sheet->m_media)
            old->SetMedia(std::unique_ptr<MediaQueryList>(
                static_cast<MediaQueryList*>(sheet->m_media->Clone().release())));
        old->AddRef(); // the change set may keep references on both sheets
        StyleSheetDiff(old.get(), sheet).Compare(changes);
        NotifyChanged(changes, 1, flag);
        StyleSheet* raw = old.release();
        raw->Release();
        return;
    }
    NotifyChanged(changes, 1, flag);
}

void StyleFolder::RefreshStyleSets()
{
    if (m_styleSets)
        m_styleSets->Clear();
    invalidateNameCaches();
    if (!m_sheet)
        return;
    if (AppliesToMediaType(this, GetDocumentMediaType(GetOwnerDocument(this))))
    {
        indexSheet();
        Invalidate();
    }
}

void StyleFolder::AddMediaTypeListener(IStylesChangeListener* listener)
{
    auto& listeners = mediaTypeListeners();
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void StyleFolder::RemoveMediaTypeListener(IStylesChangeListener* listener)
{
    auto& listeners = mediaTypeListeners();
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void StyleFolder::RefreshAllStyleSheets()
{
    std::vector<StyleFolder*> folders = GetAllFolders();
    std::vector<IStyleFolderDocument*> documents;
    for (StyleFolder* folder : folders)
    {
        folder->RefreshStyleSets();
        if (folder->IsRootKind() && folder->GetDocument())
            documents.push_back(folder->GetDocument());
    }
    for (IStyleFolderDocument* document : documents)
        document->RefreshAllStyles();
    std::vector<IStylesChangeListener*> listeners = mediaTypeListeners();
    for (IStylesChangeListener* listener : listeners)
        if (listener->OnStylesChanged(nullptr, 1))
            break;
}

void StyleFolder::RecheckExternalSheets()
{
    // A reload can add and release folders: collect first, and skip any that went meanwhile.
    std::vector<StyleFolder*> stale;
    for (StyleFolder* folder : GetAllFolders())
        if (folder->m_kind == kExternal && folder->IsStale())
            stale.push_back(folder);
    for (StyleFolder* folder : stale)
    {
        const auto& all = GetAllFolders();
        if (std::find(all.begin(), all.end(), folder) == all.end())
            continue;
        folder->ReloadFromSource(false);
    }
}

void StyleFolder::RefreshRootsUpward(bool upward)
{
    if (m_kind == kDocRoot)
        RefreshSheetList();
    if (!upward || !m_parents)
        return;
    // Each folder above once, however many times a sheet is imported.
    std::vector<StyleFolder*> pending = *m_parents;
    std::set<StyleFolder*> seen{this};
    for (size_t i = 0; i < pending.size(); ++i)
    {
        StyleFolder* folder = pending[i];
        if (!seen.insert(folder).second)
            continue;
        if (folder->m_kind == kDocRoot)
            folder->RefreshSheetList();
        if (folder->m_parents)
            pending.insert(pending.end(), folder->m_parents->begin(), folder->m_parents->end());
    }
}

bool StyleFolder::RenameClassInSelectors(std::u16string_view oldName, std::u16string_view newName)
{
    std::set<StyleFolder*> seen{this};
    return renameClass(oldName, newName, seen);
}

bool StyleFolder::renameClass(std::u16string_view oldName, std::u16string_view newName,
                              std::set<StyleFolder*>& seen)
{
    bool changed = false;
    if (m_kind != kDocRoot && m_sheet && m_sheet->GetRules() && !oldName.empty())
    {
        std::u16string lowerOld = LowerAscii(oldName);
        RuleList* rules = m_sheet->GetRules();
        for (size_t r = 0; r < rules->GetCount(); ++r)
        {
            SelectorList* selectors = rules->GetItem(r)->GetSelectors();
            for (size_t s = 0; selectors && s < selectors->GetCount(); ++s)
            {
                FullSelector* selector = selectors->GetItem(s);
                std::u16string text = selector->GetSourceText();
                size_t first = text.find_first_not_of(u" \t\r\n\f");
                size_t last = text.find_last_not_of(u" \t\r\n\f");
                if (first == std::u16string::npos)
                    continue;
                text = text.substr(first, last - first + 1);
                std::u16string lower = LowerAscii(text);
                std::u16string renamed;
                size_t from = 0;
                bool found = false;
                for (size_t at; (at = lower.find(lowerOld, from)) != std::u16string::npos;)
                {
                    size_t end = at + lowerOld.size();
                    if (end < lower.size() && continuesName(lower[end]))
                    {
                        renamed += text.substr(from, end - from);
                        from = end;
                        continue;
                    }
                    renamed += text.substr(from, at - from);
                    renamed += newName;
                    from = end;
                    found = true;
                }
                if (!found)
                    continue;
                renamed += text.substr(from);
                StyleParser::UnderConstructionStack builder(renamed);
                std::unique_ptr<FullSelector> replacement;
                if (!builder.ParseFullSelector(replacement) || !replacement || !builder.AtEnd())
                    continue;
                // The index points at the old selector: empty it before the selector goes.
                if (m_styleSets)
                    m_styleSets->Clear();
                if (ReplaceStyleElement(selector, std::move(replacement)))
                    changed = true;
            }
        }
        if (changed)
        {
            if (m_styleSets)
                m_styleSets->ClearKeyIndexes();
            RefreshStyleSets();
            Invalidate();
        }
    }
    bool mustCommit = m_kind == kSheetDocRoot && changed;
    // Saving a sheet file refreshes the roots' lists, which may let go of a child still to come.
    std::vector<StyleFolderRef> children;
    children.reserve(m_children.size());
    for (StyleFolder* child : m_children)
        children.emplace_back(child);
    for (const StyleFolderRef& held : children)
        if (StyleFolder* child = held.get();
            seen.insert(child).second && child->renameClass(oldName, newName, seen))
        {
            if (child->m_kind == kEmbedded)
                mustCommit = true;
            else if (child->m_kind == kExternal)
            {
                child->Invalidate();
                SaveExternalSheet(child);
            }
        }
    const bool answer = m_kind == kDocRoot ? false : changed;
    if (mustCommit && IsRootKind())
    {
        Invalidate();
        if (IStyleFolderDocument* document = GetDocument())
            document->CommitStyleFolder(this, 249);
    }
    return answer;
}

bool StyleFolder::CommitStyleFolder(StyleFolder* folder, int32_t editType)
{
    if (!folder)
        return false;
    if (folder->m_kind != kExternal)
    {
        IStyleFolderDocument* document = folder->GetDocument();
        return document && document->CommitStyleFolder(folder, editType);
    }
    if (SaveExternalSheet(folder))
        return true;
    RevertExternalSheet(folder);
    return false;
}

int StyleFolder::SaveExternalSheet(StyleFolder* folder)
{
    if (!folder || folder->m_kind != kExternal)
        return 0;
    try
    {
        if (!folder->WriteSheet(nullptr))
            return 0;
    }
    catch (const Exception& e)
    {
        // A sheet without a file counts as saved; other causes are the caller's to show.
        return e.code == 2 ? 1 : 0;
    }
    folder->ReloadFromSource(false);
    return 1;
}

void StyleFolder::RevertExternalSheet(StyleFolder* folder)
{
    if (!folder || folder->m_kind != kExternal)
        return;
    std::unique_ptr<MediaQueryList> media;
    if (folder->m_sheet && folder->m_sheet->m_media)
        media.reset(static_cast<MediaQueryList*>(folder->m_sheet->m_media->Clone().release()));
    try
    {
        folder->Reload(media.get(), true);
    }
    catch (const Exception&)
    {}
    StyleChangeSet everything(SCL_EVERYTHING);
    folder->NotifyChanged(everything, 1, 0);
}

void StyleFolderDocRoot::RefreshSheetList()
{
    if (m_kind == kDocRoot && m_document)
    {
        for (size_t i = m_children.size(); i-- > 0;)
            if (m_children[i]->GetKind() == kEmbedded &&
                m_document->IsPreparedSheet(m_children[i]->GetSheet()))
                RemoveChild(i);
        m_document->DiscardPreparedSheet();
    }
    Invalidate();
}

void StyleFolderEmbedded::RefreshSheetList()
{
    if (StyleFolder* root = GetRootFolder(this))
        root->RefreshSheetList();
}

} // namespace css
