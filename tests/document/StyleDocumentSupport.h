#pragma once
// A page for the style tests: its source parsed into runs, its style lookup table refreshed
// over them, and a few helpers to find runs and read cascaded values.

#include "css/StyleIdentifiers.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"
#include "document/IStyleDocument.h"
#include "document/StyleRunData.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLParserContext.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace styletest
{

class ParsedStyleDocument : public IStyleDocument
{
public:
    ParsedStyleDocument() : m_factory(u"_RunFactory_StyleTest", 0x10000)
    {
        m_table = std::make_unique<RunStyleLookupTable>(this);
    }
    ~ParsedStyleDocument() override
    {
        m_factory.FreeChildren(&m_root);
        m_table.reset();
    }

    void Load(std::u16string_view html)
    {
        m_factory.FreeChildren(&m_root);
        ParseHTMLText(html, &m_root, m_factory);
        m_table->Refresh();
    }

    // Parses with the table as the parser's style host, as a document's own parse does.
    void LoadThroughParseHost(std::u16string_view html, IHTMLParseHost& host)
    {
        m_factory.FreeChildren(&m_root);
        EntityCodec codec;
        HTMLParserContext context(nullptr, nullptr, &codec, m_factory, &host);
        context.ParseTextEx(html.data(), static_cast<int>(html.size()), &m_root, 289, 1, 0, false, false,
                            false);
    }

    RunList* GetRootRunList() override { return &m_root; }
    RunStyleLookupTable* GetStyleLookupTable() override { return m_table.get(); }
    std::u16string GetPathName() const override { return m_path; }
    std::u16string GetBaseURL() const override { return m_baseURL; }
    std::u16string GetSiteRootURL() const override { return {}; }
    bool IsUIDocument() const override { return m_uiDocument; }
    int32_t GetLanguageId() const override { return m_languageId; }
    int GetRenderingMode() const override { return m_renderingMode; }
    // The page's first STYLE element takes new rules.
    css::StyleSheet* GetSheetForNewRules(css::StyleFolder*) override
    {
        return GetStyleElementSheet(Find(247));
    }

    // The n-th element with that tag id in document order, or null.
    Run* Find(std::uint16_t tagId, int n = 0)
    {
        Run* found = nullptr;
        walk(&m_root, [&](Run* r) {
            if (!found && r->IsElement() && r->m_tagId == tagId && n-- == 0)
                found = r;
        });
        return found;
    }
    // The first text run whose text starts with `prefix`.
    RunText* FindText(std::u16string_view prefix)
    {
        RunText* found = nullptr;
        walk(&m_root, [&](Run* r) {
            RunText* t = AsRunText(r);
            if (!found && t && t->GetTextView().substr(0, prefix.size()) == prefix)
                found = t;
        });
        return found;
    }

    void FreeRuns() { m_factory.FreeChildren(&m_root); }
    std::unique_ptr<RunStyleLookupTable>& Table() { return m_table; }

    std::u16string m_path;
    std::u16string m_baseURL = u"file:///nowhere/";
    bool m_uiDocument = false;
    int32_t m_languageId = 0;
    int m_renderingMode = 0;

private:
    template <class F> static void walk(Run* list, F&& f)
    {
        for (Run* c = Run::GetFirstChild(list); c; c = Run::GetNextSibling(c))
        {
            f(c);
            if (c->IsListRun())
                walk(c, f);
        }
    }

    RunFactory m_factory;
    RunList m_root;
    std::unique_ptr<RunStyleLookupTable> m_table;
};

// The value a set gives a property, "" when none; "(no set)" without a set.
inline std::u16string ValueOf(const css::StyleSet* set, css::STYLE_PROPERTY_ID property)
{
    if (!set)
        return u"(no set)";
    css::ValueListCursor cursor;
    int code = set->GetPropertyValue(property, cursor);
    if (code == 1)
        return cursor.GetValue()->GetNormalizedText();
    if (code == 2)
        return cursor.GetURLText();
    return {};
}

inline css::STYLE_PROPERTY_ID Property(std::u16string_view name)
{
    return css::LookupStylePropertyId(name);
}

// Takes the new reference of a set for the scope of a test.
struct SetRef
{
    explicit SetRef(css::StyleSet* s = nullptr) : set(s) {}
    ~SetRef()
    {
        if (set)
            set->Release();
    }
    SetRef(const SetRef&) = delete;
    SetRef& operator=(const SetRef&) = delete;
    css::StyleSet* operator->() const { return set; }
    css::StyleSet* set;
};

inline std::string Narrow(std::u16string_view s)
{
    return std::string(s.begin(), s.end());
}

} // namespace styletest
