#include "document/PageStyleSheetHolder.h"

#include "css/StyleFolder.h"
#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"
#include "document/ElementSourceEdit.h"
#include "document/IStyleDocument.h"
#include "document/KernoDoc.h"
#include "document/StyleRunData.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"

#include <vector>

namespace
{

constexpr std::int64_t kIeccStart = 414;
constexpr std::int64_t kIeccEnd = 415;
constexpr std::int64_t kIeccFull = 416;

std::u16string Trimmed(std::u16string_view text)
{
    size_t first = text.find_first_not_of(u" \t\r\n\f");
    if (first == std::u16string_view::npos)
        return {};
    size_t last = text.find_last_not_of(u" \t\r\n\f");
    return std::u16string(text.substr(first, last - first + 1));
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? static_cast<char16_t>(a[i] + 32) : a[i];
        char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? static_cast<char16_t>(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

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

std::u16string MediaTextOf(const Run* styleRun)
{
    const css::StyleSheet* sheet = GetStyleElementSheet(styleRun);
    if (sheet && sheet->m_media)
        return Trimmed(sheet->m_media->GetSourceText());
    const char16_t* media = styleRun->GetAttributeByName(u"MEDIA", nullptr);
    return media ? Trimmed(media) : std::u16string();
}

} // namespace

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
            if (p->HasProperty(kIeccEnd) || p->HasProperty(kIeccFull))
                return nullptr;
            if (p->HasProperty(kIeccStart))
                return p;
        }
    }
    return nullptr;
}

bool SheetMediaEquals(const Run* styleRun, std::u16string_view text)
{
    return styleRun && EqualsNoCase(MediaTextOf(styleRun), Trimmed(text));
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
        {
            std::size_t outerStart, outerEnd, contentStart, contentEnd;
            if (!edit.GetElementSpans(run, outerStart, outerEnd, contentStart, contentEnd))
                return false;
            edit.Replace(contentStart, contentEnd - contentStart, sheet->GetSourceText());
            return true;
        }
    return false;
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
{}

PageStyleSheetHolder::~PageStyleSheetHolder()
{
    DiscardPreparedElement();
    dropSheet();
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
        if (mediaText.empty() || EqualsNoCase(m_prepared->media, Trimmed(mediaText)))
            return m_sheet;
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
        return m_sheet;

    auto prepared = std::make_unique<Prepared>();
    prepared->media = Trimmed(mediaText);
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
    const std::u16string sheetText = m_sheet->GetSourceText();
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

bool PageStyleSheetHolder::CommitPageStyleElement(int editType)
{
    if (!m_prepared || !m_sheet)
        return false;
    const bool empty = (!m_sheet->GetImports() || m_sheet->GetImports()->GetCount() == 0) &&
                       (!m_sheet->GetRules() || m_sheet->GetRules()->GetCount() == 0);
    if (empty)
    {
        DiscardPreparedElement();
        return false;
    }
    return InsertPageStyleElement(editType);
}
