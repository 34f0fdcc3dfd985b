#pragma once
// Reads an XML document, from a file or from text in memory, with the Xerces SAX parser
// into a run tree (through SAXToRunHandler), and finds the DTD or schema location the
// document uses. External entities come from the Configuration folders or nowhere: the
// reader never reaches the network.

#include "mfc/CString.h"
#include "runmodel/SAXToRunHandler.h"

#include <memory>

class IKernoRunFactory;
class RunList;

namespace XERCES_CPP_NAMESPACE
{
class InputSource;
class SAXParser;
} // namespace XERCES_CPP_NAMESPACE

namespace zv
{
class ConfigEntityResolver;
}

class XMLParserManager
{
public:
    XMLParserManager();
    virtual ~XMLParserManager();
    XMLParserManager(const XMLParserManager&) = delete;
    XMLParserManager& operator=(const XMLParserManager&) = delete;

    virtual int CreateParser(IKernoRunFactory& factory, RunList* root, const CString& doctypeText,
                             bool forceDtd, bool reportLocation);
    // `text` is the document's UTF-16 text, `count` characters long. Answers 1 when prepared.
    virtual int SetupFromMemory(const char16_t* text, size_t count, IKernoRunFactory& factory, RunList* root,
                                const CString& doctypeText, const CString& path, bool forceDtd,
                                bool reportLocation);
    virtual int SetupFromReader(const CString& filePath, IKernoRunFactory& factory, RunList* root,
                                const CString& doctypeText, bool forceDtd, bool useConfigurationSearch,
                                bool reportLocation);
    // 1 when the document was read; 0 when it failed (its runs are then discarded).
    virtual int Parse();
    virtual int ParseForLocation(CString& message);
    virtual void DiscardRuns();
    virtual const SAXToRunHandler::MessageMap* GetErrors() const;

    // After a parse asked to report it (or ParseForLocation): the DTD or schema location.
    const CString& GetLocation() const { return m_doctypeText; }
    SAXToRunHandler* GetHandler() const { return m_handler.get(); }
    bool IsDefaultConfiguration() const { return m_isDefaultConfiguration; }

private:
    void reportLocation(bool fromMessage, const CString* givenText);
    bool hasErrors() const;

    std::unique_ptr<XERCES_CPP_NAMESPACE::SAXParser> m_parser;
    std::unique_ptr<SAXToRunHandler> m_handler;
    std::unique_ptr<XERCES_CPP_NAMESPACE::InputSource> m_source;
    std::unique_ptr<zv::ConfigEntityResolver> m_resolver;
    bool m_exitOnFatal = false;
    bool m_isDefaultConfiguration = false;
    bool m_reportLocation = false;
    CString m_doctypeText;
    CString m_path;
};

// Ends the use of Xerces at exit.
void TerminateXmlParsing();
