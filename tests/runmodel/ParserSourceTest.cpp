#include "runmodel/ParserSource.h"

#include "foundation/ZVFileWrapper.h"
#include "mfc/CFile.h"
#include "mfc/CMemFile.h"
#include "mfc/CString.h"
#include "runmodel/EntityCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace
{
std::u16string Drain(ParserSource& s)
{
    std::u16string out;
    for (char16_t c = s.GetChar(); c != ParserSource::kEnd; c = s.GetChar())
        out.push_back(c);
    return out;
}

class MemoryFile : public IParserSourceFile
{
public:
    explicit MemoryFile(std::string bytes, bool failing = false)
        : m_bytes(std::move(bytes)), m_failing(failing)
    {}
    std::int64_t GetLength() override { return static_cast<std::int64_t>(m_bytes.size()); }
    std::int64_t Read(char16_t* units, std::int64_t maxUnits) override
    {
        if (m_failing)
            throw std::runtime_error("read");
        ++reads;
        std::int64_t n = 0;
        for (; m_pos < m_bytes.size() && n < maxUnits; ++n)
            units[n] = static_cast<unsigned char>(m_bytes[m_pos++]);
        return n;
    }
    std::int64_t ReadBytes(std::uint8_t* bytes, std::int64_t maxBytes) override
    {
        std::int64_t n = 0;
        for (; m_pos < m_bytes.size() && n < maxBytes; ++n)
            bytes[n] = static_cast<std::uint8_t>(m_bytes[m_pos++]);
        return n;
    }
    std::int64_t GetPosition() override { return static_cast<std::int64_t>(m_pos); }
    void Seek(std::int64_t position) override { m_pos = static_cast<std::size_t>(position); }
    int reads = 0;

private:
    std::string m_bytes;
    std::size_t m_pos = 0;
    bool m_failing;
};

TEST(ParserSourceTest, TextSourceReadsRewindsAndPushesBack)
{
    const char16_t text[] = u"abc";
    ParserSource source;
    EXPECT_EQ(source.GetChar(), ParserSource::kEnd);
    ASSERT_EQ(source.SetWide(text, 3), 1);
    EXPECT_EQ(source.SetWide(text, 3), 0) << "a source takes one text only";
    EXPECT_EQ(source.PeekChar(), u'a');
    EXPECT_EQ(Drain(source), u"abc");
    const char16_t back[] = u"bc";
    EXPECT_EQ(source.PushBack(back, 2), 1);
    EXPECT_EQ(Drain(source), u"bc");
    source.Rewind();
    EXPECT_EQ(Drain(source), u"abc");
    EXPECT_EQ(source.PushBack(u"xyzw", 4), 0) << "no room in a borrowed text";

    ParserSource bytes;
    const std::uint8_t raw[] = {0x41, 0xE9};
    ASSERT_EQ(bytes.SetBytes(raw, 2), 1);
    EXPECT_EQ(Drain(bytes), u"A\u00e9");
    EXPECT_EQ(ParserSource().SetBytes(nullptr, 1), 0);
    EXPECT_EQ(ParserSource().SetWide(text, 0), 0);
}

TEST(ParserSourceTest, FileSourceReadsOnceAndSwallowsErrors)
{
    MemoryFile file("<p>hi");
    ParserSource source(&file);
    EXPECT_EQ(Drain(source), u"<p>hi");
    source.Rewind();
    EXPECT_EQ(Drain(source), u"<p>hi");
    EXPECT_EQ(file.reads, 1);
    const char16_t last[] = u"hi";
    EXPECT_EQ(source.PushBack(last, 2), 1);
    EXPECT_EQ(Drain(source), u"hi");

    MemoryFile broken("abc", true);
    ParserSource failing(&broken);
    EXPECT_EQ(failing.GetChar(), ParserSource::kEnd);
}

TEST(ParserSourceTest, DetectingSourceNamesCodePages)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool japanese;
        int codePage;
    } cases[] = {
        {"ascii", "<html>plain</html>", false, EntityCodec::GetDefaultCodePage()},
        {"one byte", "a", false, -1},
        {"utf-8", "caf\xC3\xA9 \xE2\x82\xAC", false, 65001},
        {"broken utf-8", "caf\xC3\x41\xE9\xE9", false, -1},
        {"shift-jis on a japanese system", "\x82\xA0\x82\xA2", true, 932},
        {"shift-jis elsewhere", "\x82\xA0\x82\xA2", false, -1},
        {"euc-jp", "\xF0\xA1", true, 51932},
        {"control bytes", "a\x01b", false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EcodingDetectParserSource::SetJapaneseSystem(c.japanese);
        EcodingDetectParserSource source;
        source.ResetStatistics();
        ASSERT_EQ(source.SetBytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                  static_cast<std::int32_t>(c.bytes.size())),
                  1);
        while (source.GetByte() != ParserSource::kEnd)
        {}
        EXPECT_EQ(source.DetectedCodePage(), c.codePage);
    }
    EcodingDetectParserSource::SetJapaneseSystem(false);

    // Units read again after a push back are not counted twice.
    EcodingDetectParserSource source;
    const char16_t text[] = u"\u00e9a";
    ASSERT_EQ(source.SetWide(text, 2), 1);
    EXPECT_EQ(source.GetChar(), 0xE9);
    EXPECT_EQ(source.PushBack(text, 1), 1);
    EXPECT_EQ(source.GetChar(), 0xE9);
    EXPECT_EQ(source.GetChar(), u'a');
    source.Rewind();
    EXPECT_EQ(Drain(source), u"\u00e9a") << "a UTF-16 text stays UTF-16 after a rewind";

    MemoryFile file("caf\xC3\xA9s");
    EcodingDetectParserSource overFile(&file);
    std::u16string bytes;
    for (char16_t c = overFile.GetByte(); c != ParserSource::kEnd; c = overFile.GetByte())
        bytes.push_back(c);
    EXPECT_EQ(bytes.size(), 6u);
    EXPECT_EQ(overFile.DetectedCodePage(), 65001);
}

TEST(ParserSourceTest, ReaderSourceHandsOutTheDecodedText)
{
    const char* tmp = std::getenv("ZV_TEST_TMP");
    const std::filesystem::path folder =
        std::filesystem::path(tmp ? tmp : "/tmp/zv-runmodel") / "parser-source";
    std::filesystem::create_directories(folder);
    // Long enough that a reader answering in pieces would show.
    std::string longText;
    for (int i = 0; i < 40000; ++i)
        longText += "<p>caf\xC3\xA9</p>";
    struct Case
    {
        const char* name;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"UTF-8", "<p>caf\xC3\xA9 \xE2\x82\xAC</p>", u"<p>caf\u00e9 \u20ac</p>"},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF"
         "a<b>",
         u"a<b>"},
        {"UTF-16 with a byte-order mark", std::string("\xFF\xFEx\0<\0", 6), u"x<"},
        {"long text", longText, CString::FromUtf8(longText).GetString()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder / "page.html";
        std::ofstream(path, std::ios::binary) << c.bytes;
        CFile file(CString::FromUtf8(path.string()), CFile::modeRead | CFile::typeBinary);
        ZVFileWrapper reader;
        reader.Attach(&file);
        ParserSource source(&reader);
        const std::u16string first = Drain(source);
        EXPECT_EQ(first.size(), c.text.size());
        EXPECT_TRUE(first == c.text);
        source.Rewind();
        EXPECT_TRUE(Drain(source) == c.text) << "the same text after a rewind";
    }

    // A memory file holds UTF-16 text already.
    std::u16string units = u"<i>\u00e9</i>";
    CMemFile memory(reinterpret_cast<BYTE*>(units.data()), static_cast<UINT>(units.size() * 2));
    ZVFileWrapper memoryReader;
    memoryReader.Attach(&memory);
    ParserSource overMemory(&memoryReader);
    EXPECT_TRUE(Drain(overMemory) == units);

    ZVFileWrapper unattached;
    ParserSource none(&unattached);
    EXPECT_EQ(none.GetChar(), ParserSource::kEnd);
}
} // namespace
