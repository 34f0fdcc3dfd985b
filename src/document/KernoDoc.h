#pragma once
// The page document: it owns a page's source, its code page and declarations, its
// edit listeners and its undo history, and every change passes through its edit
// bracket. Window code reaches it only through IKernoDoc and EditListener, so the whole
// core runs headless.
//
// The source text stays the page's authority: GenerateSource answers it, so saving writes
// back exactly what was read. The run tree is parsed from that text and rebuilt whole
// once the outermost edit bracket closes; inside a bracket it shows the page as the
// bracket found it.

#include "document/DocumentPreferences.h"
#include "document/EditListenerList.h"
#include "document/IDocumentHistory.h"
#include "document/IDocumentHost.h"
#include "document/IKernoDoc.h"
#include "document/SourceText.h"
#include "editing/EditDescriptor.h"
#include "editing/EditingServices.h"
#include "mfc/CString.h"
#include "runmodel/DocTypeContext.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFile;
class DocumentStyles;
class ErrorInterface;
class EditHistory;
class RunStyleLookupTable;

// The record of a suspended edit bracket.
struct EditDescriptorInfo
{
    EditDescriptor descriptor; // of the undo step that was open
    unsigned editCounter = 0;
    int stepCount = 0;
    int historyFlag = 0;
    int depth = 0; // bracket levels that were closed
};

class KernoDoc : public IKernoDoc, public EditReplayDocument
{
public:
    enum EditPhase
    {
        kPhaseIdle = 0,
        kPhaseInEdit = 1,
        kPhaseDocumentChange = 2,
        kPhaseRangeChange = 3,
        kPhaseChangeDone = 4,
        kPhaseDeferredNotice = 5,
        kPhaseClosing = 6,
        kPhaseClosingOuter = 7,
        kPhaseCancelling = 8,
    };
    // Unicode normalisation forms.
    enum NormalizationForm
    {
        kNormNone = 1,
        kNormD = 2,
        kNormC = 3,
        kNormKD = 4,
        kNormKC = 5,
    };

    KernoDoc();
    ~KernoDoc() override;
    KernoDoc(const KernoDoc&) = delete;
    KernoDoc& operator=(const KernoDoc&) = delete;

    // ---- services ----------------------------------------------------------
    // Null restores a new, empty undo history.
    void SetHistory(std::unique_ptr<IDocumentHistory> history);
    IDocumentHistory& GetHistory() { return *m_history; }
    // The undo history's own object; null while a stand-in history is installed.
    EditHistory* GetUndoHistory();
    // At least 2 steps; lowering the limit trims the history.
    void SetUndoLimit(int count) { m_history->SetLimit(count); }
    // Not owned; null restores the silent host.
    void SetHost(IDocumentHost* host);
    // Makes the file a save writes through (the framework's safe-replace CFile unless set).
    using SaveFileFactory = std::function<std::unique_ptr<CFile>()>;
    void SetSaveFileFactory(SaveFileFactory factory) { m_saveFileFactory = std::move(factory); }

    // ---- flags and identity --------------------------------------------------
    BOOL IsUserDocument() const { return m_userDocument; }
    void SetUserDocument(BOOL on) { m_userDocument = on != FALSE; }
    BOOL IsInternalDocument() const { return m_internalDocument; }
    void SetInternalDocument(BOOL on) { m_internalDocument = on != FALSE; }
    BOOL IsModified() const { return m_modified; }
    // Frames retitle when the state of a user document changes.
    void SetModifiedFlag(BOOL modified = TRUE);
    const CString& GetPathName() const { return m_pathName; }
    // Also sets the document, folder and site-root URLs, the template kind and the title.
    void SetPathName(LPCTSTR path, BOOL addToRecentFiles = TRUE);
    const CString& GetTitle() const { return m_title; }
    const CString& GetDocumentURL() const { return m_documentURL; }
    const CString& GetFolderURL() const { return m_folderURL; }
    const CString& GetSiteRootURL() const { return m_siteRootURL; }
    // 0 page, 1 library item, 2 template.
    int GetTemplateKind() const { return m_templateKind; }
    // The document URL when the page has a path; else its title; else the URL with
    // "file://" replaced by "generated:".
    CString GetDocumentURLString() const;
    // "." and the extension of the path; for an untitled page the default extension of
    // its document type.
    CString GetFileExtension() const;
    void SetDefaultExtension(const CString& extension) { m_defaultExtension = extension; }
    void SetRepresentedPath(const CString& path) { m_representedPath = path; }
    const CString& GetRepresentedOrOwnPath() const
    {
        return m_representedPath.IsEmpty() ? m_pathName : m_representedPath;
    }
    // The path that identifies the page; an untitled page gets an empty stamp file in the
    // per-user "TempFiles" folder, named by the time, which it deletes when it goes.
    const CString& GetUniqueStamp();
    BOOL HasBOM() const { return m_hasBOM; }
    void SetBOM(BOOL on) { m_hasBOM = on != FALSE; }
    int GetUnicodeNormalizationForm() const { return m_normalizationForm; }
    void SetUnicodeNormalizationForm(int form) { m_normalizationForm = form; }
    BOOL IsMarkupRepaired() const { return m_markupRepaired; }

    // ---- code page -------------------------------------------------------------
    int GetCodePage() const override { return m_codePage; }
    // Adopts a code page, remembering the one before it (-1 for a change back).
    void SetCodePage(int codePage);
    int GetPreviousCodePage() const { return m_previousCodePage; }
    // Times the catch-up of the tree with the text had to fall back to a whole parse.
    int GetTreeFallbackCount() const { return m_treeFallbackCount; }
    // The encoding chosen for the next open (-1: detect).
    void SetRequestedLoadCodePage(int codePage) { m_requestedLoadCodePage = codePage; }
    // While set, the file is read in the document's code page and declarations are ignored.
    void SetEncodingReload(bool on) { m_encodingReload = on; }
    // Rewrites the page's META charset, XML declaration and @charset rule for the code
    // page, as one edit that leaves the modified flag as it was; then adopts the code page.
    HRESULT SetDocumentEncoding(int codePage) override;
    HRESULT SetDocumentEncoding(int codePage, bool addMissing);

    // ---- opening, parsing, saving --------------------------------------------
    BOOL OnOpenDocument(LPCTSTR path);
    // Reads the file in its code page (requested, reloaded or detected) and parses it.
    BOOL LoadFile(LPCTSTR path);
    // An XML page (by the XML test, or always or never by the XML parse mode) goes to the
    // XML reader; what the reader rejects is read as HTML.
    void ParseText(const char16_t* text, int length, unsigned parseFlags, BOOL showErrorLog);
    // Reads an open file in its code page (reloaded, requested or detected), takes its
    // byte-order mark and parses it, asking the file's XML test; FALSE, with the error
    // shown, when it cannot be read.
    BOOL ParseFile(CFile& file, unsigned parseFlags);
    // The XML parse: appends the page's runs to `target`. FALSE, with the reader's messages
    // kept in the XML message list and `target` untouched, when the page is not read as XML.
    BOOL ParseXMLText(const char16_t* text, int length, const CString& dtdText, RunList* target,
                      unsigned parseFlags);
    // The XML tests: whether the page is to be parsed as XML, with the declaration text
    // (DOCTYPE, else schema location) found. The text test also refuses a DOCTYPE with a
    // public or system identifier. IsXmlFile reads the file from its start and leaves its
    // position as it was.
    BOOL IsXmlText(const char16_t* text, int length, CString& dtdText);
    BOOL IsXmlFile(CFile& file, CString& dtdText);
    enum XmlParseMode
    {
        kXmlParseDecide = 0,
        kXmlParseAlways = 1,
        kXmlParseNever = 2,
    };
    // Other values behave as kXmlParseNever.
    void SetXMLParseMode(int mode) { m_xmlParseMode = mode & 7; }
    int GetXMLParseMode() const { return m_xmlParseMode; }
    // The reader's messages of the last XML parse.
    using XMLMessageList = std::vector<std::shared_ptr<ErrorInterface>>;
    const XMLMessageList& GetXMLMessages() const { return m_xmlMessages; }
    void ClearXMLMessages() { m_xmlMessages.clear(); }
    // Completes a load; with `announce` listeners learn that the whole page was replaced.
    void FinishLoad(BOOL announce);
    HRESULT GenerateSource(std::u16string& source);
    // The run tree of the page; brought up to date first unless an edit is open.
    RunList* GetRoot();
    // The page's styles, made when first asked for. The lookup table answers for the tree as
    // GetRoot() gives it: it is refreshed, when the tree has changed, before it is returned.
    DocumentStyles& GetStyles();
    RunStyleLookupTable* GetStyleLookupTable();
    HRESULT GetRootRunList(RunList** list);
    IKernoRunFactory* GetRunFactory() { return &m_runFactory; }
    // The repairs the last parse ran with and whether it rewrote markup in the tree (the
    // source text is never rewritten by a parse).
    struct ParseRepairs
    {
        bool fixInvalidNesting = false;
        bool throwAwayExtraEndTags = false;
        bool warnRewrite = false;
    };
    const ParseRepairs& GetLastParseRepairs() const { return m_lastParseRepairs; }
    bool DidParseRewriteTree() const { return m_treeRewritten; }
    // The structural elements the synchronisation pass found or implied (weak pointers
    // into the tree, replaced by every rebuild).
    struct StructureRecords
    {
        Run* html = nullptr;
        Run* head = nullptr;
        Run* title = nullptr;
        Run* body = nullptr;
        Run* frameset = nullptr;
        Run* noframes = nullptr;
        Run* base = nullptr;
        Run* charsetMeta = nullptr;
        Run* svgRoot = nullptr;
        Run* templateMarker = nullptr; // LX:TEMPLATE or LXTInstance:FileInstance
        Run* templateInfo = nullptr;   // LXTemplate:Info
        Run* xmlDeclaration = nullptr;
    };
    const StructureRecords& GetStructureRecords()
    {
        GetRoot();
        return m_structure;
    }
    // Records the page's structure, its DOCTYPE and XML declaration, and gives it implied
    // HTML, HEAD and BODY elements (and a NOFRAMES for a frameset) where the source has
    // none; the source text is untouched. `flags` are those of the code-page step (4: go
    // back to the previous code page first).
    void Synchronize(int flags);
    void ClearStructureRecords() { m_structure = {}; }
    // What the page is (HTML, XML, XSLT...) and the DOCTYPE run the pass found.
    DocTypeContext& GetDocTypeContext() { return m_docTypeContext; }
    // The XML declaration comes before any charset META, so it decides the code page.
    bool IsXmlDeclarationFirst() const { return m_xmlDeclarationFirst; }
    // A directive that is no known server markup stands before the DOCTYPE.
    bool HasDirectiveBeforeDoctype() const { return m_directiveBeforeDoctype; }
    void SynchronizeIfUnstructured()
    {
        if (!m_structure.html)
            Synchronize(0);
    }
    HRESULT GetSource(std::u16string& source) override { return GenerateSource(source); }
    BOOL OnSaveDocument(LPCTSTR path) { return SaveDocument(path, FALSE); }
    // Reads the page's file again as one whole-document change (edit type ET_REVERT for a
    // revert). Flag 1 takes `path` as the new path name, 2 turns repairs off and 8 protects
    // the parse for the reading. The undo history is emptied: its records describe a page
    // that is gone.
    HRESULT ReopenDocumentFile(int editType, LPCTSTR path, unsigned flags);
    // Reloads the page from its file; FALSE when it has no file or the file cannot be read.
    BOOL RevertDocument();
    BOOL SaveDocument(LPCTSTR path, BOOL keepDependents);
    // The bytes a save writes for `text`: byte-order mark and normalisation for Unicode
    // code pages, bytes kept from the file restored. Answers whether some character
    // could not be represented in the code page.
    bool EncodeTextForSave(std::u16string_view text, std::string& bytes) const;
    // Sets the byte-order-mark flag from "Write Unicode Signature for UTF-8 Files" or the
    // document type's wish (a set flag stays set), and takes the preferred normalisation
    // form when the document has none.
    void ApplyUnicodeDefaults(bool documentTypeWantsSignature);
    // Rewrites relative links for a save into the folder of `targetPath`, as one edit.
    bool UpdateLinksForNewFolder(LPCTSTR targetPath);

    // ---- the edit bracket -------------------------------------------------------
    HRESULT BeginEdit(const RunRange* range, const EditDescriptor& descriptor) override;
    // An edit described by its type alone.
    HRESULT BeginEdit(const RunRange* range, int editType)
    {
        return BeginEdit(range, EditDescriptor(editType));
    }
    HRESULT EndEdit() override;
    HRESULT BeginEditBody(const RunRange* range, const EditDescriptor& descriptor, bool resuming);
    HRESULT EndEditBody(bool suspending);
    HRESULT WillChangeDocument(const RunRange& range) override;
    HRESULT WillChangeRange(const RunRange& range) override;
    HRESULT DidChangeRange(const RunRange& range, BOOL reformat, BOOL direct) override;
    BOOL IsOutermostEdit() const override { return m_editDepth == 1; }
    BOOL IsInEdit() const { return m_editDepth != 0; }
    BOOL CanEditNow() const override;
    int GetEditDepth() const { return m_editDepth; }
    int GetEditPhase() const { return m_editPhase; }
    int GetCurrentEditType() const { return m_currentEditType; }
    int GetOuterEditType() const { return m_outerEditType; }
    BOOL WasEditCancelled() const { return m_editCancelled; }

    // ---- cancelling and suspending ------------------------------------------------
    // Rolls back what the open step recorded, with change notices; closes one level.
    HRESULT CancelEdit();
    // Closes every open bracket level, keeping the undo step open for ResumeEdits.
    const EditDescriptorInfo* SuspendEdits();
    HRESULT ResumeEdits(const EditDescriptorInfo* info);

    // ---- listeners ------------------------------------------------------------
    HRESULT AddEditListener(EditListener* listener, int priority, EditListenerEntry** entry) override;
    HRESULT RemoveEditListener(EditListenerEntry* entry) override;
    HRESULT SetListenerPriority(EditListenerEntry* entry, int priority, int* oldPriority);
    void DeliverDeferredNotices();
    void NotifyAfterEdit();
    EditListenerList& GetListeners() { return m_listeners; }

    // ---- source replacement and undo ----------------------------------------------
    // Makes the document's source `text`, changing only the stretch that differs, as one
    // undoable edit (ET_EDIT_SOURCE unless `editType` says otherwise). No edit when the
    // text is unchanged and `force` is FALSE.
    void ReplaceSourceText(const char16_t* text, std::size_t length, int editType, BOOL force);
    HRESULT SetDocumentSource(const char16_t* text, int length) override;
    // Applies a splice forwards or backwards, with change notices. The undo history calls
    // it while it undoes or redoes a step; any other call is an edit of its own and is
    // recorded in the open step.
    bool ApplySplice(const SourceSplice& splice, bool reverse);
    BOOL CanUndo() const override { return m_history->CanUndo(); }
    BOOL CanRedo() const override { return m_history->CanRedo(); }
    HRESULT Undo() override;
    HRESULT Redo() override;

    // ---- replay of recorded steps ----------------------------------------------------
    void BeginReplayEdit(EditDescriptor& descriptor) override { BeginEdit(nullptr, descriptor); }
    void EndReplayEdit() override { EndEdit(); }
    int GetEditState() override { return IsInEdit() ? 2 : 0; }
    int GetCJKSetting() override { return m_cjkSetting; }
    void SetCJKSetting(int value) override { m_cjkSetting = value; }

private:
    HRESULT RunUndoDriver(bool redo);
    void ReportFileError(const class CFileException& error, bool saving);
    void SpliceSource(std::size_t offset, std::size_t removeCount, const std::u16string& inserted);
    // Which reader a parse takes, and the declaration text the XML test found.
    struct XmlChoice
    {
        bool xml = false;
        CString dtdText;
        bool fromFile = false; // the file's test: a rejected page leaves the context alone
    };
    // The choice of ParseText: by the XML parse mode, and with mode 0 by the text's XML test;
    // after ParseFile, the file's test whatever the mode.
    XmlChoice ChooseXmlParse();
    // Parses the source into the tree with the reader ChooseXmlParse names. With `keepRuns`
    // the fresh parse is compared with the current tree and only the runs that differ
    // change, so runs held by views, selections and scripts survive an edit of the text
    // around them.
    void RebuildTree(unsigned parseFlags, bool keepRuns);
    // Takes `next` as the new text and parses it; `owner`, when given, holds `next` and is
    // emptied before the parse.
    void ParseSource(std::u16string_view next, std::u16string* owner, unsigned parseFlags);
    // Reads the whole file in the code page a load uses, with its byte-order mark.
    BOOL ReadFileText(CFile& file, std::string& bytes, std::u16string& text, int& codePage, bool& hasBOM,
                      bool report);
    bool IsXmlContent(std::u16string_view text, bool textForm, CString& dtdText);
    // Gives the context kind XML and the declaration text; the type record stays only for
    // a context that already was XML.
    void AdoptXmlDeclaration(const CString& dtdText);
    unsigned BaseParseFlags(unsigned parseFlags) const;
    CString XmlSystemId() const;
    // Records the structure of the runs under `root` and gives them the implied HTML,
    // HEAD and BODY elements (and NOFRAMES for a frameset) they lack.
    struct DoctypeSearch;
    void CompleteImpliedStructure(RunList* root, StructureRecords& records, DoctypeSearch* search);
    // The code-page step of the synchronisation pass: reads the deciding declaration and
    // lets FollowDeclaredCodePage act on it.
    void SettleDeclaredCodePage(int flags);
    // The one rule for charset META and XML declaration alike; `declared` as for
    // m_lastDeclaredCodePage.
    void FollowDeclaredCodePage(int declared, int flags);
    // SetCodePage, warning a user document when its text has characters the code page
    // cannot hold (the text itself keeps them).
    void AdoptDeclaredCodePage(int codePage);

    std::unique_ptr<IDocumentHistory> m_history;
    std::unique_ptr<DocumentStyles> m_styles;
    SilentDocumentHost m_silentHost;
    IDocumentHost* m_host;
    SaveFileFactory m_saveFileFactory;
    EditListenerList m_listeners;

    SourceText m_source;
    // The factory must outlive the root; the destructor hands the root's runs back first.
    RunFactory m_runFactory{u"_RunFactory_User", 0x10000};
    EntityCodec m_parseCodec{65001};
    RunList m_root;
    ParseRepairs m_lastParseRepairs;
    StructureRecords m_structure;
    DocTypeContext m_docTypeContext;
    bool m_xmlDeclarationFirst = false;
    bool m_directiveBeforeDoctype = false;
    bool m_treeStale = false;
    int m_xmlParseMode = kXmlParseDecide;
    // The page was last read whole by ParseFile: catching up after edits asks the same test.
    bool m_xmlTestOfFile = false;
    XMLMessageList m_xmlMessages;
    // The code page the deciding declaration (charset META or XML declaration) named when the
    // pass last looked: kDeclarationNeverSeen before the first pass, 0 when the page declares
    // nothing, -1 for a name no converter knows. The page follows a declaration only when it
    // changes, so re-reading an unedited page never changes the encoding it is saved in.
    static constexpr int kDeclarationNeverSeen = -2;
    int m_lastDeclaredCodePage = kDeclarationNeverSeen;
    // The code page that stood with that declaration.
    int m_codePageWithDeclaration = -1;
    // Each declaration change the pass saw after an edit, so that undoing it brings back the
    // code page that stood with the declaration before (in step order).
    struct DeclaredCodePageChange
    {
        int stepCount; // the undo history's steps when the pass saw the change
        int declaredBefore;
        int declaredAfter;
        int codePageBefore;
        int codePageAfter;
    };
    std::vector<DeclaredCodePageChange> m_declaredChanges;
    // What changed the text since the tree was last rebuilt: edits (redo included), and the
    // fewest undo steps that undo left (kNotUndone when it did not run).
    static constexpr int kNotUndone = 0x7fffffff;
    bool m_editedSinceRebuild = false;
    int m_undoneToSteps = kNotUndone;
    bool m_redoing = false;
    // Synchronisation flags the next catch-up of the tree passes on (4 after undoing a Page
    // Properties step, so that the code page before it returns).
    int m_pendingSyncFlags = 0;
    // How often the catch-up's result differed from the fresh parse and the tree was
    // parsed whole again.
    int m_treeFallbackCount = 0;
    // Where the newest change of the text ended: the catch-up gives the text's gap back to it.
    std::size_t m_lastSpliceEnd = 0;
    // Set while a file is being opened: its path stands for the document's path.
    CString m_loadPath;
    // While a file is opened: the text it replaces, put aside so that a failed read keeps it.
    const SourceText* m_textBeforeLoad = nullptr;
    // While a file is read its bytes decide the code page, not the XML declaration.
    bool m_readingFile = false;
    bool m_treeRewritten = false;
    CString m_pathName;
    CString m_title;
    CString m_documentURL;
    CString m_folderURL;
    CString m_siteRootURL;
    int m_templateKind = 0;
    CString m_defaultExtension;
    CString m_representedPath;
    CString m_uniqueStamp;
    bool m_ownsStampFile = false;
    bool m_modifiedGuard = false;

    int m_codePage = 65001;
    int m_previousCodePage = -1;
    int m_requestedLoadCodePage = -1;
    int m_declaredCodePage = 65001;
    int m_normalizationForm = 0; // 0 until a form is chosen; saving then leaves the text as it is
    int m_cjkSetting = 0;

    bool m_userDocument = false;
    bool m_internalDocument = false;
    bool m_modified = false;
    bool m_hasBOM = false;
    bool m_encodingReload = false;
    bool m_markupRepaired = false;
    bool m_saveInProgress = false;
    bool m_deferredNoticeRequested = false;
    bool m_undoing = false;

    int m_editDepth = 0;
    int m_editPhase = kPhaseIdle;
    int m_currentEditType = 0;
    int m_outerEditType = 0;
    int m_stepCountAtBegin = 0;
    std::vector<int> m_editTypeStack;
    bool m_editCancelled = false;
    std::vector<std::unique_ptr<EditDescriptorInfo>> m_editInfos; // front is the newest
    EditDescriptorInfo* m_currentEditInfo = nullptr;
};

// The bridge framework's twin is the same class here.
using KernoDoc_MFC2Tolvar = KernoDoc;
