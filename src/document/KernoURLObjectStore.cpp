#include "document/KernoURLObjectStore.h"

#include "document/KernoURLObject.h"
#include "foundation/U16Bridge.h"
#include "foundation/URLPathConversions.h"

#include <chrono>

KernoURLObjectStore::KernoURLObjectStore()
{
    m_clock = [] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    };
}

KernoURLObjectStore::~KernoURLObjectStore() = default;

void KernoURLObjectStore::SetIdleRegistration(std::function<void(bool)> registration)
{
    m_idleRegistration = std::move(registration);
}

void KernoURLObjectStore::SetClock(std::function<std::uint64_t()> clock)
{
    if (clock)
        m_clock = std::move(clock);
}

KernoURLObject* KernoURLObjectStore::Lookup(const CString& key, const CString& url, const CString& path,
                                            BOOL interfaceImage)
{
    auto& styles = m_entries[zv::ToU16(key)];
    auto it = styles.find(0);
    KernoURLObject* object;
    if (it == styles.end())
    {
        auto made = std::make_unique<KernoURLObject>(url, path, interfaceImage, TRUE);
        object = made.get();
        styles.emplace(0, std::move(made));
    }
    else
        object = it->second.get();
    object->AddRef();
    object->CheckForChanges(m_clock());
    return object;
}

KernoURLObject* KernoURLObjectStore::FindOrCreate(const CString& folderURL, const CString& siteRootURL,
                                                  const CString& url, BOOL interfaceImage, BOOL /*async*/,
                                                  BOOL /*noThemeVariant*/)
{
    CString key;
    if (!url.IsEmpty())
        ResolveURL(folderURL, siteRootURL, url.GetString(), key);
    CString path;
    if (!key.IsEmpty())
        URLToLocalPath(key.GetString(), path);
    return Lookup(key, key, path, interfaceImage);
}

KernoURLObject* KernoURLObjectStore::GetFileObject(const CString& localPath, BOOL interfaceImage)
{
    return Lookup(localPath, CString(), localPath, interfaceImage);
}

BOOL KernoURLObjectStore::GetNaturalSize(const CString& folderURL, const CString& siteRootURL,
                                         const CString& url, BOOL interfaceImage, BOOL takeBroken, int& width,
                                         int& height)
{
    width = height = -1;
    KernoURLObject* object = FindOrCreate(folderURL, siteRootURL, url, interfaceImage, FALSE, FALSE);
    BOOL ok = FALSE;
    if (object)
    {
        const bool broken = (object->GetStateFlags() & KernoURLObject::kBroken) != 0;
        if (!broken || takeBroken)
        {
            object->GetImageSize(width, height);
            ok = TRUE;
        }
        object->Release();
    }
    return ok;
}

std::size_t KernoURLObjectStore::Purge(unsigned flags)
{
    std::size_t total = 0;
    for (auto key = m_entries.begin(); key != m_entries.end();)
    {
        auto& styles = key->second;
        for (int style = 0; style < kStyleCount; ++style)
        {
            auto it = styles.find(style);
            if (it == styles.end())
                continue;
            KernoURLObject* object = it->second.get();
            if (object->GetRefCount() == 0 && object->GetDownloadState() != KernoURLObject::kDownloading)
            {
                total += object->EstimatedSize();
                styles.erase(it);
            }
        }
        key = styles.empty() ? m_entries.erase(key) : std::next(key);
        if ((flags & kOneKeyAtATime) && total != 0)
            break;
    }
    return total;
}

std::size_t KernoURLObjectStore::RequestIdle(unsigned flags)
{
    if (flags & kPurgeNow)
        return Purge(flags);
    if ((flags & kRequestIdle) && !m_idleRegistered)
    {
        m_purgeFlags = flags;
        m_idleRegistered = true;
        if (m_idleRegistration)
            m_idleRegistration(true);
    }
    return 0;
}

bool KernoURLObjectStore::OnIdle()
{
    const std::size_t freed = Purge(m_purgeFlags);
    if (freed == 0)
    {
        m_idleRegistered = false;
        m_purgeFlags = 0;
        if (m_idleRegistration)
            m_idleRegistration(false);
    }
    return freed != 0;
}

std::size_t KernoURLObjectStore::CountObjects() const
{
    std::size_t n = 0;
    for (const auto& [key, styles] : m_entries)
        n += styles.size();
    return n;
}
