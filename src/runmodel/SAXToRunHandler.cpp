#include "runmodel/SAXToRunHandler.h"

#include "foundation/U16Bridge.h"

#include "runmodel/AttrList.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagIds.h"

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/framework/XMLEntityDecl.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/QName.hpp>

XERCES_CPP_NAMESPACE_USE

namespace
{
// Text-run subtype of the run that stands for the DOCTYPE declaration.
constexpr std::uint16_t kTextDoctype = 3;
// Directive kind of XML declarations and processing instructions.
constexpr std::uint16_t kDirectiveProcessingInstruction = 2;
constexpr std::int64_t kAttrXmlInvalid = 409;
constexpr std::int64_t kAttrXmlCDataTag = 408;
constexpr std::int64_t kAttrEmitWithoutEntityEncoding = 383;

std::u16string text(const XMLCh* s)
{
    return s ? std::u16string(s) : std::u16string();
}

std::u16string tagNameOf(const Run* run)
{
    const char16_t* name = GetTagName(run->GetTagId());
    return name ? std::u16string(name) : std::u16string();
}

std::u16string origStartName(const Run* run)
{
    const char16_t* name = run->GetProperty(attrid::ORIG_START_TAG_NAME);
    return name ? std::u16string(name) : std::u16string();
}

// What the reader records about the markup goes into the translated values, where the writers
// and the source pass look for it; as an attribute it would be written out as one.
void setProp(Run* run, std::int64_t key, std::u16string_view value)
{
    SetTranslatedValueString(run->m_props, key, value);
}
} // namespace

SAXToRunHandler::SAXToRunHandler(IKernoRunFactory& factory, RunList* target, bool collectMessages,
                                 SAXParser* parser)
    : m_factory(factory), m_target(target), m_collectMessages(collectMessages), m_parser(parser)
{}

SAXToRunHandler::~SAXToRunHandler() = default;

bool SAXToRunHandler::GetGrammarLocation(std::u16string& location) const
{
    location = m_documentTypeId.empty() ? m_schemaLocation : m_documentTypeId;
    return !location.empty();
}

bool SAXToRunHandler::GetNamespaceURIs(std::vector<std::u16string>& uris) const
{
    uris.insert(uris.end(), m_namespaceURIs.begin(), m_namespaceURIs.end());
    return !m_namespaceURIs.empty();
}

std::u16string SAXToRunHandler::uriText(unsigned int uriId) const
{
    return m_parser ? text(m_parser->getURIText(uriId)) : std::u16string();
}

void SAXToRunHandler::appendRun(Run* run, bool enter)
{
    m_lastRun = run;
    m_currentText = nullptr;
    if (!m_topRun)
    {
        m_topRun = m_currentParent = run;
        return;
    }
    if (!m_currentParent || !m_currentParent->IsListRun())
    {
        // Nothing is open any more (after the end of the document): the run has no place.
        m_lastRun = nullptr;
        m_factory.FreeRun(run);
        return;
    }
    RunList::AppendChild(static_cast<RunList*>(m_currentParent), run);
    if (enter)
        m_currentParent = run;
}

void SAXToRunHandler::closeElement(const std::u16string& name)
{
    Run* current = m_currentParent;
    if (!current)
        return;
    if (!zv::EqualsNoCase(name, tagNameOf(current)) && !zv::EqualsNoCase(name, origStartName(current)))
    {
        const KERNO_TAG_ID id = LookupTagId(name.c_str(), true);
        Run* match = nullptr;
        for (Run* r = current; r && !match; r = Run::GetParent(r))
        {
            if (r->GetTagId() == id)
                match = r;
            if (r == m_topRun)
                break;
        }
        if (match)
        {
            setProp(match, attrid::ORIG_END_TAG_NAME, name);
            if (RunList* parent = match == m_topRun ? nullptr : Run::GetParent(match))
            {
                for (Run* r = current;; r = Run::GetParent(r))
                {
                    setProp(r, kAttrXmlInvalid, u"1");
                    if (r == match)
                        break;
                }
                m_currentParent = parent;
            }
        }
        else
        {
            setProp(current, attrid::ORIG_END_TAG_NAME, name);
            for (Run* r = current; r && r != m_topRun; r = Run::GetParent(r))
                setProp(r, kAttrXmlInvalid, u"1");
            m_currentParent = m_topRun;
        }
        return;
    }
    const std::u16string endName = zv::EqualsNoCase(name, tagNameOf(current)) ? origStartName(current) : name;
    if (!endName.empty())
        setProp(current, attrid::ORIG_END_TAG_NAME, endName);
    m_currentParent = current == m_topRun ? nullptr : Run::GetParent(current);
}

void SAXToRunHandler::startDocument()
{
    RunTag* top = m_factory.CreateTag(tagid::ANY, nullptr, nullptr);
    setProp(top, attrid::OMIT_END_TAG, u"1");
    setProp(top, attrid::OMIT_START_TAG, u"1");
    appendRun(top, true);
}

void SAXToRunHandler::XMLDecl(const XMLCh* versionStr, const XMLCh* encodingStr, const XMLCh* standaloneStr,
                              const XMLCh* autoEncodingStr)
{
    m_version = text(versionStr);
    m_encoding = text(encodingStr);
    m_standalone = text(standaloneStr);
    m_actualEncoding = text(autoEncodingStr);
    std::u16string directive = u"xml";
    const std::pair<const char16_t*, const std::u16string*> parts[] = {
        {u" version=\"", &m_version}, {u" encoding=\"", &m_encoding}, {u" standalone=\"", &m_standalone}};
    for (const auto& [label, value] : parts)
        if (!value->empty())
            directive += label + *value + u"\"";
    RunDirective* run = m_factory.CreateDirective();
    run->SetText(directive);
    run->m_tagId = kDirectiveProcessingInstruction;
    appendRun(run, false);
}

void SAXToRunHandler::docCharacters(const XMLCh* chars, XMLSize_t length, bool cdataSection)
{
    if (m_insideEntityReference)
        return;
    if (!cdataSection && m_currentText)
    {
        m_currentText->InsertText(m_currentText->GetLength(), chars, static_cast<std::int64_t>(length));
        return;
    }
    RunText* textRun = nullptr;
    if (length > 0)
        textRun = m_factory.CreateText(std::u16string(chars, length).c_str());
    if (!cdataSection)
    {
        if (textRun)
        {
            appendRun(textRun, false);
            m_currentText = textRun;
        }
        return;
    }
    RunTag* cdata =
        m_factory.CreateTag(static_cast<std::uint16_t>(LookupTagId(u"XMLCDATA", false)), nullptr, nullptr);
    setProp(cdata, kAttrXmlCDataTag, u"1");
    if (textRun)
    {
        setProp(textRun, kAttrXmlCDataTag, u"1");
        setProp(textRun, kAttrEmitWithoutEntityEncoding, u"1");
        RunList::AppendChild(cdata, textRun);
    }
    appendRun(cdata, false);
}

void SAXToRunHandler::ignorableWhitespace(const XMLCh* chars, XMLSize_t length, bool cdataSection)
{
    docCharacters(chars, length, cdataSection);
}

void SAXToRunHandler::docComment(const XMLCh* comment)
{
    if (m_insideEntityReference)
        return;
    RunDirective* run = m_factory.CreateDirective();
    run->SetText(u"--" + text(comment) + u"--");
    appendRun(run, false);
}

void SAXToRunHandler::docPI(const XMLCh* target, const XMLCh*)
{
    if (m_insideEntityReference)
        return;
    RunDirective* run = m_factory.CreateDirective();
    run->SetText(text(target));
    run->m_tagId = kDirectiveProcessingInstruction;
    appendRun(run, false);
}

void SAXToRunHandler::doctypeDecl(const XMLCh* publicId, const XMLCh* systemId)
{
    RunText* run = m_factory.CreateText(u"");
    run->m_tagId = kTextDoctype;
    appendRun(run, false);
    m_systemId = text(systemId);
    const std::u16string id = text(publicId).empty() ? m_systemId : text(publicId);
    if (!id.empty())
    {
        m_documentTypeId = id;
        m_grammarKnown = true;
    }
}

void SAXToRunHandler::startElement(const XMLElementDecl& elemDecl, unsigned int uriId,
                                   const XMLCh* prefixName, const RefVectorOf<XMLAttr>& attrList,
                                   XMLSize_t attrCount, bool isEmpty, bool)
{
    if (m_insideEntityReference)
        return;
    const QName* qname = elemDecl.getElementName();
    std::u16string prefix = qname ? text(qname->getPrefix()) : std::u16string();
    if (prefix.empty())
        prefix = text(prefixName);
    std::u16string name = text(elemDecl.getFullName());
    const std::u16string localName = text(elemDecl.getBaseName());
    std::u16string key = name;
    const size_t colon = name.find(u':');
    if (((colon != std::u16string::npos && colon > 0) || uriId != 0) && m_parser)
    {
        if (colon == std::u16string::npos && !prefix.empty())
            name = prefix + u":" + localName;
        const std::u16string uri = uriText(uriId);
        key = uri.empty() ? name : uri + u":" + localName;
    }
    KERNO_TAG_ID id = LookupTagId(key.c_str(), true);
    if (id == kInvalidTagId)
        id = LookupTagId(name.c_str(), true);
    const auto tagId = static_cast<std::uint16_t>(id);
    Run* run = isEmpty ? static_cast<Run*>(m_factory.CreateEmptyTag(tagId, nullptr, nullptr, false))
                       : static_cast<Run*>(m_factory.CreateTag(tagId, nullptr, nullptr));
    setProp(run, attrid::ORIG_START_TAG_NAME, name);
    for (XMLSize_t i = 0; i < attrCount; ++i)
    {
        const XMLAttr* attr = attrList.elementAt(i);
        const std::u16string attrName = text(attr->getQName());
        if (!m_grammarKnown &&
            (attrName == u"xsi:schemaLocation" || attrName == u"xsi:noNamespaceSchemaLocation"))
        {
            m_schemaLocation = text(attr->getValue());
            m_grammarKnown = true;
            m_suppressErrors = false;
        }
        else if (attrName.rfind(u"xmlns", 0) == 0)
            m_namespaceURIs.push_back(text(attr->getValue()));
    }
    appendRun(run, !isEmpty);
    m_grammarKnown = true;
}

void SAXToRunHandler::endElement(const XMLElementDecl& elemDecl, unsigned int uriId, bool, const XMLCh*)
{
    if (m_insideEntityReference)
        return;
    if (m_lastRun && m_lastRun->GetKind() == kRunEmptyTag)
    {
        m_lastRun = nullptr;
        return;
    }
    std::u16string name = text(elemDecl.getFullName());
    if (m_parser)
        if (const std::u16string uri = uriText(uriId); !uri.empty())
            name = uri + u":" + text(elemDecl.getBaseName());
    m_lastRun = nullptr;
    m_currentText = nullptr;
    closeElement(name);
}

void SAXToRunHandler::startEntityReference(const XMLEntityDecl& entDecl)
{
    if (m_insideEntityReference)
        return;
    const XMLCh* value = entDecl.getValue();
    const std::u16string content = value && *value ? std::u16string(value, entDecl.getValueLen()) : u" ";
    RunText* run = m_factory.CreateText(content.c_str());
    run->m_tagId = kTextEntity;
    setProp(run, attrid::TEXT_ENTITY_NAME, u"&" + text(entDecl.getName()) + u";");
    appendRun(run, false);
    m_insideEntityReference = true;
}

void SAXToRunHandler::endEntityReference(const XMLEntityDecl&)
{
    m_insideEntityReference = false;
}

void SAXToRunHandler::endDocument()
{
    if (m_topRun && m_topRun == m_currentParent)
    {
        Run* top = m_topRun;
        if (m_target)
        {
            RunList::AppendChild(m_target, top);
            m_attachedRun.Reset(top);
        }
        closeElement(tagNameOf(top));
        m_topRun = m_currentParent = nullptr;
        m_lastRun = nullptr;
        m_currentText = nullptr;
        if (!m_target)
            m_factory.FreeRun(top);
        return;
    }
    freeTree();
}

void SAXToRunHandler::freeTree()
{
    Run* top = m_topRun;
    m_topRun = m_currentParent = m_lastRun = nullptr;
    m_currentText = nullptr;
    if (top)
    {
        Run::UnlinkIfLinked(top);
        m_factory.FreeRun(top);
    }
}

void SAXToRunHandler::DiscardRuns()
{
    if (m_topRun)
    {
        freeTree();
        return;
    }
    if (Run* attached = m_attachedRun.Get())
    {
        m_attachedRun.Reset(nullptr);
        Run::UnlinkIfLinked(attached);
        m_factory.FreeRun(attached);
    }
}

void SAXToRunHandler::resetDocument()
{
    m_messages.clear();
}

void SAXToRunHandler::record(const SAXParseException& exc, bool warning)
{
    const std::u16string message = text(exc.getMessage());
    const int line = static_cast<int>(exc.getLineNumber());
    ErrorRef entry = warning ? ErrorRef(std::make_shared<vWarning>(3, message, line, -1, -1))
                             : ErrorRef(std::make_shared<vError>(3, message, line, -1, -1));
    m_messages[text(exc.getSystemId())].push_back(std::move(entry));
}

void SAXToRunHandler::warning(const SAXParseException& exc)
{
    if (m_collectMessages)
        record(exc, true);
}

void SAXToRunHandler::error(const SAXParseException& exc)
{
    if (m_collectMessages && !m_suppressErrors)
        record(exc, false);
}

void SAXToRunHandler::fatalError(const SAXParseException& exc)
{
    if (m_collectMessages)
        record(exc, false);
    m_fatalErrorSeen = true;
}

void SAXToRunHandler::resetErrors()
{
    m_fatalErrorSeen = false;
    m_messages.clear();
}
