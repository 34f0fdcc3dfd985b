#pragma once
// Root of the framework's class tree: run-time class records, kind tests,
// creation by class name and the hook for serialization.
//
// Each class that wants a record writes DECLARE_DYNAMIC / DECLARE_DYNCREATE /
// DECLARE_SERIAL in its body and the matching IMPLEMENT_* in one source file.
// Class names may be qualified (IMPLEMENT_DYNAMIC(ns::CFoo, ns::CBar)); the record's
// name is the text given to IMPLEMENT_*; write IMPLEMENT_SERIAL inside the class's own
// namespace so that its reading operator is the friend DECLARE_SERIAL announced.
// Every implemented record is registered by
// name at static initialisation, so CRuntimeClass::FromName finds it as long as the
// object file that implements it is linked in.

#include "win/WinTypes.h"

class CObject;
class CArchive;

// Schema bit: a class whose stored schema may differ from its own reads the
// stored number through CArchive::GetObjectSchema instead of failing.
#ifndef VERSIONABLE_SCHEMA
#define VERSIONABLE_SCHEMA (0x80000000)
#endif

struct CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema; // 0xFFFF: not serializable
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* (*m_pfnGetBaseClass)();

    CRuntimeClass* GetBaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }

    // A new object of this class, or null when the class has no creation function.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // The registered class of that exact name, or null.
    static CRuntimeClass* FromName(const char* lpszClassName);
    static CRuntimeClass* FromName(LPCTSTR lpszClassName);
    // A new object of the registered class of that name, or null.
    static CObject* CreateObject(const char* lpszClassName);
    static CObject* CreateObject(LPCTSTR lpszClassName);

    // Class references in archives: schema WORD, name length WORD, ASCII name.
    void Store(CArchive& ar) const;
    // The class named in the archive (null when unknown or malformed); the stored
    // schema goes to *pwSchemaNum.
    static CRuntimeClass* Load(CArchive& ar, UINT* pwSchemaNum);
};

namespace zv::mfc
{
// Adds a record to the by-name registry; used by the IMPLEMENT_* macros.
struct ClassRegistration
{
    explicit ClassRegistration(CRuntimeClass* pClass);
};
// CArchive::ReadObject, for IMPLEMENT_SERIAL in files that do not include the archive.
CObject* readArchiveObject(CArchive& ar, const CRuntimeClass* pClassRefRequested);
} // namespace zv::mfc

class CObject
{
public:
    virtual ~CObject() = default;

    static CRuntimeClass* GetThisClass();
    virtual CRuntimeClass* GetRuntimeClass() const;

    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

    virtual void Serialize(CArchive& ar);

protected:
    CObject() = default;

public:
    // Framework objects have identity; copying them is a mistake the compiler should catch.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define ZV_MFC_CONCAT2(a, b) a##b
#define ZV_MFC_CONCAT(a, b) ZV_MFC_CONCAT2(a, b)

#define DECLARE_DYNAMIC(class_name)                                                                          \
public:                                                                                                      \
    static CRuntimeClass* GetThisClass();                                                                    \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                        \
    DECLARE_DYNAMIC(class_name)                                                                              \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)                                                                           \
    DECLARE_DYNCREATE(class_name)                                                                            \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define ZV_MFC_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                          \
    CRuntimeClass* class_name::GetThisClass()                                                                \
    {                                                                                                        \
        static CRuntimeClass record = {#class_name, static_cast<int>(sizeof(class_name)), (wSchema),         \
                                       (pfnNew), &base_class_name::GetThisClass};                            \
        return &record;                                                                                      \
    }                                                                                                        \
    CRuntimeClass* class_name::GetRuntimeClass() const                                                       \
    {                                                                                                        \
        return class_name::GetThisClass();                                                                   \
    }                                                                                                        \
    static const ::zv::mfc::ClassRegistration ZV_MFC_CONCAT(zvClassRegistration_,                            \
                                                            __COUNTER__)(class_name::GetThisClass());

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                       \
    ZV_MFC_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                     \
    CObject* class_name::CreateObject()                                                                      \
    {                                                                                                        \
        return new class_name;                                                                               \
    }                                                                                                        \
    ZV_MFC_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, &class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                               \
    CObject* class_name::CreateObject()                                                                      \
    {                                                                                                        \
        return new class_name;                                                                               \
    }                                                                                                        \
    ZV_MFC_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, &class_name::CreateObject)           \
    CArchive& operator>>(CArchive& ar, class_name*& pOb)                                                     \
    {                                                                                                        \
        pOb = static_cast<class_name*>(::zv::mfc::readArchiveObject(ar, RUNTIME_CLASS(class_name)));         \
        return ar;                                                                                           \
    }
