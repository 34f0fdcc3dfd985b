#include "ParseWriteSupport.h"
#include "RunTreeBuilder.h"

#include "foundation/CodePageConversion.h"
#include "foundation/KernoStream.h"
#include "runmodel/HTMLOutput.h"
#include "runmodel/RunModelIds.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using zvtest::U16;
using zvtest::U8;

namespace
{
// Collects characters and boundary marks; fails once its capacity is used up.
class RecordingStream : public KernoStreamBase
{
public:
    explicit RecordingStream(std::size_t capacity = SIZE_MAX) : KernoStreamBase(-1), m_capacity(capacity) {}
    BOOL PutChar(char16_t c, int) override
    {
        if (text.size() >= m_capacity)
            return FALSE;
        text += c;
        return TRUE;
    }
    BOOL PutString(const char16_t* s) override
    {
        for (; *s; ++s)
            if (!PutChar(*s, 0))
                return FALSE;
        return TRUE;
    }
    void Mark(int event) override { marks += static_cast<char>('0' + event); }
    std::u16string text;
    std::string marks;

private:
    std::size_t m_capacity;
};

class CrLfFormat : public IHTMLOutputFormat
{
public:
    int GetLineEndMode() override { return 3338; }
    std::u16string GetTagName(KERNO_TAG_ID id, std::uint32_t* flags) override
    {
        return Lower(IHTMLOutputFormat::GetTagName(id, flags));
    }
    std::u16string GetAttrName(KERNO_TAG_ID tag, KERNO_ATTR_ID id) override
    {
        return Lower(IHTMLOutputFormat::GetAttrName(tag, id));
    }
    bool IsFlagAttribute(KERNO_TAG_ID, KERNO_ATTR_ID id) override
    {
        return id == LookupAttrId(u"checked", false, true);
    }

private:
    static std::u16string Lower(std::u16string n)
    {
        for (char16_t& c : n)
            if (c >= u'A' && c <= u'Z')
                c += 32;
        return n;
    }
};

void SetProp(::Run* run, std::int64_t key, const std::string& value)
{
    SetTranslatedValueString(run->m_props, key, U16(value));
}
} // namespace

class HTMLOutputTest : public zvtest::RunTreeTest
{
protected:
    ~HTMLOutputTest() override
    {
        SetHTMLOutputServices({});
        SetHTMLGeneratorServices({});
    }
    std::string Write(const HTMLOutputOptions& options = {}, unsigned bits = 0,
                      IHTMLOutputFormat* format = nullptr, RunRange* range = nullptr)
    {
        HTMLOutput out(format ? format : &plain, &TagInfoTable::DocumentTable(), &codec, nullptr, options);
        RecordingStream stream;
        EXPECT_TRUE(out.WriteRange(range ? *range : ContentRange(&root), &stream, bits));
        marks = stream.marks;
        return U8(stream.text);
    }

    IHTMLOutputFormat plain;
    EntityCodec codec{1252};
    std::string marks;
};

TEST_F(HTMLOutputTest, OptionsOfSavingAndCopying)
{
    struct Case
    {
        const char* name;
        const char* tree;
        HTMLOutputOptions options;
        unsigned bits;
        const char* html;
    };
    const Case cases[] = {
        {"text is entity-encoded", "P(\"a<b\")", {}, 0, "<P>a&lt;b</P>"},
        {"no encoding at all", "P(\"a<b\")", {}, HTMLOutput::kNoEntityEncoding, "<P>a<b</P>"},
        {"server markup as a placeholder",
         "P(\"a\" !?php x?!)",
         {.writeDirectives = false},
         0,
         "<P>a<zv-delim></P>"},
        {"invalid markup is written unchanged", "?<p  x?", {}, 0, "<p  x"},
        {"a locked region as its source",
         "LX:BEGINLOCK{ORIG=%3Cb%3E}/ \"x\" LX:ENDLOCK/ \"y\"",
         {},
         0,
         "<b>y"},
        {"a locked region as a placeholder",
         "LX:BEGINLOCK{ORIG=x}/ \"x\" LX:ENDLOCK/",
         {.writeDirectives = false},
         0,
         "<zv-delim>"},
        {"a locked region without its source is left out",
         "LX:BEGINLOCK/ B(\"x\") LX:ENDLOCK/ \"y\"",
         {},
         0,
         "y"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        Build(c.tree);
        EXPECT_EQ(Write(c.options, c.bits), c.html);
    }
}

TEST_F(HTMLOutputTest, BooleanAttributesAndUnclosedEndTags)
{
    CrLfFormat format;
    ::Run* input = Build("INPUT{checked=}/");
    EXPECT_EQ(Write({.minimizeBooleanAttributes = true}, 0, &format), "<input checked>");
    EXPECT_EQ(Write({}, 0, &format), "<input checked=\"\">");
    (void)input;
    factory.FreeChildren(&root);
    ::Run* b = Build("B(\"x\") \"\n\"");
    SetTranslatedValueByName(b->m_props, u"zvunclosed_end_tag", u"TRUE");
    EXPECT_EQ(Write({}, 0, &format), "<b>x</b\r\n");
}

TEST_F(HTMLOutputTest, LiveEditIdentifiers)
{
    SetHTMLOutputServices({.assigningLiveEditIds = [] { return true; },
                           .liveEditId = [](::Run* run) { return U16(std::to_string(run->m_tagId)); }});
    Build("P(B(\"x\"))");
    EXPECT_EQ(Write(), "<P data_liveedit_tagid=\"204\"><B data_liveedit_tagid=\"17\">x</B></P>");
    SetHTMLOutputServices({});
    factory.FreeChildren(&root);
    Build("P{data_liveedit_tagid=7;align=left}(\"x\")");
    EXPECT_EQ(Write({.stripLiveEditIds = true}), "<P ALIGN=\"left\">x</P>");
    SetHTMLGeneratorServices({.preference = [](const char16_t*, const char16_t* key, int def) {
        return std::u16string_view(key) == u"Show Data Attribute tag ID" ? 1 : def;
    }});
    EXPECT_EQ(Write({.stripLiveEditIds = true}), "<P data_liveedit_tagid=\"7\" ALIGN=\"left\">x</P>");
}

TEST_F(HTMLOutputTest, MarksAndOffsets)
{
    ::Run* p = Build("P{align=left}(\"ab\" BR/)");
    std::vector<std::int64_t> offsets;
    std::map<const ::Run*, std::int64_t> tags;
    EXPECT_EQ(Write({.tagOffsets = &tags, .offsets = &offsets}), "<P ALIGN=\"left\">ab<BR></P>");
    EXPECT_EQ(marks, "60123457"
                     "6017");
    EXPECT_EQ(offsets, (std::vector<std::int64_t>{0, 16, 18}));
    EXPECT_EQ(tags[p], 0);
}

TEST_F(HTMLOutputTest, PartialRangesKeepTheirFormatting)
{
    ::Run* body = Build("BODY(DIV{class=box}(P{class=para}(\"x \" B(\"bold\") \" y\")))");
    ::Run* p = ::Run::GetFirstChild(::Run::GetFirstChild(body));
    ::Run* text = ::Run::GetFirstChild(::Run::GetNextSibling(::Run::GetFirstChild(p)));
    RunRange inWord(text, 1, text, 3, 2);
    EXPECT_EQ(Write({}, 0, nullptr, &inWord), "ol");
    EXPECT_EQ(Write({}, HTMLOutput::kWrapPartialRange | HTMLOutput::kWrapInlineOnly, nullptr, &inWord),
              "<B>ol</B>");
    std::set<std::u16string> classes;
    HTMLOutput out(&plain, &TagInfoTable::DocumentTable(), &codec, nullptr);
    RecordingStream stream;
    ASSERT_TRUE(out.WriteRange(inWord, &stream, HTMLOutput::kWrapPartialRange, &classes));
    EXPECT_EQ(U8(stream.text), "<P CLASS=\"para\"><B>ol</B></P>") << "the flow containers are left out";
    EXPECT_EQ(classes, (std::set<std::u16string>{u"para"}));
}

TEST_F(HTMLOutputTest, AFullStreamStopsTheWriter)
{
    Build("P(\"" + std::string(100, 'x') + "\")");
    HTMLOutput out(&plain, &TagInfoTable::DocumentTable(), &codec, nullptr);
    RecordingStream stream(10);
    EXPECT_FALSE(out.WriteRange(ContentRange(&root), &stream, 0));
    EXPECT_EQ(stream.text.size(), 10u);
}

TEST_F(HTMLOutputTest, ParsedPagesComeBackByteForByte)
{
    zvtest::StNoRewriting noRewriting;
    EntityCodec utf8(65001);
    const std::filesystem::path folder = std::filesystem::path(ZV_FIXTURES_DIR) / "runmodel" / "pages";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        CString text;
        CStringFromUTF8(bytes.str().c_str(), text);
        const std::u16string source = text.GetString();
        factory.FreeChildren(&root);
        zvtest::ParseWithoutRepairs(factory, root, utf8, source);
        struct SourceLineEnds : IHTMLOutputFormat
        {
            int mode = 10;
            int GetLineEndMode() override { return mode; }
        } format;
        format.mode = zvtest::LineEndModeOf(source);
        HTMLOutput out(&format, &TagInfoTable::DocumentTable(), &utf8, nullptr);
        RecordingStream stream;
        ASSERT_TRUE(out.WriteRange(ContentRange(&root), &stream, 0));
        EXPECT_EQ(U8(stream.text), U8(source));
    }
}
