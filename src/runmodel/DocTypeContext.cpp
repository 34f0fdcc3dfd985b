#include "runmodel/DocTypeContext.h"

#include "foundation/ConfigFile.h"
#include "mfc/CException.h"
#include "runmodel/BlankDocumentProfile.h"
#include "runmodel/DTDParseContext.h"
#include "runmodel/Run.h"

#include <string>

namespace
{
DocTypeContextServices& contextServices()
{
    static DocTypeContextServices s;
    return s;
}

// Leading decimal digits; 0 when there are none.
int leadingNumber(const std::u16string& s, size_t from, size_t to)
{
    int value = 0;
    for (size_t i = from; i < to && i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
        value = value * 10 + (s[i] - u'0');
    return value;
}

// The local path of a file URL or plain path; empty for other schemes.
CString localPathOf(const CString& uri)
{
    if (uri.Left(8).CompareNoCase(u"file:///") == 0)
        return uri.Mid(7);
    if (uri.Find(u"://") >= 0)
        return CString();
    return uri;
}

CString extensionOfUri(const CString& uri)
{
    CString path(uri);
    const int end = path.FindOneOf(u"?#");
    if (end >= 0)
        path = path.Left(end);
    const int slash = path.ReverseFind(u'/');
    if (slash >= 0)
        path = path.Mid(slash + 1);
    const int dot = path.ReverseFind(u'.');
    return dot < 0 ? CString() : path.Mid(dot + 1);
}
} // namespace

void SetDocTypeContextServices(DocTypeContextServices services)
{
    contextServices() = std::move(services);
}

void DocTypeContext::forgetAnswers()
{
    xhtmlAnswer = xhtmlStrictAnswer = xmlSyntaxAnswer = htmlAnswer = plainHtmlAnswer = -1;
}

void DocTypeContext::SetLanguageKind(int kind)
{
    languageKind = kind;
    forgetAnswers();
}

void DocTypeContext::SetDeclarationProfile(DeclarationProfileRef profile)
{
    declarationProfile = std::move(profile);
    forgetAnswers();
}

DeclarationProfileRef DocTypeContext::profileForText(const CString& text)
{
    DeclarationProfileRef profile = FindDeclarationProfileForText(text);
    if (!profile && !text.IsEmpty())
    {
        auto made = std::make_shared<DocumentTypeDeclarationProfile>();
        if (made->InitFromDeclaration(text))
            profile = made;
    }
    return profile;
}

void DocTypeContext::UpdateFromDoctype()
{
    DeclarationProfileRef profile = profileForText(doctypeText);
    CString lower = doctypeText;
    lower.MakeLower();
    const std::u16string s(lower.GetString());
    static const std::u16string kMarkers[] = {u"\"-//lumirex//zvextension layout-engine",
                                              u"\"-//ostrane//zvextension layout-engine"};
    size_t marker = std::u16string::npos, markerLength = 0;
    for (const std::u16string& m : kMarkers)
    {
        const size_t at = s.size() > 1 ? s.find(m, 1) : std::u16string::npos;
        if (at != std::u16string::npos)
        {
            marker = at;
            markerLength = m.size();
            break;
        }
    }
    if (marker != std::u16string::npos)
    {
        SetLanguageKind(kExtensionHtml);
        size_t start = marker + markerLength;
        while (start < s.size() &&
               (s[start] == u' ' || s[start] == u'\t' || s[start] == u'\r' || s[start] == u'\n'))
            ++start;
        const size_t q = s.find(u'"', start);
        const size_t slash = s.find(u'/', start);
        size_t d = s.find(u'.', start);
        if (d == std::u16string::npos)
            d = slash != std::u16string::npos ? slash : q;
        if (d != std::u16string::npos && d >= start && (q == std::u16string::npos || d <= q))
        {
            extensionMajorVersion = leadingNumber(s, start, d);
            if (d < slash && slash != std::u16string::npos)
                extensionMinorVersion = leadingNumber(s, d + 1, slash);
            else if (q != std::u16string::npos && d < q)
                extensionMinorVersion = leadingNumber(s, d + 1, q);
            else
                extensionMinorVersion = 0;
            if (extensionMajorVersion < 4)
            {
                extensionMajorVersion = 4;
                extensionMinorVersion = 0;
            }
            extensionKind = 0;
            if (slash != std::u16string::npos && (q == std::u16string::npos || slash < q))
            {
                if (s.compare(slash, 4, u"//pi") == 0)
                    extensionKind = 1;
                else if (s.compare(slash, 9, u"//floater") == 0)
                    extensionKind = 2;
            }
        }
    }
    else if (languageKind != kHtml && languageKind != kXslt && languageKind != kTemplate)
    {
        if (languageKind == kPlainText || IsHtmlRootedProfile(profile.get()))
            SetLanguageKind(kHtml);
    }
    SetDeclarationProfile(std::move(profile));
}

void DocTypeContext::SetDoctypeRun(Run* run, int newCodePage)
{
    CString text;
    if (run)
    {
        const RunVerbatim* verbatim = AsRunVerbatim(static_cast<const Run*>(run));
        text = verbatim ? CString(verbatim->GetText().c_str()) : CString();
        if (run == doctypeRun && text == doctypeText)
            return;
    }
    else if (!doctypeRun)
        return;
    doctypeRun = run;
    doctypeText = text;
    codePage = newCodePage;
    if (!fixed)
    {
        extensionKind = 0;
        extensionMajorVersion = 4;
        extensionMinorVersion = 0;
        if (run)
            UpdateFromDoctype();
        else
        {
            if (languageKind == kPlainText)
                SetLanguageKind(kHtml);
            SetDeclarationProfile(nullptr);
        }
    }
    else if (run)
    {
        DocTypeContext copy(*this);
        copy.UpdateFromDoctype();
        extensionMajorVersion = copy.extensionMajorVersion;
        extensionMinorVersion = copy.extensionMinorVersion;
    }
}

void DocTypeContext::SetDoctypeText(const CString& text)
{
    doctypeText = text;
    SetDeclarationProfile(profileForText(text));
}

void DocTypeContext::InitForFile(const CString& uri, const CString& givenDoctype)
{
    documentType = FindDocumentTypeInfoForFile(extensionOfUri(uri));
    doctypeRun = nullptr;
    const int internalType = documentType ? documentType->internalType : -1;
    if (internalType != 4 && internalType != -1 && internalType != -2)
    {
        DTDParseContext reader;
        std::u16string found;
        const CString path = localPathOf(uri);
        if (givenDoctype.IsEmpty() && !path.IsEmpty())
        {
            try
            {
                ConfigFile file;
                file.SetCodePage(65001);
                if (file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
                {
                    CString text;
                    if (file.ReadAllText(text, false) >= 0)
                        reader.ReadDeclarationFromText(found, std::u16string(text.GetString()));
                }
            }
            catch (...)
            {
                // A file that cannot be read has no DOCTYPE.
                found.clear();
            }
        }
        else
            reader.ReadDeclarationFromText(found, std::u16string(givenDoctype.GetString()));
        doctypeText = CString(found.c_str());
        codePage = reader.GetCodePage();
        UpdateFromDoctype();
    }
    if (languageKind != kExtensionHtml && languageKind != kExtensionXml && languageKind != kExtensionOther &&
        languageKind != kTemplate && languageKind != internalType)
        SetLanguageKind(internalType);
}

CString DocTypeContext::GetMimeType() const
{
    if (documentType && !documentType->mimeType.IsEmpty())
        return documentType->mimeType;
    switch (languageKind)
    {
    case kHtml:
    case kExtensionHtml:
    case kTemplate:
        return CString(u"text/html");
    case kXml:
    case kExtensionXml:
        return CString(u"text/xml");
    case kXslt:
        return CString(u"text/xsl");
    default:
        return CString(u"text/plain");
    }
}

CString DocTypeContext::GetServerModelName() const
{
    if (!documentType)
        return CString();
    return usePriorServerModel ? documentType->priorServerModelName : documentType->serverModelName;
}

CString DocTypeContext::GetDocumentServerModelName(IKernoDoc* document)
{
    const DocTypeContextServices& s = contextServices();
    if (!document && s.activeDocument)
        document = s.activeDocument();
    DocTypeContext* context = document && s.documentContext ? s.documentContext(document) : nullptr;
    if (!context || !context->documentType)
        return CString();
    ServerModel* model = context->usePriorServerModel ? context->documentType->GetPriorServerModel()
                                                      : context->documentType->GetServerModel();
    const DocumentTypeServices& types = GetDocumentTypeServices();
    return model && types.serverModelDisplayName ? types.serverModelDisplayName(model) : CString();
}

bool DocTypeContext::HasDocument() const
{
    return languageKind != kPlainText && languageKind != kNoDocument;
}

bool DocTypeContext::IsXmlDocument() const
{
    return languageKind == kXml;
}

bool DocTypeContext::IsExtensionDocument() const
{
    return languageKind == kExtensionHtml || languageKind == kExtensionXml || languageKind == kExtensionOther;
}

bool DocTypeContext::IsHtmlDocument()
{
    if (htmlAnswer < 0)
    {
        if (!HasDocument())
            htmlAnswer = 0;
        else if (languageKind == kHtml || languageKind == kExtensionHtml || languageKind == kXslt ||
                 languageKind == kTemplate)
            htmlAnswer = 1;
        else
            htmlAnswer = IsHtmlRootedProfile(declarationProfile.get()) ? 1 : 0;
    }
    return htmlAnswer == 1;
}

bool DocTypeContext::IsPlainHtmlDocument()
{
    if (plainHtmlAnswer < 0)
    {
        if (!HasDocument())
            plainHtmlAnswer = 0;
        else if (declarationProfile)
            plainHtmlAnswer = IsPlainHtmlProfile(declarationProfile.get()) ? 1 : 0;
        else
            plainHtmlAnswer = IsHtmlDocument() ? 1 : 0;
    }
    return plainHtmlAnswer == 1;
}

bool DocTypeContext::IsXhtmlDocument()
{
    if (xhtmlAnswer < 0)
    {
        if (!HasDocument())
            xhtmlAnswer = 0;
        else if (languageKind == kXslt)
            xhtmlAnswer = 1;
        else
            xhtmlAnswer = IsXhtmlProfile(declarationProfile.get()) ? 1 : 0;
    }
    return xhtmlAnswer == 1;
}

bool DocTypeContext::IsXhtmlStrictDocument()
{
    if (xhtmlStrictAnswer < 0)
        xhtmlStrictAnswer = HasDocument() && IsXhtmlStrictProfile(declarationProfile.get()) ? 1 : 0;
    return xhtmlStrictAnswer == 1;
}

bool DocTypeContext::IsXmlSyntaxDocument()
{
    if (xmlSyntaxAnswer < 0)
    {
        if (languageKind == kXml || languageKind == kExtensionXml || languageKind == kXslt)
            xmlSyntaxAnswer = 1;
        else if (!HasDocument())
            xmlSyntaxAnswer = 0;
        else
            xmlSyntaxAnswer = declarationProfile && !IsPlainHtmlProfile(declarationProfile.get()) ? 1 : 0;
    }
    return xmlSyntaxAnswer == 1;
}

bool DocTypeContext::IsSvgDocument() const
{
    if (languageKind != kXml)
        return false;
    if (documentType && documentType->id.CompareNoCase(u"svg") == 0)
        return true;
    return declarationProfile && declarationProfile->title.Left(3).CompareNoCase(u"svg") == 0;
}

DocTypeContext& GetDefaultHtmlDocTypeContext()
{
    static DocTypeContext context;
    return context;
}

DocTypeContext& GetNoDocumentDocTypeContext()
{
    static DocTypeContext context;
    return context;
}

void ResetSharedDocTypeContexts()
{
    DocTypeContext html;
    html.SetLanguageKind(DocTypeContext::kHtml);
    html.documentType = GetHtmlDocumentTypeInfo();
    GetDefaultHtmlDocTypeContext() = html;
    DocTypeContext none;
    none.SetLanguageKind(DocTypeContext::kNoDocument);
    GetNoDocumentDocTypeContext() = none;
}
