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

namespace
{
// The first text run of the subtree that holds exactly the text.
::Run* FindText(::Run* list, const std::string& text)
{
    for (::Run* r = ::Run::GetFirstChild(list); r; r = ::Run::GetNextSibling(r))
    {
        if (r->IsTextRun() && U8(AsRunText(r)->GetTextView()) == text)
            return r;
        if (r->IsListRun())
            if (::Run* found = FindText(r, text))
                return found;
    }
    return nullptr;
}
} // namespace

TEST_F(HTMLOutputTest, CopiedFragmentsKeepTheClassesOfTheirBlocks)
{
    constexpr unsigned kPartial = HTMLOutput::kWrapPartialRange;
    constexpr unsigned kInline = HTMLOutput::kWrapInlineOnly;
    constexpr unsigned kSpans = HTMLOutput::kInlineSpans;
    struct Case
    {
        const char* name;
        const char* tree;
        const char* startText;
        int startOffset;
        const char* endText;
        int endOffset;
        unsigned bits;
        bool spanShowsAsBlock; // through the view cache; else there is none
        const char* html;
    };
    const Case cases[] = {
        {"a word in a styled DIV", "BODY(DIV{class=box;style=color:red}(\"a word\"))", "a word", 3, "a word",
         5, kPartial | kSpans, false, "<SPAN CLASS=\"box\" STYLE=\"color:red\">or</SPAN>"},
        {"without SPAN wrappers the DIV is left out", "BODY(DIV{class=box}(\"a word\"))", "a word", 3,
         "a word", 5, kPartial, false, "or"},
        {"a block without class or style makes no SPAN", "BODY(DIV(\"a word\"))", "a word", 3, "a word", 5,
         kPartial | kSpans, false, "or"},
        {"a range holding paragraphs gets no SPAN", "BODY(DIV{class=box}(P(\"ab\") P(\"cd\")))", "ab", 1,
         "cd", 1, kPartial | kSpans, false, "<P>b</P><P>c</P>"},
        {"only the innermost block's classes are kept",
         "BODY(DIV{class=box}(P{class=para}(\"x \" B(\"bold\"))))", "bold", 1, "bold", 3,
         kPartial | kInline | kSpans, false, "<SPAN CLASS=\"para\"><B>ol</B></SPAN>"},
        {"an inline SPAN keeps only its class and style", "BODY(P(SPAN{class=hi;id=x}(\"word\")))", "word", 1,
         "word", 3, kPartial | kInline, false, "<SPAN CLASS=\"hi\">or</SPAN>"},
        {"a SPAN shown as a block is not kept", "BODY(P(SPAN{class=hi}(\"word\")))", "word", 1, "word", 3,
         kPartial | kInline, true, "or"},
        {"cells of one row keep the table around them", "BODY(TABLE(TR(TD(\"one\") TD(\"two\"))))", "one", 1,
         "two", 1, kPartial, false, "<TABLE><TR><TD>ne</TD><TD>t</TD></TR></TABLE>"},
        {"a server output element survives a table", "BODY(gqoutput{q=1}(TABLE(TR(TD(\"cell\")))))", "cell",
         1, "cell", 3, kPartial, false, "<gqoutput q=\"1\">el</gqoutput>"},
        {"another element does not", "BODY(zzwrap{q=1}(TABLE(TR(TD(\"cell\")))))", "cell", 1, "cell", 3,
         kPartial, false, "el"},
        {"dynamic content keeps an empty server output wrapper",
         "BODY(P(gqoutput{q=1}(\"ab\" lx_dynamic_content/ \"cd\")))", "ab", 1, "cd", 1, kPartial | kInline,
         false, "<gqoutput>b<lx_dynamic_content>c</gqoutput>"},
        {"without the wrapper rules, the ancestors the ends do not share",
         "BODY(DIV{class=box}(P(B(\"ab\")) P(\"cd\")))", "ab", 1, "cd", 1,
         HTMLOutput::kWrapNonCommonAncestors, false, "<P><B>b</B></P><P>c</P>"},
        {"without dynamic content there is none", "BODY(P(gqoutput{q=1}(\"ab\" BR/ \"cd\")))", "ab", 1, "cd",
         1, kPartial | kInline, false, "b<BR>c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        Build(c.tree);
        ::Run* start = FindText(&root, c.startText);
        ::Run* end = FindText(&root, c.endText);
        ASSERT_TRUE(start && end);
        SetHTMLOutputServices({});
        if (c.spanShowsAsBlock)
            SetHTMLOutputServices({.isBlockLevel = [](::Run* run) {
                return run->m_tagId == tagid::SPAN || ::Run::IsBlockElement(run, false);
            }});
        RunRange range(start, c.startOffset, end, c.endOffset, 2);
        std::set<std::u16string> classes;
        {
            HTMLOutput out(&plain, &TagInfoTable::DocumentTable(), &codec, nullptr, {.runFactory = &factory});
            RecordingStream stream;
            ASSERT_TRUE(out.WriteRange(range, &stream, c.bits, &classes));
            EXPECT_EQ(U8(stream.text), c.html);
            // A second pass frees the first one's wrappers and makes the same again.
            RecordingStream again;
            ASSERT_TRUE(out.WriteRange(range, &again, c.bits));
            EXPECT_EQ(again.text, stream.text);
        }
        EXPECT_EQ(classes.count(u"box") + classes.count(u"para") + classes.count(u"hi") > 0,
                  std::string(c.html).find("CLASS") != std::string::npos);
    }
}
