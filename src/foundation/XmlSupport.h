#pragma once
// Shared pieces for reading XML with Xerces-C: one-time initialisation, string
// conversion, and the entity resolver every reader installs. The resolver serves
// external entities and DTDs from the Configuration folders only and refuses the
// rest, so reading XML never reaches the network.

#include "mfc/CString.h"

#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/XercesDefs.hpp>

#include <functional>
#include <string>

namespace zv
{
void EnsureXercesInitialized();

inline std::u16string FromXMLCh(const XMLCh* s)
{
    return s ? std::u16string(s) : std::u16string();
}
inline CString CStringFromXMLCh(const XMLCh* s)
{
    return CString(s ? s : u"");
}

class ConfigEntityResolver : public XERCES_CPP_NAMESPACE::EntityResolver
{
public:
    // `baseFolder` (a local folder path) is where relative system ids are looked for.
    explicit ConfigEntityResolver(CString baseFolder = CString()) : m_baseFolder(std::move(baseFolder)) {}
    XERCES_CPP_NAMESPACE::InputSource* resolveEntity(const XMLCh* publicId, const XMLCh* systemId) override;
    // Local path of the file a system id names, when it lies in a Configuration folder; else empty.
    CString ResolveSystemId(const CString& systemId) const;

private:
    CString m_baseFolder;
};

} // namespace zv
