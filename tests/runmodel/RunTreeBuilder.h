#pragma once
// Builds small run trees for tests from a compact description and writes them back:
//   "text"            text run            !text!   directive
//   ?text?            invalid markup      NAME/    empty tag
//   NAME(children)    tag run             [ ... ]  list run (kind 5)
//   NAME{a=1;b=x}     attributes on a tag or empty tag, before "(" or "/"

#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"
#include "runmodel/TagIds.h"

#include <gtest/gtest.h>

#include <string>

namespace zvtest
{
inline std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

inline std::string U8(std::u16string_view s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

class RunTreeBuilder
{
public:
    explicit RunTreeBuilder(IKernoRunFactory& factory) : m_factory(factory) {}

    // Appends the described runs to the list; returns the first one.
    ::Run* Append(RunList* list, const std::string& desc)
    {
        m_text = desc;
        m_pos = 0;
        ::Run* first = nullptr;
        ParseChildren(list, &first, '\0');
        return first;
    }

    static std::string Dump(const ::Run* run);
    static std::string DumpChildren(const ::Run* list);

private:
    void SkipSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
    }
    std::string ReadUntil(char end)
    {
        std::string out;
        while (m_pos < m_text.size() && m_text[m_pos] != end)
            out += m_text[m_pos++];
        ++m_pos;
        return out;
    }
    void ParseChildren(RunList* list, ::Run** first, char end)
    {
        for (;;)
        {
            SkipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] == end)
            {
                ++m_pos;
                return;
            }
            ::Run* run = ParseOne();
            if (!run)
                return;
            RunList::AppendChild(list, run);
            if (first && !*first)
                *first = run;
        }
    }
    ::Run* ParseOne()
    {
        char c = m_text[m_pos];
        if (c == '"' || c == '!' || c == '?')
        {
            ++m_pos;
            std::u16string text = U16(ReadUntil(c));
            if (c == '"')
                return m_factory.CreateText(text.c_str());
            RunVerbatim* v = c == '!' ? static_cast<RunVerbatim*>(m_factory.CreateDirective())
                                      : static_cast<RunVerbatim*>(m_factory.CreateInvalidMarkup());
            v->SetText(text);
            return v;
        }
        if (c == '[')
        {
            ++m_pos;
            RunList* list = m_factory.CreateList(kRunList, 0, nullptr, nullptr);
            ParseChildren(list, nullptr, ']');
            return list;
        }
        std::string name;
        while (m_pos < m_text.size() && std::string("({/ )]").find(m_text[m_pos]) == std::string::npos)
            name += m_text[m_pos++];
        AttrList attrs;
        if (m_pos < m_text.size() && m_text[m_pos] == '{')
        {
            ++m_pos;
            std::string body = ReadUntil('}');
            std::size_t i = 0;
            while (i < body.size())
            {
                std::size_t semi = body.find(';', i);
                std::string item = body.substr(i, semi == std::string::npos ? std::string::npos : semi - i);
                std::size_t eq = item.find('=');
                std::u16string an = U16(item.substr(0, eq));
                std::u16string av = U16(eq == std::string::npos ? "" : item.substr(eq + 1));
                AttrList::SetStrings(attrs, static_cast<std::int64_t>(LookupAttrId(an.c_str(), false, true)),
                                     av, nullptr, false);
                if (semi == std::string::npos)
                    break;
                i = semi + 1;
            }
        }
        std::u16string wide = U16(name);
        auto tagId = static_cast<std::uint16_t>(LookupTagId(wide.c_str(), false));
        ::Run* run;
        if (m_pos < m_text.size() && m_text[m_pos] == '/')
        {
            ++m_pos;
            run = m_factory.CreateEmptyTag(tagId, &attrs, nullptr, false);
        }
        else
        {
            RunTag* tag = m_factory.CreateTag(tagId, &attrs, nullptr);
            if (m_pos < m_text.size() && m_text[m_pos] == '(')
            {
                ++m_pos;
                ParseChildren(tag, nullptr, ')');
            }
            run = tag;
        }
        AttrList::Free(attrs);
        return run;
    }

    IKernoRunFactory& m_factory;
    std::string m_text;
    std::size_t m_pos = 0;
};

inline std::string RunTreeBuilder::DumpChildren(const ::Run* list)
{
    std::string out;
    for (::Run* c = ::Run::GetFirstChild(list); c; c = ::Run::GetNextSibling(c))
    {
        if (!out.empty())
            out += ' ';
        out += Dump(c);
    }
    return out;
}

inline std::string RunTreeBuilder::Dump(const ::Run* run)
{
    switch (run->m_kind)
    {
    case kRunText:
        return "\"" + U8(static_cast<const RunText*>(run)->GetTextView()) + "\"";
    case kRunDirective:
        return "!" + U8(static_cast<const RunVerbatim*>(run)->m_text) + "!";
    case kRunInvalidMarkup:
        return "?" + U8(static_cast<const RunVerbatim*>(run)->m_text) + "?";
    case kRunEmptyTag:
        return U8(GetTagName(run->m_tagId)) + "/";
    case kRunList:
        return "[" + DumpChildren(run) + "]";
    default: {
        std::string out = U8(GetTagName(run->m_tagId));
        if (::Run::GetFirstChild(run))
            out += "(" + DumpChildren(run) + ")";
        return out;
    }
    }
}

// A factory and a root list holder; the root's runs are freed before the factory goes.
class RunTreeTest : public ::testing::Test
{
protected:
    RunTreeTest() : factory(u"_RunFactory_Test", 0x10000), builder(factory) {}
    ~RunTreeTest() override { factory.FreeChildren(&root); }

    ::Run* Build(const std::string& desc) { return builder.Append(&root, desc); }
    std::string Dump() const { return RunTreeBuilder::DumpChildren(&root); }
    // The n-th run of the whole tree in document order (enter events only).
    ::Run* Nth(int n)
    {
        ::Run* r = ::Run::GetFirstChild(&root);
        for (int i = 0; i < n && r; ++i)
        {
            if (::Run* c = ::Run::GetFirstChild(r))
                r = c;
            else
            {
                while (r && !::Run::GetNextSibling(r))
                {
                    r = ::Run::GetParent(r);
                    if (r == &root)
                        return nullptr;
                }
                r = r ? ::Run::GetNextSibling(r) : nullptr;
            }
        }
        return r;
    }

    RunFactory factory;
    RunList root;
    RunTreeBuilder builder;
};
} // namespace zvtest
