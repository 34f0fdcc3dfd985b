#include "foundation/Serialization.h"
#include "foundation/XmlArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Serialization;

namespace
{
TEST(SerializationTest, FindChildCountsMatchesIgnoringCase)
{
    ValueNode<kContainer> root("root");
    for (const char* name : {"server", "Server", "other", "SERVER"})
        root.AddChild(new ValueNode<kContainer>(name));
    EXPECT_EQ(root.FindChild("Server", 1), root.GetChild(1));
    EXPECT_EQ(root.FindChild("server", 2), root.GetChild(3));
    EXPECT_EQ(root.FindChild("server", 3), nullptr);
    EXPECT_EQ(root.CountChildren("SeRvEr"), 3);
    EXPECT_EQ(root.GetChild(4), nullptr);
    EXPECT_EQ(root.GetChild(0)->GetParent(), &root);
    EXPECT_EQ(root.AddChild(nullptr), nullptr);
}

TEST(SerializationTest, FactoriesMakeNodesByKind)
{
    std::unique_ptr<Node> number(GenericArchiveFactory().Create(kNumber, "n"));
    EXPECT_EQ(number->GetKind(), kNumber);
    std::unique_ptr<Node> asText(XmlArchiveFactory().Create(kNumber, "n"));
    EXPECT_EQ(asText->GetKind(), kText) << "the XML archive holds every value as text";
    std::unique_ptr<Node> container(XmlArchiveFactory().Create(kContainer, "c"));
    EXPECT_EQ(container->GetKind(), kContainer);
    EXPECT_EQ(GenericArchiveFactory().Create(static_cast<EBasicSerializationType>(15), "x"), nullptr);
}

TEST(SerializationTest, WriteThenReadAMemoryArchive)
{
    GenRepArchive empty(kArchiveReading);
    EXPECT_EQ(empty.CreateIterator(kArchiveReading), nullptr);

    GenRepArchive archive(kArchiveWriting);
    {
        ArchiveIteratorPtr w = archive.CreateIterator(kArchiveWriting);
        ASSERT_NE(w, nullptr);
        Node* site = w->Enter("site", kContainer);
        EXPECT_EQ(archive.GetRoot(), site);
        static_cast<ValueNode<kText>*>(w->Enter("name", kText))->m_value = u"My site";
        w->Leave();
        w->Enter("servers", kContainer); // a second top-level Enter without Leave adds a child
        static_cast<ValueNode<kNumber>*>(w->Enter("port", kNumber))->m_value = 21;
        w->Leave();
        EXPECT_EQ(w->Enter("bad", static_cast<EBasicSerializationType>(15)), nullptr);
        EXPECT_EQ(w->GetCurrent()->GetName(), "servers")
            << "a kind without creator leaves the iterator in place";
    }
    ArchiveIteratorPtr r = archive.CreateIterator(kArchiveReading);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->Enter("SITE", kContainer, 5), nullptr) << "the root is found by name alone";
    EXPECT_EQ(r->Enter("missing", kContainer), nullptr);
    EXPECT_EQ(r->Enter("deeper", kContainer), nullptr);
    EXPECT_EQ(r->Leave(), nullptr);
    EXPECT_EQ(r->Leave(), nullptr);
    ASSERT_NE(r->Enter("servers", kContainer), nullptr) << "misses are balanced by their Leave";
    auto* port = static_cast<ValueNode<kNumber>*>(r->Enter("port", kNumber));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->m_value, 21);
    EXPECT_EQ(r->CountChildren("x"), 0);
}

TEST(XmlArchiveTest, WritesTheFileFormat)
{
    XmlArchive archive(CString(), kArchiveWriting, true);
    ArchiveIteratorPtr w = archive.CreateIterator(kArchiveWriting);
    auto text = [&](const char* name, const CString& value) {
        static_cast<ValueNode<kText>*>(w->Enter(name, kText))->m_value = value;
        w->Leave();
    };
    w->Enter("site", kContainer);
    ValueNode<kText> typedName("name");
    typedName.m_value = u"My site";
    ValueNode<kText> converted("name");
    ASSERT_TRUE(archive.ConvertValue(kText, &typedName, &converted));
    text("name", converted.m_value);
    ValueNode<kNumber> typedVersion("version");
    typedVersion.m_value = 2;
    ValueNode<kText> version("version");
    ASSERT_TRUE(archive.ConvertValue(kNumber, &typedVersion, &version));
    text("version", version.m_value);
    w->Enter("servers", kContainer);
    w->Enter("server", kContainer);
    text("host", CString(u"h"));
    w->Leave();
    w->Leave();
    w->Leave();
    ASSERT_TRUE(archive.Save());
    EXPECT_EQ(archive.GetOutputText().ToUtf8(), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
                                                "<site name=\"My%20site\" version=\"2\">\r\n"
                                                "    <servers>\r\n"
                                                "        <server host=\"h\" />\r\n"
                                                "</servers>\r\n"
                                                "</site>\r\n");
}

TEST(XmlArchiveTest, ValueConversions)
{
    XmlArchive writer(CString(), kArchiveWriting, true);
    XmlArchive reader(CString(), kArchiveReading);
    struct Case
    {
        const char* name;
        int kind;
        const char16_t* text;
        std::int32_t value;
        bool readable;
    };
    const Case cases[] = {
        {"boolean", kBoolean, u"TRUE", 1, true},
        {"boolean is case-sensitive", kBoolean, u"true", 0, false},
        {"access type", 5, u"webdav", 4, true},
        {"unknown enumeration text", 5, u"gopher", 0, false},
        {"server kind", 7, u"appserver", 2, true},
        {"number", kNumber, u"42", 42, true},
        {"number with trailing text", kNumber, u"17px", 17, true},
        {"number without digits", kNumber, u"x", 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto kind = static_cast<EBasicSerializationType>(c.kind);
        std::unique_ptr<Node> typed(GenericArchiveFactory().Create(kind, "v"));
        ValueNode<kText> text("v");
        text.m_value = c.text;
        EXPECT_EQ(reader.ConvertValue(kind, typed.get(), &text), c.readable);
        if (c.readable)
        {
            std::int32_t got = kind == kBoolean ? static_cast<ValueNode<kBoolean>*>(typed.get())->m_value
                                                : static_cast<IntegerValueNode*>(typed.get())->m_value;
            EXPECT_EQ(got, c.value);
        }
    }
    ValueNode<static_cast<EBasicSerializationType>(7)> noText("v");
    noText.m_value = 0;
    ValueNode<kText> out("v");
    EXPECT_FALSE(writer.ConvertValue(static_cast<EBasicSerializationType>(7), &noText, &out));
    ValueNode<kNumber> wrongNode("v");
    EXPECT_FALSE(writer.ConvertValue(kBoolean, &wrongNode, &out)) << "the typed node must be of the kind";

    ValueNode<kText> typed("v");
    typed.m_value = u"50% & caf\u00e9";
    ASSERT_TRUE(writer.ConvertValue(kText, &typed, &out));
    EXPECT_EQ(out.m_value.ToUtf8(), "50%25%20&%20caf%C3%A9");
    ValueNode<kText> back("v");
    ASSERT_TRUE(reader.ConvertValue(kText, &back, &out));
    EXPECT_EQ(back.m_value.ToUtf8(), "50% & caf\u00e9") << "the text comes back as typed";
}

TEST(XmlArchiveTest, FileRoundTrip)
{
    const char* tmp = std::getenv("ZV_TEST_TMP");
    std::filesystem::create_directories(tmp ? tmp : "/tmp");
    const std::string file = std::string(tmp ? tmp : "/tmp") + "/site.ste";
    {
        XmlArchive out(CString::FromUtf8(file), kArchiveWriting);
        ArchiveIteratorPtr w = out.CreateIterator(kArchiveWriting);
        w->Enter("site", kContainer);
        static_cast<ValueNode<kText>*>(w->Enter("name", kText))->m_value = u"a&b 'q'";
        w->Leave();
        for (const char* host : {"one", "two"})
        {
            w->Enter("server", kContainer);
            static_cast<ValueNode<kText>*>(w->Enter("host", kText))->m_value = CString(host);
            w->Leave();
            w->Leave();
        }
        ASSERT_TRUE(out.Save());
    }
    XmlArchive in(CString::FromUtf8(file), kArchiveReading);
    EXPECT_EQ(in.CreateIterator(kArchiveReading), nullptr) << "nothing to read before Load";
    ASSERT_TRUE(in.Load());
    EXPECT_FALSE(in.Load()) << "an archive loads once";
    ArchiveIteratorPtr r = in.CreateIterator(kArchiveReading);
    ASSERT_NE(r->Enter("site", kContainer), nullptr);
    EXPECT_EQ(r->CountChildren("server"), 2);
    auto* name = static_cast<ValueNode<kText>*>(r->Enter("name", kText));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->m_value.ToUtf8(), "a&b 'q'");
    r->Leave();
    ASSERT_NE(r->Enter("server", kContainer, 1), nullptr);
    EXPECT_EQ(static_cast<ValueNode<kText>*>(r->Enter("host", kText))->m_value.ToUtf8(), "two");

    XmlArchive missing(CString(u"/no/such/file.ste"), kArchiveReading);
    EXPECT_FALSE(missing.Load());
}
} // namespace
