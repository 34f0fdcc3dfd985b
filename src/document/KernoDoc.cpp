#include "document/KernoDoc.h"

#include "document/DocumentEditHistory.h"
#include "document/DocumentEditTypes.h"
#include "document/DocumentStyles.h"
#include "document/EncodingDeclarations.h"
#include "document/KernoLinkValidator.h"
#include "document/RunTreeWalk.h"
#include "editing/EditTypeTable.h"
#include "foundation/CodePageConversion.h"
#include "foundation/ConfigurationFolders.h"
#include "foundation/EncodingDetection.h"
#include "foundation/LocalizedText.h"
#include "foundation/U16Bridge.h"
#include "foundation/URLPathConversions.h"
#include "foundation/ZVFile.h"
#include "mfc/CException.h"
#include "mfc/CFile.h"
#include "runmodel/AttrList.h"
#include "runmodel/HTMLParserContext.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"
#include "runmodel/RunTreeDiff.h"
#include "runmodel/TagIds.h"
#include "win/CodePages.h"
#include "win/WinUser.h"

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>

namespace
{
// Raised by every outermost edit; views compare it to learn whether anything happened.
unsigned g_editCounter = 0;
// ET_PAGE_PROPERTIES: undoing it re-synchronises the code page.
constexpr int kPagePropertiesEditType = 88;

bool FileExists(LPCTSTR path)
{
    struct stat st;
    const std::string p = CString(path).ToUtf8();
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
// A byte that was invalid in the file's code page, kept as U+DC00 + byte.
bool IsKeptByte(std::u16string_view text, std::size_t i)
{
    return text[i] >= 0xDC00 && text[i] <= 0xDCFF && !(i > 0 && IsHighSurrogate(text[i - 1]));
}

// Whether any character of the text (kept bytes aside) has no form in the code page.
bool HasUnmappableCharacters(int codePage, std::u16string_view text)
{
    const bool unicode = IsUnicodeCodePage(codePage);
    CodePageService& service = CodePageService::instance();
    CodePageService::EncodeOptions options;
    options.bestFit = false;
    std::size_t start = 0;
    auto check = [&](std::size_t end) {
        if (unicode || end <= start)
            return false;
        auto result = service.encode(static_cast<UINT>(codePage), text.substr(start, end - start), options);
        return !result.unmappedIndexes.empty() || result.status == CodePageService::Status::Failed;
    };
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (IsKeptByte(text, i))
        {
            if (check(i))
                return true;
            start = i + 1;
            continue;
        }
        // An unpaired surrogate has no form in any code page.
        if (IsHighSurrogate(c) && !(i + 1 < text.size() && IsLowSurrogate(text[i + 1])))
            return true;
        if (IsLowSurrogate(c) && !(i > 0 && IsHighSurrogate(text[i - 1])))
            return true;
    }
    return check(text.size());
}

} // namespace

KernoDoc::KernoDoc() : m_history(std::make_unique<DocumentEditHistory>()), m_host(&m_silentHost)
{
    const int cp = GetPolicyNewDocumentCodePage();
    SetCodePage(cp);
    m_declaredCodePage = cp;
    m_previousCodePage = -1;
    m_codePageWithDeclaration = cp;
}

KernoDoc::~KernoDoc()
{
    // The styles hold data on runs and a view of this document: they go first.
    m_styles.reset();
    m_runFactory.FreeChildren(&m_root);
    if (m_ownsStampFile)
        ::unlink(m_uniqueStamp.ToUtf8().c_str());
}

CString KernoDoc::GetDocumentURLString() const
{
    if (!m_pathName.IsEmpty())
        return m_documentURL;
    if (!m_title.IsEmpty())
        return m_title;
    CString url = m_documentURL;
    url.Replace(u"file://", u"generated:");
    return url;
}

CString KernoDoc::GetFileExtension() const
{
    const int slash = m_pathName.ReverseFind(u'/');
    const int dot = m_pathName.ReverseFind(u'.');
    if (!m_pathName.IsEmpty())
        return dot > slash ? m_pathName.Mid(dot) : CString();
    if (m_defaultExtension.IsEmpty() || m_defaultExtension.GetString()[0] == u'.')
        return m_defaultExtension;
    return u"." + m_defaultExtension;
}

const CString& KernoDoc::GetUniqueStamp()
{
    if (!m_uniqueStamp.IsEmpty())
        return m_uniqueStamp;
    const CString& own = GetRepresentedOrOwnPath();
    if (!own.IsEmpty())
    {
        m_uniqueStamp = own;
        return m_uniqueStamp;
    }
    // Untitled: a stamp file named by the local time to the microsecond.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long micros = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    std::snprintf(text + n, sizeof text - n, "%06ld", micros);

    CString folder = GetConfigurationFolders().userFolder;
    const CString extension = GetFileExtension();
    if (folder.IsEmpty() || extension.IsEmpty())
        return m_uniqueStamp;
    CString tempFolder = folder + u"TempFiles/";
    std::error_code ec;
    std::filesystem::create_directories(tempFolder.ToUtf8(), ec);
    if (ec)
        tempFolder = folder;
    const CString path = tempFolder + CString(text) + extension;
    // O_EXCL: two untitled pages made in the same microsecond never share a stamp.
    const int fd = ::open(path.ToUtf8().c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return m_uniqueStamp;
    ::close(fd);
    m_uniqueStamp = path;
    m_ownsStampFile = true;
    return m_uniqueStamp;
}

void KernoDoc::SetHistory(std::unique_ptr<IDocumentHistory> history)
{
    m_history = history ? std::move(history) : std::make_unique<DocumentEditHistory>();
    m_history->SourceReplaced(std::u16string_view(), m_source.View());
    // Declaration changes are kept by the steps of the old history.
    m_declaredChanges.clear();
}

EditHistory* KernoDoc::GetUndoHistory()
{
    auto* own = dynamic_cast<DocumentEditHistory*>(m_history.get());
    return own ? &own->GetEditHistory() : nullptr;
}

void KernoDoc::ApplyUnicodeDefaults(bool documentTypeWantsSignature)
{
    const DocumentPreferences& preferences = GetDocumentPreferences();
    m_hasBOM = m_hasBOM || preferences.writeUnicodeSignatureUTF8 || documentTypeWantsSignature;
    if (m_normalizationForm == 0)
        m_normalizationForm = preferences.unicodeNormalizationForm;
}

void KernoDoc::SetHost(IDocumentHost* host)
{
    m_host = host ? host : &m_silentHost;
}

void KernoDoc::SetPathName(LPCTSTR path, BOOL /*addToRecentFiles*/)
{
    m_pathName = path ? path : u"";
    if (m_pathName.IsEmpty())
    {
        m_documentURL.Empty();
        m_folderURL.Empty();
        m_siteRootURL.Empty();
    }
    else
    {
        FilePathToFileURL(m_pathName.GetString(), m_documentURL);
        GetFolderAndSiteRootURLs(m_pathName, m_folderURL, m_siteRootURL);
    }

    // A library item is known by the extension the resources name for it.
    m_templateKind = 0;
    CString libraryExtension;
    if (GetNumericLocalizedString(libraryExtension, 10463) && !libraryExtension.IsEmpty())
    {
        if (libraryExtension.GetString()[0] != u'.')
            libraryExtension = u"." + libraryExtension;
        const int n = libraryExtension.GetLength();
        if (m_pathName.GetLength() > n && m_pathName.Right(n).CompareNoCase(libraryExtension) == 0)
            m_templateKind = 1;
    }

    const int slash = m_pathName.ReverseFind(u'/');
    m_title = slash >= 0 ? m_pathName.Mid(slash + 1) : m_pathName;
    m_host->UpdateFrameTitles();
}

void KernoDoc::SetModifiedFlag(BOOL modified)
{
    if (m_currentEditType == DocEditType::kDummyFluidEdit || m_modifiedGuard)
        return;
    m_modifiedGuard = true;
    const bool was = m_modified;
    m_modified = modified != FALSE;
    if (was != m_modified && m_userDocument)
        m_host->UpdateFrameTitles();
    m_modifiedGuard = false;
}

void KernoDoc::SetCodePage(int codePage)
{
    if (m_encodingReload)
        return;
    if (codePage != m_codePage)
        m_previousCodePage = codePage == m_previousCodePage ? -1 : m_codePage;
    m_codePage = codePage;
    m_parseCodec.SetCodePage(codePage);
}

void KernoDoc::AdoptDeclaredCodePage(int codePage)
{
    SetCodePage(codePage);
    // The text keeps every character; only a save in this code page would replace some.
    if (m_userDocument && m_codePage == codePage && HasUnmappableCharacters(codePage, m_source.View()))
        m_host->ShowLocalizedMessage(u"fileSave/encodingWarning/text", MB_ICONWARNING);
}

HRESULT KernoDoc::SetDocumentEncoding(int codePage)
{
    return SetDocumentEncoding(codePage, false);
}

HRESULT KernoDoc::SetDocumentEncoding(int codePage, bool addMissing)
{
    const std::u16string name = CodePageService::instance().charsetName(static_cast<UINT>(codePage));
    if (name.empty())
        return E_INVALIDARG;
    // The declarations as they stand now are the ones an undo of the rewrite brings back.
    GetRoot();
    EncodingDeclarationOptions options;
    options.addMissing = addMissing;
    const std::u16string path = m_pathName.GetString();
    const std::size_t dot = path.find_last_of(u'.');
    if (dot != std::u16string::npos && path.find(u'/', dot) == std::u16string::npos)
    {
        std::u16string ext = path.substr(dot + 1);
        for (char16_t& c : ext)
            c = zv::AsciiLower(c);
        options.styleSheet = ext == u"css";
    }
    // Localised forms of the Content-Type declaration when the resources have them.
    // Only texts that still read back as a Content-Type charset declaration are taken.
    CString text;
    if (GetNumericLocalizedString(text, 11517) && text.GetLength() >= 8 &&
        text.Right(8).CompareNoCase(u"charset=") == 0)
        options.contentPrefix = text.GetString();
    if (GetNumericLocalizedString(text, 2013) && text.CompareNoCase(u"Content-Type") == 0)
        options.httpEquiv = text.GetString();

    const std::u16string next = RewriteEncodingDeclarations(m_source.ToString(), name, options);
    // Rewriting the declarations does not by itself make the page modified.
    const bool wasModified = m_modified;
    if (!m_source.Equals(next))
        ReplaceSourceText(next.data(), next.size(), DocEditType::kSetEncoding, FALSE);
    m_modified = wasModified;
    SetCodePage(codePage);
    m_declaredCodePage = codePage;
    return S_OK;
}

// ---- opening and parsing --------------------------------------------------------

BOOL KernoDoc::OnOpenDocument(LPCTSTR path)
{
    if (!path || !FileExists(path))
        return FALSE;

    // Opening over an empty, idle document is one history step; a re-open is not.
    const bool recordStep = !IsInEdit() && m_source.empty();
    if (recordStep)
        BeginEditBody(nullptr, EditDescriptor(DocEditType::kDocumentOpen), false);

    SourceText held;
    held.Swap(m_source);
    m_treeStale = true;
    // The page's own path is set only once it is read; the parse takes this one meanwhile.
    m_loadPath = path;
    m_textBeforeLoad = &held;
    const BOOL ok = LoadFile(path);
    m_textBeforeLoad = nullptr;
    m_loadPath.Empty();
    if (ok)
    {
        SetPathName(path, FALSE);
        SetModifiedFlag(m_markupRepaired);
    }
    else
    {
        // Never lose what the document held when the new page cannot be read.
        m_source.Swap(held);
        m_history->SourceReplaced(m_source.View(), m_source.View());
    }

    if (recordStep)
    {
        if (ok)
        {
            RunRange whole;
            m_editPhase = kPhaseChangeDone;
            m_listeners.Walk(EditListenerEntry::kBeingCalled, [&](EditListenerEntry& e) {
                if (e.listener)
                    e.listener->OnDidChangeRange(whole);
            });
        }
        EndEditBody(false);
    }
    // The text as read is the file's: undoing back to it leaves the page unmodified.
    if (ok && !m_markupRepaired)
        m_history->SetSavedPoint();
    return ok;
}

HRESULT KernoDoc::ReopenDocumentFile(int editType, LPCTSTR path, unsigned flags)
{
    if (IsInEdit())
        return E_UNEXPECTED;
    const CString target = (flags & 1) && path ? CString(path) : m_pathName;
    if (target.IsEmpty())
        return E_INVALIDARG;

    const RunRange whole;
    m_editPhase = kPhaseInEdit;
    m_currentEditType = editType;
    m_listeners.Walk(EditListenerEntry::kBeingCalled, [&](EditListenerEntry& e) {
        e.flags &= ~EditListenerEntry::kDeferredWaiting;
        if (e.listener)
            e.listener->OnBeginEdit(whole, EditDescriptor(editType));
    });
    // The notices below run as inside an edit.
    ++m_editDepth;
    WillChangeDocument(whole);

    // A UTF-8 page lets the file's own detection decide again.
    if (m_codePage == 65001)
        SetCodePage(GetPolicyNewDocumentCodePage());
    const BOOL opened = OnOpenDocument(target.GetString());
    if (opened)
    {
        SetPathName(target.GetString(), (flags & 4) ? FALSE : TRUE);
        m_history->ClearAll();
    }

    DidChangeRange(whole, FALSE, FALSE);
    --m_editDepth;
    m_editPhase = kPhaseClosingOuter;
    NotifyAfterEdit();
    m_currentEditType = 0;
    m_editPhase = kPhaseIdle;
    return opened ? S_OK : E_FAIL;
}

BOOL KernoDoc::RevertDocument()
{
    if (m_pathName.IsEmpty())
        return FALSE;
    return ReopenDocumentFile(DocEditType::kRevert, nullptr, 0) == S_OK;
}

namespace
{
// The file decides the code page while it is read, not the declaration it holds.
struct ReadingFileScope
{
    explicit ReadingFileScope(bool& flag) : flag(flag), was(flag) { flag = true; }
    ~ReadingFileScope() { flag = was; }
    bool& flag;
    bool was;
};
} // namespace

BOOL KernoDoc::LoadFile(LPCTSTR path)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary, &error))
    {
        ReportFileError(error, false);
        return FALSE;
    }
    ReadingFileScope reading(m_readingFile);
    std::string bytes;
    std::u16string text;
    int codePage = 0;
    bool hasBOM = false;
    if (!ReadFileText(file, bytes, text, codePage, hasBOM, true))
        return FALSE;
    bytes = std::string();
    m_hasBOM = hasBOM;
    SetCodePage(codePage);
    m_declaredCodePage = m_codePage;
    // A page is opened as text: the text's XML test decides its reader, as it does whenever
    // the tree catches up with an edit. The explicit length keeps NUL characters.
    ParseSource(text, &text, 0);
    return TRUE;
}

BOOL KernoDoc::ReadFileText(CFile& file, std::string& bytes, std::u16string& text, int& codePage,
                            bool& hasBOM, bool report)
{
    try
    {
        const ULONGLONG length = file.GetLength();
        if (length > static_cast<ULONGLONG>(std::numeric_limits<int>::max()))
        {
            CFileException tooBig(CFileException::invalidFile, -1, file.GetFilePath());
            if (report)
                ReportFileError(tooBig, false);
            return FALSE;
        }
        bytes.resize(static_cast<std::size_t>(length));
        UINT got = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        bytes.resize(got);
    }
    catch (CFileException* e)
    {
        if (report)
            ReportFileError(*e, false);
        e->Delete();
        return FALSE;
    }

    const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
    if (m_encodingReload)
        codePage = m_codePage;
    else if (m_requestedLoadCodePage != -1)
        codePage = m_requestedLoadCodePage;
    else
    {
        ZVFile detector;
        codePage = detector.DetectEncoding(data, bytes.size(), false);
    }

    // The signature is the file's only when it belongs to the code page read in;
    // otherwise its bytes are content and come back unchanged on save.
    int bomCodePage = -1;
    std::size_t bomLength = static_cast<std::size_t>(DetectBOMLength(data, bytes.size(), bomCodePage));
    hasBOM = bomLength > 0 && bomCodePage == codePage;
    if (!hasBOM)
        bomLength = 0;
    text = DecodeBytesKeepingInvalid(codePage, std::string_view(bytes).substr(bomLength));
    return TRUE;
}

BOOL KernoDoc::ParseFile(CFile& file, unsigned parseFlags)
{
    ReadingFileScope reading(m_readingFile);
    std::string bytes;
    std::u16string text;
    int codePage = 0;
    bool hasBOM = false;
    if (!ReadFileText(file, bytes, text, codePage, hasBOM, true))
        return FALSE;
    try
    {
        file.Close();
    }
    catch (CFileException* e)
    {
        e->Delete();
    }
    bytes = std::string();
    m_hasBOM = hasBOM;
    SetCodePage(codePage);
    m_declaredCodePage = m_codePage;

    // A file is asked its own XML test whatever the parse mode.
    if (m_internalDocument)
        parseFlags |= 0x44;
    m_markupRepaired = false;
    // The history learns what changed from the text being replaced, which an open puts aside.
    m_history->SourceReplaced((m_textBeforeLoad ? *m_textBeforeLoad : m_source).View(), text);
    // Only the file's own text replaces the text put aside; a later parse replaces this one.
    m_textBeforeLoad = nullptr;
    m_source.Assign(text);
    // The document's text is the only copy the parse needs.
    std::u16string().swap(text);
    m_xmlTestOfFile = true;
    RebuildTree(parseFlags, false);
    return TRUE;
}

void KernoDoc::FinishLoad(BOOL announce)
{
    // Without the announcement there is nothing to refresh until style tables hang here.
    if (!announce)
        return;
    // The whole page was replaced: listeners hear it as a change that ends with a caret at
    // the start of the body, then as the end of an edit.
    RunRange caret;
    if (Run* body = GetStructureRecords().body)
        caret.Set(body, 1, body, 1, 0);
    m_editPhase = kPhaseChangeDone;
    m_listeners.Walk(EditListenerEntry::kBeingCalled, [&](EditListenerEntry& e) {
        if (e.listener)
            e.listener->OnDidChangeRange(caret);
    });
    m_editPhase = kPhaseClosingOuter;
    NotifyAfterEdit();
    m_currentEditType = 0;
    m_editPhase = kPhaseIdle;
}

void KernoDoc::ParseText(const char16_t* text, int length, unsigned parseFlags, BOOL /*showErrorLog*/)
{
    std::u16string_view next;
    if (text)
    {
        std::size_t n = static_cast<std::size_t>(length);
        if (length <= 0)
            n = std::char_traits<char16_t>::length(text);
        next = std::u16string_view(text, n);
    }
    ParseSource(next, nullptr, parseFlags);
}

void KernoDoc::ParseSource(std::u16string_view next, std::u16string* owner, unsigned parseFlags)
{
    m_markupRepaired = false;
    // The history learns what changed from the text being replaced, which an open puts aside.
    m_history->SourceReplaced((m_textBeforeLoad ? *m_textBeforeLoad : m_source).View(), next);
    // Only the file's own text replaces the text put aside; a later parse replaces this one.
    m_textBeforeLoad = nullptr;
    m_source.Assign(next);
    // The document's text is the only copy the parse needs: the caller's goes first.
    if (owner)
        std::u16string().swap(*owner);
    // A new text: no undo reaches a declaration of the old one.
    m_declaredChanges.clear();
    m_editedSinceRebuild = true;
    m_xmlTestOfFile = false;
    RebuildTree(parseFlags, false);
}

namespace
{
// Past this many run changes a whole replacement is cheaper than applying each of them.
constexpr std::size_t kMinDiffChangesForReplace = 5000;
// Pages from this many characters have the allocator merge the blocks a parse freed at once.
constexpr std::size_t kTrimAfterParseSize = 256 * 1024;

// What the run-tree comparison needs of the document while it catches its tree up with
// the text. The text's own change notices have already gone out with the edit.
class TreeCatchUp : public IRunTreeDiffDocument
{
public:
    explicit TreeCatchUp(IKernoRunFactory* factory) : m_factory(factory) {}
    IKernoRunFactory* GetRunFactory() override { return m_factory; }

private:
    IKernoRunFactory* m_factory;
};

// A digest of a tree: kinds, tags, attributes, pseudo attributes and every character of
// text, with adjacent text runs read as one. Two trees with equal digests write the same
// page; the catch-up checks its result against the fresh parse with it.
std::uint64_t TreeDigest(RunList* root)
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    auto mixText = [&mix](std::u16string_view text) {
        for (char16_t c : text)
            mix(c);
    };
    bool inText = false;
    auto enter = [&](Run* r) {
        if (r->m_kind == kRunText)
        {
            if (!inText)
                mix(0x10000 + kRunText);
            inText = true;
            // An entity is written differently from its character; plain and white-space
            // runs may be split differently and still write the same text.
            if (r->m_tagId > 1)
                mix(0x40000 + r->m_tagId);
            mixText(AsRunText(r)->GetTextView());
            return;
        }
        inText = false;
        mix(0x10000 + r->m_kind);
        mix(0x20000 + r->m_tagId);
        if (r->m_kind == kRunDirective || r->m_kind == kRunInvalidMarkup)
            mixText(static_cast<RunVerbatim*>(r)->GetText());
        const AttrTriple* attrs = r->m_attrs.block;
        std::int64_t id, value, source;
        while (AttrList::NextTriple(attrs, id, value, source))
        {
            mix(static_cast<std::uint64_t>(id));
            mix(static_cast<std::uint64_t>(value));
            mix(static_cast<std::uint64_t>(source));
        }
        PairEntry* props = r->m_props.list;
        std::int64_t key, atom;
        while (TranslatedValueList::NextPair(props, key, atom))
        {
            mix(static_cast<std::uint64_t>(key));
            mix(static_cast<std::uint64_t>(atom));
        }
    };
    auto leave = [&](Run* r) {
        if (r->IsListRun())
        {
            inText = false;
            mix(0x30000);
        }
    };
    WalkRunTree(root, enter, leave);
    return h;
}
} // namespace

void KernoDoc::RebuildTree(unsigned parseFlags, bool keepRuns)
{
    m_treeStale = false;
    m_treeRewritten = false;
    // The catch-up after an edit chooses the reader as a parse of the whole text does.
    const XmlChoice chosen = ChooseXmlParse();

    // Only a user page is repaired, and then only as the user's preferences ask.
    ParseRepairs repairs;
    if (m_userDocument && !m_internalDocument)
    {
        const DocumentPreferences& prefs = GetDocumentPreferences();
        repairs = {prefs.fixInvalidNesting, prefs.throwAwayExtraEndTags, prefs.warnRewritingInvalidHTML};
    }
    m_lastParseRepairs = repairs;

    // A failed parse leaves whatever runs it built; the source text stays authoritative.
    auto parseHtml = [&](RunList* list) {
        HTMLParserContext context(nullptr, nullptr, &m_parseCodec, m_runFactory);
        context.settings.fixInvalidNesting = repairs.fixInvalidNesting ? 1 : 0;
        context.settings.throwAwayExtraEndTags = repairs.throwAwayExtraEndTags ? 1 : 0;
        context.settings.warnRewrite = repairs.warnRewrite ? 1 : 0;
        unsigned flags = parseFlags;
        const CString& typePath = !m_loadPath.IsEmpty() ? m_loadPath : m_pathName;
        if (!typePath.IsEmpty())
            context.ParseFlagsForDocumentType(flags, typePath.GetString());
        // XHTML pages are parsed as HTML whatever their document type asks.
        if ((flags & HTMLParserContext::kParseXml) && chosen.dtdText.Find(u"XHTML") >= 0)
            flags &= ~static_cast<unsigned>(HTMLParserContext::kParseXml);
        context.ParseText(m_source.CStr(), static_cast<int>(m_source.size()), list, flags,
                          HTMLParserContext::kKeepCR, false);
        m_treeRewritten = context.WasRewritten();
    };
    auto parseInto = [&](RunList* list) {
        bool parsed = false;
        if (chosen.xml)
        {
            parsed = ParseXMLText(m_source.CStr(), static_cast<int>(m_source.size()), chosen.dtdText, list,
                                  BaseParseFlags(parseFlags) | 3) != FALSE;
            // A text the reader rejected is still the XML its test said it was.
            if (!parsed && !chosen.fromFile)
                AdoptXmlDeclaration(chosen.dtdText);
        }
        if (!parsed)
            parseHtml(list);
        // The implied structure comes before any comparison, so the implied elements of
        // the current tree match the fresh ones and stay.
        StructureRecords records;
        CompleteImpliedStructure(list, records, nullptr);
    };
    RunList fresh;
    parseInto(&fresh);

    bool replaceWhole = !keepRuns || m_source.empty() || !Run::GetFirstChild(&m_root);
    if (!replaceWhole)
    {
        const std::uint64_t expected = TreeDigest(&fresh);
        TreeCatchUp catchUp(&m_runFactory);
        RunTreeDiff diff;
        RunRange changed;
        std::vector<RunDiffChange> changes;
        RunTreeDiff::Prepare(diff, &m_root, &fresh);
        if (RunTreeDiff::Compare(diff, changed, changes, &catchUp) != 0)
        {
            if (changes.size() < kMinDiffChangesForReplace)
                RunTreeDiff::ApplyChanges(diff, changed, changes, &catchUp);
            else
                replaceWhole = true;
        }
        // Identity is worth keeping only while the tree is the page: should the comparison
        // have missed a difference, the tree is parsed whole again.
        if (!replaceWhole && TreeDigest(&m_root) != expected)
        {
            ++m_treeFallbackCount;
            m_runFactory.FreeChildren(&fresh);
            parseInto(&fresh);
            replaceWhole = true;
        }
    }
    if (replaceWhole)
    {
        m_runFactory.FreeChildren(&m_root);
        while (Run* run = Run::GetFirstChild(&fresh))
            RunList::AppendChild(&m_root, Run::Unlink(run));
    }
    m_runFactory.FreeChildren(&fresh);
#ifdef __GLIBC__
    // A tree's worth of small blocks was just freed. The allocator would merge them on its
    // next large request, in whatever small edit or undo comes next; merge them here, where
    // the work is in proportion to the page anyway. A small page leaves too little to matter,
    // and trimming walks the whole heap.
    if (m_source.size() >= kTrimAfterParseSize)
        malloc_trim(0);
#endif
    // What an undo asked of the synchronisation applies to the text it left, not to a new one.
    const int syncFlags = keepRuns ? m_pendingSyncFlags : 0;
    m_pendingSyncFlags = 0;
    Synchronize(syncFlags);
    // The parse read the text in one piece, which took the gap to its end. The next edit or
    // undo most likely lands where the last one did: the gap goes back there now, within the
    // catch-up's whole-text work, instead of in that next small change.
    if (keepRuns && m_lastSpliceEnd > 0)
        m_source.PrepareForEditsAt(m_lastSpliceEnd);
    m_editedSinceRebuild = false;
    m_undoneToSteps = kNotUndone;
    if (m_styles)
        m_styles->GetUpkeep().RequestRefresh();
}

DocumentStyles& KernoDoc::GetStyles()
{
    if (!m_styles)
    {
        m_styles = std::make_unique<DocumentStyles>(*this);
        m_styles->GetUpkeep().RequestRefresh();
    }
    return *m_styles;
}

RunStyleLookupTable* KernoDoc::GetStyleLookupTable()
{
    DocumentStyles& styles = GetStyles();
    GetRoot();
    // Within an edit the tree is not caught up yet; the refresh waits for the edit to close.
    if (!m_treeStale)
        styles.GetUpkeep().EditEnded();
    return styles.GetStyleLookupTable();
}

RunList* KernoDoc::GetRoot()
{
    // The tree follows the text lazily: typing re-parses nothing until someone asks, and the
    // listeners told after an edit (the closing phase) already get the edited page's tree.
    const bool closing = m_editPhase == kPhaseClosingOuter;
    if (m_treeStale && (!IsInEdit() || closing) && !m_undoing)
        RebuildTree(0, true);
    return &m_root;
}

HRESULT KernoDoc::GetRootRunList(RunList** list)
{
    if (!list)
        return E_INVALIDARG;
    *list = GetRoot();
    return S_OK;
}

HRESULT KernoDoc::GenerateSource(std::u16string& source)
{
    source.assign(m_source.View());
    return S_OK;
}

// ---- saving ------------------------------------------------------------------------

bool KernoDoc::EncodeTextForSave(std::u16string_view text, std::string& bytes) const
{
    bytes.clear();
    std::u16string_view out = text;
    std::u16string normalized;
    if (IsUnicodeCodePage(m_codePage))
    {
        if (m_hasBOM)
        {
            BYTE bom[8];
            const int n = GetBOMBytes(bom, sizeof bom, m_codePage);
            bytes.append(reinterpret_cast<const char*>(bom), static_cast<std::size_t>(n));
        }
        if (m_normalizationForm >= kNormD && m_normalizationForm <= kNormKC && !text.empty())
        {
            const int count = static_cast<int>(text.size());
            const int needed = GetNormalizedLength(m_normalizationForm, text.data(), count);
            if (needed > 0)
            {
                normalized.resize(static_cast<std::size_t>(needed));
                const int got =
                    NormalizeText(m_normalizationForm, text.data(), count, normalized.data(), needed);
                if (got > 0)
                {
                    normalized.resize(static_cast<std::size_t>(got));
                    out = normalized;
                }
            }
        }
    }
    const bool unmappable = HasUnmappableCharacters(m_codePage, out);
    if (m_codePage != 65001)
    {
        bytes += EncodeTextRestoringBytes(m_codePage, out);
        return unmappable;
    }
    // UTF-8 keeps no state from one character to the next: encoded in pieces it gives the
    // same bytes, without a whole-page scratch buffer beside the result.
    constexpr std::size_t kPiece = 64 * 1024;
    bytes.reserve(bytes.size() + out.size());
    while (!out.empty())
    {
        std::size_t n = std::min(kPiece, out.size());
        // A surrogate pair stays in one piece.
        if (n < out.size() && out[n - 1] >= 0xD800 && out[n - 1] <= 0xDBFF)
            --n;
        bytes += EncodeTextRestoringBytes(m_codePage, out.substr(0, n));
        out.remove_prefix(n);
    }
    return unmappable;
}

BOOL KernoDoc::SaveDocument(LPCTSTR path, BOOL /*keepDependents*/)
{
    if (m_saveInProgress)
        return TRUE;
    if (!path || !*path)
        return FALSE;
    struct SaveGuard
    {
        bool& flag;
        ~SaveGuard() { flag = false; }
    } guard{m_saveInProgress};
    m_saveInProgress = true;

    UpdateLinksForNewFolder(path);
    // The code page follows the edited declarations once the tree has caught up.
    GetRoot();

    // Encoded straight from the document's text: a page-sized copy of it is not needed.
    std::string bytes;
    if (EncodeTextForSave(m_source.View(), bytes) && m_userDocument)
        m_host->ShowLocalizedMessage(u"fileSave/encodingWarning/text", MB_ICONWARNING);

    // A created CFile writes beside the target and replaces it only on a clean Close, so a
    // failed save leaves the previous file as it was.
    std::unique_ptr<CFile> file = m_saveFileFactory ? m_saveFileFactory() : std::make_unique<CFile>();
    CFileException error;
    if (!file->Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error))
    {
        ReportFileError(error, true);
        return FALSE;
    }
    try
    {
        std::size_t done = 0;
        constexpr std::size_t kChunk = 1u << 30;
        while (done < bytes.size())
        {
            const std::size_t n = std::min(kChunk, bytes.size() - done);
            file->Write(bytes.data() + done, static_cast<UINT>(n));
            done += n;
        }
        // The bytes reach the disk before the temporary file replaces the page.
        file->Flush();
        file->Close();
    }
    catch (CFileException* e)
    {
        file->Abort();
        ReportFileError(*e, true);
        e->Delete();
        return FALSE;
    }

    m_history->SetSavedPoint();
    if (CString(path) != m_pathName)
        SetPathName(path, TRUE);
    SetModifiedFlag(FALSE);
    return TRUE;
}

bool KernoDoc::UpdateLinksForNewFolder(LPCTSTR targetPath)
{
    // An untitled page has no folder its links were made for.
    const int updateLinks = GetDocumentPreferences().updateLinksWhenFileChanges;
    if (m_pathName.IsEmpty() || updateLinks == 0)
        return false;
    CString oldFolder, oldSiteRoot, newFolder, newSiteRoot;
    GetFolderAndSiteRootURLs(m_pathName, oldFolder, oldSiteRoot);
    GetFolderAndSiteRootURLs(CString(targetPath), newFolder, newSiteRoot);
    if (newFolder == oldFolder)
        return false;
    if (updateLinks == 1 &&
        m_host->ShowLocalizedMessage(u"link management/updateOnSaveAsPrompt", MB_YESNO) != IDYES)
        return false;
    KernoLinkValidator validator;
    validator.SetRecord(newFolder, oldFolder, oldSiteRoot, newSiteRoot, false, 0);
    std::u16string source = m_source.ToString();
    if (!validator.RewriteLinksInSource(source))
        return false;
    ReplaceSourceText(source.data(), source.size(), DocEditType::kApplyAttributes, FALSE);
    return true;
}

void KernoDoc::ReportFileError(const CFileException& error, bool /*saving*/)
{
    char16_t message[512] = {};
    if (!error.GetErrorMessage(message, 512))
        return;
    m_host->ShowMessage(message, MB_OK | MB_ICONWARNING);
}

// ---- the edit bracket ----------------------------------------------------------------

HRESULT KernoDoc::BeginEdit(const RunRange* range, const EditDescriptor& descriptor)
{
    return BeginEditBody(range, descriptor, false);
}

HRESULT KernoDoc::EndEdit()
{
    return EndEditBody(false);
}

HRESULT KernoDoc::BeginEditBody(const RunRange* range, const EditDescriptor& descriptor, bool resuming)
{
    const int editType = descriptor.GetEditType();
    if (m_editDepth == 0)
        m_editCancelled = false;
    m_editTypeStack.push_back(m_currentEditType);
    m_currentEditType = editType;
    ++m_editDepth;
    if (m_editDepth == 1)
    {
        if (!resuming)
        {
            m_stepCountAtBegin = m_history->GetStepCount();
            ++g_editCounter;
        }
        RunRange begin;
        if (range && range->kind != 0 && range->start.run && range->end.run)
            begin = *range;
        m_deferredNoticeRequested = false;
        m_outerEditType = editType;
        m_editPhase = kPhaseInEdit;
        m_history->OpenStep(descriptor, resuming);
        m_listeners.Walk(EditListenerEntry::kBeingCalled, [&](EditListenerEntry& e) {
            e.flags &= ~EditListenerEntry::kDeferredWaiting;
            if (e.listener)
                e.listener->OnBeginEdit(begin, descriptor);
        });
    }
    else
    {
        const EditDescriptor* open = m_history->GetOpenDescriptor();
        if (m_editDepth == 2 && open && open->GetEditType() == m_outerEditType)
            m_outerEditType = editType;
        m_editPhase = kPhaseInEdit;
        m_history->AddNestedDescriptor(descriptor, resuming);
    }
    return S_OK;
}

HRESULT KernoDoc::EndEditBody(bool suspending)
{
    // An unbalanced close must not drive the depth negative or close someone else's step.
    if (m_editDepth <= 0)
        return E_UNEXPECTED;
    m_editPhase = kPhaseClosing;
    m_currentEditType = m_editTypeStack.empty() ? 0 : m_editTypeStack.back();
    if (!m_editTypeStack.empty())
        m_editTypeStack.pop_back();
    --m_editDepth;
    if (m_editDepth > 0)
    {
        m_history->CloseNested(suspending);
        m_editPhase = kPhaseInEdit;
        return S_OK;
    }

    DeliverDeferredNotices();
    m_deferredNoticeRequested = false;
    m_editPhase = kPhaseClosingOuter;
    m_history->CloseStep(suspending);
    NotifyAfterEdit();
    m_outerEditType = 0;
    m_editPhase = kPhaseIdle;
    return S_OK;
}

BOOL KernoDoc::CanEditNow() const
{
    return m_editPhase == kPhaseIdle || m_editPhase == kPhaseInEdit || m_editPhase == kPhaseChangeDone;
}

HRESULT KernoDoc::WillChangeDocument(const RunRange& range)
{
    if (m_editDepth == 0)
        return E_UNEXPECTED;
    m_editPhase = kPhaseDocumentChange;
    m_listeners.Walk(EditListenerEntry::kBeingCalled, [&](EditListenerEntry& e) {
        if (e.listener &&
            e.listener->OnWillChangeDocument(range, m_currentEditType) == EditListener::kWantsDeferredNotice)
        {
            e.flags |= EditListenerEntry::kDeferredWaiting;
            m_deferredNoticeRequested = true;
        }
    });
    return S_OK;
}

HRESULT KernoDoc::WillChangeRange(const RunRange& range)
{
    if (m_editDepth == 0 && !m_undoing)
        return E_UNEXPECTED;
    m_editPhase = kPhaseRangeChange;
    m_listeners.Walk(EditListenerEntry::kBeingCalled, [&](EditListenerEntry& e) {
        if (e.listener &&
            e.listener->OnWillChangeRange(range, m_currentEditType) == EditListener::kWantsDeferredNotice)
        {
            e.flags |= EditListenerEntry::kDeferredWaiting;
            m_deferredNoticeRequested = true;
        }
    });
    return S_OK;
}

HRESULT KernoDoc::DidChangeRange(const RunRange& range, BOOL /*reformat*/, BOOL /*direct*/)
{
    if (m_editDepth == 0 && !m_undoing)
        return E_UNEXPECTED;
    m_editPhase = kPhaseChangeDone;
    if (m_styles && range.IsValid())
        m_styles->GetUpkeep().RangeChanged(range);
    m_listeners.Walk(EditListenerEntry::kBeingCalled, [&](EditListenerEntry& e) {
        if (e.listener)
            e.listener->OnDidChangeRange(range);
    });
    if (m_editDepth > 0)
        m_editPhase = kPhaseInEdit;
    return S_OK;
}

HRESULT KernoDoc::CancelEdit()
{
    if (m_editDepth <= 0)
        return E_UNEXPECTED;
    m_editPhase = kPhaseCancelling;
    m_currentEditType = m_editTypeStack.empty() ? 0 : m_editTypeStack.back();
    if (!m_editTypeStack.empty())
        m_editTypeStack.pop_back();

    // The history closes a nested level and rolls back only at the outermost one.
    const bool rollingBack = m_history->BeginRollback();
    if (rollingBack)
    {
        const int savedType = m_currentEditType;
        m_currentEditType = DocEditType::kCancelEdit;
        m_undoing = true;
        while (m_history->RollbackNextRecord(*this))
            m_modified = true;
        m_undoing = false;
        m_currentEditType = savedType;
        m_history->EndRollback();
    }
    m_editDepth = std::max(0, m_editDepth - 1);
    if (m_editDepth != 0)
    {
        m_editPhase = kPhaseInEdit;
        return S_OK;
    }
    DeliverDeferredNotices();
    m_editPhase = kPhaseClosingOuter;
    NotifyAfterEdit();
    m_outerEditType = 0;
    m_editPhase = kPhaseIdle;
    m_editCancelled = true;
    return S_OK;
}

const EditDescriptorInfo* KernoDoc::SuspendEdits()
{
    const int depth = m_editDepth;
    if (const EditDescriptor* open = m_history->GetOpenDescriptor())
    {
        auto info = std::make_unique<EditDescriptorInfo>();
        info->descriptor = *open;
        info->editCounter = g_editCounter;
        info->stepCount = m_history->GetStepCount();
        info->historyFlag = m_history->GetSuspendFlag();
        info->depth = depth;
        m_currentEditInfo = info.get();
        m_editInfos.insert(m_editInfos.begin(), std::move(info));
    }
    for (int i = 0; i < depth; ++i)
        if (EndEditBody(true) < 0)
            break;
    return m_currentEditInfo;
}

HRESULT KernoDoc::ResumeEdits(const EditDescriptorInfo* info)
{
    auto freshBracket = [this] {
        m_editInfos.clear();
        m_currentEditInfo = nullptr;
        return BeginEditBody(nullptr, EditDescriptor(DocEditType::kScriptCommand), false);
    };
    if (!info)
        return freshBracket();
    if (!m_currentEditInfo)
        return S_OK;
    if (info->editCounter != m_currentEditInfo->editCounter)
    {
        for (const auto& kept : m_editInfos)
            if (kept->editCounter == info->editCounter)
                return S_OK;
        return freshBracket();
    }
    const EditDescriptor descriptor =
        m_history->GetStepCount() == m_currentEditInfo->stepCount && m_currentEditInfo->historyFlag
            ? EditDescriptor(DocEditType::kScriptContinue)
            : m_currentEditInfo->descriptor;
    const int depth = m_currentEditInfo->depth;
    m_editInfos.erase(m_editInfos.begin());
    m_currentEditInfo = m_editInfos.empty() ? nullptr : m_editInfos.front().get();
    HRESULT result = S_OK;
    for (int i = 0; i < depth; ++i)
    {
        result = BeginEditBody(nullptr, descriptor, true);
        if (result < 0)
            break;
    }
    return result;
}

// ---- listeners ------------------------------------------------------------------------

HRESULT KernoDoc::AddEditListener(EditListener* listener, int priority, EditListenerEntry** entry)
{
    if (!listener)
        return E_INVALIDARG;
    EditListenerEntry* e = m_listeners.Add(listener, priority);
    if (entry)
        *entry = e;
    return S_OK;
}

HRESULT KernoDoc::RemoveEditListener(EditListenerEntry* entry)
{
    return m_listeners.Remove(entry);
}

HRESULT KernoDoc::SetListenerPriority(EditListenerEntry* entry, int priority, int* oldPriority)
{
    return m_listeners.SetPriority(entry, priority, oldPriority);
}

void KernoDoc::DeliverDeferredNotices()
{
    while (m_deferredNoticeRequested)
    {
        m_deferredNoticeRequested = false;
        ++m_editDepth;
        struct DepthGuard
        {
            int& depth;
            ~DepthGuard() { depth = std::max(0, depth - 1); }
        } guard{m_editDepth};
        m_listeners.Walk(0, [&](EditListenerEntry& e) {
            if (!(e.flags & EditListenerEntry::kDeferredWaiting))
                return;
            m_editPhase = kPhaseDeferredNotice;
            e.flags &= ~EditListenerEntry::kDeferredWaiting;
            e.flags |= EditListenerEntry::kInDeferred;
            struct BitGuard
            {
                unsigned& flags;
                ~BitGuard() { flags &= ~EditListenerEntry::kInDeferred; }
            } bits{e.flags};
            if (e.listener)
                e.listener->OnDeferredChange();
        });
    }
}

void KernoDoc::NotifyAfterEdit()
{
    m_listeners.SetPurgeRequested(false);
    m_listeners.Walk(EditListenerEntry::kBeingCalled | EditListenerEntry::kInAfterEdit,
                     [&](EditListenerEntry& e) {
                         if (e.listener && !(e.flags & EditListenerEntry::kRemoved))
                             e.listener->OnAfterEdit();
                     });
    if (m_listeners.PurgeRequested())
    {
        m_listeners.SetPurgeRequested(false);
        m_listeners.PurgeRemoved();
    }
}

// ---- source replacement and undo -------------------------------------------------------

void KernoDoc::SpliceSource(std::size_t offset, std::size_t removeCount, const std::u16string& inserted)
{
    m_source.Replace(offset, removeCount, inserted);
    m_lastSpliceEnd = offset + inserted.size();
    m_treeStale = true;
    // The code-page step tells an edit's declaration from one an undo brings back.
    if (!m_undoing || m_redoing)
        m_editedSinceRebuild = true;
}

void KernoDoc::ReplaceSourceText(const char16_t* text, std::size_t length, int editType, BOOL force)
{
    const std::u16string_view next(text ? text : u"", text ? length : 0);
    // Only the stretch between the common head and the common tail changes; the two scans
    // are the only work in proportion to the page.
    const std::size_t oldSize = m_source.size();
    const std::size_t newSize = next.size();
    const std::size_t head = m_source.CommonPrefix(next);
    if (head == oldSize && head == newSize && !force)
        return;
    const std::size_t tail = m_source.CommonSuffix(next, head);

    SourceSplice splice;
    splice.offset = head;
    splice.removed = m_source.Substr(head, oldSize - head - tail);
    splice.inserted = std::u16string(next.substr(head, newSize - head - tail));

    const RunRange none;
    BeginEdit(nullptr, EditDescriptor(editType ? editType : DocEditType::kEditSource));
    WillChangeRange(none);
    m_history->RecordSplice(splice);
    SpliceSource(splice.offset, splice.removed.size(), splice.inserted);
    DidChangeRange(none, TRUE, FALSE);
    EndEdit();
    SetModifiedFlag(TRUE);
}

HRESULT KernoDoc::SetDocumentSource(const char16_t* text, int length)
{
    if (!text)
        return E_INVALIDARG;
    const std::size_t n =
        length > 0 ? static_cast<std::size_t>(length) : std::char_traits<char16_t>::length(text);
    ReplaceSourceText(text, n, DocEditType::kEditSource, FALSE);
    return S_OK;
}

bool KernoDoc::ApplySplice(const SourceSplice& splice, bool reverse)
{
    const std::u16string& expected = reverse ? splice.inserted : splice.removed;
    const std::u16string& replacement = reverse ? splice.removed : splice.inserted;
    // Outside an edit no listener would hear of the change.
    if (m_editDepth == 0 && !m_undoing)
        return false;
    // A record that no longer matches the source would corrupt it: refuse it.
    if (!m_source.Matches(splice.offset, expected))
        return false;
    const RunRange none;
    WillChangeRange(none);
    if (!m_undoing)
        m_history->RecordSplice(SourceSplice{splice.offset, expected, replacement});
    SpliceSource(splice.offset, expected.size(), replacement);
    DidChangeRange(none, FALSE, FALSE);
    return true;
}

HRESULT KernoDoc::RunUndoDriver(bool redo)
{
    if (IsInEdit() || m_undoing)
        return E_UNEXPECTED;
    if (redo ? !m_history->CanRedo() : !m_history->CanUndo())
        return S_FALSE;
    m_undoing = true;
    const EditDescriptor descriptor(redo ? DocEditType::kRedo : DocEditType::kUndo);
    m_currentEditType = descriptor.GetEditType();
    m_editPhase = kPhaseInEdit;
    const RunRange none;
    m_listeners.Walk(EditListenerEntry::kBeingCalled, [&](EditListenerEntry& e) {
        e.flags &= ~EditListenerEntry::kDeferredWaiting;
        if (e.listener)
            e.listener->OnBeginEdit(none, descriptor);
    });
    m_redoing = redo;
    const bool done = redo ? m_history->Redo(*this) : m_history->Undo(*this);
    m_redoing = false;
    m_undoing = false;
    // The code-page step learns how far back undo went before the tree catches up.
    if (!redo)
        m_undoneToSteps = std::min(m_undoneToSteps, m_history->GetStepCount());
    // Undoing Page Properties brings back the code page that stood before it, even on a page
    // that declares none; redoing the step before the tree caught up cancels that again.
    if (m_history->GetLastStepEditType() == kPagePropertiesEditType)
    {
        if (redo)
            m_pendingSyncFlags &= ~4;
        else if (m_treeStale)
            m_pendingSyncFlags |= 4;
        else
            Synchronize(4);
    }
    m_editPhase = kPhaseClosingOuter;
    NotifyAfterEdit();
    m_currentEditType = 0;
    m_editPhase = kPhaseIdle;
    // Back at the saved text the page is as on disk again.
    SetModifiedFlag(m_history->IsAtSavedPoint() ? FALSE : TRUE);
    return done ? S_OK : E_FAIL;
}

HRESULT KernoDoc::Undo()
{
    return RunUndoDriver(false);
}

HRESULT KernoDoc::Redo()
{
    return RunUndoDriver(true);
}
