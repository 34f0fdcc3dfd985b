#include "runmodel/HTMLGenerator.h"

#include "foundation/URLEscaping.h"
#include "mfc/CException.h"
#include "mfc/CFile.h"
#include "mfc/CMemFile.h"
#include "runmodel/DocTypeContext.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagRules.h"

#include <algorithm>
#include <cstring>

namespace
{
HTMLGeneratorServices& Services()
{
    static HTMLGeneratorServices services;
    return services;
}

// Rows of the tag table without a named constant.
constexpr std::uint16_t kIFRAME = 115, kISINDEX = 127, kLEGEND = 138;

constexpr std::uint32_t kFlagPseudoTag = 0x10;
constexpr std::uint32_t kFlagNoEndTag = 0x20;
constexpr std::uint32_t kFlagScriptLike = 0x1000 | 0x2000;
constexpr std::uint32_t kFlagPreserving = 0x3840;

constexpr std::int64_t kEmitRaw = genattr::EMIT_WITHOUT_ENTITY_ENCODING;
constexpr std::int64_t kGenObjSubruns = genattr::GEN_OBJ_SUBRUNS;
constexpr std::int64_t kUnclosedDirective = genattr::UNCLOSED_DIRECTIVE;
constexpr std::int64_t kXmlCData = genattr::XML_CDATA_TAG;
constexpr std::int64_t kLayoutCell = genattr::LAYOUT_CELL;
constexpr std::int64_t kOrigAttr = genattr::ORIG;

bool HasProp(const Run* run, std::int64_t key)
{
    return key > 0 && run->HasProperty(key);
}

bool InList(std::uint16_t id, std::initializer_list<std::uint16_t> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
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

bool HasRealAttributes(const Run* run)
{
    if (const AttrTriple* p = run->m_attrs.block)
        for (; p->id != -1; ++p)
            if (p->id != -2 && !IsTranslatedAttrId(p->id))
                return true;
    return false;
}

// The text span of a text run that lies in the range.
void TextSpanInRange(const RunRange& range, const RunText* run, std::int64_t& from, std::int64_t& to)
{
    std::int64_t len = run->GetLength();
    auto clamp = [len](std::int64_t o) { return o == -1 ? len : std::clamp<std::int64_t>(o, 0, len); };
    from = range.start.run == run ? clamp(range.start.offset) : 0;
    to = range.end.run == run ? clamp(range.end.offset) : len;
    if (to < from)
        to = from;
}

constexpr std::uint16_t kInlineFormatting[] = {
    tagid::TT,    tagid::I,   tagid::B,   tagid::U,    tagid::S,      tagid::STRIKE, tagid::BIG,
    tagid::SMALL, tagid::SUB, tagid::SUP, tagid::EM,   tagid::STRONG, tagid::DFN,    tagid::CODE,
    tagid::SAMP,  tagid::KBD, tagid::VAR, tagid::CITE, tagid::SPAN,   tagid::A,      tagid::ACRONYM,
    tagid::ABBR,  tagid::INS, tagid::DEL, tagid::Q,    tagid::BDO,    tagid::FONT};
constexpr std::uint16_t kFlowContainers[] = {
    tagid::BODY,   tagid::DIV,      tagid::CENTER, tagid::BLOCKQUOTE, tagid::FORM,     tagid::TH,
    tagid::TD,     tagid::LAYER,    tagid::ILAYER, tagid::UL,         tagid::OL,       tagid::DL,
    tagid::BUTTON, tagid::FIELDSET, kIFRAME,       tagid::NAV,        tagid::CUSTOMOBJ};
constexpr std::uint16_t kBlockSet[] = {
    tagid::P,  tagid::UL,    tagid::OL,       tagid::MENU,       tagid::DIR,    tagid::PRE,
    tagid::DL, tagid::DIV,   tagid::CENTER,   tagid::BLOCKQUOTE, tagid::FORM,   kISINDEX,
    tagid::HR, tagid::TABLE, tagid::LAYER,    tagid::ILAYER,     tagid::BUTTON, tagid::FIELDSET,
    kLEGEND,   kIFRAME,      tagid::CUSTOMOBJ};
constexpr std::uint16_t kParagraphLike[] = {
    tagid::P,       tagid::H1,     tagid::H2,         tagid::H3,     tagid::H4,   tagid::H5,
    tagid::H6,      tagid::PRE,    tagid::BLOCKQUOTE, tagid::LI,     tagid::DT,   tagid::DD,
    tagid::TH,      tagid::TD,     tagid::UL,         tagid::OL,     tagid::DL,   tagid::CAPTION,
    tagid::ADDRESS, tagid::FORM,   tagid::DIV,        tagid::CENTER, tagid::BODY, tagid::LAYER,
    tagid::ILAYER,  tagid::BUTTON, tagid::FIELDSET,   kLEGEND,       kIFRAME,     tagid::CUSTOMOBJ};

// The data-list template tags count as flow containers and paragraph-like blocks.
bool IsDataListTemplate(std::uint16_t id)
{
    return InList(id, {tagid::ALTERNATINGITEMTEMPLATE, tagid::EDITITEMTEMPLATE, tagid::FOOTERTEMPLATE,
                       tagid::HEADERTEMPLATE, tagid::ITEMTEMPLATE, tagid::SELECTEDITEMTEMPLATE,
                       tagid::SEPARATORTEMPLATE});
}

template <std::size_t N> bool InSet(std::uint16_t id, const std::uint16_t (&set)[N])
{
    return std::find(std::begin(set), std::end(set), id) != std::end(set);
}

bool IsTagKind(const Run* r)
{
    return r && (r->m_kind == kRunTag || r->m_kind == kRunEmptyTag || r->m_kind == kRunObject);
}
} // namespace

void SetHTMLGeneratorServices(HTMLGeneratorServices services)
{
    Services() = std::move(services);
}

const HTMLGeneratorServices& GetHTMLGeneratorServices()
{
    return Services();
}

namespace
{
int Pref(const char16_t* section, const char16_t* key, int def)
{
    auto& s = Services();
    return s.preference ? s.preference(section, key, def) : def;
}
} // namespace

void HTMLGenTargetString::Text(const char16_t* chars, int count)
{
    m_out.Append(chars, count);
}

// ---- scanners -----------------------------------------------------------------------

int HGScanner::ScanText(RunScanner*, Run* run, int, int, void*)
{
    return m_gen ? m_gen->WriteText(run) : kWalkContinue;
}
int HGScanner::ScanDirective(RunScanner*, Run* run, int, int, void*)
{
    return m_gen ? m_gen->WriteDirective(run) : kWalkContinue;
}
int HGScanner::ScanEmptyTag(RunScanner*, Run* run, int, int phase, void*)
{
    return m_gen ? m_gen->WriteTag(run, phase != 0) : kWalkContinue;
}
int HGScanner::ScanInvalidMarkup(RunScanner*, Run* run, int, int, void*)
{
    return m_gen ? m_gen->WriteInvalid(run) : kWalkContinue;
}
int HGScanner::ScanTag(RunScanner*, Run* run, int, int phase, void*)
{
    return m_gen ? m_gen->WriteTag(run, phase != 0) : kWalkContinue;
}
int HGScanner::ScanObject(RunScanner*, Run* run, int, int phase, void*)
{
    return m_gen ? m_gen->WriteTag(run, phase != 0) : kWalkContinue;
}

int HGScannerText::ScanText(RunScanner*, Run* run, int, int, void*)
{
    const RunText* text = AsRunText(run);
    if (!m_gen || !text)
        return kWalkContinue;
    std::int64_t from, to;
    TextSpanInRange(m_gen->m_range, text, from, to);
    if (!m_gen->m_preserving.empty())
        m_gen->PutRaw(text->m_text + from, to - from);
    else
        m_gen->PutCollapsed(text->m_text + from, to - from);
    return kWalkContinue;
}

int HGScannerText::ScanEmptyTag(RunScanner*, Run* run, int, int phase, void*)
{
    if (m_gen && run && phase == 0 && run->m_tagId == m_gen->m_brTag)
        m_gen->PutLineEnd();
    return kWalkContinue;
}

int HGScannerText::ScanTag(RunScanner*, Run* run, int, int phase, void*)
{
    if (!m_gen || !run)
        return kWalkContinue;
    std::uint32_t flags = m_gen->TagFlags(run->m_tagId);
    if (phase == 0)
    {
        if (run->m_tagId == m_gen->m_brTag)
            m_gen->PutLineEnd();
        if (flags & kFlagPreserving)
            m_gen->m_preserving.push_back(run);
        return kWalkContinue;
    }
    if (InSet(run->m_tagId, kParagraphLike) || IsDataListTemplate(run->m_tagId))
    {
        m_gen->PutLineEnd();
        m_gen->PutLineEnd();
    }
    if (!m_gen->m_preserving.empty() && m_gen->m_preserving.back() == run)
        m_gen->m_preserving.pop_back();
    return kWalkContinue;
}

bool HTMLGenerator::IsInlineFormattingTag(std::uint16_t id)
{
    return InSet(id, kInlineFormatting);
}

bool HTMLGenerator::IsFlowContainerTag(std::uint16_t id)
{
    return InSet(id, kFlowContainers) || IsDataListTemplate(id);
}

bool HTMLGenerator::IsBlockSetTag(std::uint16_t id)
{
    return InSet(id, kBlockSet);
}

bool HTMLGenerator::IsParagraphLikeTag(std::uint16_t id)
{
    return InSet(id, kParagraphLike) || IsDataListTemplate(id);
}

// ---- construction -------------------------------------------------------------------

HTMLGenerator::HTMLGenerator(TagInfoTable* tagTable, EntityCodec* codec, DocTypeContext* docType,
                             int lineEndMode, bool sourceForm, bool wholeTables)
    : m_tagTable(tagTable), m_codec(codec), m_docType(docType), m_lineEndMode(lineEndMode),
      m_sourceForm(sourceForm), m_wholeTables(wholeTables), m_brTag(LookupTagId(u"BR", false)),
      m_libItemTag(LookupTagId(u"{#LIBITEM}", true)),
      m_phpXmlTag(LookupTagId(u"{#XDIRECTIVE-php_xml}", false)), m_scanner(this), m_textScanner(this)
{
    m_encodeAttrEntities = Pref(u"HTML Preferences", u"Encode Entities in Attribute Values", 1) != 0;
}

HTMLGenerator::~HTMLGenerator() = default;

std::uint32_t HTMLGenerator::TagFlags(KERNO_TAG_ID id) const
{
    if (!m_tagTable)
        return 0;
    ValidTagInfo scratch;
    const ValidTagInfo* info = m_tagTable->GetTagInfo(id, &scratch);
    return info ? info->flags : 0;
}

// ---- output -------------------------------------------------------------------------

void HTMLGenerator::Reset()
{
    m_fill = 0;
    m_last = 10;
    m_outputOffset = 0;
    m_innermostFlags = 0;
    m_lockDepth = 0;
    m_preserving.clear();
}

void HTMLGenerator::Flush()
{
    if (m_fill == 0)
        return;
    int count = m_fill;
    m_fill = 0;
    if (m_file)
        m_file->Write(m_buffer, static_cast<UINT>(count * 2));
    if (m_target)
    {
        m_buffer[count] = 0;
        m_target->Text(m_buffer, count);
    }
}

void HTMLGenerator::PutChar(char16_t c)
{
    if (m_fill > 4094)
        Flush();
    m_buffer[m_fill++] = c;
    ++m_outputOffset;
    m_last = c;
}

void HTMLGenerator::PutLineEnd()
{
    if (m_lineEndMode == 3338)
    {
        PutChar(13);
        PutChar(10);
    }
    else
        PutChar(m_lineEndMode == 13 ? 13 : 10);
    m_last = 10;
}

void HTMLGenerator::PutMarkup(std::u16string_view s)
{
    for (char16_t c : s)
    {
        if (c == 10)
            PutLineEnd();
        else if (c != 13)
            PutChar(c);
    }
}

void HTMLGenerator::PutRaw(const char16_t* p, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
    {
        char16_t c = p[i];
        if (c == 10 || (c == 13 && m_keepCR))
            PutLineEnd();
        else if (c != 13)
            PutChar(c);
    }
}

void HTMLGenerator::PutCollapsed(const char16_t* p, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
    {
        char16_t c = p[i];
        if (IsWhite(c))
        {
            if (IsWhite(m_last))
                continue;
            PutChar(c == 13 || c == 10 ? u' ' : c);
        }
        else
            PutChar(c);
    }
}

bool HTMLGenerator::KeepsReference(const EntityCodec* codec, const char16_t* p, std::int64_t n)
{
    if (n > 0 && p[0] == u'#')
    {
        // What a "%d;" scan accepts: blanks, a sign, then at least one digit.
        std::int64_t i = 1;
        while (i < n && (p[i] == u' ' || p[i] == u'\t' || p[i] == u'\n' || p[i] == u'\r' || p[i] == u'\f' ||
                         p[i] == u'\v'))
            ++i;
        if (i < n && (p[i] == u'+' || p[i] == u'-'))
            ++i;
        return i < n && p[i] >= u'0' && p[i] <= u'9';
    }
    if (!codec)
        return false;
    // No entity name is anywhere near this long; the cap keeps long texts linear.
    constexpr std::int64_t kLongestName = 48;
    for (std::int64_t i = 0; i < n && i <= kLongestName; ++i)
        if (p[i] == u';')
        {
            std::u16string name = u"&";
            name.append(p, static_cast<std::size_t>(i + 1));
            return codec->LookupEntity(name.c_str()) != nullptr;
        }
    return false;
}

void HTMLGenerator::PutEncoded(const char16_t* p, std::int64_t n, bool keepReferences)
{
    for (std::int64_t i = 0; i < n; ++i)
    {
        char16_t c = p[i];
        if (c == u'&' && keepReferences && KeepsReference(m_codec, p + i + 1, n - i - 1))
        {
            PutChar(c);
            continue;
        }
        const char16_t* entity = m_codec ? m_codec->GetEntityForChar(c) : nullptr;
        if (!entity)
        {
            PutRaw(&c, 1);
            continue;
        }
        PutChar(u'&');
        for (; *entity; ++entity)
            PutChar(*entity);
        PutChar(u';');
    }
}

void HTMLGenerator::PutAttributeValue(std::u16string_view value)
{
    auto& match = Services().serverMarkupAt;
    if (!match)
    {
        PutEncoded(value.data(), static_cast<std::int64_t>(value.size()), true);
        return;
    }
    std::size_t gathered = 0;
    for (std::size_t i = 0; i < value.size();)
    {
        std::size_t len = match(value, i);
        if (len == 0)
        {
            ++i;
            continue;
        }
        len = std::min(len, value.size() - i);
        PutEncoded(value.data() + gathered, static_cast<std::int64_t>(i - gathered), true);
        PutMarkup(value.substr(i, len));
        i += len;
        gathered = i;
    }
    PutEncoded(value.data() + gathered, static_cast<std::int64_t>(value.size() - gathered), true);
}

// ---- run kinds ----------------------------------------------------------------------

// The reference an entity run was typed as. A run whose character is white space (a reference
// to CR or a tab) is kept as white-space text, but its reference must come back all the same.
const char16_t* HTMLGenerator::EntityNameOf(const Run* run)
{
    return run->m_tagId == kTextEntity || run->m_tagId == kTextWhiteSpace
               ? run->GetProperty(attrid::TEXT_ENTITY_NAME)
               : nullptr;
}

bool HTMLGenerator::TextIsEncoded(const Run* run) const
{
    return !HasProp(run, kEmitRaw) && !(m_innermostFlags & kFlagScriptLike);
}

std::int64_t HTMLGenerator::CharCost(char16_t c, bool encoded)
{
    if (c == 13)
        return 0;
    if (c == 10)
        return m_lineEndMode == 3338 ? 2 : 1;
    if (encoded && m_codec)
        if (const char16_t* entity = m_codec->GetEntityForChar(c))
            return static_cast<std::int64_t>(std::char_traits<char16_t>::length(entity)) + 2;
    return 1;
}

int HTMLGenerator::WriteText(Run* run)
{
    RunText* text = AsRunText(run);
    if (!text)
        return kWalkContinue;
    if (InLockedRegion())
        return LockedVisit(run, false);
    std::int64_t from, to;
    TextSpanInRange(m_range, text, from, to);
    if (m_mode == kModeOffsetsToRange)
    {
        if (TextTargets(run, from, to) == kWalkStop)
            return kWalkStop;
    }
    else if (m_mode == kModeCaretsToOffsets)
    {
        if (CaretTextOffsets(run, from, to) == kWalkStop)
            return kWalkStop;
    }
    if (m_target)
    {
        Flush();
        m_target->BeginText(run, Run::GetParent(run), run->m_kind);
    }
    const char16_t* entityName = EntityNameOf(run);
    if (entityName)
    {
        // The reference as it was typed, wherever the parser read one: a raw write would lose it.
        // Whatever its length, too: a reference beyond the BMP decodes to two units.
        if (to > from)
            PutMarkup(entityName);
    }
    else if (!TextIsEncoded(run))
        PutRaw(text->m_text + from, to - from);
    else
        PutEncoded(text->m_text + from, to - from, false);
    if (m_mode == kModeOffsetsToRange)
        for (int i = 0; i < 2; ++i)
            if (!m_found[i].run && m_targets[i] < m_outputOffset)
                m_found[i].Set(run, -1);
    if (m_target)
    {
        Flush();
        m_target->EndText(run);
    }
    return Tracking() && AllFound() ? kWalkStop : kWalkContinue;
}

int HTMLGenerator::WriteDirective(Run* run)
{
    const RunVerbatim* dir = AsRunVerbatim(run);
    if (!dir)
        return kWalkContinue;
    if (InLockedRegion())
        return LockedVisit(run, false);
    std::int64_t startOffset = m_outputOffset;
    if (m_mode == kModeCaretsToOffsets && CaretsAt(run, 0, startOffset) == kWalkStop)
        return kWalkStop;
    if (m_target)
    {
        Flush();
        m_target->BeginDirective(run, Run::GetParent(run), run->m_kind);
    }
    const std::u16string& text = dir->GetText();
    bool unclosed = HasProp(run, kUnclosedDirective);
    if (m_phpXmlTag != kInvalidTagId && run->m_tagId == m_phpXmlTag)
    {
        // An XML declaration in a PHP page is echoed split in two so that its "?>" never
        // appears as written.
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
        std::size_t gt = quoted.rfind(u'>');
        if (gt != std::u16string::npos)
            quoted.erase(gt);
        PutMarkup(u"<?php echo \"");
        PutMarkup(quoted);
        PutMarkup(u"\".\">\"; ?>");
    }
    else if (run->m_tagId <= 1)
    {
        PutMarkup(u"<!");
        PutMarkup(text);
        if (!unclosed)
            PutMarkup(u">");
    }
    else if (run->m_tagId == 2)
    {
        PutMarkup(u"<?");
        PutMarkup(text);
        if (!unclosed)
            PutMarkup(u"?>");
    }
    else
        PutMarkup(text);
    if (m_target)
    {
        Flush();
        m_target->EndDirective(run);
    }
    if (m_mode == kModeOffsetsToRange)
        MarkupTargetsAfter(run, false, startOffset, false);
    else if (m_mode == kModeCaretsToOffsets && CaretsAt(run, -1, m_outputOffset) == kWalkStop)
        return kWalkStop;
    return Tracking() && AllFound() ? kWalkStop : kWalkContinue;
}

int HTMLGenerator::WriteInvalid(Run* run)
{
    const RunVerbatim* inv = AsRunVerbatim(run);
    if (!inv)
        return kWalkContinue;
    if (InLockedRegion())
        return LockedVisit(run, false);
    std::int64_t startOffset = m_outputOffset;
    if (m_mode == kModeCaretsToOffsets && CaretsAt(run, 0, startOffset) == kWalkStop)
        return kWalkStop;
    if (m_target)
    {
        Flush();
        m_target->BeginInvalid(run, Run::GetParent(run), run->m_kind);
    }
    // Written as it came: unreadable markup must survive a save unchanged.
    const std::u16string& text = inv->GetText();
    PutRaw(text.data(), static_cast<std::int64_t>(text.size()));
    if (m_target)
    {
        Flush();
        m_target->EndInvalid(run);
    }
    if (m_mode == kModeOffsetsToRange)
        MarkupTargetsAfter(run, false, startOffset, false);
    else if (m_mode == kModeCaretsToOffsets && CaretsAt(run, -1, m_outputOffset) == kWalkStop)
        return kWalkStop;
    return Tracking() && AllFound() ? kWalkStop : kWalkContinue;
}

// Inside a locked region nothing is written; carets there may still be counted, at the
// offset the region's source has reached.
int HTMLGenerator::LockedVisit(Run* run, bool leaving)
{
    if (m_mode != kModeCaretsToOffsets || !m_countInLocked)
        return kWalkContinue;
    if (CaretsAt(run, leaving ? kOffsetInsideEnd : 0, m_outputOffset) == kWalkStop)
        return kWalkStop;
    if (CaretsAt(run, leaving || !run->IsListRun() ? -1 : kOffsetInsideStart, m_outputOffset) == kWalkStop)
        return kWalkStop;
    return kWalkContinue;
}

void HTMLGenerator::SetInnermostFrom(const Run* run)
{
    const Run* tag = Run::FindEnclosingTagRun(run);
    m_innermostFlags = tag ? TagFlags(tag->m_tagId) : 0;
}

void HTMLGenerator::PrepareLibraryItem(Run* run)
{
    auto setIfMissing = [run](std::int64_t key, std::u16string_view value) {
        if (!run->HasProperty(key))
            SetTranslatedValueString(run->m_props, key, value);
    };
    setIfMissing(attrid::ORIG_START_TAG_NAME, u"!-- #BeginLibraryItem");
    setIfMissing(attrid::START_TAG_TRAILER, u" --");
    if (FindAttrValue(attrid::SRC, kNoAtom, run->m_attrs.block) != kNoAtom)
        setIfMissing(attrid::SRC, u" \"");
    setIfMissing(attrid::ORIG_END_TAG_NAME, u"!-- #EndLibraryItem");
    setIfMissing(attrid::END_TAG_TRAILER, u" --");
    setIfMissing(kGenObjSubruns, u"1");
}

void HTMLGenerator::WriteAttributes(Run* run)
{
    auto& services = Services();
    const KERNO_TAG_ID tag = run->m_tagId;
    const AttrTriple* cursor = run->m_attrs.block;
    std::int64_t id, value, source;
    while (cursor && AttrList::NextTriple(cursor, id, value, source))
    {
        if (m_sourceForm && IsTranslatedAttrId(id))
            continue;
        const char16_t* valueText = GetAtomString(value, u"");
        const char16_t* sourceText = source != kNoAtom ? GetAtomString(source, nullptr) : nullptr;
        bool link = services.isLinkAttribute && services.isLinkAttribute(tag, static_cast<KERNO_ATTR_ID>(id));
        bool encode = (m_isXhtml || m_encodeAttrEntities) && !link;
        const char16_t* leadIn = run->GetProperty(id);
        if (leadIn)
        {
            std::u16string_view lead(leadIn);
            PutMarkup(lead);
            if (lead.empty())
                continue;
            char16_t last = lead.back();
            // The tokenizer also ends a name at a vertical tab: a value may follow one.
            if (last != u'"' && last != u'\'' && last != u'=' && !IsWhite(last) && last != u'\v')
                continue;
            if (sourceText)
                PutMarkup(sourceText);
            else if (encode && !(services.attributeValueType &&
                                 services.attributeValueType(tag, static_cast<KERNO_ATTR_ID>(id)) == 2))
                PutAttributeValue(valueText);
            else
                PutMarkup(valueText);
            if (last == u'"' || last == u'\'')
                PutChar(last);
            continue;
        }
        PutChar(u' ');
        PutMarkup(GetAttrName(static_cast<KERNO_ATTR_ID>(id)));
        PutMarkup(u"=\"");
        if (sourceText)
            PutMarkup(sourceText);
        else if (encode)
            PutAttributeValue(valueText);
        else
            PutMarkup(valueText);
        PutChar(u'"');
    }
}

void HTMLGenerator::WriteEmptyFiller(Run* run)
{
    if (run->m_kind == kRunTag && (run->m_tagId == tagid::TD || run->m_tagId == tagid::TH) &&
        HasProp(run, kLayoutCell))
        PutMarkup(u"<!--ZVLayoutEmptyCell-->");
    if (const char16_t* filler = run->GetProperty(attrid::DBL_BYTE_NBSP))
    {
        PutMarkup(filler);
        return;
    }
    int cp = m_codec ? m_codec->GetCodePage() : -1;
    if ((cp == 932 || cp == 50220 || cp == 51932) && Pref(u"HTML Preferences", u"Double Byte NBSP", 0))
        PutChar(0x3000);
    else
        PutMarkup(u"&nbsp;");
}

void HTMLGenerator::WriteStartTag(Run* run, const ValidTagInfo*)
{
    PutChar(u'<');
    const char16_t* name = run->GetProperty(attrid::ORIG_START_TAG_NAME);
    PutMarkup(name ? name : GetTagName(run->m_tagId));
    if (run->m_attrs.reorderPending)
    {
        auto& order = Services().attributeOrder;
        if (order)
            AttrList::ReorderForTag(run->m_attrs, order(run->m_tagId));
    }
    WriteAttributes(run);
    if (const char16_t* trailer = run->GetProperty(attrid::START_TAG_TRAILER))
        PutMarkup(trailer);
    PutChar(u'>');
}

void HTMLGenerator::WriteEndTag(Run* run)
{
    if (HasProp(run, kXmlCData))
    {
        PutMarkup(u"]]>");
        return;
    }
    const char16_t* orig = run->GetProperty(attrid::ORIG_END_TAG_NAME);
    PutMarkup(orig && *orig && !IsNameStart(*orig) ? u"<" : u"</");
    PutMarkup(orig ? orig : GetTagName(run->m_tagId));
    if (const char16_t* trailer = run->GetProperty(attrid::END_TAG_TRAILER))
        PutMarkup(trailer);
    // An end tag cut short by the next tag is written as it came, without its '>'.
    static const std::int64_t unclosedKey =
        static_cast<std::int64_t>(LookupAttrId(u"zvunclosed_end_tag", false, true));
    const char16_t* unclosed = run->GetProperty(unclosedKey);
    if (unclosed && std::u16string_view(unclosed) == u"true")
        return;
    PutChar(u'>');
}

int HTMLGenerator::WriteTag(Run* run, bool leaving)
{
    if (!run)
        return kWalkContinue;
    const std::uint16_t id = run->m_tagId;
    const bool isObject = run->m_kind == kRunObject;
    const bool listRun = run->m_kind == kRunTag;

    if (m_sourceForm)
    {
        if (id == tagid::LX_BEGINLOCK && !leaving)
        {
            if (m_lockDepth > 0)
            {
                ++m_lockDepth;
                return kWalkContinue;
            }
            if (const char16_t* orig = run->GetAttribute(kOrigAttr, nullptr))
            {
                m_lockStartOffset = m_outputOffset;
                if (m_mode == kModeCaretsToOffsets && CaretsAt(run, 0, m_outputOffset) == kWalkStop)
                    return kWalkStop;
                if (m_mode == kModeOffsetsToRange && MarkupTargetsBefore(run, false))
                    return kWalkStop;
                m_lockDepth = 1;
                CString decoded;
                UnescapeURL(CString(orig), decoded);
                PutMarkup(decoded.GetString());
                return listRun ? kWalkSkipChildren : kWalkContinue;
            }
        }
        else if (id == tagid::LX_ENDLOCK && !leaving && m_lockDepth > 0)
        {
            if (--m_lockDepth == 0)
            {
                if (m_mode == kModeOffsetsToRange)
                    MarkupTargetsAfter(run, false, m_lockStartOffset, false);
                else if (m_mode == kModeCaretsToOffsets && CaretsAt(run, -1, m_outputOffset) == kWalkStop)
                    return kWalkStop;
                return Tracking() && AllFound() ? kWalkStop : kWalkContinue;
            }
            return kWalkContinue;
        }
        if (InLockedRegion() && !isObject)
            return LockedVisit(run, leaving);
    }

    ValidTagInfo scratch;
    const ValidTagInfo* info = m_tagTable ? m_tagTable->GetTagInfo(id, &scratch) : nullptr;
    const std::uint32_t flags = info ? info->flags : 0;

    if (leaving)
    {
        if (isObject && !HasProp(run, kGenObjSubruns))
            return kWalkContinue;
        std::int64_t startOffset = m_outputOffset;
        if (m_mode == kModeCaretsToOffsets && CaretsAt(run, kOffsetInsideEnd, startOffset) == kWalkStop)
            return kWalkStop;
        if (m_mode == kModeOffsetsToRange && MarkupTargetsBefore(run, true))
            return kWalkStop;
        bool writes = !(flags & (kFlagPseudoTag | kFlagNoEndTag)) && !HasProp(run, attrid::OMIT_END_TAG);
        if (writes)
        {
            if (m_target)
            {
                Flush();
                m_target->BeginTag(run);
            }
            WriteEndTag(run);
            if (m_target)
            {
                Flush();
                m_target->EndTag(run);
            }
        }
        SetInnermostFrom(run);
        if (m_mode == kModeOffsetsToRange)
            MarkupTargetsAfter(run, true, startOffset, listRun);
        else if (m_mode == kModeCaretsToOffsets && CaretsAt(run, -1, m_outputOffset) == kWalkStop)
            return kWalkStop;
        return Tracking() && AllFound() ? kWalkStop : kWalkContinue;
    }

    std::int64_t startOffset = m_outputOffset;
    if (m_mode == kModeCaretsToOffsets && CaretsAt(run, 0, startOffset) == kWalkStop)
        return kWalkStop;
    if (m_mode == kModeOffsetsToRange && MarkupTargetsBefore(run, false))
        return kWalkStop;
    if (m_target)
    {
        Flush();
        m_target->BeginTag(run);
    }
    if (HasProp(run, kXmlCData))
        PutMarkup(u"<![CDATA[");
    else if (!(flags & kFlagPseudoTag) && (!HasProp(run, attrid::OMIT_START_TAG) || HasRealAttributes(run)))
    {
        if (id == m_libItemTag)
            PrepareLibraryItem(run);
        WriteStartTag(run, info);
        if (run->ShowsFillerWhenEmpty() &&
            !(m_range.end.run == run && m_range.end.offset == kOffsetInsideStart))
            WriteEmptyFiller(run);
    }
    if (m_target)
    {
        Flush();
        m_target->EndTag(run);
    }
    if (listRun)
        m_innermostFlags = flags;
    if (m_mode == kModeOffsetsToRange)
        MarkupTargetsAfter(run, false, startOffset, listRun);
    else if (m_mode == kModeCaretsToOffsets &&
             CaretsAt(run, listRun ? kOffsetInsideStart : -1, m_outputOffset) == kWalkStop)
        return kWalkStop;
    if (Tracking() && AllFound())
        return kWalkStop;
    if (isObject && !HasProp(run, kGenObjSubruns))
        return kWalkSkipChildren;
    return kWalkContinue;
}

// ---- wrappers -----------------------------------------------------------------------

void HTMLGenerator::ComputeWrappers(const RunRange& range, int kind, std::vector<Run*>& startStack,
                                    std::vector<Run*>& endStack)
{
    // Outermost last, so back() is the top of the stack.
    auto ancestors = [](const RunPosition& pos, std::vector<Run*>& out) {
        Run* r = pos.run;
        if (r && r->IsListRun() && (pos.offset == kOffsetInsideStart || pos.offset == kOffsetInsideEnd))
            out.push_back(r);
        for (Run* p = r ? Run::GetParent(r) : nullptr; p; p = Run::GetParent(p))
            out.push_back(p);
        // Only elements are written as wrappers.
        out.erase(std::remove_if(out.begin(), out.end(), [](Run* x) { return !IsTagKind(x); }), out.end());
    };
    ancestors(range.start, startStack);
    ancestors(range.end, endStack);
    std::vector<Run*> collected; // outermost first
    auto keepInline = [&collected] {
        collected.erase(std::remove_if(collected.begin(), collected.end(),
                                       [](Run* x) { return !InSet(x->m_tagId, kInlineFormatting); }),
                        collected.end());
    };
    while (!startStack.empty() && !endStack.empty() && startStack.back() == endStack.back())
    {
        Run* run = startStack.back();
        startStack.pop_back();
        endStack.pop_back();
        std::uint16_t id = run->m_tagId;
        if (InSet(id, kFlowContainers) || IsDataListTemplate(id))
        {
            keepInline();
            continue;
        }
        if (id == tagid::TABLE || id == tagid::LAYER || id == tagid::ILAYER)
            collected.clear();
        else if (InSet(id, kBlockSet))
            keepInline();
        if (kind == 1 || InSet(id, kInlineFormatting))
            collected.push_back(run);
    }
    // The innermost collected run goes in first so that the outermost ends on top.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
    {
        startStack.push_back(*it);
        endStack.push_back(*it);
    }
    std::reverse(endStack.begin(), endStack.end());
}

void HTMLGenerator::WriteWrapperTags(std::vector<Run*>& stack, bool end)
{
    // The top of the stack is its back.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    {
        Run* run = *it;
        std::uint32_t flags = TagFlags(run->m_tagId);
        if (flags & kFlagPseudoTag)
            continue;
        if (end)
        {
            if (run->m_kind == kRunTag && !(flags & kFlagNoEndTag))
                WriteEndTag(run);
        }
        else
            WriteStartTag(run, nullptr);
    }
}

bool HTMLGenerator::RunGeneration(const RunRange& range, int wrapperKind)
{
    Reset();
    m_range = range;
    m_encodeAttrEntities = Pref(u"HTML Preferences", u"Encode Entities in Attribute Values", 1) != 0;
    m_isXhtml = false;
    if (m_docType)
        m_isXhtml = m_docType->IsXhtmlDocument();
    Run* container = range.start.run;
    if (!(container && container->m_kind == kRunTag &&
          (range.start.offset == kOffsetInsideStart || range.start.offset == kOffsetInsideEnd)))
        container = container ? Run::FindEnclosingTagRun(container) : nullptr;
    m_innermostFlags = container ? TagFlags(container->m_tagId) : 0;

    std::vector<Run*> startStack, endStack;
    if (wrapperKind == 1 || wrapperKind == 2)
        ComputeWrappers(range, wrapperKind, startStack, endStack);
    try
    {
        WriteWrapperTags(startStack, false);
        int code = m_scanner.Walk(range);
        WriteWrapperTags(endStack, true);
        Flush();
        return code == 0 || (Tracking() && code == 2);
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
}

bool HTMLGenerator::Generate(CFile* file, const RunRange& range, int wrapperKind)
{
    m_file = file;
    m_target = nullptr;
    m_mode = kModeWrite;
    bool ok = RunGeneration(range, wrapperKind);
    m_file = nullptr;
    return ok;
}

bool HTMLGenerator::Generate(HTMLGenTarget* target, const RunRange& range, int wrapperKind)
{
    m_file = nullptr;
    m_target = target;
    m_mode = kModeWrite;
    bool ok = RunGeneration(range, wrapperKind);
    m_target = nullptr;
    return ok;
}

bool HTMLGenerator::GenerateRangeToString(CString& out, const RunRange& range, int wrapperKind)
{
    CMemFile file(1024);
    if (!Generate(&file, range, wrapperKind))
    {
        out.Empty();
        return false;
    }
    ULONGLONG bytes = file.GetLength();
    if (bytes == 0)
    {
        out.Empty();
        return true;
    }
    std::u16string text(static_cast<std::size_t>(bytes / 2), u'\0');
    try
    {
        file.SeekToBegin();
        UINT read = file.Read(text.data(), static_cast<UINT>(text.size() * 2));
        if (read != text.size() * 2)
        {
            out.Empty();
            return false;
        }
    }
    catch (CException* e)
    {
        e->Delete();
        out.Empty();
        return false;
    }
    out = CString(text.data(), static_cast<int>(text.size()));
    return true;
}

bool HTMLGenerator::GenerateText(CFile* file, const RunRange& range, bool keepCR)
{
    Reset();
    m_range = range;
    m_file = file;
    m_target = nullptr;
    m_mode = kModeWrite;
    bool savedKeepCR = m_keepCR;
    m_keepCR = keepCR;
    m_textOnly = true;
    // The walk starts inside whatever preserving elements enclose the range.
    std::vector<Run*> enclosing;
    for (Run* p = range.start.run ? Run::GetParent(range.start.run) : nullptr; p; p = Run::GetParent(p))
        if (p->m_kind == kRunTag && (TagFlags(p->m_tagId) & kFlagPreserving))
            enclosing.push_back(p);
    m_preserving.assign(enclosing.rbegin(), enclosing.rend());
    bool ok;
    try
    {
        ok = m_textScanner.Walk(range) == 0;
        Flush();
    }
    catch (CException* e)
    {
        e->Delete();
        ok = false;
    }
    m_textOnly = false;
    m_keepCR = savedKeepCR;
    m_file = nullptr;
    return ok;
}
