#include "RunTreeBuilder.h"

#include "mfc/CException.h"
#include "mfc/CMemFile.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLGenerator.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagRules.h"

#include <map>
#include <memory>

using zvtest::U16;
using zvtest::U8;

namespace
{
std::int64_t AttrId(const char16_t* name)
{
    return static_cast<std::int64_t>(LookupAttrId(name, false, true));
}

void SetProp(::Run* run, std::int64_t key, const std::string& value)
{
    SetTranslatedValueString(run->m_props, key, U16(value));
}

// The parser keeps a typed attribute as its lead-in (blank, name, "=" and quote) and its value.
void SetTypedAttr(::Run* run, const char16_t* name, const std::string& leadIn, const std::string& value)
{
    std::int64_t id = AttrId(name);
    AttrList::SetStrings(run->m_attrs, id, U16(value), nullptr, false);
    SetProp(run, id, leadIn);
}

// Records the events of a generation in order.
class RecordingTarget : public HTMLGenTarget
{
public:
    std::string log;
    std::string text;
    void Text(const char16_t* chars, int count) override
    {
        EXPECT_EQ(chars[count], 0);
        text += U8(std::u16string_view(chars, count));
        log += "text ";
    }
    void BeginText(::Run*, ::Run*, int) override { log += "<text "; }
    void EndText(::Run*) override { log += "text> "; }
    void BeginTag(::Run*) override { log += "<tag "; }
    void EndTag(::Run*) override { log += "tag> "; }
    void BeginDirective(::Run*, ::Run*, int) override { log += "<dir "; }
    void EndDirective(::Run*) override { log += "dir> "; }
    void BeginInvalid(::Run*, ::Run*, int) override { log += "<inv "; }
    void EndInvalid(::Run*) override { log += "inv> "; }
};

// Writes fail after the first block, as a full disk would.
class FailingFile : public CMemFile
{
public:
    void Write(const void*, UINT) override { AfxThrowFileException(CFileException::diskFull); }
};
} // namespace

class HTMLGeneratorTest : public zvtest::RunTreeTest
{
protected:
    ~HTMLGeneratorTest() override { SetHTMLGeneratorServices({}); }

    HTMLGenerator& Gen(int lineEnd = 10)
    {
        generator = std::make_unique<HTMLGenerator>(&TagInfoTable::DocumentTable(), &codec, nullptr, lineEnd,
                                                    true, false);
        return *generator;
    }
    std::string Write(const RunRange& range, int wrapper = 0, int lineEnd = 10)
    {
        CString out;
        EXPECT_TRUE(Gen(lineEnd).GenerateRangeToString(out, range, wrapper));
        return U8(out.GetString());
    }
    std::string WriteAll(int lineEnd = 10) { return Write(ContentRange(&root), 0, lineEnd); }

    EntityCodec codec{1252};
    std::unique_ptr<HTMLGenerator> generator;
};

TEST(HTMLGeneratorIds, RecordedMarkupRowsMatchTheNameTable)
{
    struct Case
    {
        std::int64_t id;
        const char* name;
    };
    const Case cases[] = {{genattr::ORIG, "ORIG"},
                          {genattr::EMIT_WITHOUT_ENTITY_ENCODING, "{EMIT-WITHOUT-ENTITY-ENCODING}"},
                          {genattr::GEN_OBJ_SUBRUNS, "{GEN-OBJ-SUBRUNS}"},
                          {genattr::UNCLOSED_DIRECTIVE, "{UNCLOSED-DIRECTIVE}"},
                          {genattr::XML_CDATA_TAG, "{XML-CDATA-TAG}"},
                          {genattr::LAYOUT_CELL, "{LAYOUT-CELL}"}};
    for (const Case& c : cases)
        EXPECT_EQ(U8(GetAttrName(static_cast<KERNO_ATTR_ID>(c.id))), c.name);
}

TEST_F(HTMLGeneratorTest, EachRunKindIsWrittenInItsFixedWay)
{
    struct Case
    {
        const char* name;
        const char* tree;
        const char* html;
    };
    const Case cases[] = {
        {"text in a paragraph is entity-encoded", "P(\"a<b&c\")", "<P>a&lt;b&amp;c</P>"},
        {"script content is written as it is", "SCRIPT(\"if (a<b && c) x();\")",
         "<SCRIPT>if (a<b && c) x();</SCRIPT>"},
        {"style content is written as it is", "STYLE(\"p>b{}\")", "<STYLE>p>b{}</STYLE>"},
        {"after a script the encoding comes back", "SCRIPT(\"<\") P(\"<\")", "<SCRIPT><</SCRIPT><P>&lt;</P>"},
        {"a comment", "!-- note --!", "<!-- note -->"},
        {"invalid markup keeps every character", "?<p  <b\t ?", "<p  <b\t "},
        {"an empty tag has no end tag", "P(\"a\" BR/ \"b\")", "<P>a<BR>b</P>"},
        {"attributes without a lead-in", "P{align=center}(\"x\")", "<P ALIGN=\"center\">x</P>"},
        {"a blank paragraph gets its filler", "P", "<P>&nbsp;</P>"},
        {"an empty table cell gets its filler", "TABLE(TR(TD))", "<TABLE><TR><TD>&nbsp;</TD></TR></TABLE>"},
        {"a list run writes only its children", "[P(\"x\") \"y\"]", "<P>x</P>y"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        Build(c.tree);
        EXPECT_EQ(WriteAll(), c.html);
    }
}

TEST_F(HTMLGeneratorTest, TypedMarkupComesBackAsItWasRead)
{
    // <p class="intro"  id=x data-on>Hi &amp; bye</P >\n<?xml-stylesheet href="a"?><hr/>
    ::Run* p = Build("P(\"Hi \" \"&\" \" bye\")");
    SetProp(p, attrid::ORIG_START_TAG_NAME, "p");
    SetProp(p, attrid::END_TAG_TRAILER, " ");
    SetTypedAttr(p, u"class", " class=\"", "intro");
    SetTypedAttr(p, u"id", "  id=", "x");
    SetTypedAttr(p, u"data-on", " data-on", "");
    ::Run* amp = ::Run::GetNextSibling(::Run::GetFirstChild(p));
    amp->m_tagId = kTextEntity;
    SetProp(amp, attrid::TEXT_ENTITY_NAME, "&amp;");
    Build("\"\n\"");
    ::Run* pi = Build("!xml-stylesheet href=\"a\"!");
    pi->m_tagId = 2;
    ::Run* hr = Build("HR/");
    SetProp(hr, attrid::ORIG_START_TAG_NAME, "hr");
    SetProp(hr, attrid::START_TAG_TRAILER, "/");
    EXPECT_EQ(WriteAll(),
              "<p class=\"intro\"  id=x data-on>Hi &amp; bye</P >\n<?xml-stylesheet href=\"a\"?><hr/>");
    EXPECT_EQ(WriteAll(3338),
              "<p class=\"intro\"  id=x data-on>Hi &amp; bye</P >\r\n<?xml-stylesheet href=\"a\"?><hr/>");
}

TEST_F(HTMLGeneratorTest, AttributeValuesKeepTheirReferences)
{
    struct Case
    {
        const char* name;
        const char* value;
        const char* written;
    };
    const Case cases[] = {
        {"a named reference stays", "a&amp;b", "a&amp;b"},
        {"a decimal reference stays", "&#38;x", "&#38;x"},
        {"a decimal reference without its semicolon stays", "&#38 x", "&#38 x"},
        {"a lone ampersand is encoded", "a & b", "a &amp; b"},
        {"a hexadecimal reference is encoded", "&#x26;", "&amp;#x26;"},
        {"an unknown name is encoded", "&nosuch;", "&amp;nosuch;"},
        {"a quote is encoded", "say \"hi\"", "say &quot;hi&quot;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        ::Run* span = Build("SPAN(\"x\")");
        AttrList::SetStrings(span->m_attrs, AttrId(u"title"), U16(c.value), nullptr, false);
        EXPECT_EQ(WriteAll(), std::string("<SPAN title=\"") + c.written + "\">x</SPAN>");
    }
    // With the preference off, and for values kept as written, nothing is encoded.
    SetHTMLGeneratorServices(
        {.preference = [](const char16_t*, const char16_t*, int def) { return def == 1 ? 0 : def; }});
    factory.FreeChildren(&root);
    ::Run* span = Build("SPAN(\"x\")");
    AttrList::SetStrings(span->m_attrs, AttrId(u"title"), u"a & b", nullptr, false);
    EXPECT_EQ(WriteAll(), "<SPAN title=\"a & b\">x</SPAN>");
}

TEST_F(HTMLGeneratorTest, ServerMarkupInAttributeValuesIsLeftAlone)
{
    SetHTMLGeneratorServices({.serverMarkupAt = [](std::u16string_view v, std::size_t pos) -> std::size_t {
        if (v.substr(pos, 5) != u"<?php")
            return 0;
        std::size_t end = v.find(u"?>", pos);
        return end == std::u16string_view::npos ? v.size() - pos : end + 2 - pos;
    }});
    ::Run* a = Build("A(\"x\")");
    AttrList::SetStrings(a->m_attrs, AttrId(u"title"), u"<?php echo $a && $b ?> & more", nullptr, false);
    EXPECT_EQ(WriteAll(), "<A title=\"<?php echo $a && $b ?> &amp; more\">x</A>");
}

TEST_F(HTMLGeneratorTest, LineEndModesAndCounting)
{
    Build("PRE(\"a\r\nb\nc\")");
    struct Case
    {
        int mode;
        const char* html;
    };
    const Case cases[] = {
        {10, "<PRE>a\nb\nc</PRE>"}, {13, "<PRE>a\rb\rc</PRE>"}, {3338, "<PRE>a\r\nb\r\nc</PRE>"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(WriteAll(c.mode), c.html);
        EXPECT_EQ(generator->GetOutputOffset(), static_cast<std::int64_t>(std::string(c.html).size()));
    }
}

TEST_F(HTMLGeneratorTest, OmittedAndRecordedTags)
{
    ::Run* html = Build("HTML(BODY(P(\"x\")))");
    SetProp(html, attrid::OMIT_START_TAG, "1");
    SetProp(html, attrid::OMIT_END_TAG, "1");
    ::Run* body = ::Run::GetFirstChild(html);
    SetProp(body, attrid::OMIT_START_TAG, "1");
    AttrList::SetStrings(body->m_attrs, AttrId(u"bgcolor"), u"red", nullptr, false);
    ::Run* p = ::Run::GetFirstChild(body);
    SetProp(p, attrid::ORIG_END_TAG_NAME, "%p");
    EXPECT_EQ(WriteAll(), "<BODY BGCOLOR=\"red\"><P>x<%p></BODY>")
        << "a real attribute keeps the start tag; a name that cannot start a tag drops the slash";
}

TEST_F(HTMLGeneratorTest, DirectivesAndCData)
{
    struct Case
    {
        const char* name;
        int type;
        bool unclosed;
        const char* text;
        const char* html;
    };
    const Case cases[] = {
        {"declaration", 1, false, "DOCTYPE html", "<!DOCTYPE html>"},
        {"processing instruction", 2, false, "xml version=\"1.0\"", "<?xml version=\"1.0\"?>"},
        {"unclosed processing instruction", 2, true, "php echo 1;", "<?php echo 1;"},
        {"unclosed comment", 0, true, "-- open", "<!-- open"},
        {"server markup is its own text", 500, false, "<% x %>", "<% x %>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        RunDirective* d = factory.CreateDirective();
        d->SetText(U16(c.text));
        d->m_tagId = static_cast<std::uint16_t>(c.type);
        if (c.unclosed)
            SetProp(d, genattr::UNCLOSED_DIRECTIVE, "1");
        RunList::AppendChild(&root, d);
        EXPECT_EQ(WriteAll(), c.html);
    }
    factory.FreeChildren(&root);
    ::Run* cdata = Build("P(\"a<b\")");
    SetProp(cdata, genattr::XML_CDATA_TAG, "1");
    SetProp(cdata, attrid::OMIT_START_TAG, "1");
    EXPECT_EQ(WriteAll(), "<![CDATA[a&lt;b]]>");
}

TEST_F(HTMLGeneratorTest, PhpXmlDeclarationIsEchoed)
{
    RunDirective* d = factory.CreateDirective();
    d->SetText(u"xml version=\"1.0\"");
    d->m_tagId = static_cast<std::uint16_t>(LookupTagId(u"{#XDIRECTIVE-php_xml}", false));
    RunList::AppendChild(&root, d);
    EXPECT_EQ(WriteAll(), "<?php echo \"<?xml version=\\\"1.0\\\"?\".\">\"; ?>");
}

TEST_F(HTMLGeneratorTest, LockedRegionsAndLibraryItems)
{
    Build("P(\"a\") LX:BEGINLOCK{ORIG=%3Cb%3Eold%3C%2Fb%3E}/ B(\"new\") LX:ENDLOCK/ P(\"z\")");
    EXPECT_EQ(WriteAll(), "<P>a</P><b>old</b><P>z</P>");
    factory.FreeChildren(&root);
    AttrList src;
    AttrList::SetStrings(src, attrid::SRC, u"lib/a.lbi", nullptr, false);
    ::Run* item = factory.CreateTag(tagid::LIBITEM, &src, nullptr);
    AttrList::Free(src);
    RunList::AppendChild(&root, item);
    builder.Append(static_cast<RunList*>(item), "B(\"x\")");
    EXPECT_EQ(WriteAll(), "<!-- #BeginLibraryItem \"lib/a.lbi\" --><B>x</B><!-- #EndLibraryItem -->");
    EXPECT_TRUE(item->HasProperty(genattr::GEN_OBJ_SUBRUNS));
}

TEST_F(HTMLGeneratorTest, FillerFollowsTheCodePage)
{
    codec.SetCodePage(932);
    Build("TABLE(TR(TD))");
    EXPECT_EQ(WriteAll(), "<TABLE><TR><TD>&nbsp;</TD></TR></TABLE>");
    SetHTMLGeneratorServices({.preference = [](const char16_t*, const char16_t* key, int def) {
        return std::u16string_view(key) == u"Double Byte NBSP" ? 1 : def;
    }});
    EXPECT_EQ(WriteAll(), "<TABLE><TR><TD>?</TD></TR></TABLE>") << "U+3000 in place of the entity";
}

TEST_F(HTMLGeneratorTest, PartialRangesAreBalancedByWrapperKind)
{
    ::Run* body = Build("BODY(P(\"x \" B(\"bold\") \" y\"))");
    ::Run* text =
        ::Run::GetFirstChild(::Run::GetNextSibling(::Run::GetFirstChild(::Run::GetFirstChild(body))));
    RunRange inWord(text, 1, text, 3, 2);
    EXPECT_EQ(Write(inWord, 0), "ol");
    EXPECT_EQ(Write(inWord, 2), "<B>ol</B>");
    EXPECT_EQ(Write(inWord, 1), "<P><B>ol</B></P>");
    ::Run* p = ::Run::GetFirstChild(body);
    ::Run* tail = ::Run::GetLastChild(p);
    EXPECT_EQ(Write(RunRange(text, 2, tail, 2, 2), 2), "<B>ld</B> y");
}

TEST_F(HTMLGeneratorTest, TargetSeesEveryRunAndAllText)
{
    Build("P(\"a\" !c! ?x?)");
    RecordingTarget target;
    EXPECT_TRUE(Gen().Generate(&target, ContentRange(&root), 0));
    EXPECT_EQ(target.text, "<P>a<!c>x</P>");
    EXPECT_EQ(target.log, "<tag text tag> <text text text> <dir text dir> <inv text inv> <tag text tag> ");
}

TEST_F(HTMLGeneratorTest, LargeOutputLeavesInBlocks)
{
    std::string big(10000, 'x');
    Build("P(\"" + big + "\")");
    RecordingTarget target;
    EXPECT_TRUE(Gen().Generate(&target, ContentRange(&root), 0));
    EXPECT_EQ(target.text, "<P>" + big + "</P>");
}

TEST_F(HTMLGeneratorTest, AFileErrorFailsTheGeneration)
{
    Build("P(\"" + std::string(5000, 'x') + "\")");
    FailingFile file;
    EXPECT_FALSE(Gen().Generate(&file, ContentRange(&root), 0));
}

TEST_F(HTMLGeneratorTest, TextOnly)
{
    Build("P(\"a  \n b\") PRE(\"x  y\") \"c\" BR/ \"d\"");
    CMemFile file;
    ASSERT_TRUE(Gen().GenerateText(&file, ContentRange(&root), false));
    std::u16string text(static_cast<std::size_t>(file.GetLength() / 2), u'\0');
    file.SeekToBegin();
    file.Read(text.data(), static_cast<UINT>(text.size() * 2));
    EXPECT_EQ(U8(text), "a b\n\nx  y\n\nc\nd");
}
