#pragma once
// Element helpers of the collection templates: hashing, comparing and storing.
//
// SerializeElements stores CString / CStringA as archive strings, pointers to CObject
// classes as archive objects, other plain (trivially copyable) values as their bytes
// and value types with a Serialize(CArchive&) member through it; any other element
// type raises CNotSupportedException unless it has its own specialisation of
// SerializeElements (declared before the collection is used).

#include "mfc/CArchive.h"
#include "mfc/Position.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The hash of a key; a map takes it modulo its bucket count.
inline UINT HashKey(LPCTSTR key)
{
    UINT nHash = 0;
    if (key)
    {
        while (*key)
        {
            nHash = (nHash << 5) + nHash + *key++;
        }
    }
    return nHash;
}

inline UINT HashKey(LPCSTR key)
{
    UINT nHash = 0;
    if (key)
    {
        while (*key)
        {
            nHash = (nHash << 5) + nHash + static_cast<unsigned char>(*key++);
        }
    }
    return nHash;
}

inline UINT HashKey(const CString& key)
{
    return HashKey(key.GetString());
}

inline UINT HashKey(const CStringA& key)
{
    return HashKey(key.GetString());
}

template <class ARG_KEY> UINT HashKey(const ARG_KEY& key)
{
    static_assert(std::is_integral_v<ARG_KEY> || std::is_enum_v<ARG_KEY> || std::is_pointer_v<ARG_KEY>,
                  "give this key type its own HashKey overload");
    std::uint64_t k;
    if constexpr (std::is_pointer_v<ARG_KEY>)
    {
        k = reinterpret_cast<std::uintptr_t>(key) >> 4; // allocations are aligned
    }
    else
    {
        k = static_cast<std::uint64_t>(key);
    }
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<UINT>(k);
}

template <class TYPE, class ARG_TYPE> BOOL CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2)
{
    return *pElement1 == *pElement2;
}

template <class TYPE> void SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount)
{
    if constexpr (std::is_same_v<TYPE, CString> || std::is_same_v<TYPE, CStringA>)
    {
        for (INT_PTR i = 0; i < nCount; ++i)
        {
            if (ar.IsStoring())
                ar << pElements[i];
            else
                ar >> pElements[i];
        }
    }
    else if constexpr (std::is_pointer_v<TYPE> &&
                       std::is_base_of_v<CObject, std::remove_cv_t<std::remove_pointer_t<TYPE>>>)
    {
        using Class = std::remove_cv_t<std::remove_pointer_t<TYPE>>;
        for (INT_PTR i = 0; i < nCount; ++i)
        {
            if (ar.IsStoring())
                ar.WriteObject(pElements[i]);
            else
                pElements[i] = static_cast<TYPE>(ar.ReadObject(RUNTIME_CLASS(Class)));
        }
    }
    else if constexpr (std::is_trivially_copyable_v<TYPE> && !std::is_pointer_v<TYPE>)
    {
        // Stored a block at a time; a short read raises end of file.
        constexpr INT_PTR kBlock = 0x10000 / sizeof(TYPE) + 1;
        for (INT_PTR done = 0; done < nCount;)
        {
            const INT_PTR n = std::min(nCount - done, kBlock);
            const auto bytes = static_cast<UINT>(n * static_cast<INT_PTR>(sizeof(TYPE)));
            if (ar.IsStoring())
            {
                ar.Write(pElements + done, bytes);
            }
            else if (ar.Read(pElements + done, bytes) != bytes)
            {
                AfxThrowArchiveException(CArchiveException::endOfFile);
            }
            done += n;
        }
    }
    else if constexpr (requires(TYPE & element, CArchive & archive) { element.Serialize(archive); })
    {
        // Value types with their own Serialize store themselves.
        for (INT_PTR i = 0; i < nCount; ++i)
        {
            pElements[i].Serialize(ar);
        }
    }
    else
    {
        AfxThrowNotSupportedException();
    }
}
