#include "runmodel/HTMLOutput.h"

#include "foundation/KernoStream.h"
#include "foundation/URLEscaping.h"
#include "runmodel/DocTypeContext.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLGenerator.h"
#include "runmodel/RunFactory.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagRules.h"

#include <algorithm>

namespace
{
HTMLOutputServices& OutputServices()
{
    static HTMLOutputServices services;
    return services;
}

constexpr std::uint32_t kFlagPseudoTag = 0x10;
constexpr std::uint32_t kFlagScriptLike = 0x1000 | 0x2000;
constexpr char16_t kPlaceholder[] = u"<zv-delim>";

int Pref(const char16_t* key, int def)
{
    const auto& s = GetHTMLGeneratorServices();
    return s.preference ? s.preference(u"HTML Preferences", key, def) : def;
}

bool IsWhite(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool IsNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > 127 || c == u'$' || c == u':' ||
           c == u'@' || c == u'_';
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return FoldNameChar(x) == FoldNameChar(y);
           });
}

KERNO_TAG_ID InstanceParamTag()
{
    static const KERNO_TAG_ID id = LookupTagId(u"LXTInstance:Param", true);
    return id;
}

bool IsInlineFormatting(std::uint16_t id)
{
    return HTMLGenerator::IsInlineFormattingTag(id);
}

bool IsListTag(std::uint16_t id)
{
    return id == tagid::UL || id == tagid::OL || id == tagid::MENU || id == tagid::DIR || id == tagid::DL;
}

bool IsElementRun(const Run* r)
{
    return r && (r->m_kind == kRunTag || r->m_kind == kRunEmptyTag || r->m_kind == kRunObject);
}

bool HasTagName(const Run* r, std::u16string_view name)
{
    if (!IsElementRun(r))
        return false;
    const char16_t* n = ::GetTagName(r->m_tagId);
    return n && EqualsNoCase(n, name);
}

// The server-output element whose "#" expressions a copy must keep inside it.
bool IsGqOutput(const Run* r)
{
    return HasTagName(r, u"gqoutput");
}

bool IsDynamicContentMarker(const Run* r)
{
    if (HasTagName(r, u"lx_dynamic_content"))
        return true;
    if (!IsElementRun(r))
        return false;
    if (const AttrTriple* p = r->m_attrs.block)
        for (; p->id != -1; ++p)
            if (p->id != -2)
                if (const char16_t* name = ::GetAttrName(static_cast<KERNO_ATTR_ID>(p->id));
                    name && EqualsNoCase(name, u"lxTranslatedValueDynAttrs"))
                    return true;
    return false;
}

bool IsInside(const Run* run, const Run* ancestor)
{
    for (const Run* r = run; r; r = Run::GetParent(r))
        if (r == ancestor)
            return true;
    return false;
}

// Stops at the first element that the predicate picks.
class ElementFinder : public SmallTOCRunScanner
{
public:
    explicit ElementFinder(bool (*pick)(const Run*)) : m_pick(pick) {}
    int ScanEmptyTag(RunScanner*, Run* run, int, int, void*) override { return Visit(run); }
    int ScanTag(RunScanner*, Run* run, int, int, void*) override { return Visit(run); }
    int ScanObject(RunScanner*, Run* run, int, int, void*) override { return Visit(run); }
    bool Found(const RunRange& range) { return range.start.run && Walk(range) == 2 && m_found; }

private:
    int Visit(Run* run)
    {
        if (!m_pick(run))
            return kWalkContinue;
        m_found = true;
        return kWalkStop;
    }
    bool (*m_pick)(const Run*);
    bool m_found = false;
};

bool IsBlockOrParagraphTag(const Run* r)
{
    return r && (HTMLGenerator::IsBlockSetTag(r->m_tagId) || HTMLGenerator::IsParagraphLikeTag(r->m_tagId));
}

bool RangeHoldsBlock(const RunRange& range)
{
    ElementFinder finder(IsBlockOrParagraphTag);
    return finder.Found(range);
}

bool HoldsDynamicContent(const Run* gq, const RunRange& range, const std::vector<Run*>& aroundStart)
{
    for (const Run* r : aroundStart)
        if (r != gq && IsInside(r, gq) && IsDynamicContentMarker(r))
            return true;
    ElementFinder finder(IsDynamicContentMarker);
    return finder.Found(range);
}

// The elements that enclose a position, outermost last (the top of the stack).
void AncestorStack(const RunPosition& pos, std::vector<Run*>& out)
{
    Run* r = pos.run;
    if (r && r->IsListRun() && (pos.offset == kOffsetInsideStart || pos.offset == kOffsetInsideEnd))
        out.push_back(r);
    for (Run* p = r ? Run::GetParent(r) : nullptr; p; p = Run::GetParent(p))
        out.push_back(p);
    out.erase(std::remove_if(out.begin(), out.end(), [](Run* x) { return !IsElementRun(x); }), out.end());
}
} // namespace

void SetHTMLOutputServices(HTMLOutputServices services)
{
    OutputServices() = std::move(services);
}

std::u16string IHTMLOutputFormat::GetTagName(KERNO_TAG_ID id, std::uint32_t* nameFlags)
{
    if (nameFlags)
        *nameFlags = 0;
    const char16_t* name = ::GetTagName(id);
    return name ? name : u"";
}

std::u16string IHTMLOutputFormat::GetAttrName(KERNO_TAG_ID, KERNO_ATTR_ID id)
{
    const char16_t* name = ::GetAttrName(id);
    return name ? name : u"";
}

// ---- scanner ------------------------------------------------------------------------

int OutputRunScanner::ScanText(RunScanner*, Run* run, int, int, void*)
{
    return m_out->WriteText(run) ? kWalkContinue : kWalkStop;
}
int OutputRunScanner::ScanDirective(RunScanner*, Run* run, int, int, void*)
{
    return m_out->WriteDirective(run) ? kWalkContinue : kWalkStop;
}
int OutputRunScanner::ScanEmptyTag(RunScanner*, Run* run, int, int phase, void*)
{
    return m_out->WriteTag(run, phase != 0) ? kWalkContinue : kWalkStop;
}
int OutputRunScanner::ScanInvalidMarkup(RunScanner*, Run* run, int, int, void*)
{
    return m_out->WriteInvalidMarkup(run) ? kWalkContinue : kWalkStop;
}
int OutputRunScanner::ScanTag(RunScanner*, Run* run, int, int phase, void*)
{
    return m_out->WriteTag(run, phase != 0) ? kWalkContinue : kWalkStop;
}
int OutputRunScanner::ScanObject(RunScanner*, Run* run, int, int phase, void*)
{
    if (run->HasProperty(genattr::GEN_OBJ_SUBRUNS))
        return m_out->WriteTag(run, phase != 0) ? kWalkContinue : kWalkStop;
    if (phase != 0)
        return kWalkContinue;
    return m_out->WriteTag(run, false) ? kWalkSkipChildren : kWalkStop;
}

// ---- writer -------------------------------------------------------------------------

HTMLOutput::HTMLOutput(IHTMLOutputFormat* format, TagInfoTable* tagTable, EntityCodec* codec,
                       DocTypeContext* docType, const HTMLOutputOptions& options)
    : m_format(format), m_tagTable(tagTable), m_codec(codec), m_docType(docType), m_options(options)
{
    m_encodePref = Pref(u"Encode Entities in Attribute Values", 1) != 0;
    m_showLiveEditIdPref = Pref(u"Show Data Attribute tag ID", 0) != 0;
}

HTMLOutput::~HTMLOutput()
{
    FreeTemporaryRuns();
}

bool HTMLOutput::Put(char16_t c)
{
    if (c == 13)
        return true;
    if (c == 10)
    {
        for (char16_t n : m_newline)
        {
            if (!m_stream->PutChar(n))
                return false;
            ++m_count;
        }
        return true;
    }
    if (!m_stream->PutChar(c))
        return false;
    ++m_count;
    return true;
}

bool HTMLOutput::PutString(std::u16string_view s)
{
    for (char16_t c : s)
        if (!Put(c))
            return false;
    return true;
}

bool HTMLOutput::Mark(int event)
{
    m_stream->Mark(event);
    return true;
}

bool HTMLOutput::PutEncoded(std::u16string_view s, bool keepReferences, bool serverMarkup)
{
    const auto& match = GetHTMLGeneratorServices().serverMarkupAt;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        if (serverMarkup && match)
            if (std::size_t len = match(s, i))
            {
                len = std::min(len, s.size() - i);
                if (!PutString(s.substr(i, len)))
                    return false;
                i += len - 1;
                continue;
            }
        char16_t c = s[i];
        if (c == u'&' && keepReferences &&
            HTMLGenerator::KeepsReference(m_codec, s.data() + i + 1,
                                          static_cast<std::int64_t>(s.size() - i - 1)))
        {
            if (!Put(c))
                return false;
            continue;
        }
        const char16_t* entity = m_codec ? m_codec->GetEntityForChar(c) : nullptr;
        if (!entity)
        {
            if (!Put(c))
                return false;
            continue;
        }
        if (!Put(u'&') || !PutString(entity) || !Put(u';'))
            return false;
    }
    return true;
}

std::u16string HTMLOutput::TagNameFor(const Run* run)
{
    std::uint32_t nameFlags = 0;
    if (m_format)
        return m_format->GetTagName(run->m_tagId, &nameFlags);
    const char16_t* name = ::GetTagName(run->m_tagId);
    return name ? name : u"";
}

void HTMLOutput::SetCurrentTag(Run* run)
{
    m_currentTag = run;
    m_currentName.clear();
    m_currentFlags = 0;
    if (!run)
        return;
    m_currentName = TagNameFor(run);
    if (m_tagTable)
    {
        ValidTagInfo scratch;
        if (const ValidTagInfo* info = m_tagTable->GetTagInfo(run->m_tagId, &scratch))
            m_currentFlags = info->flags;
    }
}

bool HTMLOutput::WriteText(Run* run)
{
    RunText* text = AsRunText(run);
    if (!text)
        return true;
    if (m_options.offsets)
        m_options.offsets->push_back(m_count);
    if (m_options.sourceForm && m_lockDepth > 0)
        return true;
    std::int64_t len = text->GetLength();
    auto clamp = [len](std::int64_t o) { return o == -1 ? len : std::clamp<std::int64_t>(o, 0, len); };
    std::int64_t from = m_range.start.run == run ? clamp(m_range.start.offset) : 0;
    std::int64_t to = m_range.end.run == run ? clamp(m_range.end.offset) : len;
    std::u16string_view part =
        to > from ? text->GetTextView().substr(from, to - from) : std::u16string_view();
    if (const char16_t* name = HTMLGenerator::EntityNameOf(run))
        return part.empty() || PutString(name);
    if ((m_bits & kNoEntityEncoding) || (m_currentFlags & kFlagScriptLike) ||
        run->HasProperty(genattr::EMIT_WITHOUT_ENTITY_ENCODING))
        return PutString(part);
    return PutEncoded(part, false, false);
}

bool HTMLOutput::WriteDirective(Run* run)
{
    const RunVerbatim* dir = AsRunVerbatim(run);
    if (!dir || (m_options.sourceForm && m_lockDepth > 0))
        return true;
    if (!m_options.writeDirectives)
        return PutString(kPlaceholder);
    // The generator knows every directive form; its text comes through a string target.
    const std::u16string& text = dir->GetText();
    const bool unclosed = run->HasProperty(genattr::UNCLOSED_DIRECTIVE);
    static const KERNO_TAG_ID phpXml = LookupTagId(u"{#XDIRECTIVE-php_xml}", false);
    if (run->m_tagId == phpXml)
    {
        std::u16string t = text;
        if (t.rfind(u"<?", 0) != 0)
            t.insert(0, u"<?");
        if (t.size() < 2 || t.compare(t.size() - 2, 2, u"?>") != 0)
            t += u"?>";
        std::u16string quoted;
        for (char16_t c : t)
        {
            if (c == u'"')
                quoted += u'\\';
            quoted += c;
        }
        if (std::size_t gt = quoted.rfind(u'>'); gt != std::u16string::npos)
            quoted.erase(gt);
        return PutString(u"<?php echo \"") && PutString(quoted) && PutString(u"\".\">\"; ?>");
    }
    if (run->m_tagId <= 1)
        return PutString(u"<!") && PutString(text) && (unclosed || Put(u'>'));
    if (run->m_tagId == 2)
        return PutString(u"<?") && PutString(text) && (unclosed || PutString(u"?>"));
    return PutString(text);
}

bool HTMLOutput::WriteInvalidMarkup(Run* run)
{
    const RunInvalidMarkup* inv =
        run && run->m_kind == kRunInvalidMarkup ? static_cast<RunInvalidMarkup*>(run) : nullptr;
    if (!inv || (m_options.sourceForm && m_lockDepth > 0))
        return true;
    const std::u16string& text = inv->GetText();
    if (m_options.invalidMarkupOffsets && ShouldTrackOutputItem(run->m_tagId, inv->m_reason))
        m_options.invalidMarkupOffsets->emplace_back(m_count,
                                                     m_count + static_cast<std::int64_t>(text.size()));
    return PutString(text);
}

bool HTMLOutput::WriteEmptyFiller()
{
    int cp = m_codec ? m_codec->GetCodePage() : -1;
    if ((cp == 932 || cp == 50220 || cp == 51932) && Pref(u"Double Byte NBSP", 0))
        return Put(0x3000);
    return PutString(u"&nbsp;");
}

bool HTMLOutput::WriteAttributeWithLeadIn(Run*, const char16_t* leadIn, const char16_t* value,
                                          const char16_t* storedValue, KERNO_TAG_ID tag, KERNO_ATTR_ID attr)
{
    std::u16string_view lead(leadIn ? leadIn : u"");
    std::size_t blanks = 0;
    while (blanks < lead.size() && IsWhite(lead[blanks]))
        ++blanks;
    if (!PutString(lead.substr(0, blanks)) || !Mark(kMarkAttrNameStart))
        return false;
    char16_t last = lead.empty() ? 0 : lead.back();
    // The tokenizer also ends a name at a vertical tab: a value may follow one.
    if (last != u'"' && last != u'\'' && last != u'=' && !IsWhite(last) && last != u'\v')
        return PutString(lead.substr(blanks)) && Mark(kMarkAttrNameEnd);
    std::size_t eq = lead.rfind(u'=');
    if (eq == std::u16string_view::npos || eq < blanks)
        eq = lead.size();
    if (!PutString(lead.substr(blanks, eq - blanks)) || !Mark(kMarkAttrNameEnd) ||
        !PutString(lead.substr(eq)) || !Mark(kMarkAttrValueStart))
        return false;
    bool ok;
    if (storedValue)
        ok = PutString(storedValue);
    else
    {
        const auto& gs = GetHTMLGeneratorServices();
        bool link = gs.isLinkAttribute && gs.isLinkAttribute(tag, attr);
        if (!(m_bits & kNoEntityEncoding) && (m_isXhtml || (m_encodePref && !link)))
            ok = PutEncoded(value ? value : u"", true, !(m_bits & kNoServerMarkup));
        else
            ok = PutString(value ? value : u"");
    }
    if (!ok || !Mark(kMarkAttrValueEnd))
        return false;
    return last == u'"' || last == u'\'' ? Put(last) : true;
}

bool HTMLOutput::WriteAttributes(Run* run)
{
    const KERNO_TAG_ID tag = run->m_tagId;
    ValidTagInfo scratch;
    const ValidTagInfo* info = m_tagTable ? m_tagTable->GetTagInfo(tag, &scratch) : nullptr;
    const AttrTriple* cursor = run->m_attrs.block;
    std::int64_t id, value, source;
    while (cursor && AttrList::NextTriple(cursor, id, value, source))
    {
        const auto attr = static_cast<KERNO_ATTR_ID>(id);
        const char16_t* valueText = GetAtomString(value, u"");
        if (IsTranslatedAttrId(id))
        {
            if (!m_options.writeTranslatedAttributes)
                continue;
            const char16_t* name = ::GetAttrName(attr);
            if (!Put(u' ') || !Mark(kMarkAttrNameStart) || !PutString(name ? name : u"") ||
                !Mark(kMarkAttrNameEnd) || !PutString(u"=\"") || !Mark(kMarkAttrValueStart) ||
                !PutString(valueText) || !Mark(kMarkAttrValueEnd) || !Put(u'"'))
                return false;
            continue;
        }
        std::u16string name = m_format ? m_format->GetAttrName(tag, attr) : ::GetAttrName(attr);
        const int valueType = m_format ? m_format->GetAttrValueType(tag, attr) : 0;
        const char16_t* designValue =
            m_options.useTranslatedValues ? run->GetAttribute(id, valueText) : nullptr;
        const char16_t* written = designValue ? designValue : valueText;
        if (m_options.stripLiveEditIds && !m_showLiveEditIdPref && !m_options.previewDocument &&
            EqualsNoCase(name, u"data_liveedit_tagid"))
            continue;
        const char16_t* sourceText = source != kNoAtom ? GetAtomString(source, nullptr) : nullptr;
        if (const char16_t* leadIn = run->GetProperty(id))
        {
            if (!WriteAttributeWithLeadIn(run, leadIn, written, designValue ? designValue : sourceText, tag,
                                          attr))
                return false;
            continue;
        }
        AttrRule ruleScratch{};
        const AttrRule* rule = info ? info->GetAttributeInfo(id, valueText, &ruleScratch) : nullptr;
        const bool boolean = (rule && rule->flags < 0) || (m_format && m_format->IsFlagAttribute(tag, attr));
        if (boolean && !m_isXml && m_options.minimizeBooleanAttributes)
        {
            if (!Put(u' ') || !Mark(kMarkAttrNameStart) || !PutString(name) || !Mark(kMarkAttrNameEnd))
                return false;
            continue;
        }
        if (!Put(u' ') || !Mark(kMarkAttrNameStart) || !PutString(name) || !Mark(kMarkAttrNameEnd) ||
            !PutString(u"=\"") || !Mark(kMarkAttrValueStart))
            return false;
        bool ok;
        if (sourceText)
        {
            const bool differs = designValue && !EqualsNoCase(designValue, sourceText);
            ok = PutString(differs ? designValue : sourceText);
        }
        else
        {
            std::u16string v = written;
            if (m_isXml && boolean && v.empty())
                v = name;
            const auto& gs = GetHTMLGeneratorServices();
            const bool link = gs.isLinkAttribute && gs.isLinkAttribute(tag, attr);
            const bool encode = !(m_bits & kNoEntityEncoding) &&
                                (valueType == 1 || (valueType != 2 && m_encodePref && (m_isXhtml || !link)));
            ok = encode ? PutEncoded(v, true, !(m_bits & kNoServerMarkup)) : PutString(v);
        }
        if (!ok || !Mark(kMarkAttrValueEnd) || !Put(u'"'))
            return false;
    }
    return true;
}

bool HTMLOutput::WriteStartTag(Run* run, bool forWrapper)
{
    if (!Mark(kMarkTagOpen) || !Put(u'<') || !Mark(kMarkTagNameStart))
        return false;
    const char16_t* orig = run->GetProperty(attrid::ORIG_START_TAG_NAME);
    std::u16string name = orig ? std::u16string(orig) : TagNameFor(run);
    if (!PutString(name) || !Mark(kMarkTagNameEnd))
        return false;
    const auto& os = OutputServices();
    const bool assigning = os.assigningLiveEditIds && os.assigningLiveEditIds();
    if (run->m_attrs.reorderPending && !m_options.previewDocument && !assigning)
    {
        const auto& order = GetHTMLGeneratorServices().attributeOrder;
        if (order)
            AttrList::ReorderForTag(run->m_attrs, order(run->m_tagId));
    }
    if (!WriteAttributes(run))
        return false;
    if (assigning && !m_options.stripLiveEditIds &&
        FindAttrValue(attrid::DATA_LIVEEDIT_TAGID, kNoAtom, run->m_attrs.block) == kNoAtom)
    {
        std::u16string liveId = os.liveEditId ? os.liveEditId(run) : u"";
        if (!Put(u' ') || !Mark(kMarkAttrNameStart) || !PutString(u"data_liveedit_tagid") ||
            !Mark(kMarkAttrNameEnd) || !PutString(u"=\"") || !Mark(kMarkAttrValueStart) ||
            !PutString(liveId) || !Mark(kMarkAttrValueEnd) || !Put(u'"'))
            return false;
    }
    if (const char16_t* trailer = run->GetProperty(attrid::START_TAG_TRAILER))
        if (!PutString(trailer))
            return false;
    if (!Put(u'>') || !Mark(kMarkTagClose))
        return false;
    if (!forWrapper && run->ShowsFillerWhenEmpty() &&
        !(m_range.end.run == run && m_range.end.offset == kOffsetInsideStart))
    {
        if ((run->m_tagId == tagid::TD || run->m_tagId == tagid::TH) &&
            run->HasProperty(genattr::LAYOUT_CELL) && !PutString(u"<!--ZVLayoutEmptyCell-->"))
            return false;
        if (const char16_t* filler = run->GetProperty(attrid::DBL_BYTE_NBSP))
            return PutString(filler);
        return WriteEmptyFiller();
    }
    return true;
}

bool HTMLOutput::WriteEndTag(Run* run)
{
    if (run->HasProperty(genattr::XML_CDATA_TAG))
        return PutString(u"]]>");
    if (run->HasProperty(attrid::OMIT_END_TAG))
        return true;
    const char16_t* orig = run->GetProperty(attrid::ORIG_END_TAG_NAME);
    std::u16string name = orig ? std::u16string(orig) : TagNameFor(run);
    if (!Put(u'<') || (!(orig && *orig && !IsNameStart(*orig)) && !Put(u'/')) || !PutString(name))
        return false;
    if (const char16_t* trailer = run->GetProperty(attrid::END_TAG_TRAILER))
        if (!PutString(trailer))
            return false;
    static const std::int64_t unclosedKey =
        static_cast<std::int64_t>(LookupAttrId(u"zvunclosed_end_tag", false, true));
    const char16_t* unclosed = run->GetProperty(unclosedKey);
    if (unclosed && EqualsNoCase(unclosed, u"true"))
        return true;
    return Put(u'>');
}

bool HTMLOutput::WriteTag(Run* run, bool leaving)
{
    if (!run)
        return true;
    if (!leaving)
    {
        if (m_options.tagOffsets)
            (*m_options.tagOffsets)[run] = m_count;
        if (m_options.offsets)
            m_options.offsets->push_back(m_count);
    }
    if ((m_bits & kSkipInstanceParams) && run->m_tagId == InstanceParamTag() && InstanceParamTag() != 0)
        return true;
    if (m_options.sourceForm)
    {
        if (run->m_tagId == tagid::LX_BEGINLOCK && !leaving)
        {
            if (m_lockDepth++ > 0)
                return true;
            if (const char16_t* orig = run->GetAttribute(genattr::ORIG, nullptr))
            {
                if (!m_options.writeDirectives)
                    return PutString(kPlaceholder);
                CString decoded;
                UnescapeURL(CString(orig), decoded);
                return PutString(decoded.GetString());
            }
            return true;
        }
        if (m_lockDepth > 0)
        {
            if (run->m_tagId == tagid::LX_ENDLOCK && !leaving)
                --m_lockDepth;
            return true;
        }
    }
    if (run != m_currentTag)
        SetCurrentTag(run);
    if (leaving)
    {
        if (!WriteEndTag(run))
            return false;
        Run* enclosing = Run::FindEnclosingTagRun(run);
        SetCurrentTag(enclosing);
        return true;
    }
    if (run->HasProperty(genattr::XML_CDATA_TAG))
        return PutString(u"<![CDATA[");
    bool realAttrs = false;
    int attrCount = 0;
    bool onlyLiveId = true;
    if (const AttrTriple* p = run->m_attrs.block)
        for (; p->id != -1; ++p)
            if (p->id != -2 && !IsTranslatedAttrId(p->id))
            {
                realAttrs = true;
                ++attrCount;
                onlyLiveId = onlyLiveId && p->id == attrid::DATA_LIVEEDIT_TAGID;
            }
    const bool writes = (!(m_currentFlags & kFlagPseudoTag) && !run->HasProperty(attrid::OMIT_START_TAG)) ||
                        (realAttrs && !(attrCount == 1 && onlyLiveId));
    return !writes || WriteStartTag(run, false);
}

void HTMLOutput::FreeTemporaryRuns()
{
    if (m_options.runFactory)
        for (Run* r : m_temporaryRuns)
            m_options.runFactory->FreeRun(r);
    m_temporaryRuns.clear();
    m_sharedGqWrapper = nullptr;
}

Run* HTMLOutput::MakeTemporaryTag(std::uint16_t tagId, const AttrList* attrs)
{
    if (!m_options.runFactory)
        return nullptr;
    Run* run = m_options.runFactory->CreateTag(tagId, attrs, nullptr);
    if (run)
        m_temporaryRuns.push_back(run);
    return run;
}

Run* HTMLOutput::MakeSpanWrapper(Run* run)
{
    const char16_t* cls = run->GetAttribute(attrid::CLASS, nullptr);
    const char16_t* style = run->GetAttribute(attrid::STYLE, nullptr);
    const bool hasClass = cls && *cls;
    const bool hasStyle = style && *style;
    if (!hasClass && !hasStyle)
        return nullptr;
    AttrList attrs;
    AttrList::Init(attrs);
    if (hasClass)
        AttrList::SetStrings(attrs, attrid::CLASS, cls, nullptr, false);
    if (hasStyle)
        AttrList::SetStrings(attrs, attrid::STYLE, style, nullptr, false);
    Run* span = MakeTemporaryTag(tagid::SPAN, &attrs);
    AttrList::Free(attrs);
    return span;
}

void HTMLOutput::ComputeWrappers(const RunRange& range, unsigned bits)
{
    if (!(bits & kWrapPartialRange))
    {
        // Just the ancestors that the start and the end do not share.
        AncestorStack(range.start, m_startWrappers);
        AncestorStack(range.end, m_endWrappers);
        while (!m_startWrappers.empty() && !m_endWrappers.empty() &&
               m_startWrappers.back() == m_endWrappers.back())
        {
            m_startWrappers.pop_back();
            m_endWrappers.pop_back();
        }
        std::reverse(m_endWrappers.begin(), m_endWrappers.end());
        return;
    }
    const bool inlineRange = (bits & kInlineSpans) && !RangeHoldsBlock(range);
    // The first pass only finds the runs around the start that the second searches for
    // dynamic content; the second decides.
    std::vector<Run*> startOfPass0;
    ComputeWrapperPass(range, bits, 0, inlineRange, startOfPass0);
    for (Run* r : m_startWrappers)
        if (std::find(m_temporaryRuns.begin(), m_temporaryRuns.end(), r) == m_temporaryRuns.end())
            startOfPass0.push_back(r);
    ComputeWrapperPass(range, bits, 1, inlineRange, startOfPass0);
}

void HTMLOutput::ComputeWrapperPass(const RunRange& range, unsigned bits, int pass, bool inlineRange,
                                    const std::vector<Run*>& startOfPass0)
{
    m_startWrappers.clear();
    m_endWrappers.clear();
    FreeTemporaryRuns();
    AncestorStack(range.start, m_startWrappers);
    AncestorStack(range.end, m_endWrappers);
    const auto& os = OutputServices();
    std::vector<Run*> collected; // outermost first
    auto keepOnly = [&collected](bool inlineToo) {
        collected.erase(std::remove_if(collected.begin(), collected.end(),
                                       [inlineToo](Run* x) {
                                           return !(IsGqOutput(x) ||
                                                    (inlineToo && IsInlineFormatting(x->m_tagId)));
                                       }),
                        collected.end());
    };
    while (!m_startWrappers.empty() && !m_endWrappers.empty() &&
           m_startWrappers.back() == m_endWrappers.back())
    {
        Run* run = m_startWrappers.back();
        m_startWrappers.pop_back();
        m_endWrappers.pop_back();
        const std::uint16_t id = run->m_tagId;
        const bool displayedBlock = os.isBlockLevel && os.isBlockLevel(run);
        const bool block = displayedBlock || HTMLGenerator::IsBlockSetTag(id);
        const bool blockOrParagraph = block || HTMLGenerator::IsParagraphLikeTag(id);
        if (id == tagid::TABLE || id == tagid::LAYER || id == tagid::ILAYER)
            keepOnly(false);
        if (pass == 1 && blockOrParagraph)
            collected.erase(std::remove_if(collected.begin(), collected.end(),
                                           [this](Run* x) {
                                               return std::find(m_temporaryRuns.begin(),
                                                                m_temporaryRuns.end(),
                                                                x) != m_temporaryRuns.end() &&
                                                      x->m_tagId == tagid::SPAN;
                                           }),
                            collected.end());
        const bool list = IsListTag(id);
        if (HTMLGenerator::IsFlowContainerTag(id) && !list)
        {
            // A container of blocks: what it holds is copied, not the container.
            keepOnly(true);
            if (pass == 1 && inlineRange && blockOrParagraph)
                if (Run* span = MakeSpanWrapper(run))
                    collected.push_back(span);
            continue;
        }
        if (block)
            keepOnly(true);
        const bool bothEmpty = m_startWrappers.empty() && m_endWrappers.empty();
        const bool topsDiffer = !bothEmpty && (m_startWrappers.empty() || m_endWrappers.empty() ||
                                               m_startWrappers.back() != m_endWrappers.back());
        const bool collect = !(bits & kWrapInlineOnly) || (IsInlineFormatting(id) && id != tagid::SPAN) ||
                             (list && (topsDiffer || bothEmpty));
        if (collect)
        {
            collected.push_back(run);
            continue;
        }
        // What is not copied leaves its classes and inline style on a SPAN.
        const bool inlineSpan = id == tagid::SPAN && !displayedBlock;
        if (inlineSpan || (pass == 1 && inlineRange && blockOrParagraph))
            if (Run* span = MakeSpanWrapper(run))
                collected.push_back(span);
        if (pass == 1 && IsGqOutput(run) && HoldsDynamicContent(run, range, startOfPass0))
        {
            if (!m_sharedGqWrapper)
                m_sharedGqWrapper = MakeTemporaryTag(id, nullptr);
            if (m_sharedGqWrapper)
                collected.push_back(m_sharedGqWrapper);
        }
    }
    // The innermost collected run goes in first so that the outermost ends on top.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
    {
        m_startWrappers.push_back(*it);
        m_endWrappers.push_back(*it);
    }
    if (pass == 0)
        return;
    std::reverse(m_endWrappers.begin(), m_endWrappers.end());
}

bool HTMLOutput::WriteRange(const RunRange& range, IKernoStream* stream, unsigned optionBits,
                            std::set<std::u16string>* classNames)
{
    if (!stream)
        return false;
    m_range = range;
    m_stream = stream;
    m_bits = optionBits;
    m_lockDepth = 0;
    m_count = 0;
    m_encodePref = Pref(u"Encode Entities in Attribute Values", 1) != 0;
    m_isXhtml = m_docType && m_docType->IsXhtmlDocument();
    m_isXml = m_docType && m_docType->IsXmlDocument();
    const int mode = m_format ? m_format->GetLineEndMode() : 10;
    m_newline = mode == 3338 ? u"\r\n" : mode == 13 ? u"\r" : u"\n";

    Run* container = range.start.run;
    if (!(container && container->m_kind == kRunTag &&
          (range.start.offset == kOffsetInsideStart || range.start.offset == kOffsetInsideEnd)))
        container = container ? Run::FindEnclosingTagRun(container) : nullptr;
    SetCurrentTag(container);

    m_startWrappers.clear();
    m_endWrappers.clear();
    FreeTemporaryRuns();
    if (optionBits & (kWrapPartialRange | kWrapNonCommonAncestors))
        ComputeWrappers(range, optionBits);
    if (classNames)
        for (const auto* stack : {&m_startWrappers, &m_endWrappers})
            for (Run* r : *stack)
                if (const char16_t* cls = r->GetAttribute(attrid::CLASS, nullptr); cls && *cls)
                    classNames->insert(cls);

    for (auto it = m_startWrappers.rbegin(); it != m_startWrappers.rend(); ++it)
        if (!(*it)->HasProperty(attrid::OMIT_START_TAG) && !WriteStartTag(*it, true))
            return false;
    OutputRunScanner scanner(this);
    if (scanner.Walk(range) != 0)
        return false;
    for (auto it = m_endWrappers.rbegin(); it != m_endWrappers.rend(); ++it)
        if ((*it)->m_kind == kRunTag && !WriteEndTag(*it))
            return false;
    return true;
}
