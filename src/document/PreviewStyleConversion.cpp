#include "document/PreviewStyleConversion.h"

#include "css/PreviewStyleSheets.h"
#include "css/StyleFolder.h"
#include "document/ElementSourceEdit.h"
#include "document/IStyleDocument.h"
#include "document/KernoDoc.h"
#include "document/PageStyleSheetHolder.h"
#include "document/StyleRunData.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"

#include <vector>

namespace
{

constexpr int kStyleRefreshEdit = 45;

class StyleRunCollector : public SmallTOCRunScanner
{
public:
    int ScanTag(RunScanner*, Run* run, int, int phase, void*) override
    {
        if (phase != 0 && run->GetTagId() == tagid::STYLE)
            runs.push_back(run);
        return kWalkContinue;
    }
    int ScanEmptyTag(RunScanner*, Run* run, int, int, void*) override
    {
        if (run->GetTagId() == tagid::LINK && run->m_styleData)
            runs.push_back(run);
        return kWalkContinue;
    }
    std::vector<Run*> runs;
};

std::u16string FolderOf(std::u16string_view url)
{
    size_t cut = url.find_first_of(u"?#");
    std::u16string_view path = url.substr(0, cut);
    size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
}

std::u16string Wrap(const std::u16string& text, int kind)
{
    switch (kind)
    {
    case 1:
        return u"\n<!--\n" + text + u"\n-->\n";
    case 2:
        return u"\n<![CDATA[\n" + text + u"\n]]>\n";
    default:
        return u"\n" + text + u"\n";
    }
}

css::StyleFolder* LinkFolder(css::StyleFolder* root, const Run* link)
{
    auto* data = dynamic_cast<StyleElementRunData*>(link->GetStyleData<RunAttachedData>());
    if (!root || !data)
        return nullptr;
    for (size_t i = 0; i < root->GetChildCount(); ++i)
        if (root->GetChildEntry(i).run == static_cast<css::IStyleFolderRun*>(data))
            return root->GetChild(i);
    return nullptr;
}

} // namespace

bool ConvertStylesForPreview(KernoDoc& document, IStyleDocument& styles, int wrapKind)
{
    RunList* root = document.GetRoot();
    css::StyleFolderDocRoot* folderRoot = styles.GetStyleFolder(true);
    if (!root)
        return false;
    StyleRunCollector collector;
    collector.Walk(ContentRange(root));

    const std::u16string documentURL = document.GetDocumentURL().GetString();
    const std::u16string siteRootURL = document.GetSiteRootURL().GetString();
    ElementSourceEdit edit(document);
    for (Run* run : collector.runs)
    {
        if (run->GetTagId() == tagid::STYLE)
        {
            css::StyleSheet* sheet = GetStyleElementSheet(run);
            std::size_t outerStart, outerEnd, contentStart, contentEnd;
            if (!sheet || !edit.GetElementSpans(run, outerStart, outerEnd, contentStart, contentEnd))
                continue;
            std::u16string text;
            css::FlattenSheetForPreview(*sheet, text, documentURL, documentURL, siteRootURL);
            edit.Replace(contentStart, contentEnd - contentStart, text);
            continue;
        }
        StartTagText tag;
        std::int64_t linkStart = 0;
        if (!edit.ReadStartTag(run, tag) || !edit.GetOffset(RunPosition(run, 0), linkStart))
            continue;
        std::u16string text;
        if (css::StyleFolder* folder = LinkFolder(folderRoot, run))
            if (const css::StyleSheet* sheet = folder->GetSheet())
            {
                const std::u16string resolved =
                    css::StyleResolveURL(FolderOf(documentURL), siteRootURL, folder->GetURL());
                css::FlattenSheetForPreview(*sheet, text, documentURL, FolderOf(resolved), siteRootURL);
            }
        std::u16string element = u"<style type=\"text/css\"";
        if (const char16_t* media = run->GetAttributeByName(u"MEDIA", nullptr))
        {
            element += u" media=\"";
            element += EncodeAttributeValue(media, u'"');
            element += u'"';
        }
        element += u'>';
        element += Wrap(text, IsInsideConditionalComment(run) ? 0 : wrapKind);
        element += u"</style>\n";
        edit.Insert(static_cast<std::size_t>(linkStart), element);

        const char16_t* href = run->GetAttributeByName(u"HREF", nullptr);
        if (href && *href)
            edit.SetAttribute(run, u"title", css::GetPreviewURLPrefix() + href);
        edit.RemoveAttribute(run, u"href");
    }
    if (!edit.HasChanges())
        return false;
    const bool changed = edit.Commit(kStyleRefreshEdit);
    styles.GetStyleLookupTable()->MarkStale();
    return changed;
}
