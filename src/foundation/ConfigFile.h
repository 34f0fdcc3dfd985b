#pragma once
// A text file that redirects between the Configuration copies: reads take the first
// existing copy, writes go to the user folder, and a write that needs the old content
// copies the shipped file there first. Outside the Configuration folders it is a plain file.

#include "foundation/ZVFile.h"

class ConfigFile : public ZVFile
{
    DECLARE_DYNAMIC(ConfigFile)
public:
    ConfigFile();
    // Opens or raises the framework's file exception with the cause Open stored.
    ConfigFile(LPCTSTR path, UINT openFlags);

    BOOL Open(LPCTSTR path, UINT openFlags, CFileException* error = nullptr) override;
    // The path as the caller gave it, not the copy that was opened.
    CString GetFilePath() const override;
    virtual CString GetResolvedFilePath() const { return m_openedPath; }
    int ReadAllText(CString& text, bool uiLanguageFallback) override;
    int DetermineEncoding(bool uiLanguageFallback) override;

private:
    BOOL openPlain(LPCTSTR path, UINT openFlags, CFileException* error);
    CString m_requestedPath;
    CString m_openedPath;
};
