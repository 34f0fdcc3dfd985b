#include "foundation/ZVFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
class ZVFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("ZV_TEST_TMP");
        dir = std::filesystem::path(tmp ? tmp : "/tmp/zv-foundation") / "zvfile";
        std::filesystem::create_directories(dir);
        path = dir / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt");
    }
    void put(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
    std::string bytes() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    CString name() const { return CString::FromUtf8(path.string()); }

    std::filesystem::path dir, path;
};

TEST_F(ZVFileTest, WritesCountUnitsAndNormalisesLineEnds)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        bool addLineEnd;
        std::string expected;
    };
    const Case cases[] = {
        {"mixed line ends", u"a\rb\nc\r\nd\n\re", false, "a\r\nb\r\nc\r\nd\r\ne"},
        {"line end added", u"abc", true, "abc\r\n"},
        {"no second line end", u"abc\n", true, "abc\r\n"},
        {"empty with line end", u"", true, "\r\n"},
        {"utf-8", u"caf\u00e9", false, "caf\xC3\xA9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            ZVFile file(name().GetString(), CFile::modeCreate | CFile::modeWrite, 65001);
            file.WriteText(c.text.data(), static_cast<int>(c.text.size()), c.addLineEnd);
            file.Close();
        }
        EXPECT_EQ(bytes(), c.expected);
    }
    ZVFile file(name().GetString(), CFile::modeCreate | CFile::modeWrite, 1252);
    file.Write(u"abc", 3);
    file.Close();
    EXPECT_EQ(bytes(), "abc") << "the count is in characters";
}

TEST_F(ZVFileTest, ReadsLines)
{
    put("ab\r\ncd\n\nlast");
    ZVFile file(name().GetString(), CFile::modeRead, 65001);
    char line[16];
    ASSERT_TRUE(file.ReadByteLine(line, sizeof line));
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(file.GetPosition(), 4u);
    CString text;
    EXPECT_TRUE(file.ReadLine(text));
    EXPECT_EQ(text.ToUtf8(), "cd");
    EXPECT_TRUE(file.ReadLine(text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(file.ReadLine(text));
    EXPECT_EQ(text.ToUtf8(), "last");
    EXPECT_FALSE(file.ReadLine(text));
}

TEST_F(ZVFileTest, ReadAllTextDetectsAndSkipsTheMark)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int presetCodePage; // 0: detect
        const char16_t* text;
        int codePage;
    };
    const Case cases[] = {
        {"utf-8 mark", "\xEF\xBB\xBFhi", 0, u"hi", 65001},
        {"meta charset", "<meta charset=iso-8859-1>\xE9", 0, u"<meta charset=iso-8859-1>\u00e9", 1252},
        {"fixed encoding still skips the mark", "\xEF\xBB\xBF\x82\xA0", 932, u"\u3042", 932},
        {"utf-16le", std::string("\xFF\xFEh\0i\0", 6), 0, u"hi", 1200},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        put(c.bytes);
        ZVFile file(name().GetString(), CFile::modeRead, 65001);
        if (c.presetCodePage)
            file.SetEncoding(c.presetCodePage);
        CString text;
        file.ReadAllText(text, false);
        EXPECT_EQ(text, CString(c.text));
        EXPECT_EQ(file.GetCodePage(), c.codePage);
        EXPECT_EQ(file.GetPosition(), 0u);
    }
}

TEST_F(ZVFileTest, MarksAndProbes)
{
    put("\xEF\xBB\xBF"
        "abcd");
    ZVFile file(name().GetString(), CFile::modeRead, 65001);
    EXPECT_FALSE(file.HasBOM()) << "a mark counts only when ten bytes could be read";
    file.Seek(2, CFile::begin);
    file.SkipBOM();
    EXPECT_EQ(file.GetPosition(), 2u);
    file.SeekToBegin();
    file.SkipBOM();
    EXPECT_EQ(file.GetPosition(), 3u);

    put("  <?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>");
    ZVFile xml(name().GetString(), CFile::modeRead, 65001);
    EXPECT_TRUE(xml.HasXmlDeclaration());
    EXPECT_TRUE(xml.DetectXmlEncoding());
    EXPECT_EQ(xml.GetCodePage(), 1251);
    EXPECT_EQ(xml.GetEncodingState(), ZVFile::kFixed);
}

TEST_F(ZVFileTest, InvalidBytesSurviveAReadAndWrite)
{
    const std::string original = "ok \xFF\xFE bad \xC3 tail \xE9\x80 end";
    for (int cp : {65001, 932})
    {
        SCOPED_TRACE(cp);
        put(original);
        CString text;
        {
            ZVFile in(name().GetString(), CFile::modeRead, cp);
            in.SetEncoding(cp);
            in.ReadAllText(text, false);
        }
        {
            ZVFile out(name().GetString(), CFile::modeCreate | CFile::modeWrite, cp);
            out.Write(text.GetString(), static_cast<UINT>(text.GetLength()));
            out.Close();
        }
        EXPECT_EQ(bytes(), original);
    }
}
} // namespace
