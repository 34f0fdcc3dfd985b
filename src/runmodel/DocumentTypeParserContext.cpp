#include "runmodel/DocumentTypeParserContext.h"

#include "foundation/ConfigFile.h"
#include "foundation/ConfigFolderFinder.h"
#include "foundation/ConfigurationFolders.h"
#include "foundation/LocalizedFormat.h"
#include "foundation/XmlSupport.h"
#include "mfc/CException.h"
#include "runmodel/BlankDocumentProfile.h"
#include "runmodel/DocTypeContext.h"
#include "runmodel/DocumentTypeDeclarationProfile.h"
#include "win/WinUser.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <bit>
#include <memory>

XERCES_CPP_NAMESPACE_USE

namespace
{
CString lowerName(const char16_t* name)
{
    CString lower(name ? name : u"");
    lower.Trim();
    lower.MakeLower();
    return lower;
}

CString lowerCopy(const CString& text)
{
    CString lower(text);
    lower.MakeLower();
    return lower;
}

struct AttributeSlot
{
    const char16_t* name;
    int slot;
};
constexpr AttributeSlot kTypeAttributes[] = {
    {u"id", DocumentTypeParserContext::kId},
    {u"title", DocumentTypeParserContext::kTitle},
    {u"servermodel", DocumentTypeParserContext::kServerModel},
    {u"internaltype", DocumentTypeParserContext::kInternalType},
    {u"file", DocumentTypeParserContext::kFile},
    {u"previewfile", DocumentTypeParserContext::kPreviewFile},
    {u"macfileextension", DocumentTypeParserContext::kMacFileExtension},
    {u"winfileextension", DocumentTypeParserContext::kWinFileExtension},
    {u"priorversionservermodel", DocumentTypeParserContext::kPriorVersionServerModel},
    {u"dynamicid", DocumentTypeParserContext::kDynamicId},
    {u"writebyteordermark", DocumentTypeParserContext::kWriteByteOrderMark},
    {u"newdocumentname", DocumentTypeParserContext::kNewDocumentName},
    {u"mimetype", DocumentTypeParserContext::kMimeType},
};

// Splits a `winfileextension` value: the first item is the primary extension; later
// items are taken while a comma follows their first character, and a last item only
// when it is longer than one character.
std::vector<CString> splitExtensions(const CString& value, CString& primary)
{
    std::vector<CString> others;
    const int comma = value.Find(u',');
    if (comma <= 0)
    {
        primary = value;
        return others;
    }
    primary = value.Left(comma);
    CString rest = value.Mid(comma + 1);
    if (rest.GetLength() > 1)
    {
        for (int next = rest.Find(u',', 1); next > 0; next = rest.Find(u',', 1))
        {
            others.push_back(lowerCopy(rest.Left(next)));
            rest = rest.Mid(next + 1);
        }
        if (rest.GetLength() > 1)
            others.push_back(lowerCopy(rest));
    }
    return others;
}
} // namespace

DocumentTypeParserContext::DocumentTypeParserContext(const CString& newDocumentsFolder)
    : m_newDocumentsFolder(newDocumentsFolder)
{
    xmlSyntax = 1;
}

DocumentTypeParserContext::~DocumentTypeParserContext() = default;

void DocumentTypeParserContext::pop()
{
    if (!m_states.empty())
        m_states.pop_back();
}

void DocumentTypeParserContext::clearSlots()
{
    for (CString& slot : m_slots)
        slot.Empty();
    m_dtdContexts.clear();
}

void DocumentTypeParserContext::registerMimeEntry()
{
    RegisterExtensionMimeType(m_slots[kWinFileExtension], m_slots[kMimeType]);
}

BOOL DocumentTypeParserContext::BeginStartTag(const char16_t* tagName)
{
    const CString name = lowerName(tagName);
    const int state = top();
    auto begin = [&](int slot, int pushed) {
        if (slot >= 0)
            m_slots[slot].Empty();
        m_states.push_back(pushed);
    };
    if (name == u"documenttypes")
        begin(-1, kInTypes);
    else if (name == u"documenttypedeclarations")
        begin(-1, kInDeclarations);
    else if (name == u"documenttype" && state == kInTypes)
        begin(-1, kInType);
    else if (name == u"documenttypedeclaration" && state == kInDeclarations)
        begin(-1, kInDeclaration);
    else if (name == u"title" && (state == kInType || state == kInDeclaration))
        begin(kTitle, kInTitle);
    else if (name == u"description" && state == kInType)
        begin(kDescription, kInDescription);
    else if (name == u"doctypedecl" && state == kInDeclaration)
        begin(kDoctypeDecl, kInDoctypeDecl);
    else if (name == u"rootelement" && state == kInDeclaration)
        begin(kRootElement, kInRootElement);
    else if (name == u"dtdcontext" && (state == kInType || state == kInDeclaration))
        begin(kDtdContext, kInDtdContext);
    else if (name == u"mimetypes")
        begin(-1, kInMimeTypes);
    else if (name == u"mimetype" && state == kInMimeTypes)
        begin(kDtdContext, kInMimeType);
    return 1;
}

BOOL DocumentTypeParserContext::EndStartTag(const char16_t* trailer)
{
    if (top() == kInMimeType && trailer &&
        std::char_traits<char16_t>::find(trailer, std::char_traits<char16_t>::length(trailer), u'/'))
    {
        pop();
        registerMimeEntry();
        clearSlots();
    }
    return 1;
}

BOOL DocumentTypeParserContext::SetAttribute(const char16_t* attributeName, const char16_t* value,
                                             const char16_t*, const char16_t*)
{
    const CString name = lowerName(attributeName);
    const CString text(value ? value : u"");
    switch (top())
    {
    case kInType:
        for (const AttributeSlot& a : kTypeAttributes)
            if (name == a.name)
                m_slots[a.slot] = text;
        break;
    case kInDeclaration:
        if (name == u"id")
            m_slots[kId] = text;
        break;
    case kInMimeType:
        if (name == u"extension")
            m_slots[kWinFileExtension] = text;
        else if (name == u"value")
            m_slots[kMimeType] = text;
        break;
    default:
        break;
    }
    return 1;
}

char16_t DocumentTypeParserContext::AddChar(char16_t ch)
{
    switch (top())
    {
    case kInDescription:
    case kInTitle:
        if (ch != u'\r' && ch != u'\n')
            m_slots[top() == kInTitle ? kTitle : kDescription] += ch;
        break;
    case kInDoctypeDecl:
        m_slots[kDoctypeDecl] += ch;
        break;
    case kInRootElement:
        m_slots[kRootElement] += ch;
        break;
    case kInDtdContext:
        m_slots[kDtdContext] += ch;
        break;
    default:
        break;
    }
    return ch;
}

BOOL DocumentTypeParserContext::AddEntityText(const char16_t* text, const char16_t*, int)
{
    for (const char16_t* p = text; p && *p; ++p)
        AddChar(*p);
    return 1;
}

BOOL DocumentTypeParserContext::BeginEndTag(const char16_t* tagName)
{
    const CString name = lowerName(tagName);
    auto finish = [&](int slot, int state) {
        m_slots[slot].Trim();
        if (top() == state)
            pop();
    };
    if (name == u"documenttypes")
    {
        if (top() == kInTypes)
            pop();
    }
    else if (name == u"documenttypedeclarations")
    {
        if (top() == kInDeclarations)
            pop();
    }
    else if (name == u"documenttype")
    {
        addDocumentType();
        clearSlots();
        if (top() == kInType)
            pop();
    }
    else if (name == u"documenttypedeclaration")
    {
        addDeclarationProfile();
        clearSlots();
        if (top() == kInDeclaration)
            pop();
    }
    else if (name == u"description")
        finish(kDescription, kInDescription);
    else if (name == u"title")
        finish(kTitle, kInTitle);
    else if (name == u"doctypedecl")
        finish(kDoctypeDecl, kInDoctypeDecl);
    else if (name == u"rootelement")
        finish(kRootElement, kInRootElement);
    else if (name == u"dtdcontext")
    {
        m_slots[kDtdContext].Trim();
        if (!m_slots[kDtdContext].IsEmpty())
            m_dtdContexts.push_back(m_slots[kDtdContext]);
        if (top() == kInDtdContext)
            pop();
    }
    else if (name == u"mimetypes" || name == u"mimetype")
    {
        if (top() == kInMimeType)
        {
            registerMimeEntry();
            clearSlots();
        }
        pop();
    }
    return 1;
}

void DocumentTypeParserContext::addDocumentType()
{
    CString primary;
    const std::vector<CString> others = splitExtensions(m_slots[kWinFileExtension], primary);
    const bool serverMode = !m_slots[kServerModel].IsEmpty() || !m_slots[kDynamicId].IsEmpty();

    std::vector<CString> extensions{lowerCopy(primary)};
    extensions.insert(extensions.end(), others.begin(), others.end());
    for (const CString& extension : extensions)
        for (const DocumentTypeRef& type : GetDocumentTypes())
        {
            const bool listed = std::find(type->extensions.begin(), type->extensions.end(), extension) !=
                                type->extensions.end();
            const bool staticType = type->serverModelName.IsEmpty() && type->dynamicId.IsEmpty();
            if (listed && (!serverMode || staticType))
            {
                LocalizedMessageBoxFormat(u"documentTypes/cannotLoadDocumentTypeErrMsg", MB_OK,
                                          m_slots[kTitle]);
                return;
            }
        }

    if (!primary.IsEmpty())
        RegisterExtensionMimeType(primary, m_slots[kMimeType]);
    for (const CString& extension : others)
        RegisterExtensionMimeType(extension, m_slots[kMimeType]);

    auto type = std::make_shared<BlankDocumentProfile>();
    type->id = m_slots[kId];
    if (type->id == u"LESS" || type->id == u"SCSS" || type->id == u"Sass")
        type->id = u"CSS";
    type->title = m_slots[kTitle];
    type->description = m_slots[kDescription];
    type->previewFile = m_slots[kPreviewFile];
    type->serverModelName = m_slots[kServerModel];
    type->priorServerModelName = m_slots[kPriorVersionServerModel];
    type->newDocumentName = m_slots[kNewDocumentName];
    type->dynamicId = m_slots[kDynamicId];
    type->mimeType = m_slots[kMimeType];
    if (!m_slots[kFile].IsEmpty())
        type->newDocumentPath = m_newDocumentsFolder + m_slots[kFile];
    type->defaultExtension =
        u"." + (type->id == u"HTML" ? GetNewDocumentDoctypeDefaults().defaultExtension : primary);
    type->extensions = std::move(extensions);
    type->dtdContexts = std::move(m_dtdContexts);
    m_dtdContexts.clear();
    ApplyInternalTypeName(*type, m_slots[kInternalType]);
    if (serverMode)
        type->dynamic = 1;
    type->writeByteOrderMark = m_slots[kWriteByteOrderMark] == u"true" ? 1 : 0;
    AddDocumentType(std::move(type));
}

void DocumentTypeParserContext::addDeclarationProfile()
{
    auto profile = std::make_shared<DocumentTypeDeclarationProfile>();
    profile->id = m_slots[kId];
    profile->id.Trim();
    profile->title = m_slots[kTitle];
    profile->title.Trim();
    profile->SetDeclaration(m_slots[kDoctypeDecl]);
    profile->rootElement = m_slots[kRootElement];
    profile->rootElement.Trim();
    for (const CString& c : m_dtdContexts)
        if (c != u"none" && c != u"required")
            profile->dtdContexts.push_back(c);
    RegisterDeclarationProfile(profile);
}

namespace
{
// Hands Xerces' SAX events to the parser context as the tokenizer would.
class ContextFeeder : public DefaultHandler
{
public:
    explicit ContextFeeder(IHTMLParserContext* context) : m_context(context) {}
    void startElement(const XMLCh*, const XMLCh*, const XMLCh* qname, const Attributes& attrs) override
    {
        m_context->BeginStartTag(qname);
        for (XMLSize_t i = 0; i < attrs.getLength(); ++i)
            m_context->SetAttribute(attrs.getQName(i), attrs.getValue(i), nullptr, nullptr);
        m_context->EndStartTag(u">");
    }
    void endElement(const XMLCh*, const XMLCh*, const XMLCh* qname) override
    {
        m_context->BeginEndTag(qname);
    }
    void characters(const XMLCh* chars, const XMLSize_t length) override
    {
        for (XMLSize_t i = 0; i < length; ++i)
            m_context->AddChar(chars[i]);
    }
    void fatalError(const SAXParseException& e) override { throw e; }
    void error(const SAXParseException& e) override { throw e; }

private:
    IHTMLParserContext* m_context;
};

// Parses text held in memory; false when it is not well-formed XML.
bool parseText(const CString& text, DefaultHandler& handler, const CString& baseFolder)
{
    static_assert(std::endian::native == std::endian::little, "the text is handed over as UTF-16LE");
    zv::EnsureXercesInitialized();
    zv::ConfigEntityResolver resolver(baseFolder);
    std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    reader->setEntityResolver(&resolver);
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.GetString()),
                             static_cast<XMLSize_t>(text.GetLength()) * sizeof(char16_t), u"DocumentTypes");
    source.setEncoding(XMLUni::fgUTF16LEncodingString);
    try
    {
        reader->parse(source);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

class WellFormedCheck : public DefaultHandler
{
public:
    void fatalError(const SAXParseException& e) override { throw e; }
    void error(const SAXParseException& e) override { throw e; }
};

CString folderOf(const CString& path)
{
    const int slash = path.ReverseFind(u'/');
    return slash < 0 ? CString() : path.Left(slash + 1);
}
} // namespace

bool LoadDocumentTypeFile(const CString& path, const CString& newDocumentsFolder)
{
    CString text;
    try
    {
        ConfigFile file;
        file.SetCodePage(65001);
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
            return false;
        file.ReadAllText(text, false);
    }
    catch (...)
    {
        return false;
    }
    // The file is checked whole before any of it is taken, so a broken file adds nothing.
    WellFormedCheck check;
    if (!parseText(text, check, folderOf(path)))
        return false;
    DocumentTypeParserContext context(newDocumentsFolder);
    ContextFeeder feeder(&context);
    return parseText(text, feeder, folderOf(path));
}

void LoadDocumentTypes(const std::function<CString(const CString&, const CString&)>& readDefaultDtd)
{
    if (!GetDocumentTypes().empty())
        return;
    const CString folder = GetConfigurationFolders().appFolder + u"DocumentTypes/";
    const CString newDocumentsFolder = folder + u"NewDocuments/";
    std::vector<CString> names;
    ConfigFolderFinder finder(folder + u"*");
    for (bool more = finder.FindFirst(); more; more = finder.FindNext())
    {
        const ConfigFindData& data = finder.GetFindData();
        if (data.IsFolder() || (data.attributes & (CFile::hidden | CFile::system)))
            continue;
        if (data.name.GetLength() > 4 && data.name.Right(4).CompareNoCase(u".xml") == 0)
            names.push_back(data.name);
    }
    // The listing comes in name order, as the file system's own listing of the shipped folder does.
    std::sort(names.begin(), names.end());
    for (const CString& name : names)
        LoadDocumentTypeFile(folder + name, newDocumentsFolder);

    ResetSharedDocTypeContexts();

    NewDocumentDoctypeDefaults defaults = GetNewDocumentDoctypeDefaults();
    auto read = [&](const CString& name, const CString& fallback) {
        return readDefaultDtd ? readDefaultDtd(name, fallback) : fallback;
    };
    defaults.defaultProfiles.clear();
    defaults.defaultProfiles.emplace_back(CString(u"HTML"), read(u"HTML", u"lx_html_5"));
    for (const DocumentTypeRef& type : GetDocumentTypes())
        if (type->id != u"HTML")
            defaults.defaultProfiles.emplace_back(type->id, read(type->id, CString()));
    SetNewDocumentDoctypeDefaults(std::move(defaults));
}
