#include "document/TempKernoDoc.h"

#include "DocumentTestSupport.h"
#include "foundation/CodePageConversion.h"
#include "mfc/CException.h"

#include <string>
#include <vector>

namespace
{
struct RecordingObserver : ITempKernoDocObserver
{
    void OnParseResult(KernoDoc* doc, int result, unsigned flags) override
    {
        parses.push_back({doc, result, flags});
    }
    void OnLoadSaveException(KernoDoc* doc, const CFileException& error, bool saving) override
    {
        exceptions.push_back({doc, error.m_cause, saving});
    }
    struct Parse
    {
        KernoDoc* doc;
        int result;
        unsigned flags;
    };
    struct Exception
    {
        KernoDoc* doc;
        int cause;
        bool saving;
    };
    std::vector<Parse> parses;
    std::vector<Exception> exceptions;
};

TEST(TempKernoDocTest, OpensEditsAndSavesReportingParsesToTheObserver)
{
    const auto dir = doctest::ScratchFolder("temp-kerno-doc-open");
    doctest::WriteBytes(dir / "page.html", "<p>one</p>");
    RecordingObserver observer;
    TempKernoDoc doc(&observer, 2);
    EXPECT_EQ(doc.GetCodePage(), static_cast<int>(GetSystemCodePage()));

    int lastError = -1;
    ASSERT_TRUE(doc.OpenDocument(doctest::PathText(dir / "page.html").c_str(), &lastError));
    EXPECT_EQ(lastError, 0);
    ASSERT_EQ(observer.parses.size(), 1u);
    EXPECT_EQ(observer.parses[0].doc, &doc);
    EXPECT_EQ(observer.parses[0].flags, 2u | TempKernoDoc::kParseIntlStrings);

    std::u16string source;
    doc.GetSource(source);
    EXPECT_EQ(source, u"<p>one</p>");
    doc.ReplaceSourceText(u"<p>two</p>", 10, 0, FALSE);
    ASSERT_TRUE(doc.SaveDocumentAs(doctest::PathText(dir / "out.html").c_str(), &lastError));
    EXPECT_EQ(lastError, 0);
    EXPECT_EQ(doctest::ReadBytes(dir / "out.html"), "<p>two</p>");
    EXPECT_TRUE(observer.exceptions.empty());
}

TEST(TempKernoDocTest, StyleSheetParsesDoNotCaptureLocalisableStrings)
{
    EXPECT_EQ(TempKernoDoc(nullptr, TempKernoDoc::kParseCss).EffectiveParseFlags(), TempKernoDoc::kParseCss);
    EXPECT_EQ(TempKernoDoc(nullptr, 0).EffectiveParseFlags(), TempKernoDoc::kParseIntlStrings);
}

TEST(TempKernoDocTest, FailuresSetTheLastErrorAndReachTheObserverOnly)
{
    const auto dir = doctest::ScratchFolder("temp-kerno-doc-errors");
    doctest::WriteBytes(dir / "page.html", "<p>kept</p>");
    struct Case
    {
        const char* name;
        bool saving;
        std::string path; // relative to the scratch folder
        int lastError;
    };
    const Case cases[] = {
        {"missing file", false, "absent.html", TempKernoDoc::kErrorNotFound},
        {"missing folder", false, "no/such/page.html", TempKernoDoc::kErrorNotFound},
        {"folder read as a file is refused", false, ".", TempKernoDoc::kErrorLoadAccessDenied},
        {"save into missing folder", true, "no/such/out.html", TempKernoDoc::kErrorNotFound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingObserver observer;
        TempKernoDoc doc(&observer);
        ASSERT_TRUE(doc.OpenDocument(doctest::PathText(dir / "page.html").c_str()));
        observer.parses.clear();

        const std::u16string path = doctest::PathText(dir / c.path);
        int lastError = -1;
        const BOOL ok = c.saving ? doc.SaveDocumentAs(path.c_str(), &lastError)
                                 : doc.OpenDocument(path.c_str(), &lastError);
        EXPECT_FALSE(ok);
        EXPECT_EQ(lastError, c.lastError);
        EXPECT_EQ(doc.GetLastError(), c.lastError);
        ASSERT_EQ(observer.exceptions.size(), 1u);
        EXPECT_EQ(observer.exceptions[0].doc, &doc);
        EXPECT_EQ(observer.exceptions[0].saving, c.saving);
        EXPECT_TRUE(observer.parses.empty());

        // What the document held survives the failure.
        std::u16string source;
        doc.GetSource(source);
        EXPECT_EQ(source, u"<p>kept</p>");
    }
}

TEST(TempKernoDocTest, WithoutAnObserverFailuresAreStillCounted)
{
    TempKernoDoc doc;
    EXPECT_FALSE(doc.OpenDocument(u"/nonexistent-folder-zv/page.html"));
    EXPECT_EQ(doc.GetLastError(), TempKernoDoc::kErrorNotFound);
}
} // namespace
