#include "document/KernoSourceFormat.h"

#include "foundation/U16Bridge.h"
#include "runmodel/Run.h"
#include "runmodel/TagIds.h"

namespace
{
constexpr std::uint64_t kTagBody = 28;
constexpr std::uint64_t kFirstTemplateTag = 168; // template and instance markup
constexpr std::uint64_t kLastTemplateTag = 185;
constexpr std::uint64_t kLastBuiltInTag = 4096;
// Kept as spelled in every cache.
constexpr std::uint64_t kAttrCodeOutsideHTMLIsLocked = 53;
constexpr int kLanguageExactAttributes = 1;

std::u16string Lower(std::u16string text)
{
    for (char16_t& c : text)
        c = zv::AsciiLower(c);
    return text;
}

std::u16string Upper(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    return text;
}

const TagFormat kUnknownMarkupFormat = {{1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}};

// Knows no tag: every answer falls back to the built-in spellings.
class NoTagLibraries : public ITagFormatSource
{
public:
    bool FindTag(const DocTypeContext*, std::uint64_t, TagLibraryTag&) override { return false; }
    bool FindTagForMarkup(const DocTypeContext*, const std::u16string&, TagLibraryTag&) override
    {
        return false;
    }
    bool FindAttribute(const DocTypeContext*, std::uint64_t, const std::u16string&,
                       TagLibraryAttribute&) override
    {
        return false;
    }
    int GetLanguageId(const DocTypeContext*) override { return 0; }
    bool IsCaseSensitiveMarkup(const DocTypeContext*) override { return false; }
};

NoTagLibraries g_noTagLibraries;
const SourceFormatSettings g_defaultSettings;
} // namespace

KernoSourceFormat::KernoSourceFormat(const SourceFormatSettings* settings, ITagFormatSource* tags)
    : m_settings(settings), m_tags(tags ? tags : &g_noTagLibraries)
{}

KernoSourceFormat::~KernoSourceFormat() = default;

const SourceFormatSettings& KernoSourceFormat::Settings() const
{
    return m_settings ? *m_settings : g_defaultSettings;
}

HRESULT KernoSourceFormat::GetIndentOptions(int& options)
{
    const SourceFormatSettings& s = Settings();
    options = (s.indentEnabled ? 1 : 0) | (s.useTabs ? 2 : 0) | (s.insertTabsAsSpaces ? 4 : 0);
    return S_OK;
}

HRESULT KernoSourceFormat::GetIndentSize(int& size)
{
    size = Settings().indentSize;
    return S_OK;
}

HRESULT KernoSourceFormat::GetTabSize(int& size)
{
    size = Settings().tabSize;
    return S_OK;
}

HRESULT KernoSourceFormat::GetLineBreakType(int& type)
{
    type = m_lineBreakOverride != -1 ? m_lineBreakOverride : Settings().lineBreakType;
    return S_OK;
}

HRESULT KernoSourceFormat::SetLineBreakOverride(int type)
{
    m_lineBreakOverride = type;
    return S_OK;
}

HRESULT KernoSourceFormat::ClearLineBreakOverride()
{
    m_lineBreakOverride = -1;
    return S_OK;
}

HRESULT KernoSourceFormat::GetTagCaseOptions(int& options)
{
    options = (Settings().tagsUpperCase ? 1 : 0) | (Settings().forceTagCase ? 2 : 0);
    return S_OK;
}

HRESULT KernoSourceFormat::GetAttributeCaseOptions(int& options)
{
    options = (Settings().attrsUpperCase ? 1 : 0) | (Settings().forceAttrCase ? 2 : 0);
    return S_OK;
}

const char16_t* KernoSourceFormat::CachedTagName(std::uint64_t tagId)
{
    const bool upper = Settings().tagsUpperCase;
    auto it = m_tagNames.find(tagId);
    if (it == m_tagNames.end())
    {
        const char16_t* spelling = GetTagName(tagId);
        it = m_tagNames.emplace(tagId, CaseCorrectedName{spelling ? spelling : u"", !upper}).first;
    }
    if (it->second.upper != upper)
    {
        it->second.text = upper ? Upper(it->second.text) : Lower(it->second.text);
        it->second.upper = upper;
    }
    return it->second.text.c_str();
}

const char16_t* KernoSourceFormat::CachedAttributeName(std::uint64_t attrId)
{
    // Attribute names follow the tag-case preference here.
    const bool upper = Settings().tagsUpperCase;
    auto it = m_attributeNames.find(attrId);
    if (it == m_attributeNames.end())
    {
        const char16_t* spelling = GetAttrName(attrId);
        it = m_attributeNames.emplace(attrId, CaseCorrectedName{spelling ? spelling : u"", !upper}).first;
        if (attrId == kAttrCodeOutsideHTMLIsLocked)
            it->second.upper = upper;
    }
    if (attrId != kAttrCodeOutsideHTMLIsLocked && it->second.upper != upper)
    {
        it->second.text = upper ? Upper(it->second.text) : Lower(it->second.text);
        it->second.upper = upper;
    }
    return it->second.text.c_str();
}

const char16_t* KernoSourceFormat::Keep(std::map<std::uint64_t, std::u16string>& cache, std::uint64_t id,
                                        std::u16string text)
{
    auto [it, added] = cache.emplace(id, std::move(text));
    return it->second.c_str();
}

HRESULT KernoSourceFormat::GetTagFormat(const DocTypeContext* context, std::uint64_t tagId,
                                        const char16_t*& name, unsigned& flags, TagFormat& format,
                                        int& indentContents)
{
    TagLibraryTag tag;
    if (m_tags->FindTag(context, tagId, tag))
    {
        if (m_tags->IsCaseSensitiveMarkup(context) && tag.inHTMLLibrary)
            name = Keep(m_libraryTagNames, tagId, Lower(tag.name));
        else
        {
            m_libraryExactTagNames[tagId] = tag.name;
            name = m_libraryExactTagNames[tagId].c_str();
        }
        flags =
            (tag.formatContents ? 0u : kNoFormatContents) | (tag.preserveAttrCase ? kPreserveAttrCase : 0u);
        format = tag.format;
        indentContents = tag.indentContents ? 1 : 0;
        return S_OK;
    }
    name = CachedTagName(tagId);
    flags = kPreserveAttrCase;
    if (tagId <= kLastBuiltInTag)
    {
        format = TagFormat{};
        indentContents = 0;
    }
    else
    {
        // Dynamic tags stand on lines of their own.
        format = TagFormat{{1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}};
        indentContents = 1;
    }
    return S_FALSE;
}

HRESULT KernoSourceFormat::GetRunFormat(const DocTypeContext* context, const Run* run, const char16_t*& name,
                                        unsigned& flags, TagFormat& format, int& indentContents)
{
    if (!run)
        return S_FALSE;
    const HRESULT result = GetTagFormat(context, run->GetTagId(), name, flags, format, indentContents);
    // Template markup outside BODY stands on lines of its own.
    if (run->GetTagId() >= kFirstTemplateTag && run->GetTagId() <= kLastTemplateTag &&
        !Run::FindEnclosingTag(run, static_cast<std::uint16_t>(kTagBody)))
    {
        for (BYTE& b : format.bytes)
            b = 1;
    }
    return result;
}

HRESULT KernoSourceFormat::GetTagNameAndFlags(const DocTypeContext* context, std::uint64_t tagId,
                                              const char16_t*& name, unsigned& flags)
{
    TagFormat scratch;
    int indent = 0;
    return GetTagFormat(context, tagId, name, flags, scratch, indent);
}

HRESULT KernoSourceFormat::GetAttributeName(const DocTypeContext* context, std::uint64_t tagId,
                                            std::uint64_t attrId, const char16_t*& name, int& entityEncode)
{
    entityEncode = 0;
    const char16_t* spelling = GetAttrName(attrId);
    const std::u16string exact = spelling ? spelling : u"";
    const bool exactLanguage = m_tags->GetLanguageId(context) == kLanguageExactAttributes;
    if (exactLanguage)
    {
        name = Keep(m_exactAttributeNames, attrId, exact);
        return S_OK;
    }
    bool lowerCase = false;
    TagLibraryTag tag;
    if (m_tags->FindTag(context, tagId, tag))
    {
        lowerCase = m_tags->IsCaseSensitiveMarkup(context) && tag.inHTMLLibrary;
        TagLibraryAttribute attr;
        if (m_tags->FindAttribute(context, tagId, exact, attr))
        {
            entityEncode = attr.entityEncode;
            std::u16string& kept = m_libraryAttributeNames[{tagId, attrId}];
            kept = lowerCase && attrId != kAttrCodeOutsideHTMLIsLocked ? Lower(attr.name) : attr.name;
            name = kept.c_str();
            return S_OK;
        }
    }
    name = CachedAttributeName(attrId);
    if (lowerCase)
        name = Keep(m_lowerAttributeNames, attrId,
                    attrId == kAttrCodeOutsideHTMLIsLocked ? exact : Lower(exact));
    return S_FALSE;
}

HRESULT KernoSourceFormat::GetMarkupFormat(const DocTypeContext* context, const char16_t* markup,
                                           TagFormat& format)
{
    TagLibraryTag tag;
    std::u16string text = markup ? markup : u"";
    if (!text.empty() && text[0] == u'<')
        text.erase(0, 1);
    format = m_tags->FindTagForMarkup(context, text, tag) ? tag.format : kUnknownMarkupFormat;
    return S_OK;
}
