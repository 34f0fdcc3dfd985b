#pragma once
// A page for the style edit tests: a KernoDoc with its undo history and, beside it, the
// styles side (lookup table and root folder) over the document's run tree.

#include "DocumentTestSupport.h"

#include "document/IStyleDocument.h"
#include "runmodel/Run.h"

#include <string>

namespace doctest
{

class StyledPage : public IStyleDocument
{
public:
    // With a path the page lies in that file's folder (its sheets are read from there).
    explicit StyledPage(const std::u16string& text, const std::u16string& path = {}) : table(this)
    {
        auto h = std::make_unique<SpliceHistory>();
        history = h.get();
        doc.SetHistory(std::move(h));
        if (!path.empty())
            doc.SetPathName(path.c_str(), FALSE);
        doc.ParseText(text.c_str(), static_cast<int>(text.size()), 0, FALSE);
        table.Refresh();
        // The styles follow each edit before other listeners hear that it ended, as the
        // document's own style upkeep does.
        doc.AddEditListener(&upkeep, 1000, &upkeepEntry);
    }
    ~StyledPage() override
    {
        doc.RemoveEditListener(upkeepEntry);
        table.ForgetDocument();
    }

    std::u16string GetPathName() const override
    {
        return doc.GetPathName().IsEmpty() ? u"/site/page.html" : doc.GetPathName().GetString();
    }
    std::u16string GetBaseURL() const override
    {
        return doc.GetPathName().IsEmpty() ? u"file:///site/" : doc.GetFolderURL().GetString();
    }
    std::u16string GetSiteRootURL() const override { return doc.GetSiteRootURL().GetString(); }
    RunList* GetRootRunList() override { return doc.GetRoot(); }
    RunStyleLookupTable* GetStyleLookupTable() override { return &table; }

    std::u16string Source()
    {
        std::u16string s;
        doc.GetSource(s);
        return s;
    }
    // The document's styles follow its text after an edit.
    void Restyle() { table.Refresh(); }

    // The `skip`-th element with the tag, in document order.
    ::Run* Find(std::uint16_t tagId, int skip = 0) { return FindIn(doc.GetRoot(), tagId, skip); }

    KernoDoc doc;
    SpliceHistory* history = nullptr;
    RunStyleLookupTable table;

private:
    class Upkeep : public EditListener
    {
    public:
        explicit Upkeep(StyledPage& page) : m_page(page) {}
        HRESULT OnBeginEdit(const RunRange&, const EditDescriptor&) override { return 0; }
        HRESULT OnWillChangeDocument(const RunRange&, int) override { return 0; }
        HRESULT OnWillChangeRange(const RunRange&, int) override { return 0; }
        HRESULT OnDidChangeRange(const RunRange&) override { return 0; }
        HRESULT OnAfterEdit() override
        {
            m_page.Restyle();
            return 0;
        }

    private:
        StyledPage& m_page;
    };
    Upkeep upkeep{*this};
    EditListenerEntry* upkeepEntry = nullptr;

    static ::Run* FindIn(::Run* run, std::uint16_t tagId, int& skip)
    {
        for (::Run* c = ::Run::GetFirstChild(run); c; c = ::Run::GetNextSibling(c))
        {
            if (c->IsElement() && c->GetTagId() == tagId && skip-- == 0)
                return c;
            if (::Run* found = FindIn(c, tagId, skip))
                return found;
        }
        return nullptr;
    }
};

} // namespace doctest
