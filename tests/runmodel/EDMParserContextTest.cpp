#include "runmodel/EDMParserContext.h"

#include "runmodel/HTMLParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A small stand-in for the extension layer's nodes: enough to print the tree.
class ExtData
{
public:
    enum Kind
    {
        Element,
        Attribute,
        Comment
    };
    Kind kind = Element;
    std::u16string name;
    std::u16string text;
    bool closed = false;
    bool cdata = false;
    ExtData* parent = nullptr;
    std::vector<std::unique_ptr<ExtData>> children;
};

namespace
{
std::string U8(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

class TreeBuilder : public ExtDataBuilder
{
public:
    ExtData* add(ExtData* parent, ExtData::Kind kind, std::u16string name, std::u16string text)
    {
        auto node = std::make_unique<ExtData>();
        node->kind = kind;
        node->name = std::move(name);
        node->text = std::move(text);
        node->parent = parent;
        parent->children.push_back(std::move(node));
        return parent->children.back().get();
    }
    ExtData* AddElement(ExtData* parent, KERNO_TAG_ID id) override
    {
        return add(parent, ExtData::Element, GetTagNameLower(id), u"");
    }
    ExtData* AddAttribute(ExtData* parent, KERNO_ATTR_ID id, const std::u16string& value) override
    {
        return add(parent, ExtData::Attribute, id ? GetAttrNameLower(id) : u"", value);
    }
    ExtData* AddComment(ExtData* parent, const std::u16string& text) override
    {
        return add(parent, ExtData::Comment, u"", text);
    }
    void AppendText(ExtData* node, const std::u16string& text) override { node->text += text; }
    void MarkClosed(ExtData* node) override { node->closed = true; }
    void MarkCData(ExtData* node) override { node->cdata = true; }
    ExtData* GetParent(ExtData* node) override { return node->parent; }
};

std::string Dump(const ExtData& node)
{
    std::string out;
    for (const auto& c : node.children)
    {
        if (!out.empty())
            out += " ";
        switch (c->kind)
        {
        case ExtData::Attribute:
            out += "@" + U8(c->name) + "=" + U8(c->text);
            break;
        case ExtData::Comment:
            out += "#" + U8(c->text);
            break;
        default:
            out += U8(c->name) + (c->text.empty() ? "" : "[" + U8(c->text) + "]");
            if (!c->children.empty())
                out += "(" + Dump(*c) + ")";
        }
    }
    return out;
}
} // namespace

TEST(EDMParserContextTest, BuildsTheTree)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        int result;
        const char* tree;
    } cases[] = {
        {"attributes and trimmed text", u"<group name=\"a\" kind=\"b\"> a </group>", 0,
         "group[a](@name=a @kind=b)"},
        {"empty element and sibling", u"<list><item id=\"1\"/><item/></list>", 0, "list(item(@id=1) item)"},
        {"cdata keeps white space", u"<code><![CDATA[ x < y ]]></code>", 0, "code[ x < y ]"},
        {"end tag of another name closes", u"<a><b>t</c>u</a>", 0, "a[u](b[t])"},
        {"numeric reference stops", u"<a><b>x</b>&#65;<c/></a>", HTMLParser::Stopped, "a(b[x])"},
        {"comment child, instruction dropped", u"<a><!-- note --><?pi x?></a>", 0, "a(#-- note --)"},
        {"named reference stays as written", u"<a>x &amp; y</a>", 0, "a[x &amp; y]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExtData root;
        TreeBuilder builder;
        EDMParserContext context(&root, builder);
        const int result = context.ParseString(c.text);
        if (c.result != 0)
            EXPECT_EQ(result, c.result);
        else
            EXPECT_GE(result, HTMLParser::EndedInMarkup);
        EXPECT_EQ(Dump(root), c.tree);
    }
}

TEST(EDMParserContextTest, NoRootParsesNothing)
{
    TreeBuilder builder;
    EDMParserContext context(nullptr, builder);
    EXPECT_EQ(context.ParseString(u"<a/>"), HTMLParser::Stopped);
}
