#include "runmodel/RunQueries.h"

#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"
#include "runmodel/TagIds.h"
#include "runmodel/TagRules.h"
#include "runmodel/ThirdPartyDirectiveList.h"

#include <vector>

namespace
{
RunPositioningHooks g_positioning;

// Walks a run's content, from just inside its start to just inside its end.
RunRange Content(Run* run)
{
    return RunRange(run, kOffsetInsideStart, run, kOffsetInsideEnd, 2);
}

bool InSet(std::uint16_t id, const std::int64_t* set)
{
    return IdListContains(id, set);
}

bool IsInlineFormatting(const Run* r)
{
    return InSet(r->m_tagId, tagsets::InlineFormattingTags());
}

// A plain scanner whose callbacks read their state through the scanner object.
template <class State> struct QueryScanner : RunScanner
{
    State state;
};

struct BlockProbe
{
    TagInfoTable* tags;
    bool found = false;
    bool form = false;
    bool checkThirdParty = false;
    bool thirdParty = false;
};

int BlockProbeCallback(RunScanner* s, Run* run, int, int phase, void*)
{
    auto& st = static_cast<QueryScanner<BlockProbe>*>(s)->state;
    if (phase != 0)
        return kWalkContinue;
    if (run->m_tagId == tagid::FORM)
        st.form = true;
    if (InSet(run->m_tagId, st.tags->GetList(TagInfoTable::BlockTags)) ||
        InSet(run->m_tagId, st.tags->GetList(TagInfoTable::TextContainerTags)))
    {
        st.found = true;
        if (st.checkThirdParty)
        {
            const ThirdPartyTagMap& map = ThirdPartyTagMap::Current();
            for (Run* r = run; r && !st.thirdParty; r = Run::GetParent(r))
                if (r->IsElement() && map.Lookup(r->m_tagId))
                    st.thirdParty = true;
        }
    }
    return kWalkContinue;
}

QueryScanner<BlockProbe> MakeBlockProbe(TagInfoTable& tags)
{
    QueryScanner<BlockProbe> s;
    s.state.tags = &tags;
    s.m_callbacks[kRunTag] = s.m_callbacks[kRunEmptyTag] = &BlockProbeCallback;
    return s;
}

struct ContentProbe
{
    bool found = false;
};

int ContentProbeCallback(RunScanner* s, Run* run, int kind, int, void*)
{
    auto& st = static_cast<QueryScanner<ContentProbe>*>(s)->state;
    bool stop;
    switch (kind)
    {
    case kRunText:
        stop = !run->IsWhiteSpaceText() && static_cast<RunText*>(run)->CountNonWhite() > 0;
        break;
    case kRunDirective:
        stop = false;
        break;
    case kRunTag:
        stop = !IsTransparentFormattingTag(run);
        break;
    default:
        stop = true;
        break;
    }
    if (stop)
        st.found = true;
    return stop ? kWalkStop : kWalkContinue;
}

int ContentProbeWalk(const RunRange& range)
{
    QueryScanner<ContentProbe> s;
    for (int k = kRunText; k <= kRunObject; ++k)
        if (k != kRunList)
            s.m_callbacks[k] = &ContentProbeCallback;
    WalkRunRange(&s, range, nullptr);
    return s.state.found ? 1 : 0;
}

bool AllWhite(const Run* run)
{
    return run->m_kind == kRunText && static_cast<const RunText*>(run)->CountNonWhite() == 0;
}
} // namespace

// ---- scanning queries ------------------------------------------------------------------

int RangeHasTemplateTag(const RunRange& range)
{
    QueryScanner<bool> s;
    s.state = false;
    auto cb = [](RunScanner* sc, Run* run, int, int, void*) -> int {
        std::uint16_t id = run->m_tagId;
        if (id == tagid::LX_EDITABLE || id == tagid::LX_TEMPLATE ||
            (id >= tagid::LXTEMPLATE_EDITABLE && id <= tagid::LXTINSTANCE_REPEATENTRY))
        {
            static_cast<QueryScanner<bool>*>(sc)->state = true;
            return kWalkStop;
        }
        return kWalkContinue;
    };
    s.m_callbacks[kRunTag] = s.m_callbacks[kRunEmptyTag] = cb;
    WalkRunRange(&s, range, nullptr);
    return s.state ? 1 : 0;
}

int RangeHasOnlyTextAndInlineTags(const RunRange& range)
{
    RunScanner s;
    s.m_callbacks[kRunText] = [](RunScanner*, Run*, int, int, void*) -> int { return kWalkContinue; };
    s.m_callbacks[kRunTag] = [](RunScanner*, Run* run, int, int, void*) -> int {
        return IsInlineFormatting(run) ? kWalkContinue : kWalkStop;
    };
    auto stop = [](RunScanner*, Run*, int, int, void*) -> int { return kWalkStop; };
    s.m_callbacks[kRunDirective] = s.m_callbacks[kRunEmptyTag] = s.m_callbacks[kRunInvalidMarkup] =
        s.m_callbacks[kRunObject] = stop;
    return WalkRunRange(&s, range, nullptr) == 2 ? 0 : 1;
}

int RunHasOnlyBlankInlineContent(Run* run, TagInfoTable& tags)
{
    if (!run || !run->IsListRun())
        return 0;
    QueryScanner<TagInfoTable*> s;
    s.state = &tags;
    s.m_callbacks[kRunText] = [](RunScanner*, Run* r, int, int, void*) -> int {
        return AllWhite(r) ? kWalkContinue : kWalkStop;
    };
    s.m_callbacks[kRunTag] = [](RunScanner* sc, Run* r, int, int, void*) -> int {
        TagInfoTable* t = static_cast<QueryScanner<TagInfoTable*>*>(sc)->state;
        return IsInlineFormatting(r) || InSet(r->m_tagId, t->GetList(TagInfoTable::TextContainerTags))
                   ? kWalkContinue
                   : kWalkStop;
    };
    auto stop = [](RunScanner*, Run*, int, int, void*) -> int { return kWalkStop; };
    s.m_callbacks[kRunDirective] = s.m_callbacks[kRunEmptyTag] = s.m_callbacks[kRunInvalidMarkup] =
        s.m_callbacks[kRunObject] = stop;
    return WalkRunRange(&s, Content(run), nullptr) == 2 ? 0 : 1;
}

int RangeHasBlockTag(const RunRange& range, TagInfoTable& tags)
{
    auto s = MakeBlockProbe(tags);
    WalkRunRange(&s, range, nullptr);
    return s.state.found ? 1 : 0;
}

int RangeHasThirdPartyBlock(const RunRange& range, TagInfoTable& tags)
{
    auto s = MakeBlockProbe(tags);
    s.state.checkThirdParty = true;
    WalkRunRange(&s, range, nullptr);
    return s.state.found && s.state.thirdParty ? 1 : 0;
}

int RunHasBlockTagInside(Run* run, TagInfoTable& tags, bool* formFound)
{
    if (!run || !run->IsListRun())
        return 0;
    auto s = MakeBlockProbe(tags);
    WalkRunRange(&s, Content(run), nullptr);
    if (formFound)
        *formFound = s.state.form;
    return s.state.found ? 1 : 0;
}

int RangeHasSubstantiveContent(const RunRange& range, TagInfoTable&)
{
    return ContentProbeWalk(range);
}

int MapHasBlockContent(Run* run, TagInfoTable& tags)
{
    if (!run || run->m_kind != kRunTag || run->m_tagId != tagid::MAP)
        return 0;
    return RunHasBlockTagInside(run, tags, nullptr) && ContentProbeWalk(Content(run)) ? 1 : 0;
}

namespace
{
TagStyleAttrProvider g_styleAttrs = nullptr;
}

void SetTagStyleAttrProvider(TagStyleAttrProvider provider)
{
    g_styleAttrs = provider;
}

std::int64_t GetTagStyleAttrId(std::int64_t asked, const Run* run, std::int64_t def)
{
    if (!run || (asked != attrid::CLASS && asked != attrid::STYLE) || !g_styleAttrs)
        return def;
    std::int64_t answer = def;
    return g_styleAttrs(run, asked, &answer) ? answer : def;
}

// ---- classification ----------------------------------------------------------------------

void SetRunPositioningHooks(const RunPositioningHooks& hooks)
{
    g_positioning = hooks;
}

int IsTransparentFormattingTag(const Run* run)
{
    if (!run || run->m_kind != kRunTag)
        return 0;
    bool absolute = g_positioning.isAbsolutelyPositioned ? g_positioning.isAbsolutelyPositioned(run)
                                                         : run->HasProperty(attrid::ABSOLUTELY_POSITIONED);
    bool relative = g_positioning.isRelativelyPositioned ? g_positioning.isRelativelyPositioned(run)
                                                         : run->HasProperty(attrid::RELATIVELY_POSITIONED);
    if (absolute || relative)
        return 0;
    std::uint16_t id = run->m_tagId;
    if (id == tagid::A)
    {
        const char16_t* name = run->GetAttribute(attrid::NAME, nullptr);
        return name && *name ? 0 : 1;
    }
    return IsInlineFormatting(run) || id == tagid::CENTER || id == tagid::DIV ? 1 : 0;
}

int IsTextBlockTag(const Run* run)
{
    using namespace tagid;
    if (!run || run->m_kind != kRunTag)
        return 0;
    switch (run->m_tagId)
    {
    case P:
    case H1:
    case H2:
    case H3:
    case H4:
    case H5:
    case H6:
    case PRE:
    case BLOCKQUOTE:
    case TD:
    case TH:
    case DT:
    case DD:
    case CAPTION:
        return 1;
    case FONT: {
        const Run* parent = Run::GetParent(run);
        return parent && parent->m_kind == kRunTag && parent->m_tagId == TD ? 1 : 0;
    }
    default:
        return 0;
    }
}

bool Run::ShowsFillerWhenEmpty() const
{
    return IsBlankTextBlock(this) != 0;
}

int IsBlankTextBlock(const Run* run)
{
    if (!IsTextBlockTag(run) || run->HasProperty(attrid::PARA_COLLAPSIBLE) ||
        run->HasProperty(attrid::OMIT_END_TAG))
        return 0;
    for (Run* c = Run::GetFirstChild(run); c; c = Run::GetNextSibling(c))
        if (!AllWhite(c))
            return 0;
    return 1;
}

int IsDocumentFrameTag(const Run* run)
{
    using namespace tagid;
    if (!run || !run->IsElement())
        return 0;
    std::uint16_t id = run->m_tagId;
    return id == HTML || id == HEAD || id == BODY || id == TABLE || id == TR || id == TD ? 1 : 0;
}

int IsSectioningTagId(std::uint16_t id)
{
    using namespace tagid;
    return id == ARTICLE || id == ASIDE || id == FOOTER || id == HEADER || id == HGROUP || id == NAV ||
                   id == SECTION
               ? 1
               : 0;
}

int IsImpliedElement(const Run* run)
{
    if (!run || run->m_kind != kRunTag)
        return 0;
    const char16_t* s = run->GetProperty(attrid::OMIT_START_TAG);
    const char16_t* e = run->GetProperty(attrid::OMIT_END_TAG);
    return s && e && std::u16string_view(s) == u"1" && std::u16string_view(e) == u"1" ? 1 : 0;
}

int IsNamedAnchor(const Run* run)
{
    if (!run || run->m_kind != kRunTag || run->m_tagId != tagid::A)
        return 0;
    const char16_t* name = run->GetAttribute(attrid::NAME, nullptr);
    const char16_t* id = run->GetAttribute(attrid::ID, nullptr);
    return (name && *name) || (id && *id) ? 1 : 0;
}

int RunOrFollowingSiblingHasTag(const Run* run, std::uint16_t tagId)
{
    for (const Run* r = run; r; r = Run::GetNextSibling(r))
        if (r->m_tagId == tagId && r->m_kind != kRunText)
            return 1;
    return 0;
}

Run* SkipProductMarkupAncestors(Run* run)
{
    for (Run* r = run; r; r = Run::GetParent(r))
    {
        bool product = r->IsElement() &&
                       ((r->m_tagId >= tagid::LX_BEGINLOCK && r->m_tagId <= tagid::LX_TOGGLEVISIBILITY) ||
                        r->m_tagId == tagid::LIBITEM);
        bool library = r->m_kind == kRunObject && r->m_tagId == tagid::LIBITEM;
        if (!product && !library)
            return r;
    }
    return run;
}

const char16_t* GetFormElementName(const Run* run, bool preferId)
{
    if (!run)
        return nullptr;
    const char16_t* name = run->GetAttribute(attrid::NAME, nullptr);
    const char16_t* id = run->GetAttribute(attrid::ID, nullptr);
    bool radio = false;
    if (run->m_tagId == tagid::INPUT)
    {
        const char16_t* type = run->GetAttribute(attrid::TYPE, nullptr);
        std::u16string lower;
        for (const char16_t* p = type; p && *p; ++p)
            lower += FoldNameChar(*p);
        radio = lower == u"radio";
    }
    if (radio && name)
        return name;
    if (!radio && preferId && id && *id)
        return id;
    return name ? name : id;
}

int IsValidIdentifierText(const char16_t* text, bool skipServerMarkup)
{
    if (!text || !*text)
        return 1;
    if (!skipServerMarkup && AnyTranslatorMatches(text))
        return 1;
    auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!letter(text[0]))
        return 0;
    for (const char16_t* p = text + 1; *p; ++p)
    {
        char16_t c = *p;
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'-' && c != u'.' && c != u':' && c != u'_')
            return 0;
    }
    return 1;
}

unsigned SameTagSiblingIndex(const Run* run)
{
    unsigned n = 0;
    for (const Run* r = Run::GetPrevSibling(run); r; r = Run::GetPrevSibling(r))
        if (r->m_kind >= kRunEmptyTag && r->m_kind != kRunInvalidMarkup && r->m_tagId == run->m_tagId)
            ++n;
    return n;
}

std::u16string BuildSelectorPath(const Run* run)
{
    std::u16string path;
    for (const Run* r = run; r;)
    {
        bool element = r->IsElement();
        if (element && r->m_tagId == tagid::BODY)
            return u"body" + path;
        if (element && r->m_tagId == tagid::HEAD)
            return u"head" + path;
        const char16_t* id = r->GetAttribute(attrid::ID, nullptr);
        if (id && *id && r->m_kind != kRunText)
            return u"#" + std::u16string(id) + path;
        if (r->m_tagId != 0 && r->m_kind != kRunText)
        {
            std::string n = std::to_string(SameTagSiblingIndex(r) + 1);
            path = u">" + GetTagNameLower(r->m_tagId) + u":nth-of-type(" +
                   std::u16string(n.begin(), n.end()) + u")" + path;
        }
        const Run* parent = Run::GetParent(r);
        if (!parent || (parent->m_kind == kRunList))
            return std::u16string();
        r = parent;
    }
    return std::u16string();
}

namespace
{
std::vector<std::u16string> ClassTokens(const char16_t* text)
{
    std::vector<std::u16string> out;
    std::u16string current;
    for (const char16_t* p = text; p && *p; ++p)
    {
        if (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\f')
        {
            if (!current.empty())
                out.push_back(std::move(current));
            current.clear();
        }
        else
            current += *p;
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}
} // namespace

std::u16string ElementSelectorLabel(const Run* run, int languageId)
{
    std::u16string label;
    if (!run || languageId == 1)
        return label;
    const char16_t* id = run->GetAttribute(attrid::ID, nullptr);
    if (id && *id)
        label = u"#" + std::u16string(id);
    const char16_t* cls = run->GetAttribute(attrid::CLASS, nullptr);
    if (cls && *cls)
    {
        std::vector<std::u16string> tokens = ClassTokens(cls);
        for (std::size_t i = 0; i < tokens.size(); ++i)
        {
            if (i > 0 || !label.empty())
                label += u' ';
            label += u'.' + tokens[i];
        }
    }
    return label;
}

std::u16string ElementTagLabel(const Run* run, int languageId, bool abbreviated)
{
    std::u16string label;
    if (!run)
        return label;
    bool omitId = false;
    if (languageId == 1)
    {
        omitId = true;
        if (const char16_t* written = run->GetProperty(attrid::ORIG_START_TAG_NAME))
            label = written;
    }
    if (label.empty())
        label = GetTagNameLower(run->m_tagId);
    const char16_t* id = run->GetAttribute(attrid::ID, nullptr);
    bool hasId = id && *id;
    if (!omitId && !abbreviated && hasId)
        label += u"#" + std::u16string(id);
    std::int64_t classAttr = GetTagStyleAttrId(attrid::CLASS, run, attrid::CLASS);
    const char16_t* cls = classAttr ? run->GetAttribute(classAttr, nullptr) : nullptr;
    bool hasClass = cls && *cls;
    if (abbreviated)
    {
        if (hasClass || hasId)
            label += u"...";
        return label;
    }
    for (const std::u16string& token : ClassTokens(cls))
        label += u'.' + token;
    return label;
}
