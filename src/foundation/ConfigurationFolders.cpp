#include "foundation/ConfigurationFolders.h"

#include "foundation/U16Bridge.h"
#include "foundation/XmlSupport.h"

#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <system_error>

XERCES_CPP_NAMESPACE_USE
using namespace zv;
using ustr = std::u16string;
namespace fs = std::filesystem;

namespace
{
const char16_t kDeletedFilesName[] = u"lx_deleted_files.xml";

struct State
{
    ConfigurationFolderSettings folders;
    bool allUsersMayExist = true;
    bool active = true;
    bool loaded = false;
    bool loading = false;
    std::set<ustr> deleted;
};

State& state()
{
    static State s;
    return s;
}

CString withSlash(CString folder)
{
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'/')
        folder += u'/';
    return folder;
}

bool startsWithFolder(const CString& path, const CString& folder, CString& rest)
{
    if (folder.IsEmpty() || path.GetLength() < folder.GetLength())
        return false;
    if (ustr(path.GetString()).compare(0, static_cast<size_t>(folder.GetLength()), folder.GetString()) != 0)
        return false;
    rest = path.Mid(folder.GetLength());
    return true;
}

bool exists(const CString& path)
{
    std::error_code ec;
    return fs::exists(fs::path(ToU16(path)), ec);
}

// The text before each '/' after the first character: the ancestor folders of a path.
template <typename F> void forEachAncestor(const ustr& path, F f)
{
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == u'/')
            f(path.substr(0, i));
}

ustr normalizedRecord(const CString& relative)
{
    ustr r = ToU16(relative);
    for (auto& c : r)
        if (c == u'\\')
            c = u'/';
    return r;
}

class DeletedItemsHandler : public DefaultHandler
{
public:
    explicit DeletedItemsHandler(std::set<ustr>& out) : m_out(out) {}
    void startElement(const XMLCh*, const XMLCh* localname, const XMLCh* qname,
                      const Attributes& attrs) override
    {
        if (FromXMLCh(qname) != u"item")
            return;
        const XMLCh* name = attrs.getValue(u"name");
        if (name)
            m_out.insert(normalizedRecord(CString(name)));
    }

private:
    std::set<ustr>& m_out;
};

std::string xmlAttributeText(const ustr& value)
{
    std::string utf8 = Utf16ToUtf8(value);
    std::string out;
    for (char c : utf8)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
} // namespace

void SetConfigurationFolders(const ConfigurationFolderSettings& settings)
{
    State& s = state();
    s.folders = settings;
    s.folders.userFolder = withSlash(settings.userFolder);
    s.folders.allUsersFolder = withSlash(settings.allUsersFolder);
    s.folders.localeFolder = withSlash(settings.localeFolder);
    s.folders.appFolder = withSlash(settings.appFolder);
    s.allUsersMayExist = true;
    s.loaded = s.loading = false;
    s.deleted.clear();
}

const ConfigurationFolderSettings& GetConfigurationFolders()
{
    return state().folders;
}

CString GetDefaultUserConfigurationFolder(const CString& version, const CString& locale)
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = "/tmp";
    return CString::FromUtf8(base) + u"/zelvane/" + version + u"/" + locale + u"/Configuration/";
}

bool AllUsersFolderMayExist()
{
    State& s = state();
    if (!s.allUsersMayExist)
        return false;
    s.allUsersMayExist = false;
    s.allUsersMayExist = !s.folders.allUsersFolder.IsEmpty() && exists(s.folders.allUsersFolder);
    return s.allUsersMayExist;
}

bool GetConfigRelativePath(const CString& path, CString& relative, bool includeUser)
{
    const auto& f = state().folders;
    if (includeUser && f.userCopyInUse && startsWithFolder(path, f.userFolder, relative))
        return true;
    if (startsWithFolder(path, f.appFolder, relative) || startsWithFolder(path, f.localeFolder, relative))
        return true;
    if (includeUser && AllUsersFolderMayExist() && startsWithFolder(path, f.allUsersFolder, relative))
        return true;
    return false;
}

bool ResolveConfigPath(const CString& path, CString& resolved, CString& relative, int mode,
                       bool& inConfiguration)
{
    resolved.Empty();
    relative.Empty();
    inConfiguration = false;
    if (!GetConfigRelativePath(path, relative, true))
        return false;
    inConfiguration = true;
    if (mode != kConfigResolveWrite && IsConfigPathDeleted(relative))
        return false;
    const auto& f = state().folders;
    if (!f.userCopyInUse)
        return false;
    resolved = f.userFolder + relative;
    if (mode == kConfigResolveWrite)
        return true;
    bool found = exists(resolved);
    if (!found && AllUsersFolderMayExist())
    {
        resolved = f.allUsersFolder + relative;
        found = exists(resolved);
    }
    if (!found)
    {
        resolved = f.localeFolder + relative;
        found = !f.localeFolder.IsEmpty() && exists(resolved);
    }
    if (!found)
    {
        resolved = f.appFolder + relative;
        found = !f.appFolder.IsEmpty() && exists(resolved);
    }
    if (!found || (mode == kConfigResolveQuery && resolved == path))
    {
        resolved.Empty();
        return false;
    }
    return true;
}

bool ResolveConfigPath(const CString& path, CString& resolved, int mode)
{
    CString relative;
    bool inConfiguration;
    return ResolveConfigPath(path, resolved, relative, mode, inConfiguration);
}

bool IsInAppConfigurationFolder(const CString& path)
{
    CString rest;
    return startsWithFolder(path, state().folders.appFolder, rest);
}

bool IsConfigurationPath(const CString& path)
{
    CString rest;
    const auto& f = state().folders;
    return IsInAppConfigurationFolder(path) ||
           (f.userCopyInUse && startsWithFolder(path, f.userFolder, rest));
}

void SetDeletedConfigFilesActive(bool active)
{
    state().active = active;
}

bool IsConfigPathDeleted(const CString& relative)
{
    State& s = state();
    if (!s.active)
        return false;
    LoadDeletedConfigFiles();
    if (s.deleted.empty())
        return false;
    const ustr path = normalizedRecord(relative);
    if (s.deleted.count(path))
        return true;
    bool hidden = false;
    forEachAncestor(path, [&](const ustr& folder) { hidden = hidden || s.deleted.count(folder) > 0; });
    return hidden;
}

void RecordDeletedConfigPath(const CString& relative)
{
    LoadDeletedConfigFiles();
    state().deleted.insert(normalizedRecord(relative));
    SaveDeletedConfigFiles();
}

void UndeleteConfigPath(const CString& relative)
{
    State& s = state();
    LoadDeletedConfigFiles();
    const ustr path = normalizedRecord(relative);
    bool removed = s.deleted.erase(path) > 0;
    forEachAncestor(path, [&](const ustr& folder) { removed = s.deleted.erase(folder) > 0 || removed; });
    if (removed)
        SaveDeletedConfigFiles();
}

bool SaveDeletedConfigFiles()
{
    State& s = state();
    if (!s.folders.userCopyInUse || s.folders.userFolder.IsEmpty())
        return false;
    const fs::path file = fs::path(ToU16(s.folders.userFolder + kDeletedFilesName));
    std::error_code ec;
    if (s.deleted.empty())
        return fs::remove(file, ec);
    std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<deleteditems>\r\n";
    for (const ustr& path : s.deleted)
        text += "  <item name=\"" + xmlAttributeText(path) + "\" />\r\n";
    text += "</deleteditems>\r\n";
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return static_cast<bool>(out);
}

bool LoadDeletedConfigFiles()
{
    State& s = state();
    if (s.loaded || s.loading)
        return true;
    if (!s.folders.userCopyInUse)
        return false;
    s.loading = true;
    s.deleted.clear();
    const CString file = s.folders.userFolder + kDeletedFilesName;
    if (exists(file))
    {
        EnsureXercesInitialized();
        std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
        reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        ConfigEntityResolver resolver;
        DeletedItemsHandler handler(s.deleted);
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        reader->setEntityResolver(&resolver);
        try
        {
            reader->parse(file.GetString());
        }
        catch (...)
        {
            // A damaged list keeps the items read before the fault.
        }
    }
    s.loaded = true;
    s.loading = false;
    return true;
}
