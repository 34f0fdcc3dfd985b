#pragma once

#include "css/StyleSetArray.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace css
{

class FullSelector;
class DeclarationList;
class Import;
class MediaQueryList;
class Rule;
class RuleList;
class StyleChangeSet;
class StyleSheet;
class StyleSet;
class StyleSheetElement;
class StyleFolder;
class IStyleFolderRun;

// What the style folders need of the document that owns a root folder. The document core
// implements it; tests give a small stand-in.
class IStyleFolderDocument
{
public:
    virtual ~IStyleFolderDocument() = default;
    virtual std::u16string GetPathName() const = 0;
    virtual std::u16string GetBaseURL() const = 0;
    virtual std::u16string GetSiteRootURL() const = 0;
    virtual bool IsReadOnly() const { return false; }
    virtual bool KeepsSheetTexts() const { return true; }
    virtual bool IsUIDocument() const { return false; }
    virtual bool IsFlagged() const { return false; }
    // The document's style lookup table must rebuild before its next answer.
    virtual void MarkStylesStale() {}
    // A change of the sheets reached the document (its layout and design views follow).
    virtual void OnStylesChanged(StyleChangeSet& changes, int32_t flag) {}
    // The sheet of the STYLE element that takes new rules, made on demand; null when none can be.
    virtual StyleSheet* GetSheetForNewRules(StyleFolder* root) { return nullptr; }
    // Writes the folder's changed sheets back into the page as one edit of `editType`.
    virtual bool CommitStyleFolder(StyleFolder* folder, int32_t editType) { return false; }
    // The whole-document style refresh (an edit of type 45).
    virtual void RefreshAllStyles() {}
    // For a page made from a template of a site: the template file's path; empty otherwise.
    virtual std::u16string GetTemplatePath() const { return {}; }
    // Whether the page lies in its site's templates folder.
    virtual bool IsInTemplatesFolder() const { return false; }
    // Makes a LINK element (REL, HREF, TYPE and MEDIA) in the HEAD as one edit; null when the
    // head cannot take it.
    virtual IStyleFolderRun* InsertLinkRun(StyleFolder* root, const std::u16string& href,
                                           std::u16string_view media)
    {
        return nullptr;
    }
    // Deletes a STYLE or LINK element as one edit.
    virtual bool RemoveStyleRun(IStyleFolderRun* run) { return false; }
    // The element-view sheet of the document, for "lxres://element_view_manager_" sheets.
    virtual std::u16string GetElementViewSheetText() const { return {}; }
    // The document's address as its window shows it.
    virtual std::u16string GetAddressText() const { return GetPathName(); }
    // Whether the document type leaves media lists out of new @import rules.
    virtual bool OmitsImportMedia() const { return false; }
    // Whether `sheet` belongs to a STYLE element prepared for new rules and not yet written
    // into the page: it takes rules, but counts as no part of the page until it is committed.
    virtual bool IsPreparedSheet(const StyleSheet* sheet) const { return false; }
    // Forgets the element prepared for new rules; the root has let go of its folder already.
    virtual void DiscardPreparedSheet() {}
};

// The per-file design notes (the "_notes" folder beside a file), as the native notes library
// gives them. Without one, no design-time lists are read or written.
class IDesignNotes
{
public:
    virtual ~IDesignNotes() = default;
    // The notes of the file at `fileURL`; 0 on failure.
    virtual intptr_t Open(const std::u16string& fileURL, bool forReading) = 0;
    virtual void Close(intptr_t handle) = 0;
    virtual std::vector<std::u16string> GetKeys(intptr_t handle) = 0;
    virtual bool GetNote(intptr_t handle, const std::u16string& key, std::u16string& value) = 0;
    virtual void SetNote(intptr_t handle, const std::u16string& key, const std::u16string& value) = 0;
    virtual void RemoveNote(intptr_t handle, const std::u16string& key) = 0;
};

// What the folders read of a STYLE or LINK run.
class IStyleFolderRun
{
public:
    virtual ~IStyleFolderRun() = default;
    virtual int32_t GetTagId() const = 0;
    virtual bool GetAttribute(int32_t attributeId, std::u16string& value) const = 0;
    virtual bool HasParent() const = 0;
    // Whether the run lies inside the HTML element.
    virtual bool IsInsideHtml() const = 0;
};

// Hears every change of the folders' sheets; answering true ends the broadcast.
class IStylesChangeListener
{
public:
    virtual ~IStylesChangeListener() = default;
    virtual bool OnStylesChanged(StyleFolder* folder, int32_t notification) = 0;
};

inline constexpr int32_t kStyleTagId = 247;
inline constexpr int32_t kLinkTagId = 141;
inline constexpr int32_t kHtmlTagId = 109;
inline constexpr int32_t kHrefAttributeId = 157;
inline constexpr int32_t kMediaAttributeId = 208;
inline constexpr int kMaxStyleFolderDepth = 10;

// One node of a document's graph of style sheets: the root of a document, the sheet of a
// STYLE element, or a sheet file. A file's folder is shared by every page and sheet that uses
// it with the same media list and origin group, so each file is read and parsed once.
class StyleFolder
{
public:
    // The cause of a failed folder operation: 1-14 file causes, 15 cycle or nesting too deep,
    // 16 not a text file, 17 an HTML document, 18 no sheet.
    struct Exception
    {
        int32_t code = 0;
    };

    enum Kind : uint8_t
    {
        kDocRoot = 0,
        kSheetDocRoot = 1,
        kEmbedded = 2,
        kExternal = 3,
    };

    enum Flags : uint8_t
    {
        kNonLocal = 0x01,
        kConfigurationSheet = 0x02,
        kDetachedSheet = 0x04,
        kVisited = 0x08,
        kIgnoreExclusions = 0x10,
        kForcedStale = 0x20,
        kParked = 0x40,
        kReadOnly = 0x80,
    };

    enum EntryKind : int32_t
    {
        kStyleEntry = 1,
        kImportEntry = 2,
        kLinkEntry = 3,
    };

    struct ChildEntry
    {
        int32_t kind = 0;
        IStyleFolderRun* run = nullptr; // entry kinds 1 and 3; null for a sheet attached by URL
        Import* import = nullptr;       // entry kind 2
    };

    struct FileStamp
    {
        int64_t writeTime = 0;
        int64_t size = 0;
        bool operator==(const FileStamp&) const = default;
    };

    StyleFolder(const StyleFolder&) = delete;
    StyleFolder& operator=(const StyleFolder&) = delete;

    void AddRef() { ++m_refCount; }
    void Release();
    int32_t GetRefCount() const { return m_refCount; }

    // Operations each kind answers in its own way.
    virtual IStyleFolderDocument* GetDocument() const = 0;
    virtual std::u16string GetPath() const = 0;
    virtual std::u16string GetDisplayName() const = 0;
    virtual bool IsEmpty() const;
    bool IsDocumentFlagged() const;
    void SetReadOnly(bool flag);
    virtual bool Reload(const MediaQueryList* media, bool useOpenDocument) { return false; }
    virtual int Refresh(bool commit) { return 1; }
    virtual void NotifySheetsReplaced() {}
    virtual void Invalidate();
    virtual void NotifyChanged(StyleChangeSet& changes, int32_t notification, int32_t flag);
    virtual std::u16string GetBaseURL() const { return m_baseURL; }
    virtual std::u16string GetSiteRootURL() const;
    const std::u16string& GetHref() const { return m_href; }
    virtual bool IsFileReadOnly() const { return false; }
    virtual StyleSheet* GetStyleSheet(bool committedOnly) const { return m_sheet; }
    virtual IStyleFolderRun* GetRun() const { return nullptr; }
    virtual IStyleFolderRun* GetRunInDocument(IStyleFolderDocument* document) const { return GetRun(); }
    virtual void Clear();
    virtual void Unload(bool quiet);
    virtual bool IsStale() const { return false; }

    // The sheet's text with `separator` between the sheets of a root (own sheet for others).
    virtual bool GetSheetText(std::u16string_view separator, std::u16string& text) const;

    int GetKind() const { return m_kind; }
    bool IsRootKind() const { return m_kind < kEmbedded; }
    int GetOrigin() const { return m_origin; }
    int GetDepth() const { return m_depth; }
    uint8_t GetFlags() const { return m_flags; }
    bool HasFlag(uint8_t flag) const { return (m_flags & flag) != 0; }
    void SetFlag(uint8_t flag, bool on);
    const std::u16string& GetURL() const { return m_url; }
    StyleSheet* GetSheet() const { return m_sheet; }
    const std::u16string& GetLoadedText() const { return m_loadedText; }
    const FileStamp& GetFileStamp() const { return m_fileStamp; }

    size_t GetChildCount() const { return m_children.size(); }
    StyleFolder* GetChild(size_t index) const
    {
        return index < m_children.size() ? m_children[index] : nullptr;
    }
    const ChildEntry& GetChildEntry(size_t index) const { return m_childEntries.at(index); }
    const std::vector<StyleFolder*>* GetParents() const { return m_parents.get(); }
    StyleSetArray* GetStyleSets() const { return m_styleSets.get(); }

    // Look-ups of the process-wide registries.
    static const std::vector<StyleFolder*>& GetAllFolders();
    static StyleFolder* FindRootFolder(IStyleFolderDocument* document);
    static StyleFolder* FindExternalFolder(std::u16string_view url, int origin, const MediaQueryList* media);
    static std::vector<StyleFolder*> FindExternalFolders(std::u16string_view url, int origin);
    static StyleFolder* FindEmbeddedFolder(const IStyleFolderRun* run);
    static StyleFolder* FromStyleSheetElement(StyleSheetElement* element);
    static StyleFolder* GetRootFolder(StyleFolder* folder);
    static IStyleFolderDocument* GetOwnerDocument(const StyleFolder* folder);
    static std::u16string_view GetDocumentMediaType(const IStyleFolderDocument* document);
    static void SetCurrentMediaType(std::u16string medium);
    static bool AppliesToMediaType(const StyleFolder* folder, std::u16string_view medium);
    static void ReleaseParkedFolders();

    bool ContainsFolder(const StyleFolder* folder) const;
    bool HasParent(const StyleFolder* folder) const;

    // Sheet handling.
    static void SetSheet(StyleFolder* folder, StyleSheet* sheet, bool detached);
    int ReplaceSheet(const MediaQueryList* media, std::u16string_view text);
    void DropSheet();

    // Children.
    void RemoveChild(size_t index);
    void DetachFromChildren();
    void ReleaseFromParent(StyleFolder* parent);

    // Building the tree.
    int AddImport(Import* import, int origin);
    static StyleFolder* ResolveSheetURL(std::u16string_view reference, StyleFolder* importer,
                                        const MediaQueryList* media, int origin);
    static StyleFolder* GetExternalFolder(std::u16string url, StyleFolder* importer,
                                          const MediaQueryList* media, int origin);
    static bool WouldCreateCycle(StyleFolder* importer, StyleFolder* candidate);
    static bool HasMediaQueries(const StyleFolder* folder);
    // "List Styles For All Media Types": attach every sheet whatever its media.
    static void SetListStylesForAllMediaTypes(bool on);

    // Sheet files.
    int LoadSheetSource(const MediaQueryList* media, bool useOpenDocument);
    // The text of a sheet file; empty for a file that cannot be read. With `throwErrors`
    // a binary file throws 16 and an HTML document 17.
    static std::u16string ReadSheetFile(const std::u16string& path, bool throwErrors);
    void RefreshFileStamp();
    // The text of an "lxres:" sheet. The theme and dialog sheets depend on the user
    // interface's fonts, which the window layer hands in through the provider.
    bool GetBuiltInSheetText(std::u16string& text) const;
    using BuiltInSheetProvider = std::u16string (*)(std::u16string_view lowerURL);
    static void SetBuiltInSheetProvider(BuiltInSheetProvider provider);
    // Whether a document with this path (or title) and default extension is a sheet file.
    static bool IsStyleSheetDocument(std::u16string_view pathOrTitle, std::u16string_view defaultExtension);
    // Puts "@charset" with the name in front of a text that has no such rule.
    static std::u16string AddCharsetRule(std::u16string_view text, std::u16string_view newline,
                                         std::u16string_view charsetName = u"UTF-8");
    // The code page a text's leading @charset rule names; 65001 without one.
    static int32_t GetCharsetCodePage(std::u16string_view text);
    // Writes the sheet to its file, or with `saveAsPath` to a new file that gets a @charset
    // rule. A sheet that lives only on a web server is not written (false). Throws Exception.
    bool WriteSheet(const std::u16string* saveAsPath = nullptr);
    // Reads the source again; a change is reported to the roots. Answers whether it changed.
    bool ReloadFromSource(bool notify);
    void OnRemoteSheetDownloaded(const std::u16string& localPath);

    // Reports and refreshes.
    void ReportChangeSinceText(std::u16string_view oldText, int32_t flag);
    void ReportAllChanged() { ReportChangeSinceText({}, 0); }
    void RefreshStyleSets();
    virtual void RefreshSheetList() { Invalidate(); }
    static void RefreshAllStyleSheets();
    static void RecheckExternalSheets();
    void RefreshRootsUpward(bool upward);
    // Renames a class (".old" to ".new") in the selectors of this tree, committing what changed.
    bool RenameClassInSelectors(std::u16string_view oldName, std::u16string_view newName);
    static void AddMediaTypeListener(IStylesChangeListener* listener);
    static void RemoveMediaTypeListener(IStylesChangeListener* listener);

    // Attaching and detaching sheets. Kind 2 makes an @import, any other a LINK element.
    static int AttachStyleSheet(StyleFolder* folder, std::u16string_view url, int32_t kind,
                                std::u16string_view mediaText);
    static void DetachStyleSheet(StyleFolder* folder, size_t index);
    static int FindChildByURL(const StyleFolder* folder, std::u16string_view url);
    // Removes the child for a URL: an @import (entry kind 2) of the page's STYLE elements, or
    // a LINK or attached sheet; with `save` an external folder writes its sheet.
    bool RemoveChildByURL(int32_t entryKind, std::u16string_view url, bool save, bool removeEmpty);
    static std::u16string GetChildURL(const StyleFolder* folder, size_t index);
    static std::u16string EnsureCssExtension(std::u16string_view path);
    // Writes a new sheet file that starts with its @charset rule; never overwrites unless told to.
    static int WriteNewStyleSheetFile(const std::u16string& path, std::u16string_view charsetName,
                                      std::u16string_view text, bool overwrite);

    // Landing changes.
    static bool CommitStyleFolder(StyleFolder* folder, int32_t editType = 249);
    static int SaveExternalSheet(StyleFolder* folder);
    static void RevertExternalSheet(StyleFolder* folder);

    // The rule index.
    void IndexNewRule(Rule* rule);
    void ResetRuleIndex();
    void SetMatchMode(int32_t mode);
    static bool FindSetBySelectorText(StyleFolder* folder, std::u16string_view selectorText,
                                      StyleFolder*& found, int& number, bool mediaCheck);
    Rule* FindRuleBySelectorText(std::u16string_view selectorText, int* position = nullptr) const;
    // Puts a parsed rule into a rule list at `index` (appends past the end), its tokens in the
    // matching place of the sheet's text.
    static bool InsertRuleAt(RuleList* rules, std::unique_ptr<Rule> rule, size_t index);
    // A rule of this folder or below, other than `skipSelectorText`, with the same declarations.
    Rule* FindRuleWithSameDeclarations(const Rule* rule, std::u16string_view skipSelectorText) const;

    // Walks, depth first; a callback answering false ends the walk (and the answer is false).
    using FolderCallback = bool (*)(StyleFolder* folder, void* context);
    using URLCallback = bool (*)(const std::u16string& url, void* context);
    using SetCallback = bool (*)(StyleFolder* folder, StyleSet* set, void* context);
    bool ForEachDescendantURL(URLCallback callback, void* context);
    bool ForEachDescendant(FolderCallback callback, void* context);
    bool ForEachChild(FolderCallback callback, void* context);
    // Every child's sets first, then this folder's, in number order.
    bool ForEachIndexedSet(SetCallback callback, void* context);

    // Class names (which 0) or ID names (which 1) defined here and below, as the selectors
    // write them; cached until the folder is invalidated.
    void GetNames(std::set<std::u16string>& names, int which);
    bool FindClassRules(std::u16string_view className, std::vector<DeclarationList*>* rules);
    bool HasIdRule(std::u16string_view idName);
    bool FindSheetDefiningClass(std::u16string_view className, std::u16string& url);
    Rule* FindRuleContaining(const StyleSheetElement* element) const;
    bool ContainsElement(const StyleSheetElement* element) const;
    static bool ContainsElementFromTop(StyleFolder* folder, const StyleSheetElement* element);
    int IndexOfRule(const Rule* rule) const;
    static bool IsFolderOfDocument(StyleFolder* folder, const IStyleFolderDocument* document);
    // Removes the rule at `position` of the sheet and files the rest again.
    bool DeleteRuleAt(size_t position);

    // Change broadcasts.
    static void AddStylesChangeListener(IStylesChangeListener* listener);
    static void RemoveStylesChangeListener(IStylesChangeListener* listener);
    static void BroadcastStylesChange(StyleFolder* folder, int32_t notification);

    // Name caches: [0] class names, [1] ID names.
    bool IsNameCacheValid(int which) const;

protected:
    StyleFolder();
    virtual ~StyleFolder();

    void registerFolder();
    void unregisterFolder();
    bool initExternal(const std::u16string& url, StyleFolder* parent);
    bool initEmbedded(StyleSheet* sheet, StyleFolder* parent, bool detached);
    void invalidateNameCaches();
    bool isReachedFrom(StyleFolder* candidate);
    void appendChild(StyleFolder* child, ChildEntry entry);
    void collectRoots(std::vector<StyleFolder*>& roots);
    // Every folder below this one once (a shared sheet is met once however many paths lead
    // to it), depth first; `childrenFirst` lists a folder after its children.
    std::vector<StyleFolder*> uniqueDescendants(bool childrenFirst, bool includeSelf);
    bool renameClass(std::u16string_view oldName, std::u16string_view newName, std::set<StyleFolder*>& seen);
    // Root kinds drop what they indexed of an old sheet before a new one comes in.
    virtual void releaseSheet(StyleSheet* old);
    void indexSheet();
    // A shared sheet reached again may need its rules filed again for the new parent.
    void reapplyForNewParent();

    std::u16string m_url;
    std::u16string m_baseURL;
    std::u16string m_href;
    int32_t m_refCount = 1;
    std::unique_ptr<StyleSetArray> m_styleSets;
    StyleSheet* m_sheet = nullptr; // one reference
    std::vector<StyleFolder*> m_children;
    std::vector<ChildEntry> m_childEntries;
    std::unique_ptr<std::vector<StyleFolder*>> m_parents; // no references; null for root kinds
    FileStamp m_fileStamp;
    std::u16string m_loadedText;
    std::vector<std::set<std::u16string>> m_nameCache;
    std::vector<int> m_nameCacheValid;
    uint8_t m_depth = 0;
    uint8_t m_kind = 0;
    int8_t m_origin = 0;
    uint8_t m_flags = 0;
    std::unique_ptr<MediaQueryList> m_pendingMedia;
    int32_t m_pendingUseOpenDocument = 1;
};

// The root of one document's tree.
class StyleFolderDocRoot : public StyleFolder
{
public:
    explicit StyleFolderDocRoot(IStyleFolderDocument* document);

    IStyleFolderDocument* GetDocument() const override { return m_document; }
    // The document is going away: the root forgets it.
    void ForgetDocument() { m_document = nullptr; }
    // The style lookup table switches a root between the two root kinds on every rebuild.
    void SetSheetDocument(bool isSheetDocument);
    std::u16string GetPath() const override;
    std::u16string GetDisplayName() const override { return {}; }
    bool IsEmpty() const override;
    bool Reload(const MediaQueryList* media, bool useOpenDocument) override;
    void NotifySheetsReplaced() override;
    void Invalidate() override;
    void NotifyChanged(StyleChangeSet& changes, int32_t notification, int32_t flag) override;
    std::u16string GetBaseURL() const override;
    std::u16string GetSiteRootURL() const override;
    StyleSheet* GetStyleSheet(bool committedOnly) const override;
    void Clear() override;
    void Unload(bool quiet) override;
    bool GetSheetText(std::u16string_view separator, std::u16string& text) const override;
    // Also lets go of a sheet prepared for a new STYLE element that never entered the page, so
    // that a cancelled dialog leaves nothing behind.
    void RefreshSheetList() override;

    // Makes the child for a STYLE or LINK run; its index, or -1.
    int AddRunChild(IStyleFolderRun* run, StyleSheet* sheet, bool detached);
    int AddSheetByURL(std::u16string_view url, int origin);
    // Each sheet attached by URL for the program's own use; failures skip the sheet.
    void AttachInternalSheets(const std::vector<std::u16string>& urls);
    Rule* FindRuleInEmbeddedSheets(std::u16string_view selectorText) const;
    int IndexOfLinkRun(const IStyleFolderRun* run) const;
    // Finds the child whose sheet holds the rule and removes the rule there; with
    // `removeEmpty` a STYLE element left empty goes too.
    bool DeleteRuleFromChildren(Rule* rule, bool removeEmpty = false, int mode = 0);
    // Deletes an embedded child's STYLE element when its sheet holds nothing; mode 1 also
    // requires the text to be empty once comment markers are taken out.
    bool RemoveEmptyStyleElement(StyleFolder* child, int mode);
    bool RemoveStyleElement(StyleFolder* child);

    // The sheet that takes new rules: a sheet document's own, else the document's STYLE element.
    StyleSheet* GetSheetForNewRules();
    // Creates a rule in the sheet for new rules. Without a selector, `enteredName` (what the
    // rule-name dialog gave) is used when it is one plain class, else a generated name.
    Rule* CreateRule(std::u16string_view selectorText, std::u16string_view declarations,
                     const std::set<std::u16string>* namesInUse = nullptr,
                     const std::u16string* enteredName = nullptr);
    // The next generated class name (the prefix and a number not used below this root); empty
    // when no number is free.
    std::u16string MakeAutoRuleName(const std::set<std::u16string>* namesInUse);
    void AdjustAutoNameNumbers();

    size_t GetInactiveFolderCount() const { return m_inactiveFolders.size(); }
    std::vector<std::u16string>& GetExcludes() { return m_excludes; }
    std::vector<std::u16string>& GetIncludes() { return m_includes; }
    const std::vector<std::u16string>& GetTemplateIncludes() const { return m_templateIncludes; }
    bool IsExcluded(std::u16string_view url) const;
    bool IsTemplateInclude(std::u16string_view url) const;

    // Design-time lists: sheets the design view adds to a page or leaves out of it.
    static void SetDesignNotes(IDesignNotes* notes);
    static void ReadDesignTimeNotes(const std::u16string& filePath, std::u16string& includes,
                                    std::u16string& excludes);
    static void AddDesignTimeEntries(std::u16string_view baseURL, std::u16string_view siteRootURL,
                                     std::u16string_view list, std::vector<std::u16string>& target);
    void LoadDesignTimeLists();
    void StoreDesignTimeLists();
    // Each include as a child (origin 2 for a template's, else 1); failures skip the sheet.
    void AttachDesignTimeSheets();

    int16_t m_nextAutoNameNumber = -1;
    int16_t m_lastAutoNameNumber = -1;

protected:
    ~StyleFolderDocRoot() override;
    void releaseSheet(StyleSheet* old) override;

private:
    IStyleFolderDocument* m_document = nullptr;  // not owned; the document clears it when it dies
    std::vector<StyleFolder*> m_inactiveFolders; // one reference each
    std::vector<std::u16string> m_templateIncludes;
    std::vector<std::u16string> m_includes;
    std::vector<std::u16string> m_excludes;
};

// The sheet of one STYLE element.
class StyleFolderEmbedded : public StyleFolder
{
public:
    static StyleFolderEmbedded* Create(StyleSheet* sheet, StyleFolder* parent, IStyleFolderRun* run,
                                       bool detached);

    IStyleFolderDocument* GetDocument() const override { return GetOwnerDocument(this); }
    std::u16string GetPath() const override { return {}; }
    std::u16string GetDisplayName() const override;
    IStyleFolderRun* GetRun() const override { return m_styleRun; }
    // A sheet prepared for a new STYLE element is not committed yet.
    StyleSheet* GetStyleSheet(bool committedOnly) const override;
    void NotifySheetsReplaced() override;
    void RefreshSheetList() override;

    // Reuse by a rebuild: the folder takes the parent and the sheet again.
    void Revive(StyleSheet* sheet, StyleFolder* parent, bool detached);

protected:
    StyleFolderEmbedded(StyleSheet* sheet, StyleFolder* parent, IStyleFolderRun* run, bool detached);
    ~StyleFolderEmbedded() override;

private:
    IStyleFolderRun* m_styleRun = nullptr;
};

// A sheet file: linked, imported, design-time, internal or scratch.
class StyleFolderExternal : public StyleFolder
{
public:
    // Makes the folder and reads its file; a load failure throws after the partly built
    // folder is taken out of the registries and deleted.
    static StyleFolderExternal* Create(const std::u16string& url, StyleFolder* parent,
                                       const MediaQueryList* media, int origin);

    IStyleFolderDocument* GetDocument() const override { return nullptr; }
    std::u16string GetPath() const override;
    std::u16string GetDisplayName() const override;
    bool Reload(const MediaQueryList* media, bool useOpenDocument) override;
    int Refresh(bool commit) override;
    bool IsFileReadOnly() const override;
    IStyleFolderRun* GetRunInDocument(IStyleFolderDocument* document) const override;
    bool IsStale() const override;

    // Reuse of a parked or shared folder that must be read again.
    void Reinitialise(const std::u16string& url, StyleFolder* parent);

protected:
    StyleFolderExternal(const std::u16string& url, StyleFolder* parent, int origin);
    ~StyleFolderExternal() override = default;
};

// One reference to a folder for a scope: an edit closing inside it may rebuild the page's
// styles and free the folders its tree no longer has.
class StyleFolderRef
{
public:
    explicit StyleFolderRef(StyleFolder* folder = nullptr) : m_folder(folder)
    {
        if (m_folder)
            m_folder->AddRef();
    }
    ~StyleFolderRef()
    {
        if (m_folder)
            m_folder->Release();
    }
    StyleFolderRef(StyleFolderRef&& other) noexcept : m_folder(other.m_folder) { other.m_folder = nullptr; }
    StyleFolderRef(const StyleFolderRef&) = delete;
    StyleFolderRef& operator=(const StyleFolderRef&) = delete;
    StyleFolder* get() const { return m_folder; }
    StyleFolder* operator->() const { return m_folder; }

private:
    StyleFolder* m_folder;
};

// File-URL helpers of the folders (POSIX paths; "file:///" + the absolute path).
std::u16string StyleFileURLToPath(std::u16string_view url);
std::u16string StylePathToFileURL(std::u16string_view path);
std::u16string StyleUnescapeURL(std::u16string_view url);
// Resolves `reference` against a folder URL (ending in "/") and a site root URL.
std::u16string StyleResolveURL(std::u16string_view baseURL, std::u16string_view siteRootURL,
                               std::u16string_view reference);

} // namespace css
