#include "runmodel/ThirdPartyTagParser.h"

#include "runmodel/HTMLParser.h"
#include "runmodel/IHTMLParserContext.h"
#include "runmodel/ThirdPartyDirectiveList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
std::u16string Lower(std::u16string_view s)
{
    std::u16string out;
    for (char16_t c : s)
        out.push_back(FoldNameChar(c));
    return out;
}

bool EqualsFolded(const std::u16string& a, const char16_t* b)
{
    return Lower(a) == Lower(b);
}

const std::u16string* Find(const ThirdPartyTagParser::Attributes& attributes, const char16_t* name)
{
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &it->second;
}

int ToInt(const std::u16string& text)
{
    // A plain string-to-integer conversion: leading digits, 0 without any.
    long value = 0;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = i < text.size() && text[i] == u'-';
    if (negative || (i < text.size() && text[i] == u'+'))
        ++i;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000; ++i)
        value = value * 10 + (text[i] - u'0');
    return static_cast<int>(negative ? -value : value);
}

// Gathers the start tags of a definition file with their attributes.
class DefinitionContext : public IHTMLParserContext
{
public:
    DefinitionContext(const std::u16string& text, ThirdPartyTagParser& parser)
        : m_text(text), m_parser(parser)
    {
        SetCurrentHandler(&DefinitionContext::Read, this);
    }
    static char16_t Read(void* self)
    {
        auto* c = static_cast<DefinitionContext*>(self);
        // NULs are skipped and a U+FFFF stays text, as the document reader hands them over.
        while (c->m_pos < c->m_text.size() && c->m_text[c->m_pos] == 0)
            ++c->m_pos;
        return c->m_pos < c->m_text.size() ? c->m_text[c->m_pos++] : kEndOfInput;
    }
    int GetCodePage() override { return 65001; }
    BOOL LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra) override
    {
        static const std::pair<const char16_t*, char16_t> known[] = {
            {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}};
        for (const auto& k : known)
            if (std::u16string_view(name) == k.first)
            {
                *ch = k.second;
                *extra = k.first;
                return 1;
            }
        return IHTMLParserContext::LookupEntity(name, ch, extra);
    }
    BOOL BeginStartTag(const char16_t* name) override
    {
        m_name = name;
        m_attributes.clear();
        return 1;
    }
    BOOL SetAttribute(const char16_t* name, const char16_t* value, const char16_t*, const char16_t*) override
    {
        if (name)
            m_attributes.emplace(Lower(name), value ? value : u"");
        return 1;
    }
    BOOL EndStartTag(const char16_t*) override { return m_parser.VisitTag(m_name, m_attributes); }
    BOOL BeginEndTag(const char16_t*) override { return 1; }
    char16_t AddChar(char16_t ch) override { return ch; }
    int Report(const char*, const char16_t*) override { return 0; }

private:
    const std::u16string& m_text;
    std::size_t m_pos = 0;
    ThirdPartyTagParser& m_parser;
    std::u16string m_name;
    ThirdPartyTagParser::Attributes m_attributes;
};

// The definition files are UTF-8 (a byte-order mark allowed); bytes that are not UTF-8 are
// read as Windows-1252 would, one character each.
std::u16string DecodeDefinitionFile(const std::string& bytes)
{
    std::size_t i = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::u16string out;
    out.reserve(bytes.size());
    while (i < bytes.size())
    {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        std::uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = n >= 0 && i + n < bytes.size();
        for (int k = 1; ok && k <= n; ++k)
        {
            unsigned char d = static_cast<unsigned char>(bytes[i + k]);
            ok = (d >> 6) == 2;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok)
        {
            out.push_back(c);
            ++i;
            continue;
        }
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
        i += n + 1;
    }
    return out;
}

std::string ToUtf8Path(const std::u16string& path)
{
    std::string out;
    for (char16_t c : path)
    {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
} // namespace

ThirdPartyTagParser::ThirdPartyTagParser(std::u16string folderPath) : m_folderPath(std::move(folderPath))
{}

int ThirdPartyTagParser::LoadFolder(const std::u16string& folderPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(ToUtf8Path(folderPath)), ec))
    {
        std::u16string ext = Lower(entry.path().extension().u16string());
        if (ext == u".xml" && entry.is_regular_file(ec))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    int result = 0;
    for (const fs::path& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            continue;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        result = LoadText(DecodeDefinitionFile(bytes));
        if (result != 0)
        {
            m_entries.clear();
            break;
        }
    }
    return result;
}

int ThirdPartyTagParser::LoadText(const std::u16string& text)
{
    DefinitionContext context(text, *this);
    HTMLParser parser(&context, HTMLParser::NoServerMarkup);
    return parser.Parse() == HTMLParser::Stopped ? 2 : 0;
}

int ThirdPartyTagParser::VisitTag(const std::u16string& name, const Attributes& attributes)
{
    if (EqualsFolded(name, u"directive_cdata_block"))
    {
        const std::u16string* start = Find(attributes, u"start_string");
        if (!start || m_entries.empty())
            return 1;
        auto& blocks = m_entries.back().blocks;
        bool known =
            std::any_of(blocks.begin(), blocks.end(), [&](const auto& b) { return b.first == *start; });
        if (!known)
        {
            const std::u16string* end = Find(attributes, u"end_string");
            blocks.emplace_back(*start, end ? *end : u"");
        }
        return 1;
    }
    if (!EqualsFolded(name, u"tagspec") && !EqualsFolded(name, u"directive_spec"))
        return 1;

    ThirdPartyTagSpec entry;
    const std::u16string* tagName = Find(attributes, u"tag_name");
    if (!tagName)
        return 0;
    entry.tagName = *tagName;
    const std::u16string* start = Find(attributes, u"start_string");
    if (start)
    {
        const std::u16string* end = Find(attributes, u"end_string");
        if (!end)
            return 0;
        entry.kindWord = (1u << 8) | ::ThirdPartyTagSpec::DirectiveModel;
        entry.startString = *start;
        entry.endString = *end;
        entry.flags = ThirdPartyTagSpec::kEmpty;
    }
    else
    {
        const std::u16string* type = Find(attributes, u"tag_type");
        if (!type)
            return 0;
        const bool empty = EqualsFolded(*type, u"empty");
        int endKind = empty ? 2 : 1;
        if (const std::u16string* endTag = Find(attributes, u"end_tag"))
        {
            static const char16_t* const kinds[] = {u"always", u"never", u"sometimes", u"xml"};
            for (int k = 0; k < 4; ++k)
                if (EqualsFolded(*endTag, kinds[k]))
                    endKind = k + 1;
        }
        int contentKind = 0;
        if (const std::u16string* model = Find(attributes, u"content_model"))
        {
            contentKind = EqualsFolded(*model, u"block_model")         ? ::ThirdPartyTagSpec::BlockModel
                          : EqualsFolded(*model, u"marker_model")      ? ::ThirdPartyTagSpec::MarkerModel
                          : EqualsFolded(*model, u"body_marker_model") ? ::ThirdPartyTagSpec::BodyMarkerModel
                          : EqualsFolded(*model, u"script_model")      ? ::ThirdPartyTagSpec::ScriptModel
                                                                       : ::ThirdPartyTagSpec::OtherModel;
        }
        entry.kindWord = static_cast<std::uint32_t>(contentKind) | (static_cast<std::uint32_t>(endKind) << 4);
        entry.flags = empty ? ThirdPartyTagSpec::kEmpty : 0;
        const std::u16string* render = Find(attributes, u"render_contents");
        if (render && EqualsFolded(*render, u"TRUE"))
            entry.flags |= ThirdPartyTagSpec::kRendersContents;
        const std::u16string* parse = Find(attributes, u"parse_attributes");
        if (!parse || !EqualsFolded(*parse, u"FALSE"))
            entry.flags |= ThirdPartyTagSpec::kParseAttributes;
    }
    auto isTrue = [&](const char16_t* attr) {
        const std::u16string* v = Find(attributes, attr);
        return v && EqualsFolded(*v, u"TRUE");
    };
    if (isTrue(u"detect_in_attribute"))
        entry.flags |= ThirdPartyTagSpec::kInAttribute;
    if (isTrue(u"detect_in_attribute_only"))
        entry.flags |= ThirdPartyTagSpec::kInAttribute | ThirdPartyTagSpec::kInAttributeOnly;
    if (isTrue(u"end_string_optional"))
        entry.flags |= ThirdPartyTagSpec::kEndOptional;
    const std::u16string* visual = Find(attributes, u"is_visual");
    if (!visual || !EqualsFolded(*visual, u"FALSE"))
        entry.flags |= ThirdPartyTagSpec::kVisual;
    if (const std::u16string* icon = Find(attributes, u"icon"))
        entry.icon = *icon;
    if (const std::u16string* w = Find(attributes, u"icon_width"))
        entry.iconWidth = static_cast<std::uint16_t>(ToInt(*w));
    if (const std::u16string* h = Find(attributes, u"icon_height"))
        entry.iconHeight = static_cast<std::uint16_t>(ToInt(*h));

    const std::u16string idName = start ? GetDirectivePseudoTagName(entry.tagName) : entry.tagName;
    entry.tagId = LookupTagId(idName.c_str(), false);
    const std::u16string* equivalent = Find(attributes, u"equivalent_tag");
    entry.equivalentTag = equivalent ? LookupTagId(equivalent->c_str(), false) : entry.tagId;
    if (const std::u16string* model = Find(attributes, u"server_model"))
        entry.serverModel = *model;
    if (entry.tagId < kFirstDynamicTagId)
        return 0; // a built-in tag cannot be redefined
    m_entries.push_back(std::move(entry));
    return 1;
}

void ThirdPartyTagParser::CommitTagRecord(TagRuleSet& rules, const ThirdPartyTagSpec& entry)
{
    const bool empty = entry.flags & ThirdPartyTagSpec::kEmpty;
    const int kind = entry.ContentKind();
    ValidTagInfo record;
    record.tagId = entry.tagId;
    record.flags = ComposeTagFlags(entry.EndTagKind(), empty ? 1 : 2,
                                   kind == ::ThirdPartyTagSpec::ScriptModel ? tagflag::ScriptData
                                                                            : tagflag::ParsedContent);
    if (!empty)
    {
        auto group = [](const PairEntry* g) {
            return PairEntry{kGroupKey, static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(g))};
        };
        switch (kind)
        {
        case ::ThirdPartyTagSpec::BlockModel:
        case ::ThirdPartyTagSpec::BodyMarkerModel:
            record.contentModel = rules.MakeList({group(rules.GetGroup(TagRuleSet::FlowGroup))});
            break;
        case ::ThirdPartyTagSpec::OtherModel:
            record.contentModel =
                rules.MakeList({{283, 16}, {297, 2}, group(rules.GetGroup(TagRuleSet::LockGroup))});
            break;
        case ::ThirdPartyTagSpec::ScriptModel:
            record.contentModel = rules.MakeList({{285, 2}, {284, 2}});
            break;
        case ::ThirdPartyTagSpec::MarkerModel:
            if (EqualsFolded(entry.tagName, u"gqquery"))
                record.contentModel = rules.MakeList({group(rules.GetGroup(TagRuleSet::InlineGroup))});
            else
                record.flags |= tagflag::Transparent;
            break;
        default:
            break;
        }
    }
    rules.DynamicRecords().Set(entry.tagId - kFirstDynamicTagId, record);
}

int ThirdPartyTagParser::Commit(TagRuleSet& documentRules, TagRuleSet& permissiveRules, ThirdPartyTagMap& map,
                                ThirdPartyDirectiveList& directives, NameTexts& names)
{
    KERNO_TAG_ID highest = kFirstDynamicTagId;
    for (const ThirdPartyTagSpec& e : m_entries)
        highest = std::max(highest, e.tagId);
    for (TagRuleSet* rules : {&documentRules, &permissiveRules})
    {
        ValidTagArray& dynamic = rules->DynamicRecords();
        dynamic.Resize(highest - kFirstDynamicTagId + 1);
        for (KERNO_TAG_ID id = kFirstDynamicTagId; id <= highest; ++id)
        {
            ValidTagInfo passThrough;
            passThrough.tagId = id;
            passThrough.flags = tagflag::PassThrough;
            dynamic.Set(id - kFirstDynamicTagId, passThrough);
        }
    }
    std::vector<std::int64_t> blockTags, otherTags, markerTags;
    const std::u16string folderUrl = u"file:///" + m_folderPath;
    for (const ThirdPartyTagSpec& e : m_entries)
    {
        if (e.IsDirective())
        {
            ThirdPartyDirective d;
            d.tagId = e.tagId;
            d.name = e.tagName;
            d.endDelimiter = e.endString;
            d.serverModel = e.serverModel;
            d.insideTags = e.flags & ThirdPartyTagSpec::kInAttribute;
            d.notInText = e.flags & ThirdPartyTagSpec::kInAttributeOnly;
            d.allowUnclosed = e.flags & ThirdPartyTagSpec::kEndOptional;
            ThirdPartyDirectiveList::AddDirectiveBlocks(d, e.blocks);
            directives.Add(e.startString, std::move(d));
        }
        else
        {
            CommitTagRecord(documentRules, e);
            CommitTagRecord(permissiveRules, e);
            switch (e.ContentKind())
            {
            case ::ThirdPartyTagSpec::BlockModel:
                blockTags.push_back(static_cast<std::int64_t>(e.tagId));
                break;
            case ::ThirdPartyTagSpec::OtherModel:
                otherTags.push_back(static_cast<std::int64_t>(e.tagId));
                break;
            default:
                markerTags.push_back(static_cast<std::int64_t>(e.tagId));
            }
        }
        ::ThirdPartyTagSpec info;
        info.equivalentTag = e.equivalentTag;
        info.folderUrl = folderUrl;
        info.folderPath = m_folderPath;
        info.icon = e.icon;
        info.serverModel = e.serverModel;
        info.iconWidth = e.iconWidth;
        info.iconHeight = e.iconHeight;
        info.kind = static_cast<std::uint8_t>((e.ContentKind() & 0xF) | (e.IsDirective() ? 0x10 : 0));
        const bool empty = e.flags & ThirdPartyTagSpec::kEmpty;
        info.flags = static_cast<std::uint8_t>(
            ((e.flags & ThirdPartyTagSpec::kRendersContents) && !empty ? ::ThirdPartyTagSpec::kRendersContents
                                                                       : 0) |
            (e.flags & ThirdPartyTagSpec::kInAttribute ? ::ThirdPartyTagSpec::kInAttribute : 0) |
            (e.flags & ThirdPartyTagSpec::kInAttributeOnly ? ::ThirdPartyTagSpec::kInAttributeOnly : 0) |
            (e.flags & ThirdPartyTagSpec::kParseAttributes ? ::ThirdPartyTagSpec::kParseAttributes : 0) |
            (empty ? ::ThirdPartyTagSpec::kNoEndTag : 0) |
            (e.flags & ThirdPartyTagSpec::kVisual ? ::ThirdPartyTagSpec::kVisual : 0));
        map.Define(e.tagId, std::move(info));
    }
    auto install = [](TagRuleSet& rules, const std::vector<std::int64_t>& ids, const PairEntry* where) {
        if (ids.empty())
            return;
        std::vector<PairEntry> pairs;
        for (std::int64_t id : ids)
            pairs.push_back({id, 2});
        rules.InstallDefinedGroup(where, rules.MakeList(pairs));
    };
    for (TagRuleSet* rules : {&documentRules, &permissiveRules})
    {
        install(*rules, blockTags, rules->GetGroup(TagRuleSet::BlockGroup));
        if (const ValidTagInfo* head = rules->FindRecord(103))
            install(*rules, otherTags, head->contentModel);
        install(*rules, markerTags, rules->GetGroup(TagRuleSet::LockGroup));
    }

    // Names for the tag lists, each list a text of ",name" items.
    for (std::u16string& text : names.texts)
        text.clear();
    for (const ThirdPartyTagSpec& e : m_entries)
    {
        if (e.IsDirective())
            continue;
        const std::u16string item = u"," + e.tagName;
        const bool empty = e.flags & ThirdPartyTagSpec::kEmpty;
        const bool renders = e.flags & ThirdPartyTagSpec::kRendersContents;
        auto add = [&](TagInfoTable::List list) { names.texts[list] += item; };
        switch (e.ContentKind())
        {
        case ::ThirdPartyTagSpec::MarkerModel:
        case ::ThirdPartyTagSpec::BodyMarkerModel:
            add(TagInfoTable::OpaqueTags);
            add(TagInfoTable::StructuralTags);
            if (empty || !renders)
                add(TagInfoTable::AtomicTags);
            if (empty)
                add(TagInfoTable::InlineTags);
            break;
        case ::ThirdPartyTagSpec::BlockModel:
            add(TagInfoTable::BlockTags);
            if (empty)
                add(TagInfoTable::AtomicTags);
            else if (!renders)
            {
                add(TagInfoTable::OpaqueTags);
                add(TagInfoTable::AtomicTags);
            }
            else
            {
                add(TagInfoTable::TextContainerTags);
                add(TagInfoTable::FlowContainerTags);
                add(TagInfoTable::StructuralTags);
            }
            break;
        case ::ThirdPartyTagSpec::ScriptModel:
            add(TagInfoTable::InlineTags);
            add(TagInfoTable::OpaqueTags);
            add(TagInfoTable::StructuralTags);
            break;
        default:
            break;
        }
    }
    return 1;
}
