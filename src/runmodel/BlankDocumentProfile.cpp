#include "runmodel/BlankDocumentProfile.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace
{
std::vector<DocumentTypeRef>& registry()
{
    static std::vector<DocumentTypeRef> types;
    return types;
}

DocumentTypeServices& services()
{
    static DocumentTypeServices s;
    return s;
}

// MIME keys: leading dots removed, letter case folded.
std::u16string mimeKey(const CString& text)
{
    CString key(text);
    key.TrimLeft(u'.');
    key.MakeLower();
    return std::u16string(key.GetString());
}

std::map<std::u16string, CString>& extensionMimeTable()
{
    static std::map<std::u16string, CString> table;
    return table;
}

std::set<std::u16string>& mimeSet()
{
    static std::set<std::u16string> set;
    return set;
}

bool isPreprocessorId(const CString& id)
{
    return id == u"LESS" || id == u"SCSS" || id == u"Sass";
}

CString lowerCopy(const CString& text)
{
    CString lower(text);
    lower.MakeLower();
    return lower;
}

// Text after the last '.', the whole text when there is none.
CString extensionOf(const CString& fileName)
{
    const int dot = fileName.ReverseFind(u'.');
    return lowerCopy(dot < 0 ? fileName : fileName.Mid(dot + 1));
}

bool contains(const std::vector<CString>& list, const CString& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

CString displayName(ServerModel* model)
{
    return model && services().serverModelDisplayName ? services().serverModelDisplayName(model) : CString();
}

bool hasCurrentSite()
{
    return services().hasCurrentSite && services().hasCurrentSite();
}
} // namespace

ServerModel* const BlankDocumentProfile::kNotLookedUp = reinterpret_cast<ServerModel*>(~std::uintptr_t(0));

BlankDocumentProfile::BlankDocumentProfile() : serverModel(kNotLookedUp), priorServerModel(kNotLookedUp)
{}

BlankDocumentProfile::~BlankDocumentProfile() = default;

void SetDocumentTypeServices(DocumentTypeServices s)
{
    services() = std::move(s);
}

const DocumentTypeServices& GetDocumentTypeServices()
{
    return services();
}

static ServerModel* lookUpServerModel(const CString& name)
{
    if (name.IsEmpty() || !services().findServerModel)
        return nullptr;
    return services().findServerModel(name);
}

ServerModel* BlankDocumentProfile::GetServerModel()
{
    if (serverModel == kNotLookedUp)
        serverModel = lookUpServerModel(serverModelName);
    return serverModel;
}

ServerModel* BlankDocumentProfile::GetPriorServerModel()
{
    if (priorServerModel == kNotLookedUp)
        priorServerModel = lookUpServerModel(priorServerModelName);
    return priorServerModel;
}

int BlankDocumentProfile::AskUsePriorServerModel()
{
    if (!hasCurrentSite() || !GetServerModel())
        return 0;
    const int version =
        services().currentSiteServerObjectsVersion ? services().currentSiteServerObjectsVersion() : -1;
    const bool hasPrior = GetPriorServerModel() != nullptr;
    if (version == 0)
        return hasPrior ? 1 : 0;
    if (version == 2 && hasPrior)
    {
        const int choice = services().askServerObjectsVersion ? services().askServerObjectsVersion(this) : -1;
        return choice > 0 ? 1 : 0;
    }
    return 0;
}

BlankDocumentProfile* BlankDocumentProfile::FindTypeWithDynamicId() const
{
    for (const DocumentTypeRef& type : registry())
        if (type->dynamicId == id)
            return type.get();
    return nullptr;
}

bool BlankDocumentProfile::IsBuiltInType() const
{
    static const char16_t* const kBuiltIn[] = {u"HTML",        u"CSS",           u"JavaScript", u"PHP_MySQL",
                                               u"XML",         u"SVG",           u"ZVTemplate", u"Text",
                                               u"LibraryItem", u"ZVTemplate_PHP"};
    return std::any_of(std::begin(kBuiltIn), std::end(kBuiltIn), [&](const char16_t* b) { return id == b; });
}

bool BlankDocumentProfile::IsJavaScriptType() const
{
    return internalType == -1 && id.CompareNoCase(u"JavaScript") == 0;
}

const std::vector<DocumentTypeRef>& GetDocumentTypes()
{
    return registry();
}

void AddDocumentType(DocumentTypeRef type)
{
    if (type)
        registry().push_back(std::move(type));
}

void ApplyInternalTypeName(BlankDocumentProfile& type, const CString& name)
{
    type.internalType = -1;
    type.htmlFamily = 0;
    if (name == u"HTML" || name == u"HTML4" || name == u"Dynamic")
        type.internalType = 0;
    else if (name == u"XML")
        type.internalType = 1;
    else if (name == u"ZVExtension")
        type.internalType = 4;
    else if (name == u"XSLT")
        type.internalType = 5;
    else if (name == u"ZVTemplate")
        type.internalType = 6;
    if (type.internalType == 0 || type.internalType >= 4)
        type.htmlFamily = 1;
    if (name == u"Dynamic")
        type.dynamic = 1;
}

BlankDocumentProfile* FindDocumentTypeInfo(const CString& id)
{
    const bool byTitle = isPreprocessorId(id);
    for (const DocumentTypeRef& type : registry())
        if ((byTitle && type->title == id) || type->id == id)
            return type.get();
    return nullptr;
}

static BlankDocumentProfile* chooseXsltType(const std::vector<BlankDocumentProfile*>& candidates,
                                            IKernoDoc* document, bool& decided)
{
    decided = false;
    bool xslt = false;
    for (BlankDocumentProfile* c : candidates)
        if (ServerModel* model = c->GetServerModel(); model && displayName(model).CompareNoCase(u"XSLT") == 0)
            xslt = true;
    if (!xslt)
        return nullptr;
    const bool fragment = services().isFragmentDocument && services().isFragmentDocument(document);
    BlankDocumentProfile* remembered = nullptr;
    for (BlankDocumentProfile* c : candidates)
    {
        if (!c->GetServerModel())
            continue;
        if (c->id.Find(u"XSLT-fragment") != 0)
            remembered = c;
        else if (fragment)
        {
            decided = true;
            return c;
        }
    }
    decided = remembered != nullptr;
    return remembered;
}

BlankDocumentProfile* FindDocumentTypeInfoForFile(const CString& fileName, IKernoDoc* document, int* matched)
{
    if (matched)
        *matched = 0;
    const CString extension = extensionOf(fileName);
    std::vector<BlankDocumentProfile*> candidates;
    for (const DocumentTypeRef& type : registry())
        if (contains(type->extensions, extension))
            candidates.push_back(type.get());
    if (candidates.empty())
    {
        if (BlankDocumentProfile* text = FindDocumentTypeInfo(u"Text"))
            return text;
        return registry().empty() ? nullptr : registry().front().get();
    }
    if (matched)
        *matched = 1;
    if (candidates.size() == 1)
        return candidates.front();
    if (!document)
    {
        const CString wanted = GetDefaultDocumentTypeId();
        for (BlankDocumentProfile* c : candidates)
            if (c->id == wanted)
                return c;
        return candidates.back();
    }
    bool decided = false;
    if (BlankDocumentProfile* xslt = chooseXsltType(candidates, document, decided); decided)
        return xslt;

    const CString siteModel =
        services().documentSiteServerModelName ? services().documentSiteServerModelName(document) : CString();
    auto recognise = [&](ServerModel* model) {
        return services().canRecognizeDocument ? services().canRecognizeDocument(model, document) : -1;
    };
    int best = -1;
    BlankDocumentProfile* choice = nullptr;
    for (BlankDocumentProfile* c : candidates)
    {
        bool wins = false;
        int score = -1;
        if (ServerModel* model = c->GetServerModel())
        {
            score = recognise(model);
            wins = score > best || (score == best && !siteModel.IsEmpty() && siteModel == displayName(model));
        }
        else if (!c->dynamicId.IsEmpty())
        {
            BlankDocumentProfile* dynamicType = FindDocumentTypeInfo(c->dynamicId);
            if (ServerModel* model = dynamicType ? dynamicType->GetServerModel() : nullptr)
            {
                score = recognise(model);
                wins = score > best;
            }
        }
        if (wins)
        {
            choice = c;
            best = score;
        }
    }
    return choice ? choice : GetHtmlDocumentTypeInfo();
}

BlankDocumentProfile* FindDocumentTypeForServerModel(ServerModel* model)
{
    for (const DocumentTypeRef& type : registry())
        if (type->GetServerModel() == model || type->GetPriorServerModel() == model)
            return type.get();
    return nullptr;
}

BlankDocumentProfile* FindDocumentTypeByIdOrInternalType(const CString& id, int internalType)
{
    if (BlankDocumentProfile* type = FindDocumentTypeInfo(id))
        return type;
    for (const DocumentTypeRef& type : registry())
        if (type->internalType == internalType)
            return type.get();
    return nullptr;
}

BlankDocumentProfile* GetHtmlDocumentTypeInfo()
{
    return FindDocumentTypeByIdOrInternalType(u"HTML", 0);
}

BlankDocumentProfile* GetXmlDocumentTypeInfo()
{
    return FindDocumentTypeByIdOrInternalType(u"XML", 1);
}

CString GetDefaultDocumentTypeId()
{
    if (hasCurrentSite() && services().currentSiteDefaultDocumentTypeId)
        return services().currentSiteDefaultDocumentTypeId();
    BlankDocumentProfile* html = GetHtmlDocumentTypeInfo();
    return html ? html->id : CString();
}

CString GetDocumentTypeIdForInternalType(int internalType, const CString& fileName)
{
    if (internalType == -1)
    {
        BlankDocumentProfile* type = fileName.IsEmpty() ? FindDocumentTypeInfo(u"Text")
                                                        : FindDocumentTypeInfoForFile(extensionOf(fileName));
        if (type)
            return type->id;
    }
    for (const DocumentTypeRef& type : registry())
        if (type->internalType == internalType)
            return type->id;
    return CString();
}

CString GetDocumentTypeIdForTitle(const CString& title)
{
    for (const DocumentTypeRef& type : registry())
        if (type->title == title)
            return type->id;
    return CString();
}

int GetInternalTypeForId(const CString& id)
{
    for (const DocumentTypeRef& type : registry())
        if (type->id == id)
            return type->internalType;
    return -1;
}

int GetDocumentTypeIndex(const BlankDocumentProfile* type)
{
    const auto& types = registry();
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].get() == type)
            return static_cast<int>(i);
    return -1;
}

void ListDocumentTypes(bool useTitles, int filter, std::vector<CString>& list, bool includeRetired)
{
    static const char16_t* const kRetired[] = {u"ASP-JS", u"ASP.NET_CSharp", u"ASP.NET_VB", u"JSP"};
    for (const DocumentTypeRef& type : registry())
    {
        const bool server = !type->serverModelName.IsEmpty();
        if (filter == 1 && (!server || type->serverModelName.CompareNoCase(u"XSLT") == 0))
            continue;
        if (filter == 2 && server)
            continue;
        if (!includeRetired && std::any_of(std::begin(kRetired), std::end(kRetired),
                                           [&](const char16_t* r) { return type->id == r; }))
            continue;
        list.push_back(useTitles || type->id == u"CSS" ? type->title : type->id);
    }
}

CString GetServerLanguageName(const BlankDocumentProfile* type)
{
    if (!type)
        return CString();
    const CString& name = type->serverModelName;
    if (name == u"PHP MySQL")
        return CString();
    const int space = name.ReverseFind(u' ');
    if (space >= 0 && space != name.GetLength() - 1)
        return name.Mid(space + 1);
    if (name == u"Glacix")
        return CString(u"GQML");
    if (name == u"JSP")
        return CString(u"Java");
    return name;
}

CString GetServerName(const BlankDocumentProfile* type)
{
    if (!type)
        return CString();
    const int space = type->serverModelName.Find(u' ');
    return space < 0 ? type->serverModelName : type->serverModelName.Left(space);
}

CString GetServerModelFolderName(const BlankDocumentProfile* type)
{
    if (!type)
        return CString();
    if (type->id == u"ASP-VB")
        return CString(u"ASP_VBS");
    if (type->id == u"ASP-JS")
        return CString(u"ASP_JS");
    return type->id;
}

void RegisterExtensionMimeType(const CString& extension, const CString& mimeType)
{
    const std::u16string key = mimeKey(extension);
    if (key.empty() || mimeType.IsEmpty())
        return;
    extensionMimeTable()[key] = mimeType;
    mimeSet().insert(mimeKey(mimeType));
}

CString GetMimeTypeForExtension(const CString& extension)
{
    const auto it = extensionMimeTable().find(mimeKey(extension));
    return it == extensionMimeTable().end() ? CString() : it->second;
}

CString GetMimeTypeForURI(const CString& uri)
{
    // The extension of the URI's last path segment; query and fragment are not part of it.
    CString path(uri);
    const int end = path.FindOneOf(u"?#");
    if (end >= 0)
        path = path.Left(end);
    const int slash = path.ReverseFind(u'/');
    if (slash >= 0)
        path = path.Mid(slash + 1);
    const int dot = path.ReverseFind(u'.');
    return dot < 0 ? CString() : GetMimeTypeForExtension(path.Mid(dot + 1));
}

bool IsRegisteredMimeType(const CString& mimeType)
{
    return !mimeType.IsEmpty() && mimeSet().count(mimeKey(mimeType)) != 0;
}

bool IsXmlFileName(const CString& fileName)
{
    const int dot = fileName.ReverseFind(u'.');
    const CString extension = dot < 0 ? CString() : lowerCopy(fileName.Mid(dot + 1));
    if (extension == u"xml")
        return true;
    BlankDocumentProfile* xml = FindDocumentTypeInfo(u"XML");
    return xml && contains(xml->extensions, extension);
}

void RemoveTypesWithMissingServerModels()
{
    auto configured = [](const CString& name) {
        return name.IsEmpty() || (GetDocumentTypeServices().isConfiguredServerModel &&
                                  GetDocumentTypeServices().isConfiguredServerModel(name));
    };
    auto& types = registry();
    types.erase(std::remove_if(types.begin(), types.end(),
                               [&](const DocumentTypeRef& t) {
                                   return !configured(t->serverModelName) ||
                                          !configured(t->priorServerModelName);
                               }),
                types.end());
}

void ClearDocumentTypes()
{
    registry().clear();
}
