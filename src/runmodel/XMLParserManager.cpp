#include "runmodel/XMLParserManager.h"

#include "foundation/ConfigurationFolders.h"
#include "foundation/LocalizedFormat.h"
#include "foundation/URLPathConversions.h"
#include "foundation/XmlSupport.h"
#include "win/WinUser.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLRecognizer.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

XERCES_CPP_NAMESPACE_USE

namespace
{
constexpr unsigned kByteOrderMarkAsBytesMessage = 12709;

// The SAX parser hands the scanner's DOCTYPE event on to the run builder.
class RunBuildingSAXParser : public SAXParser
{
public:
    RunBuildingSAXParser() : SAXParser(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr) {}
    void SetRunHandler(SAXToRunHandler* handler) { m_runHandler = handler; }
    void doctypeDecl(const DTDElementDecl& elemDecl, const XMLCh* const publicId, const XMLCh* const systemId,
                     const bool hasIntSubset, const bool hasExtSubset) override
    {
        SAXParser::doctypeDecl(elemDecl, publicId, systemId, hasIntSubset, hasExtSubset);
        if (m_runHandler)
            m_runHandler->doctypeDecl(publicId, systemId);
    }

private:
    SAXToRunHandler* m_runHandler = nullptr;
};

CString lowerCopy(const CString& s)
{
    CString lower(s);
    lower.MakeLower();
    return lower;
}

CString folderOf(const CString& path)
{
    const int slash = path.ReverseFind(u'/');
    return slash < 0 ? CString() : path.Left(slash + 1);
}

bool isTagLibraryFile(const CString& path)
{
    const CString lower = lowerCopy(path);
    return lower.Right(4) == u".vtm" || lower.Right(5) == u".vtml";
}

// Text between the first and the last of a quote character; false when there is no pair.
bool quotedSpan(const CString& text, char16_t quote, CString& span)
{
    const int first = text.Find(quote);
    const int last = text.ReverseFind(quote);
    if (first < 0 || last <= first)
        return false;
    span = text.Mid(first + 1, last - first - 1);
    return true;
}
} // namespace

XMLParserManager::XMLParserManager() = default;

XMLParserManager::~XMLParserManager()
{
    // The handler refers to the parser; both go before the source they read.
    m_handler.reset();
    m_parser.reset();
    m_source.reset();
}

int XMLParserManager::CreateParser(IKernoRunFactory& factory, RunList* root, const CString& doctypeText,
                                   bool forceDtd, bool reportLocation)
{
    m_doctypeText = doctypeText;
    m_reportLocation = reportLocation;
    m_handler.reset();
    auto parser = std::make_unique<RunBuildingSAXParser>();
    const bool loadDtd = doctypeText.Find(u"SYSTEM") >= 0 || forceDtd;
    parser->setLoadExternalDTD(loadDtd);
    parser->setValidationScheme(loadDtd ? SAXParser::Val_Always : SAXParser::Val_Never);
    parser->setDoNamespaces(true);
    parser->setDoSchema(true);
    // Without validation no grammar is needed: a schema the resolver refuses must not fail the read.
    parser->setLoadSchema(loadDtd);
    parser->setExitOnFirstFatalError(m_exitOnFatal);
    // Entities come through the resolver only; the parser never opens a URL itself.
    parser->setDisableDefaultEntityResolution(true);
    m_resolver = std::make_unique<zv::ConfigEntityResolver>(folderOf(m_path));
    parser->setEntityResolver(m_resolver.get());
    m_handler = std::make_unique<SAXToRunHandler>(factory, root, true, parser.get());
    parser->SetRunHandler(m_handler.get());
    parser->installAdvDocHandler(m_handler.get());
    parser->setErrorHandler(m_handler.get());
    parser->setDTDHandler(m_handler.get());
    m_handler->SetStopAtFirstFatalError(m_exitOnFatal);
    m_handler->SetSuppressErrors(doctypeText.IsEmpty());
    m_parser = std::move(parser);
    return 1;
}

int XMLParserManager::SetupFromReader(const CString& filePath, IKernoRunFactory& factory, RunList* root,
                                      const CString& doctypeText, bool forceDtd, bool useConfigurationSearch,
                                      bool reportLocation)
{
    try
    {
        zv::EnsureXercesInitialized();
    }
    catch (...)
    {
        return 1;
    }
    m_exitOnFatal = true;
    m_path = filePath;
    if (useConfigurationSearch)
    {
        CString resolved;
        if (ResolveConfigPath(filePath, resolved, kConfigResolveRead) && !resolved.IsEmpty())
            m_path = resolved;
    }
    const CString lower = lowerCopy(m_path);
    if (lower.Find(u"configuration") >= 0 && lower.Find(u"default.xml") >= 0)
    {
        m_isDefaultConfiguration = true;
        m_exitOnFatal = false;
    }
    m_source = std::make_unique<LocalFileInputSource>(m_path.GetString());
    return CreateParser(factory, root, doctypeText, forceDtd, reportLocation);
}

int XMLParserManager::SetupFromMemory(const char16_t* text, size_t count, IKernoRunFactory& factory,
                                      RunList* root, const CString& doctypeText, const CString& path,
                                      bool forceDtd, bool reportLocation)
{
    try
    {
        zv::EnsureXercesInitialized();
    }
    catch (...)
    {
        return 1;
    }
    m_exitOnFatal = false;
    const auto* bytes = reinterpret_cast<const XMLByte*>(text ? text : u"");
    if (text && count >= 2 &&
        ((bytes[0] == 0xFE && bytes[2] == 0xFF) || (bytes[0] == 0xFF && bytes[2] == 0xFE)))
    {
        // A byte-order mark read as two characters: the text was decoded wrongly.
        MessageBoxRequest request;
        GetNumericLocalizedString(request.text, kByteOrderMarkAsBytesMessage);
        request.type = MB_OK;
        ShowAppMessageBox(request);
    }
    m_path = path;
    auto source =
        std::make_unique<MemBufInputSource>(bytes, count * sizeof(char16_t), path.GetString(), false);
    source->setEncoding(XMLRecognizer::nameForEncoding(XMLRecognizer::UTF_16L));
    m_source = std::move(source);
    return CreateParser(factory, root, doctypeText, forceDtd, reportLocation);
}

bool XMLParserManager::hasErrors() const
{
    const SAXToRunHandler::MessageMap* messages = m_handler ? m_handler->GetMessages() : nullptr;
    if (!messages)
        return false;
    for (const auto& [file, list] : *messages)
        if (!list.empty())
            return true;
    return false;
}

int XMLParserManager::Parse()
{
    if (!m_parser || !m_source)
        return 0;
    try
    {
        m_parser->parse(*m_source);
    }
    catch (...)
    {
        DiscardRuns();
        return 0;
    }
    if (hasErrors() && !m_isDefaultConfiguration)
    {
        DiscardRuns();
        return 0;
    }
    if (m_reportLocation && !m_isDefaultConfiguration && !isTagLibraryFile(m_path))
        reportLocation(false, nullptr);
    return 1;
}

int XMLParserManager::ParseForLocation(CString& message)
{
    if (!m_parser || !m_source)
        return 0;
    m_parser->setExitOnFirstFatalError(true);
    m_handler->SetSuppressErrors(m_doctypeText.IsEmpty());
    bool failed = false;
    try
    {
        m_parser->parse(*m_source);
    }
    catch (...)
    {
        failed = true;
    }
    DiscardRuns();
    if (failed)
        return 0;
    const CString given = m_doctypeText;
    if (!hasErrors())
    {
        reportLocation(false, &given);
        return 1;
    }
    const ErrorRef& first = m_handler->GetMessages()->begin()->second.front();
    const CString text(first->message.c_str());
    if (text.Find(u"ZV50rootNodeError") >= 0 || first->category == 2)
    {
        reportLocation(true, &given);
        return 1;
    }
    message = text;
    return 0;
}

void XMLParserManager::reportLocation(bool, const CString* givenText)
{
    if (givenText)
        return; // the caller's text stands
    // A DTD system identifier or a schema location is an address relative to the document.
    std::u16string grammar;
    if (m_handler)
        grammar =
            m_handler->GetSystemId().empty() ? m_handler->GetSchemaLocation() : m_handler->GetSystemId();
    CString folderURL, siteRootURL;
    auto resolve = [&](const CString& link) {
        GetFolderAndSiteRootURLs(m_path, folderURL, siteRootURL);
        CString resolved;
        ResolveURL(folderURL, siteRootURL, link.GetString(), resolved);
        return resolved.IsEmpty() ? link : resolved;
    };
    if (!grammar.empty())
    {
        m_doctypeText = resolve(CString(grammar.c_str()));
        return;
    }
    if (m_doctypeText.Find(u'[') >= 0)
    {
        m_doctypeText.Empty();
        return;
    }
    CString span;
    if (m_doctypeText.Find(u"SYSTEM") >= 0)
    {
        if (quotedSpan(m_doctypeText, u'"', span) || quotedSpan(m_doctypeText, u'\'', span))
            m_doctypeText = resolve(span);
    }
    else if (m_doctypeText.Find(u"PUBLIC") >= 0)
    {
        if (quotedSpan(m_doctypeText, u'"', span) || quotedSpan(m_doctypeText, u'\'', span))
            m_doctypeText = span;
    }
}

void XMLParserManager::DiscardRuns()
{
    if (m_handler)
        m_handler->DiscardRuns();
}

const SAXToRunHandler::MessageMap* XMLParserManager::GetErrors() const
{
    return m_handler ? m_handler->GetMessages() : nullptr;
}

void TerminateXmlParsing()
{
    // Xerces stays initialised for the life of the process here: the shared initialisation
    // of the foundation readers owns it, and terminating it under them would break them.
}
