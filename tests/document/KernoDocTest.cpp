#include "DocumentTestSupport.h"

#include "foundation/ConfigurationFolders.h"
#include "foundation/LocalizedText.h"
#include "mfc/CException.h"
#include "mfc/CFile.h"

using namespace doctest;

namespace
{
struct RoundTripCase
{
    const char* name;
    const char* fixture;
    int codePage;
    bool bom;
};

const RoundTripCase kRoundTrips[] = {
    {"utf-8 with signature and a stray byte", "utf8-bom.html", 65001, true},
    {"utf-8 without signature", "utf8-plain.html", 65001, false},
    {"utf-16 little endian", "utf16le-bom.html", 1200, true},
    {"utf-16 big endian", "utf16be-bom.html", 1201, true},
    {"windows-1252", "windows-1252.html", 1252, false},
    {"Shift_JIS", "shift_jis.html", 932, false},
    {"EUC-KR", "euc-kr.html", 51949, false},
    {"GB2312", "gb2312.html", 936, false},
};
} // namespace

TEST(KernoDocTest, OpenThenSaveWritesTheSameBytes)
{
    const auto folder = ScratchFolder("roundtrip");
    for (const auto& c : kRoundTrips)
    {
        SCOPED_TRACE(c.name);
        const std::string original = ReadBytes(Fixture(c.fixture));
        ASSERT_FALSE(original.empty());
        const auto page = folder / c.fixture;
        WriteBytes(page, original);

        KernoDoc doc;
        doc.SetUserDocument(TRUE);
        RecordingHost host;
        doc.SetHost(&host);
        ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
        EXPECT_EQ(doc.GetCodePage(), c.codePage);
        EXPECT_EQ(doc.HasBOM() != FALSE, c.bom);
        EXPECT_FALSE(doc.IsModified());

        const auto saved = folder / (std::string("saved-") + c.fixture);
        ASSERT_TRUE(doc.SaveDocument(PathText(saved).c_str(), FALSE));
        EXPECT_EQ(ReadBytes(saved), original);
        EXPECT_TRUE(host.keys.empty()) << "no encoding warning for text read from the file";
    }
}

// A large UTF-8 page is encoded piece by piece: pairs and kept bytes at any place, the
// piece boundaries included, come back as the same bytes.
TEST(KernoDocTest, LargeUtf8PageSavesTheSameBytesAcrossPieceBoundaries)
{
    const auto folder = ScratchFolder("roundtrip-large");
    const std::string emoji = "\xF0\x9F\x98\x80"; // one surrogate pair in memory
    for (std::size_t shift = 0; shift < 3; ++shift)
    {
        SCOPED_TRACE(shift);
        std::string original = "\xEF\xBB\xBF<p>" + std::string(65536 - 4 + shift, 'a');
        for (int i = 0; i < 3; ++i)
            original += emoji + "\xFF" + "\xC3\xA9";
        original += std::string(70000, 'b') + emoji + "</p>\r\n";
        const auto page = folder / "page.html";
        WriteBytes(page, original);
        KernoDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
        ASSERT_EQ(doc.GetCodePage(), 65001);
        const auto saved = folder / "saved.html";
        ASSERT_TRUE(doc.SaveDocument(PathText(saved).c_str(), FALSE));
        EXPECT_EQ(ReadBytes(saved), original);
    }
}

TEST(KernoDocTest, OpenKeepsLineEndsAndDecodesText)
{
    KernoDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathText(Fixture("windows-1252.html")).c_str()));
    std::u16string source;
    doc.GetSource(source);
    EXPECT_NE(source.find(u"na\u00efve \u20ac caf\u00e9"), std::u16string::npos);
    EXPECT_NE(source.find(u"\r\n<body>"), std::u16string::npos);
    EXPECT_EQ(doc.GetPathName(), CString(PathText(Fixture("windows-1252.html")).c_str()));
}

TEST(KernoDocTest, MissingFileLeavesTheDocumentAsItWas)
{
    KernoDoc doc;
    doc.SetDocumentSource(u"<p>kept</p>", 0);
    const auto folder = ScratchFolder("missing");
    EXPECT_FALSE(doc.OnOpenDocument(PathText(folder / "nothing-here.html").c_str()));
    std::u16string source;
    doc.GetSource(source);
    EXPECT_EQ(source, u"<p>kept</p>");
}

TEST(KernoDocTest, RequestedCodePageWinsOverDetection)
{
    const auto folder = ScratchFolder("requested");
    const auto page = folder / "page.html";
    // UTF-8 bytes read as windows-1252 on the user's request come back unchanged.
    const std::string bytes = "<p>\xc3\xa9t\xc3\xa9</p>";
    WriteBytes(page, bytes);
    KernoDoc doc;
    doc.SetRequestedLoadCodePage(1252);
    ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
    EXPECT_EQ(doc.GetCodePage(), 1252);
    std::u16string source;
    doc.GetSource(source);
    EXPECT_EQ(source, u"<p>\u00c3\u00a9t\u00c3\u00a9</p>");
    ASSERT_TRUE(doc.SaveDocument(PathText(page).c_str(), FALSE));
    EXPECT_EQ(ReadBytes(page), bytes);
}

TEST(KernoDocTest, UnmappableCharactersWarnUserDocumentsAndAreStillWritten)
{
    struct Case
    {
        const char* name;
        int codePage;
        bool userDocument;
        const char16_t* text;
        bool warns;
    };
    const Case cases[] = {
        {"windows-1252 user page with CJK", 1252, true, u"<p>\u65e5\u672c</p>", true},
        {"windows-1252 internal page with CJK", 1252, false, u"<p>\u65e5\u672c</p>", false},
        {"windows-1252 user page, all representable", 1252, true, u"<p>caf\u00e9 \u20ac</p>", false},
        {"utf-8 user page with CJK", 65001, true, u"<p>\u65e5\u672c</p>", false},
        {"utf-8 user page with an unpaired surrogate", 65001, true, u"<p>\xd800x</p>", true},
        {"Shift_JIS user page with Hangul", 932, true, u"<p>\ud55c</p>", true},
    };
    const auto folder = ScratchFolder("unmappable");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        RecordingHost host;
        doc.SetHost(&host);
        doc.SetUserDocument(c.userDocument);
        doc.SetCodePage(c.codePage);
        doc.SetDocumentSource(c.text, 0);
        const auto page = folder / "page.html";
        std::filesystem::remove(page);
        ASSERT_TRUE(doc.SaveDocument(PathText(page).c_str(), FALSE));
        if (c.warns)
            ASSERT_EQ(host.keys, std::vector<std::u16string>{u"fileSave/encodingWarning/text"});
        else
            EXPECT_TRUE(host.keys.empty());
        const std::string written = ReadBytes(page);
        EXPECT_EQ(written.substr(0, 3), "<p>");
        EXPECT_EQ(written.substr(written.size() - 4), "</p>");
        EXPECT_GT(written.size(), 7u) << "the character is replaced, never dropped";
    }
}

TEST(KernoDocTest, SignatureAndNormalisationOnlyForUnicodeCodePages)
{
    struct Case
    {
        const char* name;
        int codePage;
        bool bom;
        int form;
        const char16_t* text;
        std::string expected;
    };
    const Case cases[] = {
        {"utf-8 without signature", 65001, false, KernoDoc::kNormNone, u"e\u0301", "e\xcc\x81"},
        {"utf-8 with signature", 65001, true, KernoDoc::kNormNone, u"a",
         "\xef\xbb\xbf"
         "a"},
        {"utf-8 composed", 65001, false, KernoDoc::kNormC, u"e\u0301", "\xc3\xa9"},
        {"utf-16 with signature", 1200, true, KernoDoc::kNormNone, u"a",
         std::string("\xff\xfe"
                     "a\0",
                     4)},
        {"windows-1252 ignores both", 1252, true, KernoDoc::kNormC, u"\u00e9", "\xe9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        doc.SetCodePage(c.codePage);
        doc.SetBOM(c.bom);
        doc.SetUnicodeNormalizationForm(c.form);
        std::string bytes;
        EXPECT_FALSE(doc.EncodeTextForSave(c.text, bytes));
        EXPECT_EQ(bytes, c.expected);
    }
}

namespace
{
// Fails as a full disk would: after writing part of what it is given, or when flushed.
class FailingFile : public CFile
{
public:
    FailingFile(UINT failAfter, bool failFlush) : m_failAfter(failAfter), m_failFlush(failFlush) {}
    void Write(const void* buffer, UINT count) override
    {
        if (m_failFlush)
            return CFile::Write(buffer, count);
        const UINT n = count < m_failAfter ? count : m_failAfter;
        CFile::Write(buffer, n);
        AfxThrowFileException(CFileException::diskFull, 28, GetFilePath());
    }
    void Flush() override
    {
        if (m_failFlush)
            AfxThrowFileException(CFileException::diskFull, 28, GetFilePath());
        CFile::Flush();
    }

private:
    UINT m_failAfter;
    bool m_failFlush;
};
} // namespace

TEST(KernoDocTest, FailedSaveLeavesThePreviousFileAndReportsIt)
{
    struct Case
    {
        const char* name;
        UINT failAfter;
        bool failFlush;
    };
    const Case cases[] = {
        {"write fails at once", 0, false},
        {"write fails part way", 5, false},
        {"flush fails", 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto folder = ScratchFolder("failing-save");
        const auto page = folder / "page.html";
        const std::string previous = "<p>previous contents</p>\r\n";
        WriteBytes(page, previous);

        KernoDoc doc;
        RecordingHost host;
        doc.SetHost(&host);
        ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
        doc.SetDocumentSource(u"<p>new and much longer contents that will not fit</p>", 0);
        doc.SetSaveFileFactory([&] { return std::make_unique<FailingFile>(c.failAfter, c.failFlush); });

        EXPECT_FALSE(doc.SaveDocument(PathText(page).c_str(), FALSE));
        EXPECT_EQ(ReadBytes(page), previous);
        EXPECT_TRUE(doc.IsModified());
        ASSERT_EQ(host.texts.size(), 1u);
        EXPECT_FALSE(host.texts[0].empty());
        // Nothing is left behind beside the page.
        int entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
            ++entries;
        EXPECT_EQ(entries, 1);

        // The next save, with a working file, goes through.
        doc.SetSaveFileFactory(nullptr);
        EXPECT_TRUE(doc.SaveDocument(PathText(page).c_str(), FALSE));
        EXPECT_EQ(ReadBytes(page), "<p>new and much longer contents that will not fit</p>");
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST(KernoDocTest, SaveIntoMissingFolderFailsClearly)
{
    const auto folder = ScratchFolder("missing-folder");
    KernoDoc doc;
    RecordingHost host;
    doc.SetHost(&host);
    doc.SetDocumentSource(u"<p>x</p>", 0);
    EXPECT_FALSE(doc.SaveDocument(PathText(folder / "no" / "page.html").c_str(), FALSE));
    EXPECT_EQ(host.texts.size(), 1u);
}

TEST(KernoDocTest, NestedSaveReturnsAtOnceWithoutWriting)
{
    const auto folder = ScratchFolder("nested-save");
    const auto page = folder / "page.html";
    const auto inner = folder / "inner.html";
    KernoDoc doc;
    doc.SetDocumentSource(u"<p>x</p>", 0);
    bool innerResult = false;
    // The file factory runs inside the save: a save started from there must not write.
    doc.SetSaveFileFactory([&] {
        innerResult = doc.SaveDocument(PathText(inner).c_str(), FALSE) != FALSE;
        return std::make_unique<CFile>();
    });
    EXPECT_TRUE(doc.SaveDocument(PathText(page).c_str(), FALSE));
    EXPECT_TRUE(innerResult);
    EXPECT_FALSE(std::filesystem::exists(inner));
    EXPECT_TRUE(std::filesystem::exists(page));
}

TEST(KernoDocTest, MessagesTheDocumentShowsHaveTexts)
{
    SetLocalizedResourceFolder(CString::FromUtf8(std::string(ZV_SOURCE_DIR) + "/resources/en_US"));
    for (const char16_t* key : {u"fileSave/encodingWarning/text", u"link management/updateOnSaveAsPrompt"})
    {
        CString text;
        EXPECT_TRUE(GetLocalizedString(text, key)) << CString(key).ToUtf8();
        EXPECT_FALSE(text.IsEmpty());
    }
    FreeLocalizedTextStore();
}

TEST(KernoDocTest, PathNameSetsURLsAndTitle)
{
    struct Case
    {
        const char* name;
        const char16_t* path;
        const char16_t* title;
        const char16_t* documentURL;
        const char16_t* folderURL;
    };
    const Case cases[] = {
        {"page in a folder", u"/site/pages/index.html", u"index.html", u"file:///site/pages/index.html",
         u"file:///site/pages/"},
        {"hash in the name", u"/site/a#b.html", u"a#b.html", u"file:///site/a%23b.html", u"file:///site/"},
        {"no path", u"", u"", u"", u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        doc.SetPathName(c.path, FALSE);
        EXPECT_EQ(doc.GetTitle(), CString(c.title));
        EXPECT_EQ(doc.GetDocumentURL(), CString(c.documentURL));
        EXPECT_EQ(doc.GetFolderURL(), CString(c.folderURL));
        EXPECT_EQ(doc.GetTemplateKind(), 0);
    }
}

TEST(KernoDocTest, ModifiedStateChangesRetitleUserDocuments)
{
    struct TitleHost : RecordingHost
    {
        void UpdateFrameTitles() override { ++updates; }
        int updates = 0;
    };
    for (bool user : {true, false})
    {
        SCOPED_TRACE(user ? "user document" : "internal document");
        KernoDoc doc;
        TitleHost host;
        doc.SetHost(&host);
        doc.SetUserDocument(user);
        doc.SetModifiedFlag(TRUE);
        doc.SetModifiedFlag(TRUE);
        doc.SetModifiedFlag(FALSE);
        EXPECT_EQ(host.updates, user ? 2 : 0);
    }
}

TEST(KernoDocTest, IdentityOfTitledAndUntitledPages)
{
    const auto folder = ScratchFolder("identity");
    const ConfigurationFolderSettings saved = GetConfigurationFolders();
    ConfigurationFolderSettings settings = saved;
    settings.userFolder = CString::FromUtf8((folder / "Configuration").string() + "/");
    SetConfigurationFolders(settings);

    KernoDoc titled;
    titled.SetPathName(u"/site/page.php", FALSE);
    EXPECT_EQ(titled.GetFileExtension(), CString(u".php"));
    EXPECT_EQ(titled.GetDocumentURLString(), CString(u"file:///site/page.php"));
    EXPECT_EQ(titled.GetUniqueStamp(), CString(u"/site/page.php"));
    titled.SetRepresentedPath(u"/site/other.php");
    EXPECT_EQ(titled.GetRepresentedOrOwnPath(), CString(u"/site/other.php"));

    std::string stampPath;
    {
        KernoDoc first, second;
        first.SetDefaultExtension(u"html");
        second.SetDefaultExtension(u".html");
        EXPECT_EQ(first.GetFileExtension(), CString(u".html"));
        const CString a = first.GetUniqueStamp();
        const CString b = second.GetUniqueStamp();
        ASSERT_FALSE(a.IsEmpty());
        EXPECT_NE(a, b);
        EXPECT_EQ(first.GetUniqueStamp(), a) << "made once";
        stampPath = a.ToUtf8();
        EXPECT_NE(stampPath.find("/Configuration/TempFiles/"), std::string::npos);
        EXPECT_EQ(stampPath.substr(stampPath.size() - 5), ".html");
        EXPECT_TRUE(std::filesystem::exists(stampPath));
        EXPECT_EQ(std::filesystem::file_size(stampPath), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(stampPath)) << "the page removes its stamp file";

    KernoDoc noType;
    EXPECT_TRUE(noType.GetUniqueStamp().IsEmpty()) << "no extension, no stamp file";
    SetConfigurationFolders(saved);
}
