#pragma once
// One merged listing over the Configuration copies: each relative path is reported
// once, from the copy a read would use, and files recorded as deleted are left out.
// Outside the Configuration folders it is a plain file search.

#include "mfc/CString.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct ConfigFindData
{
    CString name;
    DWORD attributes = 0; // CFile::Attribute bits
    std::int64_t writeTime = 0;
    std::uint64_t size = 0;
    bool IsFolder() const;
};

class ConfigFolderFinder
{
public:
    // `pattern` is a folder path and a file pattern ("*", "*.xml"). The file type, creator
    // and flags are accepted for the callers' sake and not used.
    explicit ConfigFolderFinder(const CString& pattern, DWORD fileType = 0, DWORD creator = 0,
                                DWORD flags = 2);
    ~ConfigFolderFinder();
    ConfigFolderFinder(const ConfigFolderFinder&) = delete;
    ConfigFolderFinder& operator=(const ConfigFolderFinder&) = delete;

    bool FindFirst();
    bool FindNext();
    void GetFilePath(CString& path) const;
    void Close();
    const ConfigFindData& GetFindData() const { return m_current; }

private:
    struct Listing;
    bool startStage(int stage);
    bool step();
    bool accept(const CString& fullPath);

    CString m_pattern;
    CString m_patternFolder;
    CString m_relativePattern;
    CString m_stageFolder;
    int m_stage = 3;
    std::unique_ptr<Listing> m_listing;
    ConfigFindData m_current;
    std::set<std::u16string> m_seen;
};

bool ListConfigFolderFiles(const CString& folder, std::vector<CString>& list, const CString& pattern,
                           const CString& prefix, bool doNotDescend);
bool ListConfigSubfolders(const CString& folder, std::vector<CString>& list);
bool CopyNewerConfigFiles(const CString& sourceFolder, const CString& targetFolder, const CString& pattern);
