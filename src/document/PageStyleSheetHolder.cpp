#include "document/PageStyleSheetHolder.h"

#include "css/StyleFolder.h"
#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"
#include "document/ElementSourceEdit.h"
#include "document/IStyleDocument.h"
#include "document/KernoDoc.h"
#include "document/StyleRunData.h"
#include "foundation/U16Bridge.h"
#include "runmodel/IEConditional.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"

#include <algorithm>
#include <vector>

namespace
{

class StyleRunCollector : public SmallTOCRunScanner
{
public:
    int ScanTag(RunScanner*, Run* run, int, int phase, void*) override
    {
        if (phase == 0 && run->GetTagId() == tagid::STYLE)
            runs.push_back(run);
        return kWalkContinue;
    }
    std::vector<Run*> runs;
};

std::vector<Run*> StyleRuns(KernoDoc& document)
{
    StyleRunCollector collector;
    if (RunList* root = document.GetRoot())
        collector.Walk(ContentRange(root));
    return collector.runs;
}

Run* FindFirstStyleOrLink(Run* list)
{
    for (Run* c = Run::GetFirstChild(list); c; c = Run::GetNextSibling(c))
    {
        if (c->IsElement() && (c->GetTagId() == tagid::STYLE || c->GetTagId() == tagid::LINK))
            return c;
        if (Run* found = FindFirstStyleOrLink(c))
            return found;
    }
    return nullptr;
}

// No locked-region manager exists for pages yet, so every place inside the page may be edited.
bool PassesInsertionTest(KernoDoc& document, const RunPosition& place)
{
    return place.run && Run::GetRootOfPosition(place) == document.GetRoot();
}

bool PassesExistingElementTest(KernoDoc& document, const Run* run)
{
    return run && Run::GetRootOfPosition(RunPosition(const_cast<Run*>(run), 0)) == document.GetRoot();
}

std::vector<PageStyleSheetHolder*>& LiveHolders()
{
    static std::vector<PageStyleSheetHolder*> holders;
    return holders;
}

// The line end a text uses first; empty when it has none.
std::u16string_view FirstLineEnd(std::u16string_view text)
{
    size_t at = text.find_first_of(u"\r\n");
    if (at == std::u16string_view::npos)
        return {};
    if (text[at] == u'\n')
        return u"\n";
    return at + 1 < text.size() && text[at + 1] == u'\n' ? u"\r\n" : u"\r";
}

std::u16string WithLineFeeds(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != u'\r')
            out.push_back(text[i]);
        else
        {
            out.push_back(u'\n');
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
    }
    return out;
}

std::u16string WithLineEnds(std::u16string_view text, std::u16string_view lineEnd)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        if (c == u'\n')
            out += lineEnd;
        else
            out.push_back(c);
    return out;
}

// Writes the sheet's text as the STYLE element's content. A sheet keeps line feeds alone, so
// the text takes the line ends the element (or else the page) is written with, and only the
// stretch that differs is replaced: every other character stays as the user wrote it.
bool WriteStyleElementSheet(ElementSourceEdit& edit, Run* run, const css::StyleSheet* sheet)
{
    std::size_t outerStart, outerEnd, contentStart, contentEnd;
    if (!edit.GetElementSpans(run, outerStart, outerEnd, contentStart, contentEnd))
        return false;
    const std::u16string_view content =
        std::u16string_view(edit.GetSource()).substr(contentStart, contentEnd - contentStart);
    std::u16string text = sheet->GetSourceText();
    if (WithLineFeeds(content) == text)
        return true;
    std::u16string_view lineEnd = FirstLineEnd(content);
    if (lineEnd.empty())
        lineEnd = FirstLineEnd(edit.GetSource());
    if (!lineEnd.empty() && lineEnd != u"\n")
        text = WithLineEnds(text, lineEnd);
    size_t prefix = 0;
    const size_t shorter = std::min(content.size(), text.size());
    while (prefix < shorter && content[prefix] == text[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < shorter - prefix &&
           content[content.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    edit.Replace(contentStart + prefix, content.size() - prefix - suffix,
                 std::u16string_view(text).substr(prefix, text.size() - prefix - suffix));
    return true;
}

std::u16string MediaTextOf(const Run* styleRun)
{
    const css::StyleSheet* sheet = GetStyleElementSheet(styleRun);
    if (sheet && sheet->m_media)
        return zv::TrimmedCopy(sheet->m_media->GetSourceText());
    const char16_t* media = styleRun->GetAttributeByName(u"MEDIA", nullptr);
    return media ? zv::TrimmedCopy(media) : std::u16string();
}

} // namespace

// What the root folder reads of a prepared element: a STYLE element, with its media, that is
// not in the page yet.
class PageStyleSheetHolder::PreparedRun : public css::IStyleFolderRun
{
public:
    explicit PreparedRun(std::u16string media) : m_media(std::move(media)) {}
    int32_t GetTagId() const override { return css::kStyleTagId; }
    bool GetAttribute(int32_t attributeId, std::u16string& value) const override
    {
        if (attributeId != css::kMediaAttributeId || m_media.empty())
            return false;
        value = m_media;
        return true;
    }
    bool HasParent() const override { return false; }
    bool IsInsideHtml() const override { return false; }

private:
    std::u16string m_media;
};

struct PageStyleSheetHolder::Prepared
{
    std::u16string media;
    RunPosition place;
    bool hasPlace = false;
};

Run* IsInsideConditionalComment(const Run* run)
{
    for (const Run* r = run; r; r = Run::GetParent(r))
    {
        if (r->IsElement() && r->GetTagId() == tagid::HTML)
            return nullptr;
        for (Run* p = Run::GetPrevSibling(r); p; p = Run::GetPrevSibling(p))
        {
            if (p->GetKind() != kRunDirective)
                continue;
            if (p->HasProperty(kConditionalEnd) || p->HasProperty(kConditionalFull))
                return nullptr;
            if (p->HasProperty(kConditionalStart))
                return p;
        }
    }
    return nullptr;
}

bool SheetMediaEquals(const Run* styleRun, std::u16string_view text)
{
    return styleRun && zv::EqualsNoCase(MediaTextOf(styleRun), zv::TrimmedCopy(text));
}

bool SheetMatchesDocumentMedium(const Run* styleRun, IStyleDocument& styles)
{
    const std::u16string media = MediaTextOf(styleRun);
    if (media.empty())
        return true;
    css::StyleParser::UnderConstructionStack builder(media);
    std::unique_ptr<css::MediaQueryList> list;
    if (!builder.ParseMediaQueryList(list) || !list)
        return false;
    return list->MatchesMedia(css::StyleFolder::GetDocumentMediaType(&styles), nullptr);
}

bool AddStyleElementSheetTo(ElementSourceEdit& edit, const css::StyleSheet* sheet)
{
    if (!sheet)
        return false;
    for (Run* run : StyleRuns(edit.GetDocument()))
        if (GetStyleElementSheet(run) == sheet)
            return WriteStyleElementSheet(edit, run, sheet);
    // A sheet prepared for a new element enters the page with it.
    if (PageStyleSheetHolder* holder = PageStyleSheetHolder::FindPreparingHolder(edit.GetDocument(), sheet))
        return holder->AddPageStyleElementTo(edit);
    return false;
}

bool AddStyleElementSheetTo(ElementSourceEdit& edit, Run* styleRun)
{
    const css::StyleSheet* sheet = GetStyleElementSheet(styleRun);
    return sheet && WriteStyleElementSheet(edit, styleRun, sheet);
}

bool FindStyleInsertionRange(KernoDoc& document, RunPosition& place, bool allowFallback)
{
    Run* head = document.GetStructureRecords().head;
    const RunPosition fallback = head ? RunPosition(head, kOffsetInsideEnd) : RunPosition();
    if (place.run && PassesInsertionTest(document, place))
        return true;
    if (RunList* root = document.GetRoot())
        if (Run* first = FindFirstStyleOrLink(root))
        {
            RunPosition before(first, 0);
            if (PassesInsertionTest(document, before))
            {
                place = before;
                return true;
            }
            place = fallback;
        }
    if (PassesInsertionTest(document, place))
        return true;
    if (!allowFallback || !fallback.run)
        return false;
    place = fallback;
    return true;
}

PageStyleSheetHolder::PageStyleSheetHolder(KernoDoc& document, IStyleDocument& styles)
    : m_document(document), m_styles(styles)
{
    LiveHolders().push_back(this);
}

PageStyleSheetHolder::~PageStyleSheetHolder()
{
    DiscardPreparedElement();
    dropSheet();
    detachPreparedSheets();
    // A folder someone still holds keeps its run pointer only for identity from here on.
    m_preparedRuns.clear();
    std::erase(LiveHolders(), this);
}

PageStyleSheetHolder* PageStyleSheetHolder::FindPreparingHolder(const KernoDoc& document,
                                                                const css::StyleSheet* sheet)
{
    for (PageStyleSheetHolder* holder : LiveHolders())
        if (&holder->m_document == &document && holder->IsPreparedSheet(sheet))
            return holder;
    return nullptr;
}

void PageStyleSheetHolder::attachPreparedSheet()
{
    if (!m_prepared || !m_sheet)
        return;
    css::StyleFolderDocRoot* root = m_styles.GetStyleFolder(false);
    if (!root || root->GetKind() != css::StyleFolder::kDocRoot)
        return;
    if (!m_preparedRuns.empty())
        for (size_t i = 0; i < root->GetChildCount(); ++i)
            if (root->GetChildEntry(i).run == m_preparedRuns.back().get() &&
                root->GetChild(i)->GetSheet() == m_sheet)
                return;
    // A refresh of the styles builds the tree from the page alone: hang the sheet again.
    detachPreparedSheets();
    auto run = std::make_unique<PreparedRun>(m_prepared->media);
    try
    {
        root->AddRunChild(run.get(), m_sheet, false);
    }
    catch (const css::StyleFolder::Exception&)
    {}
    m_preparedRuns.push_back(std::move(run));
}

void PageStyleSheetHolder::detachPreparedSheets()
{
    if (css::StyleFolderDocRoot* root = m_styles.GetStyleFolder(false))
        for (const auto& run : m_preparedRuns)
            for (size_t i = root->GetChildCount(); i-- > 0;)
                if (root->GetChildEntry(i).run == run.get())
                    root->RemoveChild(i);
    std::erase_if(m_preparedRuns,
                  [](const auto& run) { return css::StyleFolder::FindEmbeddedFolder(run.get()) == nullptr; });
}

void PageStyleSheetHolder::dropSheet()
{
    if (m_sheet)
        m_sheet->Release();
    m_sheet = nullptr;
}

std::u16string PageStyleSheetHolder::GetWrapperText() const
{
    css::StyleFolderDocRoot* root = m_styles.GetStyleFolder(false);
    if (root && root->GetKind() == css::StyleFolder::kSheetDocRoot)
        return {};
    switch (m_wrapKind)
    {
    case 1:
        return u"\n<!--\n-->\n";
    case 2:
        return u"\n<![CDATA[\n]]>\n";
    default:
        return {};
    }
}

Run* PageStyleSheetHolder::findHeldRun(int* count)
{
    Run* first = nullptr;
    int n = 0;
    if (m_sheet)
        for (Run* run : StyleRuns(m_document))
            if (GetStyleElementSheet(run) == m_sheet)
            {
                if (!first)
                    first = run;
                ++n;
            }
    if (count)
        *count = n;
    return first;
}

css::StyleSheet* PageStyleSheetHolder::GetOrCreatePageStyleSheet(bool recheckHeld, bool requireDocumentMedium,
                                                                 std::u16string_view mediaText,
                                                                 const RunPosition* insertAt)
{
    // The index must be current: the sheets of STYLE elements hang on the runs it attaches.
    m_styles.GetStyleFolder(true);
    if (m_prepared)
    {
        // A prepared element stands until it is committed; only other media replace it.
        if (mediaText.empty() || zv::EqualsNoCase(m_prepared->media, zv::TrimmedCopy(mediaText)))
        {
            attachPreparedSheet();
            return m_sheet;
        }
        DiscardPreparedElement();
    }
    if (m_sheet)
    {
        Run* run = findHeldRun(nullptr);
        if (!run || !PassesExistingElementTest(m_document, run) || IsInsideConditionalComment(run) ||
            (!mediaText.empty() && !SheetMediaEquals(run, mediaText)))
            dropSheet();
    }
    if (!m_sheet)
    {
        css::StyleSheet* chosen = nullptr;
        for (Run* run : StyleRuns(m_document))
        {
            css::StyleSheet* sheet = GetStyleElementSheet(run);
            if (!sheet || IsInsideConditionalComment(run) || !PassesExistingElementTest(m_document, run))
                continue;
            if (!mediaText.empty() ? SheetMediaEquals(run, mediaText)
                                   : !requireDocumentMedium || SheetMatchesDocumentMedium(run, m_styles))
                chosen = sheet;
        }
        if (chosen)
        {
            m_sheet = chosen;
            m_sheet->AddRef();
        }
    }
    if (recheckHeld && m_sheet)
    {
        int count = 0;
        Run* run = findHeldRun(&count);
        if (count > 1 || (requireDocumentMedium && run && !SheetMatchesDocumentMedium(run, m_styles)))
            dropSheet();
    }
    if (m_sheet)
    {
        detachPreparedSheets();
        return m_sheet;
    }

    auto prepared = std::make_unique<Prepared>();
    prepared->media = zv::TrimmedCopy(mediaText);
    if (insertAt)
    {
        prepared->place = *insertAt;
        prepared->hasPlace = true;
    }
    RunPosition place = prepared->place;
    // Without a place of the caller's the end of the HEAD will do.
    if (m_document.GetRoot() && Run::GetFirstChild(m_document.GetRoot()) &&
        !FindStyleInsertionRange(m_document, place, !insertAt))
        return nullptr;
    DiscardPreparedElement();
    css::StyleParser::UnderConstructionStack builder(GetWrapperText());
    std::unique_ptr<css::StyleSheet> sheet = builder.BuildStyleSheet();
    m_sheet = sheet.release();
    m_sheet->AddRef();
    m_prepared = std::move(prepared);
    attachPreparedSheet();
    return m_sheet;
}

css::StyleSheet* PageStyleSheetHolder::GetPreparedSheet()
{
    if (!m_prepared || !m_sheet)
        return nullptr;
    m_sheet->AddRef();
    return m_sheet;
}

bool PageStyleSheetHolder::ForgetSheet(const css::StyleSheet* sheet)
{
    if (!sheet || sheet != m_sheet)
        return false;
    if (m_prepared)
        DiscardPreparedElement(); // the prepared element has nothing left to hold
    else
        dropSheet();
    return true;
}

void PageStyleSheetHolder::DiscardPreparedElement()
{
    if (!m_prepared)
        return;
    m_prepared.reset();
    dropSheet();
}

bool PageStyleSheetHolder::InsertPageStyleElement(int editType)
{
    ElementSourceEdit edit(m_document);
    return AddPageStyleElementTo(edit) && edit.Commit(editType);
}

bool PageStyleSheetHolder::AddPageStyleElementTo(ElementSourceEdit& edit)
{
    if (!m_prepared || !m_sheet)
        return false;
    RunPosition place = m_prepared->hasPlace ? m_prepared->place : RunPosition();
    if (place.run && (!IsLiveRun(place.run) || !place.run->IsInTreeKind()))
        place = RunPosition();
    if (!FindStyleInsertionRange(m_document, place, true))
        return false;
    std::int64_t offset = 0;
    if (!edit.GetOffset(place, offset))
        return false;
    // The sheet keeps line feeds alone; the page's text keeps its own line ends.
    std::u16string sheetText = m_sheet->GetSourceText();
    const std::u16string_view lineEnd = FirstLineEnd(edit.GetSource());
    if (!lineEnd.empty() && lineEnd != u"\n")
        sheetText = WithLineEnds(sheetText, lineEnd);
    std::u16string text;
    css::StyleFolderDocRoot* root = m_styles.GetStyleFolder(false);
    if (root && root->GetKind() == css::StyleFolder::kSheetDocRoot)
        text = sheetText; // a sheet file writes no tags around its own rules
    else
    {
        text = u"<style type=\"text/css\"";
        if (!m_prepared->media.empty())
            text += u" media=\"" + EncodeAttributeValue(m_prepared->media, u'"') + u"\"";
        text += u">" + sheetText + u"</style>";
    }
    edit.Insert(static_cast<std::size_t>(offset), text);
    // The page owns the element now; its sheet is the one the new run data parses.
    m_prepared.reset();
    dropSheet();
    return true;
}

bool PageStyleSheetHolder::isEmptyPreparedSheet() const
{
    return (!m_sheet->GetImports() || m_sheet->GetImports()->GetCount() == 0) &&
           (!m_sheet->GetRules() || m_sheet->GetRules()->GetCount() == 0);
}

bool PageStyleSheetHolder::CommitPageStyleElement(int editType)
{
    if (!m_prepared || !m_sheet)
        return false;
    if (isEmptyPreparedSheet())
    {
        DiscardPreparedElement();
        return false;
    }
    return InsertPageStyleElement(editType);
}

bool PageStyleSheetHolder::CommitPageStyleElementTo(ElementSourceEdit& edit)
{
    if (!m_prepared || !m_sheet)
        return false;
    if (isEmptyPreparedSheet())
    {
        DiscardPreparedElement();
        return false;
    }
    return AddPageStyleElementTo(edit);
}
