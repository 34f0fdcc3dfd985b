#include "runmodel/DocumentTypeDeclarationProfile.h"

#include "foundation/LocalizedText.h"
#include "runmodel/BlankDocumentProfile.h"

#include <algorithm>
#include <cwctype>
#include <string>

namespace
{
using ustr = std::u16string;

std::vector<DeclarationProfileRef>& profileList()
{
    static std::vector<DeclarationProfileRef> list;
    return list;
}

NewDocumentDoctypeDefaults& defaults()
{
    static NewDocumentDoctypeDefaults d = [] {
        NewDocumentDoctypeDefaults initial;
        initial.defaultProfiles.emplace_back(CString(u"HTML"), CString(u"lx_html_5"));
        return initial;
    }();
    return d;
}

DeclarationProfileServices& profileServices()
{
    static DeclarationProfileServices s;
    return s;
}

bool isSpace(char16_t c)
{
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

char16_t fold(char16_t c)
{
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

bool contains(const std::vector<CString>& list, const char16_t* item)
{
    return std::any_of(list.begin(), list.end(), [&](const CString& s) { return s == item; });
}

bool has(const CString& text, const char16_t* part)
{
    return text.Find(part) >= 0;
}

// A cursor over the text of a declaration.
struct Cursor
{
    const ustr& s;
    size_t i = 0;
    bool atEnd() const { return i >= s.size(); }
    char16_t peek() const { return atEnd() ? 0 : s[i]; }
    void skipSpace()
    {
        while (!atEnd() && isSpace(s[i]))
            ++i;
    }
    template <typename Stop> CString readUpTo(Stop stop)
    {
        const size_t start = i;
        while (!atEnd() && !stop(s[i]))
            ++i;
        return CString(s.substr(start, i - start).c_str());
    }
    // One "/" and a second one if present.
    void skipSlashes()
    {
        for (int n = 0; n < 2 && peek() == u'/'; ++n)
            ++i;
    }
};
} // namespace

DocumentTypeDeclarationProfile::DocumentTypeDeclarationProfile() = default;
DocumentTypeDeclarationProfile::~DocumentTypeDeclarationProfile() = default;

bool ParseDoctypeDeclaration(const CString& text, CString& declaration, DoctypeDeclarationParts& parts)
{
    parts.hasInternalSubset = 0;
    const ustr s(text.GetString());
    if (s.empty())
        return false;
    Cursor c{s};
    c.skipSpace();
    if (c.peek() == u'<')
        ++c.i;
    if (c.peek() == u'!')
        ++c.i;
    if (s.compare(c.i, 7, u"DOCTYPE") != 0)
        return false;
    c.i += 7;
    declaration = CString(u"<!DOCTYPE") + CString(s.substr(c.i).c_str());
    declaration.Trim();
    if (declaration.Right(1) != u">")
        declaration += u">";

    c.skipSpace();
    if (c.atEnd())
        return false;
    const CString rootName = c.readUpTo([](char16_t ch) { return isSpace(ch) || ch == u'>' || ch == u'"'; });
    parts.rootName = rootName;
    c.skipSpace();
    if (c.atEnd())
        return true;
    const CString keyword =
        c.readUpTo([](char16_t ch) { return ch == u'[' || isSpace(ch) || ch == u'>' || ch == u'"'; });
    if (c.atEnd())
        return true;
    c.skipSpace();
    if (c.atEnd())
        return true;
    if (c.peek() == u'[')
    {
        parts.rootName = rootName;
        parts.externalIdKeyword = keyword;
        parts.hasInternalSubset = 1;
        return true;
    }
    if (c.peek() != u'"')
    {
        parts.rootName = rootName;
        return true;
    }
    ++c.i;
    auto slashOrQuote = [](char16_t ch) { return ch == u'/' || ch == u'"'; };
    auto wordEnd = [](char16_t ch) { return isSpace(ch) || ch == u'/' || ch == u'"'; };
    DoctypeDeclarationParts read;
    read.rootName = rootName;
    read.externalIdKeyword = keyword;
    read.ownerPrefix = c.readUpTo(slashOrQuote);
    if (c.peek() != u'/')
        return true;
    c.skipSlashes();
    read.ownerName = c.readUpTo(slashOrQuote);
    if (c.peek() != u'/')
        return true;
    c.skipSlashes();
    read.textClass = c.readUpTo(wordEnd);
    if (c.atEnd())
        return true;
    c.skipSpace();
    if (c.atEnd())
        return true;
    read.descriptionName = c.readUpTo(wordEnd);
    if (!c.atEnd())
    {
        c.skipSpace();
        if (!c.atEnd())
        {
            read.descriptionRest = c.readUpTo(slashOrQuote);
            if (c.peek() == u'/')
            {
                c.skipSlashes();
                read.language = c.readUpTo([](char16_t ch) { return ch == u'"'; });
                if (c.peek() == u'"')
                    ++c.i;
                c.skipSpace();
                if (c.peek() == u'"')
                {
                    ++c.i;
                    read.systemId = c.readUpTo([](char16_t ch) { return ch == u'"'; });
                }
            }
        }
    }
    read.hasInternalSubset = parts.hasInternalSubset;
    parts = read;
    return true;
}

bool DoctypeDeclarationsMatch(const CString& textA, const CString& textB)
{
    if (textA.IsEmpty() || textB.IsEmpty())
        return false;
    const ustr a(textA.GetString()), b(textB.GetString());
    auto begin = [](const ustr& s, size_t& i) {
        i = 0;
        if (i < s.size() && s[i] == u'<')
            ++i;
        if (i < s.size() && s[i] == u'!')
            ++i;
        if (s.size() - i < 7)
            return false;
        for (size_t k = 0; k < 7; ++k)
            if (fold(s[i + k]) != u"doctype"[k])
                return false;
        i += 7;
        return true;
    };
    size_t i = 0, j = 0;
    if (!begin(a, i) || !begin(b, j))
        return false;
    auto skipComment = [](const ustr& s, size_t& k) {
        const size_t close = s.find(u"-->", k + 4);
        if (close == ustr::npos)
            return false;
        k = close + 3;
        return true;
    };
    int nesting = 0;
    while (i < a.size() && j < b.size())
    {
        if (isSpace(a[i]) && isSpace(b[j]))
        {
            while (i < a.size() && isSpace(a[i]))
                ++i;
            while (j < b.size() && isSpace(b[j]))
                ++j;
            continue;
        }
        if (a.compare(i, 4, u"<!--") == 0)
        {
            if (!skipComment(a, i))
                return false;
            continue;
        }
        if (b.compare(j, 4, u"<!--") == 0)
        {
            if (!skipComment(b, j))
                return false;
            continue;
        }
        if (a[i] == u'>')
        {
            if (nesting == 0)
                break;
            --nesting;
        }
        else if (a[i] == u'<' && i + 1 < a.size() && a[i + 1] == u'!')
            ++nesting;
        if (fold(a[i]) != fold(b[j]))
            break;
        ++i;
        ++j;
    }
    const bool aEnd = i >= a.size(), bEnd = j >= b.size();
    if ((aEnd && bEnd) || (!aEnd && !bEnd && fold(a[i]) == fold(b[j])))
        return true;
    if (nesting != 0)
        return false;
    return (!aEnd && a[i] == u'>' && bEnd) || (aEnd && !bEnd && b[j] == u'>');
}

bool DocumentTypeDeclarationProfile::SetDeclaration(const CString& text)
{
    declaration.Empty();
    const bool parsed = ParseDoctypeDeclaration(text, declaration, parts);
    if (!parsed && declaration.IsEmpty())
        declaration = text;
    declaration.Trim();
    lowerDeclaration = declaration;
    lowerDeclaration.MakeLower();
    return parsed;
}

bool DocumentTypeDeclarationProfile::InitFromDeclaration(const CString& text)
{
    if (!SetDeclaration(text))
        return false;
    if (!parts.rootName.IsEmpty())
        rootElement = u"<" + parts.rootName + u"></" + parts.rootName + u">";
    CString name;
    if (parts.textClass != u"DTD")
        name += parts.textClass + u" ";
    if (!parts.descriptionName.IsEmpty())
        name += parts.descriptionName + u" ";
    name += parts.descriptionRest;
    title = name;
    title.Trim();
    CString base = name;
    base.MakeLower();
    base.Replace(u" ", u"_");
    base.Remove(u'.');
    base = u"lx_" + base;
    CString candidate = base;
    for (int n = 1; FindDeclarationProfile(candidate); ++n)
    {
        if (n > 9)
            return false;
        CString suffix;
        suffix.Format(u"_%d", n);
        candidate = base + suffix;
    }
    id = candidate;
    id.Trim();
    return true;
}

CString DocumentTypeDeclarationProfile::GetPublicIdentifier() const
{
    return parts.ownerPrefix + u"//" + parts.ownerName + u"//" + parts.textClass + u" " +
           parts.descriptionName + u" " + parts.descriptionRest + u"//" + parts.language;
}

CString GetDeclarationBody(const DocumentTypeDeclarationProfile* profile, bool stripMarkers)
{
    if (!profile)
        return CString();
    CString body = profile->declaration;
    if (stripMarkers && !body.IsEmpty())
    {
        body = body.Mid(2);
        if (body.Right(1) == u">")
            body = body.Left(body.GetLength() - 1);
    }
    return body;
}

void RegisterDeclarationProfile(const DeclarationProfileRef& profile)
{
    if (!profile || std::find(profileList().begin(), profileList().end(), profile) != profileList().end())
        return;
    if (profile->declaration.Left(9).CompareNoCase(u"<!DOCTYPE") != 0)
        return;
    profileList().push_back(profile);
}

const std::vector<DeclarationProfileRef>& GetDeclarationProfiles()
{
    return profileList();
}

void ClearDeclarationProfiles()
{
    profileList().clear();
}

DeclarationProfileRef GetNoneDeclarationProfile()
{
    static DeclarationProfileRef none;
    if (!none)
    {
        none = std::make_shared<DocumentTypeDeclarationProfile>();
        none->id = u"none";
        GetLocalizedString(none->title, u"lxdocumenttypedeclarations/None");
        none->title.Trim();
    }
    return none;
}

DeclarationProfileRef FindDeclarationProfile(const CString& id)
{
    if (id.IsEmpty())
        return nullptr;
    for (const DeclarationProfileRef& p : profileList())
        if (p->id == id)
            return p;
    return id == u"none" ? GetNoneDeclarationProfile() : nullptr;
}

DeclarationProfileRef FindDeclarationProfileForText(const CString& text)
{
    if (text.IsEmpty())
        return nullptr;
    for (const DeclarationProfileRef& p : profileList())
        if (DoctypeDeclarationsMatch(p->declaration, text))
            return p;
    return nullptr;
}

int GetDoctypeRequirement(const BlankDocumentProfile* type)
{
    if (!type || type->internalType == -1 || type->internalType == -2)
        return 2;
    if (contains(type->dtdContexts, u"required"))
        return 1;
    if (type->dtdContexts.size() == 1 && type->dtdContexts.front() == u"none")
        return 2;
    return 0;
}

bool BlankDocumentProfile::AcceptsDoctype() const
{
    return GetDoctypeRequirement(this) != 2;
}

bool ProfileAppliesToContexts(const DocumentTypeDeclarationProfile* profile,
                              const std::vector<CString>& contexts)
{
    if (contexts.empty())
        return true;
    if (contexts.size() == 1)
    {
        if (contexts.front() == u"none")
            return false;
        if (contexts.front() == u"required")
            return true;
    }
    if (!profile)
        return false;
    return std::any_of(contexts.begin(), contexts.end(), [&](const CString& c) {
        return c == profile->id || contains(profile->dtdContexts, c.GetString());
    });
}

std::vector<DeclarationProfileRef> GetProfilesForContexts(const std::vector<CString>& contexts)
{
    std::vector<DeclarationProfileRef> result;
    for (const DeclarationProfileRef& p : profileList())
        if (ProfileAppliesToContexts(p.get(), contexts))
            result.push_back(p);
    return result;
}

std::vector<DeclarationProfileRef> GetProfilesForDocumentType(const BlankDocumentProfile* type)
{
    if (GetDoctypeRequirement(type) == 2)
        return {};
    return GetProfilesForContexts(type->dtdContexts);
}

std::vector<DeclarationProfileRef> GetFramesetProfiles()
{
    return GetProfilesForContexts({CString(u"frameset")});
}

std::vector<DeclarationProfileRef> GetFrameProfiles()
{
    return GetProfilesForContexts({CString(u"frameset_frame")});
}

void SetDeclarationProfileServices(DeclarationProfileServices services)
{
    profileServices() = std::move(services);
}

static bool isFramesetDocument(IKernoDoc* document)
{
    return profileServices().isFramesetDocument && profileServices().isFramesetDocument(document);
}

static const BlankDocumentProfile* typeOfDocument(IKernoDoc* document)
{
    return profileServices().documentType ? profileServices().documentType(document) : nullptr;
}

std::vector<DeclarationProfileRef> GetProfilesForDocument(IKernoDoc* document)
{
    if (!document)
        return {};
    if (isFramesetDocument(document))
        return GetFramesetProfiles();
    return GetProfilesForDocumentType(typeOfDocument(document));
}

CString NewDocumentDoctypeDefaults::Lookup(const CString& typeId) const
{
    for (const auto& [type, profile] : defaultProfiles)
        if (type == typeId)
            return profile;
    return CString();
}

void NewDocumentDoctypeDefaults::SetDefaultFor(const BlankDocumentProfile& type, const CString& profileId)
{
    const CString key = type.htmlFamily ? CString(u"HTML") : type.id;
    for (auto& [typeId, profile] : defaultProfiles)
        if (typeId == key)
        {
            profile = profileId;
            return;
        }
    defaultProfiles.emplace_back(key, profileId);
}

NewDocumentDoctypeDefaults& EditNewDocumentDoctypeDefaults()
{
    return defaults();
}

void SetNewDocumentDoctypeDefaults(NewDocumentDoctypeDefaults d)
{
    defaults() = std::move(d);
}

const NewDocumentDoctypeDefaults& GetNewDocumentDoctypeDefaults()
{
    return defaults();
}

DeclarationProfileRef GetDefaultDeclarationProfile(const BlankDocumentProfile* type)
{
    if (!type || GetDoctypeRequirement(type) == 2)
        return nullptr;
    CString entry = defaults().Lookup(type->id);
    if (entry.IsEmpty() && type->htmlFamily)
        entry = defaults().Lookup(u"HTML");
    return FindDeclarationProfile(entry);
}

DeclarationProfileRef GetDefaultHtmlDeclarationProfile()
{
    return GetDefaultDeclarationProfile(GetHtmlDocumentTypeInfo());
}

DeclarationProfileRef GetDefaultXhtmlDeclarationProfile()
{
    DeclarationProfileRef html = GetDefaultHtmlDeclarationProfile();
    return IsXhtmlProfile(html.get()) ? html : FindDeclarationProfile(u"lx_xhtml_1_transitional");
}

DeclarationProfileRef GetHtml401FramesetProfile()
{
    return FindDeclarationProfile(u"lx_html_401_frameset");
}

DeclarationProfileRef GetXhtml1FramesetProfile()
{
    return FindDeclarationProfile(u"lx_xhtml_1_frameset");
}

DeclarationProfileRef GetDefaultDeclarationProfileForDocument(IKernoDoc* document)
{
    if (!document)
        return nullptr;
    DeclarationProfileRef profile = GetDefaultDeclarationProfile(typeOfDocument(document));
    if (!isFramesetDocument(document))
        return profile;
    return !profile || IsXhtmlProfile(profile.get()) ? GetXhtml1FramesetProfile()
                                                     : GetHtml401FramesetProfile();
}

bool IsHtmlRootedProfile(const DocumentTypeDeclarationProfile* p)
{
    return p && (p->parts.rootName.CompareNoCase(u"html") == 0 || contains(p->dtdContexts, u"html"));
}

bool IsHtml5Profile(const DocumentTypeDeclarationProfile* p)
{
    return IsHtmlRootedProfile(p) && contains(p->dtdContexts, u"html5");
}

bool IsXhtmlProfile(const DocumentTypeDeclarationProfile* p)
{
    return p && (has(p->lowerDeclaration, u"xhtml") || contains(p->dtdContexts, u"xhtml") ||
                 (defaults().writeHtml5InXhtml && IsHtml5Profile(p)));
}

bool IsPlainHtmlProfile(const DocumentTypeDeclarationProfile* p)
{
    return !IsXhtmlProfile(p) && IsHtmlRootedProfile(p);
}

bool IsXhtmlStrictProfile(const DocumentTypeDeclarationProfile* p)
{
    return IsXhtmlProfile(p) && !has(p->lowerDeclaration, u"transitional");
}

bool IsHtml4StrictProfile(const DocumentTypeDeclarationProfile* p)
{
    return IsHtmlRootedProfile(p) && has(p->lowerDeclaration, u"html4") &&
           has(p->lowerDeclaration, u"strict");
}

bool IsHtml4TransitionalProfile(const DocumentTypeDeclarationProfile* p)
{
    return IsHtmlRootedProfile(p) && has(p->lowerDeclaration, u"html4") &&
           has(p->lowerDeclaration, u"transitional");
}

bool IsFramesetProfile(const DocumentTypeDeclarationProfile* p)
{
    return p && (has(p->lowerDeclaration, u"frameset") || contains(p->dtdContexts, u"frameset"));
}

bool IsNoneProfile(const DocumentTypeDeclarationProfile* p)
{
    return ProfilesHaveSameId(p, GetNoneDeclarationProfile().get());
}

bool ProfileMatchesDeclaration(const DocumentTypeDeclarationProfile* p, const CString& text)
{
    return p && DoctypeDeclarationsMatch(p->declaration, text);
}

bool ProfilesHaveSameId(const DocumentTypeDeclarationProfile* a, const DocumentTypeDeclarationProfile* b)
{
    return a && b && a->id == b->id;
}
