#include "mfc/CObject.h"

#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "mfc/CString.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace
{

struct ClassRegistry
{
    std::mutex mutex;
    std::map<std::string, CRuntimeClass*, std::less<>> byName;
};

ClassRegistry& registry()
{
    static ClassRegistry r;
    return r;
}

} // namespace

zv::mfc::ClassRegistration::ClassRegistration(CRuntimeClass* pClass)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The first record of a name wins, so a duplicate cannot replace a class silently.
    r.byName.emplace(pClass->m_lpszClassName, pClass);
}

CObject* zv::mfc::readArchiveObject(CArchive& ar, const CRuntimeClass* pClassRefRequested)
{
    return ar.ReadObject(pClassRefRequested);
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* p = this; p; p = p->GetBaseClass())
    {
        if (p == pBaseClass)
        {
            return TRUE;
        }
    }
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName)
{
    if (!lpszClassName)
    {
        return nullptr;
    }
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.byName.find(std::string_view(lpszClassName));
    return it == r.byName.end() ? nullptr : it->second;
}

CRuntimeClass* CRuntimeClass::FromName(LPCTSTR lpszClassName)
{
    return lpszClassName ? FromName(CString(lpszClassName).ToUtf8().c_str()) : nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* lpszClassName)
{
    const CRuntimeClass* p = FromName(lpszClassName);
    return p ? p->CreateObject() : nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCTSTR lpszClassName)
{
    const CRuntimeClass* p = FromName(lpszClassName);
    return p ? p->CreateObject() : nullptr;
}

void CRuntimeClass::Store(CArchive& ar) const
{
    const size_t len = std::strlen(m_lpszClassName);
    ar << static_cast<WORD>(m_wSchema) << static_cast<WORD>(len);
    ar.Write(m_lpszClassName, static_cast<UINT>(len));
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum)
{
    WORD wSchema = 0;
    WORD nLen = 0;
    ar >> wSchema >> nLen;
    // Class names are short; a longer one is a corrupt archive.
    char szClassName[64];
    if (nLen >= sizeof szClassName || ar.Read(szClassName, nLen) != nLen)
    {
        return nullptr;
    }
    szClassName[nLen] = '\0';
    if (pwSchemaNum)
    {
        *pwSchemaNum = wSchema;
    }
    return FromName(szClassName);
}

CRuntimeClass* CObject::GetThisClass()
{
    static CRuntimeClass record = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
    return &record;
}

static const zv::mfc::ClassRegistration zvClassRegistration_CObject(CObject::GetThisClass());

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return CObject::GetThisClass();
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

void CObject::Serialize(CArchive&)
{}
