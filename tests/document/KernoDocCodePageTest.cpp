#include "DocumentTestSupport.h"

#include "document/DocumentEditTypes.h"

#include <string>

using namespace doctest;

namespace
{
namespace fs = std::filesystem;

const std::u16string kWarning = u"fileSave/encodingWarning/text";

std::u16string Source(KernoDoc& doc)
{
    std::u16string s;
    doc.GenerateSource(s);
    return s;
}

// Replaces the first `from` of the page's text by `to`, as one edit of the code view; the tree
// catches up at once unless `catchUp` is false.
void EditText(KernoDoc& doc, std::u16string_view from, std::u16string_view to, bool catchUp = true)
{
    std::u16string text = Source(doc);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::u16string::npos);
    text.replace(at, from.size(), to);
    doc.ReplaceSourceText(text.data(), text.size(), DocEditType::kEditSource, FALSE);
    if (catchUp)
        doc.GetRoot();
}

class KernoDocCodePageTest : public ::testing::Test
{
protected:
    // Opens `bytes` as a user page named `name`.
    void Open(KernoDoc& doc, const char* name, const std::string& bytes)
    {
        const fs::path page = folder / name;
        WriteBytes(page, bytes);
        doc.SetUserDocument(TRUE);
        doc.SetHost(&host);
        ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
    }
    std::string Save(KernoDoc& doc)
    {
        const fs::path saved = folder / "saved.out";
        EXPECT_TRUE(doc.SaveDocument(PathText(saved).c_str(), FALSE));
        return ReadBytes(saved);
    }

    fs::path folder = ScratchFolder("kernodoc-codepage");
    RecordingHost host;
};

const std::string kBom = "\xEF\xBB\xBF";
const std::string kUtf16Bom = "\xFF\xFE";

std::string Utf16LE(std::u16string_view text)
{
    std::string out;
    for (const char16_t ch : text)
    {
        out += static_cast<char>(ch & 0xff);
        out += static_cast<char>(ch >> 8);
    }
    return out;
}
} // namespace

TEST_F(KernoDocCodePageTest, TheBytesDecideWhileAFileIsReadWhateverItDeclares)
{
    struct Case
    {
        const char* name;
        const char* file;
        std::string bytes;
        int codePage;
    };
    const Case cases[] = {
        {"signature and an http-equiv META for windows-1252", "a.html",
         kBom + "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                "</head><body>caf\xC3\xA9 \xE6\x97\xA5</body></html>\r\n",
         65001},
        {"signature and a charset META for Shift_JIS", "b.html",
         kBom + "<meta charset=\"shift_jis\"><p>\xE6\x97\xA5\xE6\x9C\xAC</p>", 65001},
        {"UTF-16 signature and a utf-8 META", "c.html",
         kUtf16Bom + Utf16LE(u"<meta charset=\"utf-8\"><p>caf\u00e9</p>\r\n"), 1200},
        {"signature and an XML declaration for ISO-8859-1", "d.xml",
         kBom + "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>caf\xC3\xA9</r>\n", 65001},
        {"an unknown charset", "e.html", "<meta charset=\"no-such-charset\"><p>x</p>", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        Open(doc, c.file, c.bytes);
        const int opened = doc.GetCodePage();
        if (c.codePage != -1)
        {
            EXPECT_EQ(opened, c.codePage);
        }
        EXPECT_EQ(Save(doc), c.bytes);

        // An edit elsewhere, and its undo, leave the declaration alone and so the code page.
        const std::u16string text = Source(doc);
        const std::size_t end = text.rfind(u'<');
        ASSERT_NE(end, std::u16string::npos);
        EditText(doc, text.substr(end), u"!" + text.substr(end));
        EXPECT_EQ(doc.GetCodePage(), opened);
        ASSERT_EQ(doc.Undo(), S_OK);
        doc.GetRoot();
        EXPECT_EQ(doc.GetCodePage(), opened);
        EXPECT_EQ(Save(doc), c.bytes);
        EXPECT_TRUE(host.keys.empty());
    }
}

TEST_F(KernoDocCodePageTest, AnEditedDeclarationDecidesTheCodePage)
{
    struct Case
    {
        const char* name;
        std::string page; // windows-1252 bytes
        const char16_t* from;
        const char16_t* to;
        int codePage;
    };
    const std::string httpEquiv =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"></head>"
        "<body>caf\xE9</body></html>";
    const std::string charsetMeta =
        "<html><head><meta charset=\"windows-1252\"></head><body>caf\xE9</body></html>";
    const std::string xmlFirst = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n" + charsetMeta;
    const Case cases[] = {
        {"http-equiv content", httpEquiv, u"charset=windows-1252", u"charset=utf-8", 65001},
        {"charset attribute", charsetMeta, u"windows-1252", u"utf-8", 65001},
        {"quoted name in the content", httpEquiv, u"charset=windows-1252", u"charset='iso-8859-2'", 28592},
        {"a name no converter knows", charsetMeta, u"windows-1252", u"no-such-charset", 1252},
        {"a META for another header", httpEquiv, u"Content-Type", u"refresh", 1252},
        {"a META while the XML declaration comes first", xmlFirst, u"charset=\"windows-1252\"",
         u"charset=\"utf-8\"", 1252},
        {"the XML declaration that comes first", xmlFirst, u"encoding=\"windows-1252\"",
         u"encoding=\"utf-8\"", 65001},
        {"a META added to a page that declared nothing", "<html><head></head><body>caf\xE9</body></html>",
         u"<head>", u"<head><meta charset=\"utf-8\">", 65001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        doc.SetRequestedLoadCodePage(1252);
        Open(doc, "page.html", c.page);
        ASSERT_EQ(doc.GetCodePage(), 1252);
        // The save writes the text in the code page the page now declares, also when nothing
        // asked for the tree since the edit.
        EditText(doc, c.from, c.to, false);
        const std::string saved = Save(doc);
        EXPECT_EQ(doc.GetCodePage(), c.codePage);
        const std::string cafe = c.codePage == 65001 ? "caf\xC3\xA9" : "caf\xE9";
        EXPECT_NE(saved.find(cafe), std::string::npos);
        EXPECT_TRUE(host.keys.empty());
    }
}

TEST_F(KernoDocCodePageTest, ACodePageThatCannotHoldTheTextWarnsAndLosesNothing)
{
    const std::string bytes =
        "<html><head><meta charset=\"utf-8\"></head><body>\xE6\x97\xA5\xE6\x9C\xAC caf\xC3\xA9</body></html>";
    for (const bool user : {true, false})
    {
        SCOPED_TRACE(user ? "user document" : "internal document");
        host.keys.clear();
        KernoDoc doc;
        Open(doc, "page.html", bytes);
        doc.SetUserDocument(user);
        ASSERT_EQ(doc.GetCodePage(), 65001);
        const std::u16string before = Source(doc);

        EditText(doc, u"\"utf-8\"", u"\"windows-1252\"");
        EXPECT_EQ(doc.GetCodePage(), 1252);
        if (user)
            EXPECT_EQ(host.keys, std::vector<std::u16string>{kWarning});
        else
            EXPECT_TRUE(host.keys.empty());
        std::u16string expected = before;
        expected.replace(expected.find(u"\"utf-8\""), 7, u"\"windows-1252\"");
        EXPECT_EQ(Source(doc), expected) << "the text keeps the characters the code page lacks";

        // Undoing the edit gives back the code page as a change back: no previous one is left.
        ASSERT_EQ(doc.Undo(), S_OK);
        doc.GetRoot();
        EXPECT_EQ(doc.GetCodePage(), 65001);
        EXPECT_EQ(doc.GetPreviousCodePage(), -1);
        EXPECT_EQ(Save(doc), bytes);
        EXPECT_EQ(host.keys.size(), user ? 1u : 0u) << "nothing more to warn of";
    }
}

TEST_F(KernoDocCodePageTest, UndoBringsBackTheCodePageThatStoodWithTheDeclaration)
{
    // The signed UTF-8 file contradicts its META: undoing an edit of the META must return to
    // UTF-8, not to what the returning META names.
    struct Case
    {
        const char* name;
        const char* file;
        std::string bytes;
        const char16_t* from;
        const char16_t* to;   // the first edit
        const char16_t* then; // a second edit of the same declaration
        int edited;
        int editedTwice;
    };
    const Case cases[] = {
        {"charset META", "a.html", kBom + "<meta charset=\"windows-1252\"><p>caf\xC3\xA9</p>",
         u"windows-1252", u"iso-8859-2", u"iso-8859-15", 28592, 28605},
        {"XML declaration", "b.xml",
         kBom + "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<r>caf\xC3\xA9</r>", u"windows-1252",
         u"iso-8859-2", u"iso-8859-15", 28592, 28605},
    };
    for (const Case& c : cases)
        for (const bool lazy : {false, true})
        {
            // Lazily, the tree (and with it the code page) catches up only after both edits.
            SCOPED_TRACE(std::string(c.name) + (lazy ? ", tree caught up once" : ""));
            KernoDoc doc;
            Open(doc, c.file, c.bytes);
            ASSERT_EQ(doc.GetCodePage(), 65001);

            EditText(doc, c.from, c.to, !lazy);
            if (!lazy)
            {
                EXPECT_EQ(doc.GetCodePage(), c.edited);
            }
            EditText(doc, c.to, c.then);
            EXPECT_EQ(doc.GetCodePage(), c.editedTwice);

            ASSERT_EQ(doc.Undo(), S_OK);
            doc.GetRoot();
            EXPECT_EQ(doc.GetCodePage(), c.edited);
            ASSERT_EQ(doc.Redo(), S_OK);
            doc.GetRoot();
            EXPECT_EQ(doc.GetCodePage(), c.editedTwice) << "redo makes the edit again";

            ASSERT_EQ(doc.Undo(), S_OK);
            ASSERT_EQ(doc.Undo(), S_OK);
            doc.GetRoot();
            EXPECT_EQ(doc.GetCodePage(), 65001);
            EXPECT_EQ(Save(doc), c.bytes);
            EXPECT_TRUE(host.keys.empty());
        }
}

TEST_F(KernoDocCodePageTest, UndoingAnEncodingChangeRestoresTheCodePage)
{
    const std::string bytes = "<html><head><meta charset=\"utf-8\"></head><body>caf\xC3\xA9</body></html>";
    KernoDoc doc;
    Open(doc, "page.html", bytes);
    ASSERT_EQ(doc.SetDocumentEncoding(1252), S_OK);
    EXPECT_EQ(doc.GetCodePage(), 1252);
    EXPECT_EQ(Save(doc), "<html><head><meta charset=\"windows-1252\"></head><body>caf\xE9</body></html>");

    ASSERT_EQ(doc.Undo(), S_OK);
    doc.GetRoot();
    EXPECT_EQ(doc.GetCodePage(), 65001);
    EXPECT_EQ(Save(doc), bytes);
}

// Page Properties sets the code page itself; undoing it brings the one before back even on a
// page that declares none. Undoing another edit leaves the code page alone.
TEST_F(KernoDocCodePageTest, UndoingPagePropertiesRestoresTheCodePageOfAnUndeclaredPage)
{
    struct Case
    {
        const char* name;
        int editType;
        int codePageAfterUndo;
    };
    const Case cases[] = {
        {"page properties", 88, 65001},
        {"code view edit", DocEditType::kEditSource, 1252},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        Open(doc, "page.html", "<html><head><title>a</title></head><body>text</body></html>");
        ASSERT_EQ(doc.GetCodePage(), 65001);
        doc.BeginEdit(nullptr, EditDescriptor(c.editType));
        doc.SetCodePage(1252);
        ASSERT_TRUE(doc.ApplySplice(SourceSplice{Source(doc).find(u"<title>") + 7, u"a", u"b"}, false));
        doc.EndEdit();
        doc.GetRoot();
        ASSERT_EQ(doc.GetCodePage(), 1252);

        ASSERT_EQ(doc.Undo(), S_OK);
        doc.GetRoot();
        EXPECT_EQ(doc.GetCodePage(), c.codePageAfterUndo);
        EXPECT_EQ(Source(doc), u"<html><head><title>a</title></head><body>text</body></html>");
    }
}
