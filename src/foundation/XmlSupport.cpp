#include "foundation/XmlSupport.h"

#include "foundation/ConfigurationFolders.h"
#include "foundation/U16Bridge.h"
#include "foundation/URLPathConversions.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <mutex>

XERCES_CPP_NAMESPACE_USE

namespace zv
{
void EnsureXercesInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] { XMLPlatformUtils::Initialize(); });
}

CString ConfigEntityResolver::ResolveSystemId(const CString& systemIdText) const
{
    std::u16string id(systemIdText.GetString());
    if (id.empty())
        return CString();
    CString path;
    if (StartsWithNoCase(id, "file:"))
        URLToLocalPath(id.c_str(), path);
    else if (id.find(u"://") != std::u16string::npos)
        return CString(); // a network address: never fetched
    else if (id[0] == u'/')
        path = systemIdText;
    else
    {
        CString base = m_baseFolder;
        if (!base.IsEmpty() && base[base.GetLength() - 1] != u'/')
            base += u'/';
        path = base + systemIdText;
    }
    if (path.Find(u"/../") >= 0 || path.Find(u"\\") >= 0)
        return CString();
    CString resolved;
    if (!ResolveConfigPath(path, resolved, 1))
        return CString();
    return resolved;
}

InputSource* ConfigEntityResolver::resolveEntity(const XMLCh* /*publicId*/, const XMLCh* systemId)
{
    CString local = ResolveSystemId(CStringFromXMLCh(systemId));
    if (!local.IsEmpty())
        return new LocalFileInputSource(local.GetString());
    // Refused: an empty entity, so the parser neither fails nor fetches it itself.
    static const XMLByte kEmpty[] = {0};
    return new MemBufInputSource(kEmpty, 0, systemId ? systemId : u"");
}
} // namespace zv
