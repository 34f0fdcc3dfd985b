#pragma once
// The process-wide cache of URL objects: one decoded image per key serves all its users.
// Lookups hand out a reference; unreferenced objects are freed when the store purges,
// which it does at idle time once asked to.

#include "mfc/CString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class KernoURLObject;

class KernoURLObjectStore
{
public:
    enum PurgeFlags : unsigned
    {
        kRequestIdle = 1,   // purge at the next idle time
        kPurgeNow = 2,      // purge at once
        kOneKeyAtATime = 4, // stop after the first key that freed something
    };
    static constexpr int kStyleCount = 5;

    KernoURLObjectStore();
    ~KernoURLObjectStore();
    KernoURLObjectStore(const KernoURLObjectStore&) = delete;
    KernoURLObjectStore& operator=(const KernoURLObjectStore&) = delete;

    // The idle processor registers and unregisters the store's idle handler through this.
    void SetIdleRegistration(std::function<void(bool registered)> registration);
    // Milliseconds of a steady clock; tests give their own.
    void SetClock(std::function<std::uint64_t()> clock);

    // The object for a URL as the document sees it (resolved against its folder and site
    // root), with a reference added; a missing file gives a broken object, never null.
    KernoURLObject* FindOrCreate(const CString& folderURL, const CString& siteRootURL, const CString& url,
                                 BOOL interfaceImage, BOOL async, BOOL noThemeVariant);
    KernoURLObject* GetFileObject(const CString& localPath, BOOL interfaceImage);
    BOOL GetNaturalSize(const CString& folderURL, const CString& siteRootURL, const CString& url,
                        BOOL interfaceImage, BOOL takeBroken, int& width, int& height);

    // Frees unreferenced objects (not those still downloading); answers the bytes freed.
    std::size_t Purge(unsigned flags);
    std::size_t RequestIdle(unsigned flags);
    // The idle handler's turn: answers whether more idle work is wanted.
    bool OnIdle();
    bool IsIdleRegistered() const { return m_idleRegistered; }
    std::size_t CountObjects() const;

private:
    KernoURLObject* Lookup(const CString& key, const CString& url, const CString& path, BOOL interfaceImage);

    std::map<std::u16string, std::map<int, std::unique_ptr<KernoURLObject>>> m_entries;
    unsigned m_purgeFlags = 0;
    bool m_idleRegistered = false;
    std::function<void(bool)> m_idleRegistration;
    std::function<std::uint64_t()> m_clock;
};
