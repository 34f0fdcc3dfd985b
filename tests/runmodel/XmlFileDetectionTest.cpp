#include "DocTypeTestSupport.h"

#include "runmodel/XmlFileDetection.h"

using namespace zvtest;

class XmlFileDetectionTest : public DocTypeTest
{
protected:
    void SetUp() override
    {
        DocTypeTest::SetUp();
        UseProjectConfiguration();
        LoadDocumentTypes();
    }
};

TEST_F(XmlFileDetectionTest, XmlTextAndStyleSheets)
{
    struct Case
    {
        const char16_t* file;
        const char16_t* head;
        bool checkXsl;
        bool xml;
    } cases[] = {
        {u"data.xml", u"", true, true},
        {u"notes.txt", u"", true, false},
        {u"notes.txt", u"<?xml version=\"1.0\"?>", true, true},
        {u"data.xml", u"text", true, false},
        {u"style.XSL", u"<?xml version=\"1.0\"?>", true, false},
        {u"style.xsl", u"<?xml version=\"1.0\"?>", false, true},
        {u"a", u"<?xml?><xsl:template>", true, false},
        {u"page.xml", u"<?XML?><xsl:template>", true, true}, // the check wants "<?xml" exactly
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.file).ToUtf8() + " " + CString(c.head).ToUtf8());
        EXPECT_EQ(IsXmlText(c.file, c.head, c.checkXsl), c.xml);
    }
    CString head;
    const std::string bytes = "\xEF\xBB\xBF<?xml version=\"1.0\"?><r/>";
    EXPECT_TRUE(IsXmlBytes(u"x.dat", reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), head, true));
    EXPECT_EQ(head.Left(5), u"<?xml");
    EXPECT_TRUE(XslCheckWanted()); // the shipped types include XSLT
}
