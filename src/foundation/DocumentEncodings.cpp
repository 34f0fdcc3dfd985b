#include "foundation/DocumentEncodings.h"

#include "foundation/EncodingDetection.h"
#include "foundation/LocalizedText.h"
#include "foundation/U16Bridge.h"
#include "win/CodePages.h"

#include <algorithm>

namespace
{
DocumentEncodingSettings& settings()
{
    static DocumentEncodingSettings s;
    return s;
}

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

CString shortDescriptionOf(const CString& description)
{
    const int paren = description.Find(u'(');
    CString s = paren >= 0 ? description.Left(paren) : description;
    s.Trim();
    return s;
}
} // namespace

CharSetRegistry& GetCharSetRegistry()
{
    static CharSetRegistry registry;
    registry.Initialize();
    return registry;
}

void CharSetRegistry::Initialize()
{
    if (m_initialised)
        return;
    m_initialised = true;
    const std::map<CString, CString> aliases{{CString(u"ks_c_5601-1987"), CString(u"euc-kr")}};
    const std::vector<CString> omit{CString(u"x-user-defined"), CString(u"_autodetect")};
    CodePageService& service = CodePageService::instance();
    for (UINT cp : service.codePages())
    {
        const CodePageInfo* info = service.info(cp);
        if (!info || m_byCodePage.count(cp))
            continue;
        CString charset = CString::FromUtf8(info->webCharsetName ? info->webCharsetName : "");
        if (std::find(omit.begin(), omit.end(), charset) != omit.end())
            continue;
        auto record = std::make_unique<CCharSetDoc>();
        auto alias = aliases.find(charset);
        record->m_name = alias != aliases.end() ? alias->second : charset;
        record->m_description = CString::FromUtf8(info->description ? info->description : "");
        record->m_shortDescription = shortDescriptionOf(record->m_description);
        record->m_codePage = cp;
        record->m_familyCodePage = info->familyCodePage;
        record->m_gdiCharset = info->gdiCharSet;
        CString key = record->m_name;
        key.MakeLower();
        m_byName.emplace(key, record.get());
        m_byCodePage.emplace(cp, std::move(record));
    }
    int gb18030 = -1;
    if (ParseCharsetName(u"gb18030", 7, gb18030) && gb18030 > 0 &&
        !m_byCodePage.count(static_cast<UINT>(gb18030)))
    {
        auto record = std::make_unique<CCharSetDoc>();
        record->m_name = u"gb18030";
        GetLocalizedString(record->m_description, u"pagePropertiesDialog/gb18030_EncodingName");
        record->m_shortDescription = record->m_description;
        record->m_codePage = static_cast<UINT>(gb18030);
        record->m_familyCodePage = 936;
        record->m_gdiCharset = 134;
        record->m_proportionalFont = record->m_fixedFont = u"SimSun-18030";
        m_byName.emplace(CString(u"gb18030"), record.get());
        m_byCodePage.emplace(record->m_codePage, std::move(record));
    }
}

const CCharSetDoc* CharSetRegistry::FindByCodePage(UINT codePage) const
{
    auto it = m_byCodePage.find(codePage);
    return it == m_byCodePage.end() ? nullptr : it->second.get();
}

const CCharSetDoc* CharSetRegistry::FindByGdiCharset(int charset) const
{
    for (const auto& [cp, record] : m_byCodePage)
        if (record->m_gdiCharset == charset)
            return record.get();
    return nullptr;
}

int CharSetRegistry::GetGdiCharset(UINT codePage) const
{
    const CCharSetDoc* record = FindByCodePage(codePage);
    return record ? record->m_gdiCharset : 0;
}

int CharSetRegistry::CodePageFromName(const CString& nameIn) const
{
    if (nameIn.IsEmpty())
        return -1;
    CString name = nameIn;
    name.MakeLower();
    auto it = m_byName.find(name);
    if (it != m_byName.end())
        return static_cast<int>(it->second->m_codePage);
    int cp = -1;
    return ParseCharsetName(nameIn.GetString(), nameIn.GetLength(), cp) ? cp : -1;
}

bool CharSetRegistry::CodePageFromContentType(const CString& text, CString& name, int& codePage) const
{
    CString lower = text;
    lower.MakeLower();
    const int equals = lower.Find(u"charset="), colon = lower.Find(u"charset:");
    const int at = equals < 0 ? colon : colon < 0 ? equals : std::min(equals, colon);
    if (at < 0)
        return false;
    int start = at + 8;
    while (start < text.GetLength() && isSpace(text[start]))
        ++start;
    int end = start;
    while (end < text.GetLength() && !isSpace(text[end]))
        ++end;
    name = text.Mid(start, end - start);
    name.TrimRight(u" \t\r\n\"'");
    if (name.IsEmpty())
        return false;
    const int cp = CodePageFromName(name);
    if (cp == -1)
        return false;
    codePage = cp;
    return true;
}

bool CharSetRegistry::GetEncodingLabel(UINT codePage, CString& name, CString& label) const
{
    label = GetNumericLocalizedString(11517, nullptr);
    const CCharSetDoc* record = FindByCodePage(codePage);
    if (record)
        name = record->m_shortDescription;
    else
    {
        std::u16string charset = CodePageService::instance().charsetName(codePage);
        name = zv::ToCString(charset);
    }
    if (name.IsEmpty())
        return false;
    label += name;
    return true;
}

CString CharSetRegistry::GetDisplayName(UINT codePage) const
{
    const CCharSetDoc* record = FindByCodePage(codePage);
    return record ? record->m_shortDescription : CString(u"Western");
}

void CharSetRegistry::GetSortedNames(std::vector<CString>& names) const
{
    names.clear();
    if (const CCharSetDoc* utf8 = FindByCodePage(65001); utf8 && utf8->m_shown)
        names.push_back(utf8->m_name);
    for (const auto& [cp, record] : m_byCodePage)
        if (record->m_shown && (cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001))
            names.push_back(record->m_name);
    std::vector<CString> rest;
    for (const auto& [cp, record] : m_byCodePage)
        if (record->m_shown && cp != 65001 && cp != 1200 && cp != 1201 && cp != 12000 && cp != 12001)
            rest.push_back(record->m_name);
    std::sort(rest.begin(), rest.end());
    names.insert(names.end(), rest.begin(), rest.end());
}

std::vector<const CCharSetDoc*> CharSetRegistry::Records() const
{
    std::vector<const CCharSetDoc*> out;
    for (const auto& [cp, record] : m_byCodePage)
        out.push_back(record.get());
    return out;
}

void CharSetRegistry::Destroy()
{
    m_byName.clear();
    m_byCodePage.clear();
    m_initialised = false;
}

bool FindEncodingInXmlDeclaration(const CString& text, CString& name, int& codePage)
{
    CString lower = text;
    lower.MakeLower();
    const int at = lower.Find(u"encoding=");
    if (at < 0 || at + 9 >= text.GetLength())
        return false;
    const char16_t quote = text[at + 9];
    int end = at + 10;
    while (end < text.GetLength() && !isSpace(text[end]) && text[end] != quote)
        ++end;
    name = text.Mid(at + 10, end - at - 10);
    codePage = GetCharSetRegistry().CodePageFromName(name);
    return codePage != -1;
}

void SetDocumentEncodingSettings(DocumentEncodingSettings s)
{
    settings() = std::move(s);
}

int GetDefaultCodePage()
{
    switch (settings().defaultFontCharset ? settings().defaultFontCharset() : 0)
    {
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    default:
        return 1252;
    }
}

int GetNewDocumentCodePage()
{
    const int preferred =
        settings().defaultEncodingPreference ? settings().defaultEncodingPreference() : 65001;
    return GetCharSetRegistry().FindByCodePage(static_cast<UINT>(preferred)) ? preferred
                                                                             : GetDefaultCodePage();
}

bool UseDefaultEncodingForUndeclaredFiles()
{
    return settings().useDefaultEncodingForUndeclaredFiles ? settings().useDefaultEncodingForUndeclaredFiles()
                                                           : true;
}

void InstallDocumentEncodingPolicy()
{
    EncodingPolicyServices policy;
    policy.newDocumentCodePage = &GetNewDocumentCodePage;
    policy.defaultCodePage = &GetDefaultCodePage;
    policy.useDefaultEncodingForUndeclaredFiles = &UseDefaultEncodingForUndeclaredFiles;
    SetEncodingPolicyServices(policy);
}
