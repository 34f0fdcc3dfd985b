#include "runmodel/DTDParseContext.h"

#include "runmodel/ParserSource.h"
#include "runmodel/TagRules.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
class BytesFile : public IParserSourceFile
{
public:
    explicit BytesFile(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::int64_t GetLength() override { return static_cast<std::int64_t>(m_bytes.size()); }
    std::int64_t Read(char16_t* units, std::int64_t max) override
    {
        std::int64_t n = 0;
        for (; m_pos < m_bytes.size() && n < max; ++n)
            units[n] = static_cast<unsigned char>(m_bytes[m_pos++]);
        return n;
    }
    std::int64_t ReadBytes(std::uint8_t* bytes, std::int64_t max) override
    {
        std::int64_t n = 0;
        for (; m_pos < m_bytes.size() && n < max; ++n)
            bytes[n] = static_cast<std::uint8_t>(m_bytes[m_pos++]);
        return n;
    }
    std::int64_t GetPosition() override { return static_cast<std::int64_t>(m_pos); }
    void Seek(std::int64_t position) override { m_pos = static_cast<std::size_t>(position); }

private:
    std::string m_bytes;
    std::size_t m_pos = 0;
};

TEST(DTDParseContextTest, FindsTheDeclarationOrTheSchemaLocation)
{
    struct Case
    {
        const char* name;
        const char* document;
        const char* declaration;
    } cases[] = {
        {"doctype first", "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"><html>",
         "DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\""},
        {"after a comment and an xml declaration", "<?xml version=\"1.0\"?>\n<!-- c -->\n<!doctype x>",
         "doctype x"},
        {"schema location", "<root xmlns:xsi=\"u\" xsi:schemaLocation=\"urn:a a.xsd\"><!DOCTYPE late>",
         "urn:a a.xsd"},
        {"neither", "<html><body>text</body></html>", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string doc = c.document;
        std::u16string text;
        DTDParseContext fromText;
        EXPECT_EQ(fromText.ReadDeclarationFromText(text, std::u16string(doc.begin(), doc.end())),
                  *c.declaration != 0);
        EXPECT_EQ(std::string(text.begin(), text.end()), c.declaration);

        BytesFile file(doc);
        DTDParseContext fromReader;
        fromReader.ReadDeclarationFromReader(text, file);
        EXPECT_EQ(std::string(text.begin(), text.end()), c.declaration);
        EXPECT_EQ(file.GetPosition(), 0) << "the reader is rewound";
    }
}

TEST(DTDParseContextTest, ValidTagArrayAndRecordQueries)
{
    ValidTagArray array;
    array.SetSize(4100);
    EXPECT_EQ(array.Size(), 4u);
    ValidTagInfo info;
    info.tagId = 4097;
    array.Set(1, info);
    EXPECT_EQ(array.GetAt(4097)->tagId, 4097u);
    EXPECT_EQ(array.GetAt(4096), nullptr);
    EXPECT_THROW(array.GetAt(4095), std::invalid_argument);
    EXPECT_THROW(array.GetAt(4100), std::invalid_argument);
    ValidTagArray copy;
    copy.CopyFrom(array);
    ASSERT_NE(copy.GetAt(4097), nullptr);
    EXPECT_NE(copy.GetAt(4097), array.GetAt(4097)) << "records are copied, not shared";

    const PairEntry any[] = {{283, 2}, {kPairEnd, 0}};
    const std::int64_t excluded[] = {17, -1};
    ValidTagInfo open;
    open.contentModel = any;
    EXPECT_TRUE(open.AllowsChild(17));
    open.exclusions = excluded;
    EXPECT_TRUE(open.AllowsChild(17)) << "excluded alone does not forbid";
    open.disallowed = excluded;
    EXPECT_FALSE(open.AllowsChild(17));
    EXPECT_TRUE(open.InAllowedChildren(17));

    const ValidTagInfo* input = TagRuleSet::DocumentRules().FindRecord(123);
    ASSERT_NE(input, nullptr);
    AttrRule scratch{};
    EXPECT_EQ(input->GetAttributeInfo(42, nullptr, &scratch)->flags, static_cast<std::int32_t>(0x80000000u));
    EXPECT_TRUE(input->AttributeAlwaysRecorded(42));
    EXPECT_FALSE(input->AttributeAlwaysRecorded(361));
    const AttrRule* value = input->GetAttributeInfo(361, nullptr, &scratch);
    EXPECT_EQ(value, &scratch);
    EXPECT_EQ(scratch.flags, 256);
    const AttrRule* bare = input->GetAttributeInfo(0, u"Checked", &scratch);
    EXPECT_EQ(bare->value, 42);
    EXPECT_LT(bare->flags, 0);
}
} // namespace
