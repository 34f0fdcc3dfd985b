// Pages parsed with the repairs off and written back from the unmodified tree come back
// byte for byte, and parse again into the same tree.

#include "ParseWriteSupport.h"
#include "RunTreeBuilder.h"

#include "foundation/CodePageConversion.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using zvtest::U8;

namespace
{
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
} // namespace

class HTMLGeneratorPagesTest : public zvtest::RunTreeTest
{
protected:
    zvtest::StNoRewriting noRewriting;
    EntityCodec codec{65001};
};

TEST_F(HTMLGeneratorPagesTest, FixturePagesComeBackByteForByte)
{
    const std::filesystem::path folder = std::filesystem::path(ZV_FIXTURES_DIR) / "runmodel" / "pages";
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        SCOPED_TRACE(entry.path().filename().string());
        CString text;
        CStringFromUTF8(ReadBytes(entry.path()).c_str(), text);
        const std::u16string source = text.GetString();

        factory.FreeChildren(&root);
        zvtest::ParseWithoutRepairs(factory, root, codec, source);
        const std::u16string tree = zvtest::DescribeTree(&root);
        const std::u16string written = zvtest::WriteTree(root, codec, zvtest::LineEndModeOf(source));
        std::size_t at = 0;
        while (at < source.size() && at < written.size() && source[at] == written[at])
            ++at;
        EXPECT_EQ(U8(written), U8(source)) << "first difference at " << at;

        factory.FreeChildren(&root);
        zvtest::ParseWithoutRepairs(factory, root, codec, written);
        EXPECT_TRUE(zvtest::DescribeTree(&root) == tree) << "the written page parses into another tree";
        ++pages;
    }
    EXPECT_GE(pages, 4);
}

TEST_F(HTMLGeneratorPagesTest, BrokenInputSurvivesTheRoundTrip)
{
    const char* cases[] = {
        "<p>unclosed <b>bold <i>both</p> tail",
        "a < b && c > d <",
        "<!-- never closed <p>",
        "<div class=\"x\" id='y' z=w empty>t</div></div></span>",
        "<script>if (a<b) document.write('</p>')</script><style>p>b{}</style>",
        "<p>x</q><table><td>cell</table>&amp;&lt;&#65;&zz;",
        "<a href=\"x?a=1&b=2\">l</a ><br/ ><img src=x alt=\"\">",
    };
    for (const char* c : cases)
    {
        SCOPED_TRACE(c);
        const std::u16string source = zvtest::U16(c);
        factory.FreeChildren(&root);
        zvtest::ParseWithoutRepairs(factory, root, codec, source);
        EXPECT_EQ(U8(zvtest::WriteTree(root, codec, 10)), c);
    }
}
