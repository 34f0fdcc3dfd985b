// The synchronisation pass: where the page's structural elements are, its DOCTYPE and XML
// declaration, and the implied HTML, HEAD and BODY elements every page has.
#include "document/KernoDoc.h"
#include "document/RunTreeWalk.h"

#include "document/EncodingDeclarations.h"
#include "foundation/DocumentEncodings.h"
#include "foundation/U16Bridge.h"
#include "runmodel/AttrList.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagIds.h"
#include "win/CodePages.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace
{
constexpr std::int64_t kXmlDummyTag = 410; // "{XML-DUMMY-TAG}"

std::u16string Lower(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = zv::AsciiLower(c);
    return out;
}

bool StartsWith(std::u16string_view text, std::u16string_view head)
{
    return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

bool EndsWith(std::u16string_view text, std::u16string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool StartsNoCase(std::u16string_view text, std::u16string_view head)
{
    return text.size() >= head.size() && Lower(text.substr(0, head.size())) == Lower(head);
}

bool IsTag(const Run* r)
{
    return r->m_kind == kRunTag || r->m_kind == kRunObject;
}

// The tag's own name: the start-tag name it was written with when the parser kept one.
std::u16string TagName(const Run* r)
{
    if (const char16_t* written = r->GetProperty(attrid::ORIG_START_TAG_NAME))
        return written;
    const char16_t* name = GetTagName(r->m_tagId);
    return name ? name : u"";
}

// The names looked for by name all begin with L or h; most tags are passed over at once.
bool MayBeNamedTag(const Run* r)
{
    const char16_t* name = GetTagName(r->m_tagId);
    return !name || name[0] == u'L' || name[0] == u'l' || name[0] == u'h' || name[0] == u'H' ||
           r->HasProperty(attrid::ORIG_START_TAG_NAME);
}

bool TagNameIs(const Run* r, std::u16string_view name)
{
    const std::u16string own = TagName(r);
    return own.size() == name.size() && StartsNoCase(own, name);
}

// A PHP block that writes an XML declaration: "<?php ... echo "<?xml".
bool IsPhpEchoedXmlDeclaration(std::u16string_view text)
{
    if (!StartsNoCase(text, u"<?php") && !StartsNoCase(text, u"php"))
        return false;
    const std::u16string lower = Lower(text);
    for (std::size_t at = lower.find(u"echo"); at != std::u16string::npos; at = lower.find(u"echo", at + 4))
    {
        std::size_t p = at + 4;
        while (p < lower.size() &&
               (lower[p] == u' ' || lower[p] == u'\t' || lower[p] == u'\r' || lower[p] == u'\n'))
            ++p;
        if (std::u16string_view(lower).substr(p).starts_with(u"\"<?xml"))
            return true;
    }
    return false;
}

constexpr int kNoDeclaration = 0;
constexpr int kUnknownCharset = -1;

// A name's code page; a code page nothing here can write counts as unknown, since following it
// would leave the text nothing to be saved in.
int CodePageOfCharsetName(std::u16string_view name)
{
    if (name.empty())
        return kUnknownCharset;
    const int codePage =
        GetCharSetRegistry().CodePageFromName(CString(name.data(), static_cast<int>(name.size())));
    return codePage > 0 && CodePageService::instance().isKnown(static_cast<UINT>(codePage)) ? codePage
                                                                                            : kUnknownCharset;
}

// A META's content ("text/html; charset=x") or charset value.
int CodePageOfCharsetValue(const std::u16string& value)
{
    if (Lower(value).find(u"charset") != std::u16string::npos)
        return CodePageOfCharsetName(FindCharsetInContent(value));
    return CodePageOfCharsetName(value);
}

int CodePageOfXmlDeclaration(const std::u16string& text)
{
    CString name;
    int codePage = -1;
    if (FindEncodingInXmlDeclaration(CString(text.data(), static_cast<int>(text.size())), name, codePage))
        return CodePageOfCharsetName(std::u16string_view(name.GetString(), name.GetLength()));
    return Lower(text).find(u"encoding=") != std::u16string::npos ? kUnknownCharset : kNoDeclaration;
}

} // namespace

// What the walk learnt about the DOCTYPE; only the document's own pass keeps it.
struct KernoDoc::DoctypeSearch
{
    bool searching = true;
    bool found = false;
    Run* doctype = nullptr;
    bool elementBeforeDoctype = false;
    bool directiveBeforeDoctype = false;
    bool xmlDeclarationFirst = false;
};

void KernoDoc::Synchronize(int flags)
{
    ClearStructureRecords();
    Run* const doctypeBefore = m_docTypeContext.doctypeRun;
    m_xmlDeclarationFirst = false;
    if ((flags & 4) && m_previousCodePage != -1)
        SetCodePage(m_previousCodePage);
    m_directiveBeforeDoctype = false;

    DoctypeSearch search;
    CompleteImpliedStructure(&m_root, m_structure, &search);
    m_xmlDeclarationFirst = search.xmlDeclarationFirst;
    m_directiveBeforeDoctype = search.directiveBeforeDoctype;
    SettleDeclaredCodePage(flags);
    if (!m_encodingReload)
    {
        m_parseCodec.SetCodePage(m_codePage);
        m_docTypeContext.codePage = m_codePage;
    }
    if (search.doctype)
        m_docTypeContext.SetDoctypeRun(search.doctype, m_codePage);
    // An element before any DOCTYPE, or none found where one was: the page has no DOCTYPE.
    if (search.elementBeforeDoctype || (!search.found && doctypeBefore))
        m_docTypeContext.SetDoctypeRun(nullptr, m_codePage);
}

void KernoDoc::CompleteImpliedStructure(RunList* root, StructureRecords& rec, DoctypeSearch* search)
{
    rec = {};
    static const KERNO_TAG_ID kTitle = LookupTagId(u"TITLE", false);
    static const KERNO_TAG_ID kNoFrames = LookupTagId(u"NOFRAMES", false);
    static const KERNO_TAG_ID kBase = LookupTagId(u"BASE", false);
    static const KERNO_TAG_ID kMeta = LookupTagId(u"META", false);
    static const KERNO_TAG_ID kSvg = LookupTagId(u"SVG", false);
    static const KERNO_TAG_ID kLink = LookupTagId(u"LINK", false);
    const int typeKind = m_docTypeContext.languageKind;
    const bool xml = typeKind == DocTypeContext::kXml;
    const bool xslt = typeKind == DocTypeContext::kXslt;

    // Runs left without a kind do not belong in the tree.
    std::vector<Run*> kindless;
    WalkRunTree(
        root,
        [&](Run* r) {
            if (r->m_kind == kRunRecycled)
                kindless.push_back(r);
        },
        [](Run*) {});
    for (Run* r : kindless)
        Run::Unlink(r);

    DoctypeSearch scratch;
    DoctypeSearch& ds = search ? *search : scratch;
    // Answers false when the directive ends the DOCTYPE search.
    auto visitDoctypeDirective = [&](Run* r, std::u16string_view text) {
        const std::u16string lower = Lower(text);
        if (StartsWith(lower, u"doctype"))
        {
            ds.doctype = r;
            return false;
        }
        if (lower.size() >= 6 && StartsWith(lower, u"---") && EndsWith(lower, u"---"))
            return true;
        if (xslt && ((lower.size() >= 3 && StartsWith(lower, u"xml")) ||
                     (lower.size() >= 7 && StartsWith(lower, u"<?xml") && EndsWith(lower, u"?>")) ||
                     (lower.size() >= 14 && StartsWith(lower, u"-- zvxmlsource"))))
            return true;
        // Server markup is parsed with the kind its definition gives; plain declarations,
        // comments (0) and processing instructions (2) are not server markup.
        if (r->m_tagId == 0 || r->m_tagId == 2)
            ds.directiveBeforeDoctype = true;
        return true;
    };
    auto visitXmlDeclaration = [&](Run* r, std::u16string_view text) {
        if (rec.xmlDeclaration || text.empty())
            return;
        if (StartsWith(text, u"xml") || StartsWith(text, u"<?xml") || IsPhpEchoedXmlDeclaration(text))
        {
            rec.xmlDeclaration = r;
            ds.xmlDeclarationFirst = rec.charsetMeta == nullptr;
        }
    };
    // Answers false when an element shows before any DOCTYPE.
    auto passesFirstElement = [&](Run* r) {
        if (r->HasProperty(attrid::OMIT_START_TAG))
            return true;
        const std::u16string name = TagName(r);
        for (const char16_t* invisible :
             {u"LX:BEGINLOCK", u"LX:DECORATION", u"LX:ENDLOCK", u"LX:TABBEDOUTLINE"})
            if (TagNameIs(r, invisible))
                return true;
        return StartsNoCase(name, u"LX_") || StartsNoCase(name, u"LX:INVISIBLE");
    };
    auto firstElement = [&](Run* r) {
        if (ds.searching && !passesFirstElement(r))
        {
            ds.searching = false;
            ds.elementBeforeDoctype = true;
        }
    };
    // In an XML document only the implied elements are structure.
    auto counts = [&](const Run* r) { return !xml || r->HasProperty(kXmlDummyTag); };

    auto enter = [&](Run* r) {
        if (r->m_kind == kRunDirective)
        {
            const std::u16string& text = static_cast<RunDirective*>(r)->GetText();
            if (ds.searching && !visitDoctypeDirective(r, text))
            {
                ds.searching = false;
                ds.found = true;
            }
            visitXmlDeclaration(r, text);
        }
        else if (r->m_kind == kRunEmptyTag)
        {
            firstElement(r);
            if (r->m_tagId == kBase && !rec.base)
                rec.base = r;
            else if (r->m_tagId == kMeta && !rec.charsetMeta)
            {
                const char16_t* equiv = r->GetAttributeByName(u"http-equiv", nullptr);
                const bool names = equiv ? CString(equiv).CompareNoCase(u"Content-Type") == 0
                                         : r->GetAttributeByName(u"charset", nullptr) != nullptr;
                if (names)
                    rec.charsetMeta = r;
            }
            else if (!rec.templateInfo && MayBeNamedTag(r) && TagNameIs(r, u"LXTemplate:Info"))
                rec.templateInfo = r;
        }
        else if (IsTag(r))
        {
            firstElement(r);
            if (r->m_tagId == tagid::FRAMESET && !rec.frameset)
                rec.frameset = r;
            else if (r->m_tagId == kNoFrames && !rec.noframes)
                rec.noframes = r;
            else if (!MayBeNamedTag(r))
                return;
            else if (!rec.svgRoot && TagNameIs(r, u"http://www.w3.org/2000/svg:svg"))
                rec.svgRoot = r;
            else if (!rec.templateMarker &&
                     (TagNameIs(r, u"LX:TEMPLATE") || TagNameIs(r, u"LXTInstance:FileInstance")))
                rec.templateMarker = r;
        }
    };
    auto leave = [&](Run* r) {
        if (!IsTag(r) || !counts(r))
            return;
        if (r->m_tagId == tagid::HTML && !rec.html)
            rec.html = r;
        else if (r->m_tagId == tagid::HEAD && !rec.head)
            rec.head = r;
        else if (r->m_tagId == kTitle && !rec.title)
            rec.title = r;
        else if (r->m_tagId == kSvg && !rec.svgRoot)
            rec.svgRoot = r;
        else if (r->m_tagId == tagid::BODY && !rec.body)
        {
            // An HTML element that closed before this BODY is not the one enclosing it.
            rec.body = r;
            rec.html = nullptr;
        }
    };
    WalkRunTree(root, enter, leave);

    auto implied = [&](std::uint16_t tagId, bool omitTags) {
        Run* run = m_runFactory.CreateTag(tagId, nullptr, nullptr);
        if (omitTags)
        {
            SetTranslatedValueString(run->m_props, attrid::OMIT_START_TAG, u"1");
            SetTranslatedValueString(run->m_props, attrid::OMIT_END_TAG, u"1");
            if (xml)
                SetTranslatedValueString(run->m_props, kXmlDummyTag, u"1");
        }
        return run;
    };

    // An XSLT page's implied HTML goes into its first template, whose content, when the
    // page has no HEAD and BODY of its own, is shared out between the implied ones.
    RunList* loose = nullptr;
    if (!rec.html)
    {
        RunList* parent = root;
        if (xslt)
        {
            Run* xslTemplate = nullptr;
            WalkRunTree(
                root,
                [&](Run* r) {
                    if (!xslTemplate && IsTag(r) && TagName(r) == u"xsl:template")
                        xslTemplate = r;
                },
                [](Run*) {});
            if (xslTemplate)
            {
                parent = static_cast<RunList*>(xslTemplate);
                if (!rec.body && !rec.head)
                {
                    loose = m_runFactory.CreateList(kRunList, 0, nullptr, nullptr);
                    while (Run* child = Run::GetFirstChild(parent))
                        RunList::AppendChild(loose, Run::Unlink(child));
                }
            }
        }
        rec.html = RunList::InsertFirstChild(parent, implied(tagid::HTML, true));
    }
    RunList* html = static_cast<RunList*>(rec.html);
    if (!rec.head)
    {
        rec.head = RunList::InsertFirstChild(html, implied(tagid::HEAD, true));
        // A style sheet page is one implied STYLE element of its head.
        const CString url = GetDocumentURLString();
        if (url.GetLength() >= 4 && CString(url.Right(4)).CompareNoCase(u".css") == 0)
        {
            Run* style = m_runFactory.CreateTag(tagid::STYLE, nullptr, nullptr);
            SetTranslatedValueString(style->m_props, attrid::OMIT_START_TAG, u"1");
            SetTranslatedValueString(style->m_props, attrid::OMIT_END_TAG, u"1");
            RunList::InsertFirstChild(static_cast<RunList*>(rec.head), style);
        }
    }
    if (rec.frameset && !rec.noframes)
        rec.noframes = Run::InsertAfter(implied(kNoFrames, false), rec.frameset);
    if (!rec.body)
    {
        Run* body = implied(tagid::BODY, true);
        if (rec.noframes)
            RunList::AppendChild(static_cast<RunList*>(rec.noframes), body);
        else if (RunList* parent = Run::GetParent(rec.head))
            RunList::InsertChildAfter(parent, body, rec.head);
        else
            RunList::InsertFirstChild(html, body);
        rec.body = body;

        if (loose)
        {
            // Head items go to HEAD, the rest to BODY. Structure elements cannot be among
            // them (they would have been recorded); their content would move up if they were.
            auto* head = static_cast<RunList*>(rec.head);
            auto* bodyList = static_cast<RunList*>(body);
            while (Run* child = Run::GetFirstChild(loose))
            {
                Run::Unlink(child);
                const auto tag = child->m_tagId;
                const bool element = child->m_kind == kRunTag || child->m_kind == kRunEmptyTag;
                if (element && (tag == kLink || tag == kMeta || tag == tagid::STYLE || tag == kTitle))
                    RunList::AppendChild(head, child);
                else
                    RunList::AppendChild(bodyList, child);
            }
        }
    }
    if (loose)
        m_runFactory.FreeRun(loose);
}

void KernoDoc::SettleDeclaredCodePage(int flags)
{
    // A charset META decides unless the XML declaration stands before it.
    int declared = kNoDeclaration;
    if (Run* meta = m_structure.charsetMeta; meta && !m_xmlDeclarationFirst)
    {
        const char16_t* value = meta->GetAttributeByName(u"content", nullptr);
        if (!value)
            value = meta->GetAttributeByName(u"charset", nullptr);
        if (!value)
            return;
        declared = CodePageOfCharsetValue(value);
    }
    else if (m_structure.xmlDeclaration && m_structure.xmlDeclaration->m_kind == kRunDirective)
        declared =
            CodePageOfXmlDeclaration(static_cast<RunDirective*>(m_structure.xmlDeclaration)->GetText());
    FollowDeclaredCodePage(declared, flags);
}

// While a file is read its bytes decide: the code page it was read in stands whatever the page
// declares (a signed UTF-8 file with a windows-1252 META saves as the bytes it was). After an
// edit, a declaration that is new or names another code page makes the document adopt that
// code page; flag 2 only records it. A declaration that merely comes back by undo changes
// nothing of itself: undoing the steps that changed it brings back the code page that stood
// with it before them.
void KernoDoc::FollowDeclaredCodePage(int declared, int flags)
{
    const int seen = m_lastDeclaredCodePage;
    m_lastDeclaredCodePage = declared;
    const int steps = m_history->GetStepCount();
    auto follow = [&] {
        if (declared > 0 && declared != m_codePage && !(flags & 2))
            AdoptDeclaredCodePage(declared);
    };
    auto record = [&](int declaredBefore, int codePageBefore) {
        // Bounded: older changes are beyond any undo history anyway.
        if (m_declaredChanges.size() >= 1000)
            m_declaredChanges.erase(m_declaredChanges.begin());
        m_declaredChanges.push_back({steps, declaredBefore, declared, codePageBefore, m_codePage});
    };
    // The changes recorded for steps that have since been undone, even when new edits followed
    // the undo (the list is in step order).
    const int kept = std::min(steps, m_undoneToSteps);
    auto undone = std::find_if(m_declaredChanges.begin(), m_declaredChanges.end(),
                               [kept](const DeclaredCodePageChange& c) { return c.stepCount > kept; });

    if (m_readingFile)
        m_declaredChanges.clear();
    else if (undone != m_declaredChanges.end())
    {
        const DeclaredCodePageChange oldest = *undone;
        m_declaredChanges.erase(undone, m_declaredChanges.end());
        if (oldest.declaredBefore == declared)
        {
            if (oldest.codePageBefore != m_codePage)
                AdoptDeclaredCodePage(oldest.codePageBefore);
        }
        else
        {
            // A declaration no pass saw with a code page: one an edit made before the undone
            // steps, or one a new edit made after them. It is followed as an edit's, and
            // undoing further goes back beyond it.
            follow();
            record(oldest.declaredBefore, oldest.codePageBefore);
        }
    }
    else if (declared != seen && (m_editedSinceRebuild || m_undoneToSteps == kNotUndone))
    {
        const int before = seen == kDeclarationNeverSeen ? m_codePage : m_codePageWithDeclaration;
        follow();
        record(seen, before);
    }
    m_codePageWithDeclaration = m_codePage;
}
