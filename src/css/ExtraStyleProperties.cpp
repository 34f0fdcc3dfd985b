// Property names from the Configuration folder's "VisualCSS/CSSProperties" files, so that
// properties missing from the built-in table still get stable identifiers.
#include "css/StyleIdentifiers.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace css
{
namespace
{

using namespace XERCES_CPP_NAMESPACE;

// The reader never reaches outside the file: external entities resolve to nothing.
class RefusingResolver : public EntityResolver
{
public:
    InputSource* resolveEntity(const XMLCh*, const XMLCh*) override
    {
        static const XMLByte empty[] = {0};
        return new MemBufInputSource(empty, 0, "refused", false);
    }
};

class CountingErrors : public HandlerBase
{
public:
    void error(const SAXParseException&) override { ++count; }
    void fatalError(const SAXParseException&) override { ++count; }
    void warning(const SAXParseException&) override {}
    int count = 0;
};

std::u16string toU16(const XMLCh* text)
{
    std::u16string out;
    for (const XMLCh* p = text; p && *p; ++p)
        out.push_back(static_cast<char16_t>(*p));
    return out;
}

} // namespace

size_t LoadExtraStyleProperties(const std::string& folder)
{
    if (folder.empty())
        return 0;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return 0;
    try
    {
        XMLPlatformUtils::Initialize();
    }
    catch (...)
    {
        return 0;
    }
    size_t registered = 0;
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.is_regular_file(ec))
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());

        XercesDOMParser parser;
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        parser.setDoSchema(false);
        parser.setLoadExternalDTD(false);
        RefusingResolver resolver;
        parser.setEntityResolver(&resolver);
        XMLCh* propertyTag = XMLString::transcode("property");
        XMLCh* nameAttribute = XMLString::transcode("name");
        for (const auto& file : files)
        {
            CountingErrors errors;
            parser.setErrorHandler(&errors);
            try
            {
                parser.parse(file.c_str());
                DOMDocument* document = parser.getDocument();
                if (errors.count > 0 || !document)
                    continue;
                DOMNodeList* properties = document->getElementsByTagName(propertyTag);
                for (XMLSize_t i = 0; i < properties->getLength(); ++i)
                {
                    auto* element = static_cast<DOMElement*>(properties->item(i));
                    if (!element->hasAttribute(nameAttribute))
                        continue;
                    std::u16string name = toU16(element->getAttribute(nameAttribute));
                    size_t before = GetExtraStylePropertyCount();
                    RegisterExtraStyleProperty(name);
                    registered += GetExtraStylePropertyCount() - before;
                }
            }
            catch (...)
            {
                // A file that throws is skipped; the others are still read.
            }
        }
        XMLString::release(&propertyTag);
        XMLString::release(&nameAttribute);
    }
    XMLPlatformUtils::Terminate();
    return registered;
}

} // namespace css
