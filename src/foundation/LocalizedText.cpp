#include "foundation/LocalizedText.h"

#include "foundation/CodePageConversion.h"
#include "foundation/ConfigFileOperations.h"
#include "foundation/ConfigFolderFinder.h"
#include "foundation/ConfigurationFolders.h"
#include "foundation/FileInfoCache.h"
#include "foundation/U16Bridge.h"
#include "foundation/XmlSupport.h"

#include "mfc/CArchive.h"
#include "mfc/CMemFile.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>

XERCES_CPP_NAMESPACE_USE
using namespace zv;
using ustr = std::u16string;
namespace fs = std::filesystem;

namespace
{
const char16_t kDefaultSet[] = u"resource_strings";
constexpr unsigned kLastResourceNumber = 65535;

struct StringMaps
{
    std::unordered_map<ustr, ustr> names;
    std::unordered_map<unsigned, ustr> numbers;
};

struct Store
{
    CString resourceFolder;
    bool initialised = false;
    bool tablesLoaded = false;
    // The locale's resource tables: keyed texts and numbered texts up to 65535.
    std::unordered_map<ustr, ustr> resourceKeys;
    std::unordered_map<unsigned, ustr> resourceNumbers;
    std::map<ustr, std::unique_ptr<StringMaps>> sets;
    std::vector<StringTableReport> reports;
};

Store& store()
{
    static Store s;
    return s;
}

const char16_t kEmpty[] = u"";

StringMaps& setNamed(const ustr& name)
{
    auto& slot = store().sets[name];
    if (!slot)
    {
        slot = std::make_unique<StringMaps>();
        if (name == kDefaultSet)
            slot->names.reserve(20000);
    }
    return *slot;
}

bool parseNumber(const ustr& id, unsigned& number)
{
    if (id.empty() || id.size() > 9)
        return false;
    unsigned n = 0;
    for (char16_t c : id)
    {
        if (!IsAsciiDigit(c))
            return false;
        n = n * 10 + (c - u'0');
    }
    number = n;
    return true;
}

std::unique_ptr<SAX2XMLReader> makeReader(DefaultHandler& handler, ConfigEntityResolver& resolver)
{
    EnsureXercesInitialized();
    std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    reader->setEntityResolver(&resolver);
    return reader;
}

// The locale's resource tables: <string id="123">text</string> and <string key="a/b">text</string>.
class ResourceTableHandler : public DefaultHandler
{
public:
    void startElement(const XMLCh*, const XMLCh*, const XMLCh* qname, const Attributes& attrs) override
    {
        m_inString = FromXMLCh(qname) == u"string";
        if (!m_inString)
            return;
        m_id = FromXMLCh(attrs.getValue(u"id"));
        m_key = FromXMLCh(attrs.getValue(u"key"));
        m_text.clear();
    }
    void characters(const XMLCh* chars, const XMLSize_t length) override
    {
        if (m_inString)
            m_text.append(chars, length);
    }
    void endElement(const XMLCh*, const XMLCh*, const XMLCh* qname) override
    {
        if (!m_inString || FromXMLCh(qname) != u"string")
            return;
        m_inString = false;
        unsigned number;
        if (!m_key.empty())
            store().resourceKeys[m_key] = m_text;
        else if (parseNumber(m_id, number) && number <= kLastResourceNumber)
            store().resourceNumbers[number] = m_text;
    }

private:
    bool m_inString = false;
    ustr m_id, m_key, m_text;
};

void loadResourceTables()
{
    const CString& folder = store().resourceFolder;
    if (folder.IsEmpty())
        return;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(fs::path(ToU16(folder)), ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && name.rfind("strings", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".xml") == 0 && name.find("_mac") == std::string::npos)
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
    {
        ResourceTableHandler handler;
        ConfigEntityResolver resolver;
        auto reader = makeReader(handler, resolver);
        try
        {
            reader->parse(file.u16string().c_str());
        }
        catch (...)
        {
            // A damaged table keeps the texts read before the fault.
        }
    }
}

// The string-table grammar of the Configuration "Strings" folder.
class StringTableHandler : public DefaultHandler
{
public:
    StringTableHandler(StringMaps& set, CString file) : m_set(set), m_file(std::move(file)) {}

    void setDocumentLocator(const Locator* locator) override { m_locator = locator; }

    void startElement(const XMLCh*, const XMLCh*, const XMLCh* qnameX, const Attributes& attrs) override
    {
        if (m_stopped)
            return;
        const ustr qname = FromXMLCh(qnameX);
        m_open.push_back(qname);
        if (qname == u"string")
        {
            if (m_skip > 0)
                return;
            const XMLCh* id = attrs.getValue(u"id");
            const ustr idText = FromXMLCh(id);
            const ustr value = FromXMLCh(attrs.getValue(u"value"));
            unsigned number = 0;
            const bool numeric = parseNumber(idText, number);
            if (idText.empty())
                report(u"missing or empty \"id\" attribute in <string/> tag");
            else if (numeric && number <= kLastResourceNumber)
                report(u"string id is in the range reserved for resources (0-65535)");
            else if ((numeric && m_set.numbers.count(number)) || (!numeric && m_set.names.count(idText)))
                report(u"string id collides with a previously defined string");
            if (numeric)
                m_set.numbers[number] = value;
            else
                m_set.names[idText] = value;
            m_records.push_back({numeric, number, idText, value});
        }
        else if (qname == u"if")
        {
            bool holds = true;
            if (const XMLCh* product = attrs.getValue(u"product");
                product && FromXMLCh(product) != u"zelvane")
                holds = false;
            if (const XMLCh* platform = attrs.getValue(u"platform");
                platform && FromXMLCh(platform) != u"windows")
                holds = false;
            m_conditions.push_back(holds);
            m_elseSeen.push_back(false);
            if (!holds)
                ++m_skip;
        }
        else if (qname == u"else")
        {
            if (m_open.size() < 2 || m_open[m_open.size() - 2] != u"if")
                return stop(u"<else> tags can only be used in <if> tags");
            if (m_elseSeen.back())
                return stop(u"two <else/> tags in the same <if> tag");
            m_elseSeen.back() = true;
            if (m_conditions.back())
                ++m_skip;
            else
                --m_skip;
        }
    }

    void endElement(const XMLCh*, const XMLCh*, const XMLCh* qnameX) override
    {
        if (m_stopped)
            return;
        const ustr qname = FromXMLCh(qnameX);
        if (!m_open.empty())
            m_open.pop_back();
        if (qname == u"if" && !m_conditions.empty())
        {
            if (m_conditions.back() == m_elseSeen.back())
                --m_skip;
            m_conditions.pop_back();
            m_elseSeen.pop_back();
        }
    }

    void fatalError(const SAXParseException& e) override
    {
        StringTableReport r{m_file, static_cast<int>(e.getLineNumber()),
                            static_cast<int>(e.getColumnNumber()), CStringFromXMLCh(e.getMessage())};
        store().reports.push_back(r);
        throw e;
    }
    void error(const SAXParseException& e) override { fatalError(e); }

    bool stopped() const { return m_stopped; }

    // The texts that counted, in table order: the compiled form kept in the file-info cache.
    struct Record
    {
        bool numeric;
        unsigned number;
        ustr id;
        ustr value;
    };
    const std::vector<Record>& records() const { return m_records; }

private:
    void report(const char16_t* message)
    {
        StringTableReport r{m_file, m_locator ? static_cast<int>(m_locator->getLineNumber()) : 0,
                            m_locator ? static_cast<int>(m_locator->getColumnNumber()) : 0, CString(message)};
        store().reports.push_back(r);
    }
    void stop(const char16_t* message)
    {
        report(message);
        m_stopped = true;
        throw StopParse();
    }

public:
    struct StopParse
    {
    };

private:
    StringMaps& m_set;
    CString m_file;
    const Locator* m_locator = nullptr;
    std::vector<ustr> m_open;
    std::vector<bool> m_conditions;
    std::vector<bool> m_elseSeen;
    int m_skip = 0;
    bool m_stopped = false;
    std::vector<Record> m_records;
};

// The compiled form: an archive of records (1, number, text) and (2, name, text), packed
// two bytes a character.
ustr compileRecords(const std::vector<StringTableHandler::Record>& records)
{
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        for (const auto& r : records)
        {
            if (r.numeric)
                ar << static_cast<DWORD>(1) << static_cast<DWORD>(r.number);
            else
                ar << static_cast<DWORD>(2) << ToCString(r.id);
            ar << ToCString(r.value);
        }
        ar.Close();
    }
    const ULONGLONG length = mem.GetLength();
    std::string bytes(static_cast<size_t>(length), '\0');
    mem.SeekToBegin();
    mem.Read(bytes.data(), static_cast<UINT>(length));
    ustr packed((bytes.size() + 1) / 2, u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        packed[i / 2] |= static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << ((i % 2) * 8));
    // An odd length would add a byte; the record reader stops at the end of the data anyway.
    return packed;
}

void readCompiledRecords(const ustr& packed, StringMaps& set)
{
    std::string bytes(packed.size() * 2, '\0');
    for (size_t i = 0; i < packed.size(); ++i)
    {
        bytes[2 * i] = static_cast<char>(packed[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(packed[i] >> 8);
    }
    CMemFile mem(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    try
    {
        CArchive ar(&mem, CArchive::load);
        for (;;)
        {
            DWORD type = 0;
            ar >> type;
            CString text;
            if (type == 1)
            {
                DWORD number = 0;
                ar >> number >> text;
                set.numbers[number] = ToU16(text);
            }
            else if (type == 2)
            {
                CString id;
                ar >> id >> text;
                set.names[ToU16(id)] = ToU16(text);
            }
            else
                break;
        }
    }
    catch (CException* e)
    {
        e->Delete(); // the end of the data
    }
}

void loadStringTableFile(const CString& file, StringMaps& set)
{
    // The compiled form is kept under the copy actually read, so that removing a user's
    // copy never serves its texts again in place of the shipped ones.
    CString readPath;
    if (!ResolveConfigPath(file, readPath, kConfigResolveRead))
        readPath = file;
    FILETIME writeTime{};
    const bool timed = GetConfigFileTimes(readPath, nullptr, nullptr, &writeTime);
    CString compiled;
    if (timed && LookupFileInfoCache(readPath, writeTime, CString(u"strings"), compiled) &&
        !compiled.IsEmpty())
    {
        readCompiledRecords(ToU16(compiled), set);
        return;
    }
    CString text;
    if (ReadConfigTextFile(file, text) <= 0)
        return;
    // The text is already decoded: hand it over as UTF-16 so a declared encoding is not applied twice.
    ustr body = ToU16(text);
    if (body.rfind(u"<?xml", 0) == 0)
    {
        size_t end = body.find(u"?>");
        body.erase(0, end == ustr::npos ? body.size() : end + 2);
    }
    StringTableHandler handler(set, file);
    CString folder = file.Left(file.ReverseFind(u'/') + 1);
    ConfigEntityResolver resolver(folder);
    auto reader = makeReader(handler, resolver);
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(body.data()), body.size() * sizeof(char16_t),
                             file.GetString());
    source.setEncoding(u"UTF-16LE");
    try
    {
        reader->parse(source);
    }
    catch (...)
    {
        // Reported by the handler; the texts already stored stay.
    }
    if (timed)
        StoreFileInfoCache(readPath, writeTime, CString(u"strings"),
                           ToCString(compileRecords(handler.records())));
}

void loadDefaultTables()
{
    Store& s = store();
    if (s.tablesLoaded)
        return;
    s.tablesLoaded = true;
    const CString appFolder = GetConfigurationFolders().appFolder;
    if (appFolder.IsEmpty())
        return;
    StringMaps& set = setNamed(kDefaultSet);
    ConfigFolderFinder finder(appFolder + u"Strings/*.xml");
    std::vector<CString> names;
    for (bool more = finder.FindFirst(); more; more = finder.FindNext())
        if (!finder.GetFindData().IsFolder())
            names.push_back(finder.GetFindData().name);
    std::sort(names.begin(), names.end());
    for (const CString& name : names)
        loadStringTableFile(appFolder + u"Strings/" + name, set);
}

void initialise()
{
    Store& s = store();
    if (s.initialised)
        return;
    s.initialised = true;
    loadResourceTables();
    if (!s.resourceKeys.empty() || !s.resourceNumbers.empty())
        loadDefaultTables();
}

BOOL loadStringForCString(UINT id, CString& text)
{
    return GetNumericLocalizedString(text, id) ? TRUE : FALSE;
}

ustr lookupResourceKey(const ustr& id)
{
    auto it = store().resourceKeys.find(id);
    return it == store().resourceKeys.end() ? ustr() : it->second;
}
} // namespace

void SetLocalizedResourceFolder(const CString& folder)
{
    FreeLocalizedTextStore();
    store().resourceFolder = folder;
    CString::SetLoadStringFunction(&loadStringForCString);
}

bool GetLocalizedString(CString& text, LPCTSTR idText)
{
    initialise();
    text.Empty();
    const ustr id = ToU16(idText);
    ustr answer = lookupResourceKey(id);
    if (!answer.empty() && answer != id)
    {
        text = ToCString(answer);
        return true;
    }
    StringMaps& set = setNamed(kDefaultSet);
    auto it = set.names.find(id);
    if (it == set.names.end())
        return false;
    text = ToCString(it->second);
    return true;
}

LPCTSTR GetLocalizedStringPtr(LPCTSTR id)
{
    return GetLocalizedStringPtr(id, kDefaultSet);
}

LPCTSTR GetLocalizedStringPtr(LPCTSTR idText, LPCTSTR setName)
{
    const ustr id = ToU16(idText);
    unsigned number;
    if (parseNumber(id, number))
        return GetNumericLocalizedString(number, kDefaultSet);
    initialise();
    loadDefaultTables();
    StringMaps& set = setNamed(ToU16(setName ? setName : kDefaultSet));
    auto it = set.names.find(id);
    if (it != set.names.end())
        return it->second.c_str();
    CString found;
    if (!GetLocalizedString(found, idText))
        return kEmpty;
    return set.names.emplace(id, ToU16(found)).first->second.c_str();
}

bool GetLocalizedStringInSet(CString& text, LPCTSTR id, LPCTSTR setName)
{
    if (!setName || EqualsNoCase(setName, kDefaultSet))
        return GetLocalizedString(text, id);
    text = GetLocalizedStringPtr(id, setName);
    return !text.IsEmpty();
}

LPCTSTR GetLocalizedStringOrDefault(LPCTSTR id, LPCTSTR fallback)
{
    LPCTSTR text = GetLocalizedStringPtr(id);
    return *text ? text : fallback;
}

LPCTSTR GetNumericLocalizedString(unsigned number, LPCTSTR setName)
{
    initialise();
    StringMaps& set = setNamed(ToU16(setName ? setName : kDefaultSet));
    if (number > kLastResourceNumber)
    {
        loadDefaultTables();
        auto it = set.numbers.find(number);
        return it == set.numbers.end() ? kEmpty : it->second.c_str();
    }
    auto it = set.numbers.find(number);
    if (it != set.numbers.end())
        return it->second.c_str();
    auto res = store().resourceNumbers.find(number);
    ustr text = res == store().resourceNumbers.end() ? ustr() : res->second;
    return set.numbers.emplace(number, text).first->second.c_str();
}

bool GetNumericLocalizedString(CString& text, unsigned number)
{
    text = GetNumericLocalizedString(number, kDefaultSet);
    return !text.IsEmpty();
}

bool GetLocalizedStringUtf8(std::u16string& text, const char* utf8Id)
{
    initialise();
    text.clear();
    if (!utf8Id)
        return false;
    const ustr key = Utf8ToUtf16(utf8Id);
    ustr answer = lookupResourceKey(key);
    if (!answer.empty())
    {
        text = answer;
        return true;
    }
    CString wideKey;
    MultiByteToCString(-1, utf8Id, -1, wideKey);
    StringMaps& set = setNamed(kDefaultSet);
    auto it = set.names.find(ToU16(wideKey));
    if (it == set.names.end())
        return false;
    text = it->second;
    return true;
}

void LoadStringTableForSet(const CString& file, const CString& /*fileName*/, const CString& setName)
{
    const ustr name = ToU16(setName);
    if (store().sets.count(name))
        return;
    loadStringTableFile(file, setNamed(name));
}

bool GetFolderDisplayName(CString& name, const CString& folderPath)
{
    name.Empty();
    CString folder = folderPath;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'/')
        folder += u'/';
    for (const char16_t* info : {u"_folderinfo.txt", u"_foldername.txt"})
    {
        if (ReadConfigFirstLine(folder + info, name) && !name.IsEmpty())
            return true;
    }
    ustr id = AsciiLowerCopy(ToU16(folderPath));
    std::replace(id.begin(), id.end(), u'\\', u'/');
    if (!id.empty() && id.back() == u'/')
        id.pop_back();
    size_t at = id.find(u"/configuration/", 1);
    if (at != ustr::npos)
    {
        id.erase(0, at);
        id = u"foldername" + id;
        LPCTSTR text = GetLocalizedStringPtr(id.c_str());
        if (*text && id != text)
        {
            name = text;
            return true;
        }
    }
    ustr path = ToU16(folderPath);
    while (!path.empty() && (path.back() == u'/' || path.back() == u'\\'))
        path.pop_back();
    size_t slash = path.find_last_of(u"/\\");
    name = ToCString(slash == ustr::npos ? path : path.substr(slash + 1));
    return !name.IsEmpty();
}

void FreeLocalizedTextStore()
{
    Store& s = store();
    s.sets.clear();
    s.resourceKeys.clear();
    s.resourceNumbers.clear();
    s.reports.clear();
    s.initialised = false;
    s.tablesLoaded = false;
}

const std::vector<StringTableReport>& GetStringTableReports()
{
    return store().reports;
}

Utf8Buffer::Utf8Buffer(const char* utf8) : m_bytes(utf8 ? utf8 : "")
{
    CString wide;
    MultiByteToCString(65001, m_bytes.data(), static_cast<int>(m_bytes.size()), wide);
    m_wide = ToU16(wide);
}

Utf8Buffer::Utf8Buffer(const char16_t* wide)
{
    if (!wide)
        return;
    const int count = static_cast<int>(std::char_traits<char16_t>::length(wide));
    std::string bytes(static_cast<size_t>(GetMultiByteBufferSize(65001, count)), '\0');
    int n = WideToMultiByte(65001, wide, count, bytes.data(), static_cast<int>(bytes.size()));
    m_bytes.assign(bytes.data(), static_cast<size_t>(n));
}
