#include "DocumentTestSupport.h"

#include "document/EncodingDeclarations.h"

using namespace doctest;

TEST(EncodingDeclarationsTest, RewritesEachKindOfDeclaration)
{
    struct Case
    {
        const char* name;
        bool styleSheet;
        bool addMissing;
        const char16_t* before;
        const char16_t* after;
    };
    const Case cases[] = {
        {"http-equiv META", false, false,
         u"<head><META HTTP-EQUIV=\"content-type\" content='text/html; charset=iso-8859-1'></head>",
         u"<head><META HTTP-EQUIV=\"content-type\" content='text/html; charset=shift_jis'></head>"},
        {"charset META", false, false, u"<head><meta charset=utf-8></head>",
         u"<head><meta charset=shift_jis></head>"},
        {"first charset META only", false, false,
         u"<meta name=\"x\" content=\"charset=a\"><meta charset=\"a\"><meta charset=\"b\">",
         u"<meta name=\"x\" content=\"charset=a\"><meta charset=\"shift_jis\"><meta charset=\"b\">"},
        {"XML declaration with encoding", false, false, u"<?xml version=\"1.0\" encoding='UTF-8'?><a/>",
         u"<?xml version=\"1.0\" encoding='shift_jis'?><a/>"},
        {"XML declaration without encoding", false, false, u"<?xml version=\"1.0\"?><a/>",
         u"<?xml version=\"1.0\" encoding=\"shift_jis\"?><a/>"},
        {"XML declaration and META together", false, false,
         u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html><head><meta charset=\"utf-8\"/></head></html>",
         u"<?xml version=\"1.0\" encoding=\"shift_jis\"?>\n<html><head><meta "
         u"charset=\"shift_jis\"/></head></html>"},
        {"nothing declared, nothing added", false, false, u"<html><head></head></html>",
         u"<html><head></head></html>"},
        {"META added to an HTML5 head", false, true,
         u"<!DOCTYPE html><html><head><title>t</title></head></html>",
         u"<!DOCTYPE html><html><head><title>t</title><meta charset=\"shift_jis\"></head></html>"},
        {"META added to an older head", false, true, u"<html><head></head></html>",
         u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
         u"charset=shift_jis\"></head></html>"},
        {"@charset rewritten", true, false, u"  @charset \"utf-8\";\nbody{}",
         u"  @charset \"shift_jis\";\nbody{}"},
        {"@charset added", true, true, u"body { color: red }",
         u"@charset \"shift_jis\";\nbody { color: red }"},
        {"@charset too short a sheet", true, true, u"a{}", u"a{}"},
        {"@charset left alone in HTML", false, false, u"@charset \"utf-8\"; p{}", u"@charset \"utf-8\"; p{}"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EncodingDeclarationOptions o;
        o.styleSheet = c.styleSheet;
        o.addMissing = c.addMissing;
        EXPECT_EQ(RewriteEncodingDeclarations(c.before, u"shift_jis", o), c.after);
    }
}

TEST(EncodingDeclarationsTest, CharsetValues)
{
    EXPECT_TRUE(HasCharsetValue(u"text/html; CHARSET=utf-8"));
    EXPECT_FALSE(HasCharsetValue(u"text/html; charset= utf-8"));
    EXPECT_FALSE(HasCharsetValue(u"text/html; charset="));
    EXPECT_EQ(FindCharsetInContent(u"text/html; Charset= Shift_JIS\" "), u"Shift_JIS");
    EXPECT_EQ(FindCharsetInContent(u"text/html"), u"");
}

TEST(EncodingDeclarationsTest, DocumentChangesEncodingAsOneUnmodifyingEdit)
{
    const auto folder = ScratchFolder("set-encoding");
    const auto page = folder / "page.html";
    WriteBytes(page,
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html><head><meta http-equiv=\"Content-Type\" "
               "content=\"text/html; charset=utf-8\"></head><body>\xe6\x97\xa5</body></html>");
    KernoDoc doc;
    auto h = std::make_unique<SpliceHistory>();
    SpliceHistory* history = h.get();
    doc.SetHistory(std::move(h));
    ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
    ASSERT_EQ(doc.GetCodePage(), 65001);

    EXPECT_EQ(doc.SetDocumentEncoding(932), S_OK);
    EXPECT_EQ(doc.GetCodePage(), 932);
    EXPECT_FALSE(doc.IsModified());
    ASSERT_EQ(history->undo.size(), 1u);
    EXPECT_EQ(history->undo[0].editType, 109);

    ASSERT_TRUE(doc.SaveDocument(PathText(page).c_str(), FALSE));
    EXPECT_EQ(ReadBytes(page),
              "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\n<html><head><meta "
              "http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\"></head><body>"
              "\x93\xfa</body></html>");
    // Reopened, the page reads back in the encoding it declares.
    KernoDoc again;
    ASSERT_TRUE(again.OnOpenDocument(PathText(page).c_str()));
    EXPECT_EQ(again.GetCodePage(), 932);

    EXPECT_EQ(doc.SetDocumentEncoding(123456), E_INVALIDARG);
}
